#pragma once

#include <QString>

#include <stdexcept>

// The error classes of the package library. The cipher and archive texts that callers and peers
// match on stay as the library has always worded them; errors about a damaged archive or a bad
// definition text speak Hungarian, because they reach the clerk unchanged.
namespace brenvik::package {

class EqorException : public std::runtime_error
{
public:
    explicit EqorException(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

class EqorArgumentNullException : public EqorException
{
public:
    explicit EqorArgumentNullException(const QString &argumentName);
};

class EqorArgumentOutOfRangeException : public EqorException
{
public:
    explicit EqorArgumentOutOfRangeException(const QString &argumentName);
};

class EqorInvalidEnumArgumentException : public EqorException
{
public:
    explicit EqorInvalidEnumArgumentException(const QString &argumentName);
};

class EqorInvalidOperationException : public EqorException
{
public:
    using EqorException::EqorException;
};

class EqorCryptographicException : public EqorException
{
public:
    using EqorException::EqorException;
};

[[noreturn]] void RaiseArgumentNull(const char *argumentName);
[[noreturn]] void RaiseArgumentOutOfRange(const char *argumentName);

// Index in 0..length-1, count not negative, index + count not beyond the end; an index equal to
// the length is refused even with a count of 0.
void CheckRange(qsizetype length, qsizetype index, qsizetype count);

} // namespace brenvik::package
