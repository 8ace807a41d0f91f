#pragma once
// The base of every writer of a form-filler import document: the monthly declarations of every
// year, the registrations, the annual assessments and the benefit claims. A writer receives its
// inputs in its own fields and runs through Execute, which settles the output folder and calls
// Generate; Generate builds documents with NewDocument, AddForm and SetField, saves them and
// hands them to the form filler.

#include "declarations/framework/formfiller.h"
#include "declarations/framework/nyomtatvanyok.h"
#include "platform/core/currency.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

namespace vb {

// A value handed to SetField. Narrow text is what writers build from database fields (skipped
// when blank); wide text is what GetField gives back (never skipped).
class TFieldValue {
public:
    struct Null {};
    struct NarrowText { QString text; };
    struct WideText { QString text; };
    using Value = std::variant<Null, int64_t, double, Currency, QDateTime, bool, NarrowText, WideText>;

    TFieldValue() = default;
    TFieldValue(int v) : v_(int64_t(v)) {}
    TFieldValue(unsigned v) : v_(int64_t(v)) {}
    TFieldValue(long v) : v_(int64_t(v)) {}
    TFieldValue(long long v) : v_(int64_t(v)) {}
    TFieldValue(unsigned long v) : v_(int64_t(v)) {}
    TFieldValue(double v) : v_(v) {}
    TFieldValue(Currency v) : v_(v) {}
    TFieldValue(const QDateTime &v) : v_(v) {}
    TFieldValue(const QDate &v) : v_(QDateTime(v, QTime(0, 0))) {}
    TFieldValue(bool v) : v_(v) {}
    TFieldValue(const QString &v) : v_(NarrowText{v}) {}
    TFieldValue(const char *v) : v_(NarrowText{QString::fromUtf8(v)}) {}
    static TFieldValue Wide(const QString &v) { TFieldValue f; f.v_ = WideText{v}; return f; }

    bool isNull() const { return std::holds_alternative<Null>(v_); }
    bool isNumber() const;
    bool isZero() const;
    const Value &value() const { return v_; }

private:
    Value v_;
};

// The field text of a value: a date as yyyyMMdd, an integer in decimal, a floating-point or
// currency value in general form (up to 15 significant digits, decimal comma, whatever the
// machine's locale), text unchanged, null as empty text.
QString FieldValueToText(const TFieldValue &value);

// "I" for ticked, "N" for not.
QString BoolToIN(bool flag);
QString RemoveChar(const QString &text, QChar c);
QString DigitsOnly(const QString &text);

// The node search of the writers: "mezok/mezo[@eazon="0A0001C002A"]".
TXMLNode *FindNodeByPath(TXMLNode *node, const QString &path);
bool MatchAttributeTest(const TXMLNode *node, const QString &predicate);

// The field identifier: sheet code padded to 2, page padded to 4, field code. A sheet code or
// page that does not fit its width raises ber_EXCEPTION instead of running into another
// field's identifier.
QString FieldIdentifier(const QString &sheet, int page, const QString &code);

class THaviBevallas {
public:
    virtual ~THaviBevallas() = default;

    // The folder Generate writes into.
    QString OutputFolder;

    virtual void Generate() = 0;

    // With a folder, writes there; without one asks the user (the remembered folder
    // preselected) and does nothing when he cancels.
    void Execute(const QString &folder);

    static IXMLNyomtatvanyok NewDocument();
    static IXMLNyomtatvanyok NewDocumentWithNamespace(const QString &ns);
    static TXMLNyomtatvany AddForm(const IXMLNyomtatvanyok &document, const QString &formId, const QString &version);
    // Sets one field. skipEmpty: null, zero and blank narrow text leave no field. add: a number
    // is added to the number the field holds; other values replace the text.
    static void SetField(TXMLNyomtatvany form, const QString &sheet, int page, const QString &code,
                         const TFieldValue &value, bool add = false, bool skipEmpty = true);
    // The field's text, or null when the form has no such field.
    static TFieldValue GetField(TXMLNyomtatvany form, const QString &sheet, int page, const QString &code);
    static int64_t GetFieldInt(TXMLNyomtatvany form, const QString &sheet, int page, const QString &code);
    static void SaveDocument(const IXMLNyomtatvanyok &document, const QString &fileName);

    // The new-style hand-over: the import question, then the form filler's import of the file
    // (a document or a list). cancelled: the run was stopped by the user and the file holds only
    // what was done before, which the question says.
    static void AskStartFormFiller(const QString &file, bool cancelled = false);
    // The import question, then the import script.
    static void AskRunImportBatch(const QString &batchFile, bool cancelled = false);
    // The old-style hand-over of the documents of this run, into the output folder (see
    // HandOverImportList and HandOverLegacyImportList).
    void HandOverImportList(const QString &listCode, const QStringList &documents, bool cancelled = false) const;
    void HandOverLegacyImportList(const QString &listCode, const QStringList &documents, int workingYear,
                                  bool cancelled = false) const;
};

} // namespace vb
