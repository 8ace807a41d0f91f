// The boundary of liblockwen.so: the one export CreateLockwen, the interface ILockwen it returns and
// the stream interface a caller implements for the stream variants of Encrypt. Both deliverables
// include this header and nothing else of each other, so it holds declarations only.
//
// Conventions that both sides keep:
// - Interfaces are abstract classes of the platform's C++ ABI; methods keep their slot order, new
//   methods may only ever be appended.
// - Objects are reference counted: CreateLockwen returns one reference owned by the caller; Release
//   of the last reference destroys the object.
// - Strings are NUL-terminated UTF-16. A string the library returns (a getter's result, the error
//   message) is allocated with malloc and becomes the caller's, who frees it with free().
// - Nothing throws across the boundary: an operation that fails returns false and the error text.
#pragma once

#include <cstdint>

namespace lockwen {

using WideChar = char16_t;

struct TGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

// Result codes in the COM form: negative is failure.
using HResult = int32_t;
constexpr HResult S_Ok = 0;
constexpr HResult E_NoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult E_Fail = static_cast<HResult>(0x80004005u);
constexpr HResult E_Pointer = static_cast<HResult>(0x80004003u);

enum TEncryptionAlgorithmType : uint8_t { eatRC40Bit = 0, eatRC128Bit = 1, eatAES = 2 };

enum TPDFDocumentPermission : uint8_t {
  pdpAllowPrint = 0,
  pdpAllowPrintHighResolution = 1,
  pdpAllowCopyContent = 2,
  pdpAllowEditContent = 3,
  pdpAllowExtractContent = 4,
  pdpAllowAddOrModifyTextAnnotations = 5,
  pdpAllowFillFields = 6,
  pdpAllowAssembleDocument = 7,
};
// Bit n is permission n; all eight is 255.
using TPDFDocumentPermissions = uint8_t;
constexpr TPDFDocumentPermissions AllPermissions = 0xFF;

class IUnknown {
 public:
  virtual HResult QueryInterface(const TGuid& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// {00000000-0000-0000-C000-000000000046}
constexpr TGuid IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A byte stream the caller owns: the library takes its own references for the length of a call and
// never closes or truncates it. Origins of Seek: 0 from the start, 1 from the current position, 2
// from the end.
class ILockwenStream : public IUnknown {
 public:
  virtual HResult Read(void* buffer, uint32_t count, uint32_t* bytesRead) = 0;
  virtual HResult Write(const void* buffer, uint32_t count, uint32_t* bytesWritten) = 0;
  virtual HResult Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) = 0;

 protected:
  ~ILockwenStream() = default;
};

// {0C1D47A3-54E1-4B8C-9E0A-6C2B1F4E7D35}
constexpr TGuid IID_ILockwenStream = {0x0C1D47A3, 0x54E1, 0x4B8C, {0x9E, 0x0A, 0x6C, 0x2B, 0x1F, 0x4E, 0x7D, 0x35}};

class ILockwen : public IUnknown {
 public:
  virtual WideChar* GetUserPassword() = 0;
  virtual void SetUserPassword(const WideChar* value) = 0;
  virtual WideChar* GetOwnerPassword() = 0;
  virtual void SetOwnerPassword(const WideChar* value) = 0;
  virtual TEncryptionAlgorithmType GetAlgorithm() = 0;
  virtual void SetAlgorithm(TEncryptionAlgorithmType value) = 0;
  virtual TPDFDocumentPermissions GetPermissions() = 0;
  virtual void SetPermissions(TPDFDocumentPermissions value) = 0;
  // *errorMessage receives a new string in every case (empty after success).
  virtual bool Encrypt(const WideChar* inputFileName, const WideChar* outputFileName, WideChar** errorMessage) = 0;
  virtual bool Encrypt(const WideChar* inputFileName, ILockwenStream* outputStream, WideChar** errorMessage) = 0;
  virtual bool Encrypt(ILockwenStream* inputStream, const WideChar* outputFileName, WideChar** errorMessage) = 0;
  virtual bool Encrypt(ILockwenStream* inputStream, ILockwenStream* outputStream, WideChar** errorMessage) = 0;

 protected:
  ~ILockwen() = default;
};

// {76C97C8B-5001-4122-B9C2-4BA0EC15D85B}
constexpr TGuid IID_ILockwen = {0x76C97C8B, 0x5001, 0x4122, {0xB9, 0xC2, 0x4B, 0xA0, 0xEC, 0x15, 0xD8, 0x5B}};

inline bool SameGuid(const TGuid& a, const TGuid& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

using TCreateLockwen = ILockwen* (*)();
constexpr const char* CreateLockwenName = "CreateLockwen";

}  // namespace lockwen

extern "C" lockwen::ILockwen* CreateLockwen();
