/*
 * Presents the KIVA calculator as a three-page Qt wizard: a start page for the taxpayer, year and
 * period, a calculator page with two grids, and a finish page that can host a year-specific frame.
 * TKivaGridModel turns the logic's current calculator definitions into rows and reads and writes
 * the logic's table directly. Each edit posts to the table and emits FiguresChanged, which makes
 * the window rebuild both models. Combo and button handlers run through Guard, so a std::exception
 * becomes an error box, and the FFilling flag stops combo refills made by the code from reaching
 * the year and period handlers. The first visit to the start page runs FirstShow once; with a
 * hand-over it loads the data, locks the taxpayer fields and builds the finish frame.
 */
#include "brenvik/forms/kiva_frm_main.h"

#include "brenvik/forms/kiva_frame_more.h"
#include "brenvik/forms/qorvcl_keyboard.h"
#include "brenvik/forms/qorvcl_requiredcontroller.h"
#include "brenvik/forms/qorvcl_skinutils.h"
#include "brenvik/qor/qor_messagebox.h"

#include "brenvik/kiva_anyk_custom.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace brenvik {

// ---------------------------------------------------------------------------------------------
// Grid model

TKivaGridModel::TKivaGridModel(TKivaMainLogic &logic, bool summary, QObject *parent)
    : QAbstractTableModel(parent), FLogic(logic), FSummary(summary)
{
}

// Rebuilds from the calculator's definitions in their order; with no calculator the grid ends up
// empty. A field is kept only when its Summary flag matches this model's and the calculator shows
// its column. A category row goes before a kept field whose non-empty group differs from the last
// kept field's group, so groups A, none, A give the rows A, f1, f2, A, f3. Hidden fields are
// skipped before `group` is updated, so they never split a group.
void TKivaGridModel::Rebuild()
{
    // The whole rebuild sits inside begin/endResetModel, so attached views drop their indexes and
    // selection instead of pointing at rows that may have gone.
    beginResetModel();
    FRows.clear();
    if (const TCustomKIVACalculator *c = FLogic.Calculator()) {
        const auto &defs = c->Definitions();
        QString group;
        for (int i = 0; i < defs.Count(); ++i) {
            const QString key = defs.GetOrderKey(i);
            const TKIVAFieldDefinition d = defs.GetOrderItem(i);
            if (d.Summary != FSummary || !c->IsColumnVisible(key))
                continue;
            if (!d.GroupName.isEmpty() && d.GroupName != group)
                FRows << TRow{d.GroupName, d.GroupCaption, true, d.FieldType};
            group = d.GroupName;
            FRows << TRow{key, d.Caption, false, d.FieldType};
        }
    }
    endResetModel();
}

// A flat table: only the root has rows.
int TKivaGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(FRows.size()); }

// Column 0 holds the caption and column 1 the value.
int TKivaGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

// The amount is turned into whole units by ToUnitsHalfEven and grouped by the Hungarian locale.
// The tests expect a no-break space between groups, so one million prints as "1 000 000 HUF" with
// U+00A0 in each gap.
QString TKivaGridModel::FormatAmount(TqorCurrency value)
{
    QLocale hu(QLocale::Hungarian, QLocale::Hungary);
    return hu.toString(qlonglong(value.ToUnitsHalfEven())) + QStringLiteral(" HUF");
}

// Stores copies of both styles and repaints both columns of every row. With no rows there is no
// valid range to report, hence the check.
void TKivaGridModel::SetStyles(const TRowStyle &calculated, const TRowStyle &semiCalculated)
{
    FCalculated = calculated;
    FSemiCalculated = semiCalculated;
    if (!FRows.isEmpty())
        emit dataChanged(index(0, 0), index(int(FRows.size()) - 1, 1));
}

