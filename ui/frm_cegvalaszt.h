#pragma once
// The company chooser and the multi-company choosers of the data services.

#include "app/companychooser.h"
#include "ui/basedialog.h"

class QListWidget;
class QTableWidget;
class QLabel;

namespace vb {

class Tfrm_CEGVALASZT : public Tfrm_CUSTOMDIALOG {
    Q_OBJECT
public:
    Tfrm_CEGVALASZT(const std::vector<CompanyRow> &rows, int preselect, QWidget *parent = nullptr);
    QListWidget *gr_CEGEK;
    bool Validate(QString &errorText) override;
};

class Tfrm_CEGVALASZTMULTI : public Tfrm_CUSTOMDIALOG {
    Q_OBJECT
public:
    Tfrm_CEGVALASZTMULTI(std::vector<MultiCompanyRow> &rows, const QString &label, bool mnyp2006, QWidget *parent = nullptr);
    QTableWidget *gr_CEGEK;
    QLabel *lb_INFO;
    bool Validate(QString &errorText) override;

private:
    void takeRows();
    std::vector<MultiCompanyRow> &rows_;
    bool mnyp2006_;
};

// The pickers the chooser logic takes.
CompanyPicker CompanyPickerDialog(QWidget *parent = nullptr);
MultiCompanyDialog MultiCompanyPickerDialog(bool mnyp2006, QWidget *parent = nullptr);

} // namespace vb
