/*
 * Builds the company data dialog over Tdm_CEG's eds_CEG dataset. Each page is a form whose editors
 * come from a TFieldBinder bound to dataset fields, and whose lookups are filled from the data
 * module's queries and memory tables. Secrets named by TCompanySecret bypass the binder: they are
 * written through the data module only when typed or cleared, and their editors show only a
 * placeholder. Before a commit StoreControls pushes pending binder values and typed secrets, and
 * the commit runs through CompanyDialogTransaction. EditCompanyData puts the dataset into edit or
 * insert, runs the dialog modally and returns the form's saved state.
 */
#include "ui/frm_cegmod.h"

#include "app/appconfig.h"
#include "app/dm_ceg.h"
#include "app/dm_main.h"
#include "app/irsz.h"
#include "platform/db/ibextdataset.h"
#include "ui/frm_telephelyek.h"
#include "ui/ibextdialogdataset.h"
#include "ui/uierrors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vb {

namespace {

// Set by RequestNavTab and cleared by the first show of the next Tfrm_CEGMOD, which then opens the
// "NAV. OSZ." page. It lives at file scope, so the request carries over to a form built after the
// call.
bool navTabRequested = false;

// Builds key/text pairs from every record the query holds. The two column indexes are found by
// name once and then read by record index. The key keeps its variant type and the text is
// converted to a string.
TFieldBinder::LookupItems queryItems(db::TIBExtQuery &q, const QString &key, const QString &text)
{
    TFieldBinder::LookupItems items;
    const int k = q.fieldByName(key).index();
    const int t = q.fieldByName(text).index();
    for (int i = 0; i < q.recordCount(); ++i)
        items.append({q.valueAt(i, k), q.valueAt(i, t).toString()});
    return items;
}

// The same pairs taken from an in-memory lookup table, in the table's own order.
TFieldBinder::LookupItems memoryItems(const TLookupTable &table)
{
    TFieldBinder::LookupItems items;
    for (const TLookupItem &i : table)
        items.append({i.Key, i.Text});
    return items;
}

// The dialog's commit is the data module's: the company list and the company row in two phases.
class CompanyDialogTransaction : public IBExtDialogTransaction {
public:
    CompanyDialogTransaction(Tdm_CEG &dm, QObject *parent) : IBExtDialogTransaction(dm.tr_CEG, parent), dm_(dm) {}
    // Runs the data module's CommitSaved first and only then the transaction's own retaining
    // commit, keeping the two steps in that order.
    void commitRetaining() override
    {
        dm_.CommitSaved();
        IBExtDialogTransaction::commitRetaining();
    }

private:
    Tdm_CEG &dm_;
};

// The town choice: a small tool window over the towns of one postal code.
class Tfrm_HELYSEGVALASZT : public QDialog {
public:
    // Opens with the first town selected, so Enter or a double-click returns a town without any
    // further choice. The window is centred on its screen.
    explicit Tfrm_HELYSEGVALASZT(const QStringList &towns)
    {
        setObjectName(QStringLiteral("frm_HELYSEGVALASZT"));
        setWindowTitle(QStringLiteral("Válasszon helységet"));
        setWindowFlag(Qt::Tool);
        setFont(QFont(QStringLiteral("Arial"), 10));
        resize(200, 200);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("gr_HELYSEG"));
        list_->addItems(towns);
        list_->setCurrentRow(0);
        layout->addWidget(list_);
        connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
        if (QScreen *s = screen())
            move(s->geometry().center() - rect().center());
    }
    // Returns an empty string when there is no current item, for example with an empty town list.
    QString town() const { return list_->currentItem() ? list_->currentItem()->text() : QString(); }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Enter and Return accept with the current row; every other key goes to QDialog, where
        // Escape rejects.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            accept();
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    QListWidget *list_;
};

QFormLayout *form(QWidget *w)
{
    auto *f = new QFormLayout(w);
    // Fields stretch to the full row width whatever the platform style, since QFormLayout's
    // default growth policy depends on the style.
    f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return f;
}

// Puts several editors into one form row by reparenting each into a margin-less horizontal box,
// for example postal code and town.
QWidget *pair(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget(parent);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : widgets) {
        w->setParent(box);
        h->addWidget(w);
    }
    return box;
}

} // namespace

