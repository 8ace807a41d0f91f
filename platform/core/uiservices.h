#pragma once
// The one road from logic to the user: messages, questions, prompts, file choosers and progress.
// Logic never opens a message box or a file dialog itself; it asks uiServices(). The program
// installs the widget implementation at start, a test installs ScriptedUiServices and so runs
// the same logic without a display, answering from a queue.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace vb {

// One running progress: the scope of a long loop. Destroying it closes the window and gives the
// rest of the program back to the user, also when the loop leaves by an exception.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setCaption(const QString &caption) = 0;
    virtual void setText(const QString &text) = 0;
    virtual void setMaximum(int steps) = 0;
    virtual void setPosition(int position) = 0;
    // One step done: the bar moves on and pending user input is handled.
    virtual void step() = 0;
    // True when the user asked to stop and confirmed it ("Megszakítja?"); a No clears the request
    // and the loop goes on.
    virtual bool cancelled() = 0;
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // Plain messages with an OK button only.
    virtual void information(const QString &text, const QString &caption = QStringLiteral("Információ")) = 0;
    virtual void warning(const QString &text, const QString &caption = QStringLiteral("Figyelem")) = 0;
    virtual void error(const QString &text, const QString &caption = QStringLiteral("Hiba")) = 0;
    // A Yes/No question; true only for Yes.
    virtual bool question(const QString &text, const QString &caption = QStringLiteral("Megerősítés")) = 0;

    // Prompts: each returns true only when the user confirmed, and only then changes its arguments.
    virtual bool inputText(const QString &caption, const QString &prompt, QString &value) = 0;
    virtual bool inputMonth(int &month, int firstMonth = 1, int lastMonth = 12) = 0;
    virtual bool inputMonthRange(const QString &caption, const QString &info, int &firstMonth, int &lastMonth) = 0;
    virtual bool inputQuarter(int &quarter) = 0;
    virtual bool inputDate(QDate &date, const QString &prompt) = 0;
    // A null date stands for an empty field both ways.
    virtual bool inputDateRange(QDate &from, QDate &to) = 0;
    virtual bool inputTime(const QString &caption, const QString &prompt, int &hour, int &minute) = 0;

    // Choosers give nothing when the user cancelled.
    virtual std::optional<QString> chooseOpenFile(const QString &caption, const QString &folder,
                                                  const QString &filter) = 0;
    virtual std::optional<QString> chooseSaveFile(const QString &caption, const QString &suggested,
                                                  const QString &filter) = 0;
    virtual std::optional<QString> chooseFolder(const QString &caption, const QString &folder) = 0;

    virtual std::unique_ptr<Progress> beginProgress(const QString &caption, int steps) = 0;
};

// The installed implementation; throws std::logic_error when none is installed, so a test that
// forgot to script the user fails loudly instead of blocking on a dialog.
UiServices &uiServices();
// Installs services (not owned); returns the previous ones.
UiServices *installUiServices(UiServices *services);

// Installs services for the lifetime of the scope and restores the previous ones after it.
class UiServicesScope {
public:
    explicit UiServicesScope(UiServices &services) : previous_(installUiServices(&services)) {}
    ~UiServicesScope() { installUiServices(previous_); }
    UiServicesScope(const UiServicesScope &) = delete;
    UiServicesScope &operator=(const UiServicesScope &) = delete;

private:
    UiServices *previous_;
};

// The cancel request of a progress, shared by every implementation: the button only raises the
// request, the loop asks for confirmation when it next looks.
class CancelFlag {
public:
    void request() { requested_ = true; }
    bool requested() const { return requested_; }
    void clear() { requested_ = false; }
    // Asks "Megszakítja?" through the services when a request is pending and keeps the answer.
    bool confirm(UiServices &services);

private:
    bool requested_ = false;
};

inline const QString CancelQuestionText = QStringLiteral("Megszakítja?");

} // namespace vb
