/*
 * Checks TMainMenuState without a window: the rights layer, the reduced set and the year rules,
 * each applied to a fresh state and read back name by name. Rights rows are built by hand or by
 * allowAllBut. Where only the year rules matter, user 1 with no rows is used, so nothing is denied
 * and every action starts enabled. The year tests keep the window's call order: ApplyRights (which
 * runs the year menus), then the annual menus and the company selection rules.
 */
#include "ui/mainmenustate.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// One row per defined action: 1 allows it unless its exact name is in denied, which gives 0.
QList<RightRow> allowAllBut(const QStringList &denied)
{
    QList<RightRow> rows;
    for (const MainActionDef &d : MainActionDefs()) {
        const QString n = QString::fromLatin1(d.name);
        rows.append({n, denied.contains(n) ? 0 : 1});
    }
    return rows;
}

} // namespace

TEST(MainMenuRights, RowsEnableExactlyWhatTheyAllowAndDenialsWinOverEveryLaterRule)
{
    TMainMenuState s;
    // Mixes an exact denial, an allow written in capitals, a plain allow, two denials that later
    // rules try to lift, and a null right.
    QList<RightRow> rows = {{"a_SZEMELY", 0}, {"A_CEGVALASZTAS", 1}, {"a_ABOUT", 1}, {"a_NYILATKOZAT", 0},
                            {"a_DOLGOZOKERES", 0}, {"a_EXIT", QVariant()}};
    s.ApplyRights(2, rows, 5, 2010);
    EXPECT_FALSE(s.isEnabled("a_SZEMELY"));
    EXPECT_FALSE(s.isEnabled("a_CEGVALASZTAS")) << "a row spelled in another case names nothing";
    EXPECT_TRUE(s.isEnabled("a_ABOUT"));
    EXPECT_FALSE(s.isEnabled("a_EXIT")) << "a right without value is denied";
    EXPECT_FALSE(s.isEnabled("a_BACKUP")) << "unlisted";
    // The always-available handful, unless denied.
    for (const char *n : {"a_JOGSZABALYOK", "a_KFIMPORT", "a_HAVISZAMFEJTLISTA", "a_MUNKARENDSABLON", "a_TAVSEGITSEG",
                          "a_FINDUPDATE", "a_AUTHENTICATOR"})
        EXPECT_TRUE(s.isEnabled(n)) << n;
    // The denials must hold although the year rules enable a_NYILATKOZAT before 2017 and
    // ApplyRights always enables a_DOLGOZOKERES.
    for (int year : {2005, 2016, 2024}) {
        s.ApplyRights(2, rows, 5, year);
        s.ApplyCompanySelectionRules(year);
        EXPECT_FALSE(s.isEnabled("a_DOLGOZOKERES")) << year;
        EXPECT_FALSE(s.isEnabled("a_NYILATKOZAT")) << year;
    }
}

TEST(MainMenuRights, UserOneCannotBeLockedOut)
{
    TMainMenuState s;
    // User 1's denying rows are ignored, so both actions stay enabled.
    s.ApplyRights(1, allowAllBut({"a_FELHASZNALOK", "a_SZEMELY"}), 5, 2024);
    EXPECT_TRUE(s.isEnabled("a_FELHASZNALOK"));
    EXPECT_TRUE(s.isEnabled("a_SZEMELY"));
    EXPECT_TRUE(s.isEnabled("a_EXIT"));
}

TEST(MainMenuRights, CompanyZeroDisablesTheCompanyBoundGroups)
{
    TMainMenuState s;
    // Every action is allowed, yet company 0 still disables the eight groups; actions outside them
    // stay enabled.
    s.ApplyRights(2, allowAllBut({}), 0, 2024);
    for (const char *n : {"a_MUNKAUGY", "a_BERADATOK", "a_LISTAK", "a_ADATSZOLG", "a_TORZSADATOK", "a_CEGADATOKMEGAD",
                          "a_EVVALTAS", "a_TB"})
        EXPECT_FALSE(s.isEnabled(n)) << n;
    EXPECT_TRUE(s.isEnabled("a_IRATTAR"));
    EXPECT_TRUE(s.isEnabled("a_CEGVALASZTAS"));
}