void InstallHelysegChooser()
{
    // Installs the town chooser only once; a chooser that is already set, wherever it came from,
    // is left in place.
    if (DefaultHelysegChooser())
        return;
    // Returns false on cancel and then leaves town unchanged; on accept, town becomes the selected
    // list row.
    DefaultHelysegChooser() = [](const QStringList &towns, QString &town) {
        Tfrm_HELYSEGVALASZT w(towns);
        if (w.exec() != QDialog::Accepted)
            return false;
        town = w.town();
        return true;
    };
}

// Only raises the flag; it takes effect at the next form's first show.
void Tfrm_CEGMOD::RequestNavTab() { navTabRequested = true; }

Tfrm_CEGMOD::Tfrm_CEGMOD(Tdm_CEG &dm, QWidget *parent)
    : Tfrm_BASEDBDIALOG_TABBED(parent), dm_(dm), binder_(new TFieldBinder(dm.eds_CEG, this))
{
    setObjectName(QStringLiteral("frm_CEGMOD"));
    setWindowTitle(QStringLiteral("Cég adatok megadása"));
    // The base dialog's default page is renamed and registered in tabs_, so Tab finds it like the
    // pages added later.
    pc_DBDIALOG()->setTabText(pc_DBDIALOG()->indexOf(ts_DEFAULTS()), QStringLiteral("Átalános"));
    tabs_.insert(QStringLiteral("Átalános"), ts_DEFAULTS());
    buildGeneral();
    buildMailingAddress();
    buildAccounting();
    buildOther();
    buildPayroll();
    buildCovid();
    buildNav();
    buildEmail();
    // Runs after every page is built, because it looks up pages and check boxes by caption and
    // object name.
    applyYear();
    // After every binder write the required marks are recomputed, so a write that changes
    // dm_.TaxNumberRequired() moves the mark between ADOSZAM and ADOAZONOSITO.
    binder_->AfterWrite = [this] { RefreshRequiredMarks(); };
    // Lets the data module bring the tax number into view: it switches to the general page and
    // focuses ed_ADOSZAM when that editor exists.
    dm_.OnFocusTaxNumber = [this] {
        pc_DBDIALOG()->setCurrentWidget(ts_DEFAULTS());
        if (QWidget *w = findChild<QWidget *>(QStringLiteral("ed_ADOSZAM")))
            w->setFocus();
    };

    auto *tr = new CompanyDialogTransaction(dm_, this);
    AddDataset(new IBExtDialogDataset(dm_.eds_CEG, *tr, this));
    // Pending field edits and typed secrets are stored before the commit starts.
    setOnBeforeCommit([this](Tfrm_CUSTOM_BASEDBDIALOG *, bool &) { StoreControls(); });
    setOnCommit([this](Tfrm_CUSTOM_BASEDBDIALOG *sender, DialogDataset *ds) {
        frm_CUSTOM_BASEDIALOGCommit(sender, ds);
        // saved_ records that a commit ran.
        saved_ = true;
    });
    // Fills the editors and secret placeholders after every page exists, so no editor is missed.
    LoadControls();
}

Tfrm_CEGMOD::~Tfrm_CEGMOD()
{
    // Clears the callback, which captures this form; in EditCompanyData the data module is
    // declared first and outlives the form.
    dm_.OnFocusTaxNumber = nullptr;
}

// Returns a null pointer for a caption that was never registered.
QWidget *Tfrm_CEGMOD::Tab(const QString &caption) const { return tabs_.value(caption); }

// Appends the page at the end of the tab widget, so the order of the build calls is the tab order.
QWidget *Tfrm_CEGMOD::page(const QString &caption)
{
    auto *w = new QWidget(pc_DBDIALOG());
    pc_DBDIALOG()->addTab(w, caption);
    tabs_.insert(caption, w);
    return w;
}

// Binder values first, then each secret's placeholder, then the required marks for the loaded row.
void Tfrm_CEGMOD::LoadControls()
{
    binder_->load();
    for (const auto &load : secretLoads_)
        load();
    RefreshRequiredMarks();
}

// The binder's pending values first, then each secret store; a store writes nothing unless its
// typed text is non-blank and modified.
void Tfrm_CEGMOD::StoreControls()
{
    binder_->storePending();
    for (const auto &store : secretStores_)
        store();
}

