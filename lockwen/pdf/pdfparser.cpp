/*
 * Parses PDF object syntax from a byte buffer, moving FPosition through FData one token at a time.
 * TPDFBaseParser::ReadObject dispatches on the first byte to readers for numbers, names, literal
 * strings, arrays and dictionaries, and calls hooks that TPDFStructureParser overrides:
 * CreateDictionary, BytesToText for decryption, ReadAngle for hex strings, ReadNumericObject for
 * "n g R" references, and AfterDictionary for streams. ReadIndirectObject reads an "n g obj"
 * header and sets FNumber and FGeneration before the body, so that every string and stream inside
 * it is decrypted with that object's numbers. Some malformed input is skipped by returning an
 * empty PBase, and the rest ends parsing through RaiseAbort.
 */
#include "lockwen/pdf/pdfparser.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace lockwen::pdf {

namespace {

// Only the ASCII digits count, whatever the locale.
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Where the object whose stream data starts at `start` ends at the latest: its "endobj", or the
// header ("12 0 obj") of the next object when that comes first; the end of the data without either.
// A stream whose length is wrong is searched for only up to there, so streams never overlap: a file
// of many streams sharing one far "endstream" would otherwise hold a copy of the rest of the file
// for each of them.
size_t ObjectLimit(std::string_view data, size_t start) {
  // For each "obj" found, a preceding "end" marks the object's own "endobj"; otherwise the loop
  // walks backward and needs blanks, digits, blanks and digits in turn, so "x 12 0 obj" gives the
  // offset of "1". An "obj" inside stream bytes that lacks this pattern is passed over.
  for (size_t f = data.find("obj", start); f != std::string_view::npos; f = data.find("obj", f + 3)) {
    if (f >= start + 3 && data.compare(f - 3, 3, "end") == 0) return f - 3;
    size_t p = f;
    const auto white = [&](size_t at) { return TPDFBaseParser::IsWhiteSpace(static_cast<unsigned char>(data[at])); };
    const auto digit = [&](size_t at) { return IsDigit(static_cast<unsigned char>(data[at])); };
    // Each backward step must consume at least one byte, or the match fails and the search goes on
    // to the next "obj".
    size_t mark = p;
    while (p > start && white(p - 1)) --p;
    if (p == mark) continue;
    mark = p;
    while (p > start && digit(p - 1)) --p;
    if (p == mark) continue;
    mark = p;
    while (p > start && white(p - 1)) --p;
    if (p == mark) continue;
    mark = p;
    while (p > start && digit(p - 1)) --p;
    if (p == mark) continue;
    return p;
  }
  return data.size();
}

// Counts the nesting of arrays and dictionaries so that hostile input cannot exhaust the stack.
struct TNestingGuard {
  // This refers to the parser's own counter, so nested guards share one count.
  int& depth;
  explicit TNestingGuard(int& d) : depth(d) {
    // A constructor that does not finish gets no destructor call, so the increment is undone here
    // before aborting.
    if (++depth > TPDFBaseParser::MaxNesting) {
      --depth;
      RaiseAbort();
    }
  }
  ~TNestingGuard() { --depth; }
};

}  // namespace

// Returns true with FPosition on the first byte that is neither blank nor part of a skipped
// comment, and false at the end of the data. A comment is skipped only up to its end-of-line byte,
// which the loop then handles on the next pass.
bool TPDFBaseParser::SkipSpaces(bool ignoreComments) {
  while (FPosition < FData.size()) {
    const unsigned char c = Current();
    if (IsWhiteSpace(c)) {
      ++FPosition;
    } else if (c == '%' && ignoreComments) {
      while (FPosition < FData.size() && Current() != '\r' && Current() != '\n') ++FPosition;
    } else {
      return true;
    }
  }
  return false;
}

// The keyword must be followed by a blank, a delimiter or the end of the data, so "nullx" does not
// match "null". FPosition moves only on success.
bool TPDFBaseParser::ReadKeyword(std::string_view keyword) {
  if (FData.size() - FPosition < keyword.size() || FData.substr(FPosition, keyword.size()) != keyword) return false;
  const size_t after = FPosition + keyword.size();
  if (after < FData.size() && !IsWhiteSpace(static_cast<unsigned char>(FData[after])) &&
      !IsDelimiter(static_cast<unsigned char>(FData[after])))
    return false;
  FPosition = after;
  return true;
}

