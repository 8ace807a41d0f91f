/*
 * Delivers every event inside a try block; any exception reaches the exception handler with its
 * receiver, and the event counts as unhandled.
 */
#include "app/velmoraapplication.h"

#include "app/exceptionhandler.h"

namespace vb {

TVelmoraApplication::TVelmoraApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TVelmoraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ExceptionHandler().HandleException(receiver, std::current_exception());
        return false;
    }
}

} // namespace vb
