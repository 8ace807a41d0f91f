/*
 * Serves Qt's own dialog and button texts in Hungarian through a translator that Qt asks on every
 * lookup. ReplaceResourceString records each English text in a process-wide registry, keeping the
 * text it resolved to before the first replacement. It then installs the one translator once an
 * application object exists. The translator answers only lookups from contexts starting with 'Q'
 * and only from the registry. ReleaseResourceStrings uninstalls the translator and empties the
 * registry, so Qt's own texts return.
 */
#include "brenvik/forms/qorvcl_resourceutils.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTranslator>

namespace brenvik {

namespace {

// In the order they are replaced.
const QList<QPair<QString, QString>> &PlatformTexts()
{
    static const QList<QPair<QString, QString>> table = {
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

// Keyed by Qt's exact English source text, including the '&' mnemonic, so "&Yes" and "Yes" are
// separate entries. ReplaceResourceString, the lookups and the translator all share it.
QHash<QString, TvunResData> &Registry()
{
    static QHash<QString, TvunResData> registry;
    return registry;
}

class TqorPlatformTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // It loads no translation file and answers straight from the registry, so it reports itself as
    // non-empty.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Only Qt's own classes: the program's texts are Hungarian already.
        if (!context || context[0] != 'Q')
            return QString();
        const auto it = Registry().constFind(QString::fromUtf8(sourceText));
        return it == Registry().constEnd() ? QString() : it->ModifierStr;
    }
};

QPointer<TqorPlatformTexts> GTranslator;

} // namespace

void ReplaceResourceString(const QString &english, const QString &text)
{
    auto &registry = Registry();
    auto it = registry.find(english);
    if (it == registry.end()) {
        // What the text resolves to now, before any replacement of ours.
        const QString original = QCoreApplication::instance() ? QCoreApplication::translate("QPlatformTheme", english.toUtf8().constData()) : english;
        it = registry.insert(english, TvunResData{original, QString()});
    }
    it->ModifierStr = text;
    // Installed only once and only when an application object exists; a call made earlier just
    // fills the registry, and a later call installs the translator. Its parent is the application,
    // so the QPointer becomes null if the application deletes it.
    if (!GTranslator && QCoreApplication::instance()) {
        GTranslator = new TqorPlatformTexts(QCoreApplication::instance());
        QCoreApplication::installTranslator(GTranslator);
    }
}

QString PlatformText(const QString &english)
{
    const TvunResData *entry = ReplacedResource(english);
    return entry ? entry->ModifierStr : english;
}

const TvunResData *ReplacedResource(const QString &english)
{
    const auto it = Registry().constFind(english);
    // The pointer stays valid only until the registry changes, for example a new insert or
    // ReleaseResourceStrings.
    return it == Registry().constEnd() ? nullptr : &it.value();
}

void ReplacePlatformTexts()
{
    for (const auto &[english, hungarian] : PlatformTexts())
        ReplaceResourceString(english, hungarian);
}

void ReleaseResourceStrings()
{
    if (GTranslator) {
        QCoreApplication::removeTranslator(GTranslator);
        delete GTranslator;
    }
    Registry().clear();
}

} // namespace brenvik
