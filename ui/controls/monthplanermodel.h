#pragma once

// What the month planner shows and does, apart from painting: the month's days and their kinds,
// the tasks with their day values and the rules for setting them, the special days, the layout
// of rows and columns and the dragging of a run's end. The planner widget only paints this and
// turns the mouse and the keys into its calls.

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vb {

class TMonthPlanerModel;

enum class TPTaskStates { ts_BROWSE, ts_MODIFY };

class TPlanerTask {
public:
  static constexpr int kMaxDays = 31;
  static const QColor kDefaultCaptionColor;
  static const QColor kDefaultColor;
  static const QColor kDefaultMarkerColor;

  explicit TPlanerTask(TMonthPlanerModel* planer) : planer_(planer) {
    days_.fill(0);
    allowed_.fill(true);
  }

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  QColor CaptionColor() const { return captionColor_; }
  void SetCaptionColor(const QColor& color);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  QColor MarkerColor() const { return markerColor_; }
  void SetMarkerColor(const QColor& color);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool ShowTime() const { return showTime_; }
  void SetShowTime(bool showTime);
  int Identity() const { return identity_; }
  void SetIdentity(int identity) { identity_ = identity; }
  QStringList ParalelTask() const { return paralelTask_; }
  void SetParalelTask(const QStringList& identities) { paralelTask_ = identities; }
  TPTaskStates State() const { return state_; }

  // Day values and allowed days by day of the month, 1 to 31; 0 for a day outside.
  int Day(int day) const;
  bool Allowed(int day) const;
  void SetAllowed(int day, bool allowed);
  void AllowAllDays() { allowed_.fill(true); }

  // Sets the days from..to to the value under the planner's rules (allowed days, other tasks
  // holding the day, the question whether to overwrite them), then tells OnSetDay.
  void SetDays(int fromDay, int toDay, int value);
  int DaySum() const;

  // (Sender, ABeginDay, AEndDay, Value): after every SetDays, also when nothing changed.
  std::function<void(TPlanerTask&, int, int, int)> OnSetDay;

private:
  friend class TMonthPlanerModel;
  bool Conflicts(const TPlanerTask& other, int day) const;
  void Changed();

  TMonthPlanerModel* planer_;
  std::array<int, kMaxDays> days_{};
  std::array<bool, kMaxDays> allowed_{};
  QString caption_;
  QColor captionColor_ = kDefaultCaptionColor;
  QColor color_ = kDefaultColor;
  QColor markerColor_ = kDefaultMarkerColor;
  bool visible_ = false;
  bool showTime_ = false;
  int identity_ = 0;
  QStringList paralelTask_;
  TPTaskStates state_ = TPTaskStates::ts_BROWSE;
};

class TPlanerTasks {
public:
  explicit TPlanerTasks(TMonthPlanerModel* planer) : planer_(planer) {}

  TPlanerTask& Add();
  void Delete(int position);
  void Clear();
  int Count() const { return static_cast<int>(tasks_.size()); }
  TPlanerTask* GetTask(int position) const;
  TPlanerTask* FindByIdentity(int identity) const;
  // The n-th visible task, from 0, or none.
  TPlanerTask* GetVisibleTask(int n) const;
  int VisibleCount() const;
  // Sets the task's days from FromDate to ToDate within the planner's month; a ToDate in a later
  // month is cut to the month's last day. Nothing when FromDate is not in the month.
  void SetTaskDays(int identity, int value, const QDate& fromDate, const QDate& toDate);

private:
  TMonthPlanerModel* planer_;
  std::vector<std::unique_ptr<TPlanerTask>> tasks_;
};

struct TSpecialDay {
  QDate Date;
  QColor Color = Qt::white;
};

class TSpecialDays {
public:
  explicit TSpecialDays(TMonthPlanerModel* planer) : planer_(planer) {}
  void Add(const QDate& date, const QColor& color = Qt::white);
  void Clear();
  int Count() const { return static_cast<int>(days_.size()); }
  const TSpecialDay& Item(int n) const { return days_.at(n); }
  // The colour of the first special day on the date.
  std::optional<QColor> ColorOf(const QDate& date) const;

private:
  TMonthPlanerModel* planer_;
  std::vector<TSpecialDay> days_;
};

enum class TDayKind { Weekday, Saturday, Sunday };

// How a day cell of a task is marked: a run starting here, ending here, and the line that joins
// the days of a run.
struct TDayMarks {
  bool HasValue = false;
  bool RunStart = false;
  bool RunEnd = false;
  bool Line = false;
  bool operator==(const TDayMarks&) const = default;
};

class TMonthPlanerModel {
public:
  static const QColor kSundayColor;
  static const QColor kSaturdayColor;
  static constexpr int kCaptionWidth = 160;
  static constexpr int kDayWidth = 16;
  static constexpr int kSumWidth = 40;
  static constexpr int kHeaderHeight = 18;
  static constexpr int kDefaultRowHeight = 36;
  static constexpr int kTimeRowHeight = 36;
  static constexpr int kDayRowHeight = 14;

  explicit TMonthPlanerModel(const QDate& today = QDate::currentDate());

  int Year() const { return year_; }
  int Month() const { return month_; }
  // Another month or year rebuilds the columns and lets every task hold any day again: the
  // allowed days were set for the weekdays and holidays of the month shown before.
  void SetYear(int year);
  void SetMonth(int month);
  int MinPerDay() const { return minPerDay_; }
  void SetMinPerDay(int minutes) { minPerDay_ = minutes; }

  TPlanerTasks& Tasks() { return tasks_; }
  const TPlanerTasks& Tasks() const { return tasks_; }
  TSpecialDays& SpecialDays() { return specialDays_; }
  const TSpecialDays& SpecialDays() const { return specialDays_; }

  int DaysInMonth() const;
  QDate DateOf(int day) const { return QDate(year_, month_, day); }
  TDayKind DayKind(int day) const;

  // Layout: the caption column, one column per day, the sum column; the header row, then one
  // row per visible task (one empty row when none is visible).
  int ColCount() const { return DaysInMonth() + 2; }
  int RowCount() const;
  int SumCol() const { return DaysInMonth() + 1; }
  int ColWidth(int col) const;
  int RowHeight(int row) const;
  // The day of a column, or 0 for the caption and sum columns.
  int DayOfCol(int col) const { return col >= 1 && col <= DaysInMonth() ? col : 0; }
  TPlanerTask* TaskOfRow(int row) const { return row >= 1 ? tasks_.GetVisibleTask(row - 1) : nullptr; }

  // Colours of a day header and of a day cell of a task, the host's events included.
  QColor HeaderDayColor(int day, const QColor& fixedColor) const;
  QColor CellDayColor(const TPlanerTask& task, int day) const;
  TDayMarks DayMarks(const TPlanerTask& task, int day) const;
  // The first and last day of the run that holds the day, or nothing when the day is empty.
  std::optional<std::pair<int, int>> RunOf(const TPlanerTask& task, int day) const;

  QString HeaderCaption() const;  // the year and the month's name
  static QString TimeText(int minutes);  // hours and minutes on two lines
  static QString SumText(const TPlanerTask& task);

  // The current cell.
  int Col() const { return col_; }
  int Row() const { return row_; }
  void SetCurrent(int col, int row);

  // Dragging an end of a run. It starts only on the first or last day of a run of the row's task;
  // the other end stays where it is.
  bool BeginDrag(int row, int day);
  bool IsDragging() const { return drag_.has_value(); }
  void DragTo(int day);
  // Applies the dragged range to the task, through SetDays so the planner's rules hold.
  void EndDrag();
  void CancelDrag() { drag_.reset(); Changed(); }
  // The range being dragged: [left, right], with the day of the moving end.
  int DragLeft() const;
  int DragRight() const;
  int DragMovingDay() const { return drag_ ? drag_->moving : 0; }
  int DragRow() const { return drag_ ? drag_->row : 0; }

  // The question asked before another task's day is overwritten; answers Yes. Without it the
  // planner overwrites nothing.
  std::function<bool(const QString&)> AskOverwrite;
  // (Sender, Day, var color)
  std::function<void(const TMonthPlanerModel&, int, QColor&)> OnGetCellDayColor;
  std::function<void(const TMonthPlanerModel&, int, QColor&)> OnGetHeaderDayColor;
  // Something shown changed; the layout when rows or columns may have changed.
  std::function<void()> OnChanged;
  std::function<void()> OnLayoutChanged;

  void Changed() const;
  void LayoutChanged() const;

private:
  struct Drag {
    TPlanerTask* task;
    int row;
    int oldLeft;
    int oldRight;
    int fixed;
    int moving;
  };

  void MonthChanged();

  int year_;
  int month_;
  int minPerDay_ = 480;
  TPlanerTasks tasks_;
  TSpecialDays specialDays_;
  int col_ = 1;
  int row_ = 1;
  std::optional<Drag> drag_;
};

}  // namespace vb
