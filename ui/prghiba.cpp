/*
 * Builds the program-fault register: a data module with one transaction, an editable dataset over
 * PRGHIBAK joined to the priority and fix-method names, and two lookup queries; a browse form that
 * lists the dataset; and a dialog that edits one record. The browse form opens the dataset and
 * both queries before BrowseCreate, so the grid and the dialog's lists have rows. The dialog fills
 * its combo boxes from the queries and loads the current record into its controls. After that,
 * every control change is written straight into the record, but only while the dataset is in edit
 * or insert state.
 */
#include "ui/prghiba.h"

#include "platform/db/ibextdataset.h"
#include "platform/db/transaction.h"
#include "ui/filteredit.h"
#include "ui/velmoradbgrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vb {

namespace {

// The join to PRIORITY is inner, so a fault whose priority row is missing would not be listed at
// all. JAVMOD is a left join because an unfixed fault has no fix method; its name is then null.
// Both name columns are called MEGNEVEZES in their tables, so the second is aliased to
// MEGNEVEZES1. The same text is reused below as RefreshSQL with a key filter added.
const char *const Select =
    "select P.PRGHIBA_ID, P.PRIORITY_ID, P.DATUM, PR.MEGNEVEZES, P.TARGY, P.JAVDATUM, J.MEGNEVEZES as MEGNEVEZES1,\n"
    "  P.LEIRAS, P.JAVMOD_ID, P.JAVLEIR\n"
    "from PRGHIBAK P\n"
    "  join PRIORITY PR on PR.PRIORITY_ID = P.PRIORITY_ID\n"
    "  left join JAVMOD J on J.JAVMOD_ID = P.JAVMOD_ID";

// Fixed faults: black text, the subject struck out.
class FixedFaultDelegate : public QStyledItemDelegate {
public:
    // The grid becomes the delegate's parent, and the delegate keeps the grid so that it can reach
    // the dataset behind each row.
    FixedFaultDelegate(TVelmoraDBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    // Fills the default style first, then looks up the row's JAVDATUM by the field's dataset
    // index. A null date means the fault is not fixed, and the default style is kept.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        db::TIBExtDataSet *ds = grid_->dataSet();
        const int fixedAt = ds->fieldByName(QStringLiteral("JAVDATUM")).index();
        if (ds->valueAt(index.row(), fixedAt).isNull())
            return;
        // Both normal and highlighted text are set to black, so a selected fixed row is drawn in
        // black as well.
        option->palette.setColor(QPalette::Text, Qt::black);
        option->palette.setColor(QPalette::HighlightedText, Qt::black);
        // Grid columns are not dataset field numbers, because hidden fields take no column;
        // datasetField maps one to the other and gives a negative value when no field matches.
        const int f = grid_->gridModel()->datasetField(index.column());
        if (f >= 0 && ds->field(f).FieldName == QLatin1String("TARGY"))
            option->font.setStrikeOut(true);
    }

private:
    TVelmoraDBGrid *grid_;
};

} // namespace

// The members are constructed in declaration order, so tr must stay first: the dataset and both
// queries are built over it.
struct Tdm_PRGHIBA::Parts {
    explicit Parts(db::Connection &c) : tr(c), eds(tr), priority(tr), javmod(tr) {}
    db::Transaction tr;
    db::TIBExtDataSet eds;
    db::TIBExtQuery priority;
    db::TIBExtQuery javmod;
};

