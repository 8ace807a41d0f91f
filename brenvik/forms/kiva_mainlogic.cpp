/*
 * Holds the main window's working state without any widgets: the chosen year's calculator and
 * table, the period list and period, and the declaration data. SetYear replaces the calculator and
 * rebuilds the table, and SetPeriod then only changes column visibility and recalculates.
 * LoadCommandLineData applies a hand-over in the order year, then period, then figures. RefillData
 * copies the table and the edits into the data, and ExportDeclaration writes that data, so it
 * should run first. ExportSpreadsheet writes the visible fields to a workbook beside the target
 * and renames it into place.
 */
#include "brenvik/forms/kiva_mainlogic.h"

#include "brenvik/kiva_anyk_custom.h"
#include "brenvik/kiva_handover.h"
#include "brenvik/qor/qor_date.h"
#include "brenvik/qor/qor_messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace brenvik {

TKivaMainLogic::TKivaMainLogic() = default;

QStringList TKivaMainLogic::Years() const
{
    QStringList years;
    TCustomKIVACalculator::LoadKIVAClasses(years);
    return years;
}

// For example, with registered years "2023" and "2024" and today in 2025, the result is "2024". An
// empty list yields an empty string.
QString TKivaMainLogic::DefaultYear() const
{
    const QStringList years = Years();
    const QString current = QString::number(Today().year());
    return years.contains(current) ? current : years.value(years.size() - 1);
}

// A linear search on the item's id. An unknown id falls back to the last item.
int TKivaMainLogic::PeriodIndex(int periodId) const
{
    for (int i = 0; i < FPeriods.size(); ++i)
        if (FPeriods[i].second == periodId)
            return i;
    return int(FPeriods.size()) - 1;
}

void TKivaMainLogic::SetYear(quint32 year)
{
    // Setting the same year again does nothing, so the typed figures survive.
    if (year == FYear)
        return;
    const TKIVACalculatorClass c = TCustomKIVACalculator::GetKIVAClass(year);
    if (!c)
        throw EArgumentException(QStringLiteral("A(z) %1. adóévre nincs KIVA kalkuláció.").arg(year));
    // Each year gets a fresh calculator, whose periods and table layout replace the old ones.
    FCalculator = c();
    FYear = year;
    FPeriods.clear();
    FCalculator->LoadPeriods(FPeriods);
    FCalculator->BuildTable(FTable);
    // A year change always applies its period, also when it equals the one chosen before.
    FPeriod = TKIVAPeriod(FPeriods[PeriodIndex(QuarterOf(Today()))].second);
    FCalculator->SetPeriod(FPeriod);
    // Column visibility depends on the period, so it is set again after every period change.
    for (const TKivaField &f : FTable.Fields())
        FTable.SetFieldVisible(f.Name, FCalculator->IsColumnVisible(f.Name));
}

void TKivaMainLogic::SetPeriod(TKIVAPeriod period)
{
    // Without a calculator (no year chosen yet) there is no table to adjust.
    if (period == FPeriod || !FCalculator)
        return;
    FPeriod = period;
    FCalculator->SetPeriod(period);
    for (const TKivaField &f : FTable.Fields())
        FTable.SetFieldVisible(f.Name, FCalculator->IsColumnVisible(f.Name));
    // An empty table has nothing to recalculate.
    if (FTable.HasRecord())
        FTable.Recalculate();
}

bool TKivaMainLogic::LoadCommandLineData(const QString &param, TKivaClipboard *clipboard)
{
    // The hand-over is read into a local first, so a failed read leaves the current data
    // untouched.
    TKivaData read;
    if (!TKivaHandOver::LoadCommandLineData(param, read, clipboard))
        return false;
    FKIVAData = read;
    // The year must come first: it rebuilds the table and the period list that the next two steps
    // use. Loading the figures before it would lose them.
    SetYear(FKIVAData.Year());
    SetPeriod(TKIVAPeriod(FPeriods[PeriodIndex(FKIVAData.Period())].second));
    FKIVAData.SaveDataToDataSet(FTable);
    FTable.Recalculate();
    return true;
}

// For example, "12345678-6-42" fails, because the kind must be 1 to 5.
bool TKivaMainLogic::IsTaxNumber(const QString &adoszam)
{
    static const QRegularExpression mask(QStringLiteral("^\\d{8}-[1-5]-\\d{2}$"));
    return mask.match(adoszam).hasMatch();
}

