/*
 * Implements the planner's tasks, its task list, its special days and the model that holds them. A
 * task keeps 31 day values and 31 allowed flags and reports changes through its planer_ pointer to
 * the model's Changed or LayoutChanged, which call the host's callbacks. SetDays writes day values
 * under the rules: days beyond the month are dropped, days not allowed are skipped and another
 * task's day is taken only after AskOverwrite agrees. The model derives layout, colours and run
 * marks from its year and month, and keeps the current cell and an optional drag that EndDrag
 * turns into SetDays calls.
 */
#include "ui/controls/monthplanermodel.h"

#include <QLocale>

#include <algorithm>

namespace vb {

const QColor TPlanerTask::kDefaultCaptionColor(240, 240, 240);
const QColor TPlanerTask::kDefaultColor(Qt::white);
const QColor TPlanerTask::kDefaultMarkerColor(0, 255, 0);
const QColor TMonthPlanerModel::kSundayColor(255, 187, 187);
const QColor TMonthPlanerModel::kSaturdayColor(255, 255, 0);

namespace {

// Restores the task's state also when a handler throws half-way through a drag's change.
class ModifyScope {
public:
  // Handlers called from SetDays during EndDrag read ts_MODIFY through State(); the destructor
  // sets ts_BROWSE, not the state found at construction.
  explicit ModifyScope(TPTaskStates& state) : state_(state) { state_ = TPTaskStates::ts_MODIFY; }
  ~ModifyScope() { state_ = TPTaskStates::ts_BROWSE; }

private:
  TPTaskStates& state_;
};

}  // namespace

// --- task ---

void TPlanerTask::Changed() {
  // A task created without a planner changes silently.
  if (planer_) planer_->Changed();
}

// Each setter returns early on an equal value, so setting the same value repaints nothing.
void TPlanerTask::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void TPlanerTask::SetCaptionColor(const QColor& color) {
  if (color == captionColor_) return;
  captionColor_ = color;
  Changed();
}

void TPlanerTask::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TPlanerTask::SetMarkerColor(const QColor& color) {
  if (color == markerColor_) return;
  markerColor_ = color;
  Changed();
}

void TPlanerTask::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Visibility and ShowTime add rows or change their height, so these setters report a layout
  // change rather than a plain one.
  if (planer_) planer_->LayoutChanged();
}

void TPlanerTask::SetShowTime(bool showTime) {
  if (showTime == showTime_) return;
  showTime_ = showTime;
  if (planer_) planer_->LayoutChanged();
}

int TPlanerTask::Day(int day) const {
  // Days outside 1..31 read as empty instead of indexing past the array.
  return day >= 1 && day <= kMaxDays ? days_[day - 1] : 0;
}

bool TPlanerTask::Allowed(int day) const {
  return day >= 1 && day <= kMaxDays && allowed_[day - 1];
}

void TPlanerTask::SetAllowed(int day, bool allowed) {
  if (day >= 1 && day <= kMaxDays) allowed_[day - 1] = allowed;
}

// A conflict is another task holding a nonzero value on the day, unless this task lists that
// task's identity as decimal text. Example: identity 7 is excused by "7" in paralelTask_; the
// other task's own list is not consulted.
bool TPlanerTask::Conflicts(const TPlanerTask& other, int day) const {
  return &other != this && other.Day(day) != 0 &&
         !paralelTask_.contains(QString::number(other.identity_));
}

