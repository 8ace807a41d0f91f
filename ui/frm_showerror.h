#pragma once
// A long text shown to the user (the errors a group run found) with "Mentés fájlba" to keep it,
// and the painter that marks a grid cell as not editable.

#include "ui/basedialog.h"

class QPainter;
class QPlainTextEdit;
class QStyleOptionViewItem;

namespace vb {

class Tfrm_SHOWERROR : public Tfrm_BASEDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_SHOWERROR(QWidget *parent = nullptr);
    QPlainTextEdit *mm_TEXT() const { return text_; }
    // Asks for a file name and writes the lines there; nothing when the user cancels.
    void SaveToFile();
    // The lines as written: one per line, CR LF ends, an existing file replaced whole.
    static void WriteLines(const QString &path, const QString &text);

private:
    QPlainTextEdit *text_;
};

// Shows the text modally under the caption; line breaks split the lines.
void ShowErrorText(const QString &caption, const QString &text);

class TqorTableViewDrawHelper {
public:
    // Grey diagonal hatch over the cell, the gaps keeping the background the grid chose for it
    // (the selection colour of a selected row included); the cell's text is not drawn.
    static void PaintDisabledCellHatch(QPainter *painter, const QStyleOptionViewItem &cell);
};

} // namespace vb
