/*
 * Tests for TPDFDocumentRepository and TPDFInputData that build small PDFs in memory, damage one
 * part of each, and check what Load, Pages, GetObject and Recovered report. Build writes a valid
 * file and records every object's offset, so each case can move, cut or rewrite just the bytes it
 * targets. The cases cover garbage and wrong offsets that force recovery, an update chain whose
 * /Prev loops, a stream whose /Length names itself, recovery speed over thousands of objects, a
 * hybrid file, and mapped input that gives its pages back.
 */
#include "lockwen/pdf/pdfrepository.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace lockwen::pdf {
namespace {

// A small PDF with a correct classic table: a catalog, a page tree with `pages` pages and `extra`
// filler objects, so the tests can damage exactly what they mean to.
struct Built {
  std::string text;
  // Indexed by object number, so offsets[1] is the catalog; slot 0 stays 0 to line up with the
  // free head entry of the table.
  std::vector<size_t> offsets;  // by object number, 0 unused
  size_t xref = 0;
};

// Objects are numbered catalog 1, page tree 2, pages 3 to 2+pages, then fillers: Build(3, 2) gives
// pages 3 to 5, fillers 6 and 7, and /Size 8. trailerExtra goes into the trailer just before its
// closing brackets.
Built Build(int pages, int extra = 0, const std::string& trailerExtra = "") {
  std::vector<std::string> bodies;
  bodies.push_back("<</Type /Catalog /Pages 2 0 R>>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  bodies.push_back("<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + ">>");
  for (int i = 0; i < pages; ++i) bodies.push_back("<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]>>");
  for (int i = 0; i < extra; ++i) bodies.push_back("(filler " + std::to_string(i) + ")");
  Built b;
  b.text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  b.offsets.push_back(0);
  for (size_t i = 0; i < bodies.size(); ++i) {
    b.offsets.push_back(b.text.size());
    b.text += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  b.xref = b.text.size();
  b.text += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f\r\n";
  char entry[32];
  for (size_t i = 1; i <= bodies.size(); ++i) {
    // %010zu pads each offset to the ten digits a 20-byte table entry needs.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", b.offsets[i]);
    b.text += entry;
  }
  b.text += "trailer\n<</Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R" + trailerExtra +
            ">>\nstartxref\n" + std::to_string(b.xref) + "\n%%EOF\n";
  return b;
}

size_t PageCount(const std::string& text, bool* recovered = nullptr) {
  TPDFDocumentRepository repo(text);
  repo.Load();
  if (recovered) *recovered = repo.Recovered();
  return repo.Pages().size();
}

TEST(TPDFDocumentRepository, ReadsTheTableAndToleratesWhatWritersGetWrong) {
  const Built b = Build(3);
  // Starts true so that the check below proves PageCount wrote false rather than leaving it alone.
  bool recovered = true;
  EXPECT_EQ(PageCount(b.text, &recovered), 3u);
  EXPECT_FALSE(recovered);

  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"garbage before the header", std::string(100, 'x') + "\n" + b.text},
      {"startxref 20 too high", [&] {
         std::string t = b.text;
         // rfind lands on the startxref value, the last place this number appears in the file.
         const size_t at = t.rfind(std::to_string(b.xref));
         return t.replace(at, std::to_string(b.xref).size(), std::to_string(b.xref + 20));
       }()},
      {"entries ending in LF alone", [&] {
         std::string t = b.text;
         // Each " n\r\n" becomes " n \n": same four bytes, so every entry keeps its 20-byte width
         // while its line end changes.
         for (size_t at; (at = t.find(" n\r\n")) != std::string::npos;) t.replace(at, 4, " n \n");
         return t;
       }()},
      {"no table at all", b.text.substr(0, b.xref) + "trailer\n<</Root 1 0 R>>\n%%EOF\n"},
      {"nothing after the objects", b.text.substr(0, b.xref)},
      {"offsets all wrong", [&] {
         std::string t = b.text;
         for (size_t i = 1; i < b.offsets.size(); ++i) {
           char bad[16];
           std::snprintf(bad, sizeof bad, "%010zu", b.offsets[i] + 3);
           t.replace(b.xref + 25 + (i - 1) * 20, 10, bad);
         }
         return t;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PageCount(c.text), 3u);
  }
  // The first text has no header; the second has a header but no catalog, so even recovery finds
  // no document.
  EXPECT_THROW(PageCount("no pdf here"), EPDFException);
  EXPECT_THROW(PageCount("%PDF-1.4\n1 0 obj (x) endobj\n"), EPDFException);
}

TEST(TPDFDocumentRepository, VersionFromTheHeader) {
  struct Case {
    const char* header;
    TPDFVersion version;
  } cases[] = {{"%PDF-1.4", TPDFVersion::v1_4}, {"%PDF-1.45", TPDFVersion::v1_4}, {"%PDF-2.0", TPDFVersion::v1_7}};
  for (const auto& c : cases) {
    std::string text = Build(1).text;
    // Replaces the 8-byte "%PDF-1.4"; the 9-byte "%PDF-1.45" shifts every later offset by one, and
    // the file must still load.
    text.replace(0, 8, c.header);
    TPDFDocumentRepository repo(text);
    repo.Load();
    EXPECT_EQ(repo.Version(), c.version) << c.header;
  }
}

TEST(TPDFDocumentRepository, NewestSectionWinsAndCyclesEnd) {
  // An update that changes the catalog and frees page 4; with `loop` the oldest trailer points back
  // at the update, so the chain of /Prev is a cycle.
  auto make = [](bool loop) {
  // The placeholder is ten digits, the width %010zu writes below, so swapping it later leaves
  // every offset already taken valid.
  Built b = Build(2, 0, loop ? " /Prev 9999999999" : "");
  std::string t = b.text;
  const size_t update = t.size();
  t += "1 0 obj\n<</Type /Catalog /Pages 2 0 R /Lang (hu)>>\nendobj\n";
  const size_t xref2 = t.size();
  char entry[40];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", update);
  // Subsection "1 1" points object 1 at its new copy; subsection "4 1" marks object 4, the second
  // page, free with generation 1.
  t += std::string("xref\n1 1\n") + entry + "4 1\n0000000000 00001 f\r\n";
  t += "trailer\n<</Size 5 /Root 1 0 R /Prev " + std::to_string(b.xref) + ">>\nstartxref\n" + std::to_string(xref2) +
       "\n%%EOF\n";
  // A third section whose /Prev points back at the second: the chain loops.
  const size_t xref3 = t.size();
  // An empty section ("0 0") whose /Prev is the second section; startxref names it, so the walk
  // goes third, second, first, and with loop back to the second.
  t += "xref\n0 0\ntrailer\n<</Size 5 /Root 1 0 R /Prev " + std::to_string(xref2) + ">>\nstartxref\n" +
       std::to_string(xref3) + "\n%%EOF\n";
  if (loop) {
    char prev[16];
    std::snprintf(prev, sizeof prev, "%010zu", xref2);
    t.replace(t.find("9999999999"), 10, prev);
  }
  return t;
  };
  // Both files must answer alike: the cycle ends the chain without forcing recovery.
  for (const std::string& text : {make(false), make(true)}) {
    TPDFDocumentRepository repo(text);
    repo.Load();
    EXPECT_EQ(repo.GetDictionary(1)->GetString("Lang"), u"hu");
    EXPECT_EQ(repo.Entries().at(4).Kind, TXRefEntry::Free);
    EXPECT_EQ(repo.GetObject(4), nullptr);
    EXPECT_FALSE(repo.Recovered());
  }
}

TEST(TPDFDocumentRepository, LengthThatRefersToItsOwnStream) {
  // Object 3's /Length refers to object 3 itself, a stream rather than a number, and there is no
  // table, only a trailer.
  std::string text = "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
                     "2 0 obj <</Type /Pages /Kids [] /Count 0>> endobj\n"
                     "3 0 obj <</Length 3 0 R>>stream\nabc\nendstream endobj\n";
  const size_t xref = text.size();
  text += "trailer <</Root 1 0 R>>\n";
  TPDFDocumentRepository repo(text);
  repo.Load();
  TPDFStream* s = repo.GetStream(3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Data(), "abc");
  (void)xref;
}

TEST(TPDFDocumentRepository, FiveThousandObjectsBehindGarbageLoadFast) {
  const Built b = Build(1, 5000);
  // 4097 bytes before the header put every offset Build wrote off by that much.
  std::string text = std::string(4096, '#') + "\n" + b.text;
  // Shift every third offset so that the header index must find those objects.
  for (size_t i = 1; i < b.offsets.size(); i += 3) {
    char bad[16];
    std::snprintf(bad, sizeof bad, "%010zu", b.offsets[i] + 1);
    text.replace(4097 + b.xref + 25 + (i - 1) * 20, 10, bad);
  }
  // The 500 ms bound covers construction, Load and all 5003 lookups: catalog, page tree, one page
  // and 5000 fillers.
  const auto start = std::chrono::steady_clock::now();
  TPDFDocumentRepository repo(text);
  repo.Load();
  size_t found = 0;
  for (int n = 1; n <= 5003; ++n)
    if (repo.GetObject(n)) ++found;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(found, 5003u);
  EXPECT_EQ(repo.Pages().size(), 1u);
  EXPECT_LT(ms.count(), 500);
}

}  // namespace
}  // namespace lockwen::pdf

