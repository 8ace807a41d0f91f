#pragma once
// The register of program faults kept in the system database: the list "Programhibák" and the
// record dialog "Programhiba". A fixed fault (one with a fix date) shows its subject struck out.

#include "ui/basebrowse.h"
#include "ui/basedbdialog.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace vb::db {
class Connection;
class TIBExtQuery;
class TIBExtDataSet;
class Transaction;
}

namespace vb {

// Its transaction works on the system database.
class Tdm_PRGHIBA : public QObject {
    struct Parts;
    std::unique_ptr<Parts> d;   // first: the names below refer into it

public:
    explicit Tdm_PRGHIBA(db::Connection &systemDatabase, QObject *parent = nullptr);
    ~Tdm_PRGHIBA() override;

    db::Transaction &tr_PRGHIBA;
    db::TIBExtDataSet &eds_PRGHIBA;
    db::TIBExtQuery &qry_PRIORITY;
    db::TIBExtQuery &qry_JAVMOD;
};

class Tfrm_PRGHIBA : public Tfrm_BASE_BROWSE {
    Q_OBJECT
public:
    explicit Tfrm_PRGHIBA(Tdm_PRGHIBA *dm, QWidget *parent = nullptr);
    Tdm_PRGHIBA *dm() const { return dm_; }

private:
    Tdm_PRGHIBA *dm_;
};

class Tfrm_PRGHIBAMOD : public Tfrm_BASEDBDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_PRGHIBAMOD(Tdm_PRGHIBA *dm, QWidget *parent = nullptr);

private:
    void load();
    Tdm_PRGHIBA *dm_;
    QDateEdit *datum_;
    QComboBox *priority_;
    QLineEdit *targy_;
    QPlainTextEdit *leiras_;
    QDateEdit *javdatum_;
    QComboBox *javmod_;
    QPlainTextEdit *javleir_;
};

void ShowPrgHibak(db::Connection &systemDatabase, QWidget *caller = nullptr);

} // namespace vb