void Tfrm_CEGMOD::RefreshRequiredMarks()
{
    db::TIBExtDataSet &ds = dm_.eds_CEG;
    // Only in edit or insert state: the Required flags are set on the dataset fields themselves,
    // and outside those states nothing changes.
    if (ds.state() != db::DataSetState::Edit && ds.state() != db::DataSetState::Insert)
        return;
    // Exactly one of ADOSZAM and ADOAZONOSITO is required. When a tax number is required, ADOSZAM
    // becomes required and bold while ADOAZONOSITO becomes optional and plain; otherwise the other
    // way round.
    const bool taxNumber = dm_.TaxNumberRequired();
    ds.fieldByName(QStringLiteral("ADOSZAM")).Required = taxNumber;
    ds.fieldByName(QStringLiteral("ADOAZONOSITO")).Required = !taxNumber;
    // The editors are found by object name; one that cannot be found is skipped.
    for (const auto &[name, on] : {std::pair{"ed_ADOSZAM", taxNumber}, std::pair{"ed_ADOAZONOSITO", !taxNumber}})
        if (auto *e = findChild<QLineEdit *>(QLatin1String(name))) {
            e->setProperty("required", on);
            QFont f = e->font();
            f.setBold(on);
            e->setFont(f);
        }
}

void Tfrm_CEGMOD::buildGeneral()
{
    QWidget *p = ts_DEFAULTS();
    auto *f = form(p);
    f->addRow(QStringLiteral("Név"), binder_->text(p, QStringLiteral("NEV")));
    // The edit mask for each masked field comes from Tdm_CEG::EditMask by field name, as it does
    // for the other masked fields in this dialog.
    f->addRow(QStringLiteral("Adószám"), binder_->text(p, QStringLiteral("ADOSZAM"), Tdm_CEG::EditMask(QStringLiteral("ADOSZAM"))));
    f->addRow(QStringLiteral("Adóazonosító"), binder_->text(p, QStringLiteral("ADOAZONOSITO")));
    f->addRow(QStringLiteral("TB törzsszám"), binder_->text(p, QStringLiteral("TBSZAM")));
    f->addRow(QStringLiteral("TAJ szám"), binder_->text(p, QStringLiteral("TAJSZAM"), Tdm_CEG::EditMask(QStringLiteral("TAJSZAM"))));
    f->addRow(QStringLiteral("Folyószámlaszám (járulékazonosító)"), binder_->text(p, QStringLiteral("FOLYOSZAMLASZAM")));
    f->addRow(QStringLiteral("Közösségi adószám"), binder_->text(p, QStringLiteral("KOZOSSEGIADOSZAM")));
    f->addRow(QStringLiteral("Tevékenység"), binder_->text(p, QStringLiteral("TEVEKENYSEG")));
    f->addRow(QStringLiteral("KSH szám"), binder_->text(p, QStringLiteral("KSHSZAM")));
    f->addRow(QStringLiteral("Irsz / helység"), pair(p, {binder_->text(p, QStringLiteral("IRSZ")), binder_->text(p, QStringLiteral("HELYSEG"))}));
    f->addRow(QStringLiteral("Utca / közterület"), pair(p, {binder_->text(p, QStringLiteral("UTCA")), binder_->text(p, QStringLiteral("KOZTER"))}));
    f->addRow(QStringLiteral("Házszám / épület / lépcsőház / emelet / ajtó"),
              pair(p, {binder_->text(p, QStringLiteral("HAZSZAM")), binder_->text(p, QStringLiteral("EPULET")),
                       binder_->text(p, QStringLiteral("LEPCSOHAZ")), binder_->text(p, QStringLiteral("EMELET")),
                       binder_->text(p, QStringLiteral("AJTO"))}));
    f->addRow(QStringLiteral("Cégjegyzékszám"), binder_->text(p, QStringLiteral("CEGJEGYZEKSZAM"), Tdm_CEG::EditMask(QStringLiteral("CEGJEGYZEKSZAM"))));
    f->addRow(QStringLiteral("Alapítás éve"), binder_->text(p, QStringLiteral("ALAPITVA")));
    f->addRow(QStringLiteral("Cégbejegyzés dátuma"), binder_->date(p, QStringLiteral("CEGBEJEGYZES_DATUM")));
    f->addRow(QStringLiteral("Megszűnés dátuma"), binder_->date(p, QStringLiteral("CEGMEGSZUNES")));
    f->addRow(QStringLiteral("Bankszámlaszám"), binder_->text(p, QStringLiteral("BANKSZAMLASZAM")));
    // Lookup items are read from the query when the page is built.
    f->addRow(QStringLiteral("A bank megnevezése"),
              binder_->lookup(p, QStringLiteral("PENZINTEZET_ID"), queryItems(dm_.qry_PENZINTEZET, QStringLiteral("PENZINTEZET_ID"), QStringLiteral("NEV"))));
    f->addRow(QStringLiteral("Egbizt. pénztár"), binder_->lookup(p, QStringLiteral("MEP_ID"), queryItems(dm_.qry_MEP, QStringLiteral("MEP_ID"), QStringLiteral("MEGNEVEZES"))));
    auto *teaor = new QPushButton(QStringLiteral("&TEÁOR"), p);
    teaor->setObjectName(QStringLiteral("btn_TEAOR"));
    // The activity-code window belongs to the code tables; until it is there the button waits.
    teaor->setEnabled(false);
    auto *sites = new QPushButton(QStringLiteral("Tele&phelyek"), p);
    sites->setObjectName(QStringLiteral("btn_TELEPHELYEK"));
    // The sites window opens over the same data module, through runGuarded like the other
    // data-module actions in this dialog.
    connect(sites, &QPushButton::clicked, this, [this] { runGuarded([this] { ShowCompanySites(dm_, this); }); });
    f->addRow(QString(), pair(p, {teaor, sites}));
}

