/*
 * Tests the parts of the connection layer that need no server: protocol names and numbers,
 * database paths built for each protocol, refusal of SPX, NETBEUI and UNC connection strings
 * before any attach, and parsing of transaction parameter names.
 */
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <gtest/gtest.h>

using namespace vb::db;

namespace {

TEST(Protocol, NamesAndNumbers)
{
    EXPECT_EQ(ProtocolFromName("tcp"), ProtocolTcp);
    EXPECT_EQ(ProtocolFromName("NetBeui"), ProtocolNetBeui);
    EXPECT_EQ(ProtocolFromName("LOCAL"), ProtocolLocal);
    // "IPX" is not among the four names, so it maps to 255.
    EXPECT_EQ(ProtocolFromName("IPX"), ProtocolNone);
    EXPECT_EQ(ProtocolFromName(""), ProtocolNone);
    EXPECT_EQ(ProtocolName(ProtocolSpx), "SPX");
    EXPECT_EQ(ProtocolName(ProtocolNone), "");
}

TEST(BuildDatabasePath, EveryProtocol)
{
    struct Case {
        const char *folder;
        uint8_t protocol;
        const char *expected;
    };
    // TCP prefixes "host:", SPX "host@", NETBEUI "//host/"; LOCAL and none give the bare path. A
    // trailing separator is not doubled, and a Unix folder gets "/".
    const Case cases[] = {
        {"D:\\DB\\", ProtocolTcp, "srv:D:\\DB\\x.gdb"},
        {"D:\\DB", ProtocolTcp, "srv:D:\\DB\\x.gdb"},
        {"D:\\DB", ProtocolSpx, "srv@D:\\DB\\x.gdb"},
        {"D:\\DB", ProtocolNetBeui, "//srv/D:\\DB\\x.gdb"},
        {"D:\\DB", ProtocolLocal, "D:\\DB\\x.gdb"},
        {"D:\\DB", ProtocolNone, "D:\\DB\\x.gdb"},
        {"/var/db", ProtocolTcp, "srv:/var/db/x.gdb"},
        {"/var/db/", ProtocolLocal, "/var/db/x.gdb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildDatabasePath("srv", c.folder, "x.gdb", c.protocol), c.expected) << c.folder << int(c.protocol);
}

TEST(Connection, WindowsOnlyProtocolsAreRefused)
{
    // The UNC form is refused like the NETBEUI one; the refusal text must name the protocol
    // ("protokoll").
    for (const char *path : {"srv@D:\\DB\\x.gdb", "//srv/D:\\DB\\x.gdb", "\\\\srv\\DB\\x.gdb"}) {
        Connection c;
        ConnectionParams p;
        p.database = path;
        try {
            c.connect(p);
            FAIL() << path;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().contains("protokoll")) << e.text().toStdString();
        }
    }
}

TEST(TransactionParams, FromNames)
{
    const auto p = TransactionParams::fromNames({"read_committed", "rec_version", "nowait"});
    EXPECT_EQ(p.isolation, TransactionParams::Isolation::ReadCommitted);
    EXPECT_TRUE(p.recordVersion);
    EXPECT_FALSE(p.wait);
    // "lock_timeout=5" carries its value after "=", which ends up in lockTimeout.
    const auto q = TransactionParams::fromNames({"concurrency", "wait", "lock_timeout=5", "read"});
    EXPECT_EQ(q.isolation, TransactionParams::Isolation::Snapshot);
    EXPECT_TRUE(q.wait);
    EXPECT_EQ(q.lockTimeout, 5);
    EXPECT_TRUE(q.readOnly);
    // A misspelled name is rejected with DbError rather than ignored.
    EXPECT_THROW(TransactionParams::fromNames({"read_commited"}), DbError);
}

} // namespace