// Typed figures (kftNormal) get no style and semi-calculated fields get the semi style. Any other
// field type falls to the calculated style.
const TKivaGridModel::TRowStyle *TKivaGridModel::StyleOf(const TRow &row) const
{
    switch (row.Type) {
    case TKIVAFieldType::kftNormal: return nullptr;
    case TKIVAFieldType::kftSemiCalculate: return &FSemiCalculated;
    default: return &FCalculated;
    }
}

// Category rows and out-of-range rows both give an empty string, and callers read that as "not a
// field".
QString TKivaGridModel::RowName(int row) const
{
    return row >= 0 && row < FRows.size() && !FRows[row].Category ? FRows[row].Name : QString();
}

// A linear search that skips category rows, so a group whose name matches the field name is never
// returned. Gives -1 when the field is not shown in this grid.
int TKivaGridModel::RowOf(const QString &name) const
{
    for (int i = 0; i < FRows.size(); ++i)
        if (!FRows[i].Category && FRows[i].Name == name)
            return i;
    return -1;
}

// Nothing is cached: column 1 reads the logic's table on every call. The value cell is empty for
// category rows, when the table has no record and when the field has no value. The edit role gives
// the raw whole-unit number for the editor, while display and tooltip give the formatted amount.
QVariant TKivaGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TRow &r = FRows[index.row()];
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) {
        if (index.column() == 0)
            return r.Caption;
        if (r.Category)
            return {};
        const auto v = FLogic.Table().HasRecord() ? FLogic.Table().Value(r.Name) : std::nullopt;
        if (!v)
            return {};
        return role == Qt::EditRole ? QVariant(qlonglong(v->ToUnitsHalfEven())) : QVariant(FormatAmount(*v));
    }
    // Right alignment is checked before the category test, so it applies to category rows' value
    // cells too.
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Category rows use a bold default font and no colours.
    if (r.Category) {
        if (role != Qt::FontRole)
            return {};
        QFont f;
        f.setBold(true);
        return f;
    }
    // Typed figures have no style, so they keep the view's default look.
    const TRowStyle *style = StyleOf(r);
    if (!style)
        return {};
    if (role == Qt::FontRole)
        return index.column() == 0 ? style->CaptionFont : style->Font;
    if (index.column() == 1 && role == Qt::BackgroundRole && style->Background)
        return *style->Background;
    if (index.column() == 1 && role == Qt::ForegroundRole && style->TextColor)
        return *style->TextColor;
    return {};
}

// Only value cells of typed (kftNormal) field rows are editable. Captions, category rows and
// computed values can be selected but not edited, and setData relies on this check.
Qt::ItemFlags TKivaGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const TRow &r = FRows[index.row()];
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 1 && !r.Category && r.Type == TKIVAFieldType::kftNormal)
        f |= Qt::ItemIsEditable;
    return f;
}

// Strips whitespace, no-break spaces and "HUF", so a formatted amount typed or pasted back still
// parses: "1 000 000 HUF" gives 1000000 units. An empty result clears the field. Anything that is
// not a whole integer, such as "12,5", throws EConvertError instead of returning false.
bool TKivaGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    QString text = value.toString();
    text.remove(QRegularExpression(QStringLiteral("[\\s\\x{a0}]|HUF")));
    // `ok` starts true for empty text, because toLongLong is not called then and empty means
    // "clear the field".
    bool ok = text.isEmpty();
    const qint64 units = text.isEmpty() ? 0 : text.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("Hibás adat!"));
    if (text.isEmpty())
        FLogic.Table().SetNull(FRows[index.row()].Name);
    else
        FLogic.Table().SetAsCurrency(FRows[index.row()].Name, TqorCurrency::FromUnits(units));
    // Post commits the edit to the table. FiguresChanged then makes the window rebuild both grids,
    // so recomputed values and rows that were shown or hidden by the change appear.
    FLogic.Table().Post();
    emit FiguresChanged();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The window

