/*
 * Adapts a caller's ILockwenStream to whole-buffer reads and writes, and turns every negative
 * result code into a std::runtime_error through OleCheck and OleError. TOleStream takes one
 * reference in its constructor and gives it back in its destructor.
 */
#include "lockwen/common_ole.h"

#include <cstdio>
#include <stdexcept>

namespace lockwen {

void OleError(HResult errorCode) {
  char text[32];
  std::snprintf(text, sizeof text, "OLE error %.8x", static_cast<unsigned>(errorCode));
  throw std::runtime_error(text);
}

void OleCheck(HResult result) {
  // Only negative codes fail; zero and positive success codes pass.
  if (result < 0) OleError(result);
}

TOleStream::TOleStream(ILockwenStream* stream) : FStream(stream) {
  if (!FStream) throw std::invalid_argument("No stream was given.");
  FStream->AddRef();
}

TOleStream::~TOleStream() { FStream->Release(); }

std::string TOleStream::ReadAll() {
  uint64_t position = 0;
  // Rewinds first, so bytes before the caller's position are read too.
  OleCheck(FStream->Seek(0, 0, &position));
  std::string data;
  char buffer[65536];
  for (;;) {
    uint32_t got = 0;
    OleCheck(FStream->Read(buffer, sizeof buffer, &got));
    // A read of zero bytes ends the loop whatever the result code said.
    if (got == 0) break;
    if (got > sizeof buffer) OleError(E_Fail);
    data.append(buffer, got);
  }
  return data;
}

void TOleStream::WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Each chunk is at most 1 GiB so its size fits uint32_t; a short write carries on from where
    // it stopped.
    const size_t chunk = std::min<size_t>(bytes.size() - done, 1u << 30);
    uint32_t written = 0;
    OleCheck(FStream->Write(bytes.data() + done, static_cast<uint32_t>(chunk), &written));
    // A stream that accepts nothing would loop for ever; it is a failure of the stream.
    if (written == 0 || written > chunk) OleError(E_Fail);
    done += written;
  }
}

}  // namespace lockwen
