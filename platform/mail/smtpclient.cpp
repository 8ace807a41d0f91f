/*
 * Sends mail and tests SMTP settings through one libcurl easy handle per call. Open validates the
 * settings and turns them into handle options: URL, TLS mode, timeouts and login. While the
 * transfer runs, OnDebug reads libcurl's protocol trace to keep the server's last reply, its last
 * refusal, and whether an AUTH command went out. Failure folds those into the Hungarian error
 * text. SmtpTestConnection runs a conversation without a message, while SmtpSend adds the envelope
 * and streams the message through ReadUpload.
 */
#include "platform/mail/smtpclient.h"

#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/mail/mimetext.h"

namespace postrin {
namespace {

// curl_global_init must not run alongside other libcurl calls, so call_once runs it a single time
// however many threads send mail.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the conversation showed: the server's last refusal, and whether a login was attempted.
// Commands going out are looked at for their verb only, so the login never lands in memory here.
struct TTranscript {
  std::string LastReply;
  std::string LastRefusal;
  bool LoginSent = false;
};

// Each incoming trace line is a server reply and is kept trimmed. One starting with 4 or 5 is an
// SMTP refusal and is also kept apart, so a later positive reply cannot hide it. libcurl needs the
// 0 return for the transfer to go on.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* t = static_cast<TTranscript*>(user);
  if (type == CURLINFO_HEADER_IN) {
    std::string line = Trim(std::string(data, size));
    if (line.empty()) return 0;
    t->LastReply = line;
    if (line[0] == '4' || line[0] == '5') t->LastRefusal = line;
  } else if (type == CURLINFO_HEADER_OUT) {
    if (size >= 5 && strncasecmp(data, "AUTH ", 5) == 0) t->LoginSent = true;
  }
  return 0;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

struct TUpload {
  const std::string* Data;
  size_t Pos = 0;
};

// Gives libcurl at most the buffer's size from the current position. When Pos reaches the end, n
// is 0, which libcurl reads as the end of the upload. Example: a 10000-byte message and a
// 16384-byte buffer give 10000, then 0.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<TUpload*>(user);
  const size_t n = std::min(size * count, u->Data->size() - u->Pos);
  std::memcpy(buffer, u->Data->data() + u->Pos, n);
  u->Pos += n;
  return n;
}

// Allows at most 253 ASCII letters, digits, '.', '-' and ':' (the colon admits IPv6 literals), so
// nothing else can reach the URL built in Prepare.
bool IsValidHost(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (unsigned char c : host)
    if (!(std::isalnum(c) && c < 0x80) && c != '.' && c != '-' && c != ':') return false;
  return true;
}

// Owns the easy handle and the recipient list and frees both when destroyed; copying is deleted so
// neither is freed twice. FHandle is null when curl_easy_init failed, which Open checks. FError
// starts zeroed so Failure can tell whether libcurl wrote a message.
class TCurl {
 public:
  TCurl() : FHandle(curl_easy_init()) {}
  ~TCurl() {
    if (FRecipients) curl_slist_free_all(FRecipients);
    if (FHandle) curl_easy_cleanup(FHandle);
  }
  TCurl(const TCurl&) = delete;
  TCurl& operator=(const TCurl&) = delete;

  CURL* Handle() const { return FHandle; }
  char* ErrorBuffer() { return FError; }
  void AddRecipient(const std::string& address) {
    FRecipients = curl_slist_append(FRecipients, ("<" + address + ">").c_str());
  }
  curl_slist* Recipients() const { return FRecipients; }

