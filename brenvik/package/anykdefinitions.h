#pragma once

#include "brenvik/package/qorexceptions.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;

namespace brenvik::package {

// One field of the form filler: which internal code of which form it is, and its identifier.
struct TAnykDefinitionRecord
{
    QString FormIdent;
    std::uint32_t InternalCode = 0;
    QString DisplayText;
    QChar DataType;
    std::int32_t MaxLen = 0;
    QString Page;
    std::int32_t Line = 0;
    std::int32_t Column = 0;
    bool IsDynamic = false;
    QString EAzon;
};

// A definition text or package that cannot be used, or a field it lacks. Hungarian, naming the
// package, member, line or field, since it reaches the clerk as it is.
class EAnykDefinitionError : public EqorException
{
public:
    using EqorException::EqorException;
};

// The table that turns the calculator's field codes into the form filler's field identifiers,
// read from the yearly member ("2024KIVA.def") of the password package "kiva.dat".
class TanykDefinitions
{
public:
    TanykDefinitions();
    virtual ~TanykDefinitions();

    QByteArray EncryptionKey() const { return FEncryptionKey; }
    void SetEncryptionKey(const QByteArray &key) { FEncryptionKey = key; }
    bool SkipFirstLine() const { return FSkipFirstLine; }
    void SetSkipFirstLine(bool skip) { FSkipFirstLine = skip; }
    QString PackagePassword() const { return FPackagePassword; }
    void SetPackagePassword(const QString &password) { FPackagePassword = password; }

    // A definition member is a few kilobytes; anything claiming more is not one.
    static constexpr qint64 MaxDefinitionSize = 16 * 1024 * 1024;
    static QString DefinitionFileName(int year);   // "2024KIVA.def"

    // Every load replaces the whole table; a load that fails leaves it empty, never half read.
    void LoadDefinitions(const QString &APackageFileName, const QString &AFileName);
    void LoadDefinitions(const QString &AFileName);
    void LoadDefinitions(QIODevice &AStream);
    void LoadDefinitions(const QStringList &AStrings);

    void SaveDefinitions(QStringList &AStrings) const;
    void SaveDefinitions(QIODevice &AStream) const;
    void SaveDefinitions(const QString &AFileName) const;
    void SaveDefinitions(const QString &APackageFileName, const QString &AFileName) const;

    // The identifier of a field on page APageNumber; empty when the table lacks the field.
    QString GetEAzon(const QString &AFormIdent, std::uint32_t AInternalCode, int APageNumber) const;
    // The same, for writers that must not write a field without an identifier: a missing
    // definition or an empty identifier is an error naming the form, the field and the year.
    QString RequireEAzon(const QString &AFormIdent, std::uint32_t AInternalCode, int APageNumber) const;
    bool TryGetDefinition(const QString &AFormIdent, std::uint32_t AInternalCode,
                          TAnykDefinitionRecord &ADefinition) const;
    static QString MakeKey(const QString &AFormIdent, std::uint32_t AInternalCode);

    int Count() const { return int(FOrder.size()); }
    TAnykDefinitionRecord Definition(int index) const;      // in the table's order

private:
    struct Table
    {
        QStringList order;
        QHash<QString, TAnykDefinitionRecord> items;
    };
    void LoadStream(QIODevice &stream, const QString &source);
    void Load(const QStringList &lines, const QString &source);
    static void ParseLine(const QString &line, int lineNumber, const QString &source, Table &table);
    void CryptStream(QIODevice &source, QIODevice &target, bool encrypt) const;
    QByteArray TextBytes() const;

    QStringList FOrder;
    QHash<QString, TAnykDefinitionRecord> FDefinitions;
    QByteArray FEncryptionKey;
    bool FSkipFirstLine = false;
    QString FPackagePassword;
    QString FSource;     // where the table came from, for the errors of RequireEAzon
};

} // namespace brenvik::package
