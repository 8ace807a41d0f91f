#include <stdexcept>

#include "lockwen/lockwen_impl.h"

namespace lockwen {

std::string EncryptPdf(const std::string& input, const TLockwenSettings&) {
  (void)input;
  throw std::runtime_error("The document format is not recognized as valid PDF.");
}

}  // namespace lockwen
