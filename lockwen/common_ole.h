// The byte-stream side of the boundary: the adapter over a caller's ILockwenStream and the check of
// its result codes.
#pragma once

#include <cstdint>
#include <string>

#include "lockwen/lockwen_intf.h"

namespace lockwen {

// Raises the failure of a negative result code as an exception with "OLE error %.8x".
void OleCheck(HResult result);
[[noreturn]] void OleError(HResult errorCode);

// Holds one reference to the caller's stream for its own lifetime; never closes it.
class TOleStream {
 public:
  explicit TOleStream(ILockwenStream* stream);
  ~TOleStream();
  TOleStream(const TOleStream&) = delete;
  TOleStream& operator=(const TOleStream&) = delete;

  // The whole stream from its beginning, whatever its position was.
  std::string ReadAll();
  // Writes every byte from the stream's current position on.
  void WriteAll(const std::string& bytes);

 private:
  ILockwenStream* FStream;
};

}  // namespace lockwen
