// The controls painted offscreen: a few pixels of each picture checked against the rules, the
// mouse and keys driven through real events, and a PNG of each control left in the build folder
// for the eye (the copies beside this test were made that way and looked at).
#include "ui/controls/frm_authenticator.h"
#include "ui/controls/monthplaner.h"
#include "ui/controls/qor_chart.h"
#include "ui/controls/qor_chartdonut.h"
#include "ui/controls/quelric.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vb;

namespace {

// Creates the one QApplication the widgets need, once per process. It picks the offscreen platform
// unless the environment already names one, so the tests run without a display.
void EnsureApplication() {
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // argc and argv are static because QApplication keeps using them for its whole lifetime.
  static int argc = 1;
  static char name[] = "controls_uitest";
  static char* argv[] = {name, nullptr};
  // The application is never deleted and lives until the process ends.
  new QApplication(argc, argv);
}

// Writes the PNG under the build folder for the eye. The result of save is ignored, so a picture
// that cannot be written fails no test.
void SavePicture(const QImage& image, const QString& name) {
  const QString folder = QStringLiteral(VB_BINARY_DIR "/pictures/ui-controls");
  QDir().mkpath(folder);
  image.save(folder + QLatin1Char('/') + name);
}

// A point on a circle around the centre, degrees clockwise from the top.
QPoint OnCircle(const QPoint& centre, double radius, double degrees) {
  // Degrees run clockwise from twelve o'clock, so sine gives x, and cosine gives y, subtracted
  // because y grows downward. For example, 90° at radius 70 around (100,100) gives (170,100).
  const double a = degrees * std::numbers::pi / 180;
  return QPoint(qRound(centre.x() + radius * std::sin(a)), qRound(centre.y() - radius * std::cos(a)));
}

bool Near(const QColor& a, const QColor& b) { return IsSimilarColor(a, b); }

void Mouse(QWidget& widget, QEvent::Type type, const QPoint& at) {
  // A press or a move reports the left button as held and a release reports none. The button that
  // changed is the left one for a press or release and none for a move.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                    Qt::NoModifier);
  // sendEvent delivers the event synchronously, so the widget's state can be checked right after
  // the call.
  QApplication::sendEvent(&widget, &event);
}

void Key(QWidget& widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(type, key, modifiers);
  QApplication::sendEvent(&widget, &event);
}

// Each test builds the fixture first, so the application exists before any widget is made.
class Controls : public ::testing::Test {
protected:
  Controls() { EnsureApplication(); }
};

}  // namespace

