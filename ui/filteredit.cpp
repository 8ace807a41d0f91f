/*
 * Implements the toolbar's search trio. Typing in TTBXFilterEdit recases the text and restarts a
 * TThreadedTimer; when it fires, Search either locates a row in the grid's dataset or writes the
 * default and search conditions into the grid's statement and applies it. TTBXFieldCombobox copies
 * the chosen field's case, mask, length and filter method into the edit. TTBXOperatorComboBox,
 * through callbacks it installs on the edit, rebuilds its list when the field changes and follows
 * the edit's filter method.
 */
#include "ui/filteredit.h"

#include "platform/db/ibextdataset.h"
#include "ui/threadedtimer.h"
#include "ui/uierrors.h"
#include "ui/velmoradbgrid.h"

#include <QScopeGuard>

#include <stdexcept>

namespace vb {

QString ApplyCharCase(const QString &text, TCharcases charCase)
{
    switch (charCase) {
    case TCharcases::ecNormal: return text;
    case TCharcases::ecUppercase: return text.toUpper();
    case TCharcases::ecLowercase: return text.toLower();
    // Lowercases everything, then uppercases each letter that starts the text or follows a space:
    // "kiss JÁNOS" becomes "Kiss János". A hyphen does not start a word, so "anna-MARIA" becomes
    // "Anna-maria".
    case TCharcases::ecNameUppercase: {
        QString out = text.toLower();
        bool start = true;
        for (QChar &c : out) {
            if (start && c.isLetter())
                c = c.toUpper();
            start = c == QLatin1Char(' ');
        }
        return out;
    }
    // "hELLO wORLD" becomes "Hello world"; empty text stays empty.
    case TCharcases::ecFirstUppercase: return text.left(1).toUpper() + text.mid(1).toLower();
    }
    return text;
}

// --- TTBXFilterEdit -------------------------------------------------------------------------

TTBXFilterEdit::TTBXFilterEdit(QWidget *parent) : QLineEdit(parent), timer_(new TThreadedTimer(this))
{
    timer_->setInterval(400);
    timer_->OnTimer = [this] { timerFired(); };
    // textEdited fires only for the user's edits, not for setText, so the recasing in typed does
    // not re-enter it.
    connect(this, &QLineEdit::textEdited, this, &TTBXFilterEdit::typed);
}

TTBXFilterEdit::~TTBXFilterEdit() = default;

void TTBXFilterEdit::setFieldName(const QString &name)
{
    fieldName_ = name;
    if (OnSetFieldname)
        OnSetFieldname();
}

void TTBXFilterEdit::setFiltermethod(TFiltermethod m)
{
    method_ = m;
    if (OnSetFilterMethod)
        OnSetFilterMethod();
}

QString TTBXFilterEdit::DefaultWhere() const { return defaultWhere_; }

void TTBXFilterEdit::setDefaultWhere(const QString &condition) { defaultWhere_ = condition.trimmed(); }

int TTBXFilterEdit::KeyPressInterval() const { return timer_->Interval(); }

void TTBXFilterEdit::setKeyPressInterval(int ms) { timer_->setInterval(ms); }

TFieldClass TTBXFilterEdit::fieldClass() const
{
    db::TIBExtDataSet *ds = grid_ ? grid_->dataSet() : nullptr;
    db::TField *f = ds ? ds->findField(fieldName_) : nullptr;
    return f ? FieldClassOf(f->DataType) : TFieldClass::Other;
}

// Date fields are never searched while typing, and an interval of 0 turns automatic searching off.
bool TTBXFilterEdit::startsTimer() const { return fieldClass() != TFieldClass::Date && KeyPressInterval() > 0; }

void TTBXFilterEdit::typed(const QString &text)
{
    const QString cased = ApplyCharCase(text, CharCase);
    if (cased != text) {
        // setText moves the caret to the end, so it is put back where the user was typing.
        const int caret = cursorPosition();
        setText(cased);
        setCursorPosition(caret);
    }
    // Stopping the timer first makes the interval count from the last keystroke.
    timer_->setEnabled(false);
    // A keystroke during a search only sets a flag; timerFired restarts the timer when that search
    // ends.
    if (searching_) {
        changedWhileSearching_ = true;
        return;
    }
    if (startsTimer())
        timer_->setEnabled(true);
}

void TTBXFilterEdit::timerFired()
{
    if (searching_)
        return;
    timer_->setEnabled(false);
    changedWhileSearching_ = false;
    runGuarded([this] { Search(); });
    // Text typed while the search ran gets one more search after another interval.
    if (changedWhileSearching_ && startsTimer())
        timer_->setEnabled(true);
}

void TTBXFilterEdit::Search()
{
    // These checks come before the searching check, so a missing grid or dataset throws even while
    // a search runs.
    if (!grid_)
        throw std::runtime_error("DataSource not exist !");
    db::TIBExtDataSet *ds = grid_->dataSet();
    if (!ds)
        throw std::runtime_error("DataSource -> dataset not exist !");
    if (searching_)
        return;
    searching_ = true;
    // Clears the flag if the locate or the apply throws. On success the guard is dismissed and the
    // flag is cleared by hand, so AfterSearch runs only after a search that did not throw.
    auto done = qScopeGuard([this] { searching_ = false; });
    if (SearchMethod == TSearchmethod::smLocate) {
        // Blank text skips the locate and leaves the current row.
        if (!text().trimmed().isEmpty())
            Locate(*ds, fieldName_, text(), true, CaseInSensitive);
    } else {
        TBrowseStatement *st = grid_->statement();
        const db::FieldType type = ds->fieldByName(fieldName_).DataType;
        // The default condition is written on every search, so it holds whatever the search text
        // is.
        st->setDefaultWhere(defaultWhere_);
        st->setSearch(BuildSearchCondition(st->fieldExpression(fieldName_), type, method_, text(), CaseInSensitive));
        grid_->setEnabled(false);
        // The grid is enabled again even when apply throws.
        auto enable = qScopeGuard([this] { grid_->setEnabled(true); });
        st->apply();
    }
    done.dismiss();
    searching_ = false;
    if (AfterSearch)
        AfterSearch();
}

// --- TTBXFieldCombobox ----------------------------------------------------------------------

TTBXFieldCombobox::TTBXFieldCombobox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int index) { apply(index); });
}

