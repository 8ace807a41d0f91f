/*
 * Stores named string values under backslash key paths in an INI file through QSettings. Each call
 * opens a fresh QSettings, so it sees what other instances last wrote. keyOf maps a key path and
 * name to one lowercased QSettings key, and writes and deletes sync at once.
 */
#include "platform/settings/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vb {

TRegistry::TRegistry(const QString &fileName) : file_(fileName.isEmpty() ? DefaultFileName() : fileName) {}

QString TRegistry::DefaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/VelmoraBER/registry.ini");
}

QString TRegistry::keyOf(const QString &keyPath, const QString &name)
{
    QString path = keyPath;
    // Slashes are normalised, then leading and trailing ones are cut: keyOf("\\Software\\A\\",
    // "Path") gives "software/a/path".
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    // A value name could hold "/" or "\", which QSettings takes as group separators.
    QString value = name;
    value.replace(u'/', u'_').replace(u'\\', u'_');
    // Lowercasing the whole key is what makes lookups ignore case.
    return (path + u'/' + value).toLower();
}

QString TRegistry::ReadString(const QString &keyPath, const QString &name, const QString &def) const
{
    QSettings s(file_, QSettings::IniFormat);
    return s.value(keyOf(keyPath, name), def).toString();
}

void TRegistry::WriteString(const QString &keyPath, const QString &name, const QString &value)
{
    // The file's folder is created before the write.
    QDir().mkpath(QFileInfo(file_).absolutePath());
    QSettings s(file_, QSettings::IniFormat);
    s.setValue(keyOf(keyPath, name), value);
    s.sync();
}

bool TRegistry::ValueExists(const QString &keyPath, const QString &name) const
{
    QSettings s(file_, QSettings::IniFormat);
    return s.contains(keyOf(keyPath, name));
}

void TRegistry::DeleteValue(const QString &keyPath, const QString &name)
{
    QSettings s(file_, QSettings::IniFormat);
    s.remove(keyOf(keyPath, name));
    s.sync();
}

} // namespace vb
