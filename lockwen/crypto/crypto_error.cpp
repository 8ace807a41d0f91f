/*
 * Builds the ECryptoError text from the operation name followed by every error OpenSSL has queued,
 * each after a semicolon, which empties the queue.
 */
#include "lockwen/crypto/crypto_error.h"

#include <openssl/err.h>

namespace lockwen {

void RaiseCryptoError(const std::string& AOperation) {
  std::string text = "Cryptographic operation failed: " + AOperation;
  while (unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += "; ";
    text += buffer;
  }
  throw ECryptoError(text);
}

}  // namespace lockwen
