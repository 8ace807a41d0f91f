// The encryption object behind ILockwen: four settings and the four Encrypt operations, each of which
// reads a whole document, switches on the standard security handler and writes it back.
#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

#include "lockwen/lockwen_intf.h"
#include "lockwen/replacingfile.h"

namespace lockwen {

namespace pdf {
class TPDFDocument;
}

// Raised only inside the library; its text reaches the caller as the error message.
class ELockwenException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::u16string TrimControl(const std::u16string& value);
std::string Utf16ToUtf8(const std::u16string& value);
std::u16string Utf8ToUtf16(const std::string& value);
// A malloc'ed NUL-terminated copy the caller frees with free(); null only when memory ran out.
WideChar* NewWideString(const std::u16string& value);

// Writes bytes to a file under a temporary name in the target folder and renames it over the target
// when complete, so a failure never leaves a half file nor loses an existing one.
void WriteFileReplacing(const std::string& fileName, const std::string& bytes);
std::string ReadWholeFile(const std::string& fileName);

class TLockwen final : public ILockwen {
 public:
  TLockwen();

  HResult QueryInterface(const TGuid& iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  WideChar* GetUserPassword() override;
  void SetUserPassword(const WideChar* value) override;
  WideChar* GetOwnerPassword() override;
  void SetOwnerPassword(const WideChar* value) override;
  TEncryptionAlgorithmType GetAlgorithm() override;
  void SetAlgorithm(TEncryptionAlgorithmType value) override;
  TPDFDocumentPermissions GetPermissions() override;
  void SetPermissions(TPDFDocumentPermissions value) override;
  bool Encrypt(const WideChar* inputFileName, const WideChar* outputFileName, WideChar** errorMessage) override;
  bool Encrypt(const WideChar* inputFileName, ILockwenStream* outputStream, WideChar** errorMessage) override;
  bool Encrypt(ILockwenStream* inputStream, const WideChar* outputFileName, WideChar** errorMessage) override;
  bool Encrypt(ILockwenStream* inputStream, ILockwenStream* outputStream, WideChar** errorMessage) override;

  // How many objects are alive: the tests use it to see that every reference was given back.
  static int LiveObjects();

 private:
  ~TLockwen();

  using TLoadStep = std::function<void(pdf::TPDFDocument&)>;
  using TSaveStep = std::function<void(pdf::TPDFDocument&)>;
  bool EncryptDocument(const TLoadStep& load, const TSaveStep& save, WideChar** errorMessage);
  void ApplySecurityOptions(pdf::TPDFDocument& document) const;

  std::atomic<uint32_t> FRefCount{1};
  std::u16string FUserpassword;
  std::u16string FOwnerPassword;
  TEncryptionAlgorithmType FAlgorithm;
  TPDFDocumentPermissions FPermissions = AllPermissions;
};

}  // namespace lockwen
