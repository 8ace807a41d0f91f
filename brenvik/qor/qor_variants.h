#pragma once
// Blank and null tests of variant values: what counts as "nothing typed" in an editor.

#include <QString>
#include <QVariant>

namespace brenvik {

inline bool IsNull(const QVariant &value) { return !value.isValid() || value.isNull(); }

inline QVariant NullToDefault(const QVariant &value, const QVariant &defaultValue)
{
    return IsNull(value) ? defaultValue : value;
}

// Unassigned or null; unless strict, also a text that is empty once trimmed. A number is never
// blank, not even 0.
inline bool IsBlank(const QVariant &value, bool strict = false)
{
    if (IsNull(value))
        return true;
    if (strict || value.metaType() != QMetaType::fromType<QString>())
        return false;
    return value.toString().trimmed().isEmpty();
}

} // namespace brenvik
