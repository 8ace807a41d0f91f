/*
 * Tests TMonthPlanerModel through a fixture whose planer starts on 10 March 2026, so every
 * 31-character day string below is March unless a test changes the month. The fixture stands in
 * for the host's overwrite dialog: it records each question and answers from a queue. The tests
 * cover the grid's columns, rows and day colours, loading days from dates, conflicts between
 * tasks, allowed days, ranges that fall outside the month, run marks and sum texts, and dragging
 * the end of a run.
 */
#include "ui/controls/monthplanermodel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vb;

namespace {

class PlanerModel : public ::testing::Test {
protected:
  PlanerModel() : planer(QDate(2026, 3, 10)) {
    // Each question is recorded, then the answer is taken from the front of `answers`; once the
    // queue is empty every further question is answered no.
    planer.AskOverwrite = [this](const QString& question) {
      questions.push_back(question);
      bool answer = answers.empty() ? false : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    };
  }

  TPlanerTask& AddTask(int identity, bool visible = true) {
    TPlanerTask& task = planer.Tasks().Add();
    task.SetIdentity(identity);
    task.SetVisible(visible);
    return task;
  }

  // The task's days as text, one character a day: '.' empty, '#' holding a value.
  std::string Days(const TPlanerTask& task) const {
    std::string out;
    // One character per day of the planer's month, so the string's length follows DaysInMonth: 31
    // in March, 28 in February 2026.
    for (int day = 1; day <= planer.DaysInMonth(); ++day) out += task.Day(day) ? '#' : '.';
    return out;
  }

  TMonthPlanerModel planer;
  std::vector<QString> questions;
  std::vector<bool> answers;
};

}  // namespace

TEST_F(PlanerModel, ColumnsFollowTheMonthAndRowsTheVisibleTasks) {
  planer.SetYear(2026);
  planer.SetMonth(2);
  // February 2026 has 28 days and gives 30 columns, and May's 31 give 33, so two columns are not
  // day columns: column 0 is 160 wide, each day is 16 wide (day 31 sits in column 31), and the
  // last column is 40 wide.
  EXPECT_EQ(planer.ColCount(), 30);
  planer.SetMonth(5);
  EXPECT_EQ(planer.ColCount(), 33);
  EXPECT_EQ(planer.ColWidth(0), 160);
  EXPECT_EQ(planer.ColWidth(31), 16);
  EXPECT_EQ(planer.ColWidth(32), 40);

  // The hidden task 1 gets no row, so TaskOfRow(1) is the first visible task; a task that shows
  // times needs a 36-high row, while a day task needs 14.
  EXPECT_EQ(planer.RowCount(), 2);  // one empty row without visible tasks
  EXPECT_EQ(planer.RowHeight(1), 36);
  AddTask(1, false);
  TPlanerTask& minutes = AddTask(2);
  minutes.SetShowTime(true);
  TPlanerTask& days = AddTask(3);
  EXPECT_EQ(planer.RowCount(), 3);
  EXPECT_EQ(planer.TaskOfRow(1), &minutes);
  EXPECT_EQ(planer.TaskOfRow(2), &days);
  EXPECT_EQ(planer.RowHeight(0), 18);
  EXPECT_EQ(planer.RowHeight(1), 36);
  EXPECT_EQ(planer.RowHeight(2), 14);
}

