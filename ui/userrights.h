#pragma once
// The program users and what each may do: the users' data module, the rights of one user as a
// tree, the right templates and the companies a user may open. No widgets here; the windows of
// frm_user.h show what these decide.
//
// User 1, the administrator, is allowed everything whatever his rows say, and he cannot be
// deleted or given another name: these modules refuse it, not only the windows.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace vb::db {
class Connection;
class TIBExtDataSet;
class TIBExtQuery;
class Transaction;
}

namespace vb {

inline const QString AdminRightsText = QStringLiteral("A rendszergazda jogosultságai nem módosíthatók!");
inline const QString AdminDeleteText = QStringLiteral("A rendszergazda nem törölhető!");
inline const QString AdminRenameText = QStringLiteral("A rendszergazda neve nem módosítható!");
inline const QString LoginNameTakenText = QStringLiteral("A(z) \"%1\" bejelentkezési azonosító már foglalt!");
inline const QString LoginNameEmptyText = QStringLiteral("A bejelentkezési azonosító nem lehet üres!");

// The users list's data module: USERS on the system database.
class Tdm_USER : public QObject {
    struct Parts;
    std::unique_ptr<Parts> d;   // first: the names below refer into it

public:
    explicit Tdm_USER(db::Connection &systemDatabase, QObject *parent = nullptr);
    ~Tdm_USER() override;

    db::Transaction &tr_USER;
    db::TIBExtDataSet &eds_USERS;

    // The check before a user's record or password is saved: two different passwords refuse the
    // save ("A jelszó hibásan lett megadva, próbálja újra!"); two equal non-empty ones become
    // the stored hash; empty ones leave the stored value as it is.
    void ApplyPasswords(const QString &password, const QString &check);

private:
    void checkRecord();
    QString editedName_;
};

// One right of a user as the tree shows it.
struct RightNode {
    int jogId = 0;
    int parentId = 0;          // 0: a root
    QString name;
    bool allowed = false;
};

// The rights of one user as a tree with its rule: an allowed right always has allowed ancestors,
// a denied one only denied descendants.
class TRightsTree {
public:
    // Rows in display order; a row whose parent is not among them is a root.
    void Load(const QList<RightNode> &rows);

    const QList<int> &Roots() const { return roots_; }
    QList<int> Children(int jogId) const { return children_.value(jogId); }
    const RightNode *Node(int jogId) const;
    bool IsAllowed(int jogId) const;

    // Sets the right and, by the rule, its descendants (deny) or ancestors (allow); `store` is
    // called for every right whose value changes, before the tree takes it.
    void Set(int jogId, bool allowed, const std::function<void(int jogId, bool allowed)> &store);

private:
    QHash<int, RightNode> nodes_;
    QHash<int, QList<int>> children_;
    QList<int> roots_;
};

struct CompanyAccess {
    int companyId = 0;
    QString name;
    bool allowed = false;
};

// The rights window's data module for one user: his rights, the templates and his companies,
// all in one transaction that the window's save commits and its cancel rolls back.
class Tdm_USERJOGOK : public QObject {
    struct Parts;
    std::unique_ptr<Parts> d;

public:
    Tdm_USERJOGOK(db::Connection &systemDatabase, int userId, QObject *parent = nullptr);
    ~Tdm_USERJOGOK() override;

    db::Transaction &tr_USERJOGOK;
    db::TIBExtQuery &eds_USERJOGOK;
    db::TIBExtQuery &qry_USER_CEG;
    db::TIBExtQuery &qry_JOGSABLON;

    int UserId() const { return userId_; }
    // Opens the rights, the companies and the templates.
    void Open();
    // The rights as read now (EXECFUNC 1 allows; 0 or no value denies).
    QList<RightNode> Rights() const;
    // The state query: the stored value of one right.
    bool RightState(int jogId);
    // Not committed here. User 1's rights are never changed.
    void SetUserRight(int jogId, bool allowed);
    // Gives the user the template's values; a right the template lacks gets no value. Reopens
    // the rights.
    void ApplyTemplate(int templateId);
    // A new template named `name` with the user's present rights; its id.
    int AddTemplate(const QString &name);

    QList<CompanyAccess> Companies() const;
    // Replaces the user's company rows with the given companies (those that still exist).
    void SaveCompanies(const QList<int> &companyIds);

private:
    void refuseForAdmin() const;
    int userId_;
};

} // namespace vb