void TPDFBaseParser::SkipWord() {
  // At least one byte, so that a caller's loop always moves on.
  ++FPosition;
  while (FPosition < FData.size() && !IsWhiteSpace(Current()) && !IsDelimiter(Current())) ++FPosition;
}

// An empty PBase means one of three things: the end of the data, a stray closing bracket (one byte
// is consumed so callers move on), or an unknown word that has been skipped.
PBase TPDFBaseParser::ReadObject() {
  if (!SkipSpaces()) return {};
  const unsigned char c = Current();
  if (IsDigit(c) || c == '+' || c == '-' || c == '.') return ReadNumericObject();
  switch (c) {
    case '(': return ReadLiteralString();
    case '/': return ReadName();
    case '[': return ReadArray();
    case '<':
      // "<<" starts a dictionary, and AfterDictionary decides whether a stream follows; a single
      // "<" goes to the ReadAngle hook.
      if (FPosition + 1 < FData.size() && FData[FPosition + 1] == '<') {
        PDictionary d = ReadDictionaryBody();
        return AfterDictionary(d);
      }
      return ReadAngle();
    case ')':
    case ']':
    case '>':
      ++FPosition;
      return {};
    default: break;
  }
  if (ReadKeyword("true")) return New<TPDFBoolean>(true);
  if (ReadKeyword("false")) return New<TPDFBoolean>(false);
  if (ReadKeyword("null")) return New<TPDFNull>();
  SkipWord();
  return {};
}

PBase TPDFBaseParser::ReadNumericObject() { return ReadNumber(); }

// Accepts a leading '+', a doubled minus ("--5" reads as -5) and a comma as the decimal point. A
// '-' that is not followed by a digit, point or comma gives an empty result.
PBase TPDFBaseParser::ReadNumber() {
  bool negative = false;
  if (Current() == '+') {
    if (++FPosition >= FData.size()) RaiseAbort();
  } else if (Current() == '-') {
    negative = true;
    ++FPosition;
    if (FPosition < FData.size() && Current() == '-') ++FPosition;
    if (FPosition >= FData.size() || !(IsDigit(Current()) || Current() == '.' || Current() == ',')) return {};
  }
  std::string digits;
  while (FPosition < FData.size() && IsDigit(Current())) digits += static_cast<char>(FData[FPosition++]);
  const bool hasPoint = FPosition < FData.size() && (Current() == '.' || Current() == ',');
  if (!hasPoint) {
    // Digits beyond 64 bits cannot be an object number, a length or an offset: keep them as a real.
    if (digits.size() > 18) {
      const double d = std::strtod(digits.c_str(), nullptr);
      if (d > 9.2e18) return New<TPDFDouble>(negative ? -d : d);
    }
    int64_t v = digits.empty() ? 0 : std::strtoll(digits.c_str(), nullptr, 10);
    return New<TPDFInteger>(negative ? -v : v);
  }
  ++FPosition;
  std::string fraction;
  while (FPosition < FData.size() && IsDigit(Current())) fraction += static_cast<char>(FData[FPosition++]);
  // The appended "0" gives strtod at least one digit after the point: "5." becomes "5.0" and "."
  // becomes "0.0".
  double value = std::strtod(((digits.empty() ? "0" : digits) + "." + fraction + "0").c_str(), nullptr);
  if (negative) value = -value;
  if (FPosition < FData.size() && Current() == '-') {
    // "0.5-3": the tail is junk that belongs to no token.
    while (FPosition < FData.size() &&
           (IsDigit(Current()) || Current() == '.' || Current() == '+' || Current() == '-'))
      ++FPosition;
    return New<TPDFDouble>(value);
  }
  // Only reals take an exponent; in "1E5" the integer 1 is read and "E5" is left for the next
  // token.
  if (FPosition < FData.size() && Current() == 'E') {
    if (++FPosition >= FData.size()) RaiseAbort();
    bool expNegative = false;
    if (Current() == '-' || Current() == '+') {
      expNegative = Current() == '-';
      if (++FPosition >= FData.size()) RaiseAbort();
    }
    if (!IsDigit(Current())) RaiseAbort();
    int exponent = 0;
    while (FPosition < FData.size() && IsDigit(Current())) {
      // Clamping at 1000 keeps a long run of exponent digits from overflowing the int.
      exponent = std::min(exponent * 10 + (Current() - '0'), 1000);
      ++FPosition;
    }
    if (FPosition < FData.size() && (Current() == '.' || Current() == ',')) RaiseAbort();
    if (expNegative) exponent = -exponent;
    // A positive exponent of 39 or more gives 0, and so does any result beyond the float range
    // below.
    if (exponent >= 39) return New<TPDFDouble>(0.0);
    value *= std::pow(10.0, exponent);
  }
  if (std::fabs(value) > std::numeric_limits<float>::max()) value = 0;
  return New<TPDFDouble>(RoundReal(value));
}

