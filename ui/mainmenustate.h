#pragma once
// Which commands of the main window are enabled, visible and how they are captioned: the three
// layers applied after every login, company selection and year change (the user's rights, the
// company state, the working year). Pure data and rules, so a test checks them without a window;
// the main window copies the result onto its actions.

#include "ui/mainactions.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vb {

struct MenuItemState {
    bool enabled = true;
    bool visible = true;
    QString caption;
};

// One row of the user's rights: the action it governs and EXECFUNC (1 allows; 0 or null denies).
struct RightRow {
    QString actionName;
    QVariant execFunc;
};

// The actions that stay enabled when no company could be opened (compared upper-cased).
const QStringList &ReducedActionSet();
// Whether the upper-cased name equals one of the names.
bool IsActionInList(const QString &actionName, const QStringList &names);

class TMainMenuState {
public:
    TMainMenuState();

    // The states the window is built with; they stand until the first login completes.
    void ResetToDesign();

    // The rights layer for a company id 0 or above, with the year menus it applies. User 1 is
    // allowed everything whatever his rows say, so he can never lock himself out.
    void ApplyRights(int userId, const QList<RightRow> &rows, int companyId, int year);
    // No company could be opened: only the reduced set stays enabled (rights still deny).
    void ApplyReducedSet(int userId, const QList<RightRow> &rows);
    // What every company selection does after the rights: attendance sheets enabled, the
    // visibility by year.
    void ApplyCompanySelectionRules(int year);
    // What the year change does besides the two year tables.
    void ApplyYearChangeRules(int year);

    void UpdateYearMenus(int year);
    void UpdateAnnualMenus(int year);

    bool isEnabled(const QString &name) const;
    bool isVisible(const QString &name) const;
    QString caption(const QString &name) const;
    bool isDenied(const QString &name) const { return denied_.contains(name); }
    // The action a toolbar button (it_HAVI_08, it_HAVI_58) is bound to; empty for none.
    QString boundAction(const QString &button) const { return bound_.value(button); }
    // The spare submenu a menu entry takes its items from (si_ADATSZOLGFOMENU, si_SZJA).
    QString linkedSubmenu(const QString &entry) const { return linked_.value(entry); }

    const QHash<QString, MenuItemState> &states() const { return states_; }

private:
    MenuItemState &at(const QString &name);
    // Enabling never overrides a denied right.
    void setEnabled(const QString &name, bool on);
    void setVisible(const QString &name, bool on);
    void setCaption(const QString &name, const QString &caption);
    void readDenials(int userId, const QList<RightRow> &rows);

    QHash<QString, MenuItemState> states_;
    QSet<QString> denied_;
    QHash<QString, QString> bound_;
    QHash<QString, QString> linked_;
};

} // namespace vb
