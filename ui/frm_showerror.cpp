/*
 * Shows a long read-only text in a modal dialog and lets the user save it to a file; it also
 * paints a grey hatch over grid cells. ShowErrorText turns CR LF into LF, puts the text in the box
 * and runs the dialog. The save button goes through runGuarded to SaveToFile, which asks the UI
 * services for a path, adds .txt when the name has no suffix and passes the text to WriteLines.
 * WriteLines ends every line with CR LF, writes the bytes through QSaveFile and throws
 * ber_EXCEPTION if any step fails.
 */
#include "ui/frm_showerror.h"

#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "ui/uierrors.h"

#include <QFileInfo>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include <memory>

namespace vb {

Tfrm_SHOWERROR::Tfrm_SHOWERROR(QWidget *parent) : Tfrm_BASEDIALOG_SIMPLE(parent)
{
    setSizeGripEnabled(true);
    resize(640, 420);
    auto *layout = new QVBoxLayout(ClientPanel());
    text_ = new QPlainTextEdit(ClientPanel());
    text_->setObjectName(QStringLiteral("mm_TEXT"));
    text_->setReadOnly(true);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text_);
    auto *save = new QPushButton(QStringLiteral("Mentés fájlba"), ClientPanel());
    save->setObjectName(QStringLiteral("btn_SAVE"));
    save->setAutoDefault(false);
    layout->addWidget(save, 0, Qt::AlignLeft);
    // The save runs inside runGuarded, so an exception thrown by WriteLines goes to runGuarded and
    // does not leave the Qt slot.
    connect(save, &QPushButton::clicked, this, [this] { runGuarded([this] { SaveToFile(); }); });
    // With OK hidden, the dialog is closed through the cancel button, which is relabelled "Bezár".
    btn_OK()->hide();
    btn_CANCEL()->setText(QStringLiteral("Bezár"));
}

void Tfrm_SHOWERROR::SaveToFile()
{
    auto path = uiServices().chooseSaveFile(windowTitle(), QString(),
                                            QStringLiteral("Szöveg fájl (*.txt)|*.txt|Minden fájl (*.*)|*.*"));
    // An unset result means the user cancelled, and nothing is written.
    if (!path)
        return;
    // For example, "hibak" becomes "hibak.txt", while "hibak.log" is kept as given.
    if (QFileInfo(*path).suffix().isEmpty())
        *path += QStringLiteral(".txt");
    WriteLines(*path, text_->toPlainText());
}

void Tfrm_SHOWERROR::WriteLines(const QString &path, const QString &text)
{
    QByteArray bytes;
    // An empty text gives zero bytes rather than a single CR LF. Otherwise every piece between LFs
    // gets CR LF, the last one too, so "a\nb" becomes "a\r\nb\r\n".
    if (!text.isEmpty())
        for (const QString &line : text.split(QLatin1Char('\n')))
            bytes += line.toUtf8() + "\r\n";
    // QSaveFile replaces the target only on commit, so a failed open, a short write or a failed
    // commit leaves any existing file as it was and raises the path with Qt's reason.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ber_EXCEPTION(QStringLiteral("A fájl nem írható (%1): %2").arg(path, f.errorString()));
}

void ShowErrorText(const QString &caption, const QString &text)
{
    auto dialog = std::make_unique<Tfrm_SHOWERROR>();
    dialog->setWindowTitle(caption);
    QString lines = text;
    // The box holds LF line ends only; WriteLines puts CR LF back when saving.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    dialog->mm_TEXT()->setPlainText(lines);
    dialog->exec();
}

void TqorTableViewDrawHelper::PaintDisabledCellHatch(QPainter *painter, const QStyleOptionViewItem &cell)
{
    // The gaps show the cell's own background brush, or the palette Base colour when there is
    // none. For a selected cell the Highlight colour is used instead of both.
    QColor background = cell.backgroundBrush.style() != Qt::NoBrush ? cell.backgroundBrush.color()
                                                                      : cell.palette.color(QPalette::Base);
    if (cell.state & QStyle::State_Selected)
        background = cell.palette.color(QPalette::Highlight);
    // save and restore keep the caller's painter state. The hatch brush then fills the same rect,
    // so the FDiagPattern gaps keep the background colour.
    painter->save();
    painter->fillRect(cell.rect, background);
    painter->fillRect(cell.rect, QBrush(Qt::gray, Qt::FDiagPattern));
    painter->restore();
}

} // namespace vb