void Tfrm_CEGMOD::buildMailingAddress()
{
    QWidget *p = page(QStringLiteral("Levelezési cím"));
    auto *f = form(p);
    f->addRow(QStringLiteral("Irsz / helység"), pair(p, {binder_->text(p, QStringLiteral("L_IRSZ")), binder_->text(p, QStringLiteral("L_HELYSEG"))}));
    f->addRow(QStringLiteral("Utca / közterület"), pair(p, {binder_->text(p, QStringLiteral("L_UTCA")), binder_->text(p, QStringLiteral("L_KOZTER"))}));
    f->addRow(QStringLiteral("Házszám / épület / lépcsőház / emelet / ajtó"),
              pair(p, {binder_->text(p, QStringLiteral("L_HAZSZAM")), binder_->text(p, QStringLiteral("L_EPULET")),
                       binder_->text(p, QStringLiteral("L_LEPCSOHAZ")), binder_->text(p, QStringLiteral("L_EMELET")),
                       binder_->text(p, QStringLiteral("L_AJTO"))}));
}

void Tfrm_CEGMOD::buildAccounting()
{
    QWidget *p = page(QStringLiteral("Könyvelés"));
    auto *f = form(p);
    const std::pair<const char *, const char *> lookups[] = {{"KIFIZETOHELY", "Kifizetőhely"}, {"BEVALLASTIPUS", "Bevallás típusa"},
                                                             {"AFAFIZMOD", "Áfa fizetési módja"}, {"KONYVELESIFORMA", "Könyvelési forma"},
                                                             {"FOGLFORMA", "Foglalkoztatási forma:"}};
    db::TIBExtQuery *queries[] = {&dm_.qry_KIFIZETOHELY, &dm_.qry_BEVALLASTIPUS, &dm_.qry_AFAFIZMOD, &dm_.qry_KONYVELESIFORMA, &dm_.qry_FOGLFORMA};
    // The five lookups share one pattern: the name plus "_ID" is both the dataset field and the
    // query's key column, and the text comes from MEGNEVEZES. For example, KIFIZETOHELY gives
    // field KIFIZETOHELY_ID, read from qry_KIFIZETOHELY. Both arrays hold five entries in matching
    // order.
    for (int i = 0; i < 5; ++i) {
        const QString key = QLatin1String(lookups[i].first) + QStringLiteral("_ID");
        f->addRow(QString::fromUtf8(lookups[i].second), binder_->lookup(p, key, queryItems(*queries[i], key, QStringLiteral("MEGNEVEZES"))));
    }
    // A fixed two-item lookup: 1 shows KIVA, 0 shows KATA.
    f->addRow(QStringLiteral("Kisadózói forma:"), binder_->lookup(p, QStringLiteral("KIVA"), {{1, QStringLiteral("KIVA")}, {0, QStringLiteral("KATA")}}));
    auto *net = new QGroupBox(QStringLiteral("Nettó bérfeladás főkönyvi számai"), p);
    auto *nf = form(net);
    nf->addRow(QStringLiteral("Pénztár tartozik / követel"),
               pair(net, {binder_->text(net, QStringLiteral("KPNETTO_FKVSZT")), binder_->text(net, QStringLiteral("KPNETTO_FKVSZK"))}));
    nf->addRow(QStringLiteral("Utalás tartozik / követel"),
               pair(net, {binder_->text(net, QStringLiteral("UTNETTO_FKVSZT")), binder_->text(net, QStringLiteral("UTNETTO_FKVSZK"))}));
    f->addRow(net);
    const std::pair<const char *, const char *> flags[] = {
        {"ELTERO_BEV_HAT", "Eltérő bevallási határidő"}, {"KONYVELO_IRODA", "Könyvelő iroda"},
        {"KTGVETESISZERV", "Költségvetési szervezet"},
        {"M_E_V_TARTOZAS", "Mező-, erdő-, vadgazdálkodási vagy halászati ágazatba tartozás"}, {"TAKISZ", "MÁK körbe tartozás"}};
    // Captions are UTF-8 literals, hence fromUtf8; each flag becomes one check box bound to its
    // field.
    for (const auto &[field, caption] : flags)
        f->addRow(binder_->check(p, QLatin1String(field), QString::fromUtf8(caption)));
}

