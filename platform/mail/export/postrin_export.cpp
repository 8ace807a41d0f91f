// The one export of libpostrin.so.
#include <new>

#include "platform/mail/postrin_impl.h"

extern "C" __attribute__((visibility("default"))) postrin::HResult CreatePostrin(postrin::IPostrin** sender) {
  // A null out-pointer is refused. A failed allocation leaves the pointer null and reports out of
  // memory.
  if (!sender) return postrin::E_Pointer;
  *sender = new (std::nothrow) postrin::TPostrin();
  return *sender ? postrin::S_Ok : postrin::E_OutOfMemory;
}