TEST(MainMenuRights, CompanyMinusOneLeavesExactlyTheReducedSet)
{
    TMainMenuState s;
    // Enabled names are upper-cased to compare with ReducedActionSet as sets; A_BACKUP must be
    // missing because the rows deny it, and the size check pins the list at 17.
    s.ApplyReducedSet(2, allowAllBut({"a_BACKUP"}));
    QStringList enabled;
    for (const MainActionDef &d : MainActionDefs())
        if (s.isEnabled(d.name))
            enabled << QString::fromLatin1(d.name).toUpper();
    QStringList expected = ReducedActionSet();
    expected.removeAll("A_BACKUP"); // still denied by the user's rights
    enabled.sort();
    expected.sort();
    EXPECT_EQ(enabled, expected);
    EXPECT_EQ(ReducedActionSet().size(), 17);
    EXPECT_FALSE(s.isEnabled("a_EXIT"));
    EXPECT_FALSE(s.isEnabled("WIN_CASCADE"));
}

struct YearCase {
    int year;
    const char *name;
    bool visible;
    bool enabled;
    // Only the caption is optional; visibility and enabling are checked in every case.
    const char *caption; // nullptr: not checked
};

TEST(MainMenuYears, TableOfChosenYears)
{
    // E.g. 2012 it_HAVI_08 has no binding before 2013, so it is disabled and hidden; 2025
    // si_HAVI_08 stays visible but is disabled from 2025.
    const YearCase cases[] = {
        {2005, "it_NYILATKOZAT", true, true, nullptr},
        {2005, "it_NYILATKOZAT2006", false, true, nullptr},
        {2006, "it_NYILATKOZAT", false, true, nullptr},
        {2006, "it_NYILATKOZAT2006", true, true, nullptr},
        {2005, "a_K78", true, true, nullptr},
        {2006, "a_K78", false, true, nullptr},
        {2004, "a_ADATSZOLGHAVI", false, true, nullptr},
        {2004, "a_ADATSZOLG", true, true, "Adatszolgáltatások"},
        {2005, "a_ADATSZOLG", true, true, "Éves adatszolgáltatás"},
        {2007, "a_TAPPENZIGENY", true, true, "Foglalkoztatói igazolás táppénz megállapításához"},
        {2015, "a_TAPPENZIGENY", true, true, "Foglalkoztatói igazolás ellátások megállapításához"},
        {2016, "a_TAPPENZIGENY", false, true, nullptr},
        {2015, "a_OEPFELE", true, true, "OEP felé küldendő lapok"},
        {2016, "a_OEPFELE", true, true, "OEP ellátás igénylése nyomtatvány"},
        {2016, "a_OEPIGENY_VALLALKOZO", true, true, "Vállalkozói igénybejelentés OEP álltátáshoz"},
        {2016, "a_OEPIGENY_MUNKAVALLALO", true, true, "Foglalkoztatói igénybejelentés OEP álltátáshoz"},
        {2018, "a_OEPFELE", true, true, "Pénzbeli ellátás igénylése nyomtatvány"},
        {2018, "a_OEPIGENY_MUNKAVALLALO", true, true, "Foglalkoztatói igénybejelentés"},
        {2009, "a_MUNKANELKULIJAR", true, true, "Igazolólap a munkanélküli járadék megállapításához"},
        {2010, "a_MUNKANELKULIJAR", true, true, "Igazolólap az álláskeresési járadék megállapításához"},
        {2013, "a_BERENKIVULI", true, true, "Lista a béren kívüli adómentes juttatásokról"},
        {2014, "a_BERENKIVULI", true, true, "Lista a béren kívüli juttatásokról"},
        {2012, "it_HAVI_08", false, false, nullptr},
        {2015, "si_HAVI_2015", true, true, nullptr},
        {2015, "si_HAVI_2016", false, true, nullptr},
        {2006, "si_HAVI_2006", true, true, nullptr},
        {2007, "si_HAVI_2006", false, true, nullptr},
        {2025, "si_HAVI", true, true, nullptr},
        {2025, "si_HAVI_08", true, false, nullptr},
        {2025, "si_HAVI_58", true, false, nullptr},
        {2025, "si_HAVI_KIVA", true, true, nullptr},
        {2025, "a_T1041", true, true, nullptr},
        {2025, "a_T1042E", true, true, nullptr},
        {2024, "si_HAVI", false, true, nullptr},
        {2017, "a_NYILATKOZAT", false, false, nullptr},
        {2016, "a_NYILATKOZAT", true, true, nullptr},
        {2017, "a_NPT_NAPTARAK", false, true, nullptr},
        {2018, "a_NPT_NAPTARAK", true, true, nullptr},
        {2023, "a_NYILATKOZATOK", true, true, nullptr},
        {2024, "a_NYILATKOZATOK", false, true, nullptr},
        {2024, "a_NYILATKOZATOK2024", true, true, nullptr},
        {2023, "a_SZAMFEJT_AUTO_EFO", false, true, nullptr},
        {2024, "a_SZAMFEJT_AUTO_EFO", true, true, nullptr},
        {2023, "tbi_KILEPODOLG", true, true, nullptr},
        {2024, "tbi_KILEPODOLG", false, true, nullptr},
        {2024, "tbi_KILEPODOLG2024", true, true, nullptr},
    };
    for (const YearCase &c : cases) {
        TMainMenuState s;
        // A fresh state per case keeps earlier years from leaking in.
        s.ApplyRights(1, {}, 5, c.year);
        s.UpdateAnnualMenus(c.year);
        s.ApplyCompanySelectionRules(c.year);
        EXPECT_EQ(s.isVisible(c.name), c.visible) << c.year << " " << c.name;
        EXPECT_EQ(s.isEnabled(c.name), c.enabled) << c.year << " " << c.name;
        if (c.caption) {
            EXPECT_EQ(s.caption(c.name).toStdString(), c.caption) << c.year;
        }
    }
}

