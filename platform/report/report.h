#pragma once
// The report engine: a template, the named datasets and variables a print module hands it,
// and the prepared pages it makes of them.
//
// Preparing walks each visible template page. A master data band prints once per row of its
// dataset (once when it has none and is marked printOnce). For every master row, in this order:
//   1. the dataset is on the row (first, then next);
//   2. the master-moved hook is called, once per row;
//   3. every detail dataset of the band is re-opened (open()), so it follows the master;
//   4. group footers of groups that end are printed (with the previous row's values), then
//      headers of the groups that start;
//   5. the master data band, then the detail bands with their headers and footers.
// After the last row the open group footers and the master footer print, then the summary.
// "New page after" on a data band or group footer breaks between rows and groups, not after
// the last one.
// SUM, COUNT, AVG, MIN and MAX in a footer run over the rows of its data band: a group footer
// over its group, a master footer over the whole band, a page footer over the page, the summary
// over the template page. [PAGE#] is the page number and [TOTALPAGES] the number of pages.
//
// Values given to the engine are typed (setVariable): a text is printed as it stands, never
// read as an expression.

#include "platform/report/preparedpages.h"
#include "platform/report/reportdataset.h"
#include "platform/report/reporttemplate.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace vb {

struct MasterMove {
    QString band;     // the master data band
    QString dataset;  // its dataset's name in the report
    int row = 0;      // 1-based row number within this run of the band
};

class Report {
public:
    using ValueHandler = std::function<std::optional<QVariant>(const QString &name)>;
    using MasterMovedHook = std::function<void(const MasterMove &)>;

    Report();

    // The folder templates and LOADFROMFILE read from: the REPORT folder beside the program
    // unless set (setDefaultReportFolder changes it for every report made afterwards).
    static QString defaultReportFolder();
    static void setDefaultReportFolder(const QString &folder);
    QString reportFolder() const { return folder_; }
    void setReportFolder(const QString &folder) { folder_ = folder; }

    // Loads the template for a module's file name (see ReportTemplate::resolve). A missing
    // file leaves an empty design that prepares no pages, logs its name and returns false.
    bool loadTemplate(const QString &fileName);
    void setTemplate(ReportTemplate t) { design_ = std::move(t); }
    ReportTemplate &design() { return design_; }
    const ReportTemplate &design() const { return design_; }

    // Datasets stay owned by the caller and must outlive prepare().
    void addDataSet(const QString &name, ReportDataSet *dataset);
    ReportDataSet *dataSet(const QString &name) const;
    // Adds the variable or replaces its value.
    void setVariable(const QString &name, const QVariant &value);
    bool hasVariable(const QString &name) const;
    QVariant variable(const QString &name) const;
    void clearVariables() { variables_.clear(); }

    // Asked for a name that is not a variable; std::nullopt means "not mine", so an empty
    // text or a null is an answer of its own.
    void setValueHandler(ValueHandler h) { valueHandler_ = std::move(h); }
    void setMasterMovedHook(MasterMovedHook h) { masterMoved_ = std::move(h); }

    // Prepares the pages anew and returns their number. Throws ReportError naming the band
    // and object of an expression that fails; the prepared pages are left empty then.
    int prepare();
    PreparedPages &preparedPages() { return pages_; }
    const PreparedPages &preparedPages() const { return pages_; }

private:
    friend class ReportBuilder;
    QString folder_;
    ReportTemplate design_;
    QHash<QString, std::pair<QString, ReportDataSet *>> datasets_;
    QHash<QString, std::pair<QString, QVariant>> variables_;
    ValueHandler valueHandler_;
    MasterMovedHook masterMoved_;
    PreparedPages pages_;
};

} // namespace vb
