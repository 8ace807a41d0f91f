/*
 * Turns a browse window's filters into SQL and applies them to its dataset. BuildSearchCondition
 * makes one WHERE fragment with one parameter value from the user's search text, choosing a text,
 * date or number comparison from the field type. TBrowseStatement takes the dataset's SELECT as
 * its base the first time it needs it, then composes the base's own condition, the default
 * condition, the search, a key filter and an ordering into a new statement that apply installs
 * with its parameters. rebase must follow any outside change of SelectSQL, or later compositions
 * start from the old base. Locate finds a row by value, fetching further rows as it scans.
 */
#include "ui/browsestatement.h"

#include "platform/core/berexception.h"
#include "platform/db/ibextdataset.h"
#include "ui/queryparser.h"

#include <QDate>

namespace vb {

namespace {

const QString BadDate = QStringLiteral("Hibás a dátum megadása");
const QString BadNumber = QStringLiteral("Hibás a szám megadása");

QString wrapped(const QString &condition) { return QLatin1Char('(') + condition + QLatin1Char(')'); }

QDate readDate(const QString &text)
{
    const QString t = text.trimmed();
    // Formats are tried in order and the first valid date wins; the later ones accept a
    // single-digit month or day and a trailing dot.
    for (const char *format : {"yyyy.MM.dd", "yyyy.MM.dd.", "yyyy-MM-dd", "yyyy.M.d", "yyyy.M.d."}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    throw ber_EXCEPTION(BadDate);
}

QVariant readNumber(const QString &text, db::FieldType type)
{
    QString t = text.trimmed();
    // All spaces are removed, so digits grouped by spaces read as one number: "1 234" gives 1234.
    t.remove(QLatin1Char(' '));
    bool ok = false;
    QVariant v;
    switch (type) {
    case db::FieldType::Integer: v = t.toLongLong(&ok); break;
    case db::FieldType::Fixed:
        try {
            // A dot becomes a comma before the parse, so both decimal marks are taken: "12.50" and
            // "12,50" read alike; a parse failure leaves ok false.
            t.replace(QLatin1Char('.'), QLatin1Char(','));
            v = QVariant::fromValue(Currency::parse(t.toStdString(), ','));
            ok = true;
        } catch (const std::exception &) {
        }
        break;
    case db::FieldType::Boolean: {
        const QString l = t.toLower();
        // Only 1, 0, true and false are taken, in any letter case.
        ok = l == QLatin1String("1") || l == QLatin1String("0") || l == QLatin1String("true") || l == QLatin1String("false");
        v = l == QLatin1String("1") || l == QLatin1String("true");
        break;
    }
    default: v = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok); break;
    }
    if (!ok)
        throw ber_EXCEPTION(BadNumber);
    return v;
}

QString comparison(TFiltermethod m)
{
    switch (m) {
    case TFiltermethod::fmEqual: return QStringLiteral("=");
    case TFiltermethod::fmNotEqual: return QStringLiteral("<>");
    case TFiltermethod::fmlessthan: return QStringLiteral("<");
    case TFiltermethod::fmgreaterthan: return QStringLiteral(">");
    case TFiltermethod::fmEqualLess: return QStringLiteral("<=");
    case TFiltermethod::fmEqualGreater: return QStringLiteral(">=");
    // The starting, containing and ending methods have no operator; BuildSearchCondition takes the
    // text path on this empty result.
    default: return {};
    }
}

// LIKE takes its own wild cards from the value; the user's are made plain characters.
QString likeEscaped(QString v)
{
    // Backslashes are doubled first, so the escapes added next are not doubled again: "a_b"
    // becomes "a\_b".
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('%'), QLatin1String("\\%"));
    v.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return v;
}

} // namespace

QString FiltermethodName(TFiltermethod m)
{
    switch (m) {
    case TFiltermethod::fmEqual: return QStringLiteral("Egyenlő");
    case TFiltermethod::fmNotEqual: return QStringLiteral("Nem egyenlő");
    case TFiltermethod::fmlessthan: return QStringLiteral("Kisebb");
    case TFiltermethod::fmgreaterthan: return QStringLiteral("Nagyobb");
    case TFiltermethod::fmEqualLess: return QStringLiteral("Kisebb egyenlő");
    case TFiltermethod::fmEqualGreater: return QStringLiteral("Nagyobb egyenlő");
    case TFiltermethod::fmStartingwith: return QStringLiteral("Kezdődik");
    case TFiltermethod::fmContaining: return QStringLiteral("Tartalmazza");
    case TFiltermethod::fmEndingwith: return QStringLiteral("Végződik");
    }
    return {};
}

QList<TFiltermethod> AllFiltermethods()
{
    return {TFiltermethod::fmEqual, TFiltermethod::fmNotEqual, TFiltermethod::fmlessthan, TFiltermethod::fmgreaterthan,
            TFiltermethod::fmEqualLess, TFiltermethod::fmEqualGreater, TFiltermethod::fmStartingwith,
            TFiltermethod::fmContaining, TFiltermethod::fmEndingwith};
}

