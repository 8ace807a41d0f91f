/*
 * Helpers over Statement. SQL fragments build text for macro expansion, which fills templates
 * before a statement is created or reset. Identifiers are quoted by dialect, a generator is read
 * through a one-row select, and the message of a foreign-key error is turned into readable text.
 */
#include "platform/db/toolkit.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <ibase.h>

namespace vb::db {

SqlFragment SqlFragment::idList(const QList<qint64> &ids)
{
    // "IN (NULL)" keeps the SQL valid while matching no row.
    if (ids.isEmpty())
        return fromProgramText(QStringLiteral("NULL"));
    QStringList parts;
    // For {3, 5} the fragment is "3,5".
    for (qint64 id : ids)
        parts << QString::number(id);
    return fromProgramText(parts.join(QLatin1Char(',')));
}

SqlFragment SqlFragment::number(qint64 n) { return fromProgramText(QString::number(n)); }

SqlFragment SqlFragment::fromProgramText(const QString &text)
{
    SqlFragment f;
    f.text_ = text;
    return f;
}

QString ExpandMacros(const QString &sqlTemplate, const SqlMacros &macros)
{
    QString sql = sqlTemplate;
    for (const auto &[name, value] : macros)
        if (!name.isEmpty())
            sql.replace(name, value.text(), Qt::CaseSensitive);
    return sql;
}

std::unique_ptr<Statement> CreateMacroQuery(Transaction &transaction, const QString &sqlTemplate, const SqlMacros &macros)
{
    return std::make_unique<Statement>(transaction, ExpandMacros(sqlTemplate, macros));
}

void CreateMacroQuery(Statement &query, const QString &sqlTemplate, const SqlMacros &macros)
{
    // Closed first so no open result stays tied to the old text.
    query.close();
    query.setSql(ExpandMacros(sqlTemplate, macros));
}

QString QuoteIdentifier(const QString &name, int dialect)
{
    // For dialect 1, " gen_x " becomes GEN_X.
    if (dialect < 3)
        return name.trimmed().toUpper();
    QString inner = name;
    // For dialect 3, a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

int32_t NextGeneratorValue(Transaction &transaction, const QString &generatorName, int step)
{
    Statement q(transaction, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                                 .arg(QuoteIdentifier(generatorName, transaction.connection().dialect()))
                                 .arg(step));
    q.open();
    q.fetch();
    const qint64 v = q.value(0).toLongLong();
    q.close();
    // Only the low 32 bits are kept: for 4294967301 the result is 5.
    return int32_t(uint32_t(uint64_t(v)));
}

std::optional<QString> TranslateForeignKeyError(const std::exception &error, const QString &displayName)
{
    const auto *e = dynamic_cast<const DbError *>(&error);
    // Firebird reports an insert or update that points nowhere with the same code as a delete
    // that leaves references behind; only the latter says "references are present".
    if (!e || e->sqlCode() != -530 || !e->hasCode(isc_foreign_key) || !e->hasCode(isc_foreign_key_references_present))
        return std::nullopt;
    // The engine names the constraint first and then the table that holds the referring rows.
    const QStringList parts = e->text().split(QLatin1Char('"'));
    // Fewer than five pieces means the text lacks two quoted names, and the table is left empty.
    const QString table = parts.size() > 4 ? parts[3] : QString();
    return QStringLiteral("%1 nem törölhető, mert a(z) %2 adataiban még megtalálható!")
        .arg(QStringLiteral("A(z) ") + displayName, table);
}

} // namespace vb::db
