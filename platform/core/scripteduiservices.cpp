/*
 * Implements the scripted test user. Every question, prompt and chooser goes through take(), which
 * appends the request to asked_ and hands back the front of answers_ only when its kind matches.
 * Messages are only recorded and never use up an answer. An empty queue, a kind mismatch or an
 * out-of-range month goes to fail(): it either throws or reports to the test's handler, and then
 * the call acts as if it were cancelled. Progress objects write into records in progresses_ by
 * index. A single step counter across all progresses triggers the queued cancel presses through
 * CancelFlag, whose confirmation question needs its own queued answer.
 */
#include "platform/core/scripteduiservices.h"

namespace vb {

// These labels make up the failure messages that take() and fail() produce.
QString toString(UiRequestKind kind)
{
    switch (kind) {
    case UiRequestKind::Information: return QStringLiteral("information");
    case UiRequestKind::Warning: return QStringLiteral("warning");
    case UiRequestKind::Error: return QStringLiteral("error");
    case UiRequestKind::Question: return QStringLiteral("question");
    case UiRequestKind::InputText: return QStringLiteral("text prompt");
    case UiRequestKind::InputMonth: return QStringLiteral("month prompt");
    case UiRequestKind::InputMonthRange: return QStringLiteral("month range prompt");
    case UiRequestKind::InputQuarter: return QStringLiteral("quarter prompt");
    case UiRequestKind::InputDate: return QStringLiteral("date prompt");
    case UiRequestKind::InputDateRange: return QStringLiteral("date range prompt");
    case UiRequestKind::InputTime: return QStringLiteral("time prompt");
    case UiRequestKind::OpenFile: return QStringLiteral("open-file chooser");
    case UiRequestKind::SaveFile: return QStringLiteral("save-file chooser");
    case UiRequestKind::Folder: return QStringLiteral("folder chooser");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("request");
}

// Keeps the owner and an index rather than a reference to its record. progresses_ is a QList that
// can reallocate when another progress begins, so record() looks the entry up on each use. The
// owner must outlive the progress.
class ScriptedUiServices::ScriptedProgress : public Progress {
public:
    ScriptedProgress(ScriptedUiServices &owner, int index) : owner_(owner), index_(index) {}
    // Marks the record closed when the loop's scope ends, including by exception, so a test can
    // check that the window was closed.
    ~ScriptedProgress() override { record().closed = true; }

    void setCaption(const QString &caption) override { record().caption = caption; }
    void setText(const QString &text) override { record().texts << text; }
    void setMaximum(int steps) override { record().maximum = steps; }
    void setPosition(int position) override { record().position = position; }
    // Advances the record's position and step count, plus the owner's running step counter that
    // pressCancelAtStep values are compared against.
    void step() override
    {
        ++record().position;
        ++record().steps;
        ++owner_.progressSteps_;
    }
    bool cancelled() override
    {
        // Fires a press only when the running step count equals a queued value. removeOne uses up
        // that value, so a single entry triggers one request. In the progress test, a press queued
        // at 1 fires on the look after the first step.
        if (owner_.cancelSteps_.removeOne(owner_.progressSteps_))
            flag_.request();
        // A pending request asks the confirmation question through take(), so it needs a queued
        // Question answer. A No clears the request and the loop goes on.
        return flag_.confirm(owner_);
    }

private:
    // progresses_ can reallocate, so the record is looked up by index on every access.
    ProgressRecord &record() { return owner_.progresses_[index_]; }

    ScriptedUiServices &owner_;
    int index_;
    CancelFlag flag_;
};

ScriptedUiServices::ScriptedUiServices() = default;
ScriptedUiServices::~ScriptedUiServices() = default;

ScriptedUiServices &ScriptedUiServices::answerYes()
{
    // Each answer holds the request kind it must meet, whether it confirms, and the values it
    // hands back.
    answers_.push_back({UiRequestKind::Question, true, {}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::answerNo()
{
    answers_.push_back({UiRequestKind::Question, false, {}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::answerText(const QString &value)
{
    answers_.push_back({UiRequestKind::InputText, true, {value}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::answerMonth(int month)
{
    answers_.push_back({UiRequestKind::InputMonth, true, {month}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::answerMonthRange(int firstMonth, int lastMonth)
{
    answers_.push_back({UiRequestKind::InputMonthRange, true, {firstMonth, lastMonth}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::answerQuarter(int quarter)
{
    answers_.push_back({UiRequestKind::InputQuarter, true, {quarter}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::answerDate(const QDate &date)
{
    answers_.push_back({UiRequestKind::InputDate, true, {date}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::answerDateRange(const QDate &from, const QDate &to)
{
    answers_.push_back({UiRequestKind::InputDateRange, true, {from, to}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::answerTime(int hour, int minute)
{
    answers_.push_back({UiRequestKind::InputTime, true, {hour, minute}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::answerFile(UiRequestKind chooser, const QString &path)
{
    // The answer is matched only by the kind given here, so it must be the kind of chooser the
    // logic will open.
    answers_.push_back({chooser, true, {path}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::cancel(UiRequestKind prompt)
{
    // An answer that does not confirm: the prompt returns false and leaves its arguments
    // unchanged. A chooser gives nothing.
    answers_.push_back({prompt, false, {}});
    return *this;
}

ScriptedUiServices &ScriptedUiServices::pressCancelAtStep(int step)
{
    // Compared against progressSteps_, which is never reset, so steps are counted across every
    // progress this object begins.
    cancelSteps_ << step;
    return *this;
}

void ScriptedUiServices::setFailureHandler(std::function<void(const QString &)> handler)
{
    // While a handler is set, failures no longer throw; the failing call then returns No, false or
    // nothing.
    onFailure_ = std::move(handler);
}

QStringList ScriptedUiServices::texts(UiRequestKind kind) const
{
    // Messages are included, and the order follows asked_.
    QStringList out;
    for (const UiRequest &r : asked_)
        if (r.kind == kind)
            out << r.text;
    return out;
}

void ScriptedUiServices::fail(const QString &what)
{
    // Without a handler this throws. With one it returns, and the callers then treat the request
    // as unanswered.
    if (onFailure_)
        onFailure_(what);
    else
        throw UnexpectedUiRequest(what.toStdString());
}

std::optional<ScriptedUiServices::Answer> ScriptedUiServices::take(UiRequest request)
{
    // Recorded before any check, so failed and unexpected requests still show in asked_.
    asked_ << request;
    const QString what = toString(request.kind) + QStringLiteral(" \"") + request.text + QStringLiteral("\"");
    if (answers_.empty()) {
        fail(QStringLiteral("unexpected ") + what);
        return std::nullopt;
    }
    Answer answer = answers_.front();
    // A mismatched answer stays at the front of the queue, so a later request of its kind can
    // still take it.
    if (answer.kind != request.kind) {
        fail(QStringLiteral("the script expected a ") + toString(answer.kind) + QStringLiteral(", but got a ") + what);
        return std::nullopt;
    }
    answers_.pop_front();
    return answer;
}

void ScriptedUiServices::information(const QString &text, const QString &caption)
{
    // Messages never touch the answer queue and never fail, whatever is queued.
    asked_ << UiRequest{UiRequestKind::Information, caption, text, {}};
}

void ScriptedUiServices::warning(const QString &text, const QString &caption)
{
    asked_ << UiRequest{UiRequestKind::Warning, caption, text, {}};
}

void ScriptedUiServices::error(const QString &text, const QString &caption)
{
    asked_ << UiRequest{UiRequestKind::Error, caption, text, {}};
}

bool ScriptedUiServices::question(const QString &text, const QString &caption)
{
    auto a = take({UiRequestKind::Question, caption, text, {}});
    // A failed request gives no answer and so counts as No.
    return a && a->accepted;
}

bool ScriptedUiServices::inputText(const QString &caption, const QString &prompt, QString &value)
{
    // The preset value is recorded as the argument. It is overwritten only when the answer
    // confirms.
    auto a = take({UiRequestKind::InputText, caption, prompt, {value}});
    if (!a || !a->accepted)
        return false;
    value = a->values.at(0).toString();
    return true;
}

bool ScriptedUiServices::inputMonth(int &month, int firstMonth, int lastMonth)
{
    // The caption and prompt are fixed. The arguments record the preset month and the offered
    // limits, for example {3, 9, 12}.
    auto a = take({UiRequestKind::InputMonth, QStringLiteral("Hónap választása"), QStringLiteral("Hónap"),
                   {month, firstMonth, lastMonth}});
    if (!a || !a->accepted)
        return false;
    const int chosen = a->values.at(0).toInt();
    // The answer has already been taken off the queue. A month outside the limits fails, and the
    // caller's month is left unchanged, as when 5 is answered for 9 to 12.
    if (chosen < firstMonth || chosen > lastMonth) {
        fail(QStringLiteral("the scripted month %1 is not offered between %2 and %3").arg(chosen).arg(firstMonth).arg(lastMonth));
        return false;
    }
    month = chosen;
    return true;
}

bool ScriptedUiServices::inputMonthRange(const QString &caption, const QString &info, int &firstMonth, int &lastMonth)
{
    auto a = take({UiRequestKind::InputMonthRange, caption, info, {firstMonth, lastMonth}});
    if (!a || !a->accepted)
        return false;
    // The scripted range is handed over without checking its order.
    firstMonth = a->values.at(0).toInt();
    lastMonth = a->values.at(1).toInt();
    return true;
}

bool ScriptedUiServices::inputQuarter(int &quarter)
{
    auto a = take({UiRequestKind::InputQuarter, QStringLiteral("Negyedév választás"), QStringLiteral("Negyedév"), {quarter}});
    if (!a || !a->accepted)
        return false;
    quarter = a->values.at(0).toInt();
    return true;
}

bool ScriptedUiServices::inputDate(QDate &date, const QString &prompt)
{
    auto a = take({UiRequestKind::InputDate, QStringLiteral("Dátum megadása"), prompt, {date}});
    if (!a || !a->accepted)
        return false;
    date = a->values.at(0).toDate();
    return true;
}

bool ScriptedUiServices::inputDateRange(QDate &from, QDate &to)
{
    // Null dates go through untouched, standing for empty fields both ways.
    auto a = take({UiRequestKind::InputDateRange, QStringLiteral("Időszak megadása"), QString(), {from, to}});
    if (!a || !a->accepted)
        return false;
    from = a->values.at(0).toDate();
    to = a->values.at(1).toDate();
    return true;
}

bool ScriptedUiServices::inputTime(const QString &caption, const QString &prompt, int &hour, int &minute)
{
    auto a = take({UiRequestKind::InputTime, caption, prompt, {hour, minute}});
    if (!a || !a->accepted)
        return false;
    hour = a->values.at(0).toInt();
    minute = a->values.at(1).toInt();
    return true;
}

std::optional<QString> ScriptedUiServices::choose(UiRequest request)
{
    // Shared by the three choosers. The path is the first value of the answer; the recorded folder
    // and filter do not affect it.
    auto a = take(std::move(request));
    if (!a || !a->accepted)
        return std::nullopt;
    return a->values.at(0).toString();
}

std::optional<QString> ScriptedUiServices::chooseOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    return choose({UiRequestKind::OpenFile, caption, QString(), {folder, filter}});
}

std::optional<QString> ScriptedUiServices::chooseSaveFile(const QString &caption, const QString &suggested, const QString &filter)
{
    return choose({UiRequestKind::SaveFile, caption, QString(), {suggested, filter}});
}

std::optional<QString> ScriptedUiServices::chooseFolder(const QString &caption, const QString &folder)
{
    return choose({UiRequestKind::Folder, caption, QString(), {folder}});
}

std::unique_ptr<Progress> ScriptedUiServices::beginProgress(const QString &caption, int steps)
{
    // The record is appended before the progress is created, so its index is the last position.
    // The planned step count becomes the record's maximum.
    ProgressRecord record;
    record.caption = caption;
    record.maximum = steps;
    progresses_ << record;
    return std::make_unique<ScriptedProgress>(*this, int(progresses_.size()) - 1);
}

} // namespace vb
