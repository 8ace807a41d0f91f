/*
 * Tests TLockwenLibrary's load errors and user count: a missing path, a system library without the
 * export, and the built liblockwen.so shared by nested uses and by a worker thread while other
 * uses come and go.
 */
#include "payroll/lockwen_binding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace vb {
namespace {

const QString kLibrary = QStringLiteral(VB_BINARY_DIR "/bin/liblockwen.so");

TEST(LockwenBinding, PathIsTheProgramFolderAndTheLibraryName) {
  EXPECT_TRUE(GetLockwenPath().endsWith(QStringLiteral("/liblockwen.so")));
}

TEST(LockwenBinding, MissingLibraryRaisesTheSystemTextAndRetriesNextTime) {
  TLockwenLibrary library(QStringLiteral("/nonexistent/folder/liblockwen.so"));
  try {
    library.Load();
    FAIL() << "loaded a missing library";
  } catch (const LockwenLoadError& e) {
    // The message is the dlerror text, which carries the system's wording for a missing file.
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.Users(), 0);
  // A failed Load stores nothing, so the next call tries again and fails again.
  EXPECT_THROW(library.Load(), LockwenLoadError);
}

TEST(LockwenBinding, LibraryWithoutTheExportIsRefused) {
  // zlib loads but has no CreateLockwen, so this exercises the failed symbol lookup.
  TLockwenLibrary library(QStringLiteral("libz.so.1"));
  try {
    library.Load();
    FAIL() << "accepted a library without CreateLockwen";
  } catch (const LockwenLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("CreateLockwen"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(library.IsLoaded());
}

TEST(LockwenBinding, StaysLoadedUntilTheLastUserIsDone) {
  TLockwenLibrary library(kLibrary);
  {
    TLockwenUse first(library);
    {
      TLockwenUse second(library);
      EXPECT_EQ(library.Users(), 2);
    }
    // The second window closed; the first still encrypts.
    ASSERT_TRUE(library.IsLoaded());
    lockwen::ILockwen* lw = first.Create();
    // The getter gives the password without the surrounding spaces and newline; its buffer is
    // freed with free.
    lw->SetUserPassword(u"  titok\n");
    char16_t* pw = lw->GetUserPassword();
    EXPECT_EQ(std::u16string(pw), u"titok");
    std::free(pw);
    // Release returns the remaining reference count, 0 for this only reference.
    EXPECT_EQ(lw->Release(), 0u);
  }
  EXPECT_FALSE(library.IsLoaded());
  library.Unload();  // one too many is harmless
  EXPECT_EQ(library.Users(), 0);
}

TEST(LockwenBinding, WorkerKeepsTheLibraryWhileAnotherWindowComesAndGoes) {
  TLockwenLibrary library(kLibrary);
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::thread worker([&] {
    TLockwenUse use(library);
    while (!stop) {
      lockwen::ILockwen* lw = use.Create();
      char16_t* message = nullptr;
      // Paths that do not exist keep each call short; only the repeated use of the library matters
      // here.
      lw->Encrypt(u"/nonexistent/in.pdf", u"/nonexistent/out.pdf", &message);
      std::free(message);
      lw->Release();
      ++calls;
    }
  });
  while (calls < 5) std::this_thread::yield();
  // The worker has already made five calls, so its use is alive while these 50 window uses load
  // and unload around it.
  for (int i = 0; i < 50; ++i) {
    TLockwenUse window(library);
  }
  stop = true;
  worker.join();
  // The worker's use ended when its thread left the loop, after all windows, so no user is left.
  EXPECT_FALSE(library.IsLoaded());
}

}  // namespace
}  // namespace vb
