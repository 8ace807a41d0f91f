// lockwen-bench-loop: the e-mail run's pattern, in one process: one library object encrypts the same
// payslip again and again from memory into memory, through the stream interface the program uses.
//
//   lockwen-bench-loop LIBRARY INPUT [COUNT]
//
// Prints the number of calls, the total and the time per call; exit code 1 when a call fails.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "lockwen/lockwen_intf.h"

using namespace lockwen;

namespace {

// A caller stream over bytes in memory.
class MemoryStream final : public ILockwenStream {
 public:
  // Starts at position 0 over the given bytes; the default is an empty target that Write grows.
  explicit MemoryStream(std::string data = {}) : data_(std::move(data)) {}
  HResult QueryInterface(const TGuid& iid, void** object) override {
    if (SameGuid(iid, IID_ILockwenStream) || SameGuid(iid, IID_IUnknown)) {
      AddRef();
      *object = this;
      return S_Ok;
    }
    *object = nullptr;
    return E_NoInterface;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override { return --refs_; }  // lives on the caller's stack
  HResult Read(void* buffer, uint32_t count, uint32_t* bytesRead) override {
    // Clamps the count to the bytes left after the position, so a read at the end reports 0 bytes,
    // which is what ends TOleStream::ReadAll's loop.
    const size_t n = std::min<size_t>(count, data_.size() - std::min(pos_, data_.size()));
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    if (bytesRead) *bytesRead = static_cast<uint32_t>(n);
    return S_Ok;
  }
  HResult Write(const void* buffer, uint32_t count, uint32_t* bytesWritten) override {
    // Writing past the end grows the string first; a gap left by a seek beyond the end is filled
    // with zero bytes by resize.
    if (pos_ + count > data_.size()) data_.resize(pos_ + count);
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ += count;
    if (bytesWritten) *bytesWritten = count;
    return S_Ok;
  }
  HResult Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) override {
    // Origin 0 counts from the start, 1 from the current position, and any other value from the
    // end; for example Seek(-4, 2) on 10 bytes moves to 6.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(pos_) : static_cast<int64_t>(data_.size());
    // Only a position before the start is refused; one beyond the end is kept.
    if (base + offset < 0) return E_Fail;
    pos_ = static_cast<size_t>(base + offset);
    if (newPosition) *newPosition = pos_;
    return S_Ok;
  }
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
  size_t pos_ = 0;
  // Starts at one reference for the creator; Release never frees the object.
  std::atomic<uint32_t> refs_{1};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lockwen-bench-loop LIBRARY INPUT [COUNT]\n");
    return 2;
  }
  // Without a third argument 500 calls are made; atoi turns text that is not a number into 0.
  const int count = argc > 3 ? std::atoi(argv[3]) : 500;
  std::ifstream in(argv[2], std::ios::binary);
  // Reads the whole file; a missing or empty file leaves the string empty, which the check below
  // reports.
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  void* handle = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  // The factory is looked up under CreateLockwenName; a failed dlopen skips dlsym.
  auto create = handle ? reinterpret_cast<TCreateLockwen>(::dlsym(handle, CreateLockwenName)) : nullptr;
  if (!create || input.empty()) {
    std::fprintf(stderr, "cannot load %s or read %s\n", argv[1], argv[2]);
    return 2;
  }
  // One object serves every call, so the passwords and the algorithm are set once, before the
  // timing starts.
  ILockwen* lw = create();
  lw->SetUserPassword(u"user");
  lw->SetOwnerPassword(u"owner");
  lw->SetAlgorithm(eatAES);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    // Fresh streams each time: the source starts at 0 over the same input and the target starts
    // empty, so the check below sees only this call's output.
    MemoryStream source(input), target;
    WideChar* message = nullptr;
    const bool ok = lw->Encrypt(&source, &target, &message);
    // The message is freed whether or not the call set it; free of a null pointer does nothing.
    std::free(message);
    if (!ok || target.Data().empty()) {
      std::fprintf(stderr, "call %d failed\n", i + 1);
      return 1;
    }
  }
  // Only the loop is timed; loading and setup stay outside it.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("calls %d total %.3f s per call %.3f ms\n", count, seconds, seconds * 1000.0 / count);
  // The reference is dropped before the library is unloaded, since the object's code lives in it.
  lw->Release();
  ::dlclose(handle);
  return 0;
}
