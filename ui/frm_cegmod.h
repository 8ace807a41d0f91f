#pragma once
// The company data dialog "Cég adatok megadása" over the company row of Tdm_CEG: a tabbed
// data-entry dialog whose controls write through to the row. The rules live in Tdm_CEG; the
// dialog only shows the row and turns clicks into calls. Secret fields never show the stored
// value: they say whether one is stored and take a new one.

#include "ui/basedbdialog.h"
#include "ui/frm_cegmod_binder.h"

#include <QHash>
#include <functional>

class QLineEdit;
class QTabWidget;

namespace vb {

class Tdm_CEG;
class Tdm_MAIN;
enum class TCompanySecret;

class Tfrm_CEGMOD : public Tfrm_BASEDBDIALOG_TABBED {
    Q_OBJECT
public:
    explicit Tfrm_CEGMOD(Tdm_CEG &dm, QWidget *parent = nullptr);
    ~Tfrm_CEGMOD() override;

    // Makes the next company data dialog open on its "NAV. OSZ." tab (once).
    static void RequestNavTab();

    bool Saved() const { return saved_; }
    void setSaved(bool saved) { saved_ = saved; }
    // Marks the tax number or the tax identifier as the required one, as the row now stands.
    void RefreshRequiredMarks();
    // Shows the row's values in the controls again.
    void LoadControls();
    // Writes what the focused control holds into the row (before a save).
    void StoreControls();

    QWidget *Tab(const QString &caption) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *page(const QString &caption);
    void buildGeneral();
    void buildMailingAddress();
    void buildAccounting();
    void buildOther();
    void buildPayroll();
    void buildCovid();
    void buildNav();
    void buildEmail();
    void applyYear();
    // A masked edit for a secret: empty, saying only whether a value is stored; what the user
    // types replaces it, the clear button removes it.
    QWidget *secret(QWidget *parent, TCompanySecret which, const QString &objectName);

    Tdm_CEG &dm_;
    TFieldBinder *binder_;
    QHash<QString, QWidget *> tabs_;
    QList<std::function<void()>> secretLoads_;
    QList<std::function<void()>> secretStores_;
    bool saved_ = false;
    bool opened_ = false;
};

// The company data entry of the main window's company-data action and of the company creation:
// the dialog on the open company's row; true when it was saved.
bool EditCompanyData(Tdm_MAIN &dm);

// The sites window over the open dialog's data module.
void ShowCompanySites(Tdm_CEG &dm, QWidget *parent = nullptr);

// Installs the town chooser window "Válasszon helységet" as the postal-code service's chooser
// (when none is installed yet).
void InstallHelysegChooser();

} // namespace vb
