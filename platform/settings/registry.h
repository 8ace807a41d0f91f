#pragma once
// The per-user settings store that takes the place of the Windows registry: values under key
// paths such as "Software\Velmora\VelmoraBER", kept in an INI file in the user's configuration
// folder ("VelmoraBER/registry.ini"). Key paths and value names compare without regard to case,
// as in the registry; a leading "\" does not matter.

#include <QString>
#include <QVariant>

namespace vb {

class TRegistry {
public:
    // The store of the operating-system user; `fileName` overrides the file (tests).
    explicit TRegistry(const QString &fileName = QString());

    QString ReadString(const QString &keyPath, const QString &name, const QString &def = QString()) const;
    void WriteString(const QString &keyPath, const QString &name, const QString &value);
    bool ValueExists(const QString &keyPath, const QString &name) const;
    void DeleteValue(const QString &keyPath, const QString &name);

    QString FileName() const { return file_; }
    static QString DefaultFileName();

private:
    static QString keyOf(const QString &keyPath, const QString &name);
    QString file_;
};

} // namespace vb
