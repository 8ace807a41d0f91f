#pragma once
// What a year's small-business-tax calculator is: its periods, the definition of each figure,
// the abstract calculator and the register from the year's text to the year's calculator.
// A new year is one more calculator class and one more registration.

#include "brenvik/kiva_table.h"
#include "brenvik/qor/qor_collections.h"
#include "brenvik/qor/qor_registers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>

namespace brenvik {

// The ordinal is the period identifier and the exchange format's period code.
enum class TKIVAPeriod : uint8_t {
    kpFull, kpFirst, kpSecond, kpThird, kpFourth,
    kp1, kp2, kp3, kp4, kp5, kp6, kp7, kp8, kp9, kp10, kp11, kp12,
};
inline constexpr int KIVAPeriodCount = 17;

QString KIVAPeriodCaption(TKIVAPeriod period);

// Bit i is the period of ordinal i.
class TKIVAPeriods {
public:
    static constexpr uint32_t AllMask = 0x1FFFF;
    static constexpr uint32_t AdvanceMask = 0x1FFFE;
    static constexpr uint32_t FullMask = 0x1;

    constexpr TKIVAPeriods() = default;
    constexpr explicit TKIVAPeriods(uint32_t bits) : FBits(bits & AllMask) {}
    constexpr bool Contains(TKIVAPeriod p) const { return (FBits >> static_cast<int>(p)) & 1u; }
    constexpr uint32_t Bits() const { return FBits; }
    constexpr bool operator==(const TKIVAPeriods &) const = default;

private:
    uint32_t FBits = 0;
};

enum class TKIVAFieldType : uint8_t { kftHidden, kftNormal, kftSemiCalculate, kftCalculated };

struct TKIVAFieldDefinition {
    QString GroupName;
    QString GroupCaption;
    QString Caption;
    TKIVAFieldType FieldType = TKIVAFieldType::kftHidden;
    TKIVAPeriods Periods;
    bool Summary = false;

    TKIVAFieldDefinition() = default;
    TKIVAFieldDefinition(QString AGroupName, QString AGroupCaption, QString ACaption, TKIVAPeriods APeriods,
                         TKIVAFieldType AFieldType, bool ASummary)
        : GroupName(std::move(AGroupName)), GroupCaption(std::move(AGroupCaption)), Caption(std::move(ACaption)),
          FieldType(AFieldType), Periods(APeriods), Summary(ASummary)
    {
    }
};

// A caption with the period identifier it stands for, as a period list shows it.
using TKIVAPeriodItem = std::pair<QString, int>;

class TCustomKIVACalculator;

// The "class" of a year: makes a calculator with its definitions loaded.
using TKIVACalculatorClass = std::unique_ptr<TCustomKIVACalculator> (*)();

class TKIVACalculatorRegister : public TqorNameRegister<TKIVACalculatorClass> {
public:
    // The process-wide register with every built-in year registered.
    static TKIVACalculatorRegister &GetDefault();
};

class TCustomKIVACalculator {
public:
    virtual ~TCustomKIVACalculator() = default;

    // Makes a calculator of class C and loads its definitions (the constructor cannot call
    // the year's own LoadDefinitions).
    template <typename C> static std::unique_ptr<TCustomKIVACalculator> Create()
    {
        std::unique_ptr<TCustomKIVACalculator> c = std::make_unique<C>();
        c->LoadDefinitions();
        return c;
    }

    static void RegisterCalculator(TKIVACalculatorClass calculatorClass, quint32 year);
    // None (nullptr) when the year is not registered.
    static TKIVACalculatorClass GetKIVAClass(quint32 year);
    // The registered years, ascending.
    static void LoadKIVAClasses(QStringList &list);
    // EArgumentOutOfRangeException for an identifier outside 0..16.
    static TKIVAPeriod GetPeriodByID(int id);

    TKIVAPeriod Period() const { return FPeriod; }
    void SetPeriod(TKIVAPeriod p) { FPeriod = p; }
    const TqorOrderDictionary<QString, TKIVAFieldDefinition> &Definitions() const { return FDefinitions; }

    void LoadPeriods(QList<TKIVAPeriodItem> &list) const;
    virtual TKIVAPeriods GetPeriods() const = 0;
    virtual bool IsColumnVisible(const QString &name) const;
    // The year's formulas over the calculator's table.
    virtual void DoCalc(TKivaTable &dataSet) const = 0;
    // Refuses an input the year's rules do not allow; the base allows everything.
    virtual void ValidateInput(const QString &name, TqorCurrency value) const;

    // A fresh table of the definitions (calculated fields for every kind but kftNormal) with
    // this calculator's formulas and input checks, open and empty.
    void BuildTable(TKivaTable &table) const;

protected:
    virtual void LoadDefinitions() = 0;
    void AddDefinition(const QString &key, const TKIVAFieldDefinition &definition);

private:
    TKIVAPeriod FPeriod = TKIVAPeriod::kpFull;
    TqorOrderDictionary<QString, TKIVAFieldDefinition> FDefinitions;
};

// Registers every year the program knows; called once, when the default register is made.
void RegisterBuiltInKIVACalculators(TKIVACalculatorRegister &reg);

} // namespace brenvik