// May 2026: 1 May (Friday) and Whit Monday 25 May are public holidays.
TEST_F(PlanerModel, DayTableOfAMonthWithHolidays) {
  planer.SetMonth(5);
  const QColor holiday(200, 230, 255);
  // On these days the cell takes the special day's colour, but the header keeps the colour passed
  // in for weekdays.
  planer.SpecialDays().Add(QDate(2026, 5, 1), holiday);
  planer.SpecialDays().Add(QDate(2026, 5, 25), holiday);
  TPlanerTask& task = AddTask(1);
  task.SetColor(QColor(250, 250, 240));
  const QColor fixed(212, 208, 200);
  const QColor sunday(255, 187, 187), saturday(255, 255, 0);

  const struct {
    int day;
    TDayKind kind;
    QColor header;
    QColor cell;
  } table[] = {
      {1, TDayKind::Weekday, fixed, holiday},   {2, TDayKind::Saturday, saturday, saturday},
      {3, TDayKind::Sunday, sunday, sunday},    {4, TDayKind::Weekday, fixed, task.Color()},
      {24, TDayKind::Sunday, sunday, sunday},   {25, TDayKind::Weekday, fixed, holiday},
      {26, TDayKind::Weekday, fixed, task.Color()}, {30, TDayKind::Saturday, saturday, saturday},
      {31, TDayKind::Sunday, sunday, sunday},
  };
  for (const auto& row : table) {
    EXPECT_EQ(planer.DayKind(row.day), row.kind) << "day " << row.day;
    EXPECT_EQ(planer.HeaderDayColor(row.day, fixed), row.header) << "day " << row.day;
    EXPECT_EQ(planer.CellDayColor(task, row.day), row.cell) << "day " << row.day;
  }

  // The host's colour comes after the weekday's; a special day still wins over it.
  planer.OnGetCellDayColor = [](const TMonthPlanerModel&, int day, QColor& color) {
    if (day == 4 || day == 25) color = Qt::gray;
  };
  EXPECT_EQ(planer.CellDayColor(task, 4), QColor(Qt::gray));
  EXPECT_EQ(planer.CellDayColor(task, 25), holiday);
}

TEST_F(PlanerModel, SetTaskDaysKeepsToThePlanersMonth) {
  TPlanerTask& task = AddTask(7);
  // Only the March part of 25 March to 5 April is kept: days 25 to 31, which is 7 days.
  planer.Tasks().SetTaskDays(7, 1, QDate(2026, 3, 25), QDate(2026, 4, 5));
  EXPECT_EQ(Days(task), "........................#######");
  // A range that starts before the month is dropped entirely, not clipped, so days 1 to 5 stay
  // empty.
  planer.Tasks().SetTaskDays(7, 1, QDate(2026, 2, 25), QDate(2026, 3, 5));  // starts before
  planer.Tasks().SetTaskDays(7, 1, QDate(2025, 3, 1), QDate(2025, 3, 5));   // another year
  planer.Tasks().SetTaskDays(99, 1, QDate(2026, 3, 1), QDate(2026, 3, 5));  // no such task
  EXPECT_EQ(Days(task), "........................#######");
  EXPECT_EQ(task.DaySum(), 7);
}

TEST_F(PlanerModel, OtherTasksDaysAreOverwrittenOnlyAfterOneYes) {
  TPlanerTask& sick = AddTask(13);
  TPlanerTask& leave = AddTask(1);
  TPlanerTask& shift = AddTask(205);
  // Sick names 205, which is shift's identity, so the two may hold the same day.
  sick.SetParalelTask({QStringLiteral("205")});
  shift.SetDays(5, 12, 1);

  // A parallel task may share its days: nothing asked.
  sick.SetDays(5, 8, 1);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(Days(sick), "....####.......................");

  // Leave meets both: one question for the whole call, then every conflict is overwritten.
  std::vector<std::tuple<int, int, int, int>> heard;  // identity, from, to, value
  for (TPlanerTask* task : {&sick, &leave, &shift})
    task->OnSetDay = [&heard](TPlanerTask& t, int from, int to, int value) {
      heard.emplace_back(t.Identity(), from, to, value);
    };
  answers = {true};
  // Leave's days 3 to 12 overlap sick's 5 to 8 and shift's 5 to 12; the single yes clears both.
  leave.SetDays(3, 12, 1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0],
            QStringLiteral("A 3.3-tól 3.12-ig terjedő időszakra már van bejegyzés!\nFelülírja?"));
  EXPECT_EQ(Days(leave), "..##########...................");
  EXPECT_EQ(Days(sick), "...............................");
  EXPECT_EQ(Days(shift), "...............................");
  // The tasks that lost days are told, day by day, so the host can write them back too.
  EXPECT_EQ(heard.front(), std::make_tuple(13, 5, 5, 0));
  EXPECT_EQ(heard.back(), std::make_tuple(1, 3, 12, 1));

  // No keeps the day and the next conflicting day asks again.
  questions.clear();
  answers = {false, true};
  // Day 11 belongs to leave: no keeps it there. Day 12 asks again: yes moves it to sick. Day 13 is
  // free, so there are two questions.
  sick.SetDays(11, 13, 1);
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(Days(sick), "...........##..................");
  EXPECT_EQ(Days(leave), "..#########....................");
}

