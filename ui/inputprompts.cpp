/*
 * Small modal prompts built on Tfrm_BASEDIALOG_SIMPLE, each placing its widgets in ClientPanel.
 * The Validate overrides refuse incomplete input with a message and move focus to the widget at
 * fault. The Input functions preset the widgets from their arguments, run the dialog with exec,
 * and write back only when it returns Accepted. The month lists share monthNames, and DateField
 * pairs an input mask with one fixed text format.
 */
#include "ui/inputprompts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace vb {

namespace {
// Matches the mask "0000.00.00", so setDate's text fills the mask exactly and date() parses it
// back.
const QString DateFormat = QStringLiteral("yyyy.MM.dd");

QComboBox *monthList(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(monthNames());
    // Index -1 shows no month chosen until one is set.
    c->setCurrentIndex(-1);
    return c;
}

QFormLayout *formOf(QWidget *panel)
{
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}

// The two month lists hold all twelve months, so a row is the month less one.
int rowOfMonth(int month) { return month >= 1 && month <= 12 ? month - 1 : -1; }
} // namespace

QStringList monthNames()
{
    // Always the Hungarian names, whatever the system locale.
    const QLocale hu(QLocale::Hungarian, QLocale::Hungary);
    QStringList names;
    for (int m = 1; m <= 12; ++m)
        names << hu.standaloneMonthName(m, QLocale::LongFormat);
    return names;
}

int monthRow(int month, int firstMonth, int lastMonth)
{
    // For months 3..8, month 5 is row 2 and month 9 gives -1.
    return month >= firstMonth && month <= lastMonth ? month - firstMonth : -1;
}

// --- DateField -------------------------------------------------------------------------------

DateField::DateField(QWidget *parent) : QLineEdit(parent)
{
    // "_" is the blank character, and the mask keeps its dots even in an empty field, which is why
    // isEmpty strips them before checking.
    setInputMask(QStringLiteral("0000.00.00;_"));
}

void DateField::setDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(DateFormat) : QString());
}

