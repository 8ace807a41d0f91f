/*
 * Keeps one dynamically loaded liblockwen.so per TLockwenLibrary, counted by Load and Unload under
 * one mutex. The first user opens the file and resolves the factory export, Create calls that
 * factory, and the last Unload closes the library. Lockwen() builds the program's instance on
 * first call, with a path in the running program's folder.
 */
#include "payroll/lockwen_binding.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vb {

TLockwenLibrary::TLockwenLibrary(QString path) : FPath(std::move(path)) {}

TLockwenLibrary::~TLockwenLibrary() {
  if (FHandle) ::dlclose(FHandle);
}

void TLockwenLibrary::Load() {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FHandle) {
    ::dlerror();
    // RTLD_NOW resolves every symbol at once, so an incomplete library fails here rather than at a
    // later call; the dlerror call above clears older text so the messages read below belong to
    // this attempt.
    void* handle = ::dlopen(FPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw LockwenLoadError(::dlerror());
    auto factory = reinterpret_cast<lockwen::TCreateLockwen>(::dlsym(handle, lockwen::CreateLockwenName));
    if (!factory) {
      const char* error = ::dlerror();
      // A null lookup can come without error text, so a fixed message still names the export.
      const std::string text = error ? error : "CreateLockwen: undefined symbol";
      ::dlclose(handle);
      // Nothing is stored and FUsers is untouched, so the next Load tries again.
      throw LockwenLoadError(text);
    }
    FHandle = handle;
    FFactory = factory;
  }
  ++FUsers;
}

void TLockwenLibrary::Unload() {
  std::lock_guard<std::mutex> guard(FLock);
  // An Unload without a matching Load does nothing, keeping the count at zero or above.
  if (FUsers == 0) return;
  if (--FUsers == 0 && FHandle) {
    ::dlclose(FHandle);
    FHandle = nullptr;
    FFactory = nullptr;
  }
}

lockwen::ILockwen* TLockwenLibrary::Create() {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FFactory) throw LockwenLoadError("A PDF titkosító könyvtár nincs betöltve.");
  lockwen::ILockwen* object = FFactory();
  if (!object) throw std::bad_alloc();
  return object;
}

bool TLockwenLibrary::IsLoaded() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FHandle != nullptr;
}

int TLockwenLibrary::Users() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FUsers;
}

QString GetLockwenPath() {
  QString folder;
  if (QCoreApplication::instance()) {
    folder = QCoreApplication::applicationDirPath();
  } else {
    // Without a QCoreApplication the executable's own path is read from /proc/self/exe.
    folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
  }
  return QDir::toNativeSeparators(folder) + QDir::separator() + QStringLiteral("liblockwen.so");
}

TLockwenLibrary& Lockwen() {
  static TLockwenLibrary library(GetLockwenPath());
  return library;
}

void LoadLockwen() { Lockwen().Load(); }
void UnloadLockwen() { Lockwen().Unload(); }

}  // namespace vb
