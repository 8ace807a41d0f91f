/*
 * Implements the TLockwen encryption object and the helpers it relies on: UTF-16/UTF-8 conversion,
 * malloc'ed strings handed across the boundary, whole-file reading, and a writer that replaces its
 * target only on commit. Every Encrypt overload converts its arguments and wraps a load step and a
 * save step in lambdas. EncryptDocument then loads the document, copies the four stored settings
 * into its security options, saves, and turns any exception into false plus a message. The
 * settings live on the object, so they must be set before Encrypt is called. The last Release
 * destroys the object, and a process-wide counter tracks live objects for the tests.
 */
#include "lockwen/lockwen_impl.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <new>
#include <unistd.h>

#include "lockwen/common_ole.h"
#include "lockwen/pdf/pdfdocument.h"
#include "lockwen/pdf/pdftexts.h"

namespace lockwen {

namespace {

// Constructions minus destructions of TLockwen across all threads; only LiveObjects reads it.
std::atomic<int> gLiveObjects{0};

// A null pointer from the caller reads as the empty string.
std::u16string FromWide(const WideChar* value) { return value ? std::u16string(value) : std::u16string(); }

std::string FileText(const char* what, const std::string& fileName, int error) {
  return std::string(what) + " \"" + fileName + "\". " + std::strerror(error);
}

// What the caller is told: the exception's text, or a text of our own where the exception has none
// worth showing.
std::u16string MessageOf(const std::exception& e) {
  std::string text = e.what();
  if (text.empty()) text = "The document format is not recognized as valid PDF.";
  return Utf8ToUtf16(text);
}

}  // namespace

std::u16string TrimControl(const std::u16string& value) {
  // Every character at or below space is trimmed from both ends, so tabs, CR and LF go too while
  // inner spaces stay: "\t 1234 5678 \r\n" becomes "1234 5678".
  size_t first = 0, last = value.size();
  while (first < last && value[first] <= u' ') ++first;
  while (last > first && value[last - 1] <= u' ') --last;
  return value.substr(first, last - first);
}

std::string Utf16ToUtf8(const std::u16string& value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    uint32_t c = value[i];
    // A high surrogate followed by a low one joins into one code point: D83D DD12 gives 0x10000 +
    // (0x3D << 10) + 0x112 = 0x1F512, which is written as four bytes.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (value[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& value) {
  std::u16string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size();) {
    const unsigned char b = value[i];
    // A lead byte that matches no pattern (a stray continuation byte, or 0xF8 and above) keeps
    // 0xFFFD with no extra bytes, so it consumes one byte and yields one replacement.
    uint32_t c = 0xFFFD;
    size_t extra = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3;
    }
    // Continuation bytes are taken only while they are present and start with binary 10. If fewer
    // than needed are found, the result is 0xFFFD, and i advances only past the bytes read, so the
    // next byte is decoded afresh.
    size_t j = 1;
    for (; j <= extra && i + j < value.size() && (static_cast<unsigned char>(value[i + j]) & 0xC0) == 0x80; ++j)
      c = (c << 6) | (static_cast<unsigned char>(value[i + j]) & 0x3F);
    if (j <= extra) c = 0xFFFD;
    i += j;
    // A four-byte sequence can decode above 0x10FFFF (for example one led by F5); such values also
    // become 0xFFFD.
    pdf::AppendUTF16(out, c > 0x10FFFF ? 0xFFFD : c);
  }
  return out;
}

WideChar* NewWideString(const std::u16string& value) {
  auto* copy = static_cast<WideChar*>(std::malloc((value.size() + 1) * sizeof(WideChar)));
  if (!copy) return nullptr;
  std::memcpy(copy, value.data(), value.size() * sizeof(WideChar));
  copy[value.size()] = 0;
  return copy;
}

std::string ReadWholeFile(const std::string& fileName) {
  // O_CLOEXEC keeps the descriptor out of any child process started by exec while it is open.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(FileText("Cannot open file", fileName, errno));
  std::string data;
  // Read in place at the file's size: a large input then costs its size once, not the growth steps
  // of a string appended to.
  struct stat info {};
  // If fstat fails or reports size 0, only the reservation is skipped; the loop below reads to end
  // of file either way.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) data.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, because close may overwrite it.
      const int error = errno;
      ::close(fd);
      throw std::runtime_error(FileText("Cannot read file", fileName, error));
    }
    if (got == 0) break;
    data.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return data;
}

