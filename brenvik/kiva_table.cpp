/*
 * A one-record edit cycle with formula recalculation. The field layout may change only while the
 * table is Inactive, and Open moves it to Browse. The first change of an input then Inserts the
 * record, and later changes Edit it; both snapshot the fields into FSaved, so that Post can keep
 * the change or Cancel can restore it. Every change of an input runs Recalculate, which clears the
 * calculated fields and calls OnCalcFields with FInCalc set. Only while that flag is set may
 * calculated fields be written.
 */
#include "brenvik/kiva_table.h"

namespace brenvik {

// Values and the record are dropped but the layout stays, so a later Open starts in Browse with no
// record.
void TKivaTable::Close()
{
    FState = TState::Inactive;
    FHasRecord = false;
    for (TKivaField &f : FFields)
        f.Value.reset();
}

void TKivaTable::ClearFields()
{
    if (FState != TState::Inactive)
        throw EInvalidOpException(QStringLiteral("A tábla nyitva van, a mezői nem módosíthatók."));
    FFields.clear();
}

// The duplicate check goes through FindField, so names differing only in letter case clash. A new
// field starts visible and empty.
void TKivaTable::AddField(const QString &name, const QString &displayLabel, bool calculated)
{
    if (FState != TState::Inactive)
        throw EInvalidOpException(QStringLiteral("A tábla nyitva van, a mezői nem módosíthatók."));
    if (FindField(name) >= 0)
        throw EInvalidOpException(QStringLiteral("A(z) „%1” mező már létezik.").arg(name));
    FFields.append({name, displayLabel, calculated, true, std::nullopt});
}

// Calling Open on a table that is already open keeps its current state, e.g. Edit.
void TKivaTable::Open()
{
    if (FState == TState::Inactive)
        FState = TState::Browse;
}

// Linear scan; the first case-insensitive match wins.
int TKivaTable::FindField(const QString &name) const
{
    for (int i = 0; i < FFields.size(); ++i) {
        if (FFields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TKivaTable::FieldIndex(const QString &name) const
{
    const int i = FindField(name);
    if (i < 0)
        throw EKivaFieldNotFound(name);
    return i;
}

// Allowed in any state; an unknown name raises through FieldIndex.
void TKivaTable::SetFieldVisible(const QString &name, bool visible) { FFields[FieldIndex(name)].Visible = visible; }

void TKivaTable::RequireOpen() const
{
    if (FState == TState::Inactive)
        throw EInvalidOpException(QStringLiteral("A tábla nincs megnyitva."));
}

std::optional<TqorCurrency> TKivaTable::Value(const QString &name) const { return FFields.at(FieldIndex(name)).Value; }

TqorCurrency TKivaTable::AsCurrency(const QString &name) const { return Value(name).value_or(TqorCurrency()); }

// In Insert or Edit nothing happens, so repeated changes keep the first snapshot. In Browse the
// table Edits the existing record or Inserts the first one, and an Inactive table raises.
void TKivaTable::BeginChange()
{
    RequireOpen();
    if (FState == TState::Browse) {
        if (FHasRecord)
            Edit();
        else
            Insert();
    }
}

// From inside the handler a calculated field is stored without validation or recalculation. An
// input first begins the change, so a value refused by OnValidate leaves the table in Insert or
// Edit with the old value; Cancel restores it.
void TKivaTable::SetAsCurrency(const QString &name, TqorCurrency value)
{
    const int i = FieldIndex(name);
    if (FFields[i].Calculated) {
        if (!FInCalc)
            throw EInvalidOpException(QStringLiteral("A(z) „%1” számított mező, nem írható.").arg(FFields[i].Name));
        FFields[i].Value = value;
        return;
    }
    BeginChange();
    if (OnValidate)
        OnValidate(FFields[i].Name, value);
    FFields[i].Value = value;
    Recalculate();
}

// Clearing an input is not passed to OnValidate.
void TKivaTable::SetNull(const QString &name)
{
    const int i = FieldIndex(name);
    if (FFields[i].Calculated && FInCalc) {
        FFields[i].Value.reset();
        return;
    }
    if (FFields[i].Calculated)
        throw EInvalidOpException(QStringLiteral("A(z) „%1” számított mező, nem írható.").arg(FFields[i].Name));
    BeginChange();
    FFields[i].Value.reset();
    Recalculate();
}

// The snapshot is taken before the values are emptied, so Cancel brings them back. Recalculate
// then lets the formulas fill their results from all-empty inputs.
void TKivaTable::Insert()
{
    RequireOpen();
    if (FHasRecord || FState != TState::Browse)
        throw EInvalidOpException(QStringLiteral("A táblában már van adat."));
    FSaved = FFields;
    for (TKivaField &f : FFields)
        f.Value.reset();
    FState = TState::Insert;
    Recalculate();
}

// Returns silently when already in Insert or Edit, so the first snapshot is kept.
void TKivaTable::Edit()
{
    RequireOpen();
    if (FState != TState::Browse)
        return;
    if (!FHasRecord)
        throw EInvalidOpException(QStringLiteral("A tábla üres."));
    FSaved = FFields;
    FState = TState::Edit;
}

// A last recalculation runs before the record is marked as kept; in Browse or Inactive this does
// nothing.
void TKivaTable::Post()
{
    if (FState != TState::Insert && FState != TState::Edit)
        return;
    Recalculate();
    FHasRecord = true;
    FState = TState::Browse;
    FSaved.clear();
}

// FSaved holds whole fields, so visibility changes made since the snapshot are undone too. After a
// cancelled Insert, HasRecord stays false.
void TKivaTable::Cancel()
{
    if (FState != TState::Insert && FState != TState::Edit)
        return;
    FFields = FSaved;
    FSaved.clear();
    FState = TState::Browse;
}

// The guard makes calls from inside the handler, and from a closed table, do nothing. Resetting
// FInCalc before rethrowing matters: left set, it would stop all later recalculation and let
// outside code write calculated fields.
void TKivaTable::Recalculate()
{
    if (FInCalc || FState == TState::Inactive)
        return;
    for (TKivaField &f : FFields) {
        if (f.Calculated)
            f.Value.reset();
    }
    if (!OnCalcFields)
        return;
    FInCalc = true;
    try {
        OnCalcFields(*this);
    } catch (...) {
        FInCalc = false;
        throw;
    }
    FInCalc = false;
}

// An empty field reads as 0; a set value is rounded to whole units by ToUnitsHalfEven.
qint64 TKivaTable::FieldAsInteger(int index) const
{
    const auto &v = FFields.at(index).Value;
    return v ? v->ToUnitsHalfEven() : 0;
}

// The range check runs first, so an out-of-range value raises even for a calculated field. Both
// ±MaxUnits themselves are accepted.
void TKivaTable::SetFieldAsInteger(const QString &name, qint64 value)
{
    if (value > TqorCurrency::MaxUnits || value < -TqorCurrency::MaxUnits)
        throw EArgumentOutOfRangeException(QStringLiteral("az érték túl nagy."));
    // A handed-over value of a result would be overwritten by the formulas at once.
    if (FFields[FieldIndex(name)].Calculated)
        return;
    SetAsCurrency(name, TqorCurrency::FromUnits(value));
}

} // namespace brenvik
