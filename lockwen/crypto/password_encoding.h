#pragma once

#include <string>
#include <string_view>

namespace lockwen {

// RC4-era passwords are single-byte text. The program's users type Hungarian passwords, so
// the code page is Windows-1250 (the code page those files were always written with);
// a character it lacks, or a broken UTF-8 sequence, becomes "?".
std::string EncodeWindows1250(std::string_view AUtf8);

}  // namespace lockwen