void Tfrm_CEGMOD::buildOther()
{
    QWidget *p = page(QStringLiteral("Egyéb"));
    auto *f = form(p);
    f->addRow(QStringLiteral("Ügyvezető"), binder_->text(p, QStringLiteral("UGYVEZETO")));
    f->addRow(QStringLiteral("Ügyintéző"), binder_->text(p, QStringLiteral("UGYINTEZO")));
    f->addRow(QStringLiteral("Cég ügyekben aláíró"), binder_->text(p, QStringLiteral("CEGALAIRO")));
    f->addRow(QStringLiteral("Bér ügyekben aláíró"), pair(p, {binder_->text(p, QStringLiteral("BERALAIRO")), binder_->text(p, QStringLiteral("BERALAIRO_EMAIL"))}));
    f->addRow(QStringLiteral("Telefon / fax"), pair(p, {binder_->text(p, QStringLiteral("TELEFON")), binder_->text(p, QStringLiteral("FAX"))}));
    f->addRow(QStringLiteral("Email"), binder_->text(p, QStringLiteral("EMAIL")));
    auto *provider = new QGroupBox(QStringLiteral("Adatszolgáltató"), p);
    auto *pf = form(provider);
    pf->addRow(QStringLiteral("Név"), binder_->text(provider, QStringLiteral("ASZ_NEV")));
    pf->addRow(QStringLiteral("Telefon"), binder_->text(provider, QStringLiteral("ASZ_TELEFON")));
    pf->addRow(QStringLiteral("E-mail"), binder_->text(provider, QStringLiteral("ASZ_EMAIL")));
    pf->addRow(QStringLiteral("Adószám"), binder_->text(provider, QStringLiteral("ASZ_ADOSZAM"), Tdm_CEG::EditMask(QStringLiteral("ASZ_ADOSZAM"))));
    f->addRow(provider);
    f->addRow(QStringLiteral("Jogelőd adószáma"), binder_->text(p, QStringLiteral("JOGELODADOSZAM"), Tdm_CEG::EditMask(QStringLiteral("JOGELODADOSZAM"))));
    f->addRow(QStringLiteral("Munkaerő-kölcsönző nyilvántartási száma"), binder_->text(p, QStringLiteral("MUNKEROKOLCSSZAM")));
    auto *foreign = new QGroupBox(QStringLiteral("Külföldi foglalkoztató"), p);
    auto *ff = form(foreign);
    ff->addRow(QStringLiteral("Név"), binder_->text(foreign, QStringLiteral("K_CEGNEV")));
    ff->addRow(QStringLiteral("Irsz / helység"), pair(foreign, {binder_->text(foreign, QStringLiteral("K_IRSZ")), binder_->text(foreign, QStringLiteral("K_HELYSEG"))}));
    ff->addRow(QStringLiteral("Utca"), binder_->text(foreign, QStringLiteral("K_UTCA")));
    // The foreign employer's country is stored in K_ORSZAG_ID, while its items are keyed by the
    // query's ORSZAG_ID column.
    ff->addRow(QStringLiteral("Ország"), binder_->lookup(foreign, QStringLiteral("K_ORSZAG_ID"), queryItems(dm_.qry_ORSZAGOK, QStringLiteral("ORSZAG_ID"), QStringLiteral("MEGNEVEZES"))));
    f->addRow(foreign);
    auto *notice = new QGroupBox(QStringLiteral("Hivatalból tett bejelentés (T1041)"), p);
    auto *hf = form(notice);
    // The reporter lookup is filled from the data module's in-memory table rather than from a
    // query.
    hf->addRow(QStringLiteral("Bejelentő"), binder_->lookup(notice, QStringLiteral("HIVBEJELENTKOD"), memoryItems(dm_.mem_HIVBEJELENT)));
    hf->addRow(QStringLiteral("Név"), binder_->text(notice, QStringLiteral("HIVBEJELENTNEV")));
    hf->addRow(QStringLiteral("Adószám"), binder_->text(notice, QStringLiteral("HIVBEJELENTADOSZAM"), Tdm_CEG::EditMask(QStringLiteral("HIVBEJELENTADOSZAM"))));
    f->addRow(notice);
}

