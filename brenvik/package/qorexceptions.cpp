/*
 * Builds the library's error objects. Each argument error wraps the argument's name in a fixed
 * English sentence and passes it to EqorException, which stores it as UTF-8 in std::runtime_error
 * so message() can decode it again. The Raise helpers throw these errors, and CheckRange uses
 * them.
 */
#include "brenvik/package/qorexceptions.h"

namespace brenvik::package {

EqorException::EqorException(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

EqorArgumentNullException::EqorArgumentNullException(const QString &argumentName)
    : EqorException(QStringLiteral("Specified argument cannot be nil: %1").arg(argumentName))
{
}

EqorArgumentOutOfRangeException::EqorArgumentOutOfRangeException(const QString &argumentName)
    : EqorException(QStringLiteral("Specified argument was out of the range of valid values: %1").arg(argumentName))
{
}

EqorInvalidEnumArgumentException::EqorInvalidEnumArgumentException(const QString &argumentName)
    : EqorException(QStringLiteral("Invalid enum argument: %1").arg(argumentName))
{
}

void RaiseArgumentNull(const char *argumentName)
{
    throw EqorArgumentNullException(QString::fromLatin1(argumentName));
}

void RaiseArgumentOutOfRange(const char *argumentName)
{
    throw EqorArgumentOutOfRangeException(QString::fromLatin1(argumentName));
}

void CheckRange(qsizetype length, qsizetype index, qsizetype count)
{
    // Index is tested first, so when both values are bad the error names "index". With length 5,
    // index 3 and count 3, this test passes and the next one fails because 3 + 3 > 5.
    if (index < 0 || index >= length)
        RaiseArgumentOutOfRange("index");
    if (count < 0 || index + count > length)
        RaiseArgumentOutOfRange("count");
}

} // namespace brenvik::package
