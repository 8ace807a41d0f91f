// The main program's binding of liblockwen.so: loaded by file name from the program's folder on first
// use, and freed when its last user is done.
//
// Every window (or worker) that encrypts holds a TLockwenUse for as long as it may call the library;
// the library stays loaded while any use is alive, so a window that closes cannot pull the library
// out from under another window's worker that is still encrypting.
#pragma once

#include <QString>
#include <mutex>
#include <stdexcept>

#include "lockwen/lockwen_intf.h"

namespace vb {

// The operating system's text for a library that does not load or lacks its export.
class LockwenLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TLockwenLibrary {
 public:
  explicit TLockwenLibrary(QString path);
  ~TLockwenLibrary();
  TLockwenLibrary(const TLockwenLibrary&) = delete;
  TLockwenLibrary& operator=(const TLockwenLibrary&) = delete;

  // One user more; loads the library and looks up the export for the first. Throws LockwenLoadError
  // with the dlerror text; the next attempt tries again.
  void Load();
  // One user less; the library is freed when none is left.
  void Unload();
  // A new encryption object owned by the caller (one reference). Only while loaded.
  lockwen::ILockwen* Create();

  bool IsLoaded() const;
  int Users() const;
  const QString& Path() const { return FPath; }

 private:
  QString FPath;
  mutable std::mutex FLock;
  void* FHandle = nullptr;
  lockwen::TCreateLockwen FFactory = nullptr;
  int FUsers = 0;
};

// The folder of the running program with its trailing delimiter, then "liblockwen.so".
QString GetLockwenPath();
// The program's one library binding.
TLockwenLibrary& Lockwen();
void LoadLockwen();
void UnloadLockwen();

// Holds the library loaded for its lifetime.
class TLockwenUse {
 public:
  explicit TLockwenUse(TLockwenLibrary& library = Lockwen()) : FLibrary(library) { FLibrary.Load(); }
  ~TLockwenUse() { FLibrary.Unload(); }
  TLockwenUse(const TLockwenUse&) = delete;
  TLockwenUse& operator=(const TLockwenUse&) = delete;
  lockwen::ILockwen* Create() { return FLibrary.Create(); }

 private:
  TLockwenLibrary& FLibrary;
};

}  // namespace vb
