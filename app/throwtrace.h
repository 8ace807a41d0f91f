#pragma once
// Where the exception being handled was thrown. Every throw records the call stack of its
// thread, so the error report can name the function, file and line of the throw, not only
// the place where it was caught.

#include <QString>
#include <cstdint>

namespace vb {

struct ThrowSite {
    uintptr_t address = 0; // the code address of the throw
    QString function;      // demangled, empty when unknown
    QString file;          // source file, empty when unknown
    int line = 0;          // 0 when unknown
};

// The site of the last exception thrown on this thread, resolved through the debug
// information of the module that threw it.
ThrowSite LastThrowSite();

} // namespace vb
