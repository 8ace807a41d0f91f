/*
 * Paints a TMonthPlanerModel as a grid of cells and turns the mouse and the keys into calls on
 * that model. The constructor hooks the model's change callbacks, so a model change repaints the
 * widget and a layout change refits its size, except inside a BeginUpdate/EndUpdate bracket.
 * paintEvent walks every row and column through CellRect and hands header and task cells to
 * helpers, then draws the drag range and the current-cell frame on top. A drag runs from mouse
 * press to release, or from Shift press to Shift release with the arrow keys; both call BeginDrag,
 * DragTo and EndDrag in that order, and ChangeRow is emitted after a release when the current row
 * moved.
 */
#include "ui/controls/monthplaner.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vb {

namespace {

const QColor kGridLine(192, 192, 192);
const QColor kTopLeftColor(Qt::yellow);
// Colour of the drag range's line when the drag row has no visible task to take a marker colour
// from.
const QColor kDragNoRun(Qt::red);

// Copies the base font so the family is kept, but fixes the pixel size at 10 whatever the base
// size is.
QFont SmallFont(const QFont& base, bool bold = false) {
  QFont font = base;
  font.setPixelSize(10);
  font.setBold(bold);
  return font;
}

// The triangle is filled only; fillPath draws no outline with the painter's pen.
void Triangle(QPainter& painter, const QPointF& a, const QPointF& b, const QPointF& c,
              const QColor& color) {
  QPainterPath path;
  path.moveTo(a);
  path.lineTo(b);
  path.lineTo(c);
  path.closeSubpath();
  painter.fillPath(path, color);
}

}  // namespace

TMonthPlaner::TMonthPlaner(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Repaints are skipped while an update bracket is open; EndUpdate repaints once when the bracket
  // closes.
  model_.OnChanged = [this] {
    if (!IsUpdating()) update();
  };
  // Rows appear or change height when tasks are added, shown or switched to time, and a month
  // change alters the column count, so the widget's size is refitted.
  model_.OnLayoutChanged = [this] { FitToRows(); };
  // Until the program hands the planner its own way of asking, ask with a plain box.
  model_.AskOverwrite = [this](const QString& question) {
    return QMessageBox::question(this, QStringLiteral("Megerősítés"), question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // Width starts at 750, which is wider than any month's columns (a 31-day month sums to 160 +
  // 31*16 + 40 = 696); FitToRows then sets the height from the rows.
  resize(750, 0);
  FitToRows();
}

void TMonthPlaner::BeginUpdate() { ++updateCount_; }

// The count never drops below zero, so an extra EndUpdate still refits and repaints; FitToRows
// returns early while updating, so layout changes made inside the bracket are applied here.
void TMonthPlaner::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0) {
    FitToRows();
    update();
  }
}

// The height is set to exactly the sum of the row heights, while the width only grows. Example:
// header 18, one time row 36 and one day row 14 give a height of 68.
void TMonthPlaner::FitToRows() {
  if (IsUpdating()) return;
  int height = 0;
  for (int row = 0; row < model_.RowCount(); ++row) height += model_.RowHeight(row);
  int width = 0;
  for (int col = 0; col < model_.ColCount(); ++col) width += model_.ColWidth(col);
  setMinimumSize(width, height);
  resize(std::max(this->width(), width), height);
  update();
}

// Sums the widths of the columns before col and the heights of the rows before row. Example in any
// month: col 3 starts at x = 160 + 16 + 16 = 192 and is 16 wide.
QRect TMonthPlaner::CellRect(int col, int row) const {
  int x = 0, y = 0;
  for (int c = 0; c < col; ++c) x += model_.ColWidth(c);
  for (int r = 0; r < row; ++r) y += model_.RowHeight(r);
  return QRect(x, y, model_.ColWidth(col), model_.RowHeight(row));
}

// Each column and row covers the half-open span [start, start + size); if either the column or the
// row misses, both coordinates are returned as -1.
QPoint TMonthPlaner::CellAt(const QPoint& point) const {
  int col = -1, row = -1;
  for (int c = 0, x = 0; c < model_.ColCount(); x += model_.ColWidth(c), ++c)
    if (point.x() >= x && point.x() < x + model_.ColWidth(c)) col = c;
  for (int r = 0, y = 0; r < model_.RowCount(); y += model_.RowHeight(r), ++r)
    if (point.y() >= y && point.y() < y + model_.RowHeight(r)) row = r;
  if (col < 0 || row < 0) return QPoint(-1, -1);
  return QPoint(col, row);
}

// Maps any x to a day inside the month, so a pointer over the caption gives day 1 and one over the
// sum column or past it gives the last day. Example: x = 200 gives (200 - 160) / 16 + 1 = 3.
int TMonthPlaner::DayAtX(int x) const {
  const int day = (x - TMonthPlanerModel::kCaptionWidth) / TMonthPlanerModel::kDayWidth + 1;
  if (x < TMonthPlanerModel::kCaptionWidth) return 1;
  return std::clamp(day, 1, model_.DaysInMonth());
}

