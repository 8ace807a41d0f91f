/*
 * Tests the binding against a library built into the build tree's bin folder: RFC 6238 codes for
 * fixed steps, the step of now, unreadable seeds, loading only once, and refusal of a missing
 * library or one lacking an entry point. Each test owns its own Quelric, so the library is opened
 * and closed per test rather than through the program's one binding.
 */
#include "ui/controls/quelric.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

#include <dlfcn.h>

using namespace vb;
using ::testing::HasSubstr;

namespace {

// VB_BINARY_DIR comes from the build; both the full and the partial test library lie under this
// folder.
const QString kBinFolder = QStringLiteral(VB_BINARY_DIR "/bin");
// RFC 6238's SHA-1 key "12345678901234567890" as the base32 text a QR code carries.
const QString kRfcSeed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");

}  // namespace

TEST(QuelricBinding, CalculatesTheRfc6238CodesThroughTheLoadedLibrary) {
  Quelric quelric;
  quelric.LoadQuelric(kBinFolder);
  ASSERT_TRUE(quelric.IsLoaded());
  // (Unix time, eight-digit code of RFC 6238 appendix B); the library gives the low six digits.
  const std::pair<qint64, int> vectors[] = {{59, 94287082},         {1111111109, 7081804},
                                            {1111111111, 14050471}, {1234567890, 89005924},
                                            {2000000000, 69279037}};
  for (const auto& [time, code] : vectors) {
    // The step is Unix time over 30 seconds: time 59 is step 1, and 94287082 mod 1000000 gives the
    // six digits 287082.
    EXPECT_EQ(quelric.Calculate(kRfcSeed, static_cast<int>(time / 30)), code % 1000000)
        << "time " << time;
  }
  const QString uri = QStringLiteral("otpauth://totp/NAV:ceg?secret=") + kRfcSeed +
                      QStringLiteral("&issuer=NAV");
  // The library also reads the secret out of an otpauth URI, giving the same code as the bare seed
  // at step 1.
  EXPECT_EQ(quelric.Calculate(uri, 59 / 30), 287082);
}

TEST(QuelricBinding, StepOfNowIsTheCurrentTimeStep) {
  Quelric quelric;
  quelric.LoadQuelric(kBinFolder);
  // Around a step boundary the clock may move between the two calls: try again then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int step = static_cast<int>(std::time(nullptr) / 30);
    const int now = quelric.Calculate(kRfcSeed);
    // Reading the clock before and after the call brackets it within one step; only then does the
    // default step prove to be that step.
    if (step == static_cast<int>(std::time(nullptr) / 30)) {
      EXPECT_EQ(now, quelric.Calculate(kRfcSeed, step));
      return;
    }
  }
  FAIL() << "the clock kept crossing step boundaries";
}

TEST(QuelricBinding, UnreadableSeedAnswersMinusOne) {
  Quelric quelric;
  quelric.LoadQuelric(kBinFolder);
  // An empty seed, characters outside base32 and non-ASCII letters each make the library answer
  // -1.
  for (const QString& seed : {QString(), QStringLiteral("nem base32!"), QStringLiteral("árvíz")})
    EXPECT_EQ(quelric.Calculate(seed), -1) << seed.toStdString();
}

TEST(QuelricBinding, LoadsTheLibraryOnlyOnce) {
  Quelric quelric;
  quelric.LoadQuelric(kBinFolder);
  quelric.LoadQuelric(kBinFolder);
  // The second load returns early, so the library was opened once.
  EXPECT_EQ(quelric.LoadCount(), 1);
  quelric.UnloadQuelric();
  EXPECT_FALSE(quelric.IsLoaded());
  // Unloading clears the pointer, so Calculate throws instead of calling.
  EXPECT_THROW(quelric.Calculate(kRfcSeed), QuelricError);
}

TEST(QuelricBinding, MissingLibraryIsRefusedWithTheSystemsReason) {
  QTemporaryDir empty;
  Quelric quelric;
  try {
    quelric.LoadQuelric(empty.path());
    FAIL() << "loaded a library from an empty folder";
  } catch (const QuelricError& error) {
    EXPECT_THAT(error.what(), HasSubstr("nem tölthető be"));
    EXPECT_THAT(error.what(), HasSubstr((empty.path() + "/libquelric.so").toStdString()));
    const QByteArray path = (empty.path() + "/libquelric.so").toLocal8Bit();
    // Opening the same path again makes dlerror give the system's message afresh, to compare with
    // the one in the exception.
    ASSERT_EQ(dlopen(path.constData(), RTLD_NOW), nullptr);
    EXPECT_THAT(error.what(), HasSubstr(dlerror()));  // the system's own reason
  }
  EXPECT_FALSE(quelric.IsLoaded());
}

TEST(QuelricBinding, LibraryLackingAnEntryPointIsRefusedAtLoad) {
  Quelric quelric;
  try {
    quelric.LoadQuelric(kBinFolder + QStringLiteral("/quelric-partial"));
    FAIL() << "accepted a library without CalculateS";
  } catch (const QuelricError& error) {
    // The partial library lacks CalculateS, the second lookup; resolving Calculate first does not
    // stop the refusal.
    EXPECT_STREQ(error.what(), "A DLL-ben nem található a \"CalculateS\" funkció!");
  }
  EXPECT_FALSE(quelric.IsLoaded());
  // The refusal leaves the binding free to load a sound library afterwards.
  quelric.LoadQuelric(kBinFolder);
  EXPECT_TRUE(quelric.IsLoaded());
}
