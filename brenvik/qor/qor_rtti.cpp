/*
 * Property paths are walked one segment at a time. Step moves from an object to the next one
 * through a collection index, a collection's "add", or a property holding an object, and
 * ResolvePropertyPath stops at the object that owns the last segment. GetPropertyValue and
 * SetPropertyValue resolve the path and then read or write that last property. HasPropertyPath
 * takes the same steps leniently and answers false instead of raising. The date and time
 * conversions raise EInvalidCast on a null, unconvertible or invalid result.
 */
#include "brenvik/qor/qor_rtti.h"

#include <QStringList>

namespace brenvik {

namespace {

// Used only in error messages; a null object is named nil.
QString ClassName(const QObject *o)
{
    return o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("nil");
}

[[noreturn]] void RaiseMissing(const QString &property, const QString &className)
{
    throw EqorRttiException(QString::fromLatin1(qortexts::SPropertyNotFound).arg(property, className));
}

// One step of a path from an object: the next object, or nullptr when the step does not lead
// to an object. Missing properties raise only when strict.
QObject *Step(QObject *current, const QString &segment, bool strict)
{
    // A collection takes "add" (in any letter case) to append an item and step into it; any other
    // segment must be an index. A non-number such as "x" raises EConvertError, and an index
    // outside 0 .. Count() - 1 raises EListError.
    if (auto *collection = qobject_cast<TqorCollection *>(current)) {
        if (segment.compare(QLatin1String("add"), Qt::CaseInsensitive) == 0)
            return collection->Add();
        bool ok = false;
        const int index = segment.toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(segment));
        if (index < 0 || index >= collection->Count())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
        return collection->Item(index);
    }
    // In a lenient walk a missing name gives an invalid property, which ends the walk with
    // nullptr.
    const QMetaProperty prop = FindProperty(current->metaObject(), segment, strict);
    if (!prop.isValid())
        return nullptr;
    const QVariant value = prop.read(current);
    // A string list holds values, not objects. A strict walk raises its own message for it; a
    // lenient walk falls through to the non-object case and returns nullptr.
    if (value.metaType() == QMetaType::fromType<QStringList>() && strict)
        throw EqorRttiException(QStringLiteral("Property path cannot address a line of the string list \"%1\".").arg(segment));
    if (!(value.metaType().flags() & QMetaType::PointerToQObject)) {
        if (strict)
            throw EqorRttiException(QStringLiteral("Property \"%1\" of %2 class does not hold an object.").arg(segment, ClassName(current)));
        return nullptr;
    }
    QObject *next = value.value<QObject *>();
    // A null object pointer raises only in a strict walk; in a lenient one the nullptr ends the
    // walk like a missing step.
    if (!next && strict)
        RaiseArgumentNull(segment);
    return next;
}

} // namespace

QMetaProperty FindProperty(const QMetaObject *metaObject, const QString &name, bool mustExist)
{
    if (!metaObject)
        RaiseArgumentNull(QStringLiteral("AClass"));
    // A linear search over every property, including inherited ones, comparing names without
    // regard to letter case. The first match wins, and Qt numbers ancestors' properties first.
    for (int i = 0; i < metaObject->propertyCount(); ++i) {
        const QMetaProperty p = metaObject->property(i);
        if (QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    if (mustExist)
        RaiseMissing(name, QString::fromLatin1(metaObject->className()));
    return QMetaProperty();
}

QObject *ResolvePropertyPath(QObject *instance, QString &path)
{
    if (!instance)
        RaiseArgumentNull(QStringLiteral("AInstance"));
    // Every segment except the last is a step. For "Style.BorderColor" the single step is Style
    // and BorderColor is left in path. A path without dots takes no step, so the instance itself
    // owns the property.
    const QStringList segments = path.split(QLatin1Char('.'));
    QObject *current = instance;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i)
        current = Step(current, segments[i], true);
    path = segments.last();
    // Checked here so that a missing last property raises before any read or write; the property
    // found is not kept.
    FindProperty(current->metaObject(), path, true);
    return current;
}

QVariant GetPropertyValue(QObject *instance, const QString &path)
{
    QString last = path;
    QObject *owner = ResolvePropertyPath(instance, last);
    // FindProperty runs again on the owner because the resolve step returns only the owner and the
    // name.
    return FindProperty(owner->metaObject(), last, true).read(owner);
}

void SetPropertyValue(QObject *instance, const QString &path, const QVariant &value)
{
    QString last = path;
    QObject *owner = ResolvePropertyPath(instance, last);
    const QMetaProperty prop = FindProperty(owner->metaObject(), last, true);
    // write fails when the value cannot be converted or the property cannot be written; both cases
    // raise EInvalidCast.
    if (!prop.write(owner, value))
        throw EInvalidCast(QStringLiteral("Invalid value for the property \"%1\" of %2 class.").arg(last, ClassName(owner)));
}

bool HasPropertyPath(QObject *instance, const QString &path)
{
    // A null instance answers false rather than raising, unlike the resolve step.
    if (!instance)
        return false;
    const QStringList segments = path.split(QLatin1Char('.'));
    QObject *current = instance;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        // A collection step may add items; a test of a path must not change the object.
        if (qobject_cast<TqorCollection *>(current))
            return false;
        current = Step(current, segments[i], false);
        if (!current)
            return false;
    }
    // The last segment is looked up leniently, so a missing property gives an invalid result and
    // false.
    return FindProperty(current->metaObject(), segments.last(), false).isValid();
}

namespace {

// Both a null variant and an invalid converted value raise. For example, the text "abc" can be
// converted to QDate but gives an invalid date, so it raises. typeName appears only in the
// message.
template <typename T> T Convert(const QVariant &v, const char *typeName)
{
    if (!v.canConvert<T>() || v.isNull())
        throw EInvalidCast(QStringLiteral("Invalid class typecast to %1").arg(QLatin1String(typeName)));
    const T result = v.value<T>();
    if (!result.isValid())
        throw EInvalidCast(QStringLiteral("Invalid class typecast to %1").arg(QLatin1String(typeName)));
    return result;
}

} // namespace

QDate AsDate(const QVariant &v) { return Convert<QDate>(v, "TDate"); }
QDateTime AsDateTime(const QVariant &v) { return Convert<QDateTime>(v, "TDateTime"); }
QTime AsTime(const QVariant &v) { return Convert<QTime>(v, "TTime"); }

} // namespace brenvik