TEST_F(Controls, DonutOfThirtyAndSixtyIsDrawnAndHitOnItsPicture) {
  TqorChart chart;
  chart.SetColor(Qt::white);
  TqorChartSerie& serie = chart.AddSerie();
  serie.SetPropertiesClassName(QStringLiteral("TqorDonutProperties"));
  serie.SetColor(QColor(40, 80, 160));
  serie.AddData(QStringLiteral("Első"), QColor(220, 40, 40), 30);
  serie.AddData(QStringLiteral("Második"), QColor(40, 180, 60), 60);
  serie.SetVisible(true);
  auto* donut = static_cast<TqorDonutProperties*>(serie.Properties());
  donut->SetDonutWidth(20);
  donut->SetRemainderCaption(QStringLiteral("Maradék"));
  chart.resize(360, 200);
  donut->SetCenterPoint(100, 100);
  serie.SetShowLegend(true);
  chart.Render();
  const QImage image = chart.GetImage();
  SavePicture(chart.grab().toImage(), QStringLiteral("donut.png"));

  const QPoint centre(100, 100);
  const double ring = 70;  // the middle of the ring from radius 60 to 80
  const struct {
    double degrees;
    QColor color;
    int hit;
  } probes[] = {{54, QColor(220, 40, 40), 0},    // 0-30: 0°-108°
                {162, QColor(40, 180, 60), 1},   // 30-60: 108°-216°
                {288, QColor(40, 80, 160), -1}}; // 60-100 in the series' colour
  // With a total of 100, each unit covers 3.6°, so 30 spans 0°-108° and the probe at 54° sits
  // mid-way in the first item. Each probe checks the colour there and that a click selects that
  // item, or -1 for the remainder.
  for (const auto& probe : probes) {
    const QPoint point = OnCircle(centre, ring, probe.degrees);
    EXPECT_TRUE(Near(image.pixelColor(point), probe.color))
        << probe.degrees << "° " << image.pixelColor(point).name().toStdString();
    EXPECT_TRUE(chart.HandleClick(point)) << probe.degrees;
    EXPECT_EQ(serie.SelectedDataIndex(), probe.hit) << probe.degrees;
  }
  // The hole and the space outside the ring are see-through and hit nothing.
  EXPECT_EQ(image.pixelColor(OnCircle(centre, 45, 300)).alpha(), 0);
  EXPECT_EQ(image.pixelColor(QPoint(5, 5)).alpha(), 0);
  // The last probe already left the selection at -1, and a click that misses the ring must keep it
  // there.
  EXPECT_FALSE(chart.HandleClick(QPoint(5, 5)));
  EXPECT_EQ(serie.SelectedDataIndex(), -1);

  // The legend starts 20 pixels right of the ring, one line per item and one for the remainder,
  // each with a square of its colour 5 pixels below the line's top.
  const int legendX = 100 + 80 + 20, box = 12 - 4, line = 12 + 2;
  EXPECT_TRUE(Near(image.pixelColor(legendX + box / 2, 20 + 5 + box / 2), QColor(220, 40, 40)));
  EXPECT_TRUE(Near(image.pixelColor(legendX + box / 2, 20 + line + 5 + box / 2),
                   QColor(40, 180, 60)));
  // The third line is the remainder's, and its square takes the series' own colour.
  EXPECT_TRUE(Near(image.pixelColor(legendX + box / 2, 20 + 2 * line + 5 + box / 2),
                   QColor(40, 80, 160)));

  // The pointer turns into a hand over the ring only.
  EXPECT_TRUE(chart.HandleMouseMove(OnCircle(centre, ring, 10)));
  EXPECT_EQ(chart.cursor().shape(), Qt::PointingHandCursor);
  // The centre lies in the hole, so the move is not handled and the pointer goes back to an arrow.
  EXPECT_FALSE(chart.HandleMouseMove(centre));
  EXPECT_EQ(chart.cursor().shape(), Qt::ArrowCursor);
}

// Four charts are drawn side by side into one 800×200 picture for the eye, and each one is also
// checked on its own image.
TEST_F(Controls, EveryDonutStyleDrawsItsRings) {
  QImage pictures(4 * 200, 200, QImage::Format_ARGB32_Premultiplied);
  pictures.fill(Qt::white);
  QPainter all(&pictures);
  const TqorDonutStyle styles[] = {TqorDonutStyle::dsRegualar, TqorDonutStyle::dsThinBase,
                                   TqorDonutStyle::dsModern, TqorDonutStyle::dsMultiLevel};
  for (int i = 0; i < 4; ++i) {
    TqorChart chart;
    TqorChartSerie& serie = chart.AddSerie();
    serie.SetPropertiesClassName(QStringLiteral("TqorDonutProperties"));
    serie.SetColor(QColor(200, 200, 200));
    serie.AddData(QStringLiteral("A"), QColor(220, 40, 40), 30);
    serie.AddData(QStringLiteral("B"), QColor(40, 180, 60), 60);
    serie.SetVisible(true);
    auto* donut = static_cast<TqorDonutProperties*>(serie.Properties());
    donut->SetDonutStyle(styles[i]);
    donut->SetDonutWidth(20);
    chart.Render();
    const QImage image = chart.GetImage();
    all.drawImage(200 * i, 0, image);
    // Every style shows the first item in its outer ring at 20° and keeps the centre clear.
    EXPECT_TRUE(Near(image.pixelColor(OnCircle({100, 100}, 70, 20)), QColor(220, 40, 40)))
        << "style " << i;
    // Radius 20 is inside the hole of every style, so that pixel stays fully transparent.
    EXPECT_EQ(image.pixelColor(OnCircle({100, 100}, 20, 200)).alpha(), 0) << "style " << i;
  }
  // Ending the painter finishes its drawing before the combined picture is saved.
  all.end();
  SavePicture(pictures, QStringLiteral("donut-styles.png"));
}