TEST(MainMenuYears, ToolbarDeclarationButtonsFollowTheYear)
{
    // No binding before 2013, the two-digit action from 2013 to 2022, the fixed a_08 from 2023.
    const std::pair<int, const char *> cases[] = {{2012, ""}, {2013, "a_1308"}, {2015, "a_1508"}, {2022, "a_2208"}, {2023, "a_08"}, {2025, "a_08"}};
    for (auto [year, action] : cases) {
        TMainMenuState s;
        // UpdateYearMenus alone, without rights, sets the bindings.
        s.UpdateYearMenus(year);
        EXPECT_EQ(s.boundAction("it_HAVI_08").toStdString(), action) << year;
    }
    TMainMenuState s;
    s.UpdateYearMenus(2015);
    EXPECT_EQ(s.boundAction("it_HAVI_58"), "a_1558");
    EXPECT_TRUE(s.isVisible("it_HAVI_08"));
    EXPECT_TRUE(s.isEnabled("it_HAVI_08"));
    EXPECT_EQ(s.linkedSubmenu("si_ADATSZOLGFOMENU"), "si_ADATSZOLGEVES");
}

TEST(MainMenuYears, EveryTableActionExistsInTheActionList)
{
    QSet<QString> names;
    for (const MainActionDef &d : MainActionDefs())
        EXPECT_TRUE(Q_LIKELY(!names.contains(d.name))) << d.name << " twice";
    for (const MainActionDef &d : MainActionDefs())
        names.insert(d.name);
    // Since setters insert unknown names, a misspelled name in any rule appears as an extra a_ or
    // WIN_ key that no action defines.
    TMainMenuState s;
    s.ApplyRights(1, {}, 5, 2010);
    s.UpdateAnnualMenus(2010);
    s.ApplyYearChangeRules(2010);
    for (auto it = s.states().begin(); it != s.states().end(); ++it)
        if (it.key().startsWith("a_") || it.key().startsWith("WIN_")) {
            EXPECT_TRUE(names.contains(it.key())) << it.key().toStdString() << " is in a rule but not an action";
        }
}
