// The value types that typed dictionary entries hold besides numbers and texts: points, ranges,
// matrices, quadrilaterals, and the enumerations of rendering intents, signature flags, annotation
// line endings and page rotation, with their names.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace lockwen::pdf {

struct TPDFPoint {
  double X = 0, Y = 0;
  bool operator==(const TPDFPoint&) const = default;
};

struct TPDFRange {
  double Minimum = 0, Maximum = 0;
  bool operator==(const TPDFRange&) const = default;
};

// a b 0 / c d 0 / e f 1, the identity by default.
struct TPDFMatrix {
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
  bool IsIdentity() const { return A == 1 && B == 0 && C == 0 && D == 1 && E == 0 && F == 0; }
  bool IsZero() const { return A == 0 && B == 0 && C == 0 && D == 0 && E == 0 && F == 0; }
  bool operator==(const TPDFMatrix&) const = default;
};

struct TPDFQuadrilateral {
  std::array<TPDFPoint, 4> Points{};
  bool operator==(const TPDFQuadrilateral&) const = default;
};

enum TPDFRenderingIntent : uint8_t { riAbsoluteColorimetric, riRelativeColorimetric, riSaturation, riPerceptual };
std::string RenderingIntentToText(TPDFRenderingIntent intent);
// Any name but the three others reads as riAbsoluteColorimetric.
TPDFRenderingIntent TextToRenderingIntent(const std::string& name);

enum TPDFSignatureFlag : uint8_t { sfNone, sfSignaturesExist, sfAppendOnly };
// A set of signature flags; as a number it is the sum of the members' ordinals.
class TPDFSignatureFlags {
 public:
  TPDFSignatureFlags() = default;
  TPDFSignatureFlags(std::initializer_list<TPDFSignatureFlag> flags) {
    for (auto f : flags) Include(f);
  }
  void Include(TPDFSignatureFlag flag) { FBits |= static_cast<uint8_t>(1u << flag); }
  bool Contains(TPDFSignatureFlag flag) const { return (FBits >> flag) & 1u; }
  bool IsEmpty() const { return FBits == 0; }
  int32_t Sum() const { return (Contains(sfSignaturesExist) ? 1 : 0) + (Contains(sfAppendOnly) ? 2 : 0); }
  bool operator==(const TPDFSignatureFlags&) const = default;

 private:
  uint8_t FBits = 0;
};

enum TPDFAnnotationLineEndingStyle : uint8_t {
  lesNone,
  lesSquare,
  lesCircle,
  lesDiamond,
  lesOpenArrow,
  lesClosedArrow,
  lesButt,
  lesROpenArrow,
  lesRClosedArrow,
  lesSlash
};
std::string LineEndingStyleToText(TPDFAnnotationLineEndingStyle style);
// Any other name reads as lesNone.
TPDFAnnotationLineEndingStyle TextToLineEndingStyle(const std::string& name);

// How a text becomes the bytes of a string entry: Windows-1252, PDFDocEncoding, or FE FF and UTF-16BE.
enum TPDFTextEncoding : uint8_t { teAnsi, tePDFDoc, teUnicode };

enum TPDFRotationAngle : uint8_t { ra0, raPlus90, raMinus90, ra180 };

}  // namespace lockwen::pdf