TFieldClass FieldClassOf(db::FieldType type)
{
    switch (type) {
    case db::FieldType::Text:
    case db::FieldType::TextBlob: return TFieldClass::Character;
    case db::FieldType::Integer:
    case db::FieldType::Fixed:
    case db::FieldType::Double:
    case db::FieldType::Boolean: return TFieldClass::Number;
    case db::FieldType::Date:
    case db::FieldType::Time:
    case db::FieldType::Timestamp: return TFieldClass::Date;
    default: return TFieldClass::Other;
    }
}

TSearchCondition BuildSearchCondition(const QString &expression, db::FieldType type, TFiltermethod method,
                                      const QString &text, bool caseInsensitive, const QString &paramName)
{
    TSearchCondition c;
    c.paramName = paramName;
    // Blank search text gives a condition carrying only the parameter name, with no SQL and no
    // value.
    if (text.trimmed().isEmpty())
        return c;
    const QString param = QLatin1Char(':') + paramName;
    const TFieldClass cls = FieldClassOf(type);
    const QString op = comparison(method);
    QString expr = expression;
    QVariant value;
    // Character and other fields, and any field searched by beginning, content or end, go through
    // a text comparison.
    if (cls == TFieldClass::Character || cls == TFieldClass::Other || op.isEmpty()) {
        // Text comparison; a number or date searched by its beginning, content or end is
        // compared as its text.
        QString v = text;
        if (cls != TFieldClass::Character && cls != TFieldClass::Other)
            expr = QStringLiteral("cast(%1 as varchar(40))").arg(expr);
        // The database writes a date as yyyy-mm-dd; a part of one is searched in that form.
        if (cls == TFieldClass::Date)
            v = text.trimmed().replace(QLatin1Char('.'), QLatin1Char('-'));
        // A trailing dot typed after a date part becomes a trailing dash here and is removed, so a
        // typed year searches as the year alone.
        if (cls == TFieldClass::Date && v.endsWith(QLatin1Char('-')))
            v.chop(1);
        // Upper-casing applies to both sides and only for character fields.
        if (caseInsensitive && cls == TFieldClass::Character) {
            expr = QStringLiteral("upper(%1)").arg(expr);
            v = v.toUpper();
        }
        switch (method) {
        // Starting with and containing take no wild cards, so the value is left unescaped; only
        // the ending search goes through LIKE.
        case TFiltermethod::fmStartingwith: c.sql = expr + QStringLiteral(" starting with ") + param; break;
        case TFiltermethod::fmContaining: c.sql = expr + QStringLiteral(" containing ") + param; break;
        case TFiltermethod::fmEndingwith:
            c.sql = expr + QStringLiteral(" like '%' || ") + param + QStringLiteral(" escape '\\'");
            v = likeEscaped(v);
            break;
        // The operator joins without spaces, for example NAME=:P for an equality search.
        default: c.sql = expr + op + param; break;
        }
        value = v;
    } else if (cls == TFieldClass::Date) {
        // A date that matches none of the formats throws BadDate, so no condition is returned.
        value = readDate(text);
        c.sql = expr + op + param;
    } else {
        // Number text the field type cannot take throws BadNumber.
        value = readNumber(text, type);
        c.sql = expr + op + param;
    }
    c.value = value;
    return c;
}

TBrowseStatement::TBrowseStatement(db::TIBExtDataSet &dataSet) : ds_(dataSet) {}

void TBrowseStatement::ensureBase() const
{
    // The base is taken once; later SelectSQL changes are ignored until rebase.
    if (!base_)
        base_ = ds_.SelectSQL;
}

QString TBrowseStatement::baseSQL() const
{
    ensureBase();
    return *base_;
}

void TBrowseStatement::rebase()
{
    // Takes the dataset's current statement as the new base and drops the search, key filter and
    // ordering; the default condition and key field stay.
    base_ = ds_.SelectSQL;
    search_ = {};
    keyFilter_.reset();
    orderBy_.reset();
}

// An empty key list still sets the filter, which composes to 1 = 0 and matches no row;
// clearKeyFilter removes it.
void TBrowseStatement::setKeyFilter(const QString &keyField, const QList<qint64> &keys)
{
    keyField_ = keyField;
    keyFilter_ = keys;
}

void TBrowseStatement::clearKeyFilter() { keyFilter_.reset(); }

QString TBrowseStatement::fieldExpression(const QString &fieldName) const
{
    // Resolves the field name against the base statement, so the expression matches the base's
    // aliases.
    return TQueryParser(baseSQL()).aliasExpression(fieldName);
}

