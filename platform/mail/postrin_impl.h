// The sender behind IPostrin: holds one message and the server settings, builds the MIME form and
// hands it to the SMTP client. One sender belongs to one thread at a time.
#pragma once

#include <atomic>
#include <string>

#include "platform/mail/mimemessage.h"
#include "platform/mail/postrin_intf.h"
#include "platform/mail/smtpclient.h"

namespace postrin {

class TPostrin final : public IPostrin {
 public:
  TPostrin() = default;

  HResult QueryInterface(const TGuid& iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  IPostrin* ClearRecipients() override;
  IPostrin* ClearAttachments() override;
  IPostrin* Clear() override;
  IPostrin* SetFromAddress(const WideChar* address) override;
  IPostrin* SetFromName(const WideChar* name) override;
  IPostrin* AddRecipient(const WideChar* address) override;
  IPostrin* AddCc(const WideChar* address) override;
  IPostrin* AddBcc(const WideChar* address) override;
  IPostrin* SetCharset(const WideChar* charset) override;
  IPostrin* SetSubject(const WideChar* subject) override;
  IPostrin* SetBody(const WideChar* text, const WideChar* html) override;
  IPostrin* AddAttachmentFile(const WideChar* path) override;
  IPostrin* AddAttachment(const WideChar* fileName, IPostrinStream* content) override;
  IPostrin* SetReplyTo(const WideChar* address) override;
  IPostrin* SetHost(const WideChar* host) override;
  IPostrin* SetPort(int32_t port) override;
  IPostrin* SetSecurity(int32_t security) override;
  IPostrin* SetCaFile(const WideChar* path) override;
  IPostrin* SetUseAuthentication(int32_t use) override;
  IPostrin* SetUserName(const WideChar* userName) override;
  IPostrin* SetPassword(const WideChar* password) override;
  IPostrin* SetConnectTimeout(int32_t milliseconds) override;
  IPostrin* SetReadTimeout(int32_t milliseconds) override;
  IPostrin* SetVerifyPeer(int32_t verify) override;
  IPostrin* SetHeloName(const WideChar* name) override;
  IPostrin* SetPriority(int32_t priority) override;
  int32_t GetRecipientCount() override;
  int32_t GetAttachmentCount() override;
  void GetLastError(WideChar** text) override;
  bool BuildMessage(char** message, char** envelopeRecipients, WideChar** errorText) override;
  bool TestConnection(WideChar** errorText) override;
  bool Send(WideChar** errorText) override;

 private:
  ~TPostrin();
  // The message with its attachments read; false with the text of what cannot be used.
  bool Compose(TMimeResult& result);
  bool Finish(bool ok, const std::string& error, WideChar** errorText);

  struct TAttachmentEntry {
    std::string Name;
    std::string Content;
    std::string Path;   // read at build time when not empty
    std::string Error;  // the stream could not be read
  };

  std::atomic<uint32_t> FRefCount{1};
  TMailMessage FMessage;  // its Attachments are filled from FAttachments per build
  std::vector<TAttachmentEntry> FAttachments;
  std::string FSetterError;
  TSmtpSettings FSmtp;
  std::string FLastError;
};

// A malloc'ed copy for the caller; null when memory runs out.
WideChar* NewWideString(const std::string& utf8);

}  // namespace postrin
