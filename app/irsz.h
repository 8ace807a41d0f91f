#pragma once
// The postal-code service: the town of a postal code from the company database's IRANYITOSZAM,
// a choice when one code has several towns, and an offer to store a code and town pair the table
// does not know yet. Budapest codes (four characters starting with "1") are answered without the
// database and never stored.
//
// The service works on its own transaction, so its commits never touch the caller's edit. The
// choice goes through the chooser callback (the program installs the town window, a test a
// function); the question through uiServices().

#include <QString>
#include <QStringList>
#include <functional>

namespace vb {

namespace db {
class Connection;
}

class TIranyitoszam {
public:
    // Picks one of `towns` (in the table's order) into `town`; false when the user cancelled.
    using Chooser = std::function<bool(const QStringList &towns, QString &town)>;

    explicit TIranyitoszam(db::Connection &companyDb);

    // The town of a postal code; false (and an empty town) when none is known or the user
    // cancelled the choice among several.
    bool FindHelyseg(const QString &code, QString &town);
    // Asks "Ez az irányítószám nem található az adatbázisban!..." for a pair the table lacks and
    // stores it as entered unless the answer is No.
    void AddIfMissing(const QString &code, const QString &town);
    // The choice among the towns of the last FindHelyseg.
    bool ChooseHelyseg(QString &town);

    // The towns of the last look-up.
    const QStringList &Towns() const { return towns_; }
    // This object's chooser; when empty, the one of DefaultHelysegChooser().
    Chooser HelysegChooser;

    db::Connection &connection() const { return *db_; }

    static bool IsBudapestCode(const QString &code);

private:
    db::Connection *db_;
    QStringList towns_;
};

// The chooser every TIranyitoszam uses unless it has its own; empty until the windows install
// theirs, and then a code with several towns finds none.
TIranyitoszam::Chooser &DefaultHelysegChooser();

// The one postal-code object of the program, on the given company connection: made on first use
// and made again when the company connection is another one.
TIranyitoszam &GetIranyitoszam(db::Connection &companyDb);

inline const QString IrszMissingQuestion =
    QStringLiteral("Ez az irányítószám nem található az adatbázisban!\r\nFelvegyem ?");
inline const QString IrszMissingCaption = QStringLiteral("Irányítószám hiány");

} // namespace vb
