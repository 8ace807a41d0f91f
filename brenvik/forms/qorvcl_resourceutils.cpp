#include "brenvik/forms/qorvcl_resourceutils.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

namespace brenvik {

namespace {

const QHash<QString, QString> &Replacements()
{
    static const QHash<QString, QString> table = {
        {"Warning", "Figyelem"},
        {"Error", "Hiba"},
        {"Information", "Információ"},
        {"Confirm", "Megerősítés"},
        {"&Yes", "&Igen"},
        {"&No", "&Nem"},
        {"OK", "OK"},
        {"Cancel", "Mégsem"},
        {"&Help", "&Segít"},
        {"No help available", "Nem áll rendelkezésre segítség"},
        {"Help", "Segít"},
        {"&Abort", "&Megszakít"},
        {"Abort", "Megszakít"},
        {"&Retry", "&Újra"},
        {"Retry", "Újra"},
        {"&Ignore", "&Mellőz"},
        {"Ignore", "Mellőz"},
        {"&All", "&Mind"},
        {"N&o to All", "N&em mindre"},
        {"Yes to &All", "Igen mindre"},
        {"&Close", "&Bezár"},
        {"Close", "Bezár"},
        {"Cannot open clipboard: %s", "Nem lehet megnyitni a vágólapot: %s"},
        // The wizard's buttons.
        {"< &Back", "< &Vissza"},
        {"&Back", "&Vissza"},
        {"&Next >", "&Tovább >"},
        {"&Next", "&Tovább"},
        {"&Finish", "&Befejezés"},
        {"Go Back", "Vissza"},
        {"Continue", "Tovább"},
        {"Commit", "Véglegesítés"},
        {"Done", "Kész"},
    };
    return table;
}

class TqorPlatformTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Only Qt's own classes: the program's texts are Hungarian already.
        if (!context || context[0] != 'Q')
            return QString();
        return Replacements().value(QString::fromUtf8(sourceText));
    }
};

} // namespace

QString PlatformText(const QString &english) { return Replacements().value(english, english); }

void ReplacePlatformTexts()
{
    static TqorPlatformTexts *translator = nullptr;
    if (translator)
        return;
    translator = new TqorPlatformTexts(QCoreApplication::instance());
    QCoreApplication::installTranslator(translator);
}

} // namespace brenvik
