// The boundary of libpostrin.so, the e-mail sender: the one export CreatePostrin, the sender
// interface IPostrin it gives and the stream interface a caller implements for attachments held in
// memory. The program and the library include this header and nothing else of each other, so it
// holds declarations only.
//
// Conventions both sides keep:
// - Interfaces are abstract classes of the platform's C++ ABI; the slot order is fixed, new
//   methods may only ever be appended.
// - Objects are reference counted. CreatePostrin hands out one reference the caller owns; Release
//   of the last one destroys the sender. A setter returns the same sender again as a borrowed
//   pointer (no new reference), so calls chain.
// - Strings are NUL-terminated UTF-16; a null pointer reads as the empty text. A string the library
//   hands out (an error text) is allocated with malloc and becomes the caller's, who frees it.
// - Nothing throws across the boundary. Setters cannot fail: a value the sender cannot use (an
//   address with a line break, an unreadable attachment) is remembered, and the next TestConnection
//   or Send fails with its text.
#pragma once

#include <cstdint>

namespace postrin {

using WideChar = char16_t;

struct TGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

using HResult = int32_t;
constexpr HResult S_Ok = 0;
constexpr HResult E_NoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult E_Pointer = static_cast<HResult>(0x80004003u);
constexpr HResult E_Fail = static_cast<HResult>(0x80004005u);
constexpr HResult E_OutOfMemory = static_cast<HResult>(0x8007000Eu);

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

// A byte stream the caller owns. The sender copies an attachment's content from the start of the
// stream to its end during AddAttachment and keeps no reference. Origins of Seek: 0 from the
// start, 1 from the current position, 2 from the end.
class IPostrinStream : public IUnknown {
 public:
  virtual HResult Read(void* buffer, uint32_t count, uint32_t* bytesRead) = 0;
  virtual HResult Write(const void* buffer, uint32_t count, uint32_t* bytesWritten) = 0;
  virtual HResult Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) = 0;

 protected:
  ~IPostrinStream() = default;
};

// {5B0E2C71-8F3A-4D6E-A1C4-27D9E3B64F10}
constexpr TGuid IID_IPostrinStream = {0x5B0E2C71, 0x8F3A, 0x4D6E, {0xA1, 0xC4, 0x27, 0xD9, 0xE3, 0xB6, 0x4F, 0x10}};

enum TPostrinSecurity : int32_t { psNone = 0, psStartTls = 1, psSslTls = 2 };

class IPostrin : public IUnknown {
 public:
  // 1-3: empty the recipients (to and copy), the attachments, or the message parts (subject,
  // bodies, blind copy and reply-to). The blind copy belongs to the message, not to the
  // recipients: a sender configured with the company's blind copy keeps it from one addressee to
  // the next.
  virtual IPostrin* ClearRecipients() = 0;
  virtual IPostrin* ClearAttachments() = 0;
  virtual IPostrin* Clear() = 0;
  // 4-8: the envelope and the address headers.
  virtual IPostrin* SetFromAddress(const WideChar* address) = 0;
  virtual IPostrin* SetFromName(const WideChar* name) = 0;
  virtual IPostrin* AddRecipient(const WideChar* address) = 0;
  virtual IPostrin* AddCc(const WideChar* address) = 0;
  // An empty address is ignored, so a configuration without a blind copy can pass it as it is.
  virtual IPostrin* AddBcc(const WideChar* address) = 0;
  // 9-14: the message. The character set of the headers and the text parts: "UTF-8" (the default)
  // or "ISO-8859-2"; text the latter cannot hold goes out in UTF-8 rather than lose characters.
  virtual IPostrin* SetCharset(const WideChar* charset) = 0;
  virtual IPostrin* SetSubject(const WideChar* subject) = 0;
  // The plain text and, when not empty, an HTML alternative.
  virtual IPostrin* SetBody(const WideChar* text, const WideChar* html) = 0;
  // An attachment read from a file at Send time.
  virtual IPostrin* AddAttachmentFile(const WideChar* path) = 0;
  // An attachment under the given name with the stream's content, copied now.
  virtual IPostrin* AddAttachment(const WideChar* fileName, IPostrinStream* content) = 0;
  virtual IPostrin* SetReplyTo(const WideChar* address) = 0;
  // 15-18: the server.
  virtual IPostrin* SetHost(const WideChar* host) = 0;
  virtual IPostrin* SetPort(int32_t port) = 0;
  // TPostrinSecurity.
  virtual IPostrin* SetSecurity(int32_t security) = 0;
  // A file of trusted certificates (PEM) in place of the system's store; empty for the system's.
  virtual IPostrin* SetCaFile(const WideChar* path) = 0;
  // 19-23: the login and the time limits (milliseconds; 0 leaves the library's default).
  virtual IPostrin* SetUseAuthentication(int32_t use) = 0;
  virtual IPostrin* SetUserName(const WideChar* userName) = 0;
  virtual IPostrin* SetPassword(const WideChar* password) = 0;
  virtual IPostrin* SetConnectTimeout(int32_t milliseconds) = 0;
  virtual IPostrin* SetReadTimeout(int32_t milliseconds) = 0;
  // 24-25: the server's certificate is checked unless this is 0; the name sent in EHLO.
  virtual IPostrin* SetVerifyPeer(int32_t verify) = 0;
  virtual IPostrin* SetHeloName(const WideChar* name) = 0;
  // 26: X-Priority 1 (highest) to 5; 0 sends none.
  virtual IPostrin* SetPriority(int32_t priority) = 0;
  // 27-28: counts of what is set.
  virtual int32_t GetRecipientCount() = 0;
  virtual int32_t GetAttachmentCount() = 0;
  // 29: the text of the last failure (empty after a success); *text receives a new string.
  virtual void GetLastError(WideChar** text) = 0;
  // 30: the message as it would be sent now (8-bit, CRLF lines, NUL-terminated, malloc'ed) and the
  // envelope recipients, one per line; false and the error text when the message cannot be built.
  virtual bool BuildMessage(char** message, char** envelopeRecipients, WideChar** errorText) = 0;
  // 31: connects, says EHLO, secures the connection as set and logs in; true when the server
  // accepted all of it. *errorText receives a new string in every case (empty after success).
  virtual bool TestConnection(WideChar** errorText) = 0;
  // 32: sends the message; true when the server accepted it for every recipient.
  virtual bool Send(WideChar** errorText) = 0;

 protected:
  ~IPostrin() = default;
};

// {A3E1F6D2-4C07-4B85-9D21-6F8E0B7C3A54}
constexpr TGuid IID_IPostrin = {0xA3E1F6D2, 0x4C07, 0x4B85, {0x9D, 0x21, 0x6F, 0x8E, 0x0B, 0x7C, 0x3A, 0x54}};

inline bool SameGuid(const TGuid& a, const TGuid& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// The export: *sender receives a new sender with one reference, or null with a failure result.
using TCreatePostrin = HResult (*)(IPostrin** sender);
constexpr const char* CreatePostrinName = "CreatePostrin";

}  // namespace postrin

extern "C" postrin::HResult CreatePostrin(postrin::IPostrin** sender);
