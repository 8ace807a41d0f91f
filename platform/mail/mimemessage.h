// One e-mail as the sender holds it, and its MIME form (RFC 5322 headers, RFC 2045-2047 parts).
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace postrin {

struct TAttachment {
  std::string FileName;  // UTF-8, the name the recipient sees
  std::string Content;
};

// Texts are UTF-8; addresses are bare and checked by BuildMimeMessage.
struct TMailMessage {
  std::string FromAddress;
  std::string FromName;
  std::string ReplyTo;
  std::vector<std::string> To;
  std::vector<std::string> Cc;
  std::vector<std::string> Bcc;
  std::string Charset = "UTF-8";
  std::string Subject;
  std::string Text;
  std::string Html;
  int Priority = 0;
  std::vector<TAttachment> Attachments;
};

// What varies from one build to the next, given so a test can fix it.
struct TMimeVariables {
  std::time_t Date = 0;
  std::string Boundary;   // the parts' boundaries are derived from it
  std::string MessageId;  // without angle brackets
};

struct TMimeResult {
  bool Ok = false;
  std::string Error;              // Hungarian, when not Ok
  std::string Message;            // CRLF lines
  std::vector<std::string> Envelope;  // every recipient once: to, copy, blind copy
};

TMimeResult BuildMimeMessage(const TMailMessage& message, const TMimeVariables& variables);

// Fresh random variables for the message of `fromAddress` (its domain goes into the message id).
TMimeVariables NewMimeVariables(const std::string& fromAddress);

// The RFC 5322 date of a moment, in UTC.
std::string MailDate(std::time_t moment);

// The name of a path's last component, with the characters that do not belong in a file name
// removed ("melleklet" when nothing is left).
std::string AttachmentName(const std::string& path);

}  // namespace postrin
