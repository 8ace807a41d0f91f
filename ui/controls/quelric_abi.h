#pragma once

// The calls of the one-time-password library, as the program looks them up by name. Texts are
// NUL-terminated UTF-16. A step of -1 means "the time step of now"; 0 and above name the time
// step itself. Every call answers -1 when the seed cannot be read.

#include <cstdint>

extern "C" {
// The six-digit code of the step.
using QuelricCalculateFn = std::int32_t (*)(const char16_t* seed, std::int32_t step);
// The same code as six digits with leading zeros into `out` (room for `outLength` units with
// the NUL); answers the number of digits written.
using QuelricCalculateSFn = std::int32_t (*)(const char16_t* seed, std::int32_t step,
                                             char16_t* out, std::int32_t outLength);
// 1 when `code` is the code of the current step or of one of the `window` steps either side.
using QuelricValidateFn = std::int32_t (*)(const char16_t* seed, std::int32_t code,
                                           std::int32_t window);
// A new random base32 seed into `out`; answers its length.
using QuelricGenerateFn = std::int32_t (*)(char16_t* out, std::int32_t outLength);
}