// The temporary is the target name plus a six-character suffix. It therefore lies in the target's
// folder, and the later rename stays within one file system.
TReplacingFile::TReplacingFile(std::string fileName) : FFileName(std::move(fileName)), FTemp(FFileName + ".XXXXXX") {
  // mkstemp rewrites the XXXXXX inside FTemp's buffer, so FTemp then holds the real name that
  // unlink and rename use.
  FHandle = ::mkstemp(FTemp.data());
  if (FHandle < 0) throw std::runtime_error(FileText("Cannot create file", FFileName, errno));
}

// A file that was never committed is closed and removed here. After Commit or Fail, FHandle is -1
// and nothing happens.
TReplacingFile::~TReplacingFile() {
  if (FHandle < 0) return;
  ::close(FHandle);
  ::unlink(FTemp.c_str());
}

// Marks the object spent, so a later Write or Commit throws an EBADF text instead of touching a
// closed descriptor.
void TReplacingFile::Fail(const char* what, int error) {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  ::unlink(FTemp.c_str());
  throw std::runtime_error(FileText(what, FFileName, error));
}

void TReplacingFile::Write(const char* data, size_t size) {
  if (FHandle < 0) throw std::runtime_error(FileText("Cannot write file", FFileName, EBADF));
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(FHandle, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that returns 0 for a nonempty request is reported as ENOSPC, so the loop cannot spin
    // without progress.
    if (put <= 0) Fail("Cannot write file", put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
}

void TReplacingFile::Commit() {
  if (FHandle < 0) throw std::runtime_error(FileText("Cannot write file", FFileName, EBADF));
  // mkstemp makes the file private; the output gets the usual mode of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(FHandle, 0666 & ~mask);
  // The data reach the disk before the rename, so the target name never points at a file whose
  // contents are not yet written.
  if (::fsync(FHandle) != 0) Fail("Cannot write file", errno);
  // FHandle is cleared before close, so the destructor never closes the descriptor a second time,
  // whatever close returns.
  const int fd = FHandle;
  FHandle = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(FTemp.c_str());
    throw std::runtime_error(FileText("Cannot write file", FFileName, error));
  }
  // rename replaces an existing target in one step. On failure the temporary is removed and the
  // old target stays as it was.
  if (::rename(FTemp.c_str(), FFileName.c_str()) != 0) {
    const int error = errno;
    ::unlink(FTemp.c_str());
    throw std::runtime_error(FileText("Cannot create file", FFileName, error));
  }
}

void WriteFileReplacing(const std::string& fileName, const std::string& bytes) {
  TReplacingFile file(fileName);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// AES-256 is the default: the payslips carry personal data and RC4 is broken. Callers that ask for
// the RC4 values still get them.
TLockwen::TLockwen() : FAlgorithm(eatAES) { ++gLiveObjects; }

TLockwen::~TLockwen() { --gLiveObjects; }

int TLockwen::LiveObjects() { return gLiveObjects.load(); }

// Only ILockwen and IUnknown are served, both by the same pointer, and the pointer handed out
// carries a new reference the caller must Release. Any other iid clears *object.
HResult TLockwen::QueryInterface(const TGuid& iid, void** object) {
  if (!object) return E_Pointer;
  if (SameGuid(iid, IID_ILockwen) || SameGuid(iid, IID_IUnknown)) {
    AddRef();
    *object = static_cast<ILockwen*>(this);
    return S_Ok;
  }
  *object = nullptr;
  return E_NoInterface;
}

uint32_t TLockwen::AddRef() { return ++FRefCount; }

uint32_t TLockwen::Release() {
  // The count starts at 1 from construction. The result comes from the decrement itself, because
  // the member is gone once the object is deleted.
  const uint32_t left = --FRefCount;
  if (left == 0) delete this;
  return left;
}

WideChar* TLockwen::GetUserPassword() { return NewWideString(FUserpassword); }
// Passwords are stored trimmed, so whitespace around what a user typed never becomes part of the
// password.
void TLockwen::SetUserPassword(const WideChar* value) { FUserpassword = TrimControl(FromWide(value)); }
WideChar* TLockwen::GetOwnerPassword() { return NewWideString(FOwnerPassword); }
void TLockwen::SetOwnerPassword(const WideChar* value) { FOwnerPassword = TrimControl(FromWide(value)); }
TEncryptionAlgorithmType TLockwen::GetAlgorithm() { return FAlgorithm; }
void TLockwen::SetAlgorithm(TEncryptionAlgorithmType value) { FAlgorithm = value; }
TPDFDocumentPermissions TLockwen::GetPermissions() { return FPermissions; }
void TLockwen::SetPermissions(TPDFDocumentPermissions value) { FPermissions = value; }

void TLockwen::ApplySecurityOptions(pdf::TPDFDocument& document) const {
  pdf::TPDFSecurityOptions& options = document.SecurityOptions();
  options.FUserPassword = FUserpassword;
  // An empty owner password takes the user password: user "titok" with no owner gives "titok" for
  // both.
  options.FOwnerPassword = FOwnerPassword.empty() ? FUserpassword : FOwnerPassword;
  options.FAlgorithm = FAlgorithm;
  options.FPermissions = FPermissions;
  options.FEnabled = true;
}

// errorMessage may be null, which only drops the text. Otherwise *errorMessage is set on success
// too, to an empty string.
bool TLockwen::EncryptDocument(const TLoadStep& load, const TSaveStep& save, WideChar** errorMessage) {
  std::u16string message;
  bool result = false;
  try {
    pdf::TPDFDocument document;
    // An input that the empty password does not open is refused, never asked about.
    document.OnGetPassword = [](std::string&) -> bool { throw ELockwenException(pdf::AlreadyEncryptedText); };
    load(document);
    document.OnGetPassword = nullptr;
    document.ReleaseDataOnSave = true;
    ApplySecurityOptions(document);
    save(document);
    result = true;
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so it must be caught first to get this message rather
    // than its own what() text.
    message = u"Elfogyott a memória a PDF titkosítása közben.";
  } catch (const std::exception& e) {
    message = MessageOf(e);
  } catch (...) {
    // Keeps any non-standard exception from crossing the library boundary.
    message = u"Ismeretlen hiba a PDF titkosítása közben.";
  }
  if (errorMessage) *errorMessage = NewWideString(message);
  return result;
}

bool TLockwen::Encrypt(const WideChar* inputFileName, const WideChar* outputFileName, WideChar** errorMessage) {
  // File names arrive as UTF-16 and go to the POSIX calls as UTF-8. A null name becomes the empty
  // string, which open refuses.
  const std::string in = Utf16ToUtf8(FromWide(inputFileName));
  const std::string out = Utf16ToUtf8(FromWide(outputFileName));
  // The lambdas capture by reference; they run inside EncryptDocument while these locals are still
  // alive.
  return EncryptDocument([&](pdf::TPDFDocument& d) { d.LoadFromFile(in); },
                         [&](pdf::TPDFDocument& d) { d.SaveToFile(out, false, true); }, errorMessage);
}

namespace {
void SaveToOleStream(pdf::TPDFDocument& document, ILockwenStream* stream) {
  std::string bytes;
  // The whole encrypted document is built in memory first, so a failure during saving writes
  // nothing to the caller's stream.
  document.SaveToStream(bytes, false, true);
  TOleStream(stream).WriteAll(bytes);
}
}  // namespace

bool TLockwen::Encrypt(const WideChar* inputFileName, ILockwenStream* outputStream, WideChar** errorMessage) {
  const std::string in = Utf16ToUtf8(FromWide(inputFileName));
  return EncryptDocument([&](pdf::TPDFDocument& d) { d.LoadFromFile(in); },
                         [&](pdf::TPDFDocument& d) { SaveToOleStream(d, outputStream); }, errorMessage);
}

bool TLockwen::Encrypt(ILockwenStream* inputStream, const WideChar* outputFileName, WideChar** errorMessage) {
  const std::string out = Utf16ToUtf8(FromWide(outputFileName));
  return EncryptDocument([&](pdf::TPDFDocument& d) { d.LoadFromStream(TOleStream(inputStream).ReadAll()); },
                         [&](pdf::TPDFDocument& d) { d.SaveToFile(out, false, true); }, errorMessage);
}

bool TLockwen::Encrypt(ILockwenStream* inputStream, ILockwenStream* outputStream, WideChar** errorMessage) {
  return EncryptDocument([&](pdf::TPDFDocument& d) { d.LoadFromStream(TOleStream(inputStream).ReadAll()); },
                         [&](pdf::TPDFDocument& d) { SaveToOleStream(d, outputStream); }, errorMessage);
}

}  // namespace lockwen
