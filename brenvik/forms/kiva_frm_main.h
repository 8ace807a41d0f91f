#pragma once
// The calculator's window: a three-page wizard ("KEZDÉS", "KIVA KALKULÁCIÓ", "BEFEJEZÉS") over
// TKivaMainLogic. It shows the logic's table in two grids and passes clicks on; nothing here
// decides anything the logic could.

#include "brenvik/anyk/anyk_core.h"
#include "brenvik/forms/kiva_frm_basewizard.h"
#include "brenvik/forms/kiva_mainlogic.h"
#include "brenvik/package/anykpackagesettings.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QWizard>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace brenvik {

class Tframe_BASE_MORE;

// The figures of one grid: the table's visible fields (summary ones or the others) in
// definition order, with a category row before the first field of each group.
class TKivaGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The look of a computed row: its value cell and its caption.
    struct TRowStyle {
        QFont Font;
        QFont CaptionFont;
        std::optional<QColor> Background;
        std::optional<QColor> TextColor;
    };

    TKivaGridModel(TKivaMainLogic &logic, bool summary, QObject *parent = nullptr);
    void Rebuild();
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The field's name of a row (empty for a category row).
    QString RowName(int row) const;
    int RowOf(const QString &name) const;

    static QString FormatAmount(TqorCurrency value);
    // The computed rows' looks: semi-calculated ones and every other kind but a typed figure.
    void SetStyles(const TRowStyle &calculated, const TRowStyle &semiCalculated);

signals:
    void FiguresChanged();

private:
    struct TRow {
        QString Name;
        QString Caption;
        bool Category = false;
        TKIVAFieldType Type = TKIVAFieldType::kftNormal;
    };
    const TRowStyle *StyleOf(const TRow &row) const;

    TKivaMainLogic &FLogic;
    bool FSummary;
    QList<TRow> FRows;
    TRowStyle FCalculated;
    TRowStyle FSemiCalculated;
};

class Tfrm_MAIN : public Tfrm_BASEWIZARD {
    Q_OBJECT
public:
    enum { wcp_MAIN, wcp_CALCULATOR, wcp_FINISH };

    // `argument`: the first command-line argument (empty without one).
    Tfrm_MAIN(const QString &argument, TKivaClipboard *clipboard, const package::TAnykPackageSettings &package,
              const TAnykAppLocations &formFiller, QWidget *parent = nullptr);
    ~Tfrm_MAIN() override;

    TKivaMainLogic &Logic() { return FLogic; }
    Tframe_BASE_MORE *More() const { return FMore; }
    // How long the form filler's answer is waited for.
    int ImportWaitMs = 1500;

    void ExcelExport();
    void AnykExport();

    // Back and Next, or Finish on the last page; the exports on their own pages.
    void UpdateWizardButtons(int pageIndex);

protected:
    void PageChanged(int pageIndex, bool forward) override;
    bool CanLeavePage(int pageIndex) override;
    QWidget *GetPageFocusControl(int pageIndex) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void FirstShow();
    void YearChanged();
    void PeriodChanged();
    void Refresh();
    void Guard(const std::function<void()> &action);
    QString AskFile(const QString &title, const QString &ext, const QString &filter);

    TKivaMainLogic FLogic;
    QString FArgument;
    TKivaClipboard *FClipboard;
    package::TAnykPackageSettings FPackage;
    TAnykAppLocations FFormFiller;
    bool FStarted = false;
    bool FFilling = false;
    QString FLastFolder;

    QLineEdit *me_ADOSZAM;
    QLineEdit *ed_CEGNEV;
    QComboBox *cb_EV;
    QComboBox *cb_IDOSZAK;
    QTableView *vg_KIVADATA;
    QTableView *vg_KIVA;
    QLabel *lb_INFO;
    TKivaGridModel *FDataModel;
    TKivaGridModel *FSummaryModel;
    QWizardPage *FFinishPage;
    Tframe_BASE_MORE *FMore = nullptr;
};

} // namespace brenvik