// Changes between BeginUpdate and EndUpdate must cause no render, and the repaint after EndUpdate
// must cause exactly one.
TEST_F(Controls, ChartPaintsOnceAfterABulkChange) {
  TqorChart chart;
  TqorChartSerie& serie = chart.AddSerie();
  serie.SetPropertiesClassName(QStringLiteral("TqorDonutProperties"));
  serie.AddData(QString(), Qt::red, 10);
  serie.SetVisible(true);
  // The chart is shown and events are processed first, so its first paint is already inside the
  // count taken as before.
  chart.show();
  QApplication::processEvents();
  chart.Render();
  const int before = chart.RenderCount();
  chart.BeginUpdate();
  for (int value : {20, 30, 40}) serie.SetDataValue(0, value);
  // Even an explicit Render during the update must be skipped.
  chart.Render();
  QApplication::processEvents();
  EXPECT_EQ(chart.RenderCount(), before);
  chart.EndUpdate();
  // repaint paints at once and processEvents drains any queued update, so a second render would
  // show up in the count.
  chart.repaint();
  QApplication::processEvents();
  EXPECT_EQ(chart.RenderCount(), before + 1);
}

TEST_F(Controls, MonthPlanerPaintsDaysRunsAndHolidays) {
  TMonthPlaner planer;
  // The month, special days and tasks are all set inside one BeginUpdate and EndUpdate pair before
  // the planer is shown.
  planer.BeginUpdate();
  planer.SetYear(2026);
  planer.SetMonth(5);
  const QColor holiday(170, 210, 255);
  planer.SpecialDays().Add(QDate(2026, 5, 1), holiday);
  planer.SpecialDays().Add(QDate(2026, 5, 25), holiday);
  TPlanerTask& leave = planer.Tasks().Add();
  leave.SetCaption(QStringLiteral("Szabadság"));
  leave.SetVisible(true);
  // The leave task takes days 4 to 8 with the value 1. The work task below takes days 11 to 15
  // with the value 480, with ShowTime set.
  leave.SetDays(4, 8, 1);
  TPlanerTask& work = planer.Tasks().Add();
  work.SetCaption(QStringLiteral("Munkaidő"));
  work.SetShowTime(true);
  work.SetVisible(true);
  work.SetIdentity(2);
  work.SetParalelTask({QStringLiteral("0")});
  work.SetDays(11, 15, 480);
  planer.EndUpdate();
  planer.show();
  QApplication::processEvents();

  QImage image = planer.grab().toImage();
  SavePicture(image, QStringLiteral("monthplaner.png"));
  // This is an ASSERT because every cell rectangle checked below depends on this layout.
  ASSERT_EQ(planer.height(), 18 + 14 + 36);
  // Column n is day n of the month, row 0 is the day header and rows 1 and 2 are the tasks, as the
  // checks of 3 May and 25 May show.
  auto centreOf = [&](int col, int row) { return planer.CellRect(col, row).center(); };
  EXPECT_TRUE(Near(image.pixelColor(planer.CellRect(0, 0).topLeft() + QPoint(3, 3)), QColor(Qt::yellow)));
  EXPECT_TRUE(Near(image.pixelColor(planer.CellRect(3, 0).topLeft() + QPoint(2, 2)),
                   QColor(255, 187, 187)));  // Sunday 3 May
  EXPECT_TRUE(Near(image.pixelColor(planer.CellRect(2, 0).topLeft() + QPoint(2, 2)),
                   QColor(255, 255, 0)));  // Saturday 2 May
  EXPECT_TRUE(Near(image.pixelColor(centreOf(1, 1)), holiday));
  EXPECT_TRUE(Near(image.pixelColor(centreOf(25, 2) + QPoint(0, 12)), holiday));
  // The run's line along the top of its inside days, in the marker colour.
  EXPECT_TRUE(Near(image.pixelColor(planer.CellRect(6, 1).topLeft() + QPoint(8, 2)),
                   QColor(0, 255, 0)));
  // Day 9 lies past the run's last day, 8, so no run line is drawn there.
  EXPECT_FALSE(Near(image.pixelColor(planer.CellRect(9, 1).topLeft() + QPoint(8, 2)),
                    QColor(0, 255, 0)));
}

