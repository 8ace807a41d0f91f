/*
 * Drives the error dialog with a scripted user and reads the written file back. The file answer or
 * cancel is queued first, then a modal hook clicks save and then close. Other tests check the
 * dialog's starting buttons and count the pixels the hatch painter produces.
 */
#include "ui/frm_showerror.h"

#include "ui/uitestsupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>

using namespace vb;
using vb::test::ScriptedUser;

namespace {

class ShowError : public ScriptedUser {
protected:
    QByteArray saveFromDialog(const QString &text, bool choose)
    {
        // The file answer has no suffix, so the path checked is the one SaveToFile completes with
        // .txt.
        const QString path = dir.filePath("hibak.txt");
        if (choose)
            user.answerFile(UiRequestKind::SaveFile, dir.filePath("hibak"));
        else
            user.cancel(UiRequestKind::SaveFile);
        // The hook runs when ShowErrorText's modal dialog opens. The cancel click after save
        // closes the dialog, so exec returns.
        vb::test::whenModalOpens([](QWidget *w) {
            w->findChild<QPushButton *>("btn_SAVE")->click();
            w->findChild<QPushButton *>("btn_CANCEL")->click();
        });
        ShowErrorText("A csoportos bérszámfejtés során felfedett hibák", text);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QTemporaryDir dir;
};

TEST_F(ShowError, SavesTheLinesOrNothing)
{
    EXPECT_EQ(saveFromDialog("Kiss Anna: nincs adóazonosító\r\nNagy Béla: hibás TAJ", true),
              "Kiss Anna: nincs adóazonosító\r\nNagy Béla: hibás TAJ\r\n");
    // This call writes to the same file as the first one, so the empty result shows the file is
    // replaced, not appended to.
    EXPECT_EQ(saveFromDialog("", true), "") << "an empty text gives an empty file";
    // The file is removed first, so what the earlier calls wrote cannot hide a cancel that still
    // wrote something.
    QFile::remove(dir.filePath("hibak.txt"));
    EXPECT_EQ(saveFromDialog("x", false), "<none>") << "cancelling writes nothing";
}

TEST_F(ShowError, DialogShowsTheTextReadOnlyWithCloseOnly)
{
    Tfrm_SHOWERROR dlg;
    EXPECT_TRUE(dlg.mm_TEXT()->isReadOnly());
    EXPECT_TRUE(dlg.btn_OK()->isHidden());
    EXPECT_EQ(dlg.btn_CANCEL()->text(), "Bezár");
}

TEST_F(ShowError, HatchKeepsTheCellBackgroundBetweenGreyLines)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QStyleOptionViewItem cell;
    cell.rect = QRect(0, 0, 40, 20);
    // No background brush is set, so the gaps should take the palette's Highlight colour.
    cell.state = QStyle::State_Selected;
    cell.palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
    TqorTableViewDrawHelper::PaintDisabledCellHatch(&p, cell);
    p.end();
    int grey = 0, selected = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const QColor c = image.pixelColor(x, y);
            grey += c == QColor(Qt::gray);
            selected += c == QColor(0, 0, 200);
        }
    EXPECT_GT(grey, 40);
    EXPECT_GT(selected, 400);
    // The image has 40 x 20 = 800 pixels, and each one must be either the grey hatch or the
    // selection blue.
    EXPECT_EQ(grey + selected, 800) << "nothing but hatch and the selection colour";
}

} // namespace
