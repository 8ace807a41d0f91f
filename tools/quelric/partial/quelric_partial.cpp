// A library that has "Calculate" and none of the other calls, for the binding's tests.
#include "ui/controls/quelric_abi.h"

extern "C" __attribute__((visibility("default"))) std::int32_t Calculate(const char16_t*,
                                                                         std::int32_t) {
  return 0;
}