TEST_F(PlanerModel, WithoutAWayToAskNothingIsOverwritten) {
  // With no AskOverwrite, a conflict counts as no: b keeps only day 4, the one day a does not
  // hold.
  planer.AskOverwrite = nullptr;
  TPlanerTask& a = AddTask(1);
  TPlanerTask& b = AddTask(2);
  a.SetDays(1, 3, 1);
  b.SetDays(2, 4, 1);
  EXPECT_EQ(Days(a), "###............................");
  EXPECT_EQ(Days(b), "...#...........................");
}

TEST_F(PlanerModel, AllowedDaysHoldValuesBackButNotClearing) {
  TPlanerTask& task = AddTask(1);
  task.SetDays(2, 3, 1);
  for (int day : {4, 5}) task.SetAllowed(day, false);
  // Days 4 and 5 are refused, so 1 to 8 leaves them empty: days 1, 2, 3, 6, 7, 8.
  task.SetDays(1, 8, 1);
  EXPECT_EQ(Days(task), "###..###.......................");
  task.SetAllowed(2, false);
  // Clearing ignores the refused day 2, so the sum drops to 0.
  task.SetDays(1, 31, 0);
  EXPECT_EQ(task.DaySum(), 0);

  // The allowed days belonged to the month shown before.
  planer.SetMonth(4);
  EXPECT_TRUE(task.Allowed(4));
  task.SetAllowed(4, false);
  planer.SetYear(2027);
  EXPECT_TRUE(task.Allowed(4));
}

TEST_F(PlanerModel, DaysOutsideTheMonthAreNeverStored) {
  planer.SetMonth(2);  // 28 days in 2026
  TPlanerTask& task = AddTask(1);
  int calls = 0;
  task.OnSetDay = [&calls](TPlanerTask&, int, int, int) { ++calls; };
  // Only days 27 and 28 exist in February, giving a sum of 2; day 29 reads 0.
  task.SetDays(27, 31, 1);
  task.SetDays(-5, 0, 1);
  task.SetDays(9, 8, 1);  // an empty range still tells the host
  EXPECT_EQ(task.DaySum(), 2);
  EXPECT_EQ(task.Day(29), 0);
  // One notification for each of the three calls, even the ones that store nothing.
  EXPECT_EQ(calls, 3);
}

TEST_F(PlanerModel, RunMarksAndSums) {
  TPlanerTask& task = AddTask(1);
  task.SetDays(1, 1, 1);
  task.SetDays(5, 7, 1);
  task.SetDays(31, 31, 1);
  // The expected marks are: a lone day has the first three flags set; a run of 5 to 7 sets the
  // first and fourth flags on every day, the second flag on day 5 and the third on day 7.
  const TDayMarks single{true, true, true, false};
  EXPECT_EQ(planer.DayMarks(task, 1), single);
  EXPECT_EQ(planer.DayMarks(task, 5), (TDayMarks{true, true, false, true}));
  EXPECT_EQ(planer.DayMarks(task, 6), (TDayMarks{true, false, false, true}));
  EXPECT_EQ(planer.DayMarks(task, 7), (TDayMarks{true, false, true, true}));
  EXPECT_EQ(planer.DayMarks(task, 31), single);
  EXPECT_EQ(planer.DayMarks(task, 8), TDayMarks{});
  // Days 1, 5 to 7 and 31 make 5 days, shown with two digits.
  EXPECT_EQ(TMonthPlanerModel::SumText(task), QStringLiteral("05 nap"));

  TPlanerTask& time = AddTask(2);
  time.SetShowTime(true);
  EXPECT_EQ(TMonthPlanerModel::SumText(time), QString());
  time.SetDays(2, 2, 480);
  time.SetDays(3, 3, 485);
  // 480 + 485 = 965 minutes, which is 16 hours and 5 minutes; a show-time task with nothing stored
  // gives an empty text.
  EXPECT_EQ(TMonthPlanerModel::SumText(time), QStringLiteral("16 óra\n05 perc"));
  time.SetDays(2, 3, 0);
  time.SetDays(4, 4, 45);
  // 45 minutes is under an hour, so only the minute line is shown.
  EXPECT_EQ(TMonthPlanerModel::SumText(time), QStringLiteral("45 perc"));
  // 485 minutes is 8 hours 5 minutes, as two zero-padded lines.
  EXPECT_EQ(TMonthPlanerModel::TimeText(485), QStringLiteral("08\n05"));
}