 private:
  CURL* FHandle;
  curl_slist* FRecipients = nullptr;
  char FError[CURL_ERROR_SIZE] = {0};
};

// Everything but the transfer itself. False with the text of a setting that cannot be used.
bool Prepare(TCurl& curl, const TSmtpSettings& s, TTranscript& transcript, std::string& error) {
  const std::string host = Trim(s.Host);
  if (!IsValidHost(host)) {
    error = host.empty() ? "Nincs megadva a levelező szerver." : "Érvénytelen levelező szerver: \"" + SingleLine(host) + "\"";
    return false;
  }
  if (s.Port < 0 || s.Port > 65535) {
    error = "Érvénytelen port: " + std::to_string(s.Port);
    return false;
  }
  if (s.Security < 0 || s.Security > 2) {
    error = "Ismeretlen titkosítási mód: " + std::to_string(s.Security);
    return false;
  }
  std::string helo;
  for (unsigned char c : s.HeloName)
    if ((std::isalnum(c) && c < 0x80) || c == '.' || c == '-') helo += static_cast<char>(c);
  const int port = s.Port != 0 ? s.Port : (s.Security == 2 ? 465 : 25);
  const std::string hostPart = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  const std::string url =
      std::string(s.Security == 2 ? "smtps://" : "smtp://") + hostPart + ":" + std::to_string(port) + "/" + helo;

  CURL* h = curl.Handle();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl.ErrorBuffer());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, &transcript);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);  // feeds OnDebug only; nothing is printed
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
  // Security 1 makes STARTTLS mandatory. Modes 0 and 2 ask for none here; mode 2 is already TLS
  // through the smtps scheme.
  curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(s.Security == 1 ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, s.VerifyPeer ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, s.VerifyPeer ? 2L : 0L);
  if (!s.CaFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s.CaFile.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.ConnectTimeoutMs > 0 ? s.ConnectTimeoutMs : 30000));
  // The read timeout is rounded up to whole seconds: 1500 ms gives 2, and 0 or less gives 60. The
  // same value bounds each server reply and, together with the 1 byte/s low-speed limit, a stalled
  // data phase.
  const long readSeconds = s.ReadTimeoutMs > 0 ? (s.ReadTimeoutMs + 999) / 1000 : 60;
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, readSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, readSeconds);
  if (s.UseAuthentication && !s.UserName.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, s.UserName.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, s.Password.c_str());
  }
  return true;
}

// libcurl's own message wins over the generic text for the code. The last refusal wins over the
// last reply, because the refusal says why the server declined.
std::string Failure(const char* what, CURLcode code, TCurl& curl, const TTranscript& transcript) {
  std::string text = what;
  text += ": ";
  text += curl.ErrorBuffer()[0] ? curl.ErrorBuffer() : curl_easy_strerror(code);
  const std::string& reply = transcript.LastRefusal.empty() ? transcript.LastReply : transcript.LastRefusal;
  if (!reply.empty()) text += "\r\nA szerver válasza: " + reply;
  return text;
}

// A handle set up for the server of `settings`, or false with the reason.
bool Open(TCurl& curl, const TSmtpSettings& settings, TTranscript& transcript, std::string& error) {
  GlobalInit();
  if (!curl.Handle()) {
    error = "A levelező kapcsolat nem hozható létre.";
    return false;
  }
  return Prepare(curl, settings, transcript, error);
}

}  // namespace

TSmtpResult SmtpTestConnection(const TSmtpSettings& settings) {
  TSmtpResult r;
  TCurl curl;
  TTranscript transcript;
  if (!Open(curl, settings, transcript, r.Error)) return r;
  // NOOP after the login: the whole way up to a message, without one.
  curl_easy_setopt(curl.Handle(), CURLOPT_CUSTOMREQUEST, "NOOP");
  const CURLcode code = curl_easy_perform(curl.Handle());
  if (code != CURLE_OK) {
    r.Error = Failure("A kapcsolódás nem sikerült", code, curl, transcript);
    return r;
  }
  // A transfer can complete with credentials set but no AUTH sent; then the server offered no
  // login and the password was never tried, so this counts as a failure, not a pass.
  if (settings.UseAuthentication && !settings.UserName.empty() && !transcript.LoginSent) {
    r.Error = "A szerver nem kínál bejelentkezést, a felhasználó azonosító és a jelszó nem ellenőrizhető.";
    return r;
  }
  r.Ok = true;
  return r;
}

TSmtpResult SmtpSend(const TSmtpSettings& settings, const std::string& from,
                     const std::vector<std::string>& recipients, const std::string& message) {
  TSmtpResult r;
  TCurl curl;
  TTranscript transcript;
  if (!Open(curl, settings, transcript, r.Error)) return r;
  // Each address is wrapped in angle brackets for RCPT TO. The list belongs to curl and is freed
  // with it, after curl_easy_perform has used it.
  for (const std::string& address : recipients) curl.AddRecipient(address);
  TUpload upload{&message};
  const std::string mailFrom = "<" + from + ">";
  CURL* h = curl.Handle();
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, curl.Recipients());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(h, CURLOPT_READDATA, &upload);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    r.Error = Failure("Az e-mail küldése nem sikerült", code, curl, transcript);
    return r;
  }
  r.Ok = true;
  return r;
}

}  // namespace postrin
