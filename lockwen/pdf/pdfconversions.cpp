/*
 * Converts between PDF values and plain geometry and enum types, and provides rectangle and point
 * helpers and a parallel loop. Name tables are indexed by enum value, and unknown names or values
 * fall back to the first entry. Array readers return an empty result rather than throw when the
 * shape or a number is bad. ForEach spreads an index range over a few threads that all take
 * indices from one shared atomic counter.
 */
#include "lockwen/pdf/pdfconversions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace lockwen::pdf {

namespace {
// The order matches the enum values, since the conversions index this table by them.
const char* const kRenderingIntents[] = {"AbsoluteColorimetric", "RelativeColorimetric", "Saturation", "Perceptual"};
const char* const kLineEndings[] = {"None",        "Square", "Circle",     "Diamond",      "OpenArrow",
                                    "ClosedArrow", "Butt",   "ROpenArrow", "RClosedArrow", "Slash"};
}  // namespace

std::string RenderingIntentToText(TPDFRenderingIntent intent) {
  return intent <= riPerceptual ? kRenderingIntents[intent] : kRenderingIntents[0];
}

TPDFRenderingIntent TextToRenderingIntent(const std::string& name) {
  // Starting at 1 is harmless: index 0 is also the fallback.
  for (int i = 1; i < 4; ++i)
    if (name == kRenderingIntents[i]) return static_cast<TPDFRenderingIntent>(i);
  return riAbsoluteColorimetric;
}

std::string LineEndingStyleToText(TPDFAnnotationLineEndingStyle style) {
  return style <= lesSlash ? kLineEndings[style] : kLineEndings[0];
}

TPDFAnnotationLineEndingStyle TextToLineEndingStyle(const std::string& name) {
  for (int i = 0; i <= lesSlash; ++i)
    if (name == kLineEndings[i]) return static_cast<TPDFAnnotationLineEndingStyle>(i);
  return lesNone;
}

float ToSingle(const TPDFBase* object) {
  if (!object || object->ObjectType() == otNull) return NoSingle;
  return static_cast<float>(ToDouble(object));
}

std::vector<TPDFPoint> ArrayToPoints(const TPDFArray* array) {
  std::vector<TPDFPoint> points;
  // An odd count gives no points at all; [1 2 3 4] gives (1,2) and (3,4).
  if (!array || array->Count() % 2) return points;
  for (size_t i = 0; i + 1 < array->Count(); i += 2)
    points.push_back({ToDouble(array->GetElement(i)), ToDouble(array->GetElement(i + 1))});
  return points;
}

