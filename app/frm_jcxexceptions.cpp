/*
 * The error report dialog and the wiring that makes the exception handler use it. The constructor
 * asks the handler for two renderings of the report: the wrapped one is shown and printed, and the
 * plain one is mailed or saved. The text view stays hidden until the view button is pressed, which
 * grows the window to make room. InstallExceptionHandlerWindows sets the handler's two callbacks:
 * a critical message box for plain messages, and this dialog, centred on the primary screen, for
 * full reports.
 */
#include "app/frm_jcxexceptions.h"

#include "app/exceptionhandler.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

namespace vb {

// Both report texts are built once, here, so every button works from the same snapshot of the
// handler.
Tfrm_JCXEXCEPTIONS::Tfrm_JCXEXCEPTIONS(const TjcxExceptionHandler &handler, std::function<bool(const QString &)> mailReport,
                                       QWidget *parent)
    : QDialog(parent, Qt::Tool), wrapped_(handler.BuildReport(true)), plain_(handler.BuildReport(false)),
      mailReport_(std::move(mailReport))
{
    setObjectName(QStringLiteral("frm_JCXEXCEPTIONS"));
    setWindowTitle(QStringLiteral("Hibajelentés"));
    auto *text = new QLabel(QStringLiteral(
        "Az alkalmazás futtatása közben hiba keletkezett! A hiba megtekintéséhez kattintson a \"Megtekint\" feliratú "
        "gombra. Amennyiben szeretné kinyomtatni a hibajelentést, akkor használja a \"Nyomtatás\" feliratú gombot. Ha "
        "úgy dönt, hogy elküldi a hibabejelentőt Email üzenetben, akkor ezt az  \"Email\" gombbal teheti meg."));
    text->setWordWrap(true);
    mem_REPORT = new QPlainTextEdit(wrapped_);
    mem_REPORT->setObjectName(QStringLiteral("mem_REPORT"));
    mem_REPORT->setReadOnly(true);
    mem_REPORT->setLineWrapMode(QPlainTextEdit::NoWrap);
    mem_REPORT->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mem_REPORT->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mem_REPORT->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view starts hidden so that the initial height comes only from the notice and the
    // buttons.
    mem_REPORT->hide();

    btn_MEGTEKINT = new QPushButton(QStringLiteral("Megtekint"));
    btn_MEGTEKINT->setObjectName(QStringLiteral("btn_MEGTEKINT"));
    auto *email = new QPushButton(QStringLiteral("Email"));
    email->setObjectName(QStringLiteral("btn_EMAIL"));
    auto *printButton = new QPushButton(QStringLiteral("Nyomtatás"));
    printButton->setObjectName(QStringLiteral("btn_NYOMTATAS"));
    auto *close = new QPushButton(QStringLiteral("Bezár"));
    close->setObjectName(QStringLiteral("btn_BEZAR"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_MEGTEKINT);
    buttons->addWidget(email);
    buttons->addWidget(printButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(mem_REPORT);
    layout->addLayout(buttons);

    connect(btn_MEGTEKINT, &QPushButton::clicked, this, &Tfrm_JCXEXCEPTIONS::showText);
    connect(email, &QPushButton::clicked, this, &Tfrm_JCXEXCEPTIONS::mail);
    connect(printButton, &QPushButton::clicked, this, &Tfrm_JCXEXCEPTIONS::print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The width is fixed at 520 pixels and the height is taken from the layout with the report
    // still hidden.
    resize(520, sizeHint().height());
}

void Tfrm_JCXEXCEPTIONS::showText()
{
    const int grow = 300;
    mem_REPORT->show();
    btn_MEGTEKINT->hide();
    // The window grows by 300 pixels and moves up by half of that, so it widens evenly above and
    // below. For example, y 400 and height 200 become y 250 and height 500.
    setGeometry(x(), y() - grow / 2, width(), height() + grow);
}

void Tfrm_JCXEXCEPTIONS::mail()
{
    // With a mail callback set, the plain text goes to it and its bool result is not checked.
    // Otherwise the report is saved to a file.
    if (mailReport_) {
        mailReport_(plain_);
        return;
    }
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Hibajelentés mentése"),
                                                      QStringLiteral("hibajelentes.txt"));
    if (file.isEmpty())
        return;
    QSaveFile f(file);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, write or commit leaves any existing file as it was and shows the warning.
    if (!f.open(QIODevice::WriteOnly) || f.write(plain_.toUtf8()) < 0 || !f.commit())
        QMessageBox::warning(this, QStringLiteral("Figyelem"), QStringLiteral("A hibajelentés nem menthető: %1").arg(file));
}

void Tfrm_JCXEXCEPTIONS::print()
{
    QPrinter printer;
    printer.setDocName(QStringLiteral("Hibajelentés"));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFromTo(1, 1);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter p(&printer);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    p.setFont(font);
    // Lines are spaced at 1.4 times the font height, in integer pixels. A 15-pixel font gives 15 +
    // 15*4/10 = 21.
    const int lineHeight = p.fontMetrics().height() + p.fontMetrics().height() * 4 / 10;
    // Rows start at 4 on every page, and the last 4 rows of the paint area are left empty. For
    // example, a 3300-pixel paint height gives 3300/21 − 4 = 153, so rows 4 to 152 are printed:
    // 149 lines a page.
    const int linesPerPage = printer.pageLayout().paintRectPixels(printer.resolution()).height() / lineHeight - 4;
    int row = 4;
    // The report lines are split on CRLF, so the report is expected to use those line ends.
    for (const QString &line : wrapped_.split(QStringLiteral("\r\n"))) {
        if (row >= linesPerPage) {
            printer.newPage();
            row = 4;
        }
        // The text is drawn at x 10, and its y position is counted in rows from the top of the
        // paint area.
        p.drawText(10, row * lineHeight, line);
        ++row;
    }
}

void InstallExceptionHandlerWindows(TjcxExceptionHandler &handler, std::function<bool(const QString &)> mailReport)
{
    // The plain message is shown in a modal critical box titled with the application's display
    // name.
    handler.ShowPlainMessage = [](const QString &message) {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok);
        box.exec();
    };
    handler.ShowReportDialog = [mailReport](TjcxExceptionHandler &h) {
        Tfrm_JCXEXCEPTIONS dialog(h, mailReport);
        // The dialog is centred only when there is a primary screen; otherwise it keeps its
        // default position.
        if (const QScreen *s = QGuiApplication::primaryScreen())
            dialog.move(s->availableGeometry().center() - dialog.rect().center());
        dialog.exec();
    };
}

} // namespace vb
