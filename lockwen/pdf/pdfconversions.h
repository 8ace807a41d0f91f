// Conversions between objects and numbers, points, rectangles and matrices; page-rotation and
// rectangle arithmetic; and the parallel loop the rendering side runs its rows with.
// (ToDouble, ToBoolean, ToText, ArrayToDoubles, ArrayToRectangle, RectangleToArray and
// NormalizeRotation live with the object model, which uses them itself.)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lockwen/pdf/pdfobjects.h"

namespace lockwen::pdf {

// The no-object value of ToSingle, one below the no-number mark.
inline constexpr float NoSingle = -2147483648.0f;

// As ToDouble in single precision; no object or a null object gives NoSingle.
float ToSingle(const TPDFBase* object);
// Consecutive pairs as x, y; an odd count or no array gives none.
std::vector<TPDFPoint> ArrayToPoints(const TPDFArray* array);
// Exactly four numbers, normalized so that left <= right and bottom <= top; else the empty rectangle.
TPDFRectangle ArrayToPDFRectangle(const TPDFArray* array);
PArray PointToArray(const TPDFPoint& point);
PArray PointsToArray(const std::vector<TPDFPoint>& points);  // none for no points
PArray MatrixToArray(const TPDFMatrix& matrix);
// Six numbers a b c d e f; the identity when the array is missing or shorter.
TPDFMatrix ArrayToMatrix(const TPDFArray* array);
std::vector<int32_t> IntegerList(int32_t count);  // 0 .. count-1

void AppendValue(std::vector<TPDFRange>& array, const TPDFRange& value);
void AppendValue(std::vector<double>& array, double value);
void AppendValue(std::vector<int32_t>& array, int32_t value);
void AppendValue(std::vector<float>& array, float value);
void AppendValue(std::vector<std::string>& array, const std::string& value);
void ZeroFill(TBytes& bytes);
// The nearest integer, halves to the even neighbour.
int64_t RoundToInteger(double value);

TPDFRotationAngle AngleToRotation(int angle);
int RotationToAngle(TPDFRotationAngle rotation);
TPDFPoint RotatePoint(const TPDFPoint& point, double angleDegrees);
// The intersection; true when it is not empty.
bool IntersectRectangles(const TPDFRectangle& a, const TPDFRectangle& b, TPDFRectangle& result);
bool SameRectangles(const TPDFRectangle& a, const TPDFRectangle& b, double tolerance);
double Distance(const TPDFPoint& a, const TPDFPoint& b);
// The point the fraction of the way from a to b.
TPDFPoint Interpolate(const TPDFPoint& a, const TPDFPoint& b, double fraction);
// The x distance of the two points once both are rotated by the angle.
double ProjectOnAngle(const TPDFPoint& a, const TPDFPoint& b, double angleDegrees);

// One index of a parallel loop.
class TPDFTask {
 public:
  using TAction = std::function<void(int32_t)>;
  TPDFTask(int32_t index, const TAction& action) : FIndex(index), FAction(action) {}
  void Run() const { FAction(FIndex); }

  // Runs action(i) for every i from startIndex to count - 1 on a few threads and returns when all
  // have finished. The first exception of any run reaches the caller once the others have stopped;
  // indices not yet started then are not run. The action must be safe to run concurrently.
  static void ForEach(int32_t startIndex, int32_t count, const TAction& action);
  // The thread count ForEach uses at most.
  static unsigned Parallelism();

 private:
  int32_t FIndex;
  const TAction& FAction;
};

}  // namespace lockwen::pdf
