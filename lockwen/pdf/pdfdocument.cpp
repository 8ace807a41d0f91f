#include "lockwen/lockwen_impl.h"
#include "lockwen/pdf/pdferrors.h"

namespace lockwen {

std::string EncryptPdf(const std::string&, const TLockwenSettings&) { pdf::RaiseFormatError(); }

}  // namespace lockwen
