#pragma once
// Rewrites ":NAME" parameters to the engine's positional "?" markers. A name may appear several
// times; each occurrence is one position, all filled with the same value. Text in string
// literals, quoted identifiers and comments is left alone.

#include <QString>
#include <QStringList>

namespace vb::db {

struct PositionalSql {
    QString sql;          // the statement with "?" markers
    QStringList names;    // the parameter name of each marker, upper case, in order; empty
                          // for a "?" the statement already had
};

PositionalSql ToPositional(const QString &sql);

} // namespace vb::db