// With value 0 each day in range is cleared, whatever the allowed flags or other tasks. A refusal
// skips that day and asks again at the next conflicting day; one Yes overwrites the rest without
// asking. Example: SetDays(30, 35, 2) in a 29-day month loops over no day yet still calls Changed
// and OnSetDay(30, 35, 2).
void TPlanerTask::SetDays(int fromDay, int toDay, int value) {
  // Days beyond the month are never stored: they would count in the sum without being shown.
  const int last = planer_ ? planer_->DaysInMonth() : kMaxDays;
  const int from = std::max(1, fromDay);
  const int to = std::min(last, toDay);
  bool agreed = false;
  for (int day = from; day <= to; ++day) {
    int& slot = days_[day - 1];
    if (value == 0) {
      slot = 0;
      continue;
    }
    if (!allowed_[day - 1]) continue;
    std::vector<TPlanerTask*> conflicting;
    if (planer_) {
      for (int i = 0; i < planer_->Tasks().Count(); ++i) {
        TPlanerTask* other = planer_->Tasks().GetTask(i);
        if (Conflicts(*other, day)) conflicting.push_back(other);
      }
    }
    if (!conflicting.empty() && !agreed) {
      const int month = planer_->Month();
      // The question names the requested fromDay and toDay, not the range after clamping to the
      // month.
      const QString question =
          QStringLiteral("A %1-tól %2-ig terjedő időszakra már van bejegyzés!\nFelülírja?")
              .arg(QStringLiteral("%1.%2").arg(month).arg(fromDay),
                   QStringLiteral("%1.%2").arg(month).arg(toDay));
      // Without an AskOverwrite callback the answer counts as No.
      agreed = planer_->AskOverwrite && planer_->AskOverwrite(question);
      if (!agreed) continue;
    }
    // The other task's value is zeroed directly, so its own rules and Changed are not run; the
    // Changed below repaints for both.
    for (TPlanerTask* other : conflicting) {
      other->days_[day - 1] = 0;
      // The host keeps the other task's days too; it must hear that this one lost the day.
      if (other->OnSetDay) other->OnSetDay(*other, day, day, 0);
    }
    slot = value;
  }
  Changed();
  if (OnSetDay) OnSetDay(*this, fromDay, toDay, value);
}

// Adds all 31 slots, days past the month's end included; SumText reads the total as days or
// minutes depending on ShowTime.
int TPlanerTask::DaySum() const {
  int sum = 0;
  for (int value : days_) sum += value;
  return sum;
}

// --- tasks ---

TPlanerTask& TPlanerTasks::Add() {
  // Tasks start hidden, so a new task adds no row until SetVisible(true). Each task sits behind
  // its own pointer, so pointers to tasks stay valid as the vector grows.
  tasks_.push_back(std::make_unique<TPlanerTask>(planer_));
  if (planer_) planer_->LayoutChanged();
  return *tasks_.back();
}

void TPlanerTasks::Delete(int position) {
  // Out-of-range positions are ignored.
  if (position < 0 || position >= Count()) return;
  tasks_.erase(tasks_.begin() + position);
  if (planer_) planer_->LayoutChanged();
}

void TPlanerTasks::Clear() {
  tasks_.clear();
  if (planer_) planer_->LayoutChanged();
}

TPlanerTask* TPlanerTasks::GetTask(int position) const {
  return position >= 0 && position < Count() ? tasks_[position].get() : nullptr;
}

TPlanerTask* TPlanerTasks::FindByIdentity(int identity) const {
  for (const auto& task : tasks_)
    if (task->Identity() == identity) return task.get();
  return nullptr;
}

// Counts visible tasks only; TaskOfRow passes row - 1. Example: with tasks A hidden, B and C
// visible, n = 1 gives C.
TPlanerTask* TPlanerTasks::GetVisibleTask(int n) const {
  for (const auto& task : tasks_) {
    if (!task->Visible()) continue;
    if (n-- == 0) return task.get();
  }
  return nullptr;
}

int TPlanerTasks::VisibleCount() const {
  return static_cast<int>(
      std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->Visible(); }));
}

// A ToDate in a later month gives the month's last day; one in an earlier month gives 0, so
// SetDays changes nothing but still notifies. Example: March shown, 28 March to 3 April sets days
// 28 to 31. An unknown identity does nothing.
void TPlanerTasks::SetTaskDays(int identity, int value, const QDate& fromDate,
                               const QDate& toDate) {
  if (!planer_ || !fromDate.isValid() || !toDate.isValid()) return;
  if (fromDate.year() != planer_->Year() || fromDate.month() != planer_->Month()) return;
  int toDay = toDate.day();
  if (toDate.year() != fromDate.year() || toDate.month() != fromDate.month())
    toDay = toDate > fromDate ? planer_->DaysInMonth() : 0;
  if (TPlanerTask* task = FindByIdentity(identity)) task->SetDays(fromDate.day(), toDay, value);
}

// --- special days ---

void TSpecialDays::Add(const QDate& date, const QColor& color) {
  // An existing date is not replaced; ColorOf returns the first match, so a second Add for the
  // same date changes no colour.
  days_.push_back({date, color});
  if (planer_) planer_->Changed();
}

void TSpecialDays::Clear() {
  days_.clear();
  if (planer_) planer_->Changed();
}

