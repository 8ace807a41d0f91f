/*
 * TPostrin is the reference-counted sender behind IPostrin. Each setter converts its UTF-16
 * argument to UTF-8 and stores it in FMessage, FAttachments or FSmtp, and a setter failure is kept
 * in FSetterError instead of thrown. BuildMessage and Send go through Compose, which reports the
 * first stored error, reads file attachments and builds the MIME text on a copy of the message.
 * Every public result passes through Finish, which records FLastError and hands the caller a
 * malloc'ed copy.
 */
#include "platform/mail/postrin_impl.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "platform/mail/mimetext.h"

namespace postrin {
namespace {

const char kOutOfMemory[] = "Nincs elég memória az e-mail összeállításához.";

// malloc pairs with the caller's free; the terminator is copied too, and null comes back when
// memory runs out.
char* NewCString(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// Seeks to the start first, so the whole content is copied whatever position the caller left. A
// negative result fails; the bytes of each read are kept before checking for the end, which is a
// zero-byte read or result 1.
bool ReadWholeStream(IPostrinStream* stream, std::string& content) {
  uint64_t position = 0;
  if (stream->Seek(0, 0, &position) < 0) return false;
  char buffer[64 * 1024];
  for (;;) {
    uint32_t got = 0;
    const HResult hr = stream->Read(buffer, sizeof buffer, &got);
    if (hr < 0) return false;
    content.append(buffer, got);
    if (got == 0 || hr == 1 /* S_FALSE: the end */) return true;
  }
}

}  // namespace

WideChar* NewWideString(const std::string& utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  auto* out = static_cast<WideChar*>(std::malloc((text.size() + 1) * sizeof(WideChar)));
  if (out) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WideChar));
  return out;
}

TPostrin::~TPostrin() = default;

// Both interface identities give the same IPostrin pointer with one added reference; any other
// clears *object.
HResult TPostrin::QueryInterface(const TGuid& iid, void** object) {
  if (!object) return E_Pointer;
  if (SameGuid(iid, IID_IUnknown) || SameGuid(iid, IID_IPostrin)) {
    *object = static_cast<IPostrin*>(this);
    AddRef();
    return S_Ok;
  }
  *object = nullptr;
  return E_NoInterface;
}

uint32_t TPostrin::AddRef() { return ++FRefCount; }

uint32_t TPostrin::Release() {
  // The count is returned from the local copy, because after delete this the member is gone.
  const uint32_t left = --FRefCount;
  if (left == 0) delete this;
  return left;
}

// Setters only copy values; a copy that runs out of memory is the one thing that can fail, and it
// is reported by the next Send rather than thrown across the boundary.
#define POSTRIN_SETTER(...)                \
  try {                                    \
    __VA_ARGS__;                           \
  } catch (...) {                          \
    FSetterError = kOutOfMemory;          \
  }                                        \
  return this

