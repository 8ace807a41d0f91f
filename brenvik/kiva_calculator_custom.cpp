/*
 * Holds the part every year's calculator shares: period captions, the process-wide register of
 * years, period and column lookups, and building the table the year's formulas run over. Years are
 * found by their decimal text. BuildTable wires the table's calculation and validation to the
 * calculator's virtual methods.
 */
#include "brenvik/kiva_calculator_custom.h"

#include <algorithm>

namespace brenvik {

namespace {

// Indexed by period ordinal, so the order must follow TKIVAPeriod: the full year, four quarters,
// then twelve months.
const char *const PeriodCaptions[KIVAPeriodCount] = {
    "Elszámoló bevallás (teljes üzleti évre)",
    "I. negyedév", "II. negyedév", "III. negyedév", "IV. negyedév",
    "Január", "Február", "Máricus", "Április", "Május", "Június",
    "Július", "Augusztus", "Szeptember", "Október", "November", "December",
};

} // namespace

QString KIVAPeriodCaption(TKIVAPeriod period)
{
    return QString::fromUtf8(PeriodCaptions[static_cast<int>(period)]);
}

TKIVACalculatorRegister &TKIVACalculatorRegister::GetDefault()
{
    // Built once, on first use, with every built-in year; later registrations go into this same
    // instance.
    static TKIVACalculatorRegister instance = [] {
        TKIVACalculatorRegister reg;
        RegisterBuiltInKIVACalculators(reg);
        return reg;
    }();
    return instance;
}

void TCustomKIVACalculator::RegisterCalculator(TKIVACalculatorClass calculatorClass, quint32 year)
{
    TKIVACalculatorRegister::GetDefault().Register(QString::number(year), calculatorClass);
}

TKIVACalculatorClass TCustomKIVACalculator::GetKIVAClass(quint32 year)
{
    return TKIVACalculatorRegister::GetDefault().GetItem(QString::number(year));
}

void TCustomKIVACalculator::LoadKIVAClasses(QStringList &list)
{
    const TKIVACalculatorRegister &reg = TKIVACalculatorRegister::GetDefault();
    list.clear();
    for (int i = 0; i < reg.Count(); ++i)
        list.append(reg.GetKey(i));
    // Sorted by numeric value, so 2021 comes before 2025 whatever order the register keeps.
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return a.toUInt() < b.toUInt(); });
}

TKIVAPeriod TCustomKIVACalculator::GetPeriodByID(int id)
{
    if (id < 0 || id >= KIVAPeriodCount)
        throw EArgumentOutOfRangeException(QStringLiteral("Ismeretlen bevallási időszak: %1").arg(id));
    return static_cast<TKIVAPeriod>(id);
}

void TCustomKIVACalculator::LoadPeriods(QList<TKIVAPeriodItem> &list) const
{
    list.clear();
    const TKIVAPeriods periods = GetPeriods();
    for (int i = 0; i < KIVAPeriodCount; ++i) {
        const auto p = static_cast<TKIVAPeriod>(i);
        // Walking the ordinals keeps the enum order. A year with only the full mask gets one item,
        // the settlement caption with id 0.
        if (periods.Contains(p))
            list.append({KIVAPeriodCaption(p), i});
    }
}

bool TCustomKIVACalculator::IsColumnVisible(const QString &name) const
{
    TKIVAFieldDefinition d;
    // A name without a definition is never visible; otherwise it is visible only in the periods
    // its definition lists.
    return FDefinitions.TryGetValue(name, d) && d.Periods.Contains(FPeriod);
}

void TCustomKIVACalculator::ValidateInput(const QString &, TqorCurrency) const {}

void TCustomKIVACalculator::AddDefinition(const QString &key, const TKIVAFieldDefinition &definition)
{
    FDefinitions.AddOrSetValue(key, definition);
}

void TCustomKIVACalculator::BuildTable(TKivaTable &table) const
{
    table.Close();
    // The handlers are cleared before the fields change, so no calculation or check runs on a
    // half-built table.
    table.OnCalcFields = nullptr;
    table.OnValidate = nullptr;
    table.ClearFields();
    for (int i = 0; i < FDefinitions.Count(); ++i) {
        const TKIVAFieldDefinition d = FDefinitions.GetOrderItem(i);
        table.AddField(FDefinitions.GetOrderKey(i), d.Caption, d.FieldType != TKIVAFieldType::kftNormal);
    }
    // The handlers hold this, so the calculator must outlive the table's use of them.
    table.OnCalcFields = [this](TKivaTable &t) { DoCalc(t); };
    table.OnValidate = [this](const QString &name, TqorCurrency value) { ValidateInput(name, value); };
    table.Open();
}

} // namespace brenvik
