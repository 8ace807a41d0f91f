#pragma once

#include <stdexcept>
#include <string>

namespace lockwen {

// A call into the platform cipher or digest (OpenSSL libcrypto) failed. The text carries
// OpenSSL's own error queue, so a broken installation is visible rather than a silent
// wrong key.
class ECryptoError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Raises ECryptoError for the operation named, with the errors OpenSSL queued for it.
[[noreturn]] void RaiseCryptoError(const std::string& AOperation);

}  // namespace lockwen
