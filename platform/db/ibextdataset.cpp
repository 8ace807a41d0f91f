/*
 * Implements the editable dataset. Rows come from the select statement one fetch at a time into
 * rows_, each sized to all fields so calculated fields get slots after the columns. Reads go
 * through fieldValue, which picks the row OnCalcFields is filling, the edit buffer while editing,
 * or the current row. Writes fill the edit buffer, which post sends through the insert or modify
 * statement and then copies back into rows_. Moving the current row calls scrolled, which makes
 * every open detail re-open with the master's new values.
 */
#include "platform/db/ibextdataset.h"

#include "platform/db/toolkit.h"
#include "platform/db/transaction.h"

#include <ibase.h>

namespace vb::db {

namespace {

bool isEditing(DataSetState s) { return s == DataSetState::Edit || s == DataSetState::Insert; }

QVariant normalise(const TField &f, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    // A value is stored in the type the field reads back. For a Fixed field a Currency passes as
    // is and a string is parsed; anything else counts as whole units, so the integer 250 becomes
    // Currency::fromUnits(250).
    switch (f.DataType) {
    case FieldType::Fixed:
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v;
        if (v.metaType().id() == QMetaType::QString)
            return QVariant::fromValue(Currency::parse(v.toString().toStdString()));
        return QVariant::fromValue(Currency::fromUnits(v.toLongLong()));
    case FieldType::Integer:
        return qlonglong(v.toLongLong());
    case FieldType::Text:
    case FieldType::TextBlob:
        return v.toString();
    default:
        return v;
    }
}

} // namespace

QVariant TField::value() const { return ds_ ? ds_->fieldValue(*this) : QVariant(); }

void TField::setValue(const QVariant &v)
{
    if (!ds_)
        throw DbError(QStringLiteral("A(z) %1 mező nem tartozik adathalmazhoz.").arg(FieldName));
    ds_->setFieldValue(*this, v);
}

Currency TField::asCurrency() const
{
    const QVariant v = value();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return v.isNull() ? Currency() : Currency::fromUnits(v.toLongLong());
}

TIBExtDataSet::TIBExtDataSet(Transaction &transaction, QObject *parent) : QObject(parent), tr_(&transaction) {}

TIBExtDataSet::~TIBExtDataSet()
{
    // Leaves the master's detail list and clears each detail's master pointer, so neither side
    // keeps a pointer to this dataset once it is destroyed.
    setMaster(nullptr);
    for (TIBExtDataSet *d : details_)
        d->master_ = nullptr;
}

void TIBExtDataSet::setTransaction(Transaction &transaction)
{
    close();
    tr_ = &transaction;
}

void TIBExtDataSet::setParam(const QString &name, const QVariant &value)
{
    // Names are kept upper-cased, so lookups ignore case. setParam("ceg_id", 2) after
    // setParam("CEG_ID", 1) leaves one entry holding 2.
    const QString upper = name.toUpper();
    const int i = int(paramNames_.indexOf(upper));
    if (i < 0) {
        paramNames_ << upper;
        paramValues_ << value;
    } else {
        paramValues_[i] = value;
    }
}

QVariant TIBExtDataSet::param(const QString &name) const
{
    const int i = int(paramNames_.indexOf(name.toUpper()));
    return i < 0 ? QVariant() : paramValues_[i];
}

void TIBExtDataSet::setGenerator(const QString &fieldName, const QString &generatorName, int step)
{
    generatorField_ = fieldName;
    generatorName_ = generatorName;
    generatorStep_ = step;
}

TField &TIBExtDataSet::addCalculatedField(const QString &name, FieldType type)
{
    // Refused while open, because rows already fetched were sized to the old field count.
    if (active())
        throw DbError(QStringLiteral("Számított mezőt csak zárt adathalmazhoz lehet adni: %1").arg(name));
    auto f = std::make_unique<TField>();
    f->FieldName = name;
    f->DataType = type;
    f->Calculated = true;
    f->fromSelect_ = false;
    f->ds_ = this;
    f->index_ = int(fields_.size());
    fields_.push_back(std::move(f));
    return *fields_.back();
}

void TIBExtDataSet::setMaster(TIBExtDataSet *master)
{
    // Leaving the old master first means setting the same master twice keeps a single entry, and
    // nullptr just detaches.
    if (master_)
        std::erase(master_->details_, this);
    master_ = master;
    if (master_)
        master_->details_.push_back(this);
}

TField *TIBExtDataSet::findField(const QString &name)
{
    for (auto &f : fields_)
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField &TIBExtDataSet::fieldByName(const QString &name)
{
    if (TField *f = findField(name))
        return *f;
    throw DbError(QStringLiteral("Nincs ilyen mező: %1").arg(name));
}

void TIBExtDataSet::prepareFields()
{
    if (!select_ || select_->sql() != SelectSQL)
        select_ = std::make_unique<Statement>(*tr_, SelectSQL);
    readFields();
}

// Fields keep their flags, labels and hooks across re-opens; only columns the statement no
// longer has are dropped.
void TIBExtDataSet::readFields()
{
    // Builds the new list in column order, moving in the old field object of the same name
    // (compared with case), so references to it stay valid; moved-from slots become null, hence
    // the old checks. Fields ID, NEV and calculated SUM with a select now giving NEV, ID, VAROS
    // end as NEV, ID, a new VAROS, then SUM, indexed 0 to 3.
    std::vector<std::unique_ptr<TField>> fields;
    const int n = select_->columnCount();
    for (int i = 0; i < n; ++i) {
        const Column &c = select_->column(i);
        std::unique_ptr<TField> f;
        for (auto &old : fields_)
            if (old && old->fromSelect_ && old->FieldName == c.name)
                f = std::move(old);
        if (!f) {
            f = std::make_unique<TField>();
            f->FieldName = c.name;
            // Required is set only when the field is first created, from a non-nullable column
            // with a non-empty source field; later reads keep whatever the caller set.
            f->Required = !c.nullable && !c.field.isEmpty();
        }
        f->DataType = c.type;
        f->Size = c.size;
        f->Scale = c.scale;
        fields.push_back(std::move(f));
    }
    for (auto &old : fields_)
        if (old && !old->fromSelect_)
            fields.push_back(std::move(old));
    fields_ = std::move(fields);
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->ds_ = this;
        fields_[i]->index_ = int(i);
    }
}

void TIBExtDataSet::open()
{
    if (active())
        close();
    prepareFields();
    // A select parameter named like a master field takes the master's current value, or null while
    // the master is closed. Any other parameter takes its setParam value, null if never set.
    for (const QString &name : select_->paramNames()) {
        TField *mf = master_ ? master_->findField(name) : nullptr;
        if (mf)
            select_->setParam(name, master_->active() ? mf->value() : QVariant());
        else
            select_->setParam(name, param(name));
    }
    select_->open();
    allFetched_ = false;
    rows_.clear();
    // Only the first row is fetched here; the rest come on demand through moveTo, fetchMore or
    // last, unless FetchAllRecord asks for all of them now.
    fetchOne();
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    setState(DataSetState::Browse);
    if (FetchAllRecord)
        fetchAll();
    emit rowsReset();
    if (AfterOpen)
        AfterOpen(*this);
    scrolled();
}

void TIBExtDataSet::close()
{
    if (!active())
        return;
    if (select_)
        select_->close();
    rows_.clear();
    editRow_.clear();
    oldRow_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    allFetched_ = true;
    setState(DataSetState::Inactive);
    emit rowsReset();
    for (TIBExtDataSet *d : details_)
        d->close();
}

void TIBExtDataSet::setState(DataSetState s)
{
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged();
}

bool TIBExtDataSet::fetchOne()
{
    if (allFetched_ || !select_ || !select_->isOpen())
        return false;
    if (!select_->fetch()) {
        allFetched_ = true;
        select_->close();
        return false;
    }
    Row row = select_->row();
    // The statement row holds only the select's columns; resizing adds null slots for calculated
    // fields before OnCalcFields fills them.
    row.resize(int(fields_.size()));
    calc(row);
    rows_.push_back(std::move(row));
    const int i = int(rows_.size()) - 1;
    emit rowsFetched(i, i);
    return true;
}

void TIBExtDataSet::fetchAll()
{
    while (fetchOne()) {
    }
}

bool TIBExtDataSet::canFetchMore() const { return active() && !allFetched_; }

int TIBExtDataSet::fetchMore(int n)
{
    int got = 0;
    // Stops early at the end of the cursor, so fetchMore(50) with 20 rows left returns 20.
    while (got < n && fetchOne())
        ++got;
    return got;
}

void TIBExtDataSet::calc(Row &row)
{
    if (!OnCalcFields)
        return;
    // While the hook runs, every field reads and the calculated ones write this row.
    Row *saved = calcRow_;
    calcRow_ = &row;
    // The previous row pointer is restored on both paths, so a throwing hook leaves reads going to
    // the edit buffer or current row again.
    try {
        OnCalcFields(*this);
    } catch (...) {
        calcRow_ = saved;
        throw;
    }
    calcRow_ = saved;
}

QVariant TIBExtDataSet::fieldValue(const TField &f) const
{
    // Precedence: the row OnCalcFields is filling, then the edit buffer while editing or
    // inserting, then the current fetched row. An index past the row's end reads as null.
    if (calcRow_)
        return f.index_ < calcRow_->size() ? (*calcRow_)[f.index_] : QVariant();
    if (isEditing(state_))
        return f.index_ < editRow_.size() ? editRow_[f.index_] : QVariant();
    if (cur_ >= 0 && cur_ < int(rows_.size()))
        return f.index_ < rows_[size_t(cur_)].size() ? rows_[size_t(cur_)][f.index_] : QVariant();
    return QVariant();
}

QVariant TIBExtDataSet::valueAt(int row, int field) const
{
    if (row == cur_ && isEditing(state_))
        return field < editRow_.size() ? editRow_[field] : QVariant();
    if (row < 0 || row >= int(rows_.size()) || field < 0 || field >= rows_[size_t(row)].size())
        return QVariant();
    return rows_[size_t(row)][field];
}

void TIBExtDataSet::setFieldValue(TField &f, const QVariant &v)
{
    if (calcRow_) {
        // Inside OnCalcFields only calculated or added fields are written; writes to select
        // columns are silently dropped.
        if (f.Calculated || !f.fromSelect_)
            (*calcRow_)[f.index_] = normalise(f, v);
        return;
    }
    if (!isEditing(state_))
        throw DbError(QStringLiteral("Az adat nincs szerkesztés alatt, a(z) %1 mező nem módosítható.").arg(f.displayName()));
    const QVariant value = normalise(f, v);
    // Validation sees the normalised value; throwing here leaves the edit buffer unchanged.
    if (f.OnValidate)
        f.OnValidate(f, value);
    editRow_[f.index_] = value;
    if (f.OnChange)
        f.OnChange(f);
    calc(editRow_);
    emit rowChanged(cur_);
}

void TIBExtDataSet::scrolled()
{
    emit currentChanged(cur_);
    if (AfterScroll)
        AfterScroll(*this);
    for (TIBExtDataSet *d : details_)
        d->masterMoved();
}

void TIBExtDataSet::masterMoved()
{
    // A closed detail stays closed; only an open one re-reads with the master's new values.
    if (active())
        open();
}

bool TIBExtDataSet::moveTo(int i)
{
    if (isEditing(state_))
        post();
    // With 3 rows fetched, moveTo(5) fetches until index 5 exists or the cursor ends; if only 4
    // rows exist, it returns false and cur_ stays.
    while (i >= int(rows_.size()) && fetchOne()) {
    }
    if (i < 0 || i >= int(rows_.size()))
        return false;
    bof_ = i == 0;
    eof_ = false;
    if (i != cur_) {
        cur_ = i;
        scrolled();
    }
    return true;
}

void TIBExtDataSet::first()
{
    if (!moveTo(0))
        eof_ = bof_ = true;
}

void TIBExtDataSet::next()
{
    // Past the last row, cur_ stays on the last row and only eof_ is set.
    if (!moveTo(cur_ + 1))
        eof_ = true;
}

void TIBExtDataSet::prior()
{
    if (cur_ <= 0)
        bof_ = true;
    else
        moveTo(cur_ - 1);
}

void TIBExtDataSet::last()
{
    // Everything is fetched to find the true last row; on an empty dataset moveTo(-1) fails and
    // nothing moves.
    fetchAll();
    moveTo(int(rows_.size()) - 1);
}

void TIBExtDataSet::edit()
{
    checkEditable();
    if (isEditing(state_))
        return;
    if (!active())
        throw DbError(QStringLiteral("Az adathalmaz nincs megnyitva."));
    if (rows_.empty()) {
        insert();
        return;
    }
    // The lock raises on failure, so a failed lock throws before the edit begins.
    if (ProtectedEdit)
        LockRecord(true);
    if (BeforeEdit)
        BeforeEdit(*this);
    editRow_ = rows_[size_t(cur_)];
    oldRow_ = editRow_;
    setState(DataSetState::Edit);
    if (AfterEdit)
        AfterEdit(*this);
}

void TIBExtDataSet::insert()
{
    checkEditable();
    if (!active())
        throw DbError(QStringLiteral("Az adathalmaz nincs megnyitva."));
    if (isEditing(state_))
        post();
    if (BeforeInsert)
        BeforeInsert(*this);
    // The new row goes in before the current one, or at 0 when there is none. rows_ holds a blank
    // placeholder there until post copies the edit buffer in.
    const int pos = cur_ < 0 ? 0 : cur_;
    rows_.insert(rows_.begin() + pos, Row(int(fields_.size())));
    cur_ = pos;
    editRow_ = Row(int(fields_.size()));
    oldRow_ = editRow_;
    setState(DataSetState::Insert);
    emit rowInserted(pos);
    // scrolled runs before OnNewRecord, so details re-open while the master's fields still read
    // the blank edit buffer.
    scrolled();
    if (OnNewRecord)
        OnNewRecord(*this);
    calc(editRow_);
    if (AfterInsert)
        AfterInsert(*this);
}

void TIBExtDataSet::append()
{
    checkEditable();
    if (isEditing(state_))
        post();
    // All rows are fetched so the appended row follows the true last one: with 10 rows, cur_
    // becomes 10 and insert places the new row at index 10.
    fetchAll();
    cur_ = int(rows_.size());
    insert();
}

void TIBExtDataSet::bindFromRecord(Statement &st, const Row &current, const Row &old) const
{
    // OLD_X binds field X from old, while NEW_X and a plain X bind from current;
    // IBX_INTERNAL_DBKEY binds the DB_KEY field. A parameter with no matching field is left
    // unbound.
    for (const QString &name : st.paramNames()) {
        const Row *source = &current;
        QString fieldName = name;
        if (name.startsWith(QLatin1String("OLD_"))) {
            source = &old;
            fieldName = name.mid(4);
        } else if (name.startsWith(QLatin1String("NEW_"))) {
            fieldName = name.mid(4);
        }
        if (name == QLatin1String("IBX_INTERNAL_DBKEY"))
            fieldName = QStringLiteral("DB_KEY");
        for (const auto &f : fields_) {
            if (f->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
                st.setParam(name, f->index_ < source->size() ? (*source)[f->index_] : QVariant());
                break;
            }
        }
    }
}

void TIBExtDataSet::checkRequired()
{
    if (OnBeforeCheckrequired)
        OnBeforeCheckrequired(*this);
    for (const auto &f : fields_) {
        // Only editable select columns are checked, after the hook has had the chance to change
        // Required flags; calculated and read-only fields never stop a post.
        if (f->Required && !f->ReadOnly && !f->Calculated && f->fromSelect_ && editRow_[f->index_].isNull())
            throw ERequiredException(QStringLiteral("A mezőt '%1' kötelező kitölteni").arg(f->displayName()));
    }
}

void TIBExtDataSet::post()
{
    if (!isEditing(state_))
        return;
    const bool inserting = state_ == DataSetState::Insert;
    if (BeforePost)
        BeforePost(*this);
    // The generator fills the key only on insert and only while it is null, before the required
    // check, so a generated key passes it.
    if (inserting && !generatorName_.isEmpty()) {
        TField &key = fieldByName(generatorField_);
        if (editRow_[key.index_].isNull())
            editRow_[key.index_] = qlonglong(NextGeneratorValue(*tr_, generatorName_, generatorStep_));
    }
    checkRequired();
    const QString sql = inserting ? InsertSQL : ModifySQL;
    // This throw, like a failing execute, happens while the state is still Edit or Insert, so the
    // edit buffer survives for another try.
    if (sql.trimmed().isEmpty())
        throw DbError(inserting ? QStringLiteral("Az adatot nem lehet rögzíteni, mert az \"Insert SQL\" nincs megadva!")
                                : QStringLiteral("Az adatot nem lehet módosítani, mert az \"Update SQL\" nincs megadva!"));
    Statement st(*tr_, sql);
    bindFromRecord(st, editRow_, oldRow_);
    st.execute();
    if (!RefreshSQL.trimmed().isEmpty()) {
        Statement r(*tr_, RefreshSQL);
        // The re-read binds the posted values as both new and old, so OLD_ parameters of the
        // refresh statement see the key just written.
        bindFromRecord(r, editRow_, editRow_);
        r.open();
        if (r.fetch()) {
            for (int i = 0; i < r.columnCount(); ++i)
                if (TField *f = findField(r.column(i).name); f && f->fromSelect_)
                    editRow_[f->index_] = r.value(i);
        }
        r.close();
    }
    calc(editRow_);
    rows_[size_t(cur_)] = editRow_;
    editRow_.clear();
    oldRow_.clear();
    setState(DataSetState::Browse);
    emit rowChanged(cur_);
    if (AfterPost)
        AfterPost(*this);
    if (AutoCommit)
        tr_->commitRetaining();
    // After an insert, details re-open, since the master row now holds its stored values such as a
    // generated key.
    if (inserting)
        for (TIBExtDataSet *d : details_)
            d->masterMoved();
}

void TIBExtDataSet::cancel()
{
    if (!isEditing(state_))
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool inserting = state_ == DataSetState::Insert;
    editRow_.clear();
    oldRow_.clear();
    setState(DataSetState::Browse);
    // A cancelled insert removes its placeholder row. cur_ then clamps to the new last row, so
    // cancelling the only row leaves cur_ at -1.
    if (inserting) {
        const int removed = cur_;
        rows_.erase(rows_.begin() + removed);
        emit rowRemoved(removed);
        cur_ = std::min(cur_, int(rows_.size()) - 1);
        scrolled();
    } else {
        emit rowChanged(cur_);
    }
    if (AfterCancel)
        AfterCancel(*this);
}

void TIBExtDataSet::deleteRecord()
{
    checkEditable();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataSetState::Edit)
        post();
    if (rows_.empty())
        throw DbError(QStringLiteral("Nincs törölhető adat."));
    if (ProtectedEdit)
        LockRecord(true);
    if (BeforeDelete)
        BeforeDelete(*this);
    if (DeleteSQL.trimmed().isEmpty())
        throw DbError(QStringLiteral("Az adatot nem lehet törölni, mert a \"Delete SQL\" nincs megadva!"));
    Statement st(*tr_, DeleteSQL);
    // The row is copied before erasing, so its values serve both plain and OLD_ parameters.
    const Row row = rows_[size_t(cur_)];
    bindFromRecord(st, row, row);
    st.execute();
    const int removed = cur_;
    rows_.erase(rows_.begin() + removed);
    emit rowRemoved(removed);
    // Deleting the last of 5 rows (cur_ 4) leaves cur_ at 3; deleting the only row leaves -1, with
    // eof_ set.
    cur_ = std::min(cur_, int(rows_.size()) - 1);
    eof_ = rows_.empty();
    if (AfterDelete)
        AfterDelete(*this);
    if (AutoCommit)
        tr_->commitRetaining();
    scrolled();
}

