#pragma once
// The calculator's one-record table: one currency field per figure, named by its key, in
// definition order. Inputs are typed (or handed over); calculated fields are filled only by the
// calculate handler, which runs after every change of an input and clears them first, so a
// result the formulas do not set stays empty.

#include "brenvik/kiva_data.h"
#include "brenvik/qor/qor_core.h"
#include "brenvik/qor/qor_currency.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brenvik {

class EKivaFieldNotFound : public Exception {
public:
    explicit EKivaFieldNotFound(const QString &name) : Exception(QStringLiteral("Ismeretlen mező: „%1”").arg(name)) {}
};

struct TKivaField {
    QString Name;
    QString DisplayLabel;
    bool Calculated = false;
    bool Visible = true;
    std::optional<TqorCurrency> Value;
};

class TKivaTable : public TKivaDataSet {
public:
    enum class TState { Inactive, Browse, Insert, Edit };

    // Field layout: only while the table is closed.
    void Close();
    void ClearFields();
    void AddField(const QString &name, const QString &displayLabel, bool calculated);
    void Open();

    TState State() const { return FState; }
    bool HasRecord() const { return FHasRecord; }
    const QList<TKivaField> &Fields() const { return FFields; }
    // -1 when there is no such field; letter case is ignored.
    int FindField(const QString &name) const;
    void SetFieldVisible(const QString &name, bool visible);

    // EKivaFieldNotFound for a name that is not a field.
    std::optional<TqorCurrency> Value(const QString &name) const;
    // An empty field reads as 0.
    TqorCurrency AsCurrency(const QString &name) const;
    // An input outside the calculate handler: begins an edit (or the insert of the first
    // record), asks the validator, then recalculates. A calculated field: only from the
    // calculate handler.
    void SetAsCurrency(const QString &name, TqorCurrency value);
    void SetNull(const QString &name);

    void Edit();
    void Post();
    void Cancel();
    void Recalculate();

    // The formulas of the chosen year; they read and write fields by name.
    std::function<void(TKivaTable &)> OnCalcFields;
    // Refuses an input by raising; the value is not stored.
    std::function<void(const QString &name, TqorCurrency value)> OnValidate;

    // TKivaDataSet
    int FieldCount() const override { return static_cast<int>(FFields.size()); }
    QString FieldName(int index) const override { return FFields.at(index).Name; }
    qint64 FieldAsInteger(int index) const override;
    bool HasField(const QString &name) const override { return FindField(name) >= 0; }
    void Insert() override;
    void SetFieldAsInteger(const QString &name, qint64 value) override;

private:
    int FieldIndex(const QString &name) const;
    void RequireOpen() const;
    void BeginChange();

    QList<TKivaField> FFields;
    QList<TKivaField> FSaved; // the record as it was before an edit, for Cancel
    TState FState = TState::Inactive;
    bool FHasRecord = false;
    bool FInCalc = false;
};

} // namespace brenvik