// d is initialised before the four references because it is declared first, so each reference can
// bind to a member of Parts.
Tdm_PRGHIBA::Tdm_PRGHIBA(db::Connection &systemDatabase, QObject *parent)
    : QObject(parent), d(std::make_unique<Parts>(systemDatabase)), tr_PRGHIBA(d->tr), eds_PRGHIBA(d->eds),
      qry_PRIORITY(d->priority), qry_JAVMOD(d->javmod)
{
    setObjectName(QStringLiteral("dm_PRGHIBA"));
    eds_PRGHIBA.SelectSQL = QString::fromUtf8(Select);
    // Rereads a single row by its key, so the joined names (priority and fix method) come back
    // after a post. The test checks the priority name after an insert.
    eds_PRGHIBA.RefreshSQL = QString::fromUtf8(Select) + QStringLiteral("\nwhere P.PRGHIBA_ID = :PRGHIBA_ID");
    eds_PRGHIBA.InsertSQL = QStringLiteral(
        "insert into PRGHIBAK (PRGHIBA_ID, PRIORITY_ID, DATUM, TARGY, LEIRAS, JAVDATUM, JAVMOD_ID, JAVLEIR)\n"
        "values (:PRGHIBA_ID, :PRIORITY_ID, :DATUM, :TARGY, :LEIRAS, :JAVDATUM, :JAVMOD_ID, :JAVLEIR)");
    eds_PRGHIBA.ModifySQL = QStringLiteral(
        "update PRGHIBAK set PRIORITY_ID = :PRIORITY_ID, DATUM = :DATUM, TARGY = :TARGY, LEIRAS = :LEIRAS,\n"
        "  JAVDATUM = :JAVDATUM, JAVMOD_ID = :JAVMOD_ID, JAVLEIR = :JAVLEIR where PRGHIBA_ID = :OLD_PRGHIBA_ID");
    eds_PRGHIBA.DeleteSQL = QStringLiteral("delete from PRGHIBAK where PRGHIBA_ID = :OLD_PRGHIBA_ID");
    // New records take PRGHIBA_ID from GEN_PRGHIBA_ID. In the test the generator is set to 10, so
    // the first new fault gets 11.
    eds_PRGHIBA.setGenerator(QStringLiteral("PRGHIBA_ID"), QStringLiteral("GEN_PRGHIBA_ID"));
    // Every new record starts dated today. The dialog shows DATUM read-only, so this is where the
    // date comes from.
    eds_PRGHIBA.OnNewRecord = [](db::TIBExtDataSet &ds) { ds.fieldByName(QStringLiteral("DATUM")).setValue(QDate::currentDate()); };
    qry_PRIORITY.SelectSQL = QStringLiteral("select PRIORITY_ID, MEGNEVEZES from PRIORITY order by PRIORITY_ID");
    // Priorities are listed by id and fix methods by name; the dialog's combo boxes keep this
    // order.
    qry_JAVMOD.SelectSQL = QStringLiteral("select JAVMOD_ID, MEGNEVEZES from JAVMOD order by MEGNEVEZES");
    // Both queries fetch all rows, so recordCount covers every row when the dialog builds its
    // lists.
    qry_PRIORITY.FetchAllRecord = qry_JAVMOD.FetchAllRecord = true;
}

Tdm_PRGHIBA::~Tdm_PRGHIBA() = default;

