/*
 * GoogleTest cases that pin down the text helpers and the raw stream values. The decoders return
 * empty results on bad input, and the splitter handles limits and empty parts. Unique names are 31
 * hex digits and distinct. A stream written with every writer reads back through the readers at
 * known byte offsets.
 */
#include "lockwen/pdf/pdftexts.h"

#include <gtest/gtest.h>

#include <set>

#include "lockwen/pdf/pdfstreams.h"

namespace lockwen::pdf {
namespace {

TEST(TPDFTexts, DecodersAnswerEmptyInsteadOfFailing) {
  // Each case lists the ASCII decoding and the UTF-8 decoding of the same bytes. An empty expected
  // result means rejection.
  struct Case {
    std::string bytes;
    std::u16string ascii, utf8;
  } cases[] = {
      {"abc", u"abc", u"abc"},
      {"", u"", u""},
      {"B\xC3\xA9r", u"", u"Bér"},
      {"\xC5\x91", u"", u"ő"},
      {"\xF0\x9F\x98\x80", u"", u"\U0001F600"},
      {"\xE9", u"", u""},            // Latin-1, not UTF-8
      {"\xC3", u"", u""},            // cut short
      {"\xC0\xAF", u"", u""},        // overlong
      {"\xED\xA0\x80", u"", u""},    // a surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(BytesToAscii(c.bytes), c.ascii);
    EXPECT_EQ(BytesToUTF8String(c.bytes), c.utf8);
  }
  // The bytes are 00 41 01 51 00. The pair at index 2 is 01 51, which is U+0151.
  const std::string utf16("\x00\x41\x01\x51\x00", 5);
  EXPECT_EQ(BytesToUnicode(utf16, 2, 2), u"ő");
  EXPECT_EQ(BytesToUnicode(utf16, 0, 5), u"");   // odd
  EXPECT_EQ(BytesToUnicode(utf16, 4, 2), u"");   // past the end
  // An index past the five bytes is rejected even with count 0.
  EXPECT_EQ(BytesToUnicode(utf16, 9, 0), u"");
}

TEST(TPDFTexts, SplittingAndAffixes) {
  struct Case {
    std::string text, delimiters;
    int max;
    std::vector<std::string> parts;
  } cases[] = {
      {"a,b;c", ",;", -1, {"a", "b", "c"}},
      {"a,,b", ",", -1, {"a", "", "b"}},
      {"a,b,c", ",", 2, {"a", "b,c"}},
      {"abc", ",", -1, {"abc"}},
      {"", ",", -1, {""}},
      {"a,b", ",", 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitByDelimiters(c.text, c.delimiters, c.max), c.parts) << c.text;
  EXPECT_EQ(SplitVersion("1.7.2"), (std::vector<std::string>{"1", "7.2"}));
  EXPECT_TRUE(StartsWith("%PDF-1.4", "%PDF-"));
  EXPECT_FALSE(StartsWith("%PDF-1.4", ""));
  EXPECT_FALSE(StartsWith("%P", "%PDF"));
  EXPECT_FALSE(StartsWith("%pdf-1.4", "%PDF"));
  EXPECT_TRUE(EndsWith("file.pdf", ".pdf"));
  EXPECT_FALSE(EndsWith("pdf", "x.pdf"));
}

TEST(TPDFTexts, UniqueNamesAreHexAndDistinct) {
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    const std::string n = CreateUniqueName();
    EXPECT_EQ(n.size(), 31u);
    EXPECT_EQ(n.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    names.insert(n);
  }
  // All 100 names must differ, so a repeat from a weak random source would show here.
  EXPECT_EQ(names.size(), 100u);
}

TEST(TPDFCustomStream, RawValuesRoundTrip) {
  TPDFMemoryStream s;
  s.WriteByte(0xFE);
  s.WriteShort(-2);
  s.WriteInt(0x01020304);
  s.WriteLong(0x0102030405060708);
  s.WriteFixed(1.5);
  s.WriteFixed(-0.25);
  s.WriteDouble(612.0);
  s.WriteSpace();
  s.WriteString(u"Ab");
  s.WriteEmptyArray(2);
  s.WriteShortArray({0xABCD});
  s.WriteArray("xyz", 2);
  // The layout is FE, FF FE (-2), 01..04, 01..08 big-endian, 00 01 80 00 (1.5), FF FF C0 00
  // (-0.25), then "612 Ab" at offset 23, two zeros, AB CD and "xy". That makes 35 bytes.
  EXPECT_EQ(s.GetData(), std::string("\xFE\xFF\xFE\x01\x02\x03\x04\x01\x02\x03\x04\x05\x06\x07\x08"
                                     "\x00\x01\x80\x00\xFF\xFF\xC0\x00"
                                     "612 Ab\x00\x00\xAB\xCDxy",
                                     35));

  s.SetPosition(0);
  EXPECT_EQ(s.ReadByte(), 0xFE);
  EXPECT_EQ(s.ReadShort(), -2);
  EXPECT_EQ(s.ReadInt(), 0x01020304);
  EXPECT_EQ(s.ReadLong(), 0x0807060504030201);  // eight bytes read low byte first
  // ReadLong ended at offset 15, where the two fixed-point values begin.
  EXPECT_EQ(s.ReadFixed(), 1.5f);
  EXPECT_EQ(s.ReadFixed(), -0.25f);
  // After two 4-byte fixed values the position is 23, the start of "612".
  EXPECT_EQ(s.ReadString(3), "612");
  s.SetPosition(0);
  // Reads the first three bytes, FE FF FE, as one value.
  EXPECT_EQ(s.ReadOffset(3), 0xFEFFFEu);
  EXPECT_EQ(s.ReadOffset(7), 0x01u);  // any other length reads one byte
  // Size is 35, so position 34 holds the last byte, 'y'.
  s.SetPosition(s.Size() - 1);
  EXPECT_EQ(s.ReadByte(), 'y');
  EXPECT_EQ(s.ReadByte(), -1);
  EXPECT_EQ(s.ReadUShort(), 0);  // past the end: zero bytes, never a read outside the data
  // 35 bytes are padded up to 36.
  EXPECT_EQ(s.ToAlignedArray().size(), 36u);

  TPDFMemoryStream lines(std::string("first\r\nsecond\nlast"));
  EXPECT_EQ(lines.ReadLine(), "first");
  EXPECT_EQ(lines.ReadLine(), "");  // the LF of the CR LF ends an empty line
  EXPECT_EQ(lines.ReadLine(), "second");
  EXPECT_EQ(lines.ReadLine(), "last");
  EXPECT_TRUE(lines.AtEnd());
}

}  // namespace
}  // namespace lockwen::pdf
