#pragma once
// Property paths and value tests over Qt's meta-object system.
//
// A "property" is a Q_PROPERTY of a QObject class, found ignoring letter case, so a path
// written as "Style.BorderColor" reaches the properties style and borderColor. A segment whose
// property holds a QObject pointer steps into that object; a TqorCollection steps into one of
// its items by index, or into a new item with the segment "add".

#include "brenvik/qor/qor_core.h"

#include <QDate>
#include <QDateTime>
#include <QMetaProperty>
#include <QObject>
#include <QTime>
#include <QVariant>

namespace brenvik {

// A list of owned items that a property path can index or extend.
class TqorCollection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int Count() const = 0;
    virtual QObject *Item(int index) const = 0;
    virtual QObject *Add() = 0;
};

// The property of that name in the class or its ancestors; an invalid property when it is
// missing and need not exist, else EqorRttiException.
QMetaProperty FindProperty(const QMetaObject *metaObject, const QString &name, bool mustExist);

// The object that owns the path's last property; the path is left holding that last segment.
QObject *ResolvePropertyPath(QObject *instance, QString &path);
QVariant GetPropertyValue(QObject *instance, const QString &path);
void SetPropertyValue(QObject *instance, const QString &path, const QVariant &value);
// True when every segment but the last names an object-valued property and the last names a
// property of the object reached; never raises for a missing property.
bool HasPropertyPath(QObject *instance, const QString &path);

// Exact type identity: a date-time is not a date, a date is not a date-time.
inline bool IsBoolean(const QVariant &v) { return v.metaType() == QMetaType::fromType<bool>(); }
inline bool IsDate(const QVariant &v) { return v.metaType() == QMetaType::fromType<QDate>(); }
inline bool IsDateTime(const QVariant &v) { return v.metaType() == QMetaType::fromType<QDateTime>(); }
inline bool IsTime(const QVariant &v) { return v.metaType() == QMetaType::fromType<QTime>(); }
// The conversions raise EInvalidCast when the value cannot become that type.
QDate AsDate(const QVariant &v);
QDateTime AsDateTime(const QVariant &v);
QTime AsTime(const QVariant &v);

} // namespace brenvik