namespace lockwen::pdf {
namespace {

// A hybrid file: object 5 lives in an object stream that only the hidden cross-reference stream
// (/XRefStm) lists; the classic table marks it free for readers that know no streams.
TEST(TPDFDocumentRepository, ObjectsOnlyTheHiddenStreamListsAreFound) {
  std::string t = "%PDF-1.5\n";
  std::vector<size_t> off(7, 0);
  auto add = [&](int n, const std::string& body) {
    off[n] = t.size();
    t += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  add(1, "<</Type /Catalog /Pages 2 0 R /Extra 5 0 R>>");
  add(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
  add(3, "<</Type /Page /Parent 2 0 R>>");
  // The header "5 0 " is four bytes, so /First 4 is where the object's body starts.
  const std::string inner = "5 0 <</Marker (hidden)>>";
  add(4, "<</Type /ObjStm /N 1 /First 4 /Length " + std::to_string(inner.size()) + ">>stream\n" + inner +
             "\nendstream");
  const std::string entries("\x02\x00\x00\x00\x04\x00\x00", 7);
  // With /W [1 4 2] each entry takes 1+4+2 = 7 bytes, and /Index [5 1] makes one entry, for object
  // 5, hence /Length 7.
  add(6, "<</Type /XRef /W [1 4 2] /Index [5 1] /Size 7 /Length 7>>stream\n" + entries + "\nendstream");
  const size_t xref = t.size();
  t += "xref\n0 7\n0000000000 65535 f\r\n";
  char entry[32];
  for (int n = 1; n <= 6; ++n) {
    // The classic table lists object 5 as free, so only the /XRefStm stream can make it found.
    if (n == 5) {
      t += "0000000000 00001 f\r\n";
      continue;
    }
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", off[n]);
    t += entry;
  }
  t += "trailer\n<</Size 7 /Root 1 0 R /XRefStm " + std::to_string(off[6]) + ">>\nstartxref\n" +
       std::to_string(xref) + "\n%%EOF\n";
  TPDFDocumentRepository repo(t);
  repo.Load();
  EXPECT_FALSE(repo.Recovered());
  TPDFDictionary* hidden = repo.GetDictionary(5);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetString("Marker"), u"hidden");
  EXPECT_EQ(repo.Pages().size(), 1u);
}

struct TempFile {
  std::string path;
  explicit TempFile(const std::string& content) {
    // mkstemp creates a file with a unique name from the pattern; it is closed, rewritten through
    // ofstream, and removed by the destructor.
    char pattern[] = "/tmp/lockwen_input_XXXXXX";
    const int fd = ::mkstemp(pattern);
    path = pattern;
    ::close(fd);
    std::ofstream(path, std::ios::binary) << content;
  }
  ~TempFile() { std::remove(path.c_str()); }
};

TEST(TPDFInputData, AMappedFileReadsTheSameAfterItsPagesAreGivenBack) {
  std::string content(3 << 20, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) >> 7);
  TempFile file(content);
  TPDFInputData input = TPDFInputData::FromFile(file.path);
  ASSERT_TRUE(input.Mapped());
  EXPECT_EQ(input.View(), content);
  input.ReleasePages();
  EXPECT_EQ(input.View(), content);
  // Moving keeps the mapping: the views handed out stay valid.
  const char* before = input.View().data();
  TPDFInputData moved(std::move(input));
  EXPECT_EQ(moved.View().data(), before);
  EXPECT_TRUE(input.View().empty());

  // A document read from a mapping that is given back while its objects are read.
  TempFile pdf(Build(40, 2000).text);
  TPDFDocumentRepository repo(TPDFInputData::FromFile(pdf.path));
  repo.Load();
  repo.ReleaseInputPages();
  EXPECT_FALSE(repo.Recovered());
  EXPECT_EQ(repo.Pages().size(), 40u);
}

TEST(TPDFInputData, WhatCannotBeMappedIsReadOrRefused) {
  TempFile empty("");
  TPDFInputData e = TPDFInputData::FromFile(empty.path);
  EXPECT_FALSE(e.Mapped());
  EXPECT_TRUE(e.View().empty());
  // A short buffer of its own moves with its bytes, and the repository's view follows it.
  TPDFDocumentRepository repo(TBytes("%PDF-1.4"));
  EXPECT_EQ(repo.FileData(), "%PDF-1.4");
  try {
    // A missing file throws runtime_error whose message must contain the path.
    TPDFInputData::FromFile("/nonexistent/lockwen/input.pdf");
    FAIL() << "a missing file was read";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/lockwen/input.pdf"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace lockwen::pdf