// The name ends at the first byte that is not a name byte, and at '<' or '>' as well. "#41"
// becomes the byte 'A'; a "/" at the end of the data aborts, while a "/" followed by a delimiter
// gives an empty name.
PBase TPDFBaseParser::ReadName() {
  ++FPosition;  // the solidus
  if (FPosition >= FData.size()) RaiseAbort();
  std::string name;
  while (FPosition < FData.size()) {
    const unsigned char c = Current();
    // '<' and '>' are checked here even if IsNameCharacter accepts them, so that "/Name<<" ends
    // the name before the dictionary.
    if (!IsNameCharacter(c) || c == '<' || c == '>') break;
    ++FPosition;
    if (c != '#') {
      name += static_cast<char>(c);
      continue;
    }
    const bool h1 = FPosition < FData.size() && IsHexDigit(Current());
    const bool h2 = h1 && FPosition + 1 < FData.size() && IsHexDigit(static_cast<unsigned char>(FData[FPosition + 1]));
    if (h2) {
      name += static_cast<char>(HexDigitValue(Current()) * 16 + HexDigitValue(FData[FPosition + 1]));
      FPosition += 2;
    } else {
      // A "#" that starts no escape stays as it is.
      name += '#';
    }
  }
  return New<TPDFName>(std::move(name));
}

// Balanced parentheses are kept as data, a bare CR or CRLF becomes LF, and a backslash before a
// line end joins the lines. The bytes go through BytesToText, which decrypts them in the structure
// parser.
PBase TPDFBaseParser::ReadLiteralString() {
  ++FPosition;  // "("
  TBytes out;
  int depth = 1;
  while (FPosition < FData.size()) {
    unsigned char c = Current();
    ++FPosition;
    if (c == '(') {
      ++depth;
      out += '(';
    } else if (c == ')') {
      // Only the parenthesis that brings the depth back to zero closes the string.
      if (--depth == 0) return New<TPDFString>(BytesToText(std::move(out)));
      out += ')';
    } else if (c == '\r') {
      out += '\n';
      if (FPosition < FData.size() && Current() == '\n') ++FPosition;
    } else if (c == '\\') {
      if (FPosition >= FData.size()) RaiseAbort();
      c = Current();
      ++FPosition;
      switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case '\r':
          if (FPosition < FData.size() && Current() == '\n') ++FPosition;
          break;
        case '\n': break;
        default:
          // Up to three octal digits, cut to one byte: "\101" is 'A' and "\777" is 511 & 0xFF =
          // 255.
          if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int k = 0; k < 2 && FPosition < FData.size() && Current() >= '0' && Current() <= '7'; ++k)
              v = v * 8 + (FData[FPosition++] - '0');
            out += static_cast<char>(v & 0xFF);
          } else {
            // An unknown escape keeps its byte, so "\(" gives "(" and "\q" gives "q".
            out += static_cast<char>(c);
          }
      }
    } else {
      out += static_cast<char>(c);
    }
  }
  // Unterminated: nothing trustworthy was read.
  return New<TPDFString>(TBytes());
}

// The base parser does not read hex strings; it consumes the "<" and yields nothing.
PBase TPDFBaseParser::ReadAngle() {
  ++FPosition;
  return {};
}