void TBrowseStatement::setSortColumns(const QList<TSortColumn> &columns, const QString &collate, const GetSortExpression &getExpression)
{
    const TQueryParser parser(baseSQL());
    QStringList terms;
    for (const TSortColumn &col : columns) {
        QString expression = col.fieldName;
        // The callback may replace the field with a comma-separated list of name or name=direction
        // parts.
        if (getExpression)
            getExpression(col.fieldName, col.columnName, expression);
        for (QString part : SplitString(expression, QStringLiteral(","))) {
            if (part.isEmpty())
                continue;
            // A part without a direction takes the column's: "A,B=desc" on an ascending column
            // gives the terms "A asc" and "B desc".
            if (!part.contains(QLatin1Char('=')))
                part += col.descending ? QStringLiteral("=desc") : QStringLiteral("=asc");
            const QString name = part.section(QLatin1Char('='), 0, 0).trimmed();
            const QString direction = part.section(QLatin1Char('='), 1).trimmed();
            const db::TField *f = ds_.findField(name);
            // Collation is added only for fields the dataset knows as character fields; an unknown
            // name gets none.
            const bool character = f && FieldClassOf(f->DataType) == TFieldClass::Character;
            QString term = parser.aliasExpression(name);
            if (!collate.isEmpty() && character)
                term += QStringLiteral(" collate ") + collate;
            terms << term + QLatin1Char(' ') + direction;
        }
    }
    setOrderBy(terms.join(QStringLiteral(", ")));
}

QString TBrowseStatement::composedSQL() const
{
    TQueryParser parser(baseSQL());
    QStringList where;
    // The base's own condition comes first, wrapped in parentheses like every other part, and the
    // parts are joined with and.
    const QString own = parser.clause(TQueryParser::Where);
    if (!own.isEmpty())
        where << wrapped(own);
    // A default condition equal to the base's own is not added twice.
    if (!defaultWhere_.isEmpty() && defaultWhere_ != own)
        where << wrapped(defaultWhere_);
    if (!search_.isEmpty())
        where << wrapped(search_.sql);
    if (keyFilter_) {
        QStringList keys;
        const QString expr = parser.aliasExpression(keyField_);
        // Each key gets its own parameter BRW_KEY_i; apply binds values under the same names in
        // the same order.
        for (int i = 0; i < keyFilter_->size(); ++i)
            keys << QStringLiteral("%1 = :BRW_KEY_%2").arg(expr).arg(i);
        where << wrapped(keys.isEmpty() ? QStringLiteral("1 = 0") : keys.join(QStringLiteral(" or ")));
    }
    if (!where.isEmpty() || !own.isEmpty())
        parser.setClause(TQueryParser::Where, where.join(QStringLiteral("\nand ")));
    // A set ordering replaces the base's order clause; without one the base's ordering stays.
    if (orderBy_)
        parser.setClause(TQueryParser::Order, *orderBy_);
    return parser.SQL();
}

void TBrowseStatement::apply(const QString &keepKeyField)
{
    // The statement is composed and the current key read before close, so the record can be found
    // again after reopening.
    const QString sql = composedSQL();
    const bool wasOpen = ds_.active();
    QVariant key;
    // A key is kept only when the dataset was open, a key field was named and there is a current
    // row.
    if (wasOpen && !keepKeyField.isEmpty() && !ds_.isEmpty())
        key = ds_.fieldByName(keepKeyField).value();
    ds_.close();
    ds_.SelectSQL = sql;
    // Parameters are set after the new SelectSQL is in place, since they belong to the new
    // statement.
    if (!search_.isEmpty()) {
        if (!search_.paramName.isEmpty())
            ds_.setParam(search_.paramName, search_.value);
        for (auto it = search_.moreParams.cbegin(); it != search_.moreParams.cend(); ++it)
            ds_.setParam(it.key(), it.value());
    }
    if (keyFilter_)
        for (int i = 0; i < keyFilter_->size(); ++i)
            ds_.setParam(QStringLiteral("BRW_KEY_%1").arg(i), (*keyFilter_)[i]);
    // A dataset that was closed stays closed with the new statement and parameters; opening it is
    // left to the caller.
    if (!wasOpen)
        return;
    ds_.open();
    // The search is exact and case-sensitive; when the key is gone, the dataset stays where open
    // left it.
    if (!key.isNull())
        Locate(ds_, keepKeyField, key, false, false);
}

bool Locate(db::TIBExtDataSet &ds, const QString &fieldName, const QVariant &value, bool partial, bool caseInsensitive)
{
    // A closed dataset is never scanned.
    if (!ds.active())
        return false;
    const db::TField &f = ds.fieldByName(fieldName);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString text = value.toString();
    for (int row = 0;; ++row) {
        // When the scan reaches the loaded rows, up to 256 more are fetched; a fetch that brings
        // none ends the search with false.
        if (row >= ds.recordCount() && ds.fetchMore(256) == 0)
            return false;
        const QVariant v = ds.valueAt(row, f.index());
        // A partial search compares text prefixes; an exact one compares values when both have the
        // same type and their texts otherwise, so a 64-bit key matches a 32-bit field value of the
        // same digits.
        const bool match = partial ? v.toString().startsWith(text, cs)
                          : (v.metaType() == value.metaType() ? v == value : v.toString().compare(text, cs) == 0);
        // The result is whatever moveTo reports for the matching row.
        if (match)
            return ds.moveTo(row);
    }
}

} // namespace vb
