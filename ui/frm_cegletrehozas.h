#pragma once
// The window of a company database creation: the worker thread does the work, the window shows
// its phase and progress and offers the cancel between statements.

#include "app/createcompany.h"
#include "ui/basedialog.h"

class QLabel;
class QProgressBar;

namespace vb {

class Tfrm_CEGLETREHOZAS : public Tfrm_CUSTOMDIALOG {
    Q_OBJECT
public:
    explicit Tfrm_CEGLETREHOZAS(CreateDatabaseJob job, QWidget *parent = nullptr);
    ~Tfrm_CEGLETREHOZAS() override;

    QLabel *lb_WAIT;
    QProgressBar *pb_CEG;
    QPushButton *btn_CANCEL;
    // Whether the failed run created the database that has to be dropped.
    bool CreatedDatabase() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void start();
    CreateDatabaseJob job_;
    TCreateDBThread *thread_ = nullptr;
    bool closable_ = true;
    bool started_ = false;
};

// Shows the creation window; a run that did not end well leaves no database it created.
bool RunCreateDatabaseDialog(const CreateDatabaseJob &job, QWidget *parent = nullptr);

} // namespace vb
