#pragma once
// The user of a test: answers questions and prompts from a queue in order and records everything
// the logic showed or asked. A question the script did not expect is a test failure: by default
// an UnexpectedUiRequest is thrown; a test may route it to its own failure report instead (then
// the question is answered No and a prompt is cancelled).

#include "platform/core/uiservices.h"

#include <QList>

#include <deque>
#include <functional>
#include <stdexcept>

namespace vb {

class UnexpectedUiRequest : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum class UiRequestKind {
    Information, Warning, Error, Question,
    InputText, InputMonth, InputMonthRange, InputQuarter, InputDate, InputDateRange, InputTime,
    OpenFile, SaveFile, Folder,
};
QString toString(UiRequestKind kind);

struct UiRequest {
    UiRequestKind kind;
    QString caption;
    QString text;
    // What the prompt was started with (month limits, preset values, folder, filter).
    QVariantList arguments;
};

struct ProgressRecord {
    QString caption;
    int maximum = 0;
    int position = 0;
    int steps = 0;
    QStringList texts;
    bool closed = false;
};

class ScriptedUiServices : public UiServices {
public:
    ScriptedUiServices();
    ~ScriptedUiServices() override;

    // Answers, consumed in the order they were queued.
    ScriptedUiServices &answerYes();
    ScriptedUiServices &answerNo();
    ScriptedUiServices &answerText(const QString &value);
    ScriptedUiServices &answerMonth(int month);
    ScriptedUiServices &answerMonthRange(int firstMonth, int lastMonth);
    ScriptedUiServices &answerQuarter(int quarter);
    ScriptedUiServices &answerDate(const QDate &date);
    ScriptedUiServices &answerDateRange(const QDate &from, const QDate &to);
    ScriptedUiServices &answerTime(int hour, int minute);
    ScriptedUiServices &answerFile(UiRequestKind chooser, const QString &path);
    // The user closes the prompt or chooser of this kind without confirming.
    ScriptedUiServices &cancel(UiRequestKind prompt);
    // The user presses the progress window's cancel button before the given step (counted from
    // 0 over every progress begun after this call); the loop's next look asks "Megszakítja?",
    // which needs its own queued answer.
    ScriptedUiServices &pressCancelAtStep(int step);

    void setFailureHandler(std::function<void(const QString &)> handler);

    const QList<UiRequest> &asked() const { return asked_; }
    // The texts of every request of one kind, in order.
    QStringList texts(UiRequestKind kind) const;
    const QList<ProgressRecord> &progresses() const { return progresses_; }
    // Answers queued but never asked for.
    int pendingAnswers() const { return int(answers_.size()); }

    void information(const QString &text, const QString &caption) override;
    void warning(const QString &text, const QString &caption) override;
    void error(const QString &text, const QString &caption) override;
    bool question(const QString &text, const QString &caption) override;
    bool inputText(const QString &caption, const QString &prompt, QString &value) override;
    bool inputMonth(int &month, int firstMonth, int lastMonth) override;
    bool inputMonthRange(const QString &caption, const QString &info, int &firstMonth, int &lastMonth) override;
    bool inputQuarter(int &quarter) override;
    bool inputDate(QDate &date, const QString &prompt) override;
    bool inputDateRange(QDate &from, QDate &to) override;
    bool inputTime(const QString &caption, const QString &prompt, int &hour, int &minute) override;
    std::optional<QString> chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    std::optional<QString> chooseSaveFile(const QString &caption, const QString &suggested, const QString &filter) override;
    std::optional<QString> chooseFolder(const QString &caption, const QString &folder) override;
    std::unique_ptr<Progress> beginProgress(const QString &caption, int steps) override;

private:
    class ScriptedProgress;
    struct Answer {
        UiRequestKind kind;
        bool accepted;
        QVariantList values;
    };

    // Records the request and hands back the answer queued for it, or nothing after a failure.
    std::optional<Answer> take(UiRequest request);
    std::optional<QString> choose(UiRequest request);
    void fail(const QString &what);

    std::deque<Answer> answers_;
    QList<UiRequest> asked_;
    QList<ProgressRecord> progresses_;
    QList<int> cancelSteps_;
    int progressSteps_ = 0;
    std::function<void(const QString &)> onFailure_;
};

} // namespace vb
