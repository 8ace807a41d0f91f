/*
 * Keeps one state per name (enabled, visible, caption), seeded from the action and submenu
 * definitions and then rewritten by layered rule methods. Rights are read first into a denial set,
 * and every later enabling goes through setEnabled, which refuses a denied name, so no later rule
 * re-enables it. ApplyRights runs the rights layer and then the year menus; the other Apply and
 * Update methods overwrite single names, so the last rule to touch a name decides. The year rules
 * also record which action a toolbar button is bound to and which spare submenu an entry borrows
 * its items from.
 */
#include "ui/mainmenustate.h"

namespace vb {

namespace {

// Only a non-null value converting to the integer 1 allows; null, 0, any other number, or a value
// toInt cannot convert (giving 0) denies.
bool allows(const QVariant &execFunc)
{
    return !execFunc.isNull() && execFunc.toInt() == 1;
}

} // namespace

// Stored upper-cased because IsActionInList upper-cases the candidate before comparing; the
// function-local static is built once, on the first call.
const QStringList &ReducedActionSet()
{
    static const QStringList names = {
        QStringLiteral("A_IRATTAR"),   QStringLiteral("A_CEGVALASZTAS"), QStringLiteral("A_ATJELENTKEZES"),
        QStringLiteral("A_SZERVIZ"),   QStringLiteral("A_BACKUP"),       QStringLiteral("A_RESTORE"),
        QStringLiteral("A_SEGIT"),     QStringLiteral("A_TARTALOM"),     QStringLiteral("A_ABOUT"),
        QStringLiteral("A_CEGADATOKMEGAD"), QStringLiteral("A_NEWCEG"),  QStringLiteral("A_CDINFO"),
        QStringLiteral("A_TAVSEGITSEG"), QStringLiteral("A_JELENLET"),   QStringLiteral("A_JELENLET_EMPTY"),
        QStringLiteral("A_FINDUPDATE"), QStringLiteral("A_DOLGOZOKERES")};
    return names;
}

bool IsActionInList(const QString &actionName, const QStringList &names)
{
    // The comparison itself is case-sensitive, so "a_Backup" becomes "A_BACKUP" and matches, while
    // a stored name in lower case could never match.
    return names.contains(actionName.toUpper());
}

TMainMenuState::TMainMenuState()
{
    ResetToDesign();
}

void TMainMenuState::ResetToDesign()
{
    // Clearing all four tables lets this run again at any time and drops earlier denials, bindings
    // and links, not only the states.
    states_.clear();
    denied_.clear();
    bound_.clear();
    linked_.clear();
    // Every action and submenu starts enabled and visible with its designed caption; a name in
    // both tables ends with the submenu's caption, as the second insert replaces the first.
    for (const MainActionDef &d : MainActionDefs())
        states_.insert(QString::fromLatin1(d.name), MenuItemState{true, true, QString::fromUtf8(d.caption)});
    for (const MainMenuDef &d : MainMenuDefs())
        states_.insert(QString::fromLatin1(d.name), MenuItemState{true, true, QString::fromUtf8(d.caption)});
    // at() inserts a missing name, so these hidden and disabled entries always exist afterwards.
    for (const char *hidden : {"a_TB", "a_LEDOLGNAPIMPORT", "a_MUNKAEROKOLTSEG", "a_SZEPTEMBER", "a_STAT_1668"})
        at(QString::fromLatin1(hidden)).visible = false;
    for (const char *off : {"a_2108", "a_2158"})
        at(QString::fromLatin1(off)).enabled = false;
}

MenuItemState &TMainMenuState::at(const QString &name)
{
    // operator[] inserts a default state (enabled, visible, empty caption) for an unknown name, so
    // setters never fail but can add new keys.
    return states_[name];
}

void TMainMenuState::setEnabled(const QString &name, bool on)
{
    // A denied name stays disabled whatever on is; this is how a denial outlasts every rule
    // applied after readDenials.
    at(name).enabled = on && !denied_.contains(name);
}

void TMainMenuState::setVisible(const QString &name, bool on)
{
    at(name).visible = on;
}

void TMainMenuState::setCaption(const QString &name, const QString &caption)
{
    at(name).caption = caption;
}

bool TMainMenuState::isEnabled(const QString &name) const
{
    // value() returns a default state for an unknown name, so a name never set reads as enabled
    // and visible with an empty caption.
    return states_.value(name).enabled;
}

bool TMainMenuState::isVisible(const QString &name) const
{
    return states_.value(name).visible;
}

QString TMainMenuState::caption(const QString &name) const
{
    return states_.value(name).caption;
}

void TMainMenuState::readDenials(int userId, const QList<RightRow> &rows)
{
    // Each call replaces the earlier denials. User 1 gets none; for anyone else every row that
    // does not allow enters the set under its name exactly as written.
    denied_.clear();
    if (userId == 1)
        return;
    for (const RightRow &r : rows)
        if (!allows(r.execFunc))
            denied_.insert(r.actionName);
}

void TMainMenuState::ApplyRights(int userId, const QList<RightRow> &rows, int companyId, int year)
{
    readDenials(userId, rows);
    // An action with no row, or whose row differs in case, gets false and is disabled; e.g. an
    // allowing row "A_CEGVALASZTAS" leaves a_CEGVALASZTAS disabled. User 1 enables every action.
    QHash<QString, bool> allowed;
    for (const RightRow &r : rows)
        allowed.insert(r.actionName, allows(r.execFunc)); // the name matches exactly, case counts
    for (const MainActionDef &d : MainActionDefs()) {
        const QString name = QString::fromLatin1(d.name);
        setEnabled(name, userId == 1 || allowed.value(name, false));
    }
    // Applied after the per-action step, so company 0 disables these groups even for user 1.
    if (companyId == 0)
        for (const char *group : {"a_MUNKAUGY", "a_BERADATOK", "a_LISTAK", "a_ADATSZOLG", "a_TORZSADATOK",
                                  "a_CEGADATOKMEGAD", "a_EVVALTAS", "a_TB"})
            setEnabled(QString::fromLatin1(group), false);
    setEnabled(QStringLiteral("a_JOGSZABALYOK"), true);
    // The year menus may disable what the rights enabled; the handful below come after them so no
    // year rule hides or disables them, though a denial still does.
    UpdateYearMenus(year);
    for (const char *n : {"a_KFIMPORT", "a_HAVISZAMFEJTLISTA", "a_MUNKARENDSABLON"}) {
        setVisible(QString::fromLatin1(n), true);
        setEnabled(QString::fromLatin1(n), true);
    }
    for (const char *n : {"a_TAVSEGITSEG", "a_FINDUPDATE", "a_DOLGOZOKERES", "a_AUTHENTICATOR"})
        setEnabled(QString::fromLatin1(n), true);
}

void TMainMenuState::ApplyReducedSet(int userId, const QList<RightRow> &rows)
{
    readDenials(userId, rows);
    for (const MainActionDef &d : MainActionDefs()) {
        const QString name = QString::fromLatin1(d.name);
        // The reduced set replaces the rights: an action outside it is disabled even if allowed,
        // one inside is enabled unless denied. Visibility is left as it was.
        setEnabled(name, IsActionInList(name, ReducedActionSet()));
    }
}

void TMainMenuState::ApplyCompanySelectionRules(int year)
{
    // Runs after the rights, so the attendance sheets are enabled without an allowing row, unless
    // denied.
    setEnabled(QStringLiteral("a_JELENLET"), true);
    setEnabled(QStringLiteral("a_JELENLET_EMPTY"), true);
    // The two leaver items switch at 2024, so exactly one of them is visible in any year.
    setVisible(QStringLiteral("a_SZAMFEJT_AUTO_EFO"), year > 2023);
    setVisible(QStringLiteral("tbi_KILEPODOLG2024"), year > 2023);
    setVisible(QStringLiteral("tbi_KILEPODOLG"), year < 2024);
}

void TMainMenuState::ApplyYearChangeRules(int year)
{
    for (const char *n : {"a_KFIMPORT", "a_HAVISZAMFEJTLISTA", "a_MUNKARENDSABLON"})
        setVisible(QString::fromLatin1(n), true);
    setVisible(QStringLiteral("a_NYIL_KKEDV"), year > 2013);
    setVisible(QStringLiteral("a_SZAMFEJT_AUTO_EFO"), year > 2023);
    setVisible(QStringLiteral("tbi_KILEPODOLG2024"), year > 2023);
    setVisible(QStringLiteral("tbi_KILEPODOLG"), year < 2024);
}

void TMainMenuState::UpdateYearMenus(int y)
{
    // Both helpers go through setEnabled and setVisible, so enabling here still respects denials;
    // both sets the two flags to one value.
    const auto en = [this](const char *n, bool on) { setEnabled(QString::fromLatin1(n), on); };
    const auto vis = [this](const char *n, bool on) { setVisible(QString::fromLatin1(n), on); };
    const auto both = [&](const char *n, bool on) { en(n, on); vis(n, on); };

    // Before 2005 the data-service entry borrows si_ADATSZOLG; from 2005 it borrows
    // si_ADATSZOLGEVES and is disabled from 2025.
    if (y < 2005) {
        linked_.insert(QStringLiteral("si_ADATSZOLGFOMENU"), QStringLiteral("si_ADATSZOLG"));
        setCaption(QStringLiteral("a_ADATSZOLG"), QStringLiteral("Adatszolgáltatások"));
        vis("a_ADATSZOLGHAVI", false);
    } else {
        linked_.insert(QStringLiteral("si_ADATSZOLGFOMENU"), QStringLiteral("si_ADATSZOLGEVES"));
        setCaption(QStringLiteral("a_ADATSZOLG"), QStringLiteral("Éves adatszolgáltatás"));
        vis("a_ADATSZOLGHAVI", true);
        en("si_ADATSZOLGFOMENU", y < 2025);
        vis("a_06084", y >= 2006);
        both("si_EVESDOLGOZO", y < 2024);
        vis("a_CHECKAPEHFLOPPY", y < 2006);
        vis("a_EVESDOLGOZO2024", y >= 2024);
    }
    en("a_SZJA", y < 2006);
    vis("it_NYILATKOZAT", y < 2006);
    vis("it_NYILATKOZAT2006", y == 2006);
    both("a_NYILATKOZAT", y < 2017);
    en("a_ONBEVALLO", y < 2006);
    en("a_NEMONBEVALLO", y < 2005);
    vis("a_K78", y == 2005);
    // a_K78 is visible only in 2005 but enabled in every year unless denied.
    en("a_K78", true);
    en("a_K30", y < 2005);
    vis("a_KFLOPPY", y >= 2004);
    en("a_KFLOPPY", y < 2006);
    en("a_HAVILEMEZES", y >= 2005);
    en("a_K32NEMONBEVALLO", y < 2006);
    for (const char *n : {"a_JARULEKIGAZOLAS", "a_JARULEKIGAZOLAS_ONE", "a_M30", "a_EKHOSIGAZOLAS"})
        en(n, y < 2024);
    en("a_KULONADOIGAZOLAS", y < 2013);
    vis("si_KULONADOIGAZOLAS", y < 2013);
    en("a_APEHFLOPPY", y < 2008);
    both("a_M29", y < 2017);
    both("a_NYENYI", y < 2010);
    both("a_0608", y >= 2006);
    both("a_06081", y >= 2006);
    for (const char *n : {"a_EMNYFELE", "a_BEKILEPJEL", "a_MNYPREPORT", "a_MNYPFLOPPY", "si_HAVI_2006"})
        vis(n, y < 2007);
    // Of si_HAVI_2007 to si_HAVI_2024 at most the submenu of the given year is visible;
    // si_HAVI_2006 is handled above for every year before 2007.
    for (int year = 2007; year <= 2024; ++year)
        setVisible(QStringLiteral("si_HAVI_%1").arg(year), y == year);
    vis("a_EKHOSIGAZOLAS", y >= 2006);
    vis("a_KULONADOIGAZOLAS", y >= 2007);
    setCaption(QStringLiteral("a_TAPPENZIGENY"), y < 2008 ? QStringLiteral("Foglalkoztatói igazolás táppénz megállapításához")
                                                          : QStringLiteral("Foglalkoztatói igazolás ellátások megállapításához"));
    vis("si_SZEMELYIKEDV", y >= 2012);
    vis("a_MAXJARALAP", y < 2013);
    setCaption(QStringLiteral("a_BERENKIVULI"), y < 2014 ? QStringLiteral("Lista a béren kívüli adómentes juttatásokról")
                                                         : QStringLiteral("Lista a béren kívüli juttatásokról"));

    // From 2023 the buttons bind to the fixed a_08 and a_58; from 2013 to 2022 to the year's
    // two-digit actions, e.g. 2015 gives "15", a_1508 and a_1558; before 2013 both stay empty.
    QString main, side;
    if (y >= 2023) {
        main = QStringLiteral("a_08");
        side = QStringLiteral("a_58");
    } else if (y >= 2013) {
        const QString yy = QString::number(y % 100).rightJustified(2, u'0');
        main = QStringLiteral("a_") + yy + QStringLiteral("08");
        side = QStringLiteral("a_") + yy + QStringLiteral("58");
    }
    bound_.insert(QStringLiteral("it_HAVI_08"), main);
    bound_.insert(QStringLiteral("it_HAVI_58"), side);
    // An empty binding disables the button, and before 2013 it is also hidden.
    en("it_HAVI_08", !main.isEmpty());
    vis("it_HAVI_08", y >= 2013);

    setCaption(QStringLiteral("a_OEPFELE"), y >= 2018   ? QStringLiteral("Pénzbeli ellátás igénylése nyomtatvány")
                                            : y >= 2016 ? QStringLiteral("OEP ellátás igénylése nyomtatvány")
                                                        : QStringLiteral("OEP felé küldendő lapok"));
    setCaption(QStringLiteral("a_OEPIGENY_VALLALKOZO"), y >= 2018 ? QStringLiteral("Vállalkozói igénybejelentés")
                                                                  : QStringLiteral("Vállalkozói igénybejelentés OEP álltátáshoz"));
    vis("a_OEPIGENY_VALLALKOZO", y >= 2016);
    setCaption(QStringLiteral("a_OEPIGENY_MUNKAVALLALO"), y >= 2018 ? QStringLiteral("Foglalkoztatói igénybejelentés")
                                                                    : QStringLiteral("Foglalkoztatói igénybejelentés OEP álltátáshoz"));
    vis("a_OEPIGENY_MUNKAVALLALO", y >= 2016);
    vis("a_TAPPENZIGENY", y < 2016);
    vis("a_KILEPOKULONADO", y < 2017);
    vis("a_NPT_NAPTARAK", y >= 2018);
    vis("a_2555BIRTHDAYLIST", y < 2019);
    vis("a_JOVEDELEMIGAZOLAS", y < 2020);
    vis("a_EVESSTAT", y < 2022);
    // From 2025 the single si_HAVI submenu shows, while si_HAVI_08, si_HAVI_58, a_08 and a_58 are
    // disabled; the three names below stay enabled through 2025.
    vis("si_HAVI", y >= 2025);
    en("si_HAVI_08", y < 2025);
    en("si_HAVI_58", y < 2025);
    for (const char *n : {"si_HAVI_KIVA", "a_T1041", "a_T1042E"})
        en(n, y < 2026);
    en("a_08", y < 2025);
    en("a_58", y < 2025);
}

void TMainMenuState::UpdateAnnualMenus(int y)
{
    // ApplyRights does not call this, so the caller runs it separately; si_SZJA borrows
    // si_SZJA2004 from 2004 on, si_SZJA2003 before.
    linked_.insert(QStringLiteral("si_SZJA"), y > 2003 ? QStringLiteral("si_SZJA2004") : QStringLiteral("si_SZJA2003"));
    setVisible(QStringLiteral("si_SZJA_EVES_APEH_2005"), y < 2006);
    setVisible(QStringLiteral("si_SZJA_EVES_APEH_2006"), y == 2006);
    setVisible(QStringLiteral("si_SZJA_EVES_APEH_2007"), y == 2007);
    setVisible(QStringLiteral("a_NYILATKOZATNEMADOTEHER"), y < 2010);
    setVisible(QStringLiteral("it_BEFIZETES"), y == 2009);
    setVisible(QStringLiteral("sep_BEFIZETESEK"), y == 2009);
    setCaption(QStringLiteral("a_MUNKANELKULIJAR"), y >= 2010 ? QStringLiteral("Igazolólap az álláskeresési járadék megállapításához")
                                                             : QStringLiteral("Igazolólap a munkanélküli járadék megállapításához"));
    setVisible(QStringLiteral("a_NYIL_ADOJOVAIRAS"), y < 2012);
    setVisible(QStringLiteral("a_NYILATKOZATOK2024"), y >= 2024);
    setVisible(QStringLiteral("a_NYILATKOZATOK"), y < 2024);
}

} // namespace vb