void TTBXFieldCombobox::setDisplayFields(const QList<TFieldItem> &items)
{
    loading_ = true;
    items_ = items;
    clear();
    for (const TFieldItem &i : items_)
        addItem(i.Caption);
    loading_ = false;
    // After a refill the default field is selected and applied again; when it is not in the list,
    // nothing is selected.
    selectDefault();
}

void TTBXFieldCombobox::setDefaultField(const QString &name)
{
    defaultField_ = name;
    selectDefault();
}

void TTBXFieldCombobox::selectDefault()
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].FieldName.compare(defaultField_, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            apply(i);
            return;
        }
    setCurrentIndex(-1);
}

bool TTBXFieldCombobox::selectField(const QString &fieldName)
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            apply(i);
            return true;
        }
    return false;
}

void TTBXFieldCombobox::apply(int index)
{
    if (loading_ || items_.isEmpty() || !edit_ || index < 0 || index >= items_.size())
        return;
    const TFieldItem &item = items_[index];
    edit_->clear();
    edit_->CharCase = item.CharCase;
    edit_->EditMask = item.EditMask;
    // A Size of 0 or less gives no real limit: 32767, QLineEdit's largest maximum length.
    edit_->setMaxLength(item.Size > 0 ? item.Size : 32767);
    // The method is set before the field name, so the operator combo's rebuild, run by the
    // field-name callback, already sees the new method.
    edit_->setFiltermethod(item.FilterMethod);
    edit_->setFieldName(item.FieldName);
}

// --- TTBXOperatorComboBox -------------------------------------------------------------------

TTBXOperatorComboBox::TTBXOperatorComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        // Item i stands for AllFiltermethods()[i], because rebuild adds the names in that order.
        if (!loading_ && edit_ && index >= 0)
            edit_->setFiltermethod(AllFiltermethods()[index]);
    });
}

void TTBXOperatorComboBox::setFilterEdit(TTBXFilterEdit *edit)
{
    edit_ = edit;
    if (edit_) {
        // These callbacks replace any the edit had, so an edit follows only the last operator
        // combo given to it.
        edit_->OnSetFieldname = [this] { rebuild(); };
        edit_->OnSetFilterMethod = [this] {
            if (edit_)
                setCurrentIndex(int(AllFiltermethods().indexOf(edit_->Filtermethod())));
        };
    }
    rebuild();
}

void TTBXOperatorComboBox::rebuild()
{
    loading_ = true;
    clear();
    const QList<TFiltermethod> all = AllFiltermethods();
    // A Number field is offered the first 8 methods; any other field, or no edit, gets the first
    // 9.
    const int n = edit_ && edit_->fieldClass() == TFieldClass::Number ? 8 : 9;
    for (int i = 0; i < n; ++i)
        addItem(FiltermethodName(all[i]));
    if (edit_)
        setCurrentIndex(int(all.indexOf(edit_->Filtermethod())));
    loading_ = false;
}

} // namespace vb
