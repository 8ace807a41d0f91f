#pragma once
// The program's application object: no exception leaves an event handler; each one reaches
// the exception handler at this one place.

#include <QApplication>

namespace vb {

class TVelmoraApplication : public QApplication {
public:
    TVelmoraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace vb
