// The SMTP conversation of the sender, through libcurl: plain, STARTTLS (required once asked for,
// never silently skipped) or TLS from the first byte.
#pragma once

#include <string>
#include <vector>

namespace postrin {

struct TSmtpSettings {
  std::string Host;
  int Port = 0;       // 0: 25, or 465 for TLS from the start
  int Security = 0;   // 0 none, 1 STARTTLS, 2 SSL/TLS
  bool UseAuthentication = false;
  std::string UserName;
  std::string Password;
  std::string CaFile;
  bool VerifyPeer = true;
  std::string HeloName;
  int ConnectTimeoutMs = 0;
  int ReadTimeoutMs = 0;
};

struct TSmtpResult {
  bool Ok = false;
  std::string Error;  // Hungarian, with the server's own reply when it gave one
};

// Connects, secures, logs in and leaves; with a user name set the server must offer a login.
TSmtpResult SmtpTestConnection(const TSmtpSettings& settings);
TSmtpResult SmtpSend(const TSmtpSettings& settings, const std::string& from,
                     const std::vector<std::string>& recipients, const std::string& message);

}  // namespace postrin
