#pragma once
// The users' windows: the list "Felhasználók", the record and password dialogs and the rights
// window with its templates and company access. The rules are in userrights.h.

#include "ui/basebrowse.h"
#include "ui/basedbdialog.h"
#include "ui/userrights.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vb::db {
class Connection;
}

namespace vb {

class Tfrm_USER : public Tfrm_BASE_BROWSE {
    Q_OBJECT
public:
    Tfrm_USER(Tdm_USER *dm, db::Connection &systemDatabase, QWidget *parent = nullptr);
    Tdm_USER *dm() const { return dm_; }

    void UpdateBrowseActions() override;
    // "&Jelszó": the current user's new password.
    void ChangePassword();
    // "Jogos&ultságok": the current user's rights window.
    void EditRights();

private:
    int currentUserId() const;
    Tdm_USER *dm_;
    db::Connection &systemDatabase_;
    QAction *password_ = nullptr;
    QAction *rights_ = nullptr;
};

class Tfrm_USERMOD : public Tfrm_BASEDBDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_USERMOD(Tdm_USER *dm, QWidget *parent = nullptr);

private:
    Tdm_USER *dm_;
    QLineEdit *nev_;
    QLineEdit *login_;
    QLineEdit *password_;
    QLineEdit *check_;
};

class Tfrm_USERPWDMOD : public Tfrm_BASEDBDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_USERPWDMOD(Tdm_USER *dm, QWidget *parent = nullptr);

private:
    QLineEdit *password_;
    QLineEdit *check_;
};

class Tfrm_USERJOGOK : public Tfrm_BASEDBDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_USERJOGOK(Tdm_USERJOGOK *dm, QWidget *parent = nullptr);

    // Rebuilds the tree from the data module and expands it.
    void FillTree();
    void FillTemplates();
    // A click on a node's state: its right the other way round, by the tree's rule.
    void ToggleRight(int jogId);
    // "Hozzáadás a sablonokhoz".
    void AddToTemplates();
    QTreeWidgetItem *NodeOf(int jogId) const;

private:
    void applyTemplate(int index);
    void showState(int jogId);

    Tdm_USERJOGOK *dm_;
    TRightsTree rights_;
    QComboBox *templates_;
    QTreeWidget *tree_;
    QListWidget *companies_;
    QHash<int, QTreeWidgetItem *> items_;
    bool filling_ = false;
};

void ShowUsers(db::Connection &systemDatabase, QWidget *caller = nullptr);
void ShowUserRights(db::Connection &systemDatabase, int userId, const QString &userName, QWidget *parent = nullptr);

} // namespace vb