QString TKivaMainLogic::BuildDefaultFileName(const QString &folder, const QString &adoszamText, const QString &ext) const
{
    // For example, tax number "12345678-1-42", year 2024, period 2 and ext "xml" give
    // "12345678_2024KIVA_N3.xml". Period 0 gives "…_E.xml".
    const int period = int(FPeriod);
    const QString name = QStringLiteral("%1_%2KIVA_%3.%4")
                             .arg(adoszamText.left(8))
                             .arg(FYear)
                             .arg(period == 0 ? QStringLiteral("E") : QStringLiteral("N%1").arg(period + 1), ext);
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

void TKivaMainLogic::RefillData(const QString &adoszam, const QString &cegnev, const std::function<void(TKivaData &)> &more)
{
    // The data provider's name and phone come from the hand-over, not the table. They are read
    // here and set back after the reload, so the reload cannot change them.
    const QString provider = FKIVAData.Adatszolg();
    const QString providerTel = FKIVAData.AdatszolgTel();
    FKIVAData.LoadDataFromDataSet(FTable);
    FKIVAData.SetAdoszam(adoszam);
    FKIVAData.SetCegnev(cegnev);
    FKIVAData.SetAdatszolg(provider);
    FKIVAData.SetAdatszolgTel(providerTel);
    FKIVAData.SetYear(FYear);
    FKIVAData.SetPeriod(int(FPeriod));
    if (more)
        more(FKIVAData);
}

void TKivaMainLogic::ExportDeclaration(const QString &fileName, const package::TAnykPackageSettings &settings)
{
    // Periods from kp1 on are refused before any exporter is looked up.
    if (FPeriod >= TKIVAPeriod::kp1)
        throw EArgumentException(TKIVACustomANYKExport::MonthlyRefused);
    const TKIVAExportClass c = TKIVACustomANYKExport::GetExporterClass(FYear);
    if (!c)
        throw EArgumentException(QStringLiteral("A(z) %1. adóévre nincs ÁNYK export.").arg(FYear));
    // Writes FKIVAData as it stands, so RefillData must run first for the table's current figures
    // to reach the file.
    c(settings)->Execute(fileName, FKIVAData);
}

void TKivaMainLogic::OfferImport(const QString &fileName, const TAnykAppLocations &locations, int waitMs)
{
    // Declining the question skips the import entirely.
    if (!CreateMessageBox()->Confirm(QStringLiteral("Az XML állomány elkészült!\r\nSzeretné importálni az ÁNYK programba az adatokat?")))
        return;
    QString error;
    switch (TAnykApp::ImportXML(fileName, error, locations, waitMs)) {
    case TAnykImportResult::Imported:
        CreateMessageBox()->Show(QStringLiteral("Az importálás sikeres"));
        break;
    case TAnykImportResult::Started:
        // The form filler shows the import's result itself; we cannot know it.
        CreateMessageBox()->Show(QStringLiteral("Az ÁNYK program elindult, az importálás eredményét ott ellenőrizze."));
        break;
    case TAnykImportResult::Failed:
        CreateMessageBox()->Error(error);
        break;
    }
}

void TKivaMainLogic::ExportSpreadsheet(const QString &fileName) const
{
    const QFileInfo target(fileName);
    // The temporary file lies in the target's folder, so the final rename stays on one file
    // system.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.kiva-XXXXXX.xlsx"));
    if (!temp.open())
        throw EInvalidOpException(QStringLiteral("A(z) „%1” állomány nem hozható létre: %2").arg(fileName, temp.errorString()));
    // Closed again so that libxlsxwriter can write the file by its name.
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());

    lxw_workbook *workbook = workbook_new(tempName.constData());
    if (!workbook)
        throw EInvalidOpException(QStringLiteral("A(z) „%1” állomány nem hozható létre.").arg(fileName));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "KIVA kalkuláció");
    lxw_format *number = workbook_add_format(workbook);
    format_set_num_format(number, "#,###");
    int widest = 10;
    const auto &fields = FTable.Fields();
    // Row i belongs to field i, so hidden fields leave their rows empty.
    for (int i = 0; i < fields.size(); ++i) {
        const TKivaField &f = fields[i];
        if (!f.Visible)
            continue;
        worksheet_write_string(sheet, lxw_row_t(i), 0, f.DisplayLabel.toUtf8().constData(), nullptr);
        widest = std::max(widest, int(f.DisplayLabel.size()));
        if (f.Value)
            worksheet_write_number(sheet, lxw_row_t(i), 1, double(f.Value->ToUnitsHalfEven()), number);
    }
    // Label width in characters, at least 10 and at most 255, the widest a column can be.
    worksheet_set_column(sheet, 0, 0, std::min(widest, 255), nullptr);
    worksheet_set_column(sheet, 1, 1, 18, number);
    const lxw_error rc = workbook_close(workbook);
    if (rc != LXW_NO_ERROR)
        throw EInvalidOpException(QStringLiteral("A(z) „%1” állomány nem írható: %2").arg(fileName, QString::fromUtf8(lxw_strerror(rc))));
    // rename() replaces an earlier file in one step: it is never lost half way.
    if (::rename(tempName.constData(), QFile::encodeName(fileName).constData()) != 0)
        throw EInvalidOpException(QStringLiteral("A(z) „%1” állomány nem írható.").arg(fileName));
    // Only after a successful rename. Any earlier throw lets QTemporaryFile delete the partial
    // file.
    temp.setAutoRemove(false);
}

} // namespace brenvik
