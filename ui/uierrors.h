#pragma once
// No exception may leave a Qt event handler. Window code that runs logic from a click or a key
// catches at its edge and hands the failure here; the program routes it to its error report,
// and until it does the text is shown as an error message.

#include <exception>
#include <functional>

namespace vb {

using ExceptionReporter = std::function<void(std::exception_ptr)>;

ExceptionReporter installExceptionReporter(ExceptionReporter reporter);
void reportException(std::exception_ptr failure);

// Runs `action` and reports what it throws; true when it completed.
template <typename F>
bool runGuarded(F &&action)
{
    try {
        action();
        return true;
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

} // namespace vb