namespace {

// The page is created without a parent; setPage in the constructor gives it to the wizard.
QWizardPage *Page(const QString &name, const QString &title, const QString &subTitle)
{
    auto *page = new QWizardPage;
    page->setObjectName(name);
    page->setTitle(title);
    page->setSubTitle(subTitle);
    return page;
}

// A two-column grid with both headers hidden: captions stretch and values keep 150 pixels. Every
// edit trigger starts editing, and one cell at a time can be selected.
QTableView *Grid(const QString &name, TKivaGridModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    view->setColumnWidth(1, 150);
    view->setWordWrap(true);
    view->setTextElideMode(Qt::ElideRight);
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    return view;
}

// The skin of the window's skin controller.
const QString SkinName = QStringLiteral("TheBezier");

} // namespace

// Builds the pages, wires the signals and then applies the styles. The grids stay empty until
// PageChanged runs FirstShow on the first visit to the start page.
Tfrm_MAIN::Tfrm_MAIN(const QString &argument, TKivaClipboard *clipboard, const package::TAnykPackageSettings &package,
                     const TAnykAppLocations &formFiller, QWidget *parent)
    : Tfrm_BASEWIZARD(parent), FArgument(argument), FClipboard(clipboard), FPackage(package), FFormFiller(formFiller)
{
    setObjectName(QStringLiteral("frm_MAIN"));
    setWindowTitle(QStringLiteral("Brenvik"));
    setWizardStyle(QWizard::ModernStyle);
    resize(613, 665);
    // There is no Cancel button. The two custom buttons are the exports, and UpdateWizardButtons
    // shows each one only on its own page.
    setOption(QWizard::NoCancelButton);
    setOption(QWizard::HaveCustomButton1);
    setOption(QWizard::HaveCustomButton2);
    setButtonText(QWizard::CustomButton1, QStringLiteral("Excel export"));
    setButtonText(QWizard::CustomButton2, QStringLiteral("ÁNYK export"));
    button(QWizard::CustomButton1)->setObjectName(QStringLiteral("btn_EXCELEXPORT"));
    button(QWizard::CustomButton2)->setObjectName(QStringLiteral("btn_ANYKEXPORT"));

    FDataModel = new TKivaGridModel(FLogic, false, this);
    FSummaryModel = new TKivaGridModel(FLogic, true, this);

    QWizardPage *start = Page(QStringLiteral("wcp_MAIN"), QStringLiteral("KEZDÉS"), QStringLiteral("Kérem állítsa be a kezdeti paramétereket"));
    auto *form = new QFormLayout(start);
    me_ADOSZAM = new QLineEdit(start);
    me_ADOSZAM->setObjectName(QStringLiteral("me_ADOSZAM"));
    // The validator lets partial input through while typing, such as "1234", "12345678-" or
    // "12345678-1-4". The complete format is checked only when leaving the page, by IsTaxNumber in
    // CanLeavePage.
    me_ADOSZAM->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,8}(-[1-5]?(-\\d{0,2})?)?")), me_ADOSZAM));
    me_ADOSZAM->setPlaceholderText(QStringLiteral("12345678-1-12"));
    ed_CEGNEV = new QLineEdit(start);
    ed_CEGNEV->setObjectName(QStringLiteral("ed_CEGNEV"));
    cb_EV = new QComboBox(start);
    cb_EV->setObjectName(QStringLiteral("cb_EV"));
    cb_IDOSZAK = new QComboBox(start);
    cb_IDOSZAK->setObjectName(QStringLiteral("cb_IDOSZAK"));
    form->addRow(QStringLiteral("Adózó adószáma"), me_ADOSZAM);
    form->addRow(QStringLiteral("Adózó neve"), ed_CEGNEV);
    form->addRow(QStringLiteral("Adóév"), cb_EV);
    form->addRow(QStringLiteral("Bevallási időszak"), cb_IDOSZAK);
    // The pages are registered under the enum ids, so page(wcp_MAIN) and the page-index switches
    // below find them.
    setPage(wcp_MAIN, start);

    QWizardPage *calc = Page(QStringLiteral("wcp_CALCULATOR"), QStringLiteral("KIVA KALKULÁCIÓ"),
                             QStringLiteral("Kérem töltse ki a számoláshoz szükséges adatokat forintban"));
    auto *calcLayout = new QVBoxLayout(calc);
    vg_KIVADATA = Grid(QStringLiteral("vg_KIVADATA"), FDataModel, calc);
    vg_KIVA = Grid(QStringLiteral("vg_KIVA"), FSummaryModel, calc);
    lb_INFO = new QLabel(calc);
    lb_INFO->setObjectName(QStringLiteral("lb_INFO"));
    lb_INFO->setWordWrap(true);
    lb_INFO->setMinimumHeight(44);
    // The summary's captions are as wide as the figures', so the two value columns line up
    // whether or not the figures' grid shows its scroll bar.
    vg_KIVA->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    vg_KIVA->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Copies only column 0's new width, because the data grid's caption column stretches with the
    // window.
    connect(vg_KIVADATA->horizontalHeader(), &QHeaderView::sectionResized, vg_KIVA, [this](int section, int, int size) {
        if (section == 0)
            vg_KIVA->setColumnWidth(0, size);
    });
    // The stretch factor gives all spare height to the data grid; Refresh fixes the summary grid's
    // height.
    calcLayout->addWidget(vg_KIVADATA, 1);
    calcLayout->addWidget(vg_KIVA);
    calcLayout->addWidget(lb_INFO);
    setPage(wcp_CALCULATOR, calc);

    FFinishPage = Page(QStringLiteral("wcp_FINISH"), QStringLiteral("BEFEJEZÉS"),
                       QStringLiteral("KIVA kalkuláció befejezése és exportálása a NAV ÁNYK programjába"));
    // The finish page gets an empty layout so FirstShow can add the year-specific frame to it
    // later.
    new QVBoxLayout(FFinishPage);
    setPage(wcp_FINISH, FFinishPage);

    // Both combo handlers run through Guard, so an exception from the logic becomes an error box.
    connect(cb_EV, &QComboBox::currentTextChanged, this, [this] { Guard([this] { YearChanged(); }); });
    connect(cb_IDOSZAK, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { PeriodChanged(); }); });
    connect(FDataModel, &TKivaGridModel::FiguresChanged, this, &Tfrm_MAIN::Refresh);
    connect(FSummaryModel, &TKivaGridModel::FiguresChanged, this, &Tfrm_MAIN::Refresh);
    // The info line repeats the current row's caption, word-wrapped, and is cleared on category
    // rows.
    connect(vg_KIVADATA->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        lb_INFO->setText(FDataModel->RowName(i.row()).isEmpty() ? QString() : FDataModel->data(FDataModel->index(i.row(), 0), Qt::DisplayRole).toString());
    });
    // Only two custom buttons exist, so any button other than CustomButton1 is the ÁNYK export.
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        Guard([this, which] { which == QWizard::CustomButton1 ? ExcelExport() : AnykExport(); });
    });
    // Runs last because it sets the row heights of grids that must already exist.
    FormCreate();
}

