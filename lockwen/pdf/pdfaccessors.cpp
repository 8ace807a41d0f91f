// The typed getters and adders of dictionaries beyond the ones the parser and the repository need.
#include <algorithm>
#include <cmath>

#include "lockwen/pdf/pdfconversions.h"
#include "lockwen/pdf/pdfobjects.h"

namespace lockwen::pdf {

namespace {
// Within 1e-12 of the smaller magnitude, and never closer than 1e-12.
bool SameReal(double a, double b) {
  const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= tolerance;
}

// Converts text into the bytes of a PDF string. For teUnicode it writes a two-byte marker and then
// each code unit high byte first, so u"ő" becomes FE FF 01 51. For other encodings it emits one
// byte per code unit, starting from '?' so that a character with no match comes out as '?'.
TBytes EncodeText(const std::u16string& text, TPDFTextEncoding encoding) {
  if (encoding == teUnicode) {
    TBytes out = "\xFE\xFF";
    for (char16_t c : text) {
      out += static_cast<char>(c >> 8);
      out += static_cast<char>(c & 0xFF);
    }
    return out;
  }
  TBytes out;
  for (char16_t c : text) {
    unsigned char byte = '?';
    if (encoding == tePDFDoc) {
      // The '?' set above stays in place unless this call writes a byte.
      UnicodeToPDFDocEncoding(c, byte);
    } else {
      // For the code-page case it scans all 256 byte values and keeps the first one whose decoded
      // character equals c. This inverts BytesToString without needing a separate table.
      for (int b = 0; b < 256; ++b)
        if (BytesToString(std::string(1, static_cast<char>(b)))[0] == c) {
          byte = static_cast<unsigned char>(b);
          break;
        }
    }
    out += static_cast<char>(byte);
  }
  return out;
}
}  // namespace

// ---- getters ----

TPDFArray* TPDFDictionary::GetArray(const std::string& key, const std::string& alternativeKey) const {
  // The alternative key is consulted only when the first key yields no array.
  TPDFArray* a = GetArray(key);
  return a ? a : GetArray(alternativeKey);
}

bool TPDFDictionary::GetArray(const std::string& key, TPDFArray*& value) const {
  value = GetArray(key);
  return value != nullptr;
}

// An empty decoded string counts as absent, so a stored () also returns the default.
std::u16string TPDFDictionary::GetString(const std::string& key, const std::u16string& defaultValue) const {
  std::u16string s = GetString(key);
  return s.empty() ? defaultValue : s;
}

std::u16string TPDFDictionary::GetTextString(const std::string& key, const std::u16string& defaultValue) const {
  std::u16string s = GetTextString(key);
  return s.empty() ? defaultValue : s;
}

std::vector<double> TPDFDictionary::GetDoubleArray(const std::string& key) const {
  return ArrayToDoubles(GetArray(key));
}

int64_t TPDFDictionary::GetInteger(const std::string& key, const std::string& alternativeKey) const {
  // NoNumber serves as the "not found" mark. A stored value equal to the mark also falls through
  // to the alternative key, and when both keys are missing the mark itself is returned.
  const int64_t v = GetInteger(key, int64_t{NoNumber});
  return v == NoNumber ? GetInteger(alternativeKey, int64_t{NoNumber}) : v;
}

int32_t TPDFDictionary::GetSmallInt(const std::string& key, int32_t defaultValue) const {
  // Reads the entry as a real, truncates it toward zero and accepts it only within the 16-bit
  // signed range. For example, 2.75 gives 2, while 40000 gives the default.
  const double d = GetDouble(key, defaultValue);
  return d >= -32768 && d <= 32767 ? static_cast<int32_t>(std::trunc(d)) : defaultValue;
}

TPDFRectangle TPDFDictionary::GetRectangle(const std::string& key, const TPDFRectangle& defaultValue) const {
  // Only a missing key gives the default. A key that is present but malformed goes to the
  // one-argument overload, which can return an empty rectangle.
  return Contains(key) ? GetRectangle(key) : defaultValue;
}

TPDFRectangle TPDFDictionary::GetRectangleEx(const std::string& key) const {
  TPDFArray* a = GetArray(key);
  if (!a) return {};
  // Resolves references inside the stored array in place before converting it, so later reads of
  // that array see the resolved numbers. ArrayToPDFRectangle then returns the normalized form.
  ResolveReferences(*a);
  return ArrayToPDFRectangle(a);
}

TPDFMatrix TPDFDictionary::GetMatrix(const std::string& key) const { return ArrayToMatrix(GetArray(key)); }

std::vector<TPDFPoint> TPDFDictionary::GetPoints(const std::string& key) const {
  // a starts out null, so a missing key hands a null to ArrayToPoints.
  TPDFArray* a = nullptr;
  TryGetArray(key, a);
  return ArrayToPoints(a);
}

std::vector<TPDFQuadrilateral> TPDFDictionary::GetQuadrilateralArray() const {
  std::vector<TPDFQuadrilateral> out;
  TPDFArray* a = nullptr;
  // Needs a whole number of eight-number groups, with each group giving one quadrilateral of four
  // points. For example, 16 numbers give 8 points and 2 quadrilaterals, while 12 numbers give
  // nothing.
  if (!TryGetArray("QuadPoints", a) || a->Count() % 8) return out;
  const std::vector<TPDFPoint> points = ArrayToPoints(a);
  for (size_t i = 0; i + 3 < points.size(); i += 4)
    out.push_back({{points[i], points[i + 1], points[i + 2], points[i + 3]}});
  return out;
}

TPDFRectangle TPDFDictionary::GetPadding(const TPDFRectangle& bounds) const {
  // /RD lists left, top, right and bottom; read as stored rather than normalized, so the sides keep
  // their own insets.
  TPDFArray* a = GetArray("RD");
  if (!a) return {};
  ResolveReferences(*a);
  const std::vector<double> v = ArrayToDoubles(a);
  // Anything other than exactly four valid, finite numbers gives an empty rectangle.
  if (v.size() != 4 || !std::all_of(v.begin(), v.end(), [](double d) { return IsValidNumber(d) && std::isfinite(d); }))
    return {};
  // Negative insets are clamped to zero before fitting.
  double left = std::max(0.0, v[0]), top = std::max(0.0, v[1]), right = std::max(0.0, v[2]),
         bottom = std::max(0.0, v[3]);
  const double width = std::fabs(bounds.Right - bounds.Left), height = std::fabs(bounds.Top - bounds.Bottom);
  // When the two horizontal insets exceed the box width, both are scaled by the same factor so
  // their ratio is kept. For example, left 1 and right 30 in a width of 20 give f = 20/31, so left
  // ≈ 0.645 and right ≈ 19.355. The vertical pair below is handled the same way.
  if (left + right > width) {
    const double f = left + right > 0 ? width / (left + right) : 0;
    left *= f;
    right *= f;
  }
  if (top + bottom > height) {
    const double f = top + bottom > 0 ? height / (top + bottom) : 0;
    top *= f;
    bottom *= f;
  }
  // The result holds inset sizes in the rectangle fields, not coordinates.
  TPDFRectangle r;
  r.Left = left;
  r.Top = top;
  r.Right = right;
  r.Bottom = bottom;
  return r;
}

TPDFRenderingIntent TPDFDictionary::GetRenderingIntent(const std::string& key) const {
  // A name TextToRenderingIntent does not recognize still maps to an intent; the accompanying case
  // shows that /Bogus yields riAbsoluteColorimetric.
  return TextToRenderingIntent(ToText(GetObject(key)));
}

TPDFSignatureFlags TPDFDictionary::GetSignatureFlags(const std::string& key) const {
  // A missing key reads as 0, which gives {sfNone}. Any value above 2, such as 7, gives both flags
  // and ignores the other bits. A negative value gives the empty set.
  const int64_t v = GetInteger(key, int64_t{0});
  if (v == 0) return {sfNone};
  if (v == 1) return {sfSignaturesExist};
  if (v == 2) return {sfAppendOnly};
  if (v > 2) return {sfSignaturesExist, sfAppendOnly};
  return {};
}

bool TPDFDictionary::TryGetBoolean(const std::string& key, bool& value) const {
  const TPDFBase* v = TryGetObject(key);
  // Only a boolean object counts. For any other kind, value is left untouched.
  if (!v || v->ObjectType() != otBoolean) return false;
  value = static_cast<const TPDFBoolean*>(v)->Value();
  return true;
}

bool TPDFDictionary::TryGetDictionary(const std::string& key, TPDFDictionary*& value) const {
  TPDFBase* v = TryGetObject(key);
  // value is set to null whenever the entry is not a dictionary, so callers can test it as well as
  // the return value.
  value = v && v->ObjectType() == otDictionary ? static_cast<TPDFDictionary*>(v) : nullptr;
  return value != nullptr;
}

bool TPDFDictionary::TryGetStream(const std::string& key, TPDFStream*& value) const {
  value = GetStream(key);
  return value != nullptr;
}

bool TPDFDictionary::TryGetTextString(const std::string& key, std::u16string& value) const {
  // Presence of the key decides the result, so a present key whose text decodes to empty still
  // returns true.
  if (!Contains(key)) {
    value.clear();
    return false;
  }
  value = GetTextString(key);
  return true;
}

bool TPDFDictionary::TryGetLineEndingStyle(TPDFAnnotationLineEndingStyle& start,
                                           TPDFAnnotationLineEndingStyle& finish) const {
  // Both styles are reset first, so every failing path leaves them at lesNone.
  start = finish = lesNone;
  TPDFArray* a = nullptr;
  if (TryGetArray("LE", a)) {
    // An /LE array of any length other than two is rejected, and both styles stay lesNone.
    if (a->Count() != 2) return false;
    start = TextToLineEndingStyle(ToText(a->GetElement(0)));
    finish = TextToLineEndingStyle(ToText(a->GetElement(1)));
    return true;
  }
  const TPDFBase* v = GetObject("LE");
  // A single name sets only the finishing style, and the call still returns false because no pair
  // was found.
  if (v && v->ObjectType() == otName) finish = TextToLineEndingStyle(ToText(v));
  return false;
}

// ---- adders ----

void TPDFDictionary::AddRectangle(const std::string& key, const TPDFRectangle& value, bool skipIfEmpty,
                                  bool normalize) {
  // With skipIfEmpty false, an empty rectangle is still written, as [0 0 0 0].
  if (!(skipIfEmpty && value.IsEmpty())) Add(key, PBase(RectangleToArray(value, normalize)));
}

void TPDFDictionary::AddRectangle(const std::string& key, const TPDFRectangle& value,
                                  const TPDFRectangle& defaultValue) {
  // Skips empty rectangles and rectangles within 0.001 of the default, such as a width of 612.0005
  // against 612. Anything else is written in normalized form.
  if (value.IsEmpty() || SameRectangles(value, defaultValue, 0.001)) return;
  Add(key, PBase(RectangleToArray(value, true)));
}

void TPDFDictionary::AddReal(const std::string& key, double value, double defaultValue) {
  // SameReal's tolerance is 1e-12 of the smaller magnitude but at least 1e-12. For example, 1e6 +
  // 1e-7 against 1e6 falls within 1e-6 and is skipped, while 1.001 against 1 is written.
  if (!SameReal(value, defaultValue)) AddReal(key, value);
}

void TPDFDictionary::Add(const std::string& key, bool value, bool defaultValue) {
  if (value != defaultValue) Add(key, value);
}

void TPDFDictionary::AddString(const std::string& key, const TBytes& value, const TBytes& defaultValue) {
  // An empty value falls back to the default, and nothing is added only when both are empty.
  if (!value.empty() || !defaultValue.empty()) Add(key, PBase(new TPDFString(value.empty() ? defaultValue : value)));
}

void TPDFDictionary::AddString(const std::string& key, const std::u16string& value, TPDFTextEncoding encoding) {
  // Empty text adds nothing. Otherwise the text is converted by EncodeText according to encoding.
  if (!value.empty()) Add(key, PBase(new TPDFString(EncodeText(value, encoding))));
}

void TPDFDictionary::AddName(const std::string& key, TPDFRenderingIntent intent) {
  AddName(key, RenderingIntentToText(intent));
}

void TPDFDictionary::Add(const std::string& key, const std::vector<double>& values, bool skipIfEmpty) {
  // With skipIfEmpty false, an empty list is still written as [].
  if (skipIfEmpty && values.empty()) return;
  auto a = New<TPDFArray>();
  a->Add(values);
  Add(key, PBase(a));
}

void TPDFDictionary::Add(const std::string& key, const std::vector<int32_t>& values) {
  if (values.empty()) return;
  auto a = New<TPDFArray>();
  a->Add(values);
  Add(key, PBase(a));
}

void TPDFDictionary::Add(const std::string& key, const std::vector<std::string>& values) {
  if (values.empty()) return;
  auto a = New<TPDFArray>();
  a->Add(values);
  Add(key, PBase(a));
}

void TPDFDictionary::Add(const std::string& key, const std::vector<TPDFRange>& values) {
  if (values.empty()) return;
  auto a = New<TPDFArray>();
  // Each range adds its two bounds as separate elements, so two ranges produce four numbers.
  for (const auto& r : values) a->Add(r);
  Add(key, PBase(a));
}

void TPDFDictionary::Add(const std::string& key, const TPDFPoint& value) { Add(key, PBase(PointToArray(value))); }

void TPDFDictionary::Add(const std::string& key, const std::vector<TPDFPoint>& values) {
  if (!values.empty()) Add(key, PBase(PointsToArray(values)));
}

void TPDFDictionary::Add(const std::string& key, const TPDFMatrix& value, bool skipIfDefault) {
  // Both the all-zero matrix and the identity count as defaults here.
  if (skipIfDefault && (value.IsZero() || value.IsIdentity())) return;
  Add(key, PBase(MatrixToArray(value)));
}

void TPDFDictionary::Add(const std::string& key, TPDFAnnotationLineEndingStyle start,
                         TPDFAnnotationLineEndingStyle finish) {
  // The array is skipped only when both ends are lesNone; if only one end is lesNone, it is still
  // written as /None.
  if (start == lesNone && finish == lesNone) return;
  auto a = New<TPDFArray>();
  a->AddName(LineEndingStyleToText(start));
  a->AddName(LineEndingStyleToText(finish));
  Add(key, PBase(a));
}

// Flags are written as their numeric sum even when that sum is 0.
void TPDFDictionary::Add(const std::string& key, TPDFSignatureFlags flags) { Add(key, int64_t{flags.Sum()}); }

void TPDFDictionary::AddQuadrilateralArray(const std::vector<TPDFQuadrilateral>& values) {
  if (values.empty()) return;
  auto a = New<TPDFArray>();
  // Flattens each quadrilateral's four points into one array of eight numbers per quadrilateral,
  // always under the /QuadPoints key.
  for (const auto& q : values)
    for (const auto& p : q.Points) a->Add(p);
  Add("QuadPoints", PBase(a));
}

}  // namespace lockwen::pdf
