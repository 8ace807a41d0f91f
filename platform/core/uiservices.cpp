/*
 * Keeps the one installed UiServices pointer and the cancel confirmation shared by progress
 * implementations.
 */
#include "platform/core/uiservices.h"

#include <stdexcept>

namespace vb {

namespace {
UiServices *installed = nullptr;
}

UiServices &uiServices()
{
    if (!installed)
        throw std::logic_error("no user-interface services are installed");
    return *installed;
}

UiServices *installUiServices(UiServices *services)
{
    UiServices *previous = installed;
    installed = services;
    return previous;
}

bool CancelFlag::confirm(UiServices &services)
{
    // A pending request asks on every call. A No clears it; a Yes keeps it set.
    if (requested_)
        requested_ = services.question(CancelQuestionText, QStringLiteral("Megerősítés"));
    return requested_;
}

} // namespace vb