TPDFRectangle ArrayToPDFRectangle(const TPDFArray* array) {
  if (!array || array->Count() != 4) return {};
  double v[4];
  for (size_t i = 0; i < 4; ++i) {
    v[i] = ToDouble(array->GetElement(i));
    if (!IsValidNumber(v[i])) return {};
  }
  // Normalizes the corners: [10 20 0 5] becomes left 0, bottom 5, right 10, top 20.
  return {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
}

PArray PointToArray(const TPDFPoint& point) {
  auto a = New<TPDFArray>();
  a->Add(point);
  return a;
}

PArray PointsToArray(const std::vector<TPDFPoint>& points) {
  // An empty list gives a null array, not an empty one.
  if (points.empty()) return {};
  auto a = New<TPDFArray>();
  for (const auto& p : points) a->Add(p);
  return a;
}

PArray MatrixToArray(const TPDFMatrix& m) {
  auto a = New<TPDFArray>();
  a->Add(std::vector<double>{m.A, m.B, m.C, m.D, m.E, m.F});
  return a;
}

TPDFMatrix ArrayToMatrix(const TPDFArray* array) {
  // Elements past the sixth are ignored; a bad number anywhere gives the default matrix.
  if (!array || array->Count() < 6) return {};
  double v[6];
  for (size_t i = 0; i < 6; ++i) {
    v[i] = ToDouble(array->GetElement(i));
    if (!IsValidNumber(v[i])) return {};
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::vector<int32_t> IntegerList(int32_t count) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(i);
  return out;
}

void AppendValue(std::vector<TPDFRange>& array, const TPDFRange& value) { array.push_back(value); }
void AppendValue(std::vector<double>& array, double value) { array.push_back(value); }
void AppendValue(std::vector<int32_t>& array, int32_t value) { array.push_back(value); }
void AppendValue(std::vector<float>& array, float value) { array.push_back(value); }
void AppendValue(std::vector<std::string>& array, const std::string& value) { array.push_back(value); }

void ZeroFill(TBytes& bytes) { std::fill(bytes.begin(), bytes.end(), '\0'); }

int64_t RoundToInteger(double value) {
  if (std::isnan(value)) return 0;
  // Just under the int64 maximum of about 9.22e18, so the cast below stays in range.
  constexpr double limit = 9.2e18;
  if (value >= limit) return std::numeric_limits<int64_t>::max();
  if (value <= -limit) return std::numeric_limits<int64_t>::min();
  // 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes -2.
  return static_cast<int64_t>(std::nearbyint(value));  // the default rounding mode: halves to even
}

TPDFRotationAngle AngleToRotation(int angle) {
  switch (angle) {
    case 90: case -270: return raPlus90;
    case 270: case -90: return raMinus90;
    case 180: case -180: return ra180;
    // Angles other than those listed, such as 45 or 360, give ra0.
    default: return ra0;
  }
}

int RotationToAngle(TPDFRotationAngle rotation) {
  switch (rotation) {
    case raPlus90: return 90;
    case raMinus90: return -90;
    case ra180: return 180;
    default: return 0;
  }
}

TPDFPoint RotatePoint(const TPDFPoint& p, double angleDegrees) {
  // Quarter turns exactly, so that page corners stay whole numbers.
  const double turns = angleDegrees / 90.0;
  // The bound keeps the cast to int64 in range. For -90°, turns is -1, which maps to 3 and gives
  // (Y, -X); for 90°, (1,0) becomes (0,1), counterclockwise.
  if (turns == std::floor(turns) && std::fabs(turns) < 1e9) {
    switch (((static_cast<int64_t>(turns) % 4) + 4) % 4) {
      case 0: return p;
      case 1: return {-p.Y, p.X};
      case 2: return {-p.X, -p.Y};
      default: return {p.Y, -p.X};
    }
  }
  const double r = angleDegrees * M_PI / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  return {p.X * c - p.Y * s, p.X * s + p.Y * c};
}

bool IntersectRectangles(const TPDFRectangle& a, const TPDFRectangle& b, TPDFRectangle& result) {
  // Each rectangle is normalized before the overlap is taken: (0,0,10,10) and (5,5,20,20) give
  // (5,5,10,10).
  const TPDFRectangle r{std::max(std::min(a.Left, a.Right), std::min(b.Left, b.Right)),
                        std::max(std::min(a.Bottom, a.Top), std::min(b.Bottom, b.Top)),
                        std::min(std::max(a.Left, a.Right), std::max(b.Left, b.Right)),
                        std::min(std::max(a.Bottom, a.Top), std::max(b.Bottom, b.Top))};
  // Rectangles that only touch have zero area and count as disjoint.
  if (r.Left < r.Right && r.Bottom < r.Top) {
    result = r;
    return true;
  }
  result = {};
  return false;
}

bool SameRectangles(const TPDFRectangle& a, const TPDFRectangle& b, double tolerance) {
  // Edges are compared as stored, without normalizing, and the tolerance is inclusive.
  return std::fabs(a.Left - b.Left) <= tolerance && std::fabs(a.Bottom - b.Bottom) <= tolerance &&
         std::fabs(a.Right - b.Right) <= tolerance && std::fabs(a.Top - b.Top) <= tolerance;
}

double Distance(const TPDFPoint& a, const TPDFPoint& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

TPDFPoint Interpolate(const TPDFPoint& a, const TPDFPoint& b, double fraction) {
  // A fraction of 0 gives a, 1 gives b, and values outside that range extrapolate.
  return {a.X + (b.X - a.X) * fraction, a.Y + (b.Y - a.Y) * fraction};
}

double ProjectOnAngle(const TPDFPoint& a, const TPDFPoint& b, double angleDegrees) {
  // For a (0,0) and b (0,2) at 90°, b turns to (-2,0), so the result is -2.
  return RotatePoint(b, angleDegrees).X - RotatePoint(a, angleDegrees).X;
}

// ---- parallel loop ----

unsigned TPDFTask::Parallelism() {
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0, which the clamp turns into 1.
  return std::clamp(n, 1u, 8u);
}

void TPDFTask::ForEach(int32_t startIndex, int32_t count, const TAction& action) {
  // count is the end of the range, not a length: indices run from startIndex to count - 1.
  if (startIndex >= count) return;
  const int64_t total = static_cast<int64_t>(count) - startIndex;
  // No more threads than indices, so a range of 3 starts at most 3 workers.
  const unsigned threads = static_cast<unsigned>(std::min<int64_t>(Parallelism(), total));

  std::atomic<int64_t> next{startIndex};
  std::atomic<bool> failed{false};
  std::mutex errorLock;
  std::exception_ptr error;
  auto worker = [&]() noexcept {
    // After a failure, other workers stop once their current index is done.
    while (!failed.load(std::memory_order_acquire)) {
      const int64_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      try {
        TPDFTask(static_cast<int32_t>(i), action).Run();
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorLock);
        // Only the first exception is kept; later ones are dropped.
        if (!error) error = std::current_exception();
        failed.store(true, std::memory_order_release);
        return;
      }
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  try {
    // The calling thread is the first worker, so t starts at 1.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one share the work.
  }
  // Runs even when no thread could be started, so the loop always makes progress.
  worker();
  // All joins happen before the rethrow because the workers refer to this frame's locals.
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace lockwen::pdf
