/*
 * Keeps the per-system-user settings in a JSON file. Load reads each value through ReadPath with
 * its current value as the default, and Save writes both back in two nested objects.
 * UserParameters creates and loads one shared object on first use, and SaveUserParameters saves
 * and frees it.
 */
#include "app/userparameters.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

namespace vb {

QString TUserParameters::FileName()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/VelmoraBER/velmoraber.conf");
}

QVariant TUserParameters::ReadPath(const IJSONValue &root, const QString &path, const QVariant &def)
{
    // "employee\\employeeShowKind" holds one backslash at run time, giving the names employee and
    // employeeShowKind.
    const QStringList names = path.split(u'\\');
    IJSONValue node = root;
    for (const QString &name : names) {
        // Each step needs an object; the last node may be of any kind and gives its value.
        if (!node || node->ValueType() != jvtObject)
            return def;
        node = node->AsObject()->Get(name);
    }
    if (!node)
        return def;
    const QVariant v = node->GetValue();
    return v.isValid() ? v : def;
}

void TUserParameters::Load()
{
    const QString file = FileName();
    if (file.isEmpty())
        return;
    const IJSONValue root = TJSONReader::ParseFile(file);
    bool ok = false;
    const int kind = ReadPath(root, QStringLiteral("employee\\employeeShowKind"), EmployeeShowKind).toInt(&ok);
    // A number outside 0..65535, or a value that is not a number, keeps the default, so 70000
    // leaves 1.
    if (ok && kind >= 0 && kind <= 0xFFFF)
        EmployeeShowKind = uint16_t(kind);
    LastUsedCompanyVAT = ReadPath(root, QStringLiteral("startup\\lastUsedCompanyVAT"), LastUsedCompanyVAT).toString();
}

bool TUserParameters::Save() const
{
    const QString file = FileName();
    if (file.isEmpty())
        return false;
    const IJSONObject root = TJSONBuilder::NewObject()
                                 .Add(QStringLiteral("employee"),
                                      TJSONBuilder::NewObject().AddNumber(QStringLiteral("employeeShowKind"), EmployeeShowKind).Build())
                                 .Add(QStringLiteral("startup"),
                                      TJSONBuilder::NewObject().AddString(QStringLiteral("lastUsedCompanyVAT"), LastUsedCompanyVAT).Build())
                                 .Build();
    // The folder is created first, since on a first run it may not exist yet.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    return TJSONWriter::WriteFile(root, file);
}

namespace {
std::unique_ptr<TUserParameters> theUserParameters;
}

TUserParameters &UserParameters()
{
    if (!theUserParameters) {
        theUserParameters = std::make_unique<TUserParameters>();
        theUserParameters->Load(); // a broken file reports once; the defaults stay for the run
    }
    return *theUserParameters;
}

void SaveUserParameters()
{
    if (theUserParameters) {
        theUserParameters->Save();
        // After reset, a later UserParameters() call would create and load the object anew.
        theUserParameters.reset();
    }
}

} // namespace vb