void Tfrm_CEGMOD::buildPayroll()
{
    QWidget *p = page(QStringLiteral("Bérszámfejtés"));
    auto *f = form(p);
    f->addRow(QStringLiteral("Szakképzési hozzájárulás alapja"), binder_->lookup(p, QStringLiteral("SZAKKEPZESI_ALAP"), memoryItems(dm_.mem_SZAKKEPZESIALAP)));
    f->addRow(QStringLiteral("Napi alapbér számítása"), binder_->lookup(p, QStringLiteral("NAPIALAPBER"), memoryItems(dm_.mem_NAPIBERMODSZER)));
    f->addRow(QStringLiteral("Órabéresek pótlékszámítása"), binder_->lookup(p, QStringLiteral("ORABERES_POTLEKSZAMITAS"), memoryItems(dm_.mem_ORABERESPOTLEK)));
    f->addRow(QStringLiteral("Gyakorlati képzés"), binder_->lookup(p, QStringLiteral("NEMFOTEVGYAKORLATIKEPZES"), memoryItems(dm_.mem_NEMFOTEVGYAKROLAT), false));
    // Each flag becomes one bound check box; applyYear later finds KULONADOARANYOSIT by the object
    // name cb_KULONADOARANYOSIT.
    const std::pair<const char *, const char *> flags[] = {
        {"KULONADOARANYOSIT", "Különadó számításakor a járulék felső határ arányosítása."},
        {"FIZJEGYZEKPOTLEK", "Fizetési jegyzéken a pótlék mértékének megjelenítése"},
        {"KISVALLALKOZAS", "Kis- és középvállalkozásnak mínősülő"},
        {"KKVHOZZAJARULAS", "Az Szht. 2. § (1) bek. a)-g) pontjában nevesített, kis- és középvállalkozásnak minősülő hozzájárulásra kötelezett"},
        {"NONPROFITVALL", "Nonprofit gazdasági társaságnak minősülő"},
        {"UZEMANYAGSZOCHO", "Üzemanyag SZOCHO kedvezmény"},
        {"GARANTALTBERMIN", "Garantált bérminimum alkalmazása"},
        {"ATALANYADOZO", "Átalányadózó"}};
    for (const auto &[field, caption] : flags)
        f->addRow(binder_->check(p, QLatin1String(field), QString::fromUtf8(caption)));
    f->addRow(QStringLiteral("Költséghányad"), binder_->lookup(p, QStringLiteral("ATALANYADO_KLTS"), memoryItems(dm_.mem_ATALANYADOKLTS)));
    // Payday month and day share one row: a lookup for the month and a plain text field for the
    // day.
    f->addRow(QStringLiteral("Bér kifizetés"), pair(p, {binder_->lookup(p, QStringLiteral("KIFIZETES_HONAP"), memoryItems(dm_.mem_KIFIZETES)),
                                                       binder_->text(p, QStringLiteral("KIFIZETES_NAP"))}));
    f->addRow(QStringLiteral("Duális képzés kezdete"), binder_->date(p, QStringLiteral("DUALISKEPZES_KEZDETE")));
}