void TIBExtDataSet::refresh()
{
    if (isEditing(state_))
        post();
    if (!active())
        return;
    // Without a refresh statement, the whole dataset is re-opened and moved back to the old index,
    // fetching up to it; index 0 needs no move since open lands there.
    if (RefreshSQL.trimmed().isEmpty() || rows_.empty()) {
        const int at = cur_;
        open();
        if (at > 0)
            moveTo(at);
        return;
    }
    Statement r(*tr_, RefreshSQL);
    const Row row = rows_[size_t(cur_)];
    bindFromRecord(r, row, row);
    r.open();
    if (!r.fetch()) {
        // Another client deleted the row meanwhile.
        const int removed = cur_;
        rows_.erase(rows_.begin() + removed);
        emit rowRemoved(removed);
        cur_ = std::min(cur_, int(rows_.size()) - 1);
        scrolled();
        return;
    }
    Row &target = rows_[size_t(cur_)];
    for (int i = 0; i < r.columnCount(); ++i)
        if (TField *f = findField(r.column(i).name); f && f->fromSelect_)
            target[f->index_] = r.value(i);
    calc(target);
    emit rowChanged(cur_);
}

TLockStatus TIBExtDataSet::LockRecord(bool raiseOnFailure)
{
    if (ModifySQL.trimmed().isEmpty())
        throw DbError(QStringLiteral("Az adatot nem lehet zárolni, mert az \"Update SQL\" nincs megadava!"));
    if (cur_ < 0 || rows_.empty())
        return TLockStatus::lsNotExist;
    // LockSQL lines are joined into one statement. Without them, the modify statement, bound to
    // the unchanged stored row, serves as the lock.
    Statement st(*tr_, LockSQL.isEmpty() ? ModifySQL : LockSQL.join(QLatin1Char('\n')));
    const Row row = rows_[size_t(cur_)];
    bindFromRecord(st, row, row);
    for (;;) {
        TLockStatus status;
        try {
            const qint64 n = st.execute();
            // The affected-row count decides: 1 is success, 0 means the row is gone, and more than
            // 1 means the statement hits several rows.
            status = n == 1 ? TLockStatus::lsSuccess : n == 0 ? TLockStatus::lsNotExist : TLockStatus::lsMultiply;
        } catch (const DbError &e) {
            // Another transaction holding the row is the "being edited" case; a true deadlock
            // has its own text; anything else (rights, constraints, a lost link) is no lock
            // outcome and keeps its own message.
            if (e.hasCode(isc_update_conflict) || e.hasCode(isc_lock_conflict))
                status = TLockStatus::lsUnknownError;
            else if (e.hasCode(isc_deadlock))
                status = TLockStatus::lsDeadLock;
            else
                throw;
        }
        if (status == TLockStatus::lsSuccess || !raiseOnFailure)
            return status;
        QString message;
        switch (status) {
        case TLockStatus::lsDeadLock: message = QStringLiteral("A művelet \"deadlock\"-ot okozott!"); break;
        case TLockStatus::lsNotExist: message = QStringLiteral("Az adat nem módosítható, mert nem található!"); break;
        case TLockStatus::lsMultiply: message = QStringLiteral("Több sort akar módosítani egyszerre!"); break;
        default: message = QStringLiteral("Az adat nem módosítható, mert szerkesztés alatt áll!"); break;
        }
        bool retry = false;
        // doLockError either throws or sets retry, in which case the same bound statement runs
        // again.
        doLockError(status, message, retry);
        if (!retry)
            return status;
    }
}

void TIBExtDataSet::doLockError(TLockStatus status, const QString &message, bool &retry)
{
    // With no handler, or one that leaves the action alone, the failure throws DbError with the
    // message; daAbort throws EAbort instead.
    TDataAction action = TDataAction::daFail;
    if (OnLockError)
        OnLockError(*this, status, message, action);
    switch (action) {
    case TDataAction::daFail: throw DbError(message);
    case TDataAction::daAbort: throw EAbort();
    case TDataAction::daRetry: retry = true; break;
    }
}

void TIBExtQuery::checkEditable() const
{
    // Always throws, so edit, insert, append and deleteRecord refuse before touching any state.
    throw DbError(QStringLiteral("A lekérdezés adatai nem módosíthatók."));
}

} // namespace vb::db
