/*
 * Builds the extra-data frames of the yearly settlement. Each year maps, through a registry of
 * factory functions, to a frame class whose constructor lists its editors, and Build turns that
 * list into labelled line editors inside one group box. Each editor entry carries member pointers
 * to a TKivaData getter and setter, so LoadFromData and SaveToData move values by looping over the
 * same list. CheckLimit warns while the text changes.
 */
#include "brenvik/forms/kiva_frame_more.h"

#include "brenvik/qor/qor_core.h"
#include "brenvik/qor/qor_messagebox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>

namespace brenvik {

namespace {

// One instantiation per frame class gives the plain function pointer that the registry stores.
template <typename F> Tframe_BASE_MORE *Make(QWidget *parent) { return new F(parent); }

} // namespace

TFrameMoreRegister &GetFrameMoreRegister()
{
    // The registry is filled once, on first use; years 2021-2023 share one layout and 2024-2025
    // the other, and RegisterMore adds to this same instance.
    static TFrameMoreRegister reg = [] {
        TFrameMoreRegister r;
        for (const char *y : {"2021", "2022", "2023"})
            r.Register(QLatin1String(y), &Make<Tframe_MORE_2021>);
        for (const char *y : {"2024", "2025"})
            r.Register(QLatin1String(y), &Make<Tframe_MORE_2024>);
        return r;
    }();
    return reg;
}

Tframe_BASE_MORE::Tframe_BASE_MORE(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // The group box stays empty until Build gives it a form layout; the stretch keeps the box at
    // the top.
    FGroup = new QGroupBox(QStringLiteral("Egyéb adatok az ÁNYK program felé (forint)"), this);
    FGroup->setObjectName(QStringLiteral("gb_KIVAMORE"));
    layout->addWidget(FGroup);
    layout->addStretch();
}

void Tframe_BASE_MORE::RegisterMore(TFrameMoreClass frameClass, quint32 year)
{
    GetFrameMoreRegister().Register(QString::number(year), frameClass);
}

TFrameMoreClass Tframe_BASE_MORE::GetMoreClass(quint32 year) { return GetFrameMoreRegister().GetItem(QString::number(year)); }

void Tframe_BASE_MORE::Build(const QList<TEditor> &editors)
{
    FEditors = editors;
    // Build is run once, from the derived constructor; FGroup gets its layout here.
    auto *form = new QFormLayout(FGroup);
    for (const TEditor &e : editors) {
        auto *edit = new QLineEdit(FGroup);
        edit->setObjectName(e.Name);
        edit->setAlignment(Qt::AlignRight);
        edit->setClearButtonEnabled(true);
        // Counts accept up to nine digits without a sign, amounts an optional minus and up to
        // fifteen digits; both accept empty text, which SaveToData stores as 0.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(e.Kind == TKind::Count ? QStringLiteral("\\d{0,9}") : QStringLiteral("-?\\d{0,15}")), edit));
        auto *label = new QLabel(e.Caption, FGroup);
        label->setWordWrap(true);
        label->setBuddy(edit);
        form->addRow(label, edit);
        const QString name = e.Name;
        // The name is copied into the lambda, so the check knows which editor changed.
        connect(edit, &QLineEdit::textChanged, this, [this, name](const QString &text) { CheckLimit(name, text); });
    }
}

// Warns only above the limit: 3 000 000 000 passes and 3 000 000 001 warns; 50 passes and 51
// warns. setText also emits textChanged, so a loaded value over the limit warns on load too.
void Tframe_BASE_MORE::CheckLimit(const QString &name, const QString &text) const
{
    // The limits concern the next tax year: the value stays, the clerk is only told.
    if (text.isEmpty())
        return;
    if (name == QLatin1String("ce_OSSZESBEVETEL") && text.toLongLong() > 3000000000LL)
        CreateMessageBox()->Warning(RevenueWarning);
    else if (name == QLatin1String("spe_STATLETSZAM") && text.toLongLong() > 50)
        CreateMessageBox()->Warning(HeadcountWarning);
}

// Editors are found by the object name Build gave them, which LoadFromData and SaveToData take
// from FEditors.
QLineEdit *Tframe_BASE_MORE::Editor(const QString &name) const { return findChild<QLineEdit *>(name); }

void Tframe_BASE_MORE::LoadFromData(const TKivaData &AData)
{
    for (const TEditor &e : FEditors)
        Editor(e.Name)->setText(QString::number((AData.*e.Get)()));
}

void Tframe_BASE_MORE::SaveToData(TKivaData &AData) const
{
    for (const TEditor &e : FEditors) {
        const QString text = Editor(e.Name)->text().trimmed();
        bool ok = true;
        // A lone minus sign, which the amount validator lets through, fails toLongLong and is
        // refused; the setters of the editors before the refused one have already run.
        const qint64 v = text.isEmpty() ? 0 : text.toLongLong(&ok);
        // A head count must fit the exchanged 32-bit figure; amounts are 64-bit (a revenue above
        // 2 147 483 647 forints is a real case).
        if (!ok || (e.Kind == TKind::Count && (v < 0 || v > std::numeric_limits<qint32>::max())))
            throw EArgumentOutOfRangeException(QStringLiteral("Hibás adat: „%1” (%2)").arg(text, e.Caption));
        (AData.*e.Set)(v);
    }
}

// Both layouts have the revenue editor.
QWidget *Tframe_BASE_MORE::GetFocusControl() const { return Editor(QStringLiteral("ce_OSSZESBEVETEL")); }

Tframe_MORE_2021::Tframe_MORE_2021(QWidget *parent) : Tframe_BASE_MORE(parent)
{
    Build({
        {"ce_OSSZESBEVETEL", "Az adózó adóévi összes bevétele", TKind::Currency, &TKivaData::OsszesBevetel, &TKivaData::SetOsszesBevetel},
        {"ce_ADOZASELOTTIEREDMENY", "Az adózó adóévi adózás elötti eredménye", TKind::Currency, &TKivaData::AdozasElottiEredmeny,
         &TKivaData::SetAdozasElottiEredmeny},
        {"spe_KEDVEZMENYEZETT", "Kedvezményezett foglalkoztatottak száma az adóévben", TKind::Count, &TKivaData::KedvezFoglSzam,
         &TKivaData::SetKedvezFoglSzam},
        {"spe_STATLETSZAM", "Átlagos statisztikai állományi létszám az adóévben", TKind::Count, &TKivaData::StatLetszam,
         &TKivaData::SetStatLetszam},
        {"ce_IMMATERIALIS", "tárgyi eszközök és immateriális javak mérleg szerinti együttes értéke az adóév végén", TKind::Currency,
         &TKivaData::EszkozErtek, &TKivaData::SetEszkozErtek},
    });
}

// The editors appear on the frame in this order.
Tframe_MORE_2024::Tframe_MORE_2024(QWidget *parent) : Tframe_BASE_MORE(parent)
{
    Build({
        {"ce_OSSZESBEVETEL", "Az adózó adóévi összes bevétele", TKind::Currency, &TKivaData::OsszesBevetel, &TKivaData::SetOsszesBevetel},
        {"ce_ADOZASELOTTIEREDMENY", "Az adózó adóévi adózás elötti eredménye", TKind::Currency, &TKivaData::AdozasElottiEredmeny,
         &TKivaData::SetAdozasElottiEredmeny},
        {"spe_KEDVEZMENYEZETT", "Kedvezményezett foglalkoztatottak száma az adóévben", TKind::Count, &TKivaData::KedvezFoglSzam,
         &TKivaData::SetKedvezFoglSzam},
        {"spe_KEDVFOGL_SN", "Szakképzettséget nem igénylő munkakörben fogl. száma", TKind::Count, &TKivaData::KedvezFoglSzam_SN,
         &TKivaData::SetKedvezFoglSzam_SN},
        {"spe_KEDVFOGL_ML", "Munkaerőpiacra lépők száma", TKind::Count, &TKivaData::KedvezFoglSzam_ML, &TKivaData::SetKedvezFoglSzam_ML},
        {"spe_KEDVFOGL_MV", "Megváltozott munkaképességű munkavállalók száma", TKind::Count, &TKivaData::KedvezFoglSzam_MV,
         &TKivaData::SetKedvezFoglSzam_MV},
        {"spe_KEDVFOGL_PHD", "Kutató foglalkoztatottak száma", TKind::Count, &TKivaData::KedvezFoglSzam_PHD, &TKivaData::SetKedvezFoglSzam_PHD},
        {"spe_KEDVFOGL_KUT", "K+F foglalkoztatottak száma", TKind::Count, &TKivaData::KedvezFoglSzam_KUT, &TKivaData::SetKedvezFoglSzam_KUT},
        {"spe_STATLETSZAM", "Átlagos statisztikai állományi létszám az adóévben", TKind::Count, &TKivaData::StatLetszam,
         &TKivaData::SetStatLetszam},
        {"ce_IMMATERIALIS", "tárgyi eszközök és immateriális javak mérleg szerinti együttes értéke az adóév végén", TKind::Currency,
         &TKivaData::EszkozErtek, &TKivaData::SetEszkozErtek},
    });
}

} // namespace brenvik