bool DateField::isEmpty() const
{
    QString digits = text();
    // What is left after removing dots, blanks and spaces is only typed digits.
    digits.remove(QLatin1Char('.')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    return digits.isEmpty();
}

QDate DateField::date() const
{
    // A partly typed or impossible date, such as 2024.02.30, gives an invalid QDate.
    return QDate::fromString(text(), DateFormat);
}

// --- the dialogs ---------------------------------------------------------------------------

Tfrm_INPUT::Tfrm_INPUT(QWidget *parent) : Tfrm_BASEDIALOG_SIMPLE(parent)
{
    auto *box = new QVBoxLayout(ClientPanel());
    box->setContentsMargins(0, 0, 0, 0);
    lb_INFO = new QLabel(ClientPanel());
    lb_INFO->setObjectName(QStringLiteral("lb_INFO"));
    lb_INFO->setWordWrap(true);
    ed_INPUT = new QLineEdit(ClientPanel());
    ed_INPUT->setObjectName(QStringLiteral("ed_INPUT"));
    box->addWidget(lb_INFO);
    box->addWidget(ed_INPUT);
}

Tfrm_INPUTMONTH::Tfrm_INPUTMONTH(QWidget *parent) : Tfrm_BASEDIALOG_SIMPLE(parent)
{
    setWindowTitle(QStringLiteral("Hónap választása"));
    cb_HONAP = monthList(ClientPanel(), "cb_HONAP");
    formOf(ClientPanel())->addRow(QStringLiteral("Hónap"), cb_HONAP);
}

void Tfrm_INPUTMONTH::fill(int month, int firstMonth, int lastMonth)
{
    // Kept so chosen() can turn a row back into a month: with first 3, row 2 is month 5.
    first_ = firstMonth;
    cb_HONAP->clear();
    // mid(first-1, count) takes the range; for 3..8 that is mid(2, 6), March to August. InputMonth
    // checks the bounds before calling this.
    cb_HONAP->addItems(monthNames().mid(firstMonth - 1, lastMonth - firstMonth + 1));
    // A preset month outside the range leaves nothing chosen.
    cb_HONAP->setCurrentIndex(monthRow(month, firstMonth, lastMonth));
}

std::optional<int> Tfrm_INPUTMONTH::chosen() const
{
    if (cb_HONAP->currentIndex() < 0)
        return std::nullopt;
    return first_ + cb_HONAP->currentIndex();
}

Tfrm_INPUTFROMTOMONTH::Tfrm_INPUTFROMTOMONTH(QWidget *parent) : Tfrm_BASEDIALOG_SIMPLE(parent)
{
    auto *form = formOf(ClientPanel());
    lb_INFO = new QLabel(ClientPanel());
    lb_INFO->setObjectName(QStringLiteral("lb_INFO"));
    lb_INFO->setWordWrap(true);
    QFont bold = lb_INFO->font();
    bold.setBold(true);
    lb_INFO->setFont(bold);
    form->addRow(lb_INFO);
    cb_KEZDO = monthList(ClientPanel(), "cb_KEZDO");
    cb_VEGZO = monthList(ClientPanel(), "cb_VEGZO");
    form->addRow(QStringLiteral("Kezdődő hónap"), cb_KEZDO);
    form->addRow(QStringLiteral("Végződő hónap"), cb_VEGZO);
}

bool Tfrm_INPUTFROMTOMONTH::Validate(QString &errorText)
{
    // An empty list stands for the year's end it is next to.
    const int first = cb_KEZDO->currentIndex() < 0 ? 1 : cb_KEZDO->currentIndex() + 1;
    const int last = cb_VEGZO->currentIndex() < 0 ? 12 : cb_VEGZO->currentIndex() + 1;
    if (first <= last)
        return true;
    errorText = QStringLiteral("A kezdődő hónap nem lehet későbbi a végződő hónapnál!");
    cb_KEZDO->setFocus();
    return false;
}

Tfrm_INPUTNEGYEDEV::Tfrm_INPUTNEGYEDEV(QWidget *parent) : Tfrm_BASEDIALOG_SIMPLE(parent)
{
    setWindowTitle(QStringLiteral("Negyedév választás"));
    cb_NEGYEDEV = new QComboBox(ClientPanel());
    cb_NEGYEDEV->setObjectName(QStringLiteral("cb_NEGYEDEV"));
    cb_NEGYEDEV->addItems({QStringLiteral("I. negyedév"), QStringLiteral("II. negyedév"),
                           QStringLiteral("III. negyedév"), QStringLiteral("IV. negyedév")});
    cb_NEGYEDEV->setCurrentIndex(-1);
    formOf(ClientPanel())->addRow(QStringLiteral("Negyedév"), cb_NEGYEDEV);
}

bool Tfrm_INPUTNEGYEDEV::Validate(QString &errorText)
{
    // A quarter must be chosen; no default is assumed.
    if (cb_NEGYEDEV->currentIndex() >= 0)
        return true;
    errorText = QStringLiteral("A továbblépéshez meg kell adni a negyedévet!");
    cb_NEGYEDEV->setFocus();
    return false;
}

Tfrm_INPUTDATE::Tfrm_INPUTDATE(QWidget *parent) : Tfrm_BASEDIALOG_SIMPLE(parent)
{
    setWindowTitle(QStringLiteral("Dátum megadása"));
    lb_DATUM = new QLabel(QStringLiteral("Dátum"), ClientPanel());
    lb_DATUM->setObjectName(QStringLiteral("lb_DATUM"));
    de_DATUM = new DateField(ClientPanel());
    de_DATUM->setObjectName(QStringLiteral("de_DATUM"));
    formOf(ClientPanel())->addRow(lb_DATUM, de_DATUM);
}

bool Tfrm_INPUTDATE::Validate(QString &errorText)
{
    if (de_DATUM->date().isValid())
        return true;
    // An empty field and a mistyped one get different messages.
    errorText = de_DATUM->isEmpty() ? QStringLiteral("A továbblépéshez meg kell adni a dátumot!")
                                    : QStringLiteral("A megadott dátum hibás!");
    de_DATUM->setFocus();
    return false;
}

Tfrm_INPUTFROMTODATE::Tfrm_INPUTFROMTODATE(QWidget *parent) : Tfrm_BASEDIALOG_SIMPLE(parent)
{
    setWindowTitle(QStringLiteral("Időszak megadása"));
    auto *form = formOf(ClientPanel());
    de_KEZDETE = new DateField(ClientPanel());
    de_KEZDETE->setObjectName(QStringLiteral("de_KEZDETE"));
    de_VEGE = new DateField(ClientPanel());
    de_VEGE->setObjectName(QStringLiteral("de_VEGE"));
    form->addRow(QStringLiteral("Időszak kezdete"), de_KEZDETE);
    form->addRow(QStringLiteral("Időszak vége"), de_VEGE);
}

bool Tfrm_INPUTFROMTODATE::Validate(QString &errorText)
{
    // An empty field is an open end; a half-typed one is a mistake, not an open end.
    for (DateField *f : {de_KEZDETE, de_VEGE})
        if (!f->isEmpty() && !f->date().isValid()) {
            errorText = QStringLiteral("A megadott dátum hibás!");
            f->setFocus();
            return false;
        }
    return true;
}

Tfrm_INPUTTIME::Tfrm_INPUTTIME(QWidget *parent) : Tfrm_BASEDIALOG_SIMPLE(parent)
{
    auto *form = formOf(ClientPanel());
    lb_PROMPT = new QLabel(ClientPanel());
    lb_PROMPT->setObjectName(QStringLiteral("lb_PROMPT"));
    lb_PROMPT->setWordWrap(true);
    form->addRow(lb_PROMPT);
    te_IDO = new QTimeEdit(ClientPanel());
    te_IDO->setObjectName(QStringLiteral("te_IDO"));
    te_IDO->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("Óra / Perc"), te_IDO);
}