IPostrin* TPostrin::ClearRecipients() {
  POSTRIN_SETTER(FMessage.To.clear(); FMessage.Cc.clear());
}
IPostrin* TPostrin::ClearAttachments() { POSTRIN_SETTER(FAttachments.clear()); }
// From, charset, recipients, attachments and server settings survive this, so one sender can go
// from message to message.
IPostrin* TPostrin::Clear() {
  POSTRIN_SETTER(FMessage.Subject.clear(); FMessage.Text.clear(); FMessage.Html.clear(); FMessage.Bcc.clear();
                 FMessage.ReplyTo.clear(); FMessage.Priority = 0);
}
IPostrin* TPostrin::SetFromAddress(const WideChar* address) {
  POSTRIN_SETTER(FMessage.FromAddress = Trim(Utf16ToUtf8(address)));
}
IPostrin* TPostrin::SetFromName(const WideChar* name) { POSTRIN_SETTER(FMessage.FromName = Utf16ToUtf8(name)); }
IPostrin* TPostrin::AddRecipient(const WideChar* address) {
  POSTRIN_SETTER(FMessage.To.push_back(Trim(Utf16ToUtf8(address))));
}
IPostrin* TPostrin::AddCc(const WideChar* address) {
  POSTRIN_SETTER(FMessage.Cc.push_back(Trim(Utf16ToUtf8(address))));
}
IPostrin* TPostrin::AddBcc(const WideChar* address) {
  // The address is trimmed first, so an address of blanks only is ignored too.
  POSTRIN_SETTER(const std::string a = Trim(Utf16ToUtf8(address)); if (!a.empty()) FMessage.Bcc.push_back(a));
}
IPostrin* TPostrin::SetCharset(const WideChar* charset) {
  // A recognized name clears FSetterError, whatever setter stored it; SingleLine keeps a line
  // break in the name out of the error text.
  POSTRIN_SETTER(const std::string name = Utf16ToUtf8(charset); const std::string canonical = CanonicalCharset(name);
                 if (canonical.empty()) FSetterError = "Ismeretlen karakterkészlet: \"" + SingleLine(name) + "\"";
                 else {
                   FSetterError.clear();
                   FMessage.Charset = canonical;
                 });
}
IPostrin* TPostrin::SetSubject(const WideChar* subject) { POSTRIN_SETTER(FMessage.Subject = Utf16ToUtf8(subject)); }
IPostrin* TPostrin::SetBody(const WideChar* text, const WideChar* html) {
  POSTRIN_SETTER(FMessage.Text = Utf16ToUtf8(text); FMessage.Html = Utf16ToUtf8(html));
}
IPostrin* TPostrin::AddAttachmentFile(const WideChar* path) {
  POSTRIN_SETTER(TAttachmentEntry e; e.Path = Utf16ToUtf8(path); e.Name = AttachmentName(e.Path);
                 FAttachments.push_back(std::move(e)));
}
IPostrin* TPostrin::AddAttachment(const WideChar* fileName, IPostrinStream* content) {
  // An unreadable stream still adds an entry, with any partial content dropped and Error set, so
  // the count includes it and Compose fails on it.
  POSTRIN_SETTER(TAttachmentEntry e; e.Name = AttachmentName(Utf16ToUtf8(fileName));
                 if (!content || !ReadWholeStream(content, e.Content)) {
                   e.Content.clear();
                   e.Error = "A melléklet tartalma nem olvasható: \"" + e.Name + "\"";
                 } FAttachments.push_back(std::move(e)));
}
IPostrin* TPostrin::SetReplyTo(const WideChar* address) {
  POSTRIN_SETTER(FMessage.ReplyTo = Trim(Utf16ToUtf8(address)));
}
IPostrin* TPostrin::SetHost(const WideChar* host) { POSTRIN_SETTER(FSmtp.Host = Trim(Utf16ToUtf8(host))); }
IPostrin* TPostrin::SetPort(int32_t port) { POSTRIN_SETTER(FSmtp.Port = port); }
IPostrin* TPostrin::SetSecurity(int32_t security) { POSTRIN_SETTER(FSmtp.Security = security); }
IPostrin* TPostrin::SetCaFile(const WideChar* path) { POSTRIN_SETTER(FSmtp.CaFile = Utf16ToUtf8(path)); }
IPostrin* TPostrin::SetUseAuthentication(int32_t use) { POSTRIN_SETTER(FSmtp.UseAuthentication = use != 0); }
IPostrin* TPostrin::SetUserName(const WideChar* userName) {
  POSTRIN_SETTER(FSmtp.UserName = Trim(Utf16ToUtf8(userName)));
}
IPostrin* TPostrin::SetPassword(const WideChar* password) { POSTRIN_SETTER(FSmtp.Password = Utf16ToUtf8(password)); }
IPostrin* TPostrin::SetConnectTimeout(int32_t milliseconds) { POSTRIN_SETTER(FSmtp.ConnectTimeoutMs = milliseconds); }
IPostrin* TPostrin::SetReadTimeout(int32_t milliseconds) { POSTRIN_SETTER(FSmtp.ReadTimeoutMs = milliseconds); }
IPostrin* TPostrin::SetVerifyPeer(int32_t verify) { POSTRIN_SETTER(FSmtp.VerifyPeer = verify != 0); }
IPostrin* TPostrin::SetHeloName(const WideChar* name) { POSTRIN_SETTER(FSmtp.HeloName = Utf16ToUtf8(name)); }
IPostrin* TPostrin::SetPriority(int32_t priority) { POSTRIN_SETTER(FMessage.Priority = priority); }

