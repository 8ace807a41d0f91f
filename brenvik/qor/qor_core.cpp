/*
 * Implements the library's argument checks, the mapping of Qt meta types to type kinds,
 * enumeration names, lookup of a type by name and the watcher for destroyed objects. Each check
 * reports failure by throwing one of the library's exceptions with a shared message text, and
 * CheckTypeKind and GetEnumName build on TypeKindOf. FindType first tries an exact Qt name and
 * then scans registered ids for a plain-name match. TqorFreeNotification keeps its set of watched
 * objects in step with its destroyed connections, so each object is connected at most once.
 */
#include "brenvik/qor/qor_core.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace brenvik {

using namespace qortexts;

void RaiseArgumentNull(const QString &argumentName)
{
    throw EqorArgumentNullException(QString::fromLatin1(SArgumentNull).arg(argumentName));
}

void RaiseArgumentOutOfRange(const QString &argumentName)
{
    throw EArgumentOutOfRangeException(QString::fromLatin1(SArgumentOutOfRange).arg(argumentName));
}

void CheckRange(qsizetype highIndex, qsizetype index, qsizetype count)
{
    // With highIndex 9 (ten elements), index 10 with count 0 is refused as index, and index 5 with
    // count 6 is refused as count because 5 + 6 = 11 exceeds 10.
    if (index < 0 || index > highIndex)
        RaiseArgumentOutOfRange(QStringLiteral("index"));
    if (count < 0 || index + count > highIndex + 1)
        RaiseArgumentOutOfRange(QStringLiteral("count"));
}

TqorTypeKind TypeKindOf(QMetaType type)
{
    if (!type.isValid())
        return TqorTypeKind::tkUnknown;
    const auto flags = type.flags();
    // Enumerations are tested before the id switch, so a registered enum is never taken for an
    // integer kind.
    if (flags & QMetaType::IsEnumeration)
        return TqorTypeKind::tkEnumeration;
    if (flags & QMetaType::PointerToQObject)
        return TqorTypeKind::tkClass;
    switch (type.id()) {
    // Bool is counted as an enumeration kind, not as an integer.
    case QMetaType::Bool:
        return TqorTypeKind::tkEnumeration;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TqorTypeKind::tkInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return TqorTypeKind::tkInt64;
    case QMetaType::Double:
    case QMetaType::Float:
    // Dates and times count as tkFloat alongside the floating-point types.
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return TqorTypeKind::tkFloat;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return TqorTypeKind::tkString;
    case QMetaType::QVariant:
        return TqorTypeKind::tkVariant;
    default:
        break;
    }
    // Only ids not matched above reach here; pointers become tkPointer and any other valid type,
    // such as a registered struct, tkRecord.
    if (flags & (QMetaType::IsPointer | QMetaType::PointerToGadget))
        return TqorTypeKind::tkPointer;
    return TqorTypeKind::tkRecord;
}

void CheckTypeKindIn(QMetaType type, const QSet<TqorTypeKind> &kinds, const QString &argumentName)
{
    // An invalid meta type is reported as a null argument, before its kind is looked at.
    if (!type.isValid())
        RaiseArgumentNull(argumentName);
    if (!kinds.contains(TypeKindOf(type)))
        throw EArgumentException(QString::fromLatin1(SUnexpectedTypeKind).arg(QString::fromLatin1(type.name()), argumentName));
}

void CheckTypeKind(QMetaType type, TqorTypeKind kind, const QString &argumentName)
{
    CheckTypeKindIn(type, {kind}, argumentName);
}

QString GetEnumName(QMetaType type, const QMetaEnum &enumeration, int value)
{
    CheckTypeKind(type, TqorTypeKind::tkEnumeration, QStringLiteral("T"));
    if (!enumeration.isValid() || enumeration.keyCount() == 0)
        throw EqorInvalidEnumArgumentException(QString::fromLatin1(SInvalidEnumArgument).arg(QStringLiteral("value")));
    // The valid range runs from the lowest to the highest declared value, found by scanning every
    // key since the values need not be in order.
    int low = enumeration.value(0), high = low;
    for (int i = 1; i < enumeration.keyCount(); ++i) {
        low = qMin(low, enumeration.value(i));
        high = qMax(high, enumeration.value(i));
    }
    if (value < low || value > high)
        throw EqorInvalidEnumArgumentException(QString::fromLatin1(SInvalidEnumArgument).arg(QStringLiteral("value")));
    // A value inside the range with no key of its own is returned as its number; for keys 1, 2 and
    // 5, value 3 yields "3".
    const char *key = enumeration.valueToKey(value);
    return key ? QString::fromLatin1(key) : QString::number(value);
}

namespace {

// The last segment after whichever separator, '::' or '.', comes later; "a.b::C" and "a::b.C" both
// give "C".
QString PlainName(const QString &name)
{
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (colon >= 0 && colon + 1 > dot)
        return name.mid(colon + 2);
    if (dot >= 0)
        return name.mid(dot + 1);
    return name;
}

} // namespace

QMetaType TqorType::FindType(const QString &qualifiedName)
{
    QString cppName = qualifiedName;
    // Dots become '::' so "qortest.TFigureKind" is tried as the C++ name "qortest::TFigureKind".
    cppName.replace(QLatin1Char('.'), QLatin1String("::"));
    QMetaType exact = QMetaType::fromName(cppName.toLatin1());
    if (exact.isValid())
        return exact;
    const QString plain = PlainName(qualifiedName);
    // Plain names are compared ignoring case, so "otherunit.tqortestrecord" matches a type named
    // TqorTestRecord whatever its scope.
    auto matches = [&](QMetaType t) {
        return t.isValid() && PlainName(QString::fromLatin1(t.name())).compare(plain, Qt::CaseInsensitive) == 0;
    };
    // Built-in ids are scanned first, so a built-in type wins over a program type with the same
    // plain name.
    for (int id = 1; id <= QMetaType::HighestInternalId; ++id) {
        if (QMetaType::isRegistered(id) && matches(QMetaType(id)))
            return QMetaType(id);
    }
    // Types registered by the program get consecutive ids after User; stop after a run of
    // unused ids.
    for (int id = QMetaType::User, unused = 0; unused < 16; ++id) {
        if (!QMetaType::isRegistered(id)) {
            ++unused;
            continue;
        }
        // A registered id resets the run, so gaps shorter than 16 ids do not end the scan.
        unused = 0;
        if (matches(QMetaType(id)))
            return QMetaType(id);
    }
    return QMetaType();
}

void TqorFreeNotification::FreeNotification(QObject *component)
{
    // A null or already watched object is ignored, which keeps one destroyed connection per
    // object.
    if (!component || FWatched.contains(component))
        return;
    FWatched.insert(component);
    // The object leaves the set before the handler runs, so the set never holds a destroyed
    // pointer while the handler is called.
    connect(component, &QObject::destroyed, this, [this](QObject *gone) {
        FWatched.remove(gone);
        if (OnFreeNotification)
            OnFreeNotification(gone);
    });
}

void TqorFreeNotification::RemoveFreeNotification(QObject *component)
{
    // Only a watched object is disconnected; QSet::remove reports whether it was present.
    if (!component || !FWatched.remove(component))
        return;
    // The nullptr slot disconnects every destroyed connection from this object to this watcher.
    disconnect(component, &QObject::destroyed, this, nullptr);
}

} // namespace brenvik
