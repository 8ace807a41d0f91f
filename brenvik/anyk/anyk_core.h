#pragma once
// The import document of the tax authority's form-filling program (ÁNYK, "the form filler"):
// forms, their pages and the pages' field values keyed by the calculator's own field codes. The
// codes become the form filler's field identifiers only when the document is written, through
// the yearly field-definition table. The file is the form filler's import XML in ISO-8859-2.

#include "brenvik/qor/qor_core.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QSettings;

namespace brenvik::package {
class TanykDefinitions;
}

namespace brenvik {

// The form filler's import namespace; the payroll program's declarations write the same one.
inline const QString AnykImportNamespace = QStringLiteral("http://www.apeh.hu/abev/nyomtatvanyok/2005/01");
inline constexpr const char *AnykEncoding = "iso-8859-2";

// Children in the order they were added, owned by the container.
template <typename T> class TanykContainer {
public:
    virtual ~TanykContainer() = default;

    int ObjectCount() const { return int(FObjectList.size()); }
    // EArgumentOutOfRangeException outside 0 .. ObjectCount() - 1.
    T *GetObject(int index) const
    {
        if (index < 0 || index >= ObjectCount())
            RaiseArgumentOutOfRange(QStringLiteral("Index"));
        return FObjectList[size_t(index)].get();
    }
    // Takes the object; one already in the list keeps its index and nothing changes.
    int AddObject(std::unique_ptr<T> object)
    {
        const int existing = IndexOf(object.get());
        if (existing >= 0) {
            object.release();
            return existing;
        }
        return InternalAddObject(std::move(object));
    }
    int IndexOf(const T *object) const
    {
        for (size_t i = 0; i < FObjectList.size(); ++i)
            if (FObjectList[i].get() == object)
                return int(i);
        return -1;
    }
    // The removed child goes to the caller, who frees it by dropping it.
    std::unique_ptr<T> DeleteObject(int index)
    {
        GetObject(index);
        std::unique_ptr<T> removed = std::move(FObjectList[size_t(index)]);
        FObjectList.erase(FObjectList.begin() + index);
        return removed;
    }
    // An object not in the list is ignored.
    std::unique_ptr<T> DeleteObject(const T *object)
    {
        const int index = IndexOf(object);
        return index < 0 ? nullptr : DeleteObject(index);
    }

protected:
    virtual int InternalAddObject(std::unique_ptr<T> object)
    {
        FObjectList.push_back(std::move(object));
        return ObjectCount() - 1;
    }
    std::vector<std::unique_ptr<T>> FObjectList;
};

class TanykPage {
public:
    explicit TanykPage(const QString &APageIdent) : FPageIdent(APageIdent) {}

    QString PageIdent() const { return FPageIdent; }
    void SetPageIdent(const QString &v) { FPageIdent = v; }
    int PageNumber() const { return FPageNumber; }
    void SetPageNumber(int v) { FPageNumber = v; }

    // Stores the value (integer, text, date, Boolean, time...) under the field code, replacing an
    // earlier one, unless it is empty (0, "", a null date) and AAddNull is false.
    void SetFieldValue(int AFieldID, const QVariant &AValue, bool AAddNull);
    // The stored value as an integer; false and 0 when the field is absent.
    bool TryGetFieldValue(int AFieldID, qint64 &AValue) const;
    void IncFieldValue(int AFieldID, qint64 AFieldValue, bool AAddNull);
    // Only a present field changes.
    void DecFieldValue(int AFieldID, qint64 AFieldValue, bool AAddNull);
    void RemoveField(int AFieldID);

    // In the order the fields were first stored.
    const QList<QPair<int, QVariant>> &Fields() const { return FFieldList; }

    static bool IsEmptyValue(const QVariant &value);

private:
    QList<QPair<int, QVariant>> FFieldList;
    int FPageNumber = 1;
    QString FPageIdent;
};

class TanykForm : public TanykContainer<TanykPage> {
public:
    TanykForm(const QString &AFormIdent, const QString &AFormVersion, const QString &AFormKey = QString())
        : FFormIdent(AFormIdent), FFormVersion(AFormVersion), FFormKey(AFormKey)
    {
    }