std::optional<QColor> TSpecialDays::ColorOf(const QDate& date) const {
  for (const auto& day : days_)
    if (day.Date == date) return day.Color;
  return std::nullopt;
}

// --- planner ---

TMonthPlanerModel::TMonthPlanerModel(const QDate& today)
    : year_(today.year()), month_(today.month()), tasks_(this), specialDays_(this) {}

void TMonthPlanerModel::SetYear(int year) {
  if (year == year_ || year < 1) return;
  year_ = year;
  MonthChanged();
}

void TMonthPlanerModel::SetMonth(int month) {
  if (month == month_ || month < 1 || month > 12) return;
  month_ = month;
  MonthChanged();
}

// Resets the allowed flags and drops a drag whose days belong to the old month; day values are
// kept. The current column is capped because the column count can shrink: column 32, the sum
// column of a 31-day month, becomes min(32, 29) = 29, the sum column of a 28-day month.
void TMonthPlanerModel::MonthChanged() {
  for (int i = 0; i < tasks_.Count(); ++i) tasks_.GetTask(i)->AllowAllDays();
  drag_.reset();
  col_ = std::min(col_, ColCount() - 1);
  LayoutChanged();
}

// Built from day 1, so the date is valid for any accepted year and month.
int TMonthPlanerModel::DaysInMonth() const { return QDate(year_, month_, 1).daysInMonth(); }

TDayKind TMonthPlanerModel::DayKind(int day) const {
  switch (DateOf(day).dayOfWeek()) {
    case Qt::Saturday: return TDayKind::Saturday;
    case Qt::Sunday: return TDayKind::Sunday;
    default: return TDayKind::Weekday;
  }
}

// The header plus one row per visible task, with at least one body row.
int TMonthPlanerModel::RowCount() const { return 1 + std::max(1, tasks_.VisibleCount()); }

int TMonthPlanerModel::ColWidth(int col) const {
  if (col == 0) return kCaptionWidth;
  return col == SumCol() ? kSumWidth : kDayWidth;
}

int TMonthPlanerModel::RowHeight(int row) const {
  if (row == 0) return kHeaderHeight;
  const TPlanerTask* task = TaskOfRow(row);
  if (!task) return kDefaultRowHeight;
  return task->ShowTime() ? kTimeRowHeight : kDayRowHeight;
}

// Weekend colours replace the fixed colour, then the host's callback may change the result.
QColor TMonthPlanerModel::HeaderDayColor(int day, const QColor& fixedColor) const {
  QColor color = fixedColor;
  if (DayKind(day) == TDayKind::Sunday) color = kSundayColor;
  if (DayKind(day) == TDayKind::Saturday) color = kSaturdayColor;
  if (OnGetHeaderDayColor) OnGetHeaderDayColor(*this, day, color);
  return color;
}

QColor TMonthPlanerModel::CellDayColor(const TPlanerTask& task, int day) const {
  QColor color = task.Color();
  if (DayKind(day) == TDayKind::Sunday) color = kSundayColor;
  if (DayKind(day) == TDayKind::Saturday) color = kSaturdayColor;
  if (OnGetCellDayColor) OnGetCellDayColor(*this, day, color);
  // A special day overrides even the host's colour. Example: a Saturday listed as a red special
  // day is painted red, not yellow.
  if (auto special = specialDays_.ColorOf(DateOf(day))) color = *special;
  return color;
}

// A value starts a run on day 1 or after an empty day and ends it on the month's last day or
// before an empty day. Example: values on 3, 4 and 5 give start and line on 3, line only on 4, end
// and line on 5; a lone day gets both triangles and no line.
TDayMarks TMonthPlanerModel::DayMarks(const TPlanerTask& task, int day) const {
  TDayMarks marks;
  marks.HasValue = task.Day(day) != 0;
  if (!marks.HasValue) return marks;
  marks.RunStart = day == 1 || task.Day(day - 1) == 0;
  marks.RunEnd = day == DaysInMonth() || task.Day(day + 1) == 0;
  marks.Line = !(marks.RunStart && marks.RunEnd);
  return marks;
}

std::optional<std::pair<int, int>> TMonthPlanerModel::RunOf(const TPlanerTask& task,
                                                            int day) const {
  // A run is any stretch of nonzero values; differing values do not split it.
  if (day < 1 || day > DaysInMonth() || task.Day(day) == 0) return std::nullopt;
  int first = day, last = day;
  while (first > 1 && task.Day(first - 1) != 0) --first;
  while (last < DaysInMonth() && task.Day(last + 1) != 0) ++last;
  return std::make_pair(first, last);
}

