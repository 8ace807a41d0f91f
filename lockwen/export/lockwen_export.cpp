// The one export of liblockwen.so. Everything else of the library is hidden (see the version script).
#include "lockwen/lockwen_impl.h"

extern "C" __attribute__((visibility("default"))) lockwen::ILockwen* CreateLockwen() {
  try {
    return new lockwen::TLockwen();
  } catch (...) {
    return nullptr;
  }
}
