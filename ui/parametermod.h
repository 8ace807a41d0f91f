#pragma once
// The parameter editor: the user's own settings and the program-wide ones of group 0 in one
// tree. A change is written at once into the editor's own transaction; "Rögzít" commits them
// all, leaving the editor rolls them all back. A user's change reaches only his own row; a
// program-wide value changes only for a user with the right to (user 1 or the right
// "a_PARAMETEREK_PROGRAM"); the others see those values but cannot edit them.

#include "ui/basedbdialog.h"
#include "ui/paramtree.h"

#include <QObject>

#include <memory>

namespace vb::db {
class Connection;
class TIBExtQuery;
class Transaction;
}

namespace vb {

inline const QString ProgramParamRight = QStringLiteral("a_PARAMETEREK_PROGRAM");
inline const QString ProgramParamReadOnlyText =
    QStringLiteral("A program szintű paramétereket csak erre jogosult felhasználó módosíthatja!");

// One line of the editor.
struct ParamRow {
    QString group;
    int groupId = 0;
    QString name;          // PARAMNAME
    QString description;   // PARANMEGNEV
    QString value;
    int tipus = 0;
    bool editable = true;  // false: a program-wide value the user may not change
};

// The editor's data: its transaction on the system database and the user's parameters.
class Tdm_PARAMETERMOD : public QObject {
    struct Parts;
    std::unique_ptr<Parts> d;

public:
    Tdm_PARAMETERMOD(db::Connection &systemDatabase, int userId, QObject *parent = nullptr);
    ~Tdm_PARAMETERMOD() override;

    db::Transaction &tr_PARAMS;
    db::TIBExtQuery &eds_USERPARAMS;

    int UserId() const { return userId_; }
    // Gives the user the default of every per-user parameter he has no row for yet, then opens
    // the list.
    void Open();
    bool CanEditProgramWide() const { return canEditProgramWide_; }
    // The visible parameters by group name, then by description.
    QList<ParamRow> Rows() const;
    // Writes a value shown in the tree ("Igen"/"Nem" of a switch become "True"/"False").
    void ChangeParameter(const QString &name, TParamClass kind, const QString &shown);
    static QString StoredValue(TParamClass kind, const QString &shown);
    static TParamClass ClassOfTipus(int tipus);

private:
    bool readRight();
    int userId_;
    bool canEditProgramWide_ = false;
};

class Tfrm_PARAMETERMOD : public Tfrm_BASEDBDIALOG_SIMPLE {
    Q_OBJECT
public:
    Tfrm_PARAMETERMOD(Tdm_PARAMETERMOD *dm, QWidget *parent = nullptr);

    TParamTreeView *ptv_PARAMS() const { return tree_; }
    // Rebuilds the tree from the rows (no change is reported meanwhile).
    void FillTree();

    // Enter, Space and Escape belong to the tree and its editor while they have the focus.
    void DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled) override;

private:
    Tdm_PARAMETERMOD *dm_;
    TParamTreeView *tree_;
    bool filling_ = false;
};

// Opens the editor for the user; after "Rögzít" the logged-in user's settings are read again.
void ShowParameterEditor(db::Connection &systemDatabase, int userId, const QString &userName, QWidget *parent = nullptr);

} // namespace vb
