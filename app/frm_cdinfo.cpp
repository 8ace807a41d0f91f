/*
 * A read-only dialog listing the installed program changes. ReadProgramChanges parses the log
 * before any widget is made, and each entry fills one row of a three-column grid with its number,
 * date and time. ShowProgramChanges opens the log from the program folder and runs the dialog
 * modally.
 */
#include "app/frm_cdinfo.h"

#include "app/programupdate.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vb {

Tfrm_CDINFO::Tfrm_CDINFO(const QString &updatesLog, QWidget *parent) : QDialog(parent)
{
    // The log is read first, so if the read throws, the constructor ends before the dialog shows
    // anything.
    const QList<TProgramChange> rows = ReadProgramChanges(updatesLog);
    setObjectName(QStringLiteral("frm_CDINFO"));
    setWindowTitle(QStringLiteral("Programmódosítások"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("Itt tekintheti meg a CD-n kapott vagy internetről letöltött és feltelepített "
                                           "programmódosítások sorszámát, telepítésének idejét."));
    note->setWordWrap(true);
    layout->addWidget(note);
    // The grid is created with exactly as many rows as the log had entries, and the loop below
    // fills each cell.
    auto *grid = new QTableWidget(int(rows.size()), 3);
    grid->setObjectName(QStringLiteral("gr_MAIN"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Sorszám"), QStringLiteral("Dátum"), QStringLiteral("Időpont")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    for (int i = 0; i < rows.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(rows[i].Number));
        grid->setItem(i, 1, new QTableWidgetItem(rows[i].Date));
        grid->setItem(i, 2, new QTableWidgetItem(rows[i].Time));
    }
    layout->addWidget(grid);
    auto *close = new QPushButton(QStringLiteral("Bezár"));
    close->setObjectName(QStringLiteral("btn_CLOSE"));
    // Closing only accepts the dialog; there is nothing to save.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void ShowProgramChanges(const QString &programFolder, QWidget *parent)
{
    // The dialog lives on the stack for the duration of exec(), which blocks until it is closed.
    Tfrm_CDINFO window(QDir(programFolder).filePath(QStringLiteral("updates.log")), parent);
    window.exec();
}

} // namespace vb
