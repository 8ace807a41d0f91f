#pragma once
// Which employees a list or a certificate is for: the whole company, a relationship type, a
// collection-code group, chosen collection codes, one employee or one relationship. The frame
// reads its choices through SelectionSource, so it can be driven without a database; the
// company-database source runs the statements below in a read-only transaction of its own.

#include "ui/custombase.h"

#include <QDate>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QTableWidget;

namespace vb {

class TGradBtn;

struct SelectionItem {
    int id = 0;
    QString name;
};

struct SelectionEmployee {
    int id = 0;
    QString code;
    QString name;
};

struct SelectionRelationship {
    int id = 0;
    QDate start;
    QDate end; // null while it runs
    QString type;
};

class SelectionSource {
public:
    virtual ~SelectionSource() = default;
    // TBADOJOGV, GYUJTOKODCSOPORT and the group's GYUJTOKODOK, each in MEGNEVEZES order.
    virtual QList<SelectionItem> relationshipTypes() = 0;
    virtual QList<SelectionItem> collectionGroups() = 0;
    virtual QList<SelectionItem> collectionCodes(int groupId) = 0;
    virtual std::optional<SelectionEmployee> employee(int employeeId) = 0;
    // RelationshipsSql; with newestFirst the order is RelationshipsNewestFirst.
    virtual QList<SelectionRelationship> relationships(int employeeId, bool newestFirst) = 0;

    static inline const char *RelationshipsSql =
        "select DJ.DOLGOZOJOGV_ID, DJ.KEZDETE, DJ.VEGE, TB.MEGNEVEZES from DOLGOZOJOGV DJ, TBADOJOGV TB "
        "where DJ.DOLGOZO_ID=:DOLGOZO_ID and TB.TBADOJOGV_ID=DJ.TBADOJOGV_ID";
    static inline const char *RelationshipsNewestFirst = " order by DJ.VEGE desc nulls first";
};

// The employee list opened as a picker: the chosen DOLGOZO_ID, nothing when cancelled.
using EmployeePicker = std::function<std::optional<int>()>;

class Tframe_SELECT : public QWidget {
    Q_OBJECT
public:
    enum Kind { Company = 0, RelationshipType = 1, CollectionGroup = 2, CollectionCodes = 3, Employee = 4,
                EmployeeRelationship = 5 };

    Tframe_SELECT(SelectionSource &source, EmployeePicker picker, QWidget *parent = nullptr,
                  bool relationshipsNewestFirst = false);

    // Shows only these tabs (0-5) and opens the first of them.
    void setKinds(const QSet<int> &kinds);
    int currentKind() const;

    // True with the choice of the open tab when it is complete; otherwise the missing choice is
    // shown under "Hiba". Value: unchanged for the company; an id; for collection codes a list
    // of the ticked ids followed by one 0, so its last index is the number of codes ticked.
    bool GetSelection(int &kind, QVariant &value);

    void chooseEmployee();
    std::optional<int> chosenEmployee() const { return employee_; }

    QTabWidget *pc_SELECT;
    QComboBox *lc_JOGVISZONY;
    QComboBox *lc_GYUJTOKODCSOPORT;
    QComboBox *lc_KODCSOPORT;
    QListWidget *clb_GYUJTOKOD;
    TGradBtn *btn_DOLGOZO;
    QLabel *lb_DOLGOZO;
    TGradBtn *btn_DOLGOZO2;
    QLabel *lb_DOLGOZO2;
    QTableWidget *gr_JOGVISZONY;

private:
    void fillCodes();
    void setAllTicked(bool on);
    void showEmployee();

    SelectionSource &source_;
    EmployeePicker picker_;
    bool newestFirst_;
    std::optional<int> employee_;
    QList<SelectionRelationship> relationships_;
};

class Tfrm_SELECT : public Tfrm_CUSTOM_BASE {
    Q_OBJECT
public:
    Tfrm_SELECT(SelectionSource &source, EmployeePicker picker, QWidget *parent = nullptr);
    Tframe_SELECT *frame;
    TGradBtn *btn_TOVABB;
    QCheckBox *cb_KILEPETTEK;
    QCheckBox *cb_EFO;
    QCheckBox *cb_KULONLAP;
    int kind = 0;
    QVariant value;
};

// Option bits: 1 shows "Kilépettek is legyenek rajta", 2 "EFO fogl. is legyenek rajta", 4 "Minden
// dolgozó külön lapon"; only the shown boxes write their variable back.
bool SelectOption(SelectionSource &source, EmployeePicker picker, const QSet<int> &kinds, int &kind, QVariant &value,
                  bool &includeLeavers, bool &includeSimplified, bool &separatePages, int options);

} // namespace vb
