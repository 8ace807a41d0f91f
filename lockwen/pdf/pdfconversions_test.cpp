/*
 * Tests the conversions and geometry helpers declared with them, and TPDFTask::ForEach. Arrays
 * come from parsing PDF text with the structure parser, and produced arrays are checked through
 * the text the writer makes of them. Most tests are case tables checked in a loop, with
 * SCOPED_TRACE naming the failing input. The ForEach tests use atomics, a mutex and short sleeps
 * to watch coverage, thread use and how an exception stops the loop.
 */
#include "lockwen/pdf/pdfconversions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_set>
#include <stdexcept>

#include "lockwen/pdf/pdfparser.h"

namespace lockwen::pdf {
namespace {

// Reads one object from the text; anything but an array fails the expectation, with the text in
// the message.
PArray ParseArray(const std::string& text) {
  TPDFStructureParser p(nullptr, text);
  PBase o = p.ReadObject();
  EXPECT_TRUE(o && o->ObjectType() == otArray) << text;
  return PArray(static_cast<TPDFArray*>(o.get()));
}

std::string Written(const TPDFBase* o) {
  if (!o) return "<none>";
  TPDFWriter w;
  o->Write(w);
  return w.Data();
}

// Each intent name round-trips. Lookup is by exact spelling: "perceptual" in lower case and the
// empty text both fall back to riAbsoluteColorimetric, and the unknown "Arrow" gives lesNone.
TEST(TPDFConversions, NamesOfIntentsAndLineEndings) {
  for (auto i : {riAbsoluteColorimetric, riRelativeColorimetric, riSaturation, riPerceptual})
    EXPECT_EQ(TextToRenderingIntent(RenderingIntentToText(i)), i);
  EXPECT_EQ(RenderingIntentToText(riPerceptual), "Perceptual");
  EXPECT_EQ(TextToRenderingIntent("perceptual"), riAbsoluteColorimetric);
  EXPECT_EQ(TextToRenderingIntent(""), riAbsoluteColorimetric);
  EXPECT_EQ(LineEndingStyleToText(lesRClosedArrow), "RClosedArrow");
  EXPECT_EQ(TextToLineEndingStyle("Slash"), lesSlash);
  EXPECT_EQ(TextToLineEndingStyle("Arrow"), lesNone);
}

TEST(TPDFConversions, ObjectsToValues) {
  TPDFInteger seven(7);
  TPDFNull null;
  TPDFName name("x");
  EXPECT_EQ(ToSingle(&seven), 7.0f);
  EXPECT_EQ(ToSingle(nullptr), NoSingle);
  EXPECT_EQ(ToSingle(&null), NoSingle);
  EXPECT_EQ(ToDouble(&name), NoNumber);

  // Each row feeds one parsed array to all three readers. "[612 792 0 0]" gives the rectangle 0 0
  // 612 792 after sorting each axis. Odd counts give no points. "[1 (a) 3 4]" still gives two
  // points but the empty rectangle. Six numbers give three points, no rectangle and a matrix that
  // is not the identity.
  struct Case {
    std::string array;
    size_t points;
    TPDFRectangle rect;  // ArrayToPDFRectangle
    bool identity;       // ArrayToMatrix
  } cases[] = {
      {"[1 2 3 4]", 2, {1, 2, 3, 4}, true},
      {"[612 792 0 0]", 2, {0, 0, 612, 792}, true},
      {"[1 2 3]", 0, {}, true},
      {"[1 2 3 4 5]", 0, {}, true},
      {"[1 (a) 3 4]", 2, {}, true},
      {"[2 0 0 2 10 20]", 3, {}, false},
      {"[]", 0, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.array);
    PArray a = ParseArray(c.array);
    EXPECT_EQ(ArrayToPoints(a.get()).size(), c.points);
    EXPECT_EQ(ArrayToPDFRectangle(a.get()), c.rect);
    EXPECT_EQ(ArrayToMatrix(a.get()).IsIdentity(), c.identity);
  }
  EXPECT_EQ(ArrayToMatrix(ParseArray("[2 0 0 2 10 20]").get()), (TPDFMatrix{2, 0, 0, 2, 10, 20}));
  EXPECT_TRUE(ArrayToPoints(nullptr).empty());
  EXPECT_EQ(ArrayToPoints(ParseArray("[1 2 3.5 4]").get())[1], (TPDFPoint{3.5, 4}));
}

TEST(TPDFConversions, ValuesToArrays) {
  EXPECT_EQ(Written(PointToArray({1.5, -2}).get()), "[1.5 -2]");
  EXPECT_EQ(Written(PointsToArray({{1, 2}, {3, 4}}).get()), "[1 2 3 4]");
  EXPECT_EQ(Written(PointsToArray({}).get()), "<none>");
  EXPECT_EQ(Written(MatrixToArray({1, 0, 0, 1, 0.25, 100}).get()), "[1 0 0 1 0.25 100]");
  EXPECT_EQ(IntegerList(4), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(IntegerList(0).empty());
  TBytes bytes = "abc";
  ZeroFill(bytes);
  EXPECT_EQ(bytes, std::string(3, '\0'));
  std::vector<TPDFRange> ranges;
  AppendValue(ranges, {0, 1});
  EXPECT_EQ(ranges.size(), 1u);
}

// Halves go to the even neighbour, so 2.5 and 254.5 round down while 1.5 rounds up; -0.5 gives 0,
// and NaN gives 0.
TEST(TPDFConversions, RoundingAndRotation) {
  struct Round {
    double value;
    int64_t result;
  } rounds[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {127.49, 127}, {254.5, 254}, {NAN, 0}};
  for (const auto& r : rounds) EXPECT_EQ(RoundToInteger(r.value), r.result) << r.value;

  // Some rows show the two functions apart. For example, 450 normalizes to 90, yet AngleToRotation
  // gives ra0 for it. 300 normalizes to -60.
  struct Angle {
    int angle, normalized;
    TPDFRotationAngle rotation;
  } angles[] = {{-90, 270, raMinus90}, {450, 90, ra0},   {360, 0, ra0},      {90, 90, raPlus90},
                {-270, 90, raPlus90},  {180, 180, ra180}, {-180, 180, ra180}, {300, -60, ra0},
                {-720, 0, ra0},        {2147483647, 127, ra0}};
  for (const auto& a : angles) {
    SCOPED_TRACE(a.angle);
    EXPECT_EQ(NormalizeRotation(a.angle), a.normalized);
    EXPECT_EQ(AngleToRotation(a.angle), a.rotation);
  }
  for (auto r : {ra0, raPlus90, raMinus90, ra180}) EXPECT_EQ(AngleToRotation(RotationToAngle(r)), r);

  // Rotation is counterclockwise: (3, 4) by 90 degrees becomes (-4, 3). 540 degrees acts as 180.
  EXPECT_EQ(RotatePoint({3, 4}, 0), (TPDFPoint{3, 4}));
  EXPECT_EQ(RotatePoint({3, 4}, 90), (TPDFPoint{-4, 3}));
  EXPECT_EQ(RotatePoint({3, 4}, -90), (TPDFPoint{4, -3}));
  EXPECT_EQ(RotatePoint({3, 4}, 540), (TPDFPoint{-3, -4}));
  const TPDFPoint r45 = RotatePoint({1, 0}, 45);
  EXPECT_NEAR(r45.X, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(r45.Y, std::sqrt(0.5), 1e-12);
  EXPECT_DOUBLE_EQ(Distance({0, 0}, {3, 4}), 5);
  EXPECT_EQ(Interpolate({0, 0}, {10, -20}, 0.25), (TPDFPoint{2.5, -5}));
  // (0, 5) rotated by 90 degrees is (-5, 0), and (0, 0) stays put, so the x distance is -5.
  EXPECT_DOUBLE_EQ(ProjectOnAngle({0, 0}, {0, 5}, 90), -5);
}

TEST(TPDFConversions, RectangleArithmetic) {
  struct Case {
    TPDFRectangle a, b;
    bool overlaps;
    TPDFRectangle result;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {}},  // touching edges do not overlap
      {{0, 10, 10, 0}, {2, 2, 4, 4}, true, {2, 2, 4, 4}},  // either side may come first
      {{0, 0, 1, 1}, {5, 5, 6, 6}, false, {}},
  };
  for (const auto& c : cases) {
    // The result starts as a non-empty rectangle, so a miss must overwrite it with the empty one
    // rather than leave it as it was.
    TPDFRectangle r{1, 1, 1, 1};
    EXPECT_EQ(IntersectRectangles(c.a, c.b, r), c.overlaps);
    EXPECT_EQ(r, c.result);
  }
  // The tolerance applies per coordinate: 0.0009 and 0.001 are within 0.001, while 0.01 is not.
  EXPECT_TRUE(SameRectangles({0, 0, 10, 10}, {0.0009, 0, 10, 10.001}, 0.001));
  EXPECT_FALSE(SameRectangles({0, 0, 10, 10}, {0, 0, 10, 10.01}, 0.001));
}

TEST(TPDFTask, ForEachRunsEveryIndexOnce) {
  struct Case {
    int32_t start, count;
  } cases[] = {{0, 1000}, {5, 6}, {3, 3}, {10, 2}, {-4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.count));
    std::vector<std::atomic<int>> hits(2000);
    std::atomic<int> runs{0};
    TPDFTask::ForEach(c.start, c.count, [&](int32_t i) {
      // The offset of 100 keeps negative indices inside the vector: index -4 counts in slot 96.
      hits[static_cast<size_t>(i + 100)].fetch_add(1);
      runs.fetch_add(1);
    });
    // A count at or below the start gives zero runs: for {10, 2}, max(0, -8) is 0.
    EXPECT_EQ(runs.load(), std::max(0, c.count - c.start));
    for (int32_t i = c.start; i < c.count; ++i) EXPECT_EQ(hits[static_cast<size_t>(i + 100)].load(), 1) << i;
  }
}

TEST(TPDFTask, ForEachUsesSeveralThreadsAndWaitsForThem) {
  std::mutex lock;
  std::unordered_set<std::thread::id> threads;
  std::vector<int> results(64, 0);  // each index writes only its own slot
  // The 2 ms sleep keeps runs overlapping long enough for several threads to take part. The thread
  // check applies only when Parallelism allows more than one.
  TPDFTask::ForEach(0, 64, [&](int32_t i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    results[static_cast<size_t>(i)] = i * i;
    std::lock_guard<std::mutex> g(lock);
    threads.insert(std::this_thread::get_id());
  });
  for (int i = 0; i < 64; ++i) EXPECT_EQ(results[static_cast<size_t>(i)], i * i);
  if (TPDFTask::Parallelism() > 1) EXPECT_GT(threads.size(), 1u);
}

TEST(TPDFTask, ForEachHandsTheWorkersExceptionToTheCaller) {
  std::atomic<int> finished{0};
  try {
    // Index 17 throws early among 500. The other runs sleep, so the loop must stop handing out
    // work before all of them finish.
    TPDFTask::ForEach(0, 500, [&](int32_t i) {
      if (i == 17) throw EPDFException("row 17");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      finished.fetch_add(1);
    });
    FAIL() << "no exception";
  } catch (const EPDFException& e) {
    EXPECT_STREQ(e.what(), "row 17");
  }
  EXPECT_LT(finished.load(), 499);  // the loop stopped handing out indices
  // Every worker has stopped when ForEach returns: the count no longer moves.
  const int after = finished.load();
  // If a worker were still running after ForEach returned, the count would still grow during this
  // wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(finished.load(), after);

  // With a single index, the action's own exception type still reaches the caller.
  EXPECT_THROW(TPDFTask::ForEach(0, 1, [](int32_t) { throw std::runtime_error("alone"); }), std::runtime_error);
}

}  // namespace
}  // namespace lockwen::pdf