bool Tfrm_INPUTTIME::Validate(QString &errorText)
{
    const QTime t = te_IDO->time();
    // 00:00 is treated as no time given, so an answer of midnight is refused.
    if (t.isValid() && (t.hour() != 0 || t.minute() != 0))
        return true;
    errorText = QStringLiteral("A továbblépéshez meg kell adnia az időt!");
    te_IDO->setFocus();
    return false;
}

// --- the prompt functions ------------------------------------------------------------------

bool InputText(const QString &caption, const QString &prompt, QString &value)
{
    Tfrm_INPUT dlg;
    dlg.setWindowTitle(caption);
    dlg.lb_INFO->setText(prompt);
    // The current value is shown and is replaced only on Ok.
    dlg.ed_INPUT->setText(value);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.ed_INPUT->text();
    return true;
}

bool InputMonth(int &month, int firstMonth, int lastMonth)
{
    // Checked before any dialog is made, so a bad range never opens one.
    if (firstMonth < 1 || lastMonth > 12 || firstMonth > lastMonth)
        throw std::invalid_argument("InputMonth: the months offered must lie within 1..12, first before last");
    Tfrm_INPUTMONTH dlg;
    dlg.fill(month, firstMonth, lastMonth);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const std::optional<int> chosen = dlg.chosen();
    // Ok with no month chosen returns false and leaves month unchanged.
    if (!chosen)
        return false;
    month = *chosen;
    return true;
}

bool InputMonthRange(const QString &caption, const QString &info, int &firstMonth, int &lastMonth)
{
    Tfrm_INPUTFROMTOMONTH dlg;
    dlg.setWindowTitle(caption);
    dlg.lb_INFO->setText(info);
    // A month outside 1..12, such as 0, presets the list empty.
    dlg.cb_KEZDO->setCurrentIndex(rowOfMonth(firstMonth));
    dlg.cb_VEGZO->setCurrentIndex(rowOfMonth(lastMonth));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // An empty list has index -1, so the result is 0, which callers read as January for the start
    // and December for the end.
    firstMonth = dlg.cb_KEZDO->currentIndex() + 1;
    lastMonth = dlg.cb_VEGZO->currentIndex() + 1;
    return true;
}

bool InputQuarter(int &quarter)
{
    Tfrm_INPUTNEGYEDEV dlg;
    // A quarter outside 1..4 presets nothing; Validate requires a choice, so an accepted answer is
    // always 1..4.
    dlg.cb_NEGYEDEV->setCurrentIndex(quarter >= 1 && quarter <= 4 ? quarter - 1 : -1);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    quarter = dlg.cb_NEGYEDEV->currentIndex() + 1;
    return true;
}

bool InputDate(QDate &date, const QString &prompt)
{
    Tfrm_INPUTDATE dlg;
    // An empty prompt keeps the label text "Dátum".
    if (!prompt.isEmpty())
        dlg.lb_DATUM->setText(prompt);
    // A null date shows an empty field.
    dlg.de_DATUM->setDate(date);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Validate accepts only a valid date, so the date written back is never null.
    date = dlg.de_DATUM->date();
    return true;
}

bool InputDateRange(QDate &from, QDate &to)
{
    Tfrm_INPUTFROMTODATE dlg;
    dlg.de_KEZDETE->setDate(from);
    dlg.de_VEGE->setDate(to);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Validate lets through only empty or valid fields, so each end is either a null date or a
    // real one.
    from = dlg.de_KEZDETE->date();
    to = dlg.de_VEGE->date();
    return true;
}

bool InputTime(const QString &caption, const QString &prompt, int &hour, int &minute)
{
    // QTime is invalid for an hour or minute out of range, such as 24:00, and that throws before
    // the dialog opens.
    const QTime start(hour, minute);
    if (!start.isValid())
        throw std::invalid_argument("InputTime: the start time is not a time of day");
    Tfrm_INPUTTIME dlg;
    dlg.setWindowTitle(caption);
    dlg.lb_PROMPT->setText(prompt);
    dlg.te_IDO->setTime(start);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Validate has refused 00:00, so an accepted answer never writes back midnight.
    hour = dlg.te_IDO->time().hour();
    minute = dlg.te_IDO->time().minute();
    return true;
}

} // namespace vb
