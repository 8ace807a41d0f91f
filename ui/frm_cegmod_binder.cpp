/*
 * Implements the write-through binder. Each factory method makes a control, names it after its
 * field, connects the user's signal to write(), and records a Binding with a load closure; text
 * and date edits also get a store closure. write() drops unchanged values and any write made while
 * load() is filling the controls. Otherwise it sets the field through runGuarded, reloads every
 * binding and calls AfterWrite. storePending() runs the store closure of the focused control only,
 * because that control's editingFinished has not fired yet before a save.
 */
#include "ui/frm_cegmod_binder.h"

#include "platform/db/ibextdataset.h"
#include "ui/uierrors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace vb {

namespace {

// Writes are accepted only while the dataset holds an edited or inserted row; in any other state
// they are dropped.
bool editing(const db::TIBExtDataSet &ds)
{
    return ds.state() == db::DataSetState::Edit || ds.state() == db::DataSetState::Insert;
}

// Null for date edits: as the minimum date it shows the special value text, a blank.
const QDate NoDate(1900, 1, 1);

} // namespace

// Each '#' becomes Qt's optional digit '0' and every other character is kept, then '; ' makes a
// blank the fill character; e.g. '####-##' gives '0000-00; '.
QString QtInputMask(const QString &mask)
{
    if (mask.isEmpty())
        return QString();
    QString out;
    for (QChar c : mask)
        out += c == u'#' ? QChar(u'0') : c;
    return out + QStringLiteral("; ");
}

TFieldBinder::TFieldBinder(db::TIBExtDataSet &dataset, QObject *parent) : QObject(parent), ds_(dataset) {}

void TFieldBinder::write(const QString &field, const QVariant &value)
{
    // Setting control values in load() fires signals such as toggled; loading_ keeps those from
    // writing back.
    if (loading_ || !editing(ds_))
        return;
    db::TField &f = ds_.fieldByName(field);
    const QVariant old = f.value();
    // Equal values are skipped: both null, or both non-null with the same string form, so 1 and
    // "1" count as equal.
    if (old.isNull() == value.isNull() && (value.isNull() || old.toString() == value.toString()))
        return;
    runGuarded([&] { f.setValue(value); });
    // All controls reload, since a rule run by setValue may have changed other fields, and after a
    // failed write they show the row as it now stands.
    load();
    if (AfterWrite)
        AfterWrite();
}

void TFieldBinder::load()
{
    loading_ = true;
    for (const Binding &b : bindings_)
        b.load();
    loading_ = false;
}

void TFieldBinder::storePending()
{
    // Only the focused control can hold text that is not yet written, since editingFinished fires
    // when focus leaves.
    QWidget *focused = QApplication::focusWidget();
    for (const Binding &b : bindings_)
        if (b.widget == focused && b.store)
            b.store();
}

QLineEdit *TFieldBinder::text(QWidget *parent, const QString &field, const QString &mask)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("ed_") + field);
    db::TField &f = ds_.fieldByName(field);
    if (!mask.isEmpty())
        e->setInputMask(QtInputMask(mask));
    else if (f.Size > 0 && f.DataType == db::FieldType::Text)
        e->setMaxLength(f.Size);
    auto store = [this, e, field] {
        const QString t = e->text();
        // A masked edit holding nothing but its separators, e.g. only the dashes of an unfilled
        // mask, counts as blank and writes null.
        const bool blank = t.trimmed().isEmpty() || (!e->inputMask().isEmpty() && t.trimmed().remove(u'-').trimmed().isEmpty());
        db::TField &fld = ds_.fieldByName(field);
        if (blank)
            write(field, QVariant());
        else if (fld.DataType == db::FieldType::Integer)
            write(field, t.trimmed().toLongLong());
        else
            write(field, t);
    };
    connect(e, &QLineEdit::editingFinished, this, store);
    bindings_.append({field, e, [this, e, field] { e->setText(ds_.fieldByName(field).asString()); }, store});
    return e;
}

QCheckBox *TFieldBinder::check(QWidget *parent, const QString &field, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QStringLiteral("cb_") + field);
    // Every toggle writes 1 or 0, including toggles made in load(), which write() then drops.
    connect(c, &QCheckBox::toggled, this, [this, field](bool on) { write(field, on ? 1 : 0); });
    // Only the value 1 ticks the box; null or any other number shows it unticked.
    bindings_.append({field, c, [this, c, field] { c->setChecked(ds_.fieldByName(field).asInteger() == 1); }, nullptr});
    return c;
}

QComboBox *TFieldBinder::lookup(QWidget *parent, const QString &field, const LookupItems &items, bool allowEmpty)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("lc_") + field);
    if (allowEmpty)
        c->addItem(QString(), QVariant());
    for (const auto &[key, caption] : items)
        c->addItem(caption, key);
    // activated fires only on the user's choice, so setCurrentIndex in load() writes nothing.
    connect(c, &QComboBox::activated, this, [this, c, field] { write(field, c->currentData()); });
    bindings_.append({field, c, [this, c, field] {
                          const QVariant v = ds_.fieldByName(field).value();
                          int at = -1;
                          // Matching is by string form, the last match wins, and a null value
                          // matches nothing.
                          for (int i = 0; i < c->count() && !v.isNull(); ++i)
                              if (!c->itemData(i).isNull() && c->itemData(i).toString() == v.toString())
                                  at = i;
                          // An unmatched or null value selects the empty first entry when there is
                          // one, otherwise index -1, no selection.
                          c->setCurrentIndex(at < 0 && c->count() > 0 && c->itemData(0).isNull() ? 0 : at);
                      },
                      nullptr});
    return c;
}

QDateEdit *TFieldBinder::date(QWidget *parent, const QString &field)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QStringLiteral("de_") + field);
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    d->setMinimumDate(NoDate);
    d->setSpecialValueText(QStringLiteral(" "));
    d->setCalendarPopup(true);
    // The minimum date, shown blank, writes null.
    auto store = [this, d, field] { write(field, d->date() == NoDate ? QVariant() : QVariant(d->date())); };
    connect(d, &QDateEdit::editingFinished, this, store);
    bindings_.append({field, d, [this, d, field] {
                          const QVariant v = ds_.fieldByName(field).value();
                          d->setDate(v.isNull() ? NoDate : v.toDate());
                      },
                      store});
    return d;
}

} // namespace vb
