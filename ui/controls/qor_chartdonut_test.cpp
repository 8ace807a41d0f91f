/*
 * Tests the donut figure's geometry and hit testing without painting, through a series whose
 * figure is created by class name. The fixture makes sure a GUI application exists, builds a
 * series, and asks it for its donut properties. Tests then add data through the series and query
 * sectors, angles, centre, ring and hit results on that properties object. The last tests check
 * the case-insensitive figure register and the series' value formatting.
 */
#include "ui/controls/qor_chart.h"
#include "ui/controls/qor_chartdonut.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <numbers>

using namespace vb;

namespace {

// Fonts need the GUI application; the offscreen platform needs no display.
void EnsureGuiApplication() {
  // Only one application object may exist, so later fixtures reuse the first; it is never deleted
  // and lives until the process ends.
  if (QGuiApplication::instance()) return;
  // A platform already set in the environment is respected; offscreen is forced only when it is
  // unset.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static because QGuiApplication keeps a reference to argc and uses argv for its whole life.
  static int argc = 1;
  static char name[] = "qor_chartdonut_test";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

class Donut : public ::testing::Test {
protected:
  Donut() {
    EnsureGuiApplication();
    serie = std::make_unique<TqorChartSerie>(nullptr);
    serie->SetPropertiesClassName(QStringLiteral("TqorDonutProperties"));
    // The name picks the figure through the register; donut stays null when the figure made is not
    // a donut, which the first test asserts.
    donut = dynamic_cast<TqorCustomDonutProperties*>(serie->Properties());
  }

  std::unique_ptr<TqorChartSerie> serie;
  TqorCustomDonutProperties* donut = nullptr;
};

using S = TqorDonutSector;

}  // namespace

TEST_F(Donut, SectorsOfThirtyAndSixtyOfAHundred) {
  ASSERT_NE(donut, nullptr);
  // Added out of order: the sectors are drawn from the smallest value up.
  serie->AddData(QStringLiteral("b"), Qt::red, 60);
  serie->AddData(QStringLiteral("a"), Qt::green, 30);
  // With the maximum of 100, 30 gives 30 * 360 / 100 = 108 and 60 gives 216; item 1 ("a") comes
  // first because it is smaller, and the remainder runs from 216 to 360.
  EXPECT_EQ(donut->Sectors(true), (std::vector<S>{{1, 0, 108, false},
                                                  {0, 108, 216, false},
                                                  {-1, 216, 360, false}}));
  EXPECT_EQ(donut->Sectors(false).size(), 2u);
  // The remainder shows what is left to the maximum: 100 - (30 + 60) = 40.
  EXPECT_DOUBLE_EQ(donut->ShownValue(-1), 40);
  EXPECT_DOUBLE_EQ(donut->ShownValue(1), 30);
  donut->SetRemainderValueIndex(1);
  // With the remainder tied to item 1 (value 30), it shows 100 - 30 = 70.
  EXPECT_DOUBLE_EQ(donut->ShownValue(-1), 70);
}

TEST_F(Donut, EmptyAndOverfullRings) {
  // With no data the remainder alone spans 0 to 360, so it is drawn as a whole disc.
  EXPECT_EQ(donut->Sectors(true), (std::vector<S>{{-1, 0, 360, true}}));
  EXPECT_DOUBLE_EQ(donut->ShownValue(-1), 100);
  serie->AddData(QString(), Qt::red, 150);
  // 150 is over the maximum, so it clamps to 360 and closes the ring, leaving the remainder an
  // empty 360 to 360 slice.
  EXPECT_EQ(donut->Sectors(true), (std::vector<S>{{0, 0, 360, true}, {-1, 360, 360, false}}));
  serie->SetDataValue(0, -20);
  EXPECT_EQ(donut->Sectors(false), (std::vector<S>{{0, 0, 0, false}}));
  // A negative value yields 0 degrees, and MaxDataValue reports 0 rather than the negative value.
  EXPECT_DOUBLE_EQ(serie->MaxDataValue(), 0);
}

TEST_F(Donut, ValueAnglesStartAtTheTopAndRunClockwise) {
  const std::pair<double, int> degrees[] = {{0, 0}, {30, 108}, {33.4, 119}, {100, 360}, {250, 360}};
  for (const auto& [value, expected] : degrees)
    EXPECT_EQ(donut->ValueDegrees(value), expected) << value;
  // -π/2 is the top of the screen in Qt's downward y axis; 25 of 100 is a quarter turn clockwise,
  // landing on the positive x axis at 0.
  EXPECT_DOUBLE_EQ(donut->ValueAngle(0), -std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(donut->ValueAngle(25), 0);
  donut->SetMaxValue(30);
  // Half of a maximum of 30: 15 * 360 / 30 = 180.
  EXPECT_EQ(donut->ValueDegrees(15), 180);
}

TEST_F(Donut, CentreAndRing) {
  donut->SetImageSize(QSize(200, 200));
  EXPECT_EQ(donut->Center(), QPoint(100, 100));
  // A coordinate of 0 or below falls back to the image's middle on that axis, as the -5 case
  // shows; a positive one is used as given.
  const std::pair<QPoint, QPoint> centres[] = {
      {{50, 0}, {50, 100}}, {{0, 70}, {100, 70}}, {{-5, 70}, {100, 70}}, {{30, 40}, {30, 40}}};
  for (const auto& [set, expected] : centres) {
    donut->SetCenterPoint(set.x(), set.y());
    EXPECT_EQ(donut->Center(), expected);
  }
  donut->SetCenterPoint(0, 0);
  // The radius of 80 around (100, 100): 100 - 80 = 20, side 2 * 80 = 160.
  EXPECT_EQ(donut->BoundingSquare(), QRect(20, 20, 160, 160));
  // (25, 100) is 75 from the centre, within the band of width 10 inside radius 80; the centre and
  // (10, 100), 90 away, fall outside.
  EXPECT_TRUE(donut->IsOnRing(QPoint(25, 100)));
  EXPECT_FALSE(donut->IsOnRing(QPoint(100, 100)));
  EXPECT_FALSE(donut->IsOnRing(QPoint(10, 100)));
}

TEST_F(Donut, HitTestByPixelColour) {
  donut->SetImageSize(QSize(200, 200));
  serie->SetColor(QColor(40, 80, 160));
  serie->AddData(QString(), QColor(200, 30, 30), 30);
  serie->AddData(QString(), QColor(30, 200, 30), 60);
  const QPoint inside(25, 100);
  const struct {
    QPoint point;
    QColor pixel;
    int hit;
  } cases[] = {
      {inside, QColor(40, 80, 160), -1},        {inside, QColor(50, 70, 150), -1},
      {inside, QColor(210, 20, 40), 0},         {inside, QColor(30, 200, 30), 1},
      {inside, QColor(211, 30, 30), -2},        {inside, QColor(200, 30, 30, 127), -2},
      {QPoint(5, 5), QColor(200, 30, 30), -2},
  };
  // (50, 70, 150) and (210, 20, 40) are within 10 per channel of the series colour and item 0;
  // (211, 30, 30) is 11 off in red and matches nothing; alpha 127 is under the 128 threshold; (5,
  // 5) is outside the square.
  for (const auto& c : cases) EXPECT_EQ(donut->HitTest(c.point, c.pixel), c.hit) << c.pixel.name().toStdString();

  int fired = 0;
  serie->OnChangeSelectedDataIndex = [&fired](TqorChartSerie&) { ++fired; };
  EXPECT_TRUE(donut->Click(inside, QColor(30, 200, 30)));
  EXPECT_EQ(serie->SelectedDataIndex(), 1);
  // A click on the item already selected still answers true, but the selection event fires only on
  // a change, so fired stays at 1.
  EXPECT_TRUE(donut->Click(inside, QColor(30, 200, 30)));  // the same item again: no event
  EXPECT_FALSE(donut->Click(inside, Qt::transparent));
  EXPECT_EQ(fired, 1);
}

TEST_F(Donut, FiguresAreCreatedByNameWithoutRegardToCase) {
  TqorChartSerie other(nullptr);
  other.SetPropertiesClassName(QStringLiteral("tqordonutproperties"));
  ASSERT_NE(dynamic_cast<TqorDonutProperties*>(other.Properties()), nullptr);
  // The register stores the spelling it was given, so a lower-case request is reported back in
  // that spelling.
  EXPECT_EQ(other.PropertiesClassName(), QStringLiteral("TqorDonutProperties"));
  other.SetPropertiesClassName(QStringLiteral("TqorPieProperties"));
  EXPECT_EQ(other.Properties(), nullptr);
  // An unregistered name leaves no figure and an empty name.
  EXPECT_EQ(other.PropertiesClassName(), QString());
}

TEST_F(Donut, ValuesAsText) {
  QString text;
  serie->FormatValue(false, text, 2.5);
  // Without a handler the value is written with a decimal comma, and a whole number without
  // decimals.
  EXPECT_EQ(text, QStringLiteral("2,5"));
  serie->FormatValue(false, text, 30);
  EXPECT_EQ(text, QStringLiteral("30"));
  serie->OnFormatValue = [](const TqorCustomChartSerie&, double value, bool legend, QString& t) {
    t = (legend ? QStringLiteral("L") : QStringLiteral("C")) + QString::number(value) + t;
  };
  serie->FormatValue(true, text, 4);
  // The handler receives the text already formatted, here "4", and may rewrite it: "L" + "4" +
  // "4".
  EXPECT_EQ(text, QStringLiteral("L44"));
}
