/*
 * Holds the English-to-Hungarian text table for grid, filter and date controls and serves it in
 * two ways: PackText for the program's own widgets, and TPackTranslator for texts that pass
 * through Qt's translation lookup. Both read one hash that is built from the table on first use.
 * The vector therefore stays the single source and keeps its order for callers that replace texts
 * in sequence. InstallPackTexts puts one translator into the running application, which owns it.
 */
#include "ui/packtexts.h"

#include <QCoreApplication>
#include <QHash>

namespace vb {

const std::vector<TPackText> &PackTexts()
{
    // A function-local static, built on the first call and shared by every caller. Entries stay in
    // replacement order, repeats included: "Today", "AND" and "OR" each occur twice with the same
    // Hungarian text. Some entries map a text to itself, so looking one up gives the same result
    // as a text the table lacks.
    static const std::vector<TPackText> texts = {
    {"Clear", "Ürít"},
    {"Today", "Ma"},
    {"Invalid Date", "Hibás dátum"},
    {"You cannot create recursive levels", "Nem tud létrehozni rekurzív szinteket"},
    {"Confirm", "Megerősítés"},
    {"Delete record?", "Törli az adatot?"},
    {"Delete all selected records?", "Törli az összes kiválasztott adatot?"},
    {"<No data to display>", "<Nincs megjeleníthető adat>"},
    {"Click here to define a filter", "Kattintson ide a szűrő létrehozásához"},
    {"Click here to add a new row", "Kattintson ide az új adat hozzáadásához"},
    {"<Filter is Empty>", "<Nincs szűrő>"},
    {"Customization", "Testreszabás"},
    {"Columns", "Mezők"},
    {"Drag a column header here to group by that column", "Húzza ide a mező fejlécét a csoportosításához"},
    {"Apply Filter", "Szűrő alkalmazása"},
    {"Customize...", "Testreszabás..."},
    {"Click here to show/hide/move columns", "Kattintson ide a mezők megjelenítéséhez/elrejtéséhez/mozgatásához"},
    {"Bands", "Sávok"},
    {"Click here to show/hide/move bands", "Kattintson ide a sávok megjelenítéséhez/elrejtéséhez/mozgatásához"},
    {"Rows", "Sorok"},
    {"Import error", "Importálási hiba"},
    {"Can't create the export output file", "Nem lehet létrehozni a kimeneti fájlt"},
    {"Yesterday", "Tegnap"},
    {"Today", "Ma"},
    {"Tomorrow", "Holnap"},
    {"Last 30 days", "Elmúlt 30 nap"},
    {"Last 14 days", "Elmúlt 14 nap"},
    {"Last 7 days", "Elmúlt 7 nap"},
    {"Next 7 days", "Következő 7 nap"},
    {"Next 14 days", "Következő 14 nap"},
    {"Next 30 days", "Következő 30 nap"},
    {"Last two weeks", "Elmúlt 2 hét"},
    {"Last week", "Múlt hét"},
    {"This week", "Ez a hét"},
    {"Next week", "Következő hét"},
    {"Next two weeks", "Következő 2 hét"},
    {"Last month", "Múlt hónap"},
    {"This month", "Ez a hónap"},
    {"Next month", "Következő hónap"},
    {"Last year", "Múlt év"},
    {"This year", "Ez az év"},
    {"Next year", "Következő év"},
    {"Past", "Múlt"},
    {"Future", "Jövő"},
    {"AND", "ÉS"},
    {"OR", "VAGY"},
    {"NOT AND", "ÉS NEM"},
    {"NOT OR", "VAGY NEM"},
    {"Filter", "Szűrő"},
    {"Add &Condition", "Feltétel hozzáadása"},
    {"Add &Group", "Csoport hozzáadása"},
    {"&Remove Row", "Sor törlés"},
    {"Clear &All", "Összes törlése"},
    {"press the button to add a new condition", "az új feltétel hozzáadásához nyomja meg a gombot"},
    {"applies to the following conditions", "a következő feltételek érvényesítése"},
    {"<root>", "<fő>"},
    {"<empty>", "<üres>"},
    {"Can't build filter from source", "Nem lehet alklamazni"},
    {"Custom Filter", "Egyéni szűrő létrehozása"},
    {"Invalid value", "Hibás érték"},
    {"Use", "Használd"},
    {"AND", "ÉS"},
    {"OR", "VAGY"},
    {"Show rows where:", "Show rows where:"},
    {"Filter builder", "Szűrő készítés"},
    {"untitled.flt", "untitled.flt"},
    {"Open an existing filter", "Szűrő betöltése"},
    {"Save the active filter to file", "Szűrő mentése"},
    {"&Save As...", "Mentés mint..."},
    {"&Open...", "Megnyitás..."},
    {"&Apply", "Alkalmaz"},
    {"OK", "OK"},
    {"Cancel", "Mégsem"},
    {"flt", "flt"},
    {"Filters (*.flt)|*.flt", "Filters (*.flt)|*.flt"},
    {"equals", "egyenlő"},
    {"does not equal", "nem egyenlő"},
    {"is less than", "kisebb, mint"},
    {"is less than or equal to", "kisebb vagy egyenlő, mint"},
    {"is greater than", "nagyobb, mint"},
    {"is greater than or equal to", "nagyobb egyenlő, mint"},
    {"like", "hasonlít"},
    {"not like", "nem hasonlít"},
    {"between", "között"},
    {"not between", "nincs közötte"},
    {"in", "benne"},
    {"not in", "nincs benne"},
    {"is yesterday", "tegnap"},
    {"is today", "ma"},
    {"is tomorrow", "holnap"},
    {"is last 7 days", "a múlt 7 napban"},
    {"is last week", "a múlt héten"},
    {"is last 14 days", "a múlt 14 napban"},
    {"is last two weeks", "a múlt két hétben"},
    {"is last 30 days", "a múlt 30 napban"},
    {"is last month", "a múlt hónapban"},
    {"is last year", "a múlt évben"},
    {"is past", "a múltban"},
    {"is this week", "a héten"},
    {"is this month", "a hónapban"},
    {"is this year", "az évben"},
    {"is next 7 days", "a következő 7 napban"},
    {"is next week", "a következő héten"},
    {"is next 14 days", "a következő 14 napban"},
    {"is next two weeks", "a következő két hétben"},
    {"is next 30 days", "a következő 30 napban"},
    {"is next month", "a következő hónapban"},
    {"is next year", "a következő évben"},
    {"is future", "a jövőben"},
    {"and", "és"},
    {"or", "vagy"},
    {"not", "nem"},
    {"blank", "üres"},
    {"is blank", "üres"},
    {"is not blank", "nem üres"},
    {"begins with", "kezdődik"},
    {"does not begin with", "nem kezdődik"},
    {"ends with", "végződik"},
    {"does not end with", "nem végződik"},
    {"contains", "tartalmazza"},
    {"does not contain", "nem tartalmazza"},
    {"(All)", "(Mind)"},
    {"(Custom...)", "(Egyéni...)"},
    {"(Blanks)", "(Üres)"},
    {"(NonBlanks)", "(Nem üres)"},
    };
    return texts;
}

namespace {
const QHash<QString, QString> &lookup()
{
    // Built once on first use. The byte strings are read as UTF-8 because the table holds accented
    // literals. A repeated English key keeps its last entry's text, which is the same text for
    // every repeat in the table.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const TPackText &t : PackTexts())
            m.insert(QString::fromUtf8(t.english), QString::fromUtf8(t.hungarian));
        return m;
    }();
    return map;
}
} // namespace

// Falls back to the English text, so an unknown caption passes through unchanged: "unknown text"
// gives "unknown text".
QString PackText(const QString &english) { return lookup().value(english, english); }

QString TPackTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    // Context, disambiguation and plural count are ignored, so an English text gets the same
    // Hungarian text in every Qt context. For a null or unknown source the result is empty, and Qt
    // then keeps its own text.
    return sourceText ? lookup().value(QString::fromUtf8(sourceText)) : QString();
}

void InstallPackTexts()
{
    // Static across calls, so once it is set, later calls return at once. If there is no
    // QCoreApplication, nothing is installed and the pointer stays null, so a call made after the
    // application exists still installs the translator.
    static TPackTranslator *installed = nullptr;
    if (installed || !QCoreApplication::instance())
        return;
    // Parented to the application object, which deletes it when the application is destroyed.
    installed = new TPackTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

} // namespace vb
