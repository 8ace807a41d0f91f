// The wizard driven as the clerk drives it: started with handed-over figures, it locks the
// taxpayer, computes the tax, and exports the declaration and the spreadsheet.
#include "brenvik/forms/kiva_frame_more.h"
#include "brenvik/forms/kiva_frm_main.h"
#include "brenvik/forms/qorvcl_keyboard.h"
#include "brenvik/forms/qorvcl_requiredcontroller.h"
#include "brenvik/forms/qorvcl_skinutils.h"
#include "brenvik/forms/qorvcl_resourceutils.h"
#include "brenvik/forms/qorvcl_uitestapp.h"
#include "brenvik/kiva_testpackage.h"
#include "brenvik/qor/qor_messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// One application object shared by every test; SetUp creates it before any widget.
QApplication &App() { return testsupport::TestApplication(); }

// Uses the external unzip tool with -p to print one member of the archive to standard output,
// waiting up to 30 seconds. A missing member gives empty text.
QString Unzip(const QString &file, const QString &member)
{
    QProcess p;
    p.start("unzip", {"-p", file, member});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

class KivaWizard : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    // No clipboard is passed. Today is fixed so the default year and period never depend on the
    // real date. Showing the window and processing events makes PageChanged run FirstShow before
    // the window is returned.
    std::unique_ptr<Tfrm_MAIN> Start(const QString &argument)
    {
        auto w = std::make_unique<Tfrm_MAIN>(argument, nullptr, FPackage, FFormFiller);
        w->Logic().Today = [] { return QDate(2024, 5, 10); };
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The file name contains a space, so the quoted DATA: argument is exercised. The file closes
    // when `f` goes out of scope, before Start reads it.
    QString HandOver(const QByteArray &text)
    {
        const QString path = FDir.filePath("atadas kiva.ini");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    template <typename W> W *Find(QWidget &w, const char *name) { return w.findChild<W *>(QLatin1String(name)); }
    QString Cell(Tfrm_MAIN &w, const char *grid, const char *field)
    {
        auto *view = Find<QTableView>(w, grid);
        auto *model = static_cast<TKivaGridModel *>(view->model());
        const int row = model->RowOf(QLatin1String(field));
        return row < 0 ? QStringLiteral("<none>") : model->data(model->index(row, 1), Qt::DisplayRole).toString();
    }

    // FDir is declared before the members whose initialisers use its path, and members are
    // initialised in declaration order.
    QTemporaryDir FDir;
    package::TAnykPackageSettings FPackage = testsupport::MakeTestPackage(QDir(FDir.path()));
    // The form filler's locations point into the temporary directory.
    TAnykAppLocations FFormFiller{QString(), FDir.filePath("home"), FDir.filePath("etc")};
    // Records every message and save question, and supplies the scripted answers and save names in
    // order.
    TqorScriptedMessages FMessages;
};

// A hand-over file with CRLF line ends: an info section for the taxpayer, year, period and head
// count, then a data section with two figures.
const QByteArray WorkedExample = "[KIVA_INFO]\r\nADOSZAM=12345678-1-42\r\nCEGNEV=Minta Kft.\r\nYEAR=2024\r\nPERIOD=0\r\n"
                                 "STATLETSZAM=60\r\n\r\n[KIVA_DATA]\r\nBERKOLTSEG=10000000\r\nKIVAELOLEG=300000\r\n\r\n";

} // namespace

TEST_F(KivaWizard, HandOverLocksComputesAndExports)
{
    const QString file = HandOver(WorkedExample);
    auto w = Start("DATA:\"" + file + "\"");
    // Loading consumes the hand-over file.
    EXPECT_FALSE(QFile::exists(file));
    for (const char *name : {"me_ADOSZAM", "ed_CEGNEV"})
        EXPECT_FALSE(Find<QLineEdit>(*w, name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QComboBox>(*w, "cb_EV")->isEnabled());
    EXPECT_FALSE(Find<QComboBox>(*w, "cb_IDOSZAK")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(*w, "me_ADOSZAM")->text(), "12345678-1-42");
    EXPECT_EQ(Find<QComboBox>(*w, "cb_EV")->currentText(), "2024");
    EXPECT_EQ(Find<QComboBox>(*w, "cb_IDOSZAK")->currentData().toInt(), 0);
    // The frame was filled from the figures and warned of the head count over 50.
    ASSERT_NE(w->More(), nullptr);
    // Exactly one message so far: the head-count warning from loading the frame.
    ASSERT_EQ(FMessages.Asked.size(), 1);
    EXPECT_EQ(FMessages.Asked[0].Text, Tframe_BASE_MORE::HeadcountWarning);
    EXPECT_EQ(FMessages.Asked[0].Title, "Figyelem");

    w->next();
    EXPECT_EQ(w->currentId(), int(Tfrm_MAIN::wcp_CALCULATOR));
    // 10 000 000 of personnel cost, 10 %: 1 000 000; less the advance paid. Hungarian grouping
    // is a no-break space.
    EXPECT_EQ(Cell(*w, "vg_KIVA", "KIVA"), QStringLiteral("1\u00a0000\u00a0000 HUF"));
    EXPECT_EQ(Cell(*w, "vg_KIVA", "FIZETENDOKIVA"), QStringLiteral("700\u00a0000 HUF"));
    EXPECT_EQ(Cell(*w, "vg_KIVA", "KIVAE"), "<none>"); // an advance row is hidden for the whole year
    // Computed rows take their colours from the skin's palette.
    {
        auto *model = static_cast<TKivaGridModel *>(Find<QTableView>(*w, "vg_KIVA")->model());
        const QModelIndex kiva = model->index(model->RowOf("KIVA"), 1);
        EXPECT_EQ(model->data(kiva, Qt::BackgroundRole).value<QColor>(), TqorLookAndFeelUtils::GetSkinColorPaletteColor("Yellow"));
        EXPECT_EQ(model->data(kiva, Qt::ForegroundRole).value<QColor>(), TqorLookAndFeelUtils::GetSkinColorPaletteColor("White"));
        auto *data = static_cast<TKivaGridModel *>(Find<QTableView>(*w, "vg_KIVADATA")->model());
        // A typed figure has no style, so there is no background role.
        EXPECT_FALSE(data->data(data->index(data->RowOf("BERKOLTSEG"), 1), Qt::BackgroundRole).isValid()); // a typed figure
    }
    QDir().mkpath(VB_BINARY_DIR "/brenvik");
    // A screenshot of the calculator page goes into the build directory.
    EXPECT_TRUE(w->grab().save(VB_BINARY_DIR "/brenvik/kiva_frm_main_uitest.png"));

    // The spreadsheet holds the visible rows: field i in row i + 1.
    const QString sheet = FDir.filePath("kiva.xlsx");
    FMessages.SaveNames << sheet;
    FMessages.Answers << 7; // do not open it
    w->button(QWizard::CustomButton1)->click();
    // The default name has no folder yet, because AskFile has not remembered one.
    EXPECT_EQ(FMessages.SaveQuestions.value(0), "Adatok exportálása Excel formátumba|12345678_2024KIVA_E.xlsx|Excel fájlok (*.xlsx)");
    const QString strings = Unzip(sheet, "xl/sharedStrings.xml");
    const QString rows = Unzip(sheet, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(strings.contains(QStringLiteral("Bérköltség, ide értve")));
    EXPECT_TRUE(strings.contains(QStringLiteral("KIVA ADÓ (10%)")));
    EXPECT_FALSE(strings.contains(QStringLiteral("KIVA ELŐLEG"))); // hidden: not written
    // B1 is the first visible field's value and B26 the tax row's value.
    EXPECT_TRUE(rows.contains("<c r=\"B1\" s=\"1\"><v>10000000</v></c>")) << rows.toStdString();
    EXPECT_TRUE(rows.contains("<c r=\"B26\" s=\"1\"><v>1000000</v></c>")) << rows.toStdString();
    EXPECT_FALSE(rows.contains("r=\"9\"")) << rows.toStdString(); // KIVAE_ALAP, row 9, is hidden

    w->next();
    EXPECT_EQ(w->currentId(), int(Tfrm_MAIN::wcp_FINISH));
    // A revenue above the frame's limit raises its warning at once.
    w->More()->Editor("ce_OSSZESBEVETEL")->setText("3000000001");
    EXPECT_EQ(FMessages.Asked.last().Text, Tframe_BASE_MORE::RevenueWarning);
    w->More()->Editor("spe_STATLETSZAM")->clear();
    const QString xml = FDir.filePath("kiva.xml");
    FMessages.SaveNames << xml;
    // The scripted answer goes to the import offer after the export.
    FMessages.Answers << 6; // import: there is no form filler here
    w->button(QWizard::CustomButton2)->click();
    // The default now lies in FDir, the folder remembered from the Excel export.
    EXPECT_EQ(FMessages.SaveQuestions.value(1), "Exportálás ÁNYK-ba|" + FDir.filePath("12345678_2024KIVA_E.xml") + "|XML fájlok (*.xml)");
    QFile out(xml);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    EXPECT_TRUE(bytes.contains("<mezo eazon=\"F29488\">3000000</mezo>")) << bytes.toStdString();
    // A cleared head count is written as 0.
    EXPECT_TRUE(bytes.contains("<mezo eazon=\"F29492\">0</mezo>")); // the cleared head count
    EXPECT_TRUE(bytes.contains("<mezo eazon=\"F29486\">300</mezo>"));
    // The import fails because the temporary directory has no form filler configuration; the error
    // names the exported file.
    EXPECT_EQ(FMessages.Asked.last().Type, TqorMessageType::mtError);
    EXPECT_TRUE(FMessages.Asked.last().Text.startsWith("A(z) \"abevjavapath.cfg\" állomány nem található!"));
    EXPECT_TRUE(FMessages.Asked.last().Text.contains(xml));
}

// Started without an argument, the start page stays editable and the defaults come from the fixed
// today.
TEST_F(KivaWizard, ByHandTheTaxpayerIsRequiredAndMonthsAreNotExported)
{
    auto w = Start(QString());
    EXPECT_TRUE(Find<QLineEdit>(*w, "ed_CEGNEV")->isEnabled());
    auto *years = Find<QComboBox>(*w, "cb_EV");
    QStringList listed;
    for (int i = 0; i < years->count(); ++i)
        listed << years->itemText(i);
    EXPECT_EQ(listed, (QStringList{"2021", "2022", "2023", "2024", "2025"}));
    EXPECT_EQ(years->currentText(), "2024");
    EXPECT_EQ(Find<QComboBox>(*w, "cb_IDOSZAK")->currentData().toInt(), 2); // May: second quarter
    // No hand-over means no full-year frame.
    EXPECT_EQ(w->More(), nullptr);

    // Both taxpayer fields are required: marked, and the page is not left while one is blank;
    // the focus goes to the first blank one.
    auto *adoszam = Find<QLineEdit>(*w, "me_ADOSZAM");
    auto *cegnev = Find<QLineEdit>(*w, "ed_CEGNEV");
    for (QLineEdit *e : {adoszam, cegnev}) {
        EXPECT_TRUE(RequiredController().IsRequired(e)) << e->objectName().toStdString();
        EXPECT_TRUE(e->styleSheet().contains("solid #ff0000"));
    }
    EXPECT_FALSE(RequiredController().IsRequired(Find<QComboBox>(*w, "cb_EV")));
    // The cases are both fields blank, only the name filled, and a name of spaces only, which also
    // counts as missing. The focus goes to the first blank field.
    struct Case {
        const char *Adoszam;
        const char *Cegnev;
        QLineEdit *Focus;
    };
    for (const Case &c : {Case{"", "", adoszam}, Case{"", "Kézi Kft.", adoszam}, Case{"12345678-1-42", "   ", cegnev}}) {
        adoszam->setText(c.Adoszam);
        cegnev->setText(c.Cegnev);
        const qsizetype before = FMessages.Asked.size();
        w->next();
        EXPECT_EQ(w->currentId(), int(Tfrm_MAIN::wcp_MAIN)) << c.Adoszam << "|" << c.Cegnev;
        ASSERT_EQ(FMessages.Asked.size(), before + 1);
        EXPECT_EQ(FMessages.Asked.last().Text, "Az adózó adószámát és nevét kötelező megadni!");
        EXPECT_EQ(FMessages.Asked.last().Title, "Hiba");
        EXPECT_EQ(w->focusWidget(), c.Focus) << c.Adoszam << "|" << c.Cegnev;
    }

    // Enter moves to the next control, Shift+Enter back.
    Find<QLineEdit>(*w, "me_ADOSZAM")->setFocus();
    // The key press reaches the window's keyPressEvent, which moves the focus.
    const auto enter = [](QWidget *target, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, modifiers);
        QApplication::sendEvent(target, &press);
    };
    enter(Find<QLineEdit>(*w, "me_ADOSZAM"), Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(*w, "ed_CEGNEV"));
    enter(Find<QLineEdit>(*w, "ed_CEGNEV"), Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(*w, "me_ADOSZAM"));

    Find<QLineEdit>(*w, "ed_CEGNEV")->setText("Kézi Kft.");
    // A partial tax number passes the validator but fails IsTaxNumber when leaving the page.
    Find<QLineEdit>(*w, "me_ADOSZAM")->setText("12345678-1");
    w->next();
    EXPECT_EQ(w->currentId(), int(Tfrm_MAIN::wcp_MAIN));
    EXPECT_EQ(FMessages.Asked.last().Text, "Hibás adat!");
    Find<QLineEdit>(*w, "me_ADOSZAM")->setText("12345678-1-42");
    // Picks a monthly period, which gives the advance title on the calculator page and makes the
    // ÁNYK export refuse.
    Find<QComboBox>(*w, "cb_IDOSZAK")->setCurrentIndex(5 + 6); // July
    w->next();
    EXPECT_EQ(w->page(Tfrm_MAIN::wcp_CALCULATOR)->title(), "KIVA ELŐLEG KALKULÁCIÓ");
    w->next();
    w->button(QWizard::CustomButton2)->click();
    EXPECT_EQ(FMessages.Asked.last().Text, "Havi KIVA jelentés nem exportálható ÁNYK-ba!");
    // The refusal comes before any save dialog.
    EXPECT_TRUE(FMessages.SaveQuestions.isEmpty());

    // Switching the year applies today's quarter to the new calculator.
    w->back();
    // Changing the year keeps the period the logic derives from today, and the advance row becomes
    // visible.
    w->back();
    years->setCurrentText("2023");
    EXPECT_EQ(w->Logic().Period(), TKIVAPeriod::kpSecond);
    EXPECT_TRUE(w->Logic().Calculator()->IsColumnVisible("KIVAE"));
}

// Replacing the platform texts installs translations for Qt's own dialog strings.
TEST(KivaPlatformTexts, QtDialogsSpeakHungarian)
{
    App();
    ReplacePlatformTexts();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Igen");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Mégsem");
    EXPECT_EQ(QCoreApplication::translate("QWizard", "&Finish"), "&Befejezés");
    EXPECT_EQ(PlatformText("Yes to &All"), "Igen mindre");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Yes to &All"), "Igen mindre");

    // A second replacement shows, the original stays that of the first.
    ReplaceResourceString("Save", "Mentés");
    // A second replacement of the same string wins, but the recorded original stays the first
    // one's.
    ReplaceResourceString("Save", "Ment");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), "Ment");
    ASSERT_NE(ReplacedResource("Save"), nullptr);
    EXPECT_EQ(ReplacedResource("Save")->OriginalStr, "Save");
    // Releasing restores Qt's texts, and replacing again works afterwards.
    ReleaseResourceStrings();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
    ReplacePlatformTexts();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Igen");
    // ShiftStateOf maps each Qt modifier to its shift-state flag.
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier), TShiftStateItem::ssShift | TShiftStateItem::ssCtrl);
}

