/*
 * Checks both parsers by reading one object from the start of a string, writing it back with
 * TPDFWriter and comparing that text and the stop position with what each case expects. One table
 * pins down the token rules: numbers, references, names, literal and hexadecimal strings, arrays,
 * dictionaries and keywords. The other tests cover what only the structure parser adds: stream
 * data found by length or by search, lengths resolved through a repository, and indirect object
 * headers. A final test shows that deep nesting from hostile input ends in an abort and not in a
 * stack overflow.
 */
#include "lockwen/pdf/pdfparser.h"

#include <gtest/gtest.h>

namespace lockwen::pdf {
namespace {

// What one object read from the start of a text gives, written back through the token writer, and
// where the reading stopped.
struct Read {
  std::string written;  // "<none>" when no object
  size_t stopped;
};

// Both parsers view the same text, but only the one chosen reads. The structure parser gets no
// repository, so an indirect reference stays unresolved.
Read ReadOne(const std::string& text, bool structure = true) {
  TPDFStructureParser sp(nullptr, text);
  TPDFBaseParser bp(text);
  // A base reference is enough: the virtual hooks inside ReadObject still reach the structure
  // parser's overrides.
  TPDFBaseParser& p = structure ? sp : bp;
  PBase o = p.ReadObject();
  TPDFWriter w;
  if (o) o->Write(w);
  return {o ? w.Data() : "<none>", p.Position()};
}

// Aborting cases only check that an abort was expected; their stop position is not compared. The
// table also fixes less obvious rules: an uppercase exponent counts after a fraction (1.0E2 is
// 100) but not after an integer (5E3 stops at 1), and a generation above 65535 leaves a plain
// integer.
TEST(TPDFParser, TokensAsTheTableSays) {
  struct Case {
    std::string input, written;
    size_t stopped;
  } cases[] = {
      {"3.14", "3.14", 4},
      {"3,14", "3.14", 4},
      {"-.5", "-0.5", 3},
      {"--7", "-7", 3},
      {"+ ", "0", 1},
      {"1.0E2", "100", 5},
      {"1.0e2", "1", 3},
      {"5E3", "5", 1},
      {"1.5E39", "0", 6},
      {"0.1234567", "0.123457", 9},
      {"0.5-3", "0.5", 5},
      {"-x", "<none>", 1},
      {"4294967297", "4294967297", 10},  // kept whole, not wrapped to 32 bits
      {"99999999999999999999999", "99999999999999991611392", 23},
      {"12 0 R", "12 0 R", 6},
      {"12 0 Rx", "12", 2},
      {"12 0 R>>", "12 0 R", 6},
      {"12 70000 R", "12", 2},  // a generation above 65535 is no reference
      {"/A#20B", "/A#20B", 6},
      {"/A#G", "/A#23G", 4},
      {"/Name<<", "/Name", 5},
      {"/", "<abort>", 0},
      {"(a(b)c)", "(a\\(b\\)c)", 7},
      {"(a\\)b)", "(a\\)b)", 6},
      {"(x\r\ny)", "(x\\ny)", 6},
      {"(\\101\\0612)", "(A12)", 11},
      {"(line\\\ncont)", "(linecont)", 12},
      {"(open", "()", 5},
      {"<41 42 4>", "(AB@)", 9},
      {"<4G>", "<abort>", 0},
      {"<4142", "<abort>", 0},
      {"[1 2 3]", "[1 2 3]", 7},
      {"[1 2", "<none>", 1},
      {"[1 foo 2]", "<none>", 1},
      {"<</A 1 /B>>", "<</A 1>> ", 11},
      {"<</A 1 2 /B 3>>", "<</A 1>> ", 7},
      {"<</A [1 2]/B(x)/C<</D true>>>>", "<</A [1 2] /B (x) /C <</D true>> >> ", 30},
      {"<</Panose <0 1 2 0B>>>", "<</Panose <0001020B>>> ", 22},  // single digits before a blank
      {"<</Other <0 1 2 0B>>>", "<</Other <0120B0>>> ", 21},
      {"true", "true", 4},
      {"nul", "<none>", 3},
      {"falsehood", "<none>", 9},
      {"% comment\n42", "42", 12},
      {")", "<none>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // An abort leaves no Read, so only the expected text can be checked in the handler below.
    try {
      const Read r = ReadOne(c.input);
      EXPECT_EQ(r.written, c.written);
      EXPECT_EQ(r.stopped, c.stopped);
    } catch (const EPDFAbortException&) {
      EXPECT_EQ("<abort>", c.written);
    }
  }
}

// Both results come from the base parser's hooks: its numeric reader forms no references, so only
// 12 is read, and its angle reader gives no object for "<41>".
TEST(TPDFParser, BaseLexerKnowsNoReferencesOrHexStrings) {
  EXPECT_EQ(ReadOne("12 0 R", false).written, "12");
  EXPECT_EQ(ReadOne("<41>", false).written, "<none>");
}

// A length is used only when it leads to the end of the stream; a length that is too long, too
// short, zero, negative, missing or unresolved falls back to searching for the data, which ends at
// the line break before endstream.
TEST(TPDFParser, StreamsByLengthAndBySearch) {
  struct Case {
    std::string input, data;
  } cases[] = {
      {"<</Length 5>>stream\r\nhello\r\nendstream", "hello"},
      {"<</Length 5>>stream\nhello\nendstream", "hello"},
      {"<</Length 50>>stream\nhello\nendstream", "hello"},      // too long: searched
      {"<</Length 2>>stream\nhello\nendstream", "hello"},       // too short: searched
      {"<</Length 0>>stream\nhello\r\nendstream", "hello"},     // zero with data present
      {"<</Length 0>>stream\n\nendstream", ""},
      {"<</Length -4>>stream\nab\nendstream", "ab"},
      {"<<>>stream\nab\nendstream", "ab"},
      {"<</Length 3 0 R>>stream\nab\nendstream", "ab"},          // no repository to resolve it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    TPDFStructureParser p(nullptr, c.input);
    PBase o = p.ReadObject();
    ASSERT_TRUE(o);
    ASSERT_EQ(o->ObjectType(), otStream);
    EXPECT_EQ(static_cast<TPDFStream*>(o.get())->Data(), c.data);
  }
  // "stream" followed by a space instead of a line break aborts.
  const std::string badText = "<</Length 2>>stream ab\nendstream";
  TPDFStructureParser bad(nullptr, badText);
  EXPECT_THROW(bad.ReadObject(), EPDFAbortException);
  // A dictionary without "stream" after it stays a dictionary, and the 7 after it is not read.
  const std::string dictText = "<</A 1>> 7";
  TPDFStructureParser dictOnly(nullptr, dictText);
  EXPECT_EQ(dictOnly.ReadObject()->ObjectType(), otDictionary);
}

// The repository holds object 3 as the integer 2, so the reference resolves: two bytes are taken,
// and the dictionary's Length reads back as 2.
TEST(TPDFParser, LengthResolvesThroughTheRepository) {
  TPDFCustomRepository repo;
  repo.Add(3, New<TPDFInteger>(2), false);
  const std::string text = "<</Length 3 0 R>>stream\nab\nendstream";
  TPDFStructureParser p(&repo, text);
  PBase o = p.ReadObject();
  ASSERT_EQ(o->ObjectType(), otStream);
  auto* s = static_cast<TPDFStream*>(o.get());
  EXPECT_EQ(s->Data(), "ab");
  EXPECT_EQ(s->Dictionary()->GetInteger("Length", 0), 2);
}

// Offset 5 skips "junk " and lands on "7 0 obj". Offset 0 and the cut-off "9 0 ob" have no header,
// so TryReadObjectHeader returns false while ReadIndirectObject aborts.
TEST(TPDFParser, IndirectObjectsAndHeaders) {
  const std::string text = "junk 7 0 obj\n<</Type/Page>>\nendobj\n8 1 obj(x)endobj 9 0 ob";
  TPDFStructureParser p(nullptr, text);
  int32_t n = 0, g = 0;
  PBase o = p.ReadIndirectObject(5, n, g);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(o->Number(), 7);
  EXPECT_EQ(static_cast<TPDFDictionary*>(o.get())->GetName("Type"), "Page");
  EXPECT_TRUE(p.TryReadObjectHeader(text.find("8 1"), n, g));
  EXPECT_EQ(g, 1);
  EXPECT_FALSE(p.TryReadObjectHeader(text.find("9 0"), n, g));
  EXPECT_FALSE(p.TryReadObjectHeader(0, n, g));
  EXPECT_THROW(p.ReadIndirectObject(0, n, g), EPDFAbortException);
}

// A million bytes of openers go far past MaxNesting and must abort. Two hundred levels stay under
// the limit and read normally.
TEST(TPDFParser, HostileNestingIsAnErrorNotAStackOverflow) {
  for (const std::string open : {"[", "<</A "}) {
    std::string text;
    for (int i = 0; i < 1000000 / static_cast<int>(open.size()); ++i) text += open;
    TPDFStructureParser p(nullptr, text);
    EXPECT_THROW(p.ReadObject(), EPDFAbortException) << open;
  }
  std::string fine(200, '[');
  fine += std::string(200, ']');
  TPDFStructureParser p(nullptr, fine);
  EXPECT_TRUE(p.ReadObject());
}

}  // namespace
}  // namespace lockwen::pdf
