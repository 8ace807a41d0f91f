#include "ui/controls/authenticator.h"

#include "ui/controls/quelric.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(Authenticator, FormatsTheCodeInTwoGroupsAndCopiesItWithoutTheBlank) {
  const struct {
    int code;
    const char* shown;
    const char* copied;
  } cases[] = {{42, "000 042", "000042"},
               {0, "000 000", "000000"},
               {123456, "123 456", "123456"},
               {999999, "999 999", "999999"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TAuthenticator::FormatCode(c.code, true), QString::fromLatin1(c.shown));
    EXPECT_EQ(TAuthenticator::FormatCode(c.code, false), QString::fromLatin1(c.copied));
  }
  qint64 now = 1000;
  TAuthenticator authenticator(QStringLiteral("seed"), [](const QString&) { return 42; },
                               [&] { return now; });
  authenticator.Refresh();
  EXPECT_EQ(authenticator.DisplayText(), QStringLiteral("000 042"));
  EXPECT_EQ(authenticator.ClipboardText(), QStringLiteral("000042"));
}

// Opened 10 seconds into a step, the code must change 20 ticks later when the step ends, not
// after 30 ticks when it would already be stale for ten seconds.
TEST(Authenticator, RefreshesAtTheTimeStepBoundary) {
  qint64 now = 1111111110 + 10;  // a multiple of 30, plus 10 seconds
  int calls = 0;
  TAuthenticator authenticator(
      QStringLiteral("seed"), [&](const QString&) { return ++calls; }, [&] { return now; });
  authenticator.Refresh();
  EXPECT_EQ(authenticator.Age(), 10);
  for (int tick = 1; tick < 20; ++tick) {
    ++now;
    EXPECT_FALSE(authenticator.Tick()) << "tick " << tick;
  }
  EXPECT_EQ(authenticator.Age(), 29);
  EXPECT_EQ(calls, 1);
  ++now;
  EXPECT_TRUE(authenticator.Tick());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(authenticator.Code(), 2);
  EXPECT_EQ(authenticator.Age(), 0);

  // A timer that fires late must not skip the new step either.
  now += 45;
  EXPECT_TRUE(authenticator.Tick());
  EXPECT_EQ(authenticator.Age(), 15);
}

TEST(Authenticator, UnreadableSeedIsRefusedNotShown) {
  TAuthenticator authenticator(QStringLiteral("rossz"), [](const QString&) { return -1; },
                               [] { return qint64(0); });
  try {
    authenticator.Refresh();
    FAIL() << "showed a code for a seed the library could not read";
  } catch (const QuelricError& error) {
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Az autentikátor kulcsa hibás")));
  }
}
