// Hostile input: files made to exhaust memory, time or the call stack. Each one must come back
// quickly as a refusal or as a readable document, never as a crash or a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>

#include "lockwen/pdf/pdfdocument.h"
#include "lockwen/pdf/pdffilters.h"
#include "lockwen/pdf/pdfrepository.h"

namespace lockwen::pdf {
namespace {

// Objects by number with a classic table after them; the catalog (1), the page tree (2) and one page
// (3) come first unless the case brings its own.
struct THostileFile {
  // The std::map keeps numbers sorted, so WriteObjects emits them in ascending order and
  // Offsets.rbegin yields the highest number.
  std::map<int, std::string> Objects;
  // The file text so far; every offset counts from its first byte, the header included.
  std::string Text = "%PDF-1.5\n";
  // The byte offset of each object's "n 0 obj" line, filled by WriteObjects and read by
  // WriteTable.
  std::map<int, size_t> Offsets;

  // pageExtra is pasted inside the page dictionary before its closing >>, so it must begin with a
  // space, e.g. " /Contents 4 0 R".
  explicit THostileFile(const std::string& pageExtra = "") {
    Objects[1] = "<</Type /Catalog /Pages 2 0 R>>";
    Objects[2] = "<</Type /Pages /Kids [3 0 R] /Count 1>>";
    Objects[3] = "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" + pageExtra + ">>";
  }
  // Calling this twice writes every object again and moves its offset to the later copy.
  void WriteObjects() {
    for (const auto& [n, body] : Objects) {
      Offsets[n] = Text.size();
      Text += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
  }
  // A table of every object written so far; its offset.
  size_t WriteTable(const std::string& trailerExtra) {
    // startxref must point at the "xref" keyword itself, which is where this table begins.
    const size_t at = Text.size();
    // The table covers 0..last. Numbers without an object, such as 3 after a case erases it,
    // become free entries.
    int last = Offsets.empty() ? 0 : Offsets.rbegin()->first;
    Text += "xref\n0 " + std::to_string(last + 1) + "\n0000000000 65535 f\r\n";
    // Each entry is 20 bytes: a ten-digit offset, a space, a five-digit generation, a space, the
    // type, then CR LF. 32 leaves room for the terminator.
    char entry[32];
    for (int n = 1; n <= last; ++n) {
      const auto it = Offsets.find(n);
      if (it == Offsets.end()) {
        Text += "0000000000 00000 f\r\n";
      } else {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", it->second);
        Text += entry;
      }
    }
    // /Size is last + 1 because entry 0, the head of the free list, is counted too.
    Text += "trailer\n<</Size " + std::to_string(last + 1) + " /Root 1 0 R" + trailerExtra + ">>\n";
    return at;
  }
  // Writes the objects, the table and startxref in that order. Cases that need a damaged or
  // chained table call WriteObjects and WriteTable themselves instead.
  std::string Finish(const std::string& trailerExtra = "") {
    WriteObjects();
    const size_t at = WriteTable(trailerExtra);
    return Text + "startxref\n" + std::to_string(at) + "\n%%EOF\n";
  }
};

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Fills from the last byte, most significant first. Bits beyond width bytes are dropped, e.g.
// BigEndian(0x1234, 1) is the single byte 0x34.
std::string BigEndian(uint64_t v, int width) {
  std::string out(static_cast<size_t>(width), '\0');
  for (int i = width - 1; i >= 0; --i, v >>= 8) out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
  return out;
}

// A file whose objects 4.. live in object streams, with a cross-reference stream (/W [1 4 2]) that
// lists `entries` as given: number -> (type, field 2, field 3).
std::string WithXRefStream(const std::map<int, std::string>& plain,
                           const std::map<int, std::tuple<int, uint64_t, int>>& compressed,
                           const std::string& xrefExtra = "") {
  std::string text = "%PDF-1.5\n";
  // A type 2 entry gives the number of the object stream that holds the object, then its index
  // inside that stream.
  std::map<int, std::tuple<int, uint64_t, int>> entries = compressed;
  for (const auto& [n, body] : plain) {
    // A plain object overwrites any compressed entry of the same number and becomes type 1, with
    // its offset and generation 0.
    entries[n] = {1, text.size(), 0};
    text += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  // With the highest number 6, size is 8. The cross-reference stream takes number 7, and /Size
  // counts entry 0 as well.
  const int size = entries.rbegin()->first + 2;
  const size_t at = text.size();
  // The cross-reference stream lists its own offset, which is also the startxref value.
  entries[size - 1] = {1, at, 0};
  std::string rows;
  // Every number below size gets one 7-byte row. Missing ones are free, and row 0 carries
  // generation 65535.
  for (int n = 0; n < size; ++n) {
    const auto it = entries.find(n);
    if (it == entries.end()) {
      rows += BigEndian(0, 1) + BigEndian(0, 4) + BigEndian(n == 0 ? 65535 : 0, 2);
    } else {
      rows += BigEndian(static_cast<uint64_t>(std::get<0>(it->second)), 1) + BigEndian(std::get<1>(it->second), 4) +
              BigEndian(static_cast<uint64_t>(std::get<2>(it->second)), 2);
    }
  }
  // No /Filter is given, so the rows are stored raw and /Length is simply their count.
  text += std::to_string(size - 1) + " 0 obj\n<</Type /XRef /Size " + std::to_string(size) +
          " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + xrefExtra + ">>\nstream\n" + rows +
          "\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
  return text;
}

// An object stream holding the objects given (number -> body).
std::string ObjectStream(const std::map<int, std::string>& objects, const std::string& lengthText = "") {
  // The header pairs each number with its offset inside the body. For {{6, "5"}}, the header is "6
  // 0 ", /First is 4 and the data is 6 bytes. A non-empty lengthText replaces the computed length,
  // so a case can make it indirect.
  std::string header, body;
  for (const auto& [n, o] : objects) {
    header += std::to_string(n) + " " + std::to_string(body.size()) + " ";
    body += o + "\n";
  }
  const std::string data = header + body;
  return "<</Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(header.size()) +
         " /Length " + (lengthText.empty() ? std::to_string(data.size()) : lengthText) + ">>\nstream\n" + data +
         "\nendstream";
}

// The page names object 4 as its content, so each case that uses the tree decides what object 4
// is.
const std::map<int, std::string> kTree = {
    {1, "<</Type /Catalog /Pages 2 0 R>>"},
    {2, "<</Type /Pages /Kids [3 0 R] /Count 1>>"},
    {3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R>>"}};

// map::insert skips keys that are already present, so a case's own objects 1 to 3 win over kTree.
std::map<int, std::string> TreeWith(std::map<int, std::string> more) {
  more.insert(kTree.begin(), kTree.end());
  return more;
}

// Encrypted means EncryptPdf must return without throwing. Refused means it must throw a
// std::runtime_error.
enum class TOutcome { Encrypted, Refused };

struct THostileCase {
  const char* What;
  // Built only when its case runs, so the large inputs never exist all at once.
  std::function<std::string()> Make;
  TOutcome Expected;
};

// Computes no length: the /Length is whatever the case writes into dictionaryExtra.
std::string Stream(const std::string& dictionaryExtra, const std::string& data) {
  return "<<" + dictionaryExtra + ">>\nstream\n" + data + "\nendstream";
}

const THostileCase kCases[] = {
    {"a stream length far beyond the file",
     [] {
       THostileFile f(" /Contents 4 0 R");
       // The claimed length runs far past the end of the file, yet the case still expects a
       // successful encryption.
       f.Objects[4] = Stream("/Length 99999999999999", "BT ET");
       return f.Finish();
     },
     TOutcome::Encrypted},
    {"a negative stream length",
     [] {
       THostileFile f(" /Contents 4 0 R");
       f.Objects[4] = Stream("/Length -5", "BT ET");
       return f.Finish();
     },
     TOutcome::Encrypted},
    {"a stream length that is the stream itself",
     [] {
       THostileFile f(" /Contents 4 0 R");
       // The indirect length names object 4, which is the stream being read.
       f.Objects[4] = Stream("/Length 4 0 R", "BT ET");
       return f.Finish();
     },
     TOutcome::Encrypted},
    {"arrays nested a hundred thousand deep",
     [] {
       THostileFile f(" /Annots 4 0 R");
       // Two hundred thousand bytes of brackets, each one a level of nesting.
       f.Objects[4] = Repeat("[", 100000) + Repeat("]", 100000);
       return f.Finish();
     },
     TOutcome::Encrypted},
    {"dictionaries nested a hundred thousand deep",
     [] {
       THostileFile f(" /Annots 4 0 R");
       f.Objects[4] = Repeat("<</A ", 100000) + Repeat(">>", 100000);
       return f.Finish();
     },
     TOutcome::Encrypted},
    {"a page tree nested twenty thousand levels deep",
     [] {
       THostileFile f;
       const int depth = 20000;
       f.Objects[2] = "<</Type /Pages /Kids [4 0 R] /Count 1>>";
       // Node i has parent 3 + i, except node 0, whose parent is 2, and its kid is 5 + i. Node 0
       // (object 4) thus hangs under 2 with kid 5, and the leaf page 20004 hangs under 20003.
       for (int i = 0; i < depth; ++i)
         f.Objects[4 + i] = "<</Type /Pages /Parent " + std::to_string(i ? 3 + i : 2) + " 0 R /Kids [" +
                            std::to_string(5 + i) + " 0 R] /Count 1>>";
       f.Objects[4 + depth] = "<</Type /Page /Parent " + std::to_string(3 + depth) + " 0 R>>";
       // Object 3 is erased, so the table lists it as free and the only page sits at the bottom of
       // the chain.
       f.Objects.erase(3);
       return f.Finish();
     },
     TOutcome::Refused},  // deeper than any real document: refused with its own text
    {"a page tree that contains itself",
     [] {
       THostileFile f;
       // The root's only kid is the root itself.
       f.Objects[2] = "<</Type /Pages /Kids [2 0 R] /Count 1>>";
       f.Objects.erase(3);
       return f.Finish();
     },
     TOutcome::Refused},
    {"a /Prev that points at its own table",
     [] {
       THostileFile f;
       f.WriteObjects();
       // Taken after the objects and before the table, so /Prev equals the table's own start.
       const size_t at = f.Text.size();
       f.WriteTable(" /Prev " + std::to_string(at));
       return f.Text + "startxref\n" + std::to_string(at) + "\n%%EOF\n";
     },
     TOutcome::Encrypted},
    {"two tables whose /Prev point at each other",
     [] {
       THostileFile f;
       f.WriteObjects();
       // Both tables have the same length (offsets of ten digits), so the second starts where the
       // first ends.
       const auto ten = [](size_t v) { return std::string(10 - std::to_string(v).size(), '0') + std::to_string(v); };
       const size_t first = f.Text.size();
       // The probe writes a throwaway table on a copy to learn where the second real table will
       // start. The probe leaves f unchanged.
       THostileFile probe = f;
       probe.WriteTable(" /Prev " + ten(0));
       const size_t second = probe.Text.size();
       f.WriteTable(" /Prev " + ten(second));
       f.WriteTable(" /Prev " + ten(first));
       // Reading starts at the first table, whose /Prev leads to the second, whose /Prev leads
       // back.
       return f.Text + "startxref\n" + std::to_string(first) + "\n%%EOF\n";
     },
     TOutcome::Encrypted},
    {"a table that claims two billion entries",
     [] {
       THostileFile f;
       f.WriteObjects();
       const size_t at = f.Text.size();
       // The subsection header claims 2147483647 entries, but only one entry line follows before
       // the trailer.
       return f.Text + "xref\n0 2147483647\n0000000000 65535 f\r\ntrailer\n<</Size 5 /Root 1 0 R>>\nstartxref\n" +
              std::to_string(at) + "\n%%EOF\n";
     },
     TOutcome::Encrypted},
    {"a cross-reference stream of two billion entries zero bytes wide",
     [] {
       THostileFile f;
       f.WriteObjects();
       const size_t at = f.Text.size();
       // With /W [0 0 0], each row has no bytes, so the huge /Size costs no stream data at all.
       return f.Text + "9 0 obj\n<</Type /XRef /Size 2147483647 /W [0 0 0] /Root 1 0 R /Length 0>>\nstream\n\nendstream\n"
                       "endobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
     },
     TOutcome::Encrypted},
    {"a cross-reference stream whose /Index claims two billion entries",
     [] {
       THostileFile f;
       f.WriteObjects();
       const size_t at = f.Text.size();
       // /Index claims 2147483646 entries, while the stream holds a single 7-byte row for /W [1 4
       // 2].
       return f.Text + "9 0 obj\n<</Type /XRef /Size 10 /Index [0 2147483646] /W [1 4 2] /Root 1 0 R /Length 7>>\n"
                       "stream\n\x01\x00\x00\x00\x09\x00\x00\nendstream\nendobj\nstartxref\n" + std::to_string(at) +
                       "\n%%EOF\n";
     },
     TOutcome::Encrypted},
    {"an object stream that holds itself",
     [] {
       // Object 4, the page content, is listed only as a compressed entry inside object stream 4,
       // which is itself.
       return WithXRefStream(TreeWith({}), {{4, {2, 4, 0}}});
     },
     TOutcome::Encrypted},
    {"an object stream whose length is inside itself",
     [] {
       // The page's content takes its length from object 6, which the object stream holds; the
       // object stream's own length is object 6 as well.
       return WithXRefStream(TreeWith({{4, Stream("/Length 6 0 R", "BT ET")}, {5, ObjectStream({{6, "5"}}, "6 0 R")}}),
                             {{6, {2, 5, 0}}});
     },
     TOutcome::Encrypted},
    {"ten thousand object streams each needing the next for its length",
     [] {
       const int count = 10000;
       std::map<int, std::string> plain = TreeWith({});
       std::map<int, std::tuple<int, uint64_t, int>> compressed;
       // Stream k (number 10 + 2k) holds the length object of stream k - 1 (number 11 + 2k).
       for (int k = 0; k < count; ++k) {
         // For k = 0, stream 10 holds object 11, and its length is 13 0 R, held by stream 12.
         // Resolving the content's length 11 therefore walks all ten thousand streams.
         const int stream = 10 + 2 * k, lengthOfPrevious = 11 + 2 * k;
         // The last stream gets an empty lengthText, so its length is written directly and the
         // chain ends there.
         const std::string length = k + 1 < count ? std::to_string(13 + 2 * k) + " 0 R" : "";
         plain[stream] = ObjectStream({{lengthOfPrevious, "1"}}, length);
         compressed[lengthOfPrevious] = {2, static_cast<uint64_t>(stream), 0};
       }
       plain[4] = Stream("/Length 11 0 R", "BT ET");
       return WithXRefStream(plain, compressed);
     },
     TOutcome::Encrypted},
    {"a font list whose entry has the empty name and a direct value",
     [] {
       THostileFile f(" /Contents 4 0 R /Resources <</Font 5 0 R>>");
       f.Objects[4] = Stream("/Length 5", "BT ET");
       // The first key is the empty name, and the /F1 entry is a number rather than a font.
       f.Objects[5] = "<</ <</Type /Font /Subtype /Type1 /BaseFont /Helvetica>> /F1 .4>>";
       return f.Finish();
     },
     TOutcome::Encrypted},
    {"a predictor whose rows overflow",
     [] {
       THostileFile f(" /Contents 4 0 R");
       const std::string data = FlateEncode(std::string(64, 'x'));
       // Colors and Columns are both 2^31 - 1 with 16-bit samples, so one row is roughly 2^66
       // bits, beyond any 64-bit size.
       f.Objects[4] = Stream("/Length " + std::to_string(data.size()) +
                                 " /Filter /FlateDecode /DecodeParms <</Predictor 12 /Colors 2147483647 "
                                 "/Columns 2147483647 /BitsPerComponent 16>>",
                             data);
       return f.Finish();
     },
     TOutcome::Refused},
    {"twenty thousand streams that share one endstream",
     [] {
       THostileFile f;
       std::string kids;
       for (int i = 0; i < 20000; ++i) {
         // None of these streams has an endstream. Finish still closes each object with endobj.
         f.Objects[10 + i] = "<</Length 0>>\nstream\nq Q";
         kids += std::to_string(10 + i) + " 0 R ";
       }
       f.Objects[3] = "<</Type /Page /Parent 2 0 R /Contents [" + kids + "]>>";
       std::string text = f.Finish();
       const size_t last = text.rfind("q Q");
       // Only the last stream gets an endstream, inserted right after its "q Q".
       return text.insert(last + 3, "\nendstream");
     },
     TOutcome::Encrypted},
    {"an encryption dictionary with an impossible key length",
     [] {
       THostileFile f;
       // The key length is given as 2147483647 bits.
       f.Objects[9] = "<</Filter /Standard /V 2 /R 3 /Length 2147483647 /P -4 /O <00> /U <00>>>";
       return f.Finish(" /Encrypt 9 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
     },
     TOutcome::Refused},
    {"an AES-256 encryption dictionary with empty keys",
     [] {
       THostileFile f;
       // Revision 6 with every key string empty.
       f.Objects[9] = "<</Filter /Standard /V 5 /R 6 /Length 256 /P -4 /O () /U () /OE () /UE () /Perms ()>>";
       return f.Finish(" /Encrypt 9 0 R");
     },
     TOutcome::Refused},
    {"a hundred thousand trailers and no table",
     [] {
       THostileFile f;
       f.WriteObjects();
       // No table and no startxref anywhere; only the trailers name the catalog.
       return f.Text + Repeat("trailer\n<</Root 1 0 R /Size 4>>\n", 100000) + "%%EOF\n";
     },
     TOutcome::Encrypted},
    {"a megabyte of garbage before the header and no table",
     [] {
       THostileFile f;
       f.WriteObjects();
       // The garbage shifts every object away from where a table would place it, and no table
       // exists.
       return std::string(1 << 20, 'G') + f.Text + "trailer\n<</Root 1 0 R>>\n%%EOF\n";
     },
     TOutcome::Encrypted},
};

TEST(PDFHostileInput, EveryCaseIsAnsweredQuicklyWithoutCrashing) {
  TPDFEncryptOptions options;
  options.UserPassword = u"user";
  options.Algorithm = 1;
  for (const THostileCase& c : kCases) {
    SCOPED_TRACE(c.What);
    const std::string input = c.Make();
    const auto start = std::chrono::steady_clock::now();
    std::string output, error;
    try {
      // Only std::runtime_error is caught; any other exception would end the test as a failure.
      output = EncryptPdf(input, options);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time bound applies to refusals and successes alike.
    EXPECT_LT(seconds, 10.0);
    if (c.Expected == TOutcome::Encrypted) {
      EXPECT_TRUE(error.empty()) << error;
      // An empty output without an error passes with no further checks.
      if (!output.empty()) {
        TPDFDocumentRepository back(output);
        back.Load();
        EXPECT_FALSE(back.Recovered());
        EXPECT_TRUE(OpenDocumentEncryption(back, "user"));
        // The encrypted output must load without recovery, open with the same password and still
        // have a page.
        EXPECT_FALSE(back.Pages().empty());
      }
    } else {
      // A refusal needs only a message; its text is not compared.
      EXPECT_FALSE(error.empty());
    }
  }
}

// The search for a stream whose length is wrong stops where its object ends, so that streams never
// overlap (the case of many streams sharing one "endstream" above).
TEST(PDFHostileInput, AStreamWithoutEndstreamEndsWithItsObject) {
  struct Case {
    const char* Text;
    const char* Data;
  } cases[] = {
      {"1 0 obj <</Length 0>>stream\nabc\nendobj\n2 0 obj <</Length 0>>stream\ndef\nendstream endobj", "abc"},
      {"1 0 obj <</Length 0>>stream\nabc\n2 0 obj <</Length 0>>stream\ndef\nendstream endobj", "abc"},
      {"1 0 obj <</Length 0>>stream\nabc\r\nendstream\nendobj 2 0 obj", "abc"},
      {"1 0 obj <</Length 0>>stream\nab 1 obj\nendstream\nendobj", "ab 1 obj"},  // no header: one number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TPDFStructureParser parser(nullptr, c.Text);
    int32_t n = 0, g = 0;
    // Reads from offset 0; n and g receive the object's number and generation.
    PBase object = parser.ReadIndirectObject(0, n, g);
    ASSERT_EQ(object->ObjectType(), otStream);
    EXPECT_EQ(static_cast<TPDFStream*>(object.get())->Data(), c.Data);
  }
  // Without "endstream" and without an end of the object there is no stream.
  TPDFStructureParser parser(nullptr, "1 0 obj <</Length 0>>stream\nabc");
  int32_t n = 0, g = 0;
  // Without endstream or endobj, the reader aborts rather than taking the rest of the input as
  // data.
  EXPECT_THROW(parser.ReadIndirectObject(0, n, g), EPDFAbortException);
}

}  // namespace
}  // namespace lockwen::pdf
