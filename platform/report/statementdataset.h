#pragma once
// A report dataset over a database statement: opening runs the statement and fetches all its
// rows, as the program's datasets do before a report walks them. A detail binds its master's
// key to a parameter each time it is opened, so it follows every master move.

#include "platform/report/reportdataset.h"

#include <memory>

namespace vb {

namespace db {
class Statement;
class Transaction;
}

class StatementDataSet : public ReportDataSet {
public:
    StatementDataSet(db::Transaction &transaction, const QString &sql);
    ~StatementDataSet() override;

    // Parameters stay set from one opening to the next.
    void setParam(const QString &name, const QVariant &value);
    // On open the parameter `param` takes the master's current `masterField`.
    void setMasterLink(ReportDataSet *master, const QString &masterField, const QString &param);

    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void first() override { pos_ = 0; }
    void next() override;
    bool eof() const override { return !open_ || pos_ >= rows_.size(); }
    QStringList fieldNames() const override { return fields_; }
    QVariant value(const QString &field) const override;
    int openCount() const { return openCount_; }

private:
    std::unique_ptr<db::Statement> st_;
    ReportDataSet *master_ = nullptr;
    QString masterField_, param_;
    QStringList fields_;
    QVector<QVector<QVariant>> rows_;
    bool open_ = false;
    qsizetype pos_ = 0;
    int openCount_ = 0;
};

} // namespace vb
