/*
 * Builds the declaration's figure list and runs its formulas for every year that uses the shared
 * layout. LoadStandardDefinitions supplies every name that CalcStandard reads and writes. A year
 * can add its own lines after BERKOLTSEGKEDV through one callback, and can feed a deduction back
 * into the calculation through another. CalcStandard always fills the advance figures. If the
 * period is not the full year, it then zeroes the settlement figures and stops. In the full year
 * it derives two base limits, takes the larger, taxes it and subtracts the advance already paid.
 */
#include "brenvik/kiva_calculator_standard.h"

namespace brenvik {

namespace {

// These are short names for the definition list below. Advance covers every period but the year
// (0x1FFFE in the tests), and Full is the settlement mask.
constexpr TKIVAPeriods All(TKIVAPeriods::AllMask);
constexpr TKIVAPeriods Advance(TKIVAPeriods::AdvanceMask);
constexpr TKIVAPeriods Full(TKIVAPeriods::FullMask);
constexpr auto Input = TKIVAFieldType::kftNormal;
constexpr auto Semi = TKIVAFieldType::kftSemiCalculate;
constexpr auto Result = TKIVAFieldType::kftCalculated;

// Builds a definition from a caption alone, decoded from UTF-8 because the captions contain
// accented letters. The two leading strings are left empty, and summary defaults to false.
TKIVAFieldDefinition Figure(const char *caption, TKIVAPeriods periods, TKIVAFieldType type, bool summary = false)
{
    return TKIVAFieldDefinition(QString(), QString(), QString::fromUtf8(caption), periods, type, summary);
}

} // namespace

// Adds the shared lines in declaration order, and the tests check the resulting indices:
// KAPOTTOSZT is 6, KIVA is 25 and FIZETENDOKIVA is 27, for 28 lines in all.
void TKIVACalculatorStandard::LoadStandardDefinitions(const QString &taxCaption, const std::function<void()> &extraAfterPersonnel)
{
    AddDefinition("BERKOLTSEG", Figure("Bérköltség, ide értve a tag részére személyes közreműködésére tekintettel kifizetett juttatást", All, Input));
    AddDefinition("BERENKIVULI", Figure("Béren kívüli juttatások", All, Input));
    AddDefinition("BERENKIVULI_EGYES", Figure("Béren kívüli juttatásnak nem minősülő egyes meghatározott juttatások", All, Input));
    AddDefinition("SZOCHOK100", Figure("Az új Szociális hozzájárulási adótörvény alapján érvényesíthető 100%-os kedvezmények alapja", All, Input));
    AddDefinition("SZOCHOK50", Figure("Az új Szociális hozzájárulási adótörvény alapján érvényesíthető 50%-os kedvezmények alapja", All, Input));
    AddDefinition("BERKOLTSEGKEDV", Figure("Személy jelegű kifizetések csökkentve a kedvezményekkel", All, Semi));
    // The year's extra lines start at index 6 and shift every later line; 2022 adds ten here,
    // which gives 38.
    if (extraAfterPersonnel)
        extraAfterPersonnel();
    AddDefinition("KAPOTTOSZT", Figure("Kapott (járó) osztalék címén elszámolt bevétel", All, Input));
    AddDefinition("JOVAHAGYOTTOSZT", Figure("Jóváhagyott fizetendő osztalék (a kiva alanyiságot megelőző időszak eredménye, eredménytartaléka terhére jóváhagyott osztalék nélkül", All, Input));
    AddDefinition("KIVAE_ALAP", Figure("KIVA ELŐLEG alapja", Advance, Result, true));
    AddDefinition("KIVAE", Figure("KIVA ELŐLEG", Advance, Result, true));
    AddDefinition("TOKEKIVONAS", Figure("Tőkekivonás (különösen a jegyzett tőke leszállítás)", Full, Input));
    AddDefinition("TOKEBEVONAS", Figure("Tőkebevonás (különösen a jegyzett tőke emelés)", Full, Input));
    AddDefinition("PENZTARNOV", Figure("Pénztár értékének tárgyévi növekménye", Full, Input));
    AddDefinition("PENZTARCSOKK", Figure("Pénztár értékének tárgyévi csökkenése", Full, Input));
    AddDefinition("NEMVALLKOLTSEG", Figure("Nem a vállalkozási tevékenység érdekében felmerülő egyes költségek", Full, Input));
    AddDefinition("KULFOLDIJOV", Figure("Külföldön adóztatható jövedelem", Full, Input));
    AddDefinition("KAPCSOLTVALL", Figure("Kapcsolt vállalkozások között a szokásos piaci ár és az alkalmazott ügyleti érték különbsége", Full, Input));
    AddDefinition("TARGYEVIUJBERUH", Figure("Tárgyévi \"új\" beruházások értéke", Full, Input));
    AddDefinition("SZEMJELLEGKIF", Figure("Személyi jellegű kifizetések (figyelembe véve a kedvezményezett foglalkoztatott után érvényesíthető kedvezményeket)", Full, Semi));
    AddDefinition("SZEMJELLEGKIFMOD", Figure("A személyi jellegű kifizetéseken felüli adóalapmódosító tételek egyenlege", Full, Semi));
    AddDefinition("ELOZOELHATVESZT", Figure("A megelőző adóévekben keletkezett, még fel nem használt elhatárolt veszteség", Full, Input));
    AddDefinition("ELOZOUJBERUGAZELHATVESZT", Figure("A megelőző évek új beruházásaihoz kapcsolódó, korábban még fel nem használt elhatárolt veszteség", Full, Input));
    AddDefinition("ELHATAROLTVESZTMOD", Figure("Elhatárolt veszteség és adóalap-módosítók negatív egyenlegének érvényesíthetőségi határa (személyi jell. kifizetések, csökkentve az új beruházások tárgyévi és korábban fel nem használt értékével)", Full, Semi));
    AddDefinition("SZEMJELLEGKIFMODELHATVESZT", Figure("Személyi jellegű kifizetések és tárgyévi adóalap-módosítók egyenlege, csökkentve az elhatárolt veszteséggel", Full, Semi));
    AddDefinition("KIVA_ALAP", Figure("KIVA ALAP", Full, Result, true));
    // The tax line takes the caller's QString caption, which names the year's rate, so it is built
    // directly rather than through Figure.
    AddDefinition("KIVA", TKIVAFieldDefinition(QString(), QString(), taxCaption, Full, Result, true));
    AddDefinition("KIVAELOLEG", Figure("BEFIZETETT KIVA ELOLEG", Full, Input, true));
    AddDefinition("FIZETENDOKIVA", Figure("FIZETENDŐ VAGY VISSZAIGÉNYELHETŐ ADÓ", Full, Result, true));
}

void TKIVACalculatorStandard::CalcStandard(TKivaTable &t, int ratePercent,
                                           const std::function<TqorCurrency(TKivaTable &)> &fuelAllowance) const
{
    // The field names are plain ASCII, so QLatin1String is enough for the table lookups.
    auto v = [&t](const char *name) { return t.AsCurrency(QLatin1String(name)); };
    auto set = [&t](const char *name, TqorCurrency value) { t.SetAsCurrency(QLatin1String(name), value); };

    set("BERKOLTSEGKEDV", v("BERKOLTSEG") + v("BERENKIVULI") + v("BERENKIVULI_EGYES") - v("SZOCHOK100") - v("SZOCHOK50"));
    // The deduction is requested only after BERKOLTSEGKEDV has been stored, so a callback can read
    // it and cap the allowance by it. Without a callback, nothing is deducted.
    const TqorCurrency fuel = fuelAllowance ? fuelAllowance(t) : TqorCurrency();
    set("KIVAE_ALAP", NotNegative(v("BERKOLTSEGKEDV") - fuel + v("JOVAHAGYOTTOSZT") - v("KAPOTTOSZT")));
    set("KIVAE", v("KIVAE_ALAP").PercentHalfEven(ratePercent));

    // Outside the full year the settlement figures are set to zero, so none of them keeps a value
    // from an earlier settlement run.
    if (Period() != TKIVAPeriod::kpFull) {
        for (const char *name : {"SZEMJELLEGKIF", "SZEMJELLEGKIFMOD", "ELHATAROLTVESZTMOD", "SZEMJELLEGKIFMODELHATVESZT", "KIVA_ALAP", "KIVA"})
            set(name, TqorCurrency());
        return; // FIZETENDOKIVA stays empty: an advance has no settlement
    }

    set("SZEMJELLEGKIF", v("BERKOLTSEGKEDV") - fuel);
    set("SZEMJELLEGKIFMOD", v("TOKEKIVONAS") - v("TOKEBEVONAS") + v("JOVAHAGYOTTOSZT") - v("KAPOTTOSZT") + v("PENZTARNOV") -
                                v("PENZTARCSOKK") + v("NEMVALLKOLTSEG") - v("KULFOLDIJOV") + v("KAPCSOLTVALL"));
    set("ELHATAROLTVESZTMOD", NotNegative(v("SZEMJELLEGKIF") - v("TARGYEVIUJBERUH") - v("ELOZOUJBERUGAZELHATVESZT")));
    set("SZEMJELLEGKIFMODELHATVESZT", NotNegative(v("SZEMJELLEGKIFMOD") + v("SZEMJELLEGKIF") - v("ELOZOELHATVESZT")));
    set("KIVA_ALAP", std::max(v("ELHATAROLTVESZTMOD"), v("SZEMJELLEGKIFMODELHATVESZT")));
    set("KIVA", v("KIVA_ALAP").PercentHalfEven(ratePercent));
    set("FIZETENDOKIVA", v("KIVA") - v("KIVAELOLEG"));
}

} // namespace brenvik