// The skin is set first so the palette colours are read from it. Calculated rows get a larger bold
// font with the Yellow and White palette entries; semi-calculated rows get a smaller plain font
// with lighter entries.
void Tfrm_MAIN::FormCreate()
{
    TqorLookAndFeelUtils::SetSkin(SkinName);
    TKivaGridModel::TRowStyle calculated;
    calculated.Font.setPixelSize(16);
    calculated.Font.setBold(true);
    calculated.CaptionFont = calculated.Font;
    calculated.Background = TqorLookAndFeelUtils::GetSkinColorPaletteColor(QStringLiteral("Yellow"));
    calculated.TextColor = TqorLookAndFeelUtils::GetSkinColorPaletteColor(QStringLiteral("White"));
    TKivaGridModel::TRowStyle semiCalculated;
    semiCalculated.Font.setPixelSize(13);
    semiCalculated.CaptionFont = semiCalculated.Font;
    semiCalculated.Background = TqorLookAndFeelUtils::GetSkinColorPaletteColor(QStringLiteral("Brush Light"));
    semiCalculated.TextColor = TqorLookAndFeelUtils::GetSkinColorPaletteColor(QStringLiteral("Key Brush"));
    FDataModel->SetStyles(calculated, semiCalculated);
    FSummaryModel->SetStyles(calculated, semiCalculated);
    // Rows tall enough for the computed rows' larger font.
    for (QTableView *grid : {vg_KIVADATA, vg_KIVA}) {
        QHeaderView *rows = grid->verticalHeader();
        rows->setSectionResizeMode(QHeaderView::Fixed);
        // Rows get a fixed height of at least the calculated font's height plus 10. A font 19
        // pixels high gives 29-pixel rows, unless the default was already taller.
        rows->setDefaultSectionSize(std::max(rows->defaultSectionSize(), QFontMetrics(calculated.Font).height() + 10));
    }
}

