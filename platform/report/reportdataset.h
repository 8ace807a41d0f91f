#pragma once
// The data side of a report: named datasets the template reads row by row. The engine only
// needs to walk rows, read fields by name and re-open a detail when its master moves; the
// database datasets and the in-memory tables both come in through this interface.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace vb {

class ReportDataSet {
public:
    virtual ~ReportDataSet() = default;

    // Opens, or re-opens with the current parameters: a detail re-reads its rows for the
    // master's current row here. Leaves the dataset on its first row.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual bool hasField(const QString &name) const;
    // The current row's value of a field (names compare case-insensitively); a field that does
    // not exist throws ReportError naming it.
    virtual QVariant value(const QString &field) const = 0;
    // Whether the dataset holds no rows once open.
    bool isEmpty();
};

// A table held in memory: the print modules' computed rows and the tests' fixtures. A detail
// table can be linked to a master: opening it keeps only the rows whose key equals the
// master's current key, which is what a database detail query does with its parameter.
class MemoryDataSet : public ReportDataSet {
public:
    explicit MemoryDataSet(QStringList fields = {});
    void setFields(const QStringList &fields);
    void appendRow(const QVariantList &values);
    void clearRows();
    int rowCount() const { return int(rows_.size()); }
    void setMasterLink(ReportDataSet *master, const QString &masterField, const QString &detailField);

    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void first() override { pos_ = 0; }
    void next() override;
    bool eof() const override;
    QStringList fieldNames() const override { return fields_; }
    QVariant value(const QString &field) const override;
    // How often open() ran: a detail is opened once per master row.
    int openCount() const { return openCount_; }

private:
    int column(const QString &field) const;

    QStringList fields_;
    QVector<QVariantList> rows_;
    QVector<int> visible_;
    ReportDataSet *master_ = nullptr;
    QString masterField_, detailField_;
    bool open_ = false;
    int pos_ = 0;
    int openCount_ = 0;
};

} // namespace vb
