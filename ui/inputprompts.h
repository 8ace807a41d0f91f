#pragma once
// The small modal prompts most modules start with. Each function makes its dialog, shows it
// modally, copies the answer back only after "Ok" and returns true exactly then; the arguments
// stay untouched otherwise. Logic reaches them through UiServices; these are the widget side.

#include "ui/basedialog.h"

#include <QDate>
#include <QLineEdit>

#include <optional>

class QComboBox;
class QLabel;
class QTimeEdit;

namespace vb {

// The month list of the prompts: the long Hungarian month names, January first.
QStringList monthNames();
// Row of `month` in a list showing `firstMonth`..`lastMonth`, or -1 when it is not there.
int monthRow(int month, int firstMonth, int lastMonth);

// A date typed through the mask "yyyy.MM.dd"; an empty field is a null date.
class DateField : public QLineEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget *parent = nullptr);
    void setDate(const QDate &date);
    bool isEmpty() const;
    // The typed date; null when the field is empty or holds no valid date.
    QDate date() const;
};

class Tfrm_INPUT : public Tfrm_BASEDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_INPUT(QWidget *parent = nullptr);
    QLabel *lb_INFO;
    QLineEdit *ed_INPUT;
};

class Tfrm_INPUTMONTH : public Tfrm_BASEDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_INPUTMONTH(QWidget *parent = nullptr);
    void fill(int month, int firstMonth, int lastMonth);
    // The chosen month, or nothing when no entry is chosen.
    std::optional<int> chosen() const;
    QComboBox *cb_HONAP;

private:
    int first_ = 1;
};

class Tfrm_INPUTFROMTOMONTH : public Tfrm_BASEDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_INPUTFROMTOMONTH(QWidget *parent = nullptr);
    bool Validate(QString &errorText) override;
    QLabel *lb_INFO;
    QComboBox *cb_KEZDO;
    QComboBox *cb_VEGZO;
};

class Tfrm_INPUTNEGYEDEV : public Tfrm_BASEDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_INPUTNEGYEDEV(QWidget *parent = nullptr);
    bool Validate(QString &errorText) override;
    QComboBox *cb_NEGYEDEV;
};

class Tfrm_INPUTDATE : public Tfrm_BASEDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_INPUTDATE(QWidget *parent = nullptr);
    bool Validate(QString &errorText) override;
    QLabel *lb_DATUM;
    DateField *de_DATUM;
};

class Tfrm_INPUTFROMTODATE : public Tfrm_BASEDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_INPUTFROMTODATE(QWidget *parent = nullptr);
    bool Validate(QString &errorText) override;
    DateField *de_KEZDETE;
    DateField *de_VEGE;
};

class Tfrm_INPUTTIME : public Tfrm_BASEDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_INPUTTIME(QWidget *parent = nullptr);
    bool Validate(QString &errorText) override;
    QLabel *lb_PROMPT;
    QTimeEdit *te_IDO;
};

bool InputText(const QString &caption, const QString &prompt, QString &value);
// Offers the months firstMonth..lastMonth (1 <= first <= last <= 12, else std::invalid_argument).
// "Ok" with no month chosen is a cancel.
bool InputMonth(int &month, int firstMonth = 1, int lastMonth = 12);
// Months 0 means "no entry chosen" both ways; callers read a first 0 as January and a last 0 as
// December. A first month after the last is refused in the dialog.
bool InputMonthRange(const QString &caption, const QString &info, int &firstMonth, int &lastMonth);
bool InputQuarter(int &quarter);
bool InputDate(QDate &date, const QString &prompt);
// A null date is an empty field both ways.
bool InputDateRange(QDate &from, QDate &to);
// A start time past 23:59 is refused with std::invalid_argument before the dialog opens.
bool InputTime(const QString &caption, const QString &prompt, int &hour, int &minute);

} // namespace vb
