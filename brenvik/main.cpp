// brenvik: the small-business-tax calculator. Started by the payroll program with the company's
// figures ("DATA:CLIPBOARD" or "DATA:<file>") or by hand; only the first argument counts.
// "brenvik --check DATA:<file>" takes the hand-over without the window and says what came, for
// checking the payroll program's side.

#include "brenvik/forms/kiva_frm_main.h"
#include "brenvik/forms/qorvcl_messagebox.h"
#include "brenvik/forms/qorvcl_resourceutils.h"
#include "brenvik/kiva_handover.h"
#include "brenvik/kiva_qtclipboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QTextStream>

#include <exception>
#include <memory>

using namespace brenvik;

namespace {

// Every failure that reaches the event loop is shown, and the program goes on.
class TKivaApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            CreateMessageBox()->Error(QString::fromUtf8(e.what()));
        }
        return false;
    }
};

int CheckHandOver(const QString &param)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        TKivaData data;
        // The clipboard needs a display; a file does not.
        std::unique_ptr<TKivaQtClipboard> clipboard;
        if (param.endsWith(QLatin1String(TKivaHandOver::ClipboardSource)))
            clipboard = std::make_unique<TKivaQtClipboard>();
        if (!TKivaHandOver::LoadCommandLineData(param, data, clipboard.get())) {
            out << "Nincs átadott adat." << Qt::endl;
            return 0;
        }
        const int period = data.Period();
        out << "Adózó: " << data.Adoszam() << " " << data.Cegnev() << Qt::endl
            << "Adóév: " << data.Year() << Qt::endl
            << "Időszak: " << (period >= 0 && period < KIVAPeriodCount ? KIVAPeriodCaption(static_cast<TKIVAPeriod>(period)) : QString::number(period))
            << Qt::endl
            << "Adatok: " << data.Data().size() << Qt::endl;
        return 0;
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--check") {
        const bool clipboard = QByteArray(argv[2]).endsWith(TKivaHandOver::ClipboardSource);
        std::unique_ptr<QCoreApplication> app(clipboard ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
        return CheckHandOver(QCoreApplication::arguments().value(2));
    }
    TKivaApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraBER"));
    QCoreApplication::setApplicationName(QStringLiteral("brenvik"));
    ReplacePlatformTexts();
    TqorQtMessagePresenter presenter;
    SetMessagePresenter(&presenter);

    QSettings settings;
    const auto package = package::TAnykPackageSettings::Load(settings, QCoreApplication::applicationDirPath());
    const auto formFiller = TAnykAppLocations::Load(settings);
    TKivaQtClipboard clipboard;
    const QStringList args = QCoreApplication::arguments();
    Tfrm_MAIN window(args.value(1), &clipboard, package, formFiller);
    window.show();
    const int rc = app.exec();
    SetMessagePresenter(nullptr);
    ReleaseResourceStrings();
    return rc;
}
