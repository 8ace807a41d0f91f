/*
 * Holds one installable settings reader in a function-local static. userParam returns its answer,
 * or an empty string when none is installed; userSwitch treats a trimmed "1" or "true" in any case
 * as on.
 */
#include "ui/useroptions.h"

namespace vb {

namespace {
UserParamReader &reader()
{
    static UserParamReader installed;
    return installed;
}
} // namespace

UserParamReader installUserParamReader(UserParamReader r)
{
    UserParamReader previous = std::move(reader());
    reader() = std::move(r);
    return previous;
}

QString userParam(const QString &name)
{
    return reader() ? reader()(name) : QString();
}

bool userSwitch(const QString &name)
{
    const QString v = userParam(name).trimmed();
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace vb