Tfrm_PRGHIBA::Tfrm_PRGHIBA(Tdm_PRGHIBA *dm, QWidget *parent) : Tfrm_BASE_BROWSE(parent), dm_(dm)
{
    setWindowTitle(QStringLiteral("Programhibák"));
    AttachDataModule(dm);
    db::TIBExtDataSet &ds = dm->eds_PRGHIBA;
    // Fields are prepared before the dataset opens, so their visibility and labels can be set
    // here.
    ds.prepareFields();
    const QList<QPair<const char *, const char *>> shown = {{"DATUM", "Dátum"}, {"MEGNEVEZES", "Fontosság"},
                                                            {"TARGY", "Tárgy"}, {"JAVDATUM", "Jav. dátum"},
                                                            {"MEGNEVEZES1", "Jav, mód"}};
    // All fields are hidden first; then only the five listed below are shown, under their labels.
    // The five follow the select's column order.
    for (int i = 0; i < ds.fieldCount(); ++i)
        ds.field(i).Visible = false;
    for (const auto &[name, label] : shown) {
        db::TField &f = ds.fieldByName(QString::fromLatin1(name));
        f.Visible = true;
        f.DisplayLabel = QString::fromUtf8(label);
    }
    gr_BROWSE()->KeyField = QStringLiteral("PRGHIBA_ID");
    // In the joined select, MEGNEVEZES would not name the priority column on its own, so sorting
    // on it is rewritten to PR.MEGNEVEZES. The other sortable fields keep the expression they are
    // given.
    gr_BROWSE()->Sortablecolumns = {QStringLiteral("DATUM"), QStringLiteral("MEGNEVEZES"), QStringLiteral("JAVDATUM")};
    gr_BROWSE()->OnGetSortExpression = [](const QString &field, const QString &, QString &expression) {
        if (field == QLatin1String("MEGNEVEZES"))
            expression = QStringLiteral("PR.MEGNEVEZES");
    };
    // The dataset is opened before BrowseCreate. The lookup queries are opened here too, because
    // the dialog reads them when it is built.
    ds.open();
    dm->qry_PRIORITY.open();
    dm->qry_JAVMOD.open();
    BrowseCreate(&ds);
    gr_BROWSE()->setItemDelegate(new FixedFaultDelegate(gr_BROWSE()));
    // Filter fields for the browse: the priority name matches by prefix, the other three by
    // equality. The subject is the default filter field.
    bfe_FIELD()->setDisplayFields({{QStringLiteral("Dátum"), QStringLiteral("DATUM"), TCharcases::ecNormal, {}, 0, TFiltermethod::fmEqual},
                                   {QStringLiteral("Tárgy"), QStringLiteral("TARGY"), TCharcases::ecNormal, {}, 50, TFiltermethod::fmEqual},
                                   {QStringLiteral("Fontosság"), QStringLiteral("MEGNEVEZES"), TCharcases::ecNormal, {}, 30, TFiltermethod::fmStartingwith},
                                   {QStringLiteral("Jav. dátum"), QStringLiteral("JAVDATUM"), TCharcases::ecNormal, {}, 0, TFiltermethod::fmEqual}});
    bfe_FIELD()->setDefaultField(QStringLiteral("TARGY"));
    // The factory captures the data module, so every dialog edits the current record of this
    // form's dataset.
    setEditDialogClass([dm](QWidget *parent) { return new Tfrm_PRGHIBAMOD(dm, parent); });
}

Tfrm_PRGHIBAMOD::Tfrm_PRGHIBAMOD(Tdm_PRGHIBA *dm, QWidget *parent) : Tfrm_BASEDBDIALOG_SIMPLE(parent), dm_(dm)
{
    setWindowTitle(QStringLiteral("Programhiba"));
    auto *layout = new QVBoxLayout(ClientPanel());
    auto *report = new QGroupBox(QStringLiteral("HIBAJELENTSÉG"), ClientPanel());
    auto *rf = new QFormLayout(report);
    datum_ = new QDateEdit(report);
    datum_->setObjectName(QStringLiteral("de_DATUM"));
    // The report date is not edited here; a new record gets it from OnNewRecord.
    datum_->setReadOnly(true);
    priority_ = new QComboBox(report);
    priority_->setObjectName(QStringLiteral("lc_PRIORITY"));
    targy_ = new QLineEdit(report);
    targy_->setObjectName(QStringLiteral("ed_TARGY"));
    targy_->setMaxLength(50);
    leiras_ = new QPlainTextEdit(report);
    leiras_->setObjectName(QStringLiteral("mm_LEIRAS"));
    rf->addRow(QStringLiteral("Dátum"), datum_);
    rf->addRow(QStringLiteral("Fontosság"), priority_);
    rf->addRow(QStringLiteral("Tárgy"), targy_);
    rf->addRow(QStringLiteral("Leírás"), leiras_);
    auto *fix = new QGroupBox(QStringLiteral("JAVÍTÁS"), ClientPanel());
    auto *ff = new QFormLayout(fix);
    javdatum_ = new QDateEdit(fix);
    javdatum_->setObjectName(QStringLiteral("de_JAVDATUM"));
    // The minimum date stands for "no fix date": QDateEdit shows the special text, a blank,
    // whenever the date equals its minimum. The write-back and load below map that minimum to and
    // from null.
    javdatum_->setSpecialValueText(QStringLiteral(" "));
    javdatum_->setMinimumDate(QDate(1900, 1, 1));
    javmod_ = new QComboBox(fix);
    javmod_->setObjectName(QStringLiteral("lc_JAVMOD"));
    javleir_ = new QPlainTextEdit(fix);
    javleir_->setObjectName(QStringLiteral("mm_JAVLEIR"));
    ff->addRow(QStringLiteral("Dátum"), javdatum_);
    ff->addRow(QStringLiteral("Jav. módja"), javmod_);
    ff->addRow(QStringLiteral("Leírás"), javleir_);
    layout->addWidget(report);
    layout->addWidget(fix);
    // The priority list has no empty entry, since PRIORITY_ID is required.
    for (int i = 0; i < dm->qry_PRIORITY.recordCount(); ++i)
        priority_->addItem(dm->qry_PRIORITY.valueAt(i, 1).toString(), dm->qry_PRIORITY.valueAt(i, 0));
    // An empty first entry with null data lets the user choose no fix method. load falls back to
    // this entry when the stored id is not found.
    javmod_->addItem(QString(), QVariant());
    for (int i = 0; i < dm->qry_JAVMOD.recordCount(); ++i)
        javmod_->addItem(dm->qry_JAVMOD.valueAt(i, 1).toString(), dm->qry_JAVMOD.valueAt(i, 0));
    // The controls are loaded before the signals are connected, so filling them does not write
    // back into the record.
    load();
    // The controls write through to the record being edited.
    db::TIBExtDataSet &ds = dm_->eds_PRGHIBA;
    // Writes only in Edit or Insert state; a control change while the dataset is only browsing is
    // dropped.
    auto set = [&ds](const char *field, const QVariant &v) {
        if (ds.state() == db::DataSetState::Edit || ds.state() == db::DataSetState::Insert)
            ds.fieldByName(QString::fromLatin1(field)).setValue(v);
    };
    connect(priority_, &QComboBox::currentIndexChanged, this, [this, set] { set("PRIORITY_ID", priority_->currentData()); });
    connect(targy_, &QLineEdit::textChanged, this, [set](const QString &t) { set("TARGY", t); });
    connect(leiras_, &QPlainTextEdit::textChanged, this, [this, set] { set("LEIRAS", leiras_->toPlainText()); });
    connect(javdatum_, &QDateEdit::dateChanged, this, [this, set](const QDate &d) {
        set("JAVDATUM", d == javdatum_->minimumDate() ? QVariant() : QVariant(d));
    });
    connect(javmod_, &QComboBox::currentIndexChanged, this, [this, set] { set("JAVMOD_ID", javmod_->currentData()); });
    // An empty fix description is stored as null. TARGY and LEIRAS keep empty strings as they are.
    connect(javleir_, &QPlainTextEdit::textChanged, this, [this, set] {
        const QString t = javleir_->toPlainText();
        set("JAVLEIR", t.isEmpty() ? QVariant() : QVariant(t));
    });
}