TEST_F(Controls, MonthPlanerRunsAreDraggedWithMouseAndKeys) {
  TMonthPlaner planer;
  planer.SetYear(2026);
  planer.SetMonth(3);
  TPlanerTask& task = planer.Tasks().Add();
  task.SetVisible(true);
  task.SetDays(4, 8, 1);
  planer.show();
  int rowChanges = 0, dateClicks = 0;
  QObject::connect(&planer, &TMonthPlaner::ChangeRow, [&] { ++rowChanges; });
  QObject::connect(&planer, &TMonthPlaner::DateClick, [&] { ++dateClicks; });

  // Day 8 is the run's last day, so pressing there starts dragging that edge.
  Mouse(planer, QEvent::MouseButtonPress, planer.CellRect(8, 1).center());
  ASSERT_TRUE(planer.Model().IsDragging());
  Mouse(planer, QEvent::MouseMove, planer.CellRect(11, 1).center());
  SavePicture(planer.grab().toImage(), QStringLiteral("monthplaner-drag.png"));
  Mouse(planer, QEvent::MouseButtonRelease, planer.CellRect(11, 1).center());
  EXPECT_FALSE(planer.Model().IsDragging());
  // After the release, the run covers days 4 to 11 and every other day of March is empty.
  for (int day = 1; day <= 31; ++day) EXPECT_EQ(task.Day(day), day >= 4 && day <= 11) << day;

  // Pressing inside a run drags nothing.
  Mouse(planer, QEvent::MouseButtonPress, planer.CellRect(6, 1).center());
  EXPECT_FALSE(planer.Model().IsDragging());
  Mouse(planer, QEvent::MouseButtonRelease, planer.CellRect(6, 1).center());

  // Shift on the run's first day, two steps left, Shift released.
  Mouse(planer, QEvent::MouseButtonPress, planer.CellRect(4, 1).center());
  Mouse(planer, QEvent::MouseButtonRelease, planer.CellRect(4, 1).center());
  // With the run's first day just clicked, pressing Shift starts a keyboard drag of that edge.
  Key(planer, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  ASSERT_TRUE(planer.Model().IsDragging());
  Key(planer, QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
  Key(planer, QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
  Key(planer, QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);  // ignored while dragging
  Key(planer, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  // Moving the start from 4 to 2 makes days 2 to 11 the run: ten days of 1.
  EXPECT_EQ(task.DaySum(), 10);
  EXPECT_EQ(task.Day(2), 1);

  // A click on the header cell fires one DateClick and moves the current row from the task to the
  // header.
  Mouse(planer, QEvent::MouseButtonPress, planer.CellRect(0, 0).center());
  Mouse(planer, QEvent::MouseButtonRelease, planer.CellRect(0, 0).center());
  EXPECT_EQ(dateClicks, 1);
  EXPECT_EQ(rowChanges, 1);  // from the task row to the header
}

TEST_F(Controls, AuthenticatorShowsGroupedCodeAndCopiesTheDigits) {
  // The step begins at 1111111110, so the window opens 15 seconds in. Fourteen more seconds give
  // age 29, and the fifteenth starts a new step.
  qint64 now = 1111111110 + 15;  // half-way through a step
  int code = 42;
  // The code source returns the captured variable, so a later change to code is what the next
  // Refresh shows.
  Tfrm_AUTHENTICATOR window([&code](const QString&) { return code; }, [&now] { return now; });
  window.Start(QStringLiteral("Példa Kft."), QStringLiteral("Ügyfélkapu+ autentikációs token"),
               QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"));
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("VelmoraBÉR authenticator"));
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lb_COMPANY"))->text(),
            QStringLiteral("Példa Kft."));
  EXPECT_EQ(window.CodeSerie().Caption().Text(), QStringLiteral("000 042"));
  QString centre;
  // Passing false asks for the centre text rather than the legend, which the window's
  // OnFormatValue replaces with the caption.
  window.CodeSerie().FormatValue(false, centre, 0);
  EXPECT_EQ(centre, QStringLiteral("000 042"));

  auto* chart = window.findChild<TqorChart*>(QStringLiteral("chr_AUTH"));
  ASSERT_NE(chart, nullptr);
  chart->Render();
  const QImage ring = chart->GetImage();
  // Age 15 of a 30-second maximum fills half the ring: 90° shows the item's grey and 270° shows
  // the unfilled part in the series' default colour.
  EXPECT_TRUE(Near(ring.pixelColor(OnCircle({100, 100}, 75, 90)), QColor(215, 215, 215)));
  EXPECT_TRUE(Near(ring.pixelColor(OnCircle({100, 100}, 75, 270)), TqorChartSerie::kDefaultColor));
  SavePicture(window.grab().toImage(), QStringLiteral("authenticator.png"));

  auto* copy = window.findChild<QToolButton*>(QStringLiteral("btn_COPY"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->toolTip(), QStringLiteral("Másolás a vágólapra"));
  copy->click();
  // The clipboard gets the six digits without the blank.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("000042"));

  // The next code arrives with the step, fifteen seconds after opening.
  code = 654321;
  // Fourteen seconds later the clock is still in the same step, so the code stays and the age
  // reaches 29.
  now += 14;
  window.Tick();
  EXPECT_EQ(window.CodeSerie().Caption().Text(), QStringLiteral("000 042"));
  EXPECT_DOUBLE_EQ(window.CodeSerie().DataValue(0), 29);
  // One more second crosses the step boundary, so the new code is fetched and the age restarts at
  // 0.
  now += 1;
  window.Tick();
  EXPECT_EQ(window.CodeSerie().Caption().Text(), QStringLiteral("654 321"));
  EXPECT_DOUBLE_EQ(window.CodeSerie().DataValue(0), 0);
}

TEST_F(Controls, AuthenticatorWindowComputesWithTheLibrary) {
  const QString seed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
  {
    // The empty temporary folder holds no library, so creating the window must throw QuelricError.
    QTemporaryDir empty;
    Quelric missing;
    EXPECT_THROW(CreateAuthenticator(missing, empty.path(), seed, QString(), QString()),
                 QuelricError);
  }
  // With the library in the build's bin folder, the code comes from the library itself and must be
  // six digits.
  Quelric quelric;
  auto window = CreateAuthenticator(quelric, QStringLiteral(VB_BINARY_DIR "/bin"), seed,
                                    QStringLiteral("Ügyfélkapu+ autentikációs token"),
                                    QStringLiteral("Példa Kft."));
  ASSERT_TRUE(window);
  const int code = window->Authenticator().Code();
  EXPECT_GE(code, 0);
  EXPECT_LE(code, 999999);
  EXPECT_EQ(window->Authenticator().ClipboardText().size(), 6);
  auto again = CreateAuthenticator(quelric, QStringLiteral(VB_BINARY_DIR "/bin"), seed, QString(),
                                   QString());
  // The second window reuses the library the first one loaded, so LoadCount stays at one.
  EXPECT_EQ(quelric.LoadCount(), 1);
}
