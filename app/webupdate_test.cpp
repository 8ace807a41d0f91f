/*
 * Tests the update code with gtest: version comparison and parsing, the reversible scrambling of
 * stored values, how FindUpdate picks a release from a JSON manifest, download file names, stored
 * server settings, and the background check thread. No test uses the network. Each TWebUpdate gets
 * a lambda that returns a fixed manifest or throws, and FindUpdate works on what that lambda
 * returns. manifestOf builds those manifests from Release rows, and find wraps one lookup, so each
 * table row needs only the running version, year, following-year flag and expected offer.
 */
#include "app/webupdate.h"

#include "platform/settings/registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace vb;

namespace {

TEST(CompareVersions, Table)
{
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"2025.1", "2025.1.0", 1},      // the longer is newer
        {"2025.1.0", "2025.1", -1},
        {"2025.10", "2025.9", -1},      // numbers, not text
        {"2025.9", "2025.10", 1},
        {"2025.3.0.0", "2025.3.0.0", 0},
        {"2024.12.1.7", "2025.0.0.0", 1},
        {"2025.2.0.0", "2025.1.9.9", -1},
        {"", "1", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected) << c.a << " vs " << c.b;
}

// Each part must be a number that fits in 16 bits. 65535 is accepted, while 70000 and a letter
// throw ber_EXCEPTION.
TEST(CompareVersions, AVersionPartThatIsNoSmallNumberIsAnError)
{
    EXPECT_THROW(SplitVersion(QStringLiteral("2025.x")), ber_EXCEPTION);
    EXPECT_THROW(SplitVersion(QStringLiteral("2025.70000")), ber_EXCEPTION);
    EXPECT_EQ(SplitVersion(QStringLiteral("2025.3.0.65535")), (QVector<uint16_t>{2025, 3, 0, 65535}));
}

// Scrambling all 256 byte values must change the data and still give every byte back. HexToBytes
// accepts both letter cases and drops a trailing odd digit, so "41a2F" gives the two bytes 41h and
// A2h. The hex round trip uses accented letters, so text beyond ASCII must survive it.
TEST(Scrambler, RoundTripsEveryByteAndHexDropsAFinalHalfByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QByteArray scrambled = ScrambleString(all);
    EXPECT_NE(scrambled, all);
    EXPECT_EQ(UnscrambleString(scrambled), all);
    EXPECT_EQ(HexToBytes(QStringLiteral("41a2F")), QByteArray("\x41\xa2"));
    EXPECT_EQ(UnscrambleHexString(ScrambleToHex(QStringLiteral("jelszó:Árvíztűrő"))), QStringLiteral("jelszó:Árvíztűrő"));
    // One constant for every stored value, the login passwords of earlier versions among them:
    // 'A' (41h) swapped is 14h, XOR A5h gives B1h.
    EXPECT_EQ(ScrambleToHex(QStringLiteral("A0")), QStringLiteral("B1A6"));
}

// auth is pasted between the brackets unchanged, so it must already hold quoted JSON strings such
// as "ber","szja".
struct Release {
    int year;
    const char *version;
    const char *required;
    const char *auth; // JSON array body
};

// Builds the manifest by string formatting under one top-level key, next to an unrelated "other"
// member that the reader must ignore. Each release gets one file path built from its version.
QByteArray manifestOf(std::initializer_list<Release> releases)
{
    QByteArray json = R"({"velmoraBer":{"other":1,"updateVersions":[)";
    bool first = true;
    for (const Release &r : releases) {
        if (!first)
            json += ',';
        first = false;
        json += QStringLiteral(R"({"year":%1,"version":"%2","requiredVersion":"%3","auth":[%4],"files":["/r/%2/vbupdate.exe"]})")
                    .arg(r.year)
                    .arg(QString::fromLatin1(r.version), QString::fromLatin1(r.required), QString::fromLatin1(r.auth))
                    .toUtf8();
    }
    return json + "]}}";
}

// A lookup that offers nothing becomes nullopt; otherwise the offered version string is returned,
// so each row compares a single value.
std::optional<QString> find(const QByteArray &manifest, const char *running, uint16_t year, bool following)
{
    TWebUpdate check(QString::fromLatin1(running), [manifest] { return manifest; });
    TUpdateInfoRecord info;
    if (!check.FindUpdate(year, following, info))
        return std::nullopt;
    return info.Version;
}