#undef POSTRIN_SETTER

// To and Cc entries are counted as added, empty ones included; only Bcc skips empty addresses.
int32_t TPostrin::GetRecipientCount() {
  return static_cast<int32_t>(FMessage.To.size() + FMessage.Cc.size() + FMessage.Bcc.size());
}

int32_t TPostrin::GetAttachmentCount() { return static_cast<int32_t>(FAttachments.size()); }

void TPostrin::GetLastError(WideChar** text) {
  if (text) *text = NewWideString(FLastError);
}

bool TPostrin::Compose(TMimeResult& result) {
  if (!FSetterError.empty()) {
    result.Error = FSetterError;
    return false;
  }
  // A copy is used so the attachments appended for this build never pile up in FMessage across
  // builds.
  TMailMessage message = FMessage;
  for (const TAttachmentEntry& e : FAttachments) {
    if (!e.Error.empty()) {
      result.Error = e.Error;
      return false;
    }
    TAttachment a{e.Name, e.Content};
    if (!e.Path.empty()) {
      // Files are read at each build, so a file changed between BuildMessage and Send goes out as
      // it is at Send.
      std::ifstream in(e.Path, std::ios::binary);
      if (!in) {
        result.Error = "A melléklet nem olvasható: \"" + SingleLine(e.Path) + "\"";
        return false;
      }
      a.Content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (in.bad()) {
        result.Error = "A melléklet nem olvasható: \"" + SingleLine(e.Path) + "\"";
        return false;
      }
    }
    message.Attachments.push_back(std::move(a));
  }
  result = BuildMimeMessage(message, NewMimeVariables(message.FromAddress));
  return result.Ok;
}

// If copying the error text throws, FLastError is left empty instead. *errorText is written in
// every case, empty after a success.
bool TPostrin::Finish(bool ok, const std::string& error, WideChar** errorText) {
  try {
    FLastError = ok ? std::string() : error;
  } catch (...) {
    FLastError.clear();
  }
  if (errorText) *errorText = NewWideString(FLastError);
  return ok;
}

bool TPostrin::BuildMessage(char** message, char** envelopeRecipients, WideChar** errorText) {
  // Outputs are nulled first, so a failure leaves the caller nothing to free.
  if (message) *message = nullptr;
  if (envelopeRecipients) *envelopeRecipients = nullptr;
  try {
    TMimeResult r;
    if (!Compose(r)) return Finish(false, r.Error, errorText);
    std::string envelope;
    // Each envelope address is followed by "\n", e.g. "a@x\nb@y\n" for two.
    for (const std::string& a : r.Envelope) envelope += a + "\n";
    if (message) *message = NewCString(r.Message);
    if (envelopeRecipients) *envelopeRecipients = NewCString(envelope);
    return Finish(true, {}, errorText);
  } catch (...) {
    return Finish(false, kOutOfMemory, errorText);
  }
}

// Only the server settings in FSmtp are used here; the message and FSetterError are not looked at.
bool TPostrin::TestConnection(WideChar** errorText) {
  try {
    const TSmtpResult r = SmtpTestConnection(FSmtp);
    return Finish(r.Ok, r.Error, errorText);
  } catch (...) {
    return Finish(false, kOutOfMemory, errorText);
  }
}

bool TPostrin::Send(WideChar** errorText) {
  try {
    TMimeResult m;
    if (!Compose(m)) return Finish(false, m.Error, errorText);
    // The envelope sender is FromAddress as set, trimmed; the recipients are those Compose
    // collected.
    const TSmtpResult r = SmtpSend(FSmtp, FMessage.FromAddress, m.Envelope, m.Message);
    return Finish(r.Ok, r.Error, errorText);
  } catch (...) {
    return Finish(false, kOutOfMemory, errorText);
  }
}

}  // namespace postrin
