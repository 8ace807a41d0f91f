/*
 * Tests the password store and the login check. Two hashes of one password must differ by their
 * salt. A hash matches only the exact password, and a scrambled value from earlier versions still
 * matches and is flagged as legacy. CheckLogin must match names with case counting, refuse an
 * empty stored password and a blank name, and replace a legacy value with a hash on its first
 * successful login.
 */
#include "ui/userlogin.h"

#include "ui/mainwindowfixture.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(PasswordHash, SaltedSlowHashVerifiesOnlyTheRightPassword)
{
    const QString a = HashPassword("Titok-123");
    const QString b = HashPassword("Titok-123");
    EXPECT_NE(a, b) << "a fresh salt for every stored password";
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$"));
    EXPECT_FALSE(a.contains("Titok"));
    // Starts as true so the test sees VerifyPassword reset it.
    bool legacy = true;
    EXPECT_TRUE(VerifyPassword(a, "Titok-123", &legacy));
    EXPECT_FALSE(legacy);
    for (const char *wrong : {"titok-123", "Titok-12", "", "Titok-1234"})
        EXPECT_FALSE(VerifyPassword(a, wrong)) << wrong;
    EXPECT_FALSE(VerifyPassword("", ""));
    // The right prefix but a count that is not a number is refused.
    EXPECT_FALSE(VerifyPassword("pbkdf2-sha256$x$y$z", "a"));
    const QString old = LegacyScrambleString("jelszo");
    EXPECT_NE(old, "jelszo");
    EXPECT_TRUE(VerifyPassword(old, "jelszo", &legacy));
    EXPECT_TRUE(legacy);
    EXPECT_FALSE(VerifyPassword(old, "Jelszo"));
    // A value as an earlier version stored it: "a" (61h) scrambled is B3h, "ł" in Windows-1250.
    EXPECT_TRUE(VerifyPassword(QStringLiteral("ł"), "a"));
}

TEST(LoginAttempts, FourthFailureCloses)
{
    TLoginAttempts a;
    EXPECT_FALSE(a.Failed());
    EXPECT_FALSE(a.Failed());
    EXPECT_FALSE(a.Failed());
    EXPECT_TRUE(a.Failed());
}

TEST(Login, ExactNameRightPasswordAndLegacyValueRehashedOnce)
{
    test::SystemFixture f;
    f.sql("insert into USERS (USERID, NEV, LOGINNAME, LOGINPSWD) values (2, 'Kiss Anna', 'anna', '" + HashPassword("alma") + "')");
    f.sql("insert into USERS (USERID, NEV, LOGINNAME, LOGINPSWD) values (3, 'Régi Béla', 'bela', '" + LegacyScrambleString("korte") + "')");
    // No LOGINPSWD is given, so the stored value read back is empty.
    f.sql("insert into USERS (USERID, NEV, LOGINNAME) values (4, 'Üres', 'ures')");
    // A stored hash exists, yet CheckLogin refuses this name because it trims to nothing.
    f.sql("insert into USERS (USERID, NEV, LOGINNAME, LOGINPSWD) values (5, 'Szóköz', '  ', '" + HashPassword("x") + "')");
    db::Transaction &tr = *f.dm->tr_MAIN;
    auto ok = CheckLogin(tr, "anna", "alma");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->userId, 2);
    EXPECT_EQ(ok->name, "Kiss Anna");
    EXPECT_FALSE(CheckLogin(tr, "Anna", "alma")) << "the name's letter case counts";
    EXPECT_FALSE(CheckLogin(tr, "anna", "Alma"));
    EXPECT_FALSE(CheckLogin(tr, "ures", "")) << "no stored password never matches";
    EXPECT_FALSE(CheckLogin(tr, "  ", "x")) << "a name of blanks is refused";

    // The first login matches the scrambled value and rewrites it; the reads below check the
    // rewritten row.
    ASSERT_TRUE(CheckLogin(tr, "bela", "korte"));
    db::Statement q(tr, "select LOGINPSWD from USERS where USERID = 3");
    q.open();
    ASSERT_TRUE(q.fetch());
    const QString stored = q.value(0).toString();
    q.close();
    EXPECT_TRUE(IsHashedPassword(stored));
    EXPECT_TRUE(VerifyPassword(stored, "korte"));
    EXPECT_TRUE(CheckLogin(tr, "bela", "korte"));
    // After the rehash, typing the old scrambled text does not log in.
    EXPECT_FALSE(CheckLogin(tr, "bela", LegacyScrambleString("korte")));
}