TEST(FindUpdate, Table)
{
    const QByteArray simple = manifestOf({{2025, "2025.1.0.0", "2024.9.0.0", R"("ber")"},
                                          {2025, "2025.2.0.0", "2025.1.0.0", R"("ber")"}});
    const QByteArray followingYear = manifestOf({{2025, "2025.2.0.0", "2025.1.0.0", R"("ber")"},
                                                 {2026, "2026.1.0.0", "2025.1.0.0", R"("szja")"}});
    const QByteArray chain = manifestOf({{2025, "2025.1.0.0", "2024.5.0.0", R"("ber")"},
                                         {2025, "2025.2.0.0", "2025.1.0.0", R"("ber")"},
                                         {2025, "2025.3.0.0", "2025.2.0.0", R"("ber","szja")"}});
    const QByteArray unlisted = manifestOf({{2025, "2025.1.0.0", "2024.5.0.0", R"("ber")"},
                                            {2025, "2025.3.0.0", "2025.2.0.0", R"("ber")"}});
    const QByteArray otherYearNewest = manifestOf({{2025, "2025.1.0.0", "2024.5.0.0", R"("ber")"},
                                                   {2024, "2025.1.1.0", "2025.1.0.0", R"("ber")"}});
    // Each release needs the other: the walk must end.
    const QByteArray cyclic = manifestOf({{2025, "2025.1.0.0", "2025.2.0.0", R"("ber")"},
                                          {2025, "2025.2.0.0", "2025.1.0.0", R"("ber")"},
                                          {2025, "2025.3.0.0", "2025.2.0.0", R"("ber")"}});

    // manifest refers to the arrays above, which outlive the table. The followingYear rows show
    // the flag: with it, year 2025 is offered the 2026 release, whose auth is only "szja". Without
    // it, the 2025 release is offered, and asking for 2026 itself offers nothing.
    struct Case {
        const char *name;
        const QByteArray &manifest;
        const char *running;
        uint16_t year;
        bool following;
        std::optional<QString> expected;
    } cases[] = {
        {"newest directly", simple, "2025.1.0.0", 2025, false, QStringLiteral("2025.2.0.0")},
        {"already newest", simple, "2025.2.0.0", 2025, false, std::nullopt},
        {"running newer than the manifest", simple, "2025.3.0.0", 2025, false, std::nullopt},
        {"other year only", simple, "2025.1.0.0", 2024, false, std::nullopt},
        {"following year allowed", followingYear, "2025.1.0.0", 2025, true, QStringLiteral("2026.1.0.0")},
        {"following year not allowed", followingYear, "2025.1.0.0", 2025, false, QStringLiteral("2025.2.0.0")},
        {"szja release is not for its own year", followingYear, "2025.1.0.0", 2026, false, std::nullopt},
        {"required-version jump", chain, "2024.5.0.0", 2025, false, QStringLiteral("2025.1.0.0")},
        {"one step back", chain, "2025.1.0.0", 2025, false, QStringLiteral("2025.2.0.0")},
        {"newest directly in a chain", chain, "2025.2.0.0", 2025, false, QStringLiteral("2025.3.0.0")},
        {"required version not listed", unlisted, "2025.1.0.0", 2025, false, std::nullopt},
        {"walk reaches the running version", otherYearNewest, "2025.1.0.0", 2025, false, std::nullopt},
        {"cyclic", cyclic, "2024.1.0.0", 2025, false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(find(c.manifest, c.running, c.year, c.following), c.expected) << c.name;
}

// A missing or empty release list and empty text all mean no update. Text that breaks off inside
// the JSON throws, and an exception from the fetch lambda reaches the FindUpdate caller as
// ber_EXCEPTION.
TEST(FindUpdate, ManifestWithoutReleasesOffersNothingAndBadTextIsAnError)
{
    EXPECT_EQ(find(R"({"velmoraBer":{}})", "1.0", 2025, true), std::nullopt);
    EXPECT_EQ(find(R"({"velmoraBer":{"updateVersions":[]}})", "1.0", 2025, true), std::nullopt);
    EXPECT_EQ(find("", "1.0", 2025, true), std::nullopt);
    EXPECT_ANY_THROW(find(R"({"velmoraBer":)", "1.0", 2025, true));
    TWebUpdate failing(QStringLiteral("1.0"), []() -> QByteArray { throw ber_EXCEPTION(QStringLiteral("nincs kapcsolat")); });
    TUpdateInfoRecord info;
    EXPECT_THROW(failing.FindUpdate(2025, true, info), ber_EXCEPTION);
}

// The year 2025.4 is read as 2025, and the SHA-256 text comes back in lower case. A file without a
// fileChecks entry yields a check whose IsSet is false.
TEST(FindUpdate, ReadsTheReleaseAndItsFileChecks)
{
    const QByteArray manifest = R"({"velmoraBer":{"updateVersions":[{"year":2025.4,"version":"2025.3.0.0",
        "requiredVersion":"2025.1.0.0","auth":["ber","szja"],"files":["/releases/2025/setup.exe","/releases/2025/vbupdate.exe"],
        "fileChecks":{"/releases/2025/setup.exe":{"size":12,"sha256":"ABCDEF"}}}]}})";
    TWebUpdate check(QStringLiteral("2025.1.0.0"), [manifest] { return manifest; });
    TUpdateInfoRecord info;
    ASSERT_TRUE(check.FindUpdate(2025, false, info));
    EXPECT_EQ(info.Year, 2025);
    EXPECT_EQ(info.RequiredVersion, QStringLiteral("2025.1.0.0"));
    EXPECT_TRUE(info.Auth.ForYear);
    EXPECT_TRUE(info.Auth.ForFollowingYear);
    EXPECT_EQ(info.Files, (QStringList{QStringLiteral("/releases/2025/setup.exe"), QStringLiteral("/releases/2025/vbupdate.exe")}));
    const TUpdateFileCheck setup = info.FileChecks.value(QStringLiteral("/releases/2025/setup.exe"));
    EXPECT_EQ(setup.Size, 12);
    EXPECT_EQ(setup.Sha256, QStringLiteral("abcdef"));
    EXPECT_FALSE(info.FileChecks.value(QStringLiteral("/releases/2025/vbupdate.exe")).IsSet());
}

