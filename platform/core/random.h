#pragma once
// The random numbers of the program come through here, so that a test can fix them.

#include <functional>

namespace vb {

// A whole number from lo to hi, both included.
using RandomSource = std::function<int(int lo, int hi)>;

// Seeded by the system when the program starts.
RandomSource systemRandom();

} // namespace vb
