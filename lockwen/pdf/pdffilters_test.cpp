/*
 * Checks the stream decoders against inputs whose results are known. It covers each simple filter
 * and a two-filter chain through DecodeStreamData, an LZW code sequence, and PNG and TIFF
 * predictors along with parameter sets that must be refused. It also covers Flate round trips that
 * tolerate a broken checksum or a missing zlib header, yet stop at a decoded-size limit. Filter
 * dictionaries come from the structure parser, so the names are read the way a file would give
 * them.
 */
#include "lockwen/pdf/pdffilters.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "lockwen/pdf/pdfparser.h"

namespace lockwen::pdf {
namespace {

// Builds bytes from integers, so that values above 127, such as the run-length codes 0xFE and 128,
// need no char cast at each call.
TBytes Bytes(std::initializer_list<int> v) {
  TBytes b;
  for (int x : v) b += static_cast<char>(x);
  return b;
}

// Parses one object from the text without a repository, and casts the result unchecked, so the
// text must be a dictionary.
PDictionary Dict(const std::string& text) {
  TPDFStructureParser p(nullptr, text);
  PBase o = p.ReadObject();
  return PDictionary(static_cast<TPDFDictionary*>(o.get()));
}

// In the run-length case, 2 copies the next three bytes "abc", 0xFE repeats the next byte 257 -
// 254 = 3 times, and 128 ends the data, so the trailing 'q' is dropped. In the hex case,
// whitespace is skipped and the odd final digit 4 reads as 40. In "z!!~>", z gives four zero bytes
// and the partial group gives one more.
TEST(TPDFFilters, SimpleFiltersAsTheTableSays) {
  struct Case {
    const char* filter;
    TBytes input, output;
  } cases[] = {
      {"/ASCIIHexDecode", "41 42\n4>", "AB@"},
      {"/AHx", "616263>", "abc"},
      {"/ASCII85Decode", "<~9jqo^~>", "Man "},
      {"/A85", "87cURD]i,\"Ebo80~>", "Hello World!"},
      {"/A85", "z!!~>", TBytes(5, '\0')},
      {"/RunLengthDecode", Bytes({2, 'a', 'b', 'c', 0xFE, 'x', 128, 'q'}), "abcxxx"},
      {"[/ASCIIHexDecode /RunLengthDecode]", "0261626380>", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    // The chain case is pasted in as an array, so one dictionary exercises both decoders in order.
    const std::string text = std::string("<</Filter ") + c.filter + ">>";
    EXPECT_EQ(DecodeStreamData(*Dict(text), c.input), c.output);
  }
  // G is not a hex digit.
  EXPECT_THROW(ASCIIHexDecode("4G"), EPDFException);
  // 'v' lies outside the ASCII85 alphabet, which runs from '!' to 'u'.
  EXPECT_THROW(ASCII85Decode("v~>"), EPDFException);
  EXPECT_FALSE(CanDecode(*Dict("<</Filter /DCTDecode>>")));
  // CanDecode judges the whole chain: one unknown filter anywhere makes it false.
  EXPECT_TRUE(CanDecode(*Dict("<</Filter [/FlateDecode /A85]>>")));
}

TEST(TPDFFilters, LzwCodeSequence) {
  // The classic sequence 256 45 258 258 65 259 66 257 with nine-bit codes.
  const TBytes encoded = Bytes({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01});
  EXPECT_EQ(LZWDecode(encoded, true), Bytes({45, 45, 45, 45, 45, 65, 45, 45, 45, 66}));
  // The all-ones bits form the nine-bit code 511, far above any table entry defined after three
  // bytes.
  EXPECT_THROW(LZWDecode(Bytes({0xFF, 0xFF, 0xFF}), true), EPDFException);  // a code never defined
}

TEST(TPDFFilters, Predictors) {
  TPDFPredictorParams png;
  png.Predictor = 12;
  png.Columns = 3;
  const TBytes rows = Bytes({1, 1, 1, 1, 2, 1, 1, 1, 4, 0, 0, 0, 3, 0, 0, 0, 0, 9, 9, 9});
  // Each 4-byte row is a PNG type byte and three samples. Type 1 (Sub) gives 1,2,3, and type 2
  // (Up) adds 1 to give 2,3,4. Type 4 (Paeth) of zeros picks the byte above, giving 2,3,4. Type 3
  // (Average) gives floor((0+2)/2)=1, then floor((1+3)/2)=2 and floor((2+4)/2)=3. Type 0 passes
  // 9,9,9 through.
  EXPECT_EQ(ApplyPredictor(rows, png), Bytes({1, 2, 3, 2, 3, 4, 2, 3, 4, 1, 2, 3, 9, 9, 9}));
  TPDFPredictorParams tiff;
  tiff.Predictor = 2;
  tiff.Colors = 2;
  tiff.Columns = 2;
  // With two colours, each pixel is two bytes, so the second pixel adds the first: 3+1=4 and
  // 4+2=6.
  EXPECT_EQ(ApplyPredictor(Bytes({1, 2, 3, 4}), tiff), Bytes({1, 2, 4, 6}));
  struct Bad {
    int64_t bpc, colors, columns;
  } bad[] = {{0, 1, 1}, {12, 1, 1}, {8, 0, 1}, {8, 1, int64_t{1} << 40}, {8, 1, -1}};
  for (const auto& b : bad) {
    TPDFPredictorParams p = png;
    p.BitsPerComponent = b.bpc;
    p.Colors = b.colors;
    p.Columns = b.columns;
    // Zero or 12 bits per component, zero colours, 2^40 columns and a negative width must all
    // throw.
    EXPECT_THROW(ApplyPredictor(rows, p), EPDFException) << b.bpc << " " << b.colors << " " << b.columns;
  }
}

TEST(TPDFFilters, FlateToleratesWhatWritersGetWrongAndStopsBombs) {
  const TBytes text = "Kovacs Bela alapber 450000 Ft\n";
  TBytes z = FlateEncode(text);
  EXPECT_EQ(FlateDecode(z), text);
  TBytes badAdler = z;
  // Only the checksum trailer is altered, and the decoder still returns the text.
  badAdler.back() ^= 0x55;
  EXPECT_EQ(FlateDecode(badAdler), text);
  EXPECT_EQ(FlateDecode(z.substr(2)), text);  // no zlib header: a raw deflate stream
  EXPECT_THROW(FlateDecode("not deflate at all"), EPDFException);

  const TBytes zeros(32u << 20, '\0');
  // 32 MiB of zeros compresses below 100000 bytes. A 1 MiB limit must therefore throw, while the
  // default 512 MiB limit returns every byte.
  const TBytes bomb = FlateEncode(zeros);
  ASSERT_LT(bomb.size(), 100000u);
  EXPECT_THROW(FlateDecode(bomb, 1u << 20), EPDFException);
  EXPECT_EQ(FlateDecode(bomb).size(), zeros.size());
}

}  // namespace
}  // namespace lockwen::pdf
