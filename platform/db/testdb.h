#pragma once
// Test helper: a fresh embedded database in a temporary folder, removed afterwards.

#include "platform/db/connection.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QTemporaryDir>

#include <memory>

namespace vb::db::test {

class TempDatabase {
public:
    explicit TempDatabase(const QString &name = QStringLiteral("test.fdb"))
    {
        params.database = dir.filePath(name);
        db.create(params);
    }
    // Runs statements, each committed, to set up a fixture.
    void run(std::initializer_list<const char *> sqls)
    {
        for (const char *s : sqls) {
            Transaction tr(db);
            Statement st(tr, QString::fromUtf8(s));
            st.execute();
            tr.commit();
        }
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ConnectionParams params;
    Connection db;
};

} // namespace vb::db::test
