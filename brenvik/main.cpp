// brenvik: the small-business-tax calculator. Until its window exists it takes the hand-over
// of the payroll program ("DATA:CLIPBOARD" or "DATA:<file>"), checks it and says what came.

#include "brenvik/kiva_calculator_custom.h"
#include "brenvik/kiva_handover.h"
#include "brenvik/kiva_qtclipboard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

using namespace brenvik;

int main(int argc, char *argv[])
{
    const bool clipboard = argc > 1 && QByteArray(argv[1]).endsWith(TKivaHandOver::ClipboardSource);
    std::unique_ptr<QCoreApplication> app(clipboard ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList years;
    TCustomKIVACalculator::LoadKIVAClasses(years);
    const QStringList args = app->arguments();
    if (args.size() < 2) {
        out << "Brenvik – KIVA kalkuláció: " << years.join(QStringLiteral(", ")) << Qt::endl;
        return 0;
    }
    try {
        TKivaData data;
        std::unique_ptr<TKivaClipboard> board;
        if (clipboard)
            board = std::make_unique<TKivaQtClipboard>();
        if (!TKivaHandOver::LoadCommandLineData(args[1], data, board.get())) {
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
