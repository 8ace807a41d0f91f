#pragma once
// The first-start greeting, the working-year dialog and the carry-over question of a year change.

#include "app/changeyear.h"
#include "ui/basedialog.h"

class QCheckBox;
class QSpinBox;

namespace vb {

class Tfrm_FIRSTSTART : public Tfrm_CUSTOMDIALOG {
    Q_OBJECT
public:
    explicit Tfrm_FIRSTSTART(QWidget *parent = nullptr);
};

class Tfrm_EVVALTAS : public Tfrm_CUSTOMDIALOG {
    Q_OBJECT
public:
    explicit Tfrm_EVVALTAS(int year, QWidget *parent = nullptr);
    QSpinBox *se_EV;
};

class Tfrm_EVVALTASQUESTION : public Tfrm_CUSTOMDIALOG {
    Q_OBJECT
public:
    explicit Tfrm_EVVALTASQUESTION(int year, QWidget *parent = nullptr);
    QCheckBox *cb_ADOJOVAIRAS;
    QCheckBox *cb_EHO;
};

// The year dialog over the working year; true when the year changed.
bool ChangeYearDialog(QWidget *parent = nullptr);
std::optional<YearCarryOver> AskYearChangeOptionsDialog(const YearChangeQuestions &questions, QWidget *parent = nullptr);

} // namespace vb