void Tfrm_CEGMOD::buildCovid()
{
    // Two group boxes, each pairing a "request the allowance" flag with an activity-code lookup.
    // applyYear shows the first flag only for the year 2020.
    QWidget *p = page(QStringLiteral("COVID"));
    auto *v = new QVBoxLayout(p);
    auto *spring = new QGroupBox(QStringLiteral("Vészhelyezeti ágazatba tartozás 61/2020 (III.23.) Korm. rendelet (2020.03 - 2020.06)"), p);
    spring->setObjectName(QStringLiteral("gb_COVID"));
    auto *sf = form(spring);
    sf->addRow(binder_->check(spring, QStringLiteral("COVID"), QStringLiteral("A kedvezmény figyelmbevételét kérem")));
    sf->addRow(QStringLiteral("TEÁOR"), binder_->lookup(spring, QStringLiteral("COVIDTESZOR"), memoryItems(dm_.mem_COVIDTESZOR)));
    auto *autumn = new QGroupBox(QStringLiteral("Vészhelyezeti ágazatba tartozás 485/2020 (XI.10.) Korm. rendelet (2020.11 - 2021.05) "), p);
    autumn->setObjectName(QStringLiteral("gb_COVID202011"));
    auto *af = form(autumn);
    af->addRow(binder_->check(autumn, QStringLiteral("COVID202011"), QStringLiteral("A kedvezmény figyelmbevételét kérem")));
    af->addRow(QStringLiteral("TEÁOR"), binder_->lookup(autumn, QStringLiteral("COVIDTESZOR202011"), memoryItems(dm_.mem_COVIDTESZOR202011)));
    v->addWidget(spring);
    v->addWidget(autumn);
    v->addStretch();
}

