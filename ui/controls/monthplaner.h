#pragma once

// The month planner control: one calendar month, a row per task, a bar per run of days whose
// ends the user drags with the mouse or with Shift and the arrow keys. All rules are in the
// model; this widget paints it and hands it the mouse and the keys.

#include "ui/controls/monthplanermodel.h"

#include <QWidget>

namespace vb {

class TMonthPlaner : public QWidget {
  Q_OBJECT
public:
  explicit TMonthPlaner(QWidget* parent = nullptr);

  TMonthPlanerModel& Model() { return model_; }
  const TMonthPlanerModel& Model() const { return model_; }
  TPlanerTasks& Tasks() { return model_.Tasks(); }
  TSpecialDays& SpecialDays() { return model_.SpecialDays(); }
  int Year() const { return model_.Year(); }
  int Month() const { return model_.Month(); }
  void SetYear(int year) { model_.SetYear(year); }
  void SetMonth(int month) { model_.SetMonth(month); }

  // While updating nothing is drawn; the end repaints everything.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return updateCount_ > 0; }

  // The cell under a point of the widget, or (-1, -1).
  QPoint CellAt(const QPoint& point) const;
  QRect CellRect(int col, int row) const;

signals:
  // A click on the top-left cell that shows the year and the month.
  void DateClick();
  // The current row changed; looked at after a mouse button or a key is released.
  void ChangeRow();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  void FitToRows();
  void PaintHeader(QPainter& painter, int col, const QRect& cell) const;
  void PaintTaskCell(QPainter& painter, const TPlanerTask& task, int col, const QRect& cell) const;
  void PaintDragRange(QPainter& painter) const;
  void NotifyRowChange();
  int DayAtX(int x) const;

  TMonthPlanerModel model_;
  int updateCount_ = 0;
  bool mouseDrag_ = false;
  bool keyDrag_ = false;
  int reportedRow_ = 1;
};

}  // namespace vb