QString TMonthPlanerModel::HeaderCaption() const {
  return QStringLiteral("%1 %2").arg(year_).arg(QLocale().standaloneMonthName(month_));
}

// Example: 90 minutes gives "01" and "30" on two lines.
QString TMonthPlanerModel::TimeText(int minutes) {
  return QStringLiteral("%1\n%2")
      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Day tasks show "NN nap", empty at zero. Time tasks show hours and minutes, each line omitted
// when zero: 480 gives "08 óra", 125 gives "02 óra" and "05 perc", 0 gives an empty text.
QString TMonthPlanerModel::SumText(const TPlanerTask& task) {
  const int sum = task.DaySum();
  auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  if (!task.ShowTime()) return sum == 0 ? QString() : twoDigits(sum) + QStringLiteral(" nap");
  QStringList lines;
  if (sum / 60 != 0) lines << twoDigits(sum / 60) + QStringLiteral(" óra");
  if (sum % 60 != 0) lines << twoDigits(sum % 60) + QStringLiteral(" perc");
  return lines.join(QLatin1Char('\n'));
}

void TMonthPlanerModel::SetCurrent(int col, int row) {
  // Clamping lets row 0, the header, become current here; only the keyboard code keeps Up at row
  // 1.
  col = std::clamp(col, 0, ColCount() - 1);
  row = std::clamp(row, 0, RowCount() - 1);
  if (col == col_ && row == row_) return;
  col_ = col;
  row_ = row;
  Changed();
}

bool TMonthPlanerModel::BeginDrag(int row, int day) {
  TPlanerTask* task = TaskOfRow(row);
  if (!task) return false;
  const auto run = RunOf(*task, day);
  if (!run || (day != run->first && day != run->second)) return false;
  // The fixed end is the run's opposite end; on a one-day run both ends are the pressed day.
  // Example: run 5..9 pressed on 9 gives fixed 5, moving 9; a press on 7 refuses the drag.
  const int fixed = day == run->first ? run->second : run->first;
  drag_ = Drag{task, row, run->first, run->second, fixed, day};
  Changed();
  return true;
}

void TMonthPlanerModel::DragTo(int day) {
  if (!drag_) return;
  drag_->moving = std::clamp(day, 1, DaysInMonth());
  Changed();
}

int TMonthPlanerModel::DragLeft() const {
  return drag_ ? std::min(drag_->fixed, drag_->moving) : 0;
}

int TMonthPlanerModel::DragRight() const {
  return drag_ ? std::max(drag_->fixed, drag_->moving) : 0;
}

void TMonthPlanerModel::EndDrag() {
  if (!drag_) return;
  const Drag drag = *drag_;
  const int newLeft = DragLeft();
  const int newRight = DragRight();
  // The drag is cleared before SetDays, so repaints triggered by it draw the task's days without
  // the drag overlay.
  drag_.reset();
  TPlanerTask& task = *drag.task;
  {
    ModifyScope modifying(task.state_);
    // Example for a run 5..9: the right end dragged to 7 clears 8 and 9; the left end dragged to 3
    // fills 3 and 4 with day 5's value; the left end dragged to 7 clears 5 and 6.
    if (newRight < drag.oldRight) {
      task.SetDays(newRight + 1, drag.oldRight, 0);
    } else if (newLeft <= drag.oldLeft) {
      // New days copy the value of the run's old first day, even when the run's values differ.
      const int value = task.Day(drag.oldLeft);
      if (newRight > drag.oldRight) task.SetDays(drag.oldRight + 1, newRight, value);
      if (newLeft < drag.oldLeft) task.SetDays(newLeft, drag.oldLeft - 1, value);
    } else {
      task.SetDays(drag.oldLeft, newLeft - 1, 0);
    }
  }
  Changed();
}

void TMonthPlanerModel::Changed() const {
  if (OnChanged) OnChanged();
}

void TMonthPlanerModel::LayoutChanged() const {
  // Layout changes are passed to the host first, then signalled as a plain change too, so the
  // widget refits before it repaints.
  if (OnLayoutChanged) OnLayoutChanged();
  Changed();
}

}  // namespace vb
