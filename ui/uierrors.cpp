/*
 * Keeps one replaceable exception reporter in a function-local static. When no reporter is
 * installed, reportException rethrows the failure to read what() from a std::exception, or uses a
 * fixed text for anything else, and shows it through uiServices().error().
 */
#include "ui/uierrors.h"

#include "platform/core/uiservices.h"

#include <QString>

namespace vb {

namespace {
ExceptionReporter &reporter()
{
    static ExceptionReporter installed;
    return installed;
}
} // namespace

ExceptionReporter installExceptionReporter(ExceptionReporter r)
{
    // Hands back the replaced reporter, which a caller can reinstall.
    ExceptionReporter previous = std::move(reporter());
    reporter() = std::move(r);
    return previous;
}

void reportException(std::exception_ptr failure)
{
    if (reporter()) {
        reporter()(failure);
        return;
    }
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Ismeretlen hiba történt.");
    }
    uiServices().error(text, QStringLiteral("Hiba"));
}

} // namespace vb