// Copies the current record into the controls; it is called once, before the write-back signals
// exist.
void Tfrm_PRGHIBAMOD::load()
{
    db::TIBExtDataSet &ds = dm_->eds_PRGHIBA;
    datum_->setDate(ds.fieldByName(QStringLiteral("DATUM")).value().toDate());
    // If the stored priority is not in the list, findData gives -1 and no entry is selected.
    priority_->setCurrentIndex(priority_->findData(ds.fieldByName(QStringLiteral("PRIORITY_ID")).value()));
    targy_->setText(ds.fieldByName(QStringLiteral("TARGY")).asString());
    leiras_->setPlainText(ds.fieldByName(QStringLiteral("LEIRAS")).asString());
    const QVariant fixed = ds.fieldByName(QStringLiteral("JAVDATUM")).value();
    // A null fix date becomes the minimum date, which is shown as a blank.
    javdatum_->setDate(fixed.isNull() ? javdatum_->minimumDate() : fixed.toDate());
    // Both an unknown id and a null one give -1, and std::max turns that into 0, the empty entry.
    javmod_->setCurrentIndex(std::max(0, javmod_->findData(ds.fieldByName(QStringLiteral("JAVMOD_ID")).value())));
    javleir_->setPlainText(ds.fieldByName(QStringLiteral("JAVLEIR")).asString());
}

// ShowBrowse receives the form pointer and a factory. Each form the factory makes gets its own
// data module over the given connection.
void ShowPrgHibak(db::Connection &systemDatabase, QWidget *caller)
{
    QPointer<Tfrm_PRGHIBA> form;
    Tfrm_BASE_BROWSE::ShowBrowse(form, caller, {}, [&] { return new Tfrm_PRGHIBA(new Tdm_PRGHIBA(systemDatabase)); });
}

} // namespace vb