Tfrm_MAIN::~Tfrm_MAIN() = default;

// Only std::exception is caught; any other thrown type passes through.
void Tfrm_MAIN::Guard(const std::function<void()> &action)
{
    // Nothing passes a Qt event handler: every failure is shown and the program goes on.
    try {
        action();
    } catch (const std::exception &e) {
        CreateMessageBox()->Error(QString::fromUtf8(e.what()));
    }
}


// The years are filled while FFilling is set. The selection is then cleared and the default year
// set with FFilling off, so YearChanged loads that year's periods unless the logic already has
// that year. Clearing to -1 sends empty text, which YearChanged ignores.
void Tfrm_MAIN::FirstShow()
{
    FFilling = true;
    cb_EV->clear();
    cb_EV->addItems(FLogic.Years());
    FFilling = false;
    cb_EV->setCurrentIndex(-1);
    cb_EV->setCurrentText(FLogic.DefaultYear());
    RequiredController().AddRequiredControl(me_ADOSZAM);
    RequiredController().AddRequiredControl(ed_CEGNEV);
    // Without an argument, or when the hand-over does not load, the start page stays editable with
    // the defaults.
    if (FArgument.isEmpty() || !FLogic.LoadCommandLineData(FArgument, FClipboard))
        return;
    const TKivaData &d = FLogic.KivaData();
    me_ADOSZAM->setText(d.Adoszam());
    ed_CEGNEV->setText(d.Cegnev());
    // The loaded year and period are set while FFilling is on, so the handlers do not overwrite
    // the logic with them.
    FFilling = true;
    cb_EV->setCurrentText(QString::number(FLogic.Year()));
    cb_IDOSZAK->clear();
    for (const auto &p : FLogic.Periods())
        cb_IDOSZAK->addItem(p.first, p.second);
    cb_IDOSZAK->setCurrentIndex(FLogic.PeriodIndex(int(FLogic.Period())));
    FFilling = false;
    for (QWidget *w : {static_cast<QWidget *>(me_ADOSZAM), static_cast<QWidget *>(ed_CEGNEV), static_cast<QWidget *>(cb_EV),
                       static_cast<QWidget *>(cb_IDOSZAK)})
        w->setEnabled(false);
    // Only a full-year period gets the year-specific frame, and only for years for which
    // GetMoreClass returns a constructor. Any earlier frame is deleted first. LoadFromData runs
    // after the frame is in the layout and may raise the frame's warnings.
    if (FLogic.IsFullYear()) {
        if (const TFrameMoreClass c = Tframe_BASE_MORE::GetMoreClass(FLogic.Year())) {
            delete FMore;
            FMore = c(FFinishPage);
            FMore->setObjectName(QStringLiteral("frame_MORE"));
            FFinishPage->layout()->addWidget(FMore);
            FMore->LoadFromData(d);
        }
    }
    // Shows the loaded figures in both grids.
    Refresh();
}