// Only the text after the last slash is kept. An empty last part, "." or "..", and a last part
// that climbs with backslashes all throw instead of giving a name.
TEST(DownloadFileName, KeepsTheLastPartAndRefusesNamesLeavingTheFolder)
{
    EXPECT_EQ(DownloadFileName(QStringLiteral("/releases/2025/setup.exe")), QStringLiteral("setup.exe"));
    EXPECT_EQ(DownloadFileName(QStringLiteral("vbupdate.exe")), QStringLiteral("vbupdate.exe"));
    for (const char *bad : {"/releases/..", "/releases/", "..", ".", "/a/..\\..\\x.exe", ""})
        EXPECT_THROW(DownloadFileName(QString::fromLatin1(bad)), ber_EXCEPTION) << bad;
}

// The stored Password differs from the plain text but reads back equal. UrlOf joins host, port,
// RemoteFolder and path with a single slash, percent-encodes the space, and carries no user name
// or password. A missing registry file reads as port 22. A host that is empty or contains '@', '/'
// or ':' throws.
TEST(UpdateServerSettings, StoredScrambledAndNeverPutIntoTheUrl)
{
    QTemporaryDir dir;
    TRegistry registry(dir.filePath(QStringLiteral("registry.ini")));
    TUpdateServerSettings s;
    s.Host = QStringLiteral("frissites.example.hu");
    s.Port = 2222;
    s.UserName = QStringLiteral("letolto");
    s.Password = QStringLiteral("titok@123");
    s.HostKeySha256 = QStringLiteral("SHA256:abc");
    s.RemoteFolder = QStringLiteral("srv/vb/");
    s.Write(registry);
    EXPECT_NE(registry.ReadString(TUpdateServerSettings::RegistryKey, QStringLiteral("Password")), s.Password);

    const TUpdateServerSettings read = TUpdateServerSettings::Read(registry);
    EXPECT_EQ(read.Host, s.Host);
    EXPECT_EQ(read.Port, 2222);
    EXPECT_EQ(read.UserName, s.UserName);
    EXPECT_EQ(read.Password, s.Password);
    EXPECT_EQ(read.HostKeySha256, s.HostKeySha256);
    EXPECT_EQ(read.UrlOf(QStringLiteral("/releases/a b.exe")),
              QStringLiteral("sftp://frissites.example.hu:2222/srv/vb/releases/a%20b.exe"));
    EXPECT_EQ(TUpdateServerSettings::Read(TRegistry(dir.filePath(QStringLiteral("none.ini")))).Port, 22);

    for (const char *host : {"", "user:pw@host", "host/evil", "host:22"}) {
        TUpdateServerSettings bad = s;
        bad.Host = QString::fromLatin1(host);
        EXPECT_THROW(bad.UrlOf(UpdateManifestPath), ber_EXCEPTION) << host;
    }
}

// Pumps the event loop in slices of up to 20 ms, so calls queued from other threads get delivered.
// The final call lets a condition met right at the deadline still count.
bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// IsUpdateCheckRunning is true right after construction and false once the check ends, whether it
// found an update or threw. The found update reaches the callback on the application's thread. A
// throwing check never calls the callback, and its object is destroyed without the test deleting
// it.
TEST(WebUpdateThread, ReportsAFoundUpdateOnTheCreatingThreadAndSwallowsErrors)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);

    std::optional<TUpdateInfoRecord> found;
    QThread *calledOn = nullptr;
    new TWebUpdateThread(10, [&](TWebUpdateThread *, const TUpdateInfoRecord &info) {
        found = info;
        calledOn = QThread::currentThread();
    }, 2025, false, [](uint16_t year, bool, TUpdateInfoRecord &info) {
        info.Version = QStringLiteral("2025.2.0.0");
        info.Year = year;
        return true;
    });
    EXPECT_TRUE(IsUpdateCheckRunning());
    ASSERT_TRUE(waitUntil([&] { return found.has_value() && !IsUpdateCheckRunning(); }));
    EXPECT_EQ(found->Version, QStringLiteral("2025.2.0.0"));
    EXPECT_EQ(calledOn, app.thread());

    bool called = false;
    auto *failing = new TWebUpdateThread(0, [&](TWebUpdateThread *, const TUpdateInfoRecord &) { called = true; }, 2025,
                                         false, [](uint16_t, bool, TUpdateInfoRecord &) -> bool {
                                             throw ber_EXCEPTION(QStringLiteral("nincs kapcsolat"));
                                         });
    bool destroyed = false;
    QObject::connect(failing, &QObject::destroyed, [&] { destroyed = true; });
    ASSERT_TRUE(waitUntil([&] { return destroyed; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(IsUpdateCheckRunning());
}

} // namespace
