#pragma once
// The library's exceptions, argument checks, type lookup by name and the free-notification
// watcher. Library texts are English; the program's own texts are Hungarian.
//
// Type information is Qt's: a "type information" is a QMetaType, a class is a QMetaObject, and
// an enumeration is one that Qt knows through Q_ENUM / Q_ENUM_NS.

#include <QByteArray>
#include <QMetaEnum>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>

namespace brenvik {

// The common root: every failure of brenvik is one of these, so the application shows
// all of them at one place.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Errors that the runtime itself would raise: a bad argument, an index out of range,
// a conversion or cast that cannot be done, an operation in the wrong state.
class EArgumentException : public Exception { using Exception::Exception; };
class EArgumentOutOfRangeException : public EArgumentException { using EArgumentException::EArgumentException; };
class EInvalidOpException : public Exception { using Exception::Exception; };
class EInvalidCast : public Exception { using Exception::Exception; };
class EConvertError : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EAbstractError : public Exception { using Exception::Exception; };

class EqorException : public Exception { using Exception::Exception; };
class EqorInvalidEnumArgumentException : public EqorException { using EqorException::EqorException; };
class EqorArgumentNullException : public EqorException { using EqorException::EqorException; };
class EqorRttiException : public EqorException { using EqorException::EqorException; };

namespace qortexts {
inline constexpr const char *SInvalidEnumArgument = "Invalid enum argument: %1";
inline constexpr const char *SUnexpectedTypeKind = "Unexpected type kind %1 for the argument %2.";
inline constexpr const char *SArgumentNull = "Specified argument cannot be nil: %1";
inline constexpr const char *SArgumentOutOfRange = "Specified argument was out of the range of valid values: %1";
inline constexpr const char *SPropertyNotFound = "Property \"%1\" not found in %2 class!";
} // namespace qortexts

[[noreturn]] void RaiseArgumentNull(const QString &argumentName);
[[noreturn]] void RaiseArgumentOutOfRange(const QString &argumentName);

// An index and count into an array whose highest index is highIndex (length - 1): the index
// must lie in 0..highIndex, even when the count is 0, and the range must end inside the array.
void CheckRange(qsizetype highIndex, qsizetype index, qsizetype count);

enum class TqorTypeKind { tkUnknown, tkInteger, tkInt64, tkFloat, tkEnumeration, tkString, tkClass, tkRecord, tkVariant, tkPointer };
TqorTypeKind TypeKindOf(QMetaType type);

void CheckTypeKind(QMetaType type, TqorTypeKind kind, const QString &argumentName);
void CheckTypeKindIn(QMetaType type, const QSet<TqorTypeKind> &kinds, const QString &argumentName);

// The declared name of value in enumeration type; a value outside the type's lowest..highest
// raises EqorInvalidEnumArgumentException.
QString GetEnumName(QMetaType type, const QMetaEnum &enumeration, int value);
template <typename T> QString GetEnumName(T value)
{
    return GetEnumName(QMetaType::fromType<T>(), QMetaEnum::fromType<T>(), static_cast<int>(value));
}

class TqorType {
public:
    // A qualified name is "scope.Type" or "scope::Type". When no type has that exact name,
    // the first known type whose plain name equals the argument's, ignoring case; an invalid
    // QMetaType when none matches.
    static QMetaType FindType(const QString &qualifiedName);
    static QMetaType GetType(QMetaType typeInfo) { return typeInfo; }
    static const QMetaObject *GetType(const QObject *instance) { return instance ? instance->metaObject() : nullptr; }
};

// Tells its handler when an object it watches is destroyed.
class TqorFreeNotification : public QObject {
    Q_OBJECT
public:
    using TqorFreeNotificationEvent = std::function<void(QObject *AComponent)>;
    explicit TqorFreeNotification(QObject *parent = nullptr) : QObject(parent) {}

    void FreeNotification(QObject *component);
    void RemoveFreeNotification(QObject *component);
    TqorFreeNotificationEvent OnFreeNotification;

private:
    QSet<QObject *> FWatched;
};

} // namespace brenvik