TEST(KivaFrames, LimitsWarnAndEachLayoutStoresItsFigures)
{
    App();
    TqorScriptedMessages messages;
    // A frame constructor is asked for two supported years; an unsupported year gives null.
    const std::unique_ptr<Tframe_BASE_MORE> f2023(Tframe_BASE_MORE::GetMoreClass(2023)(nullptr));
    const std::unique_ptr<Tframe_BASE_MORE> f2024(Tframe_BASE_MORE::GetMoreClass(2024)(nullptr));
    EXPECT_EQ(Tframe_BASE_MORE::GetMoreClass(2020), nullptr);
    EXPECT_EQ(f2023->Editor("spe_KEDVFOGL_SN"), nullptr);
    EXPECT_EQ(f2023->GetFocusControl()->objectName(), "ce_OSSZESBEVETEL");

    // A head count of 50 stays silent, 51 warns, and clearing the field warns no more.
    f2024->Editor("spe_STATLETSZAM")->setText("50");
    f2024->Editor("ce_OSSZESBEVETEL")->setText("3000000000");
    EXPECT_TRUE(messages.Asked.isEmpty());
    f2024->Editor("spe_STATLETSZAM")->setText("51");
    ASSERT_EQ(messages.Asked.size(), 1);
    EXPECT_EQ(messages.Asked[0].Text, Tframe_BASE_MORE::HeadcountWarning);
    f2024->Editor("spe_STATLETSZAM")->clear();
    EXPECT_EQ(messages.Asked.size(), 1);

    TKivaData d;
    d.SetKedvezFoglSzam_SN(4);
    d.SetStatLetszam(9);
    // Saving leaves fields the frame lacks untouched and stores a cleared head count as 0.
    f2023->LoadFromData(d);
    f2023->Editor("spe_STATLETSZAM")->clear();
    f2023->SaveToData(d);
    EXPECT_EQ(d.KedvezFoglSzam_SN(), 4); // not on the 2021-2023 frame: untouched
    EXPECT_EQ(d.StatLetszam(), 0);
    f2024->Editor("spe_KEDVFOGL_SN")->setText("2");
    f2024->SaveToData(d);
    EXPECT_EQ(d.KedvezFoglSzam_SN(), 2);
    // A revenue beyond the 32-bit range is stored whole.
    EXPECT_EQ(d.OsszesBevetel(), 3000000000LL); // above the 32-bit range: kept whole
}
