#pragma once
// The figures of one taxpayer for one tax year and period, and their exchange text: an INI
// text with the sections KIVA_INFO and KIVA_DATA, on the clipboard or in a file. The payroll
// program writes it, brenvik reads it; this pair needs nothing but Qt Core so that both
// programs compile it.
//
// Amounts are 64-bit: a revenue above 2,147,483,647 forints is a real case of the tax.

#include <QList>
#include <QString>

#include <stdexcept>

namespace brenvik {

// A hand-over that cannot be read as figures; the text names the line.
class EKivaDataError : public std::runtime_error {
public:
    explicit EKivaDataError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// The clipboard as the figures use it; each program supplies its own.
class TKivaClipboard {
public:
    virtual ~TKivaClipboard() = default;
    virtual QString Text() const = 0;
    virtual void SetText(const QString &text) = 0;
    virtual void Clear() = 0;
};

// The one-record table the figures come from and go to.
class TKivaDataSet {
public:
    virtual ~TKivaDataSet() = default;
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int index) const = 0;
    // The field's value as whole forints; 0 when it has none.
    virtual qint64 FieldAsInteger(int index) const = 0;
    // Letter case is ignored, as in every field lookup by name.
    virtual bool HasField(const QString &name) const = 0;
    virtual void Insert() = 0;
    // May refuse a value the figure cannot take (the message says why).
    virtual void SetFieldAsInteger(const QString &name, qint64 value) = 0;
    virtual void Post() = 0;
    virtual void Cancel() = 0;
};

struct TKivaDataLine {
    QString Name;
    qint64 Value = 0;
    int SourceLine = 0; // line of the text it was read from; 0 when added by the program
};

class TKivaData {
public:
    static constexpr const char *InfoSection = "KIVA_INFO";
    static constexpr const char *DataSection = "KIVA_DATA";

    TKivaData();

    // Empty texts, year 0, period 1 (first quarter), every other figure 0, no data lines.
    void ClearData();

    QString Adoszam() const { return FAdoszam; }
    void SetAdoszam(const QString &v) { FAdoszam = v; }
    QString Cegnev() const { return FCegnev; }
    void SetCegnev(const QString &v) { FCegnev = v; }
    QString Adatszolg() const { return FAdatszolg; }
    void SetAdatszolg(const QString &v) { FAdatszolg = v; }
    QString AdatszolgTel() const { return FAdatszolgTel; }
    void SetAdatszolgTel(const QString &v) { FAdatszolgTel = v; }
    quint32 Year() const { return FYear; }
    void SetYear(quint32 v) { FYear = v; }
    // 0 whole year, 1-4 quarters, 5-16 January to December.
    qint32 Period() const { return FPeriod; }
    void SetPeriod(qint32 v) { FPeriod = v; }
    qint64 OsszesBevetel() const { return FOsszesBevetel; }
    void SetOsszesBevetel(qint64 v) { FOsszesBevetel = v; }
    qint64 AdozasElottiEredmeny() const { return FAdozasElottiEredmeny; }
    void SetAdozasElottiEredmeny(qint64 v) { FAdozasElottiEredmeny = v; }
    qint64 KedvezFoglSzam() const { return FKedvezFoglSzam; }
    void SetKedvezFoglSzam(qint64 v) { FKedvezFoglSzam = v; }
    qint64 KedvezFoglSzam_SN() const { return FKedvezFoglSzam_SN; }
    void SetKedvezFoglSzam_SN(qint64 v) { FKedvezFoglSzam_SN = v; }
    qint64 KedvezFoglSzam_ML() const { return FKedvezFoglSzam_ML; }
    void SetKedvezFoglSzam_ML(qint64 v) { FKedvezFoglSzam_ML = v; }
    qint64 KedvezFoglSzam_MV() const { return FKedvezFoglSzam_MV; }
    void SetKedvezFoglSzam_MV(qint64 v) { FKedvezFoglSzam_MV = v; }
    qint64 KedvezFoglSzam_PHD() const { return FKedvezFoglSzam_PHD; }
    void SetKedvezFoglSzam_PHD(qint64 v) { FKedvezFoglSzam_PHD = v; }
    qint64 KedvezFoglSzam_KUT() const { return FKedvezFoglSzam_KUT; }
    void SetKedvezFoglSzam_KUT(qint64 v) { FKedvezFoglSzam_KUT = v; }
    qint64 StatLetszam() const { return FStatLetszam; }
    void SetStatLetszam(qint64 v) { FStatLetszam = v; }
    qint64 EszkozErtek() const { return FEszkozErtek; }
    void SetEszkozErtek(qint64 v) { FEszkozErtek = v; }

    // The named amounts (KIVA_DATA) in list order.
    const QList<TKivaDataLine> &Data() const { return FData; }
    // Sets the value of the line of that name (any letter case; the line keeps its spelling),
    // else appends a line.
    void AddData(const QString &name, qint64 value);
    // 0 when there is no line of that name.
    qint64 GetData(const QString &name) const;

    // The exchange text: each section's header, its key lines, an empty line; CR LF after every
    // line. Zero figures and zero data lines are left out, and a section without keys too.
    QString ToIniText() const;
    // Reads figures from an exchange text. On any fault (a value that is not an integer, a data
    // line without "=") nothing changes and EKivaDataError names the line.
    void ReadFromIniText(const QString &text);

    void CopyToClipboard(TKivaClipboard &clipboard) const;
    // False, changing nothing, unless the first line of the clipboard's text contains
    // "KIVA_INFO"; a text that claims to be figures but is faulty raises EKivaDataError.
    bool PasteFromClipboard(const TKivaClipboard &clipboard);

    // Writes the two sections into the INI file, keeping its other sections; the file is
    // replaced only when complete. With a clipboard the same text goes there too.
    // Raises EKivaDataError when the file cannot be written.
    void SaveToFile(const QString &fileName, TKivaClipboard *clipboard = nullptr) const;
    // False for a missing file; a faulty one raises EKivaDataError.
    bool LoadFromFile(const QString &fileName);
    // The bytes of an INI file: UTF-8 or UTF-16 (by byte-order mark), UTF-8 without one, or
    // else the payroll program's single-byte code page (Windows-1250).
    void ReadFromFileBytes(const QByteArray &bytes);
    static QString DecodeFileBytes(const QByteArray &bytes);

    // Clears, then one line per field of the current record, in field order.
    void LoadDataFromDataSet(const TKivaDataSet &dataSet);
    // Inserts one record and sets every named field from the data lines, then posts. Every name
    // is checked first: a name that is not a field refuses the whole record, naming the line;
    // a value the field refuses cancels the record.
    void SaveDataToDataSet(TKivaDataSet &dataSet) const;

private:
    QString FAdoszam;
    QString FCegnev;
    QString FAdatszolg;
    QString FAdatszolgTel;
    quint32 FYear = 0;
    qint32 FPeriod = 1;
    qint64 FOsszesBevetel = 0;
    qint64 FAdozasElottiEredmeny = 0;
    qint64 FKedvezFoglSzam = 0;
    qint64 FKedvezFoglSzam_SN = 0;
    qint64 FKedvezFoglSzam_ML = 0;
    qint64 FKedvezFoglSzam_MV = 0;
    qint64 FKedvezFoglSzam_PHD = 0;
    qint64 FKedvezFoglSzam_KUT = 0;
    qint64 FStatLetszam = 0;
    qint64 FEszkozErtek = 0;
    QList<TKivaDataLine> FData;
};

} // namespace brenvik
