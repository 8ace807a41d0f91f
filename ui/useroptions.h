#pragma once
// The user's switches as the base windows read them ("EDIT_ESCTOCLOSE", "WIN_MULTI", ...). The
// program installs the reader of its user settings at start; without one every switch is off.
// A reader refuses a name it does not know by throwing.

#include <QString>

#include <functional>

namespace vb {

using UserParamReader = std::function<QString(const QString &name)>;

// Installs the reader; returns the previous one.
UserParamReader installUserParamReader(UserParamReader reader);
QString userParam(const QString &name);
// "1" and "true" (any case) are on, anything else off.
bool userSwitch(const QString &name);

} // namespace vb