// Builds a password editor with Mutat and Töröl buttons for one secret. The stored value is never
// loaded into the editor; its placeholder only says whether a value exists. The placeholder is
// registered in secretLoads_ and the store in secretStores_, so LoadControls and StoreControls
// reach every secret built here.
QWidget *Tfrm_CEGMOD::secret(QWidget *parent, TCompanySecret which, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    auto *show = new QToolButton(parent);
    show->setObjectName(objectName + QStringLiteral("_SHOW"));
    show->setText(QStringLiteral("Mutat"));
    show->setCheckable(true);
    auto *clear = new QToolButton(parent);
    clear->setObjectName(objectName + QStringLiteral("_CLEAR"));
    clear->setText(QStringLiteral("Töröl"));
    // Shows or hides only what the user typed now: the stored value never comes back into view.
    connect(show, &QToolButton::toggled, edit, [edit](bool on) { edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    auto placeholder = [this, edit, which] {
        edit->setPlaceholderText(dm_.HasSecret(which) ? QStringLiteral("(tárolt érték – új értékhez írja be)") : QString());
    };
    // Writes only non-blank text the user changed, so blanking the field never erases a stored
    // secret; only Töröl does that. After a successful write the modified flag is reset, so
    // editingFinished and StoreControls do not write the same text twice.
    auto store = [this, edit, which, placeholder] {
        if (edit->text().trimmed().isEmpty() || !edit->isModified())
            return;
        if (runGuarded([&] { dm_.SetSecret(which, edit->text()); })) {
            edit->setModified(false);
            placeholder();
        }
    };
    // editingFinished also fires when focus leaves the field, so a typed secret is written through
    // the data module then, separate from the dialog's commit.
    connect(edit, &QLineEdit::editingFinished, this, store);
    secretStores_.append(store);
    // Clears the editor and writes an empty value immediately; the placeholder is refreshed even
    // when that write failed.
    connect(clear, &QToolButton::clicked, this, [this, edit, which, placeholder] {
        edit->clear();
        runGuarded([&] { dm_.SetSecret(which, QString()); });
        placeholder();
    });
    secretLoads_.append(placeholder);
    return pair(parent, {edit, show, clear});
}

void Tfrm_CEGMOD::buildNav()
{
    QWidget *p = page(QStringLiteral("NAV. OSZ."));
    auto *f = form(p);
    f->addRow(QStringLiteral("Felhasználó név"), binder_->text(p, QStringLiteral("NOI_USERNAME")));
    // Each secret editor gets its object name from here; the Mutat and Töröl buttons take the same
    // name with _SHOW and _CLEAR added.
    f->addRow(QStringLiteral("Jelszó"), secret(p, TCompanySecret::NoiPassword, QStringLiteral("ed_NOI_PASSWORD")));
    f->addRow(QStringLiteral("Aláíró kulcs"), secret(p, TCompanySecret::NoiSignKey, QStringLiteral("ed_NOI_SIGNKEY")));
    f->addRow(QStringLiteral("Csere kulcs"), secret(p, TCompanySecret::NoiExchangeKey, QStringLiteral("ed_NOI_EXCHANGEKEY")));
    auto *test = new QPushButton(QStringLiteral("Adatok tesztelése"), p);
    test->setObjectName(QStringLiteral("btn_NOITEST"));
    connect(test, &QPushButton::clicked, this, [this] {
        // Stores pending fields and typed secrets first, so the test uses what is on screen.
        StoreControls();
        runGuarded([this] { dm_.TestNoiSettings(); });
    });
    f->addRow(QString(), test);
    auto *portal = new QGroupBox(QStringLiteral("ÜGYFÉLKAPU +"), p);
    auto *gf = form(portal);
    // The authenticator seed is handled like the other secrets, entered in the portal group.
    gf->addRow(QStringLiteral("QR kód szövege"), secret(portal, TCompanySecret::AuthenticatorSeed, QStringLiteral("ed_QUELRICINIT")));
    f->addRow(portal);
}

void Tfrm_CEGMOD::buildEmail()
{
    QWidget *p = page(QStringLiteral("E-mail"));
    auto *f = form(p);
    f->addRow(QStringLiteral("Küldő e-mail cím:"), binder_->text(p, QStringLiteral("EMAIL_CIM")));
    f->addRow(QStringLiteral("Küldő neve:"), binder_->text(p, QStringLiteral("EMAIL_NEV")));
    f->addRow(QStringLiteral("Levelező szerver /port:"), pair(p, {binder_->text(p, QStringLiteral("EMAIL_SERVER")), binder_->text(p, QStringLiteral("EMAIL_PORT"))}));
    f->addRow(QStringLiteral("Titkosítás:"), binder_->lookup(p, QStringLiteral("EMAIL_SSL"), memoryItems(dm_.mem_SSL), false));
    f->addRow(QStringLiteral("Felhasználó azonosító:"), binder_->text(p, QStringLiteral("EMAIL_USERNAME")));
    f->addRow(QStringLiteral("Felhasználó jelszó:"), secret(p, TCompanySecret::EmailPassword, QStringLiteral("ed_EMAIL_PASSWORD")));
    f->addRow(QStringLiteral("Titkos másolat:"), binder_->text(p, QStringLiteral("EMAIL_BCC")));
    auto *test = new QPushButton(QStringLiteral("E-mail beállítások tesztelése"), p);
    test->setObjectName(QStringLiteral("btn_EMAILTEST"));
    connect(test, &QPushButton::clicked, this, [this] {
        // As with the NAV test, the e-mail test first stores what is on screen, including a typed
        // password.
        StoreControls();
        runGuarded([this] { dm_.TestEmailSettings(); });
    });
    f->addRow(QString(), test);
}

void Tfrm_CEGMOD::applyYear()
{
    // The company's year decides visibility. The payroll page is hidden for 2010 and 2011, the
    // KULONADOARANYOSIT box is shown only before 2010, and the COVID box only in 2020. So for 2009
    // the page and that box are visible, while for 2010 the page is hidden.
    const int year = AppConfig().Company.Year;
    const int payroll = pc_DBDIALOG()->indexOf(Tab(QStringLiteral("Bérszámfejtés")));
    pc_DBDIALOG()->setTabVisible(payroll, year != 2010 && year != 2011);
    // Check boxes that cannot be found by name are skipped.
    if (auto *w = findChild<QWidget *>(QStringLiteral("cb_KULONADOARANYOSIT")))
        w->setVisible(year < 2010);
    if (auto *w = findChild<QWidget *>(QStringLiteral("cb_COVID")))
        w->setVisible(year == 2020);
}

void Tfrm_CEGMOD::showEvent(QShowEvent *event)
{
    Tfrm_BASEDBDIALOG_TABBED::showEvent(event);
    // Only the first show acts, so hiding and showing the form again never switches the page.
    if (opened_)
        return;
    opened_ = true;
    // The request is cleared here, so it affects only this one form.
    if (navTabRequested) {
        navTabRequested = false;
        pc_DBDIALOG()->setCurrentWidget(Tab(QStringLiteral("NAV. OSZ.")));
    }
}

bool EditCompanyData(Tdm_MAIN &dm)
{
    InstallHelysegChooser();
    Tdm_CEG ceg(dm);
    // The dataset is put into edit or insert before the form exists, so the constructor's
    // LoadControls and required marks work on the row being edited.
    ceg.EditOrInsert();
    Tfrm_CEGMOD form(ceg);
    // The saved state is reset before the modal run; the function returns it whether the dialog
    // was accepted or cancelled.
    form.setSaved(false);
    form.RefreshRequiredMarks();
    form.exec();
    return form.Saved();
}

} // namespace vb
