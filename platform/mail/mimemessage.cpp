/*
 * Builds the text of an e-mail from a TMailMessage. BuildMimeMessage validates the sender and
 * every recipient, collects the envelope and writes the headers. It then nests the parts: a plain
 * text part, an alternative with HTML when there is HTML, and a mixed part around them when there
 * are attachments. All texts and attachments are sent base64-encoded with CRLF line ends, and
 * header text goes through EncodeHeaderText and EncodeDisplayName. NewMimeVariables supplies the
 * date, boundary and message id that vary per message; they are kept apart so a build can be
 * repeated with fixed values.
 */
#include "platform/mail/mimemessage.h"

#include <openssl/rand.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/mail/mimetext.h"

namespace postrin {
namespace {

// Produces two hex digits per byte, so 12 bytes make 24 characters. If OpenSSL cannot supply the
// bytes, std::rand fills them instead.
std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    // Uniqueness, not secrecy, is what the boundary and the message id need.
    for (size_t i = 0; i < bytes; ++i) raw[i] = static_cast<char>(std::rand());
  }
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string ShownAddress(const std::string& address) { return SingleLine(address); }

// The extension after the last dot is compared in lower case, so "report.PDF" maps to
// application/pdf. A name with no dot or with an unlisted extension gets application/octet-stream.
std::string ContentTypeOf(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : ToLowerAscii(fileName.substr(dot + 1));
  static const struct {
    const char* Ext;
    const char* Type;
  } types[] = {{"pdf", "application/pdf"}, {"txt", "text/plain"},  {"csv", "text/csv"},
               {"xml", "application/xml"}, {"zip", "application/zip"}, {"htm", "text/html"},
               {"html", "text/html"},      {"png", "image/png"},   {"jpg", "image/jpeg"},
               {"jpeg", "image/jpeg"},     {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
               {"rtf", "application/rtf"}};
  for (const auto& t : types)
    if (ext == t.Ext) return t.Type;
  return "application/octet-stream";
}

// True only for non-empty printable ASCII with no double quote or backslash, which are the names
// that can stand inside a quoted parameter as they are.
bool IsPlainToken(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
  return !text.empty();
}

// RFC 2231 value: UTF-8 with every byte outside the attribute characters percent-encoded.
std::string ExtendedValue(const std::string& utf8) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "UTF-8''";
  // ASCII letters, digits and . - _ pass through. Every other byte becomes %XX, so é becomes
  // %C3%A9 and a space becomes %20.
  for (unsigned char c : utf8) {
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// A lone CR, a lone LF and a CRLF pair each become one CRLF, so "a\r\r\nb" becomes "a\r\n\r\nb".
// The reserve leaves room for one added character per 40.
std::string NormalizeLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string TextPart(const std::string& subtype, const std::string& utf8, const std::string& charset) {
  // The declared charset is the one EncodeIn reports for the bytes, which may differ from the one
  // asked for.
  const TEncodedText body = EncodeIn(NormalizeLineEnds(utf8), charset);
  return "Content-Type: text/" + subtype + "; charset=\"" + body.Charset +
         "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(body.Bytes);
}

std::string AttachmentPart(const TAttachment& attachment, const std::string& charset) {
  const std::string name = AttachmentName(attachment.FileName);
  std::string head = "Content-Type: " + ContentTypeOf(name) + ";\r\n\tname=";
  std::string disposition = "Content-Disposition: attachment;\r\n\tfilename";
  // A plain name is quoted in both headers. Any other name goes into name= as encoded header text
  // and into filename*= as an RFC 2231 value.
  if (IsPlainToken(name)) {
    head += "\"" + name + "\"";
    disposition += "=\"" + name + "\"";
  } else {
    head += "\"" + EncodeHeaderText(name, charset, 6) + "\"";
    disposition += "*=" + ExtendedValue(name);
  }
  return head + "\r\nContent-Transfer-Encoding: base64\r\n" + disposition + "\r\n\r\n" +
         Base64Lines(attachment.Content);
}

std::string Multipart(const std::string& subtype, const std::string& boundary, const std::vector<std::string>& parts) {
  // Each part follows a CRLF, the delimiter and another CRLF. The closing delimiter adds two
  // hyphens after the boundary.
  std::string out = "Content-Type: multipart/" + subtype + ";\r\n\tboundary=\"" + boundary + "\"\r\n\r\n";
  out += "This is a multi-part message in MIME format.\r\n";
  for (const std::string& part : parts) out += "\r\n--" + boundary + "\r\n" + part;
  out += "\r\n--" + boundary + "--\r\n";
  return out;
}

std::string AddressList(const std::vector<std::string>& addresses) {
  std::string out;
  for (const std::string& a : addresses) {
    // Every address after the first goes on a continuation line that begins with a space.
    // Unfolded, two addresses read as "first, second".
    if (!out.empty()) out += ",\r\n ";
    out += a;
  }
  return out;
}

}  // namespace

std::string MailDate(std::time_t moment) {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  // The time is always broken down in UTC and written with a +0000 zone. English day and month
  // names come from the tables, so the locale plays no part.
  gmtime_r(&moment, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

std::string AttachmentName(const std::string& path) {
  // Everything up to the last slash or backslash is dropped. Then control characters, DEL and
  // double quotes are removed and the rest is trimmed. Bytes of 0x80 and up stay, so UTF-8 names
  // survive; "a\r\nb\".pdf" becomes "ab.pdf".
  const size_t slash = path.find_last_of("/\\");
  std::string name;
  for (unsigned char c : path.substr(slash == std::string::npos ? 0 : slash + 1))
    if (c >= 0x20 && c != 0x7F && c != '"') name += static_cast<char>(c);
  name = Trim(name);
  return name.empty() || name == "." || name == ".." ? std::string("melleklet") : name;
}

TMimeVariables NewMimeVariables(const std::string& fromAddress) {
  TMimeVariables v;
  v.Date = std::time(nullptr);
  // The boundary is the fixed prefix plus 24 hex characters. The alternative part adds a further
  // prefix, so the nested boundaries differ.
  v.Boundary = "=_postrin_" + RandomHex(12);
  const size_t at = fromAddress.find('@');
  // If the sender has no @, the domain is localhost.
  const std::string domain = at == std::string::npos ? std::string("localhost") : fromAddress.substr(at + 1);
  v.MessageId = RandomHex(8) + "." + RandomHex(8) + "@" + domain;
  return v;
}

TMimeResult BuildMimeMessage(const TMailMessage& m, const TMimeVariables& v) {
  TMimeResult r;
  // Sets the error on r and returns a copy of r that is still not Ok. ShownAddress keeps the
  // quoted address on one line.
  auto refuse = [&](const std::string& address) {
    r.Error = "Érvénytelen e-mail cím: \"" + ShownAddress(address) + "\"";
    return r;
  };
  // The checks run in order: sender, reply address, then To, Cc and Bcc. The first failure is the
  // one reported.
  if (m.FromAddress.empty()) {
    r.Error = "Nincs megadva a küldő e-mail címe.";
    return r;
  }
  if (!IsValidAddress(m.FromAddress)) return refuse(m.FromAddress);
  if (!m.ReplyTo.empty() && !IsValidAddress(m.ReplyTo)) return refuse(m.ReplyTo);
  for (const auto* list : {&m.To, &m.Cc, &m.Bcc}) {
    for (const std::string& address : *list) {
      if (!IsValidAddress(address)) return refuse(address);
      // The envelope holds each recipient once, compared in ASCII lower case, and the first
      // spelling wins. A Bcc that differs from a To only in case is dropped.
      bool seen = false;
      for (const std::string& e : r.Envelope) seen = seen || ToLowerAscii(e) == ToLowerAscii(address);
      if (!seen) r.Envelope.push_back(address);
    }
  }
  // Bcc recipients alone are enough. If there is no To, the To header reads undisclosed-recipients
  // instead.
  if (r.Envelope.empty()) {
    r.Error = "Nincs megadva címzett.";
    return r;
  }
  const std::string charset = m.Charset.empty() ? std::string("UTF-8") : m.Charset;

  std::string h;
  h += "Date: " + MailDate(v.Date) + "\r\n";
  h += "From: ";
  // A display name that is blank after trimming is left out. Otherwise it is encoded, and the
  // address follows in angle brackets on a continuation line.
  if (!Trim(m.FromName).empty()) h += EncodeDisplayName(m.FromName, charset, 6) + "\r\n <" + m.FromAddress + ">";
  else h += m.FromAddress;
  h += "\r\n";
  // The reply address is written as given, since it was validated above. Bcc is never written; it
  // reaches the envelope only.
  if (!m.ReplyTo.empty()) h += "Reply-To: " + m.ReplyTo + "\r\n";
  h += "To: " + (m.To.empty() ? std::string("undisclosed-recipients:;") : AddressList(m.To)) + "\r\n";
  if (!m.Cc.empty()) h += "Cc: " + AddressList(m.Cc) + "\r\n";
  h += "Subject: " + EncodeHeaderText(m.Subject, charset, 9) + "\r\n";
  h += "Message-ID: <" + v.MessageId + ">\r\n";
  // Priorities outside 1 to 5, including the default 0, produce no X-Priority header.
  if (m.Priority >= 1 && m.Priority <= 5) h += "X-Priority: " + std::to_string(m.Priority) + "\r\n";
  h += "X-Mailer: Postrin\r\nMIME-Version: 1.0\r\n";

  // The nesting is: plain text alone; with HTML, an alternative of plain then HTML; with
  // attachments, a mixed part whose first part is that body.
  std::string body = TextPart("plain", m.Text, charset);
  if (!m.Html.empty())
    body = Multipart("alternative", "=_alt_" + v.Boundary, {body, TextPart("html", m.Html, charset)});
  if (!m.Attachments.empty()) {
    std::vector<std::string> parts{body};
    for (const TAttachment& a : m.Attachments) parts.push_back(AttachmentPart(a, charset));
    body = Multipart("mixed", v.Boundary, parts);
  }
  r.Message = h + body;
  r.Ok = true;
  return r;
}

}  // namespace postrin