void TMonthPlaner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  // The background is cleared before this check, so during an update the widget shows empty rather
  // than stale cells.
  if (IsUpdating()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (int row = 0; row < model_.RowCount(); ++row) {
    const TPlanerTask* task = model_.TaskOfRow(row);
    for (int col = 0; col < model_.ColCount(); ++col) {
      const QRect cell = CellRect(col, row);
      // Body rows without a task, which is the single empty row when no task is visible, get grid
      // lines only.
      if (row == 0) {
        PaintHeader(painter, col, cell);
      } else if (task) {
        PaintTaskCell(painter, *task, col, cell);
      }
      painter.setPen(kGridLine);
      painter.setBrush(Qt::NoBrush);
      // The half-pixel inset centres the 1-pixel pen on the cell's own outer pixels, so the frame
      // stays sharp under antialiasing and inside the cell.
      painter.drawRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5));
    }
  }
  PaintDragRange(painter);
  // The current-cell frame is hidden during a drag and when the header row is current.
  if (!model_.IsDragging() && model_.Row() >= 1) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(CellRect(model_.Col(), model_.Row())).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void TMonthPlaner::PaintHeader(QPainter& painter, int col, const QRect& cell) const {
  const QColor fixed = palette().color(QPalette::Button);
  if (col == 0) {
    painter.fillRect(cell, kTopLeftColor);
    painter.setFont(SmallFont(font(), true));
    painter.setPen(Qt::black);
    painter.drawText(cell, Qt::AlignCenter, model_.HeaderCaption());
  } else if (col == model_.SumCol()) {
    painter.fillRect(cell, fixed);
    painter.setFont(SmallFont(font(), true));
    painter.setPen(Qt::black);
    painter.drawText(cell, Qt::AlignCenter, QString(QChar(0x03A3)));
  } else {
    // A day column's index equals its day number, so col is passed as the day.
    painter.fillRect(cell, model_.HeaderDayColor(col, fixed));
    painter.setFont(SmallFont(font()));
    painter.setPen(Qt::black);
    painter.drawText(cell, Qt::AlignCenter, QStringLiteral("%1").arg(col, 2, 10, QLatin1Char('0')));
  }
}

