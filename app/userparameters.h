#pragma once
// Settings of the operating-system user on this machine rather than of the program user in
// the database: the employee list's filter and the company used last. They live in
// "velmoraber.conf" (JSON) in the folder "VelmoraBER" of the user's configuration folder, are
// read on first use and written back when the program ends.

#include "app/djson.h"

#include <QString>
#include <QVariant>
#include <cstdint>

namespace vb {

class TUserParameters {
public:
    // 0 all employees, 1 those with a relationship in the working year, 2 those with one today.
    uint16_t EmployeeShowKind = 1;
    // Tax-number prefix of the company used last; the company chooser preselects it.
    QString LastUsedCompanyVAT;

    // Empty when the system gives no configuration folder.
    static QString FileName();
    // Missing file or unexpected contents: the defaults, silently. A file that is not JSON
    // raises the parser's error after the defaults are in place.
    void Load();
    // False when the file cannot be written; the settings are then lost, nothing else happens.
    bool Save() const;
    // Walks `path` ("a\b\c") from the root through objects; anything missing or of the wrong
    // kind gives `def`.
    static QVariant ReadPath(const IJSONValue &root, const QString &path, const QVariant &def);
};

// The one object; the first call creates it with the defaults and loads the file.
TUserParameters &UserParameters();
// At program end: saves and frees the object when it was created.
void SaveUserParameters();

} // namespace vb
