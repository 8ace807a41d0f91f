#pragma once
// The preview window of prepared pages: zoom, page navigation, find, print, and saving in
// every format the program knows (the engine's own pages, CSV, XML spreadsheet, and PDF once
// the PDF writer has registered itself).

#include "platform/report/preparedpages.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace vb {

class PreviewPageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(const PreparedPages &pages, const QString &title = QString(), QWidget *parent = nullptr);
    // Shows the pages modally; nothing opens for a report without pages.
    static void showPages(const PreparedPages &pages, const QString &title, QWidget *parent = nullptr);
    // Prints every page, each with its own size and orientation.
    static void printPages(const PreparedPages &pages, QPrinter &printer);

    int currentPage() const { return page_; }
    double zoom() const { return zoom_; }
    void setPage(int index);
    void setZoom(double zoom);
    // Replaces the pages by those of a saved prepared-pages file; throws ReportError for a
    // file that is not one, and keeps the pages shown then.
    void loadPages(const QString &path);
    int pageCount() const { return pages_.count(); }
    // Finds the next occurrence of the find field's text; false when there is none.
    bool findNext();

private:
    void updateView();
    void print();
    void save();

    PreparedPages pages_;
    QString title_;
    int page_ = 0;
    double zoom_ = 1.0;
    PreparedPages::Hit hit_;
    PreviewPageView *view_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QSpinBox *pageBox_ = nullptr;
    QLabel *pageCount_ = nullptr;
    QLineEdit *findText_ = nullptr;
};

} // namespace vb