// Does nothing during refills by the code, on empty text, or when the logic already has the year;
// non-numeric text gives 0. For a new year, the period list is rebuilt from the logic and the
// logic's period selected while FFilling is on, so PeriodChanged does not fire halfway through the
// refill.
void Tfrm_MAIN::YearChanged()
{
    if (FFilling || cb_EV->currentText().isEmpty())
        return;
    const quint32 year = cb_EV->currentText().toUInt();
    if (year == FLogic.Year())
        return;
    FLogic.SetYear(year);
    FFilling = true;
    cb_IDOSZAK->clear();
    for (const auto &p : FLogic.Periods())
        cb_IDOSZAK->addItem(p.first, p.second);
    cb_IDOSZAK->setCurrentIndex(FLogic.PeriodIndex(int(FLogic.Period())));
    FFilling = false;
    Refresh();
}

void Tfrm_MAIN::PeriodChanged()
{
    // Index -1 happens while the combo is being cleared.
    if (FFilling || cb_IDOSZAK->currentIndex() < 0)
        return;
    // Each item's data is the period's ID, which GetPeriodByID turns back into the period.
    FLogic.SetPeriod(TCustomKIVACalculator::GetPeriodByID(cb_IDOSZAK->currentData().toInt()));
    Refresh();
}

// Rebuilds both grids, then sizes the summary grid to exactly its rows plus its frame, counting at
// least one row. Three 29-pixel rows with a 1-pixel frame give 89 pixels.
void Tfrm_MAIN::Refresh()
{
    FDataModel->Rebuild();
    FSummaryModel->Rebuild();
    const int rowHeight = vg_KIVA->verticalHeader()->defaultSectionSize();
    vg_KIVA->setFixedHeight(rowHeight * std::max(1, FSummaryModel->rowCount()) + 2 * vg_KIVA->frameWidth());
}

