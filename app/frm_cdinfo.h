#pragma once
// "Programmódosítások": the updates installed so far, as the updater logged them.

#include <QDialog>

namespace vb {

class Tfrm_CDINFO : public QDialog {
    Q_OBJECT
public:
    // ber_EXCEPTION when the log cannot be read; the window then does not open.
    explicit Tfrm_CDINFO(const QString &updatesLog, QWidget *parent = nullptr);
};

// Shows the list of "updates.log" of the program folder.
void ShowProgramChanges(const QString &programFolder, QWidget *parent = nullptr);

} // namespace vb