void TMonthPlaner::PaintTaskCell(QPainter& painter, const TPlanerTask& task, int col,
                                 const QRect& cell) const {
  if (col == 0) {
    painter.fillRect(cell, task.CaptionColor());
    painter.setFont(SmallFont(font()));
    painter.setPen(Qt::black);
    painter.drawText(cell.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, task.Caption());
    return;
  }
  if (col == model_.SumCol()) {
    painter.fillRect(cell, task.CaptionColor());
    painter.setFont(SmallFont(font()));
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(cell, Qt::AlignCenter, TMonthPlanerModel::SumText(task));
    return;
  }
  // Past the caption and sum columns the column index is the day of the month.
  const int day = col;
  painter.fillRect(cell, model_.CellDayColor(task, day));
  const TDayMarks marks = model_.DayMarks(task, day);
  if (!marks.HasValue) return;
  const QColor marker = task.MarkerColor();
  // Marks sit at the top of the cell: a 2-pixel line and 5-pixel triangles, up-pointing at a run's
  // start and down-pointing at its end.
  const qreal top = cell.top() + 1;
  const qreal size = 5;
  if (marks.Line) {
    // The line stops short of the triangles at run ends. Example at a run start with the cell at x
    // 192: the line runs from 197 to 208.
    const qreal from = marks.RunStart ? cell.left() + size : cell.left();
    const qreal to = marks.RunEnd ? cell.right() + 1 - size : cell.right() + 1;
    painter.fillRect(QRectF(from, top, to - from, 2), marker);
  }
  if (marks.RunStart) {
    Triangle(painter, QPointF(cell.left() + 1, top + size), QPointF(cell.left() + 1 + size, top + size),
             QPointF(cell.left() + 1 + size / 2, top), marker);
  }
  if (marks.RunEnd) {
    const qreal right = cell.right();
    Triangle(painter, QPointF(right - size, top), QPointF(right, top),
             QPointF(right - size / 2, top + size), marker);
  }
  // The time text starts 7 pixels down, below the marks, in the 36-pixel row a time task gets.
  if (task.ShowTime()) {
    painter.setFont(SmallFont(font()));
    painter.setPen(Qt::black);
    painter.drawText(cell.adjusted(0, 7, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     TMonthPlanerModel::TimeText(task.Day(day)));
  }
}

// Whites out the drag row's cells from DragLeft to DragRight, then draws a middle line with an
// arrowhead at the moving end and a short bar at the fixed end.
void TMonthPlaner::PaintDragRange(QPainter& painter) const {
  if (!model_.IsDragging()) return;
  const TPlanerTask* task = model_.TaskOfRow(model_.DragRow());
  const QColor line = task ? task->MarkerColor() : kDragNoRun;
  const QRect first = CellRect(model_.DragLeft(), model_.DragRow());
  const QRect last = CellRect(model_.DragRight(), model_.DragRow());
  const QRect range = first.united(last);
  painter.fillRect(range, Qt::white);
  const qreal middle = range.top() + range.height() / 2.0;
  painter.fillRect(QRectF(range.left() + 2, middle - 1, range.width() - 4, 2), line);
  // When the range is one day, moving equals both ends and the arrow points left. Example: fixed
  // 5, moving 9 gives left 5, right 9 and an arrowhead at the right edge of day 9.
  const bool movingRight = model_.DragMovingDay() == model_.DragRight() &&
                           model_.DragMovingDay() != model_.DragLeft();
  const qreal head = movingRight ? range.right() - 1 : range.left() + 2;
  const qreal tail = movingRight ? range.left() + 2 : range.right() - 1;
  const qreal back = movingRight ? head - 6 : head + 6;
  Triangle(painter, QPointF(head, middle), QPointF(back, middle - 4), QPointF(back, middle + 4),
           line);
  painter.fillRect(QRectF(tail - 1, middle - 4, 2, 8), line);
}

void TMonthPlaner::NotifyRowChange() {
  // reportedRow_ starts at 1, the model's starting row, so a release without a row change emits
  // nothing.
  if (model_.Row() == reportedRow_) return;
  reportedRow_ = model_.Row();
  emit ChangeRow();
}

// The press first makes the cell current, then starts a drag only if the model accepts the day as
// an end of a run; grabbing the mouse keeps moves and the release coming to this widget while the
// pointer is outside it.
void TMonthPlaner::mousePressEvent(QMouseEvent* event) {
  const QPoint cell = CellAt(event->position().toPoint());
  if (cell.x() < 0) return;
  model_.SetCurrent(cell.x(), cell.y());
  const int day = model_.DayOfCol(cell.x());
  // The row is fixed for the drag and the day follows the pointer only within the month, which
  // keeps the pointer's effect inside the row's day cells.
  if (cell.y() >= 1 && day > 0 && model_.BeginDrag(cell.y(), day)) {
    mouseDrag_ = true;
    grabMouse();
  }
}

void TMonthPlaner::mouseMoveEvent(QMouseEvent* event) {
  if (!mouseDrag_) return;
  // Only x is read; the model keeps the drag's row, and the current cell follows the moving end.
  const int day = DayAtX(event->position().toPoint().x());
  model_.DragTo(day);
  model_.SetCurrent(day, model_.DragRow());
}

void TMonthPlaner::mouseReleaseEvent(QMouseEvent* event) {
  if (mouseDrag_) {
    mouseDrag_ = false;
    releaseMouse();
    model_.EndDrag();
  } else if (CellAt(event->position().toPoint()) == QPoint(0, 0)) {
    emit DateClick();
  }
  NotifyRowChange();
}

// Keys are ignored during a mouse drag. While a Shift drag runs, Left and Right move the moving
// end one day inside the month and every other key is swallowed.
void TMonthPlaner::keyPressEvent(QKeyEvent* event) {
  if (mouseDrag_) return;
  if (event->key() == Qt::Key_Shift) {
    if (!keyDrag_ && !event->isAutoRepeat()) {
      const int day = model_.DayOfCol(model_.Col());
      // Auto-repeat is skipped so holding Shift does not restart the drag; if the current cell is
      // not a run's end, keyDrag_ stays false and the arrows move the cell as usual.
      keyDrag_ = day > 0 && model_.BeginDrag(model_.Row(), day);
    }
    return;
  }
  if (keyDrag_) {
    const int moving = model_.DragMovingDay();
    int target = moving;
    if (event->key() == Qt::Key_Right && moving < model_.DaysInMonth()) target = moving + 1;
    if (event->key() == Qt::Key_Left && moving > 1) target = moving - 1;
    if (target != moving) {
      model_.DragTo(target);
      model_.SetCurrent(target, model_.Row());
    }
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left: model_.SetCurrent(model_.Col() - 1, model_.Row()); break;
    case Qt::Key_Right: model_.SetCurrent(model_.Col() + 1, model_.Row()); break;
    // Up stops at row 1, so the keyboard never makes the header current; the other moves rely on
    // SetCurrent's clamping.
    case Qt::Key_Up: model_.SetCurrent(model_.Col(), std::max(1, model_.Row() - 1)); break;
    case Qt::Key_Down: model_.SetCurrent(model_.Col(), model_.Row() + 1); break;
    default: QWidget::keyPressEvent(event); return;
  }
}

void TMonthPlaner::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift && keyDrag_ && !event->isAutoRepeat()) {
    keyDrag_ = false;
    model_.EndDrag();
  }
  // Every key release checks for a row change, arrows included.
  NotifyRowChange();
}

}  // namespace vb