// Blanks between digits are ignored; reaching the end of the data before '>' aborts. With an odd
// digit count the last digit is padded with 0, so "<ABC>" gives the bytes AB C0.
PBase TPDFBaseParser::ReadHexString() {
  // Some writers put the Panose digits of a font one by one, each followed by a blank.
  const bool panose = std::exchange(FPanose, false);
  ++FPosition;  // "<"
  TBytes out;
  int high = -1;
  for (;;) {
    if (!SkipSpaces()) RaiseAbort();
    const unsigned char c = Current();
    ++FPosition;
    if (c == '>') break;
    const int v = HexDigitValue(c);
    if (high < 0) {
      // In Panose mode a digit followed by a blank is a whole byte, so "<1 2 3 >" gives 01 02 03
      // and not 12 30.
      if (panose && FPosition < FData.size() && IsWhiteSpace(Current())) {
        out += static_cast<char>(v);
      } else {
        high = v;
      }
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  if (high >= 0) out += static_cast<char>(high * 16);
  return New<TPDFString>(BytesToText(std::move(out)));
}

// If any element fails to read, or the data ends, the array is dropped and FPosition goes back to
// just after "[", so the caller reads the contents again as loose objects.
PBase TPDFBaseParser::ReadArray() {
  TNestingGuard guard(FDepth);
  const size_t start = FPosition;
  ++FPosition;  // "["
  auto array = New<TPDFArray>();
  for (;;) {
    if (!SkipSpaces()) break;
    if (Current() == ']') {
      ++FPosition;
      return PBase(array);
    }
    PBase element = ReadObject();
    if (!element) break;
    array->Add(std::move(element));
  }
  // An incomplete array is dropped; reading goes on after its bracket.
  FPosition = start + 1;
  return {};
}

// Reading stops at the first key that is not a name, keeping what was read so far, and a single
// ">" is also taken as the end. A value that reads as empty leaves its key out, and a key at the
// very end of the data aborts.
PDictionary TPDFBaseParser::ReadDictionaryBody() {
  TNestingGuard guard(FDepth);
  FPosition += 2;  // "<<"
  PDictionary dictionary = CreateDictionary();
  for (;;) {
    if (!SkipSpaces()) break;
    const unsigned char c = Current();
    if (c == '>') {
      ++FPosition;
      if (FPosition < FData.size() && Current() == '>') ++FPosition;
      break;
    }
    if (c != '/') break;
    PBase key = ReadName();
    if (!SkipSpaces()) RaiseAbort();
    // The Panose flag must be set just before the value is read and cleared right after, so it
    // affects only that value.
    FPanose = static_cast<TPDFName*>(key.get())->Value() == "Panose";
    PBase value = ReadObject();
    FPanose = false;
    if (value) dictionary->Add(static_cast<TPDFName*>(key.get())->Value(), std::move(value));
  }
  return dictionary;
}

// ---- structure parser ----

PDictionary TPDFStructureParser::CreateDictionary() {
  // The dictionary is bound to the repository, which is what lets getters such as GetInteger
  // resolve indirect values.
  if (FRepository) return PDictionary(new TPDFReaderDictionary(FRepository));
  return New<TPDFDictionary>();
}

TBytes TPDFStructureParser::BytesToText(TBytes data) {
  // Empty data is returned unchanged and never reaches the decryptor.
  if (!FEncryption || data.empty()) return data;
  return FEncryption->Decrypt(data, FNumber, FGeneration);
}

PBase TPDFStructureParser::ReadAngle() { return ReadHexString(); }

// Reads unsigned digits only. It returns false as soon as the value passes `bound`, which also
// keeps `v * 10` from overflowing. FPosition may then be left mid-number, so callers reset it.
bool TPDFStructureParser::ReadPlainInteger(int64_t bound, int64_t& value) {
  if (FPosition >= FData.size() || !IsDigit(Current())) return false;
  int64_t v = 0;
  while (FPosition < FData.size() && IsDigit(Current())) {
    v = v * 10 + (Current() - '0');
    if (v > bound) return false;
    ++FPosition;
  }
  value = v;
  return true;
}

PBase TPDFStructureParser::ReadNumericObject() {
  PBase first = ReadNumber();
  if (!first || first->ObjectType() != otInteger) return first;
  const int64_t number = static_cast<TPDFInteger*>(first.get())->Value();
  // Only a non-negative integer that fits in 32 bits can be an object number.
  if (number < 0 || number > std::numeric_limits<int32_t>::max()) return first;
  const size_t saved = FPosition;
  int64_t generation = 0;
  if (SkipSpaces() && ReadPlainInteger(65535, generation) && SkipSpaces() && Current() == 'R') {
    const size_t after = FPosition + 1;
    // An 'R' followed by a name byte starts another word, so "5 0 Rx" is read as the integer 5
    // with the rest left in place.
    if (after >= FData.size() || !IsNameCharacter(static_cast<unsigned char>(FData[after])) || FData[after] == '<' ||
        FData[after] == '>') {
      FPosition = after;
      return New<TPDFReference>(static_cast<int32_t>(number), static_cast<int32_t>(generation));
    }
  }
  // Going back to just after the first number lets "1 2 3" read as three integers.
  FPosition = saved;
  return first;
}

// Follows at most one indirect reference through the repository. It returns -1 when the length is
// missing, not an integer, or cannot be resolved; a negative stored value is returned as it is.
int64_t TPDFStructureParser::StreamLength(TPDFDictionary& dictionary) {
  TPDFBase* length = dictionary.TryGetObject("Length");
  if (length && length->ObjectType() == otIndirectReference && FRepository)
    length = FRepository->GetObject(length->Number());
  if (length && length->ObjectType() == otInteger) return static_cast<TPDFInteger*>(length)->Value();
  return -1;
}

PBase TPDFStructureParser::AfterDictionary(PDictionary dictionary) {
  const size_t afterDictionary = FPosition;
  // Without the "stream" keyword, FPosition goes back to just after ">>" so that whatever follows
  // is read separately.
  if (!SkipSpaces() || !ReadKeyword("stream")) {
    FPosition = afterDictionary;
    return PBase(dictionary);
  }
  while (FPosition < FData.size() && Current() == ' ') ++FPosition;
  if (FPosition >= FData.size()) RaiseAbort();
  if (Current() == '\r') {
    ++FPosition;
    if (FPosition < FData.size() && Current() == '\n') ++FPosition;
  } else if (Current() == '\n') {
    ++FPosition;
  } else {
    RaiseAbort();
  }
  const size_t start = FPosition;
  const int64_t length = StreamLength(*dictionary);
  std::string_view data;
  bool found = false;
  // /Length is believed only when "endstream" follows the data it covers.
  if (length > 0 && static_cast<uint64_t>(length) <= FData.size() - start) {
    FPosition = start + static_cast<size_t>(length);
    if (SkipSpaces() && ReadKeyword("endstream")) {
      data = FData.substr(start, static_cast<size_t>(length));
      found = true;
    }
  } else if (length == 0) {
    // An honest empty stream ends right here; a wrong zero is found by the search below.
    FPosition = start;
    if (SkipSpaces() && ReadKeyword("endstream")) found = true;
  }
  if (!found) {
    const size_t limit = ObjectLimit(FData, start);
    // The search for "endstream" ends at ObjectLimit, so a wrong length cannot take in a later
    // object's bytes.
    const size_t end = FData.substr(0, limit).find("endstream", start);
    if (end == std::string_view::npos && limit == FData.size()) RaiseAbort();
    // Without "endstream" the data runs to the end of the object's body.
    size_t stop = end == std::string_view::npos ? limit : end;
    // One trailing end-of-line is dropped, so with a length of 10 and "\r\nendstream" 12 bytes
    // after the start, the data keeps 10 bytes.
    if (stop > start && FData[stop - 1] == '\n') --stop;
    if (stop > start && FData[stop - 1] == '\r') --stop;
    data = FData.substr(start, stop - start);
    // The 9 skips the keyword "endstream" itself.
    FPosition = end == std::string_view::npos ? limit : end + 9;
  }
  // When FData outlives the streams, the stream refers to the source bytes instead of holding its
  // own copy; empty data is always held directly.
  const bool deferred = FDataOutlivesStreams && !data.empty();
  auto stream = New<TPDFStream>(deferred ? TBytes() : TBytes(data), dictionary, FEncryption);
  if (deferred) stream->SetSourceData(data);
  return PBase(stream);
}

// The number is limited to the int32 range and the generation to 65535. On failure FPosition is
// left wherever reading stopped.
bool TPDFStructureParser::TryReadObjectHeader(size_t offset, int32_t& number, int32_t& generation) {
  FPosition = offset;
  int64_t n = 0, g = 0;
  if (!SkipSpaces() || !ReadPlainInteger(std::numeric_limits<int32_t>::max(), n)) return false;
  if (!SkipSpaces() || !ReadPlainInteger(65535, g)) return false;
  if (!SkipSpaces() || !ReadKeyword("obj")) {
    // "12 0 obj<<" has no blank after the keyword.
    if (FData.substr(FPosition, 3) != "obj") return false;
    FPosition += 3;
  }
  number = static_cast<int32_t>(n);
  generation = static_cast<int32_t>(g);
  return true;
}

PBase TPDFStructureParser::ReadIndirectObject(size_t offset, int32_t& number, int32_t& generation) {
  if (offset >= FData.size() || !TryReadObjectHeader(offset, number, generation)) RaiseAbort();
  // FNumber and FGeneration are set before the body is read, because BytesToText and the stream
  // constructor decrypt with them.
  FNumber = number;
  FGeneration = generation;
  PBase object = ReadObject();
  // An empty body becomes a null object, so the caller always receives an object that carries its
  // number.
  if (!object) object = New<TPDFNull>();
  object->SetNumber(number, generation);
  return object;
}

}  // namespace lockwen::pdf