TEST_F(PlanerModel, DraggingARunsEnd) {
  TPlanerTask& task = AddTask(1);
  const int row = 1;
  task.SetDays(10, 14, 1);

  // Only the ends of a run start a drag.
  EXPECT_FALSE(planer.BeginDrag(row, 12));
  EXPECT_FALSE(planer.BeginDrag(row, 9));
  EXPECT_FALSE(planer.BeginDrag(0, 10));

  // The right end out, then in.
  ASSERT_TRUE(planer.BeginDrag(row, 14));
  planer.DragTo(17);
  EXPECT_EQ(planer.DragLeft(), 10);
  EXPECT_EQ(planer.DragRight(), 17);
  std::vector<TPTaskStates> states;
  task.OnSetDay = [&states](TPlanerTask& t, int, int, int) { states.push_back(t.State()); };
  planer.EndDrag();
  EXPECT_EQ(Days(task), ".........########..............");
  // The task is written once, in ts_MODIFY, and is back in ts_BROWSE after EndDrag.
  EXPECT_EQ(states, std::vector<TPTaskStates>{TPTaskStates::ts_MODIFY});
  EXPECT_EQ(task.State(), TPTaskStates::ts_BROWSE);
  ASSERT_TRUE(planer.BeginDrag(row, 17));
  planer.DragTo(12);
  planer.EndDrag();
  EXPECT_EQ(Days(task), ".........###...................");

  // The left end in, and past the other end: the run shrinks to the fixed end's day.
  ASSERT_TRUE(planer.BeginDrag(row, 10));
  planer.DragTo(11);
  planer.EndDrag();
  EXPECT_EQ(Days(task), "..........##...................");
  ASSERT_TRUE(planer.BeginDrag(row, 11));
  // The pointer is held at day 31; the left end at 11 passes the fixed end at 12, so the run
  // collapses to day 12.
  planer.DragTo(40);  // the pointer stays within the month
  EXPECT_EQ(planer.DragRight(), 31);
  planer.EndDrag();
  EXPECT_EQ(Days(task), "...........#...................");

  // A run of one day stretches either way.
  ASSERT_TRUE(planer.BeginDrag(row, 12));
  // From a one-day run at 12, dragging to 9 fills days 9 to 12.
  planer.DragTo(9);
  planer.EndDrag();
  EXPECT_EQ(Days(task), "........####...................");
  task.SetDays(1, 31, 0);
  task.SetDays(20, 20, 1);
  ASSERT_TRUE(planer.BeginDrag(row, 20));
  planer.DragTo(22);
  planer.EndDrag();
  EXPECT_EQ(Days(task), "...................###.........");
}

TEST_F(PlanerModel, StretchingOverForbiddenDaysLeavesThemEmpty) {
  TPlanerTask& task = AddTask(1);
  task.SetDays(5, 6, 1);
  task.SetAllowed(7, false);
  task.SetAllowed(8, false);
  ASSERT_TRUE(planer.BeginDrag(1, 6));
  planer.DragTo(10);
  planer.EndDrag();
  // Days 7 and 8 are refused, so the stretch to 10 fills only 9 and 10.
  EXPECT_EQ(Days(task), "....##..##.....................");
}