// Only the start page is checked. Missing required fields come first, with the focus put on the
// first one; then the tax number's full format.
bool Tfrm_MAIN::CanLeavePage(int pageIndex)
{
    if (pageIndex != wcp_MAIN)
        return true;
    const QList<QWidget *> missing = RequiredController().MissingControls(page(wcp_MAIN));
    if (!missing.isEmpty()) {
        CreateMessageBox()->Error(TKivaMainLogic::RequiredText);
        missing.first()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!TKivaMainLogic::IsTaxNumber(me_ADOSZAM->text())) {
        CreateMessageBox()->Error(QStringLiteral("Hibás adat!"));
        me_ADOSZAM->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// The mask holds one bit per wbk* index. The start page shows only Next, the finish page Back and
// Finish, and the calculator page Back and Next. Excel export appears on the calculator page and
// ÁNYK export on the finish page.
void Tfrm_MAIN::UpdateWizardButtons(int pageIndex)
{
    QList<QWizard::WizardButton> custom;
    if (pageIndex == wcp_CALCULATOR)
        custom << QWizard::CustomButton1;
    if (pageIndex == wcp_FINISH)
        custom << QWizard::CustomButton2;
    unsigned mask = 0;
    if (pageIndex == wcp_MAIN)
        mask = 1u << wbkNext;
    else if (pageIndex == wcp_FINISH)
        mask = (1u << wbkBack) | (1u << wbkFinish);
    else
        mask = (1u << wbkBack) | (1u << wbkNext);
    SetButtonsVisible(mask, custom);
}

QWidget *Tfrm_MAIN::GetPageFocusControl(int pageIndex)
{
    switch (pageIndex) {
    case wcp_MAIN: return me_ADOSZAM;
    case wcp_CALCULATOR: return vg_KIVADATA;
    // A frame exists only after a full-year hand-over; otherwise the finish page names no focus
    // control.
    case wcp_FINISH: return FMore && FLogic.IsFullYear() ? FMore->GetFocusControl() : nullptr;
    default: return nullptr;
    }
}

// The base handler runs first, then the buttons are set for the new page.
void Tfrm_MAIN::PageChanged(int pageIndex, bool forward)
{
    Tfrm_BASEWIZARD::PageChanged(pageIndex, forward);
    UpdateWizardButtons(pageIndex);
    if (pageIndex == wcp_MAIN && forward && !FStarted) {
        // The first show, once.
        FStarted = true;
        Guard([this] { FirstShow(); });
    } else if (pageIndex == wcp_CALCULATOR) {
        // The title is set on every visit, because the period can change between visits.
        page(pageIndex)->setTitle(FLogic.IsFullYear() ? QStringLiteral("KIVA KALKULÁCIÓ") : QStringLiteral("KIVA ELŐLEG KALKULÁCIÓ"));
        // The grid starts on its first figure, so the info line has something to show.
        if (!vg_KIVADATA->currentIndex().isValid())
            for (int row = 0; row < FDataModel->rowCount(); ++row)
                if (!FDataModel->RowName(row).isEmpty()) {
                    vg_KIVADATA->setCurrentIndex(FDataModel->index(row, 1));
                    break;
                }
    }
}

// The loop walks up from the focus widget, because a cell editor sits inside the table view's
// viewport. Return and Enter both count.
void Tfrm_MAIN::keyPressEvent(QKeyEvent *event)
{
    // Enter moves on to the next control (Shift+Enter back); inside a grid the grid handles it.
    bool inGrid = false;
    for (QWidget *w = focusWidget(); w && !inGrid; w = w->parentWidget())
        inGrid = qobject_cast<QTableView *>(w) != nullptr;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !inGrid) {
        if (ShiftStateOf(event->modifiers()).testFlag(TShiftStateItem::ssShift))
            SelectPreviousControl(this);
        else
            SelectNextControl(this);
        return;
    }
    QWizard::keyPressEvent(event);
}

// The default name is built from the last folder, the tax number and the extension. An empty
// result means the dialog was cancelled, and the folder is remembered only when a name was chosen.
QString Tfrm_MAIN::AskFile(const QString &title, const QString &ext, const QString &filter)
{
    const QString chosen = AskSaveFileName(title, FLogic.BuildDefaultFileName(FLastFolder, me_ADOSZAM->text(), ext), filter);
    if (!chosen.isEmpty())
        FLastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

void Tfrm_MAIN::ExcelExport()
{
    const QString file = AskFile(QStringLiteral("Adatok exportálása Excel formátumba"), QStringLiteral("xlsx"),
                                 QStringLiteral("Excel fájlok (*.xlsx)"));
    if (file.isEmpty())
        return;
    // Exports first, then offers to open the file with the system's default application.
    FLogic.ExportSpreadsheet(file);
    if (CreateMessageBox()->Confirm(QStringLiteral("Az exportálás befejeződött! Megnyitja az állományt?")))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void Tfrm_MAIN::AnykExport()
{
    // Periods from kp1 onward are refused before any file dialog, so no save question is asked.
    if (FLogic.Period() >= TKIVAPeriod::kp1) {
        CreateMessageBox()->Error(TKIVACustomANYKExport::MonthlyRefused);
        return;
    }
    const QString file = AskFile(QStringLiteral("Exportálás ÁNYK-ba"), QStringLiteral("xml"), QStringLiteral("XML fájlok (*.xml)"));
    if (file.isEmpty())
        return;
    // The taxpayer fields and the frame's figures (when a frame exists) go into the data before
    // the declaration is written.
    FLogic.RefillData(me_ADOSZAM->text(), ed_CEGNEV->text(), [this](TKivaData &d) {
        if (FMore)
            FMore->SaveToData(d);
    });
    FLogic.ExportDeclaration(file, FPackage);
    // Offers the file to the form filler, waiting ImportWaitMs for its answer.
    FLogic.OfferImport(file, FFormFiller, ImportWaitMs);
}

} // namespace brenvik
