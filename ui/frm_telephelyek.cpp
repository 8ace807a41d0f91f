/*
 * Lists the sites of the company data module in a grid with navigation, new, delete and edit
 * buttons, and edits one site in a modal form bound to the same dataset. New and edit put
 * eds_TELEPHELYEK into insert or edit state and open Tfrm_TELEPHELYMOD. That form binds the
 * address fields through a TFieldBinder and fills a fund lookup from qry_MEP. If the form is not
 * accepted, the pending change is cancelled. The Insert, Delete and Enter keys do the same as the
 * matching buttons.
 */
#include "ui/frm_telephelyek.h"

#include "app/appconfig.h"
#include "app/dm_ceg.h"
#include "platform/core/uiservices.h"
#include "platform/db/ibextdataset.h"
#include "ui/frm_cegmod.h"
#include "ui/frm_cegmod_binder.h"
#include "ui/ibextdialogdataset.h"
#include "ui/uierrors.h"
#include "ui/velmoradbgrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vb {

// The binder is bound to eds_TELEPHELYEK, which editModal's callers have already put into insert
// or edit state before this dialog is built.
Tfrm_TELEPHELYMOD::Tfrm_TELEPHELYMOD(Tdm_CEG &dm, QWidget *parent)
    : Tfrm_BASEDBDIALOG_SIMPLE(parent), dm_(dm), binder_(new TFieldBinder(dm.eds_TELEPHELYEK, this))
{
    setObjectName(QStringLiteral("frm_TELEPHELYMOD"));
    setWindowTitle(QStringLiteral("Telephely adatok"));
    QWidget *p = ClientPanel();
    auto *f = new QFormLayout(p);
    const std::pair<const char *, const char *> fields[] = {
        {"F_IRSZ", "Irsz"}, {"F_HELYSEG", "Helység"}, {"F_UTCA", "Utca"}, {"F_KOZTER", "Közter."},
        {"F_HAZSZAM", "Házszám"}, {"F_EPULET", "Épület"}, {"F_LEPCSOHAZ", "Lépcsőház"}, {"F_EMELET", "Emelet"},
        {"F_AJTO", "Ajtó"}, {"FOLYOSZAMLASZAM", "Folyószámlaszám (járulékazonosító)"}};
    // Each pair holds a field name and a caption; the captions hold accented UTF-8 text, so they
    // go through fromUtf8.
    for (const auto &[field, caption] : fields)
        f->addRow(QString::fromUtf8(caption), binder_->text(p, QLatin1String(field)));
    TFieldBinder::LookupItems funds;
    // The lookup items are built from every row of qry_MEP, pairing each MEP_ID value with its
    // MEGNEVEZES text.
    db::TIBExtQuery &mep = dm_.qry_MEP;
    for (int i = 0; i < mep.recordCount(); ++i)
        funds.append({mep.valueAt(i, mep.fieldByName(QStringLiteral("MEP_ID")).index()),
                      mep.valueAt(i, mep.fieldByName(QStringLiteral("MEGNEVEZES")).index()).toString()});
    f->addRow(QStringLiteral("Egbizt. pénztár"), binder_->lookup(p, QStringLiteral("MEP_ID"), funds));
    // The fund combo's enabled state is checked again after each binder write, and once more after
    // loading.
    binder_->AfterWrite = [this] { RefreshFund(); };
    // Before commit, edits the binder still holds are stored into the dataset, so the commit sees
    // them.
    setOnBeforeCommit([this](Tfrm_CUSTOM_BASEDBDIALOG *, bool &) { binder_->storePending(); });
    AddIBExtDataset(this, dm_.eds_TELEPHELYEK);
    binder_->load();
    RefreshFund();
}

void Tfrm_TELEPHELYMOD::RefreshFund()
{
    // The combo is looked up by the name lc_MEP_ID, and nothing happens if it is not found. It is
    // enabled exactly when the dataset's MEP_ID field is not read-only.
    if (auto *fund = findChild<QComboBox *>(QStringLiteral("lc_MEP_ID")))
        fund->setEnabled(!dm_.eds_TELEPHELYEK.fieldByName(QStringLiteral("MEP_ID")).ReadOnly);
}

