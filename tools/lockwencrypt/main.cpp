// lockwen-encrypt: password-protects a PDF through liblockwen.so, loaded by file name from this
// program's folder (or --library), for the tests and for trying the library by hand.
//
//   lockwen-encrypt [-u USER] [-o OWNER] [-a rc40|rc128|aes] [-p PERMISSIONS] [--streams]
//                   [--library PATH] INPUT OUTPUT
//
// --streams goes through the stream interface (input and output as caller streams) instead of file
// names. Exit codes: 0 encrypted, 1 the library refused (its message on stderr), 2 usage or loading.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lockwen/lockwen_intf.h"

using namespace lockwen;

namespace {

// Decodes UTF-8 by the high bits of the lead byte and writes UTF-16: "é" (C3 A9) gives n=1 and
// c=0x03, then (0x03<<6)|0x29 = 0xE9.
std::u16string Widen(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = s[i];
    uint32_t c = b;
    size_t n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
    if (n) c = b & (0x3F >> n);
    ++i;
    // Continuation bytes stop at the end of the string, so a cut-off sequence yields what was read
    // so far.
    for (size_t k = 0; k < n && i < s.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    // Code points from 0x10000 up become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
    // gives 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Encodes each UTF-16 unit on its own into one to three UTF-8 bytes; a null pointer gives an empty
// string.
std::string Narrow(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) {
    const char16_t c = *s;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A caller-side stream over a file descriptor, reference counted as the interface asks.
class FileStream final : public ILockwenStream {
 public:
  // Takes over the descriptor, which is closed when the last reference is released.
  explicit FileStream(int fd) : fd_(fd) {}
  // Answers only for the stream and IUnknown ids, and adds a reference for the caller when it
  // does.
  HResult QueryInterface(const TGuid& iid, void** object) override {
    if (SameGuid(iid, IID_ILockwenStream) || SameGuid(iid, IID_IUnknown)) {
      AddRef();
      *object = this;
      return S_Ok;
    }
    *object = nullptr;
    return E_NoInterface;
  }
  // The count starts at 1 for the creator, so the creator's single Release balances it.
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    const uint32_t left = --refs_;
    if (left == 0) {
      ::close(fd_);
      // Deleting itself is the only way a FileStream ends, because the destructor is private, so
      // each one must be made with new.
      delete this;
    }
    return left;
  }
  HResult Read(void* buffer, uint32_t count, uint32_t* bytesRead) override {
    const ssize_t got = ::read(fd_, buffer, count);
    // A short read is returned as S_Ok with its count; end of file reads as 0 bytes.
    if (got < 0) return E_Fail;
    if (bytesRead) *bytesRead = static_cast<uint32_t>(got);
    return S_Ok;
  }
  HResult Write(const void* buffer, uint32_t count, uint32_t* bytesWritten) override {
    const ssize_t put = ::write(fd_, buffer, count);
    if (put < 0) return E_Fail;
    if (bytesWritten) *bytesWritten = static_cast<uint32_t>(put);
    return S_Ok;
  }
  HResult Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) override {
    // Origin 0 maps to the start, 1 to the current position, and any other value to the end.
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fd_, offset, whence);
    if (at < 0) return E_Fail;
    if (newPosition) *newPosition = static_cast<uint64_t>(at);
    return S_Ok;
  }

 private:
  ~FileStream() = default;
  int fd_;
  std::atomic<uint32_t> refs_{1};
};

std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // If the link cannot be read, the current folder is used.
  if (n <= 0) return ".";
  path[n] = 0;
  std::string s(path);
  // Keeps everything before the last slash, which is the program's folder.
  return s.substr(0, s.rfind('/'));
}

int Usage() {
  std::fprintf(stderr,
               "usage: lockwen-encrypt [-u USER] [-o OWNER] [-a rc40|rc128|aes] [-p PERMISSIONS] [--streams]\n"
               "                       [--library PATH] INPUT OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string user, owner, algorithm, library = ProgramFolder() + "/liblockwen.so";
  int permissions = -1;
  bool streams = false;
  std::string files[2];
  int nfiles = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      // value() throws 0 when an option has no argument after it; the catch below turns that into
      // a usage error.
      if (i + 1 >= argc) throw 0;
      return argv[++i];
    };
    try {
      if (a == "-u") user = value();
      else if (a == "-o") owner = value();
      else if (a == "-a") algorithm = value();
      else if (a == "-p") permissions = std::atoi(value().c_str());
      else if (a == "--library") library = value();
      else if (a == "--streams") streams = true;
      else if (!a.empty() && a[0] == '-') return Usage();
      else if (nfiles < 2) files[nfiles++] = a;
      else return Usage();
    } catch (int) {
      return Usage();
    }
  }
  // Exactly two file names are needed; permissions above 255 are refused, and a negative value
  // acts as if -p was not given.
  if (nfiles != 2 || permissions > 255) return Usage();

  // RTLD_NOW resolves every symbol at load, so a library with missing symbols fails here rather
  // than later in the run.
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    return 2;
  }
  auto create = reinterpret_cast<TCreateLockwen>(::dlsym(handle, CreateLockwenName));
  if (!create) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    ::dlclose(handle);
    return 2;
  }

  int rc = 0;
  ILockwen* lw = create();
  if (!lw) {
    std::fprintf(stderr, "CreateLockwen failed\n");
    ::dlclose(handle);
    return 2;
  }
  lw->SetUserPassword(Widen(user).c_str());
  lw->SetOwnerPassword(Widen(owner).c_str());
  if (algorithm == "rc40") lw->SetAlgorithm(eatRC40Bit);
  else if (algorithm == "rc128") lw->SetAlgorithm(eatRC128Bit);
  else if (algorithm == "aes") lw->SetAlgorithm(eatAES);
  else if (!algorithm.empty()) rc = Usage();
  if (permissions >= 0) lw->SetPermissions(static_cast<TPDFDocumentPermissions>(permissions));

  if (rc == 0) {
    WideChar* message = nullptr;
    bool ok = false;
    if (streams) {
      const int in = ::open(files[0].c_str(), O_RDONLY | O_CLOEXEC);
      // The output file is created or truncated, with 0666 as its mode before the umask.
      const int out = ::open(files[1].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (in < 0 || out < 0) {
        std::fprintf(stderr, "%s: %s\n", in < 0 ? files[0].c_str() : files[1].c_str(), std::strerror(errno));
        // Whichever descriptor did open is closed here, since no FileStream owns it yet.
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        rc = 2;
      } else {
        auto* input = new FileStream(in);
        auto* output = new FileStream(out);
        ok = lw->Encrypt(static_cast<ILockwenStream*>(input), static_cast<ILockwenStream*>(output), &message);
        // Each Release drops the reference taken at construction, and a descriptor closes once its
        // count reaches zero.
        input->Release();
        output->Release();
      }
    } else {
      ok = lw->Encrypt(Widen(files[0]).c_str(), Widen(files[1]).c_str(), &message);
    }
    // rc is still 0 only if both files opened, so a refusal by the library gives exit code 1 with
    // the library's message.
    if (rc == 0 && !ok) {
      std::fprintf(stderr, "%s\n", Narrow(message).c_str());
      rc = 1;
    }
    // The message is freed in either case; freeing a null pointer does nothing.
    std::free(message);
  }
  // The library object is released before dlclose unloads its code.
  lw->Release();
  ::dlclose(handle);
  return rc;
}