    QString FormIdent() const { return FFormIdent; }
    QString FormVersion() const { return FFormVersion; }
    QString FormKey() const { return FFormKey; }

    // The page gets the next number among the pages of its ident.
    TanykPage *CreatePage(const QString &APageID);
    // Case-sensitive ident; with ACreate a missing page is created, numbered as CreatePage
    // numbers it (which may differ from APageNumber).
    TanykPage *GetPage(const QString &APageIdent, int APageNumber, bool ACreate);

    // A name with dots ("adozo.nev") is written as nested elements; a name may come twice.
    void AddFormInformation(const QString &AName, const QVariant &AValue);
    void AddFormInformation(const QString &AName, const QDate &AValue) { AddFormInformation(AName, QVariant(AValue)); }
    const QList<QPair<QString, QVariant>> &FormInformation() const { return FFormInformationList; }

protected:
    int InternalAddObject(std::unique_ptr<TanykPage> object) override;

private:
    QString FFormIdent;
    QString FFormVersion;
    QList<QPair<QString, QVariant>> FFormInformationList;
    QString FFormKey;
};

// A character the file's code page cannot hold, or a file that cannot be written.
class EAnykExportError : public Exception {
public:
    using Exception::Exception;
};

class TanykExport : public TanykContainer<TanykForm> {
public:
    TanykExport();

    // Floating numbers are written with it (decimal separator); the user's locale by default.
    QLocale FormatSettings() const { return FFormatSettings; }
    void SetFormatSettings(const QLocale &locale) { FFormatSettings = locale; }

    TanykForm *CreateForm(const QString &AFormIdent, const QString &AFormVersion, const QString &AFormKey = QString());
    // With a key only the form of that key.
    TanykForm *GetForm(const QString &AFormIdent, const QString &AFormKey) const;
    // The AFormIndex-th (from 1) form of that ident.
    TanykForm *GetForm(const QString &AFormIdent, int AFormIndex) const;

    // The document as the bytes of the import file.
    // A field whose code the table does not know (or knows without an identifier) refuses the
    // whole document, naming the form and the code: a declaration the form filler would read
    // without that figure is not written.
    QByteArray ToXml(const package::TanykDefinitions &ADefinitions) const;
    // Written to a temporary name beside the file and renamed when complete, so a failure
    // leaves an earlier file of that name as it was. EAnykExportError when it cannot be written.
    void ExportTo(const QString &AFileName, const package::TanykDefinitions &ADefinitions) const;

    QString ValueToText(const QVariant &value) const;

private:
    QLocale FFormatSettings;
};

// ISO-8859-2 bytes of a text; EAnykExportError naming the first character it cannot hold.
QByteArray ToIso88592(const QString &text);

// Where the form filler is. Its installation writes its folder into "abevjavapath.cfg", looked
// for in the user's ".abevjava" folder and then in the system's folder; a setting may name the
// folder instead.
struct TAnykAppLocations {
    static constexpr const char *FolderKey = "FormFiller/Folder";
    static constexpr const char *ConfigName = "abevjavapath.cfg";
#ifdef Q_OS_WIN
    static constexpr const char *StartName = "abevjava_start.bat";
#else
    static constexpr const char *StartName = "abevjava_start";
#endif

    QString Folder;        // from the settings; empty: from the configuration file
    QString ProfileFolder; // the user's home
    QString SystemFolder;  // the system's configuration folder

    static TAnykAppLocations Load(const QSettings &settings);
};

enum class TAnykImportResult { Failed, Started, Imported };

class TAnykApp {
public:
    static QString GetAbevJavaPath(const TAnykAppLocations &locations);
    // Starts the form filler's import of the file ("cmd:file.import <file>" as one argument, in
    // the form filler's folder). Imported only when the form filler ends within waitMs with exit
    // code 0; Started when it is still running (the import's result is then shown there);
    // Failed with the error text otherwise. A missing form filler's text also says where the file
    // is, so the clerk can import it by hand.
    static TAnykImportResult ImportXML(const QString &AFileName, QString &AError, const TAnykAppLocations &locations,
                                       int waitMs = 1500);
};

} // namespace brenvik