Tfrm_TELEPHELY::Tfrm_TELEPHELY(Tdm_CEG &dm, QWidget *parent) : Tfrm_CUSTOM_BASE(parent), dm_(dm)
{
    setObjectName(QStringLiteral("frm_TELEPHELY"));
    setWindowTitle(QStringLiteral("Telephelyek"));
    const TUserConfig &user = AppConfig().User;
    // Esc closes the window only when the user configuration has EDIT_ESCTOCLOSE and its value is
    // true.
    setEscToClose(user.HasParam(QStringLiteral("EDIT_ESCTOCLOSE")) && user.GetBoolParam(QStringLiteral("EDIT_ESCTOCLOSE")));
    db::TIBExtDataSet &ds = dm_.eds_TELEPHELYEK;
    // These two fields are hidden from the grid through the dataset's field flags; the site dialog
    // still edits them.
    ds.fieldByName(QStringLiteral("FOLYOSZAMLASZAM")).Visible = false;
    ds.fieldByName(QStringLiteral("MEP_ID")).Visible = false;
    auto *layout = new QVBoxLayout(this);
    grid_ = new TVelmoraDBGrid(this);
    grid_->setObjectName(QStringLiteral("gr_TELEPHELY"));
    grid_->setDataSet(&ds);
    layout->addWidget(grid_);
    auto *bar = new QHBoxLayout;
    const std::pair<const char *, const char *> buttons[] = {{"btn_FIRST", "|<"}, {"btn_PRIOR", "<"}, {"btn_NEXT", ">"},
                                                             {"btn_LAST", ">|"}, {"btn_NEW", "Új"}, {"btn_DELETE", "Törlés"},
                                                             {"btn_EDIT", "Módosítás"}};
    // Each action matches its button by index, so both arrays must stay in the same order and keep
    // the loop's count of 7.
    const std::function<void()> actions[] = {[&ds] { ds.first(); }, [&ds] { ds.prior(); }, [&ds] { ds.next(); },
                                             [&ds] { ds.last(); }, [this] { NewSite(); }, [this] { DeleteSite(); },
                                             [this] { EditSite(); }};
    for (int i = 0; i < 7; ++i) {
        auto *b = new QPushButton(QString::fromUtf8(buttons[i].second), this);
        b->setObjectName(QLatin1String(buttons[i].first));
        b->setAutoDefault(false);
        // Each action is copied into its slot and run under runGuarded.
        connect(b, &QPushButton::clicked, this, [action = actions[i]] { runGuarded(action); });
        bar->addWidget(b);
    }
    layout->addLayout(bar);
    resize(640, 360);
}

void Tfrm_TELEPHELY::editModal()
{
    Tfrm_TELEPHELYMOD dialog(dm_, this);
    // Any result other than Accepted cancels the insert or edit the caller started, so a rejected
    // new site leaves no row behind.
    if (dialog.exec() != QDialog::Accepted)
        dm_.eds_TELEPHELYEK.cancel();
}

void Tfrm_TELEPHELY::NewSite()
{
    dm_.eds_TELEPHELYEK.insert();
    editModal();
}

void Tfrm_TELEPHELY::EditSite()
{
    // With no rows, edit does nothing, and so does delete below.
    if (dm_.eds_TELEPHELYEK.isEmpty())
        return;
    dm_.eds_TELEPHELYEK.edit();
    editModal();
}

void Tfrm_TELEPHELY::DeleteSite()
{
    if (dm_.eds_TELEPHELYEK.isEmpty())
        return;
    // The row is deleted only after the user confirms.
    if (uiServices().question(QStringLiteral("Valóban törölni akarja?"), QStringLiteral("Törlés")))
        dm_.eds_TELEPHELYEK.deleteRecord();
}

void Tfrm_TELEPHELY::DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled)
{
    switch (key) {
    case Qt::Key_Insert:
        // Insert, Delete and Return/Enter are marked handled and run guarded; every other key goes
        // to the base class.
        handled = true;
        runGuarded([this] { NewSite(); });
        return;
    case Qt::Key_Delete:
        handled = true;
        runGuarded([this] { DeleteSite(); });
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handled = true;
        runGuarded([this] { EditSite(); });
        return;
    default:
        Tfrm_CUSTOM_BASE::DoChildKey(key, shift, handled);
    }
}

void ShowCompanySites(Tdm_CEG &dm, QWidget *parent)
{
    // The form lives on the stack, and exec blocks until it closes.
    Tfrm_TELEPHELY form(dm, parent);
    form.exec();
}

} // namespace vb
