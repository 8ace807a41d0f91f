// The document skeleton on real output: what qpdf and poppler read in what the writer made of a
// hand-made document with a two-level page tree, shared resources, names, structure and information.
#include <gtest/gtest.h>

#include "lockwen/tests/shellrun.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lockwen/pdf/pdfdocument.h"
#include "lockwen/pdf/pdffilters.h"
#include "lockwen/pdf/pdfrepository.h"

namespace lockwen::pdf {
namespace {

namespace fs = std::filesystem;

// The path is formed by pasting the VB_TEST_DIR macro literal in front of the folder name at
// compile time.
const std::string kCorpus = VB_TEST_DIR "/tests/corpus";

using lockwen_test::Shell;
using lockwen_test::ShellRun;

// The folder is created by mkdtemp and removed with its contents on destruction. operator/ names a
// file inside it.
struct TempFolder {
  fs::path path;
  TempFolder() {
    char pattern[] = "/tmp/lockwen_skeleton_XXXXXX";
    // mkdtemp replaces the trailing X characters in place, which is why the pattern is a writable
    // array.
    path = ::mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

void Save(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// /Length is taken from the data itself; for example "0 0 m" gives /Length 5.
std::string Stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A well-formed file of the objects 1..n, with an exact cross-reference table.
std::string MakePdf(const std::vector<std::string>& objects, const std::string& trailer) {
  std::string out = "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // Objects are numbered by position from 1, and entry 0 is the free head, so /Size is the count
  // plus one.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (size_t o : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " " + trailer + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Three pages under a root and an intermediate node that gives two of them its rotation and crop
// box; the first page's content is split over a plain and a Flate stream; one font object is
// named by the root's resources and by the third page's own ones, which also hold a direct font
// and marked-content properties.
std::string TreeDocument() {
  // By position, 1 is the catalog, 2 the root node, 3 the intermediate node and 4 to 6 the pages.
  // 7 is referenced by nothing, 8 is the shared font and 9 the root resources. 10 to 13 are
  // contents, then 14 the structure root, 15 the names, 16 the annotation, 17 the action and 18
  // the information.
  return MakePdf(
      {
          "<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoColumnLeft /ViewerPreferences << /DisplayDocTitle true >> "
          "/MarkInfo << /Marked true >> /StructTreeRoot 14 0 R /Names << /JavaScript 15 0 R >> >>",
          "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /MediaBox [0 0 612 792] /Resources 9 0 R >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /Rotate 90 /CropBox [10 10 600 780] >>",
          "<< /Type /Page /Parent 3 0 R /Contents [10 0 R 11 0 R] /StructParents 0 >>",
          "<< /Type /Page /Parent 3 0 R /Contents 12 0 R /Rotate 180 /MediaBox [0 0 400 400] /Annots [16 0 R] >>",
          "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /Resources << /Font << /F1 8 0 R /F2 << /Type /Font "
          "/Subtype /Type1 /BaseFont /Courier >> >> /Properties << /MC0 << /Lang (hu) >> >> >> >>",
          "<< /Unreferenced true >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
          "<< /Font << /F1 8 0 R >> >>",
          Stream("", "BT /F1 12 Tf 72 500 Td"),
          Stream("/Filter /FlateDecode", FlateEncode("(Page one) Tj ET")),
          Stream("", "BT /F1 12 Tf 72 300 Td (Page two) Tj ET"),
          Stream("", "BT /F2 12 Tf 72 700 Td (Page three) Tj /F1 12 Tf ( same font) Tj ET"),
          "<< /Type /StructTreeRoot >>",
          "<< /Names [(hello) 17 0 R] >>",
          "<< /Type /Annot /Subtype /Text /Rect [10 10 50 50] /P 5 0 R /Contents (note) >>",
          "<< /S /JavaScript /JS (app.alert\\(1\\);) >>",
          "<< /Title (B\351rjegyz\351k) /Author (Teszt Elek) /CreationDate (D:20200102030405+01'00') "
          "/Company (Velmora) >>",
      },
      "/Root 1 0 R /Info 18 0 R");
}

TPDFWriteEnvironment FixedEnvironment() {
  TPDFWriteEnvironment env;
  env.Now = [] { return std::time_t{1765000000}; };
  // This fills bytes 1, 8, 15 and so on, a fixed pattern that keeps saves repeatable.
  env.Random = [](unsigned char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
  };
  return env;
}

TBytes Rewrite(const TBytes& input, bool encrypt) {
  TPDFDocument document(FixedEnvironment());
  document.LoadFromStream(input);
  // The user password lets the tools below open the encrypted output with the same "titok".
  if (encrypt) {
    document.SecurityOptions().FEnabled = true;
    document.SecurityOptions().FUserPassword = u"titok";
    document.SecurityOptions().FAlgorithm = 1;
  }
  TBytes out;
  document.SaveToStream(out, false, true);
  return out;
}

// The lines pdfinfo prints that a rewrite must leave alone.
std::string InfoLines(const std::string& path, const std::string& password = "") {
  // -box adds the page boxes and -isodates fixes the date form, so the lines can be compared as
  // text.
  std::stringstream all(Shell("pdfinfo -isodates -box -f 1 -l 99 -upw '" + password + "' " + path).output);
  std::string line, kept;
  while (std::getline(all, line)) {
    bool dropped = false;
    // Lines starting with these prefixes are expected to differ after a rewrite, so they are
    // dropped before comparing.
    for (const char* skip : {"ModDate", "File size", "Optimized", "PDF version", "Metadata Stream", "Encrypted"})
      dropped = dropped || line.rfind(skip, 0) == 0;
    if (!dropped) kept += line + "\n";
  }
  return kept;
}

std::string Text(const std::string& path, int page = 0, const std::string& password = "") {
  // Page 0 means the whole document. Any other value limits the extraction to that one page.
  const std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return Shell("pdftotext -upw '" + password + "'" + range + " " + path + " -").output;
}

TEST(TPDFDocumentSkeleton, FlatTreeKeepsWhatPopplerReadsAndWhatTheSkeletonDoesNotModel) {
  TempFolder dir;
  const std::string in = dir / "in.pdf", out = dir / "out.pdf", enc = dir / "enc.pdf";
  Save(in, TreeDocument());
  // The fixture is checked first, so any later failure points at the writer.
  ASSERT_EQ(Shell("qpdf --check " + in).status, 0) << "the fixture itself is broken";
  Save(out, Rewrite(TreeDocument(), false));
  Save(enc, Rewrite(TreeDocument(), true));

  const ShellRun check = Shell("qpdf --check " + out);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  EXPECT_EQ(Shell("qpdf --password=titok --check " + enc).status, 0);
  // Boxes and rotation per page, tagging, JavaScript, custom information, title, creation date.
  const std::string expected = InfoLines(in);
  // These assertions make sure the fixture really carries the inherited rotation, tagging and
  // JavaScript. Otherwise the equality below could hold without testing them.
  ASSERT_NE(expected.find("Page    1 rot:   90"), std::string::npos) << expected;
  ASSERT_NE(expected.find("Tagged:          yes"), std::string::npos) << expected;
  ASSERT_NE(expected.find("JavaScript:      yes"), std::string::npos) << expected;
  EXPECT_EQ(InfoLines(out), expected);
  EXPECT_EQ(InfoLines(enc, "titok"), expected);
  EXPECT_EQ(Text(out), Text(in));
  EXPECT_EQ(Text(enc, 0, "titok"), Text(in));

  // The output as our own reader sees it.
  TPDFDocumentRepository repo(Slurp(out));
  repo.Load();
  TPDFDictionary* root = repo.Trailer()->GetDictionary("Root");
  ASSERT_TRUE(root);
  // These catalog entries are carried into the output as they were read.
  for (const char* key : {"ViewerPreferences", "PageLayout", "MarkInfo", "StructTreeRoot"})
    EXPECT_TRUE(root->Contains(key)) << key;
  EXPECT_TRUE(root->GetDictionary("Names")->Contains("JavaScript"));
  TPDFDictionary* tree = root->GetDictionary("Pages");
  // The output tree is flat: the root node lists all three pages directly.
  const auto pages = repo.Pages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(tree->GetArray("Kids")->Count(), 3u);
  int helvetica = 0, unreferenced = 0;
  // The font is named by two resource dictionaries but must appear once. Object 7 must not appear
  // at all.
  for (const auto& [number, entry] : repo.Entries()) {
    TPDFDictionary* d = repo.GetDictionary(number);
    if (d && d->GetName("BaseFont") == "Helvetica") ++helvetica;
    if (d && d->Contains("Unreferenced")) ++unreferenced;
  }
  EXPECT_EQ(helvetica, 1) << "one input font is one output font";
  EXPECT_EQ(unreferenced, 0);
  for (TPDFDictionary* page : pages) EXPECT_EQ(page->GetDictionary("Parent"), tree);
  EXPECT_EQ(pages[0]->GetInteger("StructParents", -1), 0);
  // Both content streams, one plain and one Flate-compressed, are decoded and joined into a single
  // stream.
  EXPECT_EQ(pages[0]->GetArray("Contents"), nullptr) << "split content becomes one stream";
  EXPECT_EQ(pages[1]->GetArray("Annots")->Count(), 1u);
  // The annotation's /P follows its page into the output numbering.
  EXPECT_EQ(repo.GetDictionary(pages[1]->GetArray("Annots")->GetElement(0)->Number())->GetDictionary("P"), pages[1]);
  TPDFDictionary* resources = pages[2]->GetDictionary("Resources");
  ASSERT_TRUE(resources);
  EXPECT_TRUE(resources->Contains("Properties"));
  // A direct font becomes an indirect object under its own name.
  ASSERT_TRUE(resources->GetDictionary("Font"));
  EXPECT_EQ(resources->GetDictionary("Font")->TryGetObject("F2")->ObjectType(), otIndirectReference);
  EXPECT_EQ(resources->GetDictionary("Font")->GetDictionary("F2")->GetName("BaseFont"), "Courier");
}

TEST(TPDFDocumentSkeleton, InformationAndMetadataAreWrittenFromWhatWasRead) {
  TempFolder dir;
  const std::string out = dir / "out.pdf";
  Save(out, Rewrite(TreeDocument(), false));
  // xmllint checks that the XMP stream is well-formed XML. The second pdfinfo prints it for the
  // searches below.
  const ShellRun meta = Shell("pdfinfo -meta " + out + " | xmllint --noout - && pdfinfo -meta " + out);
  ASSERT_EQ(meta.status, 0) << meta.output;
  // The machine's own offset, whatever the time zone of the test run is.
  const std::string mod = FormatDate(LocalDateTime(1765000000));
  const TPDFDateTime now = LocalDateTime(1765000000);
  char xmpNow[32];
  std::snprintf(xmpNow, sizeof xmpNow, "%04d-%02d-%02dT%02d:%02d:%02d.000", now.Year, now.Month, now.Day, now.Hour,
                now.Minute, now.Second);
  // The title's accented characters must reach the XMP text intact, next to the creation date with
  // its +01:00 offset taken from the information dictionary.
  for (const std::string& expected :
       {std::string("<rdf:li xml:lang=\"x-default\">Bérjegyzék</rdf:li>"), std::string("<rdf:li>Teszt Elek</rdf:li>"),
        std::string("<xmp:CreateDate>2020-01-02T03:04:05.000+01:00</xmp:CreateDate>"),
        std::string("<xmp:ModifyDate>") + xmpNow, std::string("<dc:format>application/pdf</dc:format>")})
    EXPECT_NE(meta.output.find(expected), std::string::npos) << expected << "\n" << meta.output;

  TPDFDocumentRepository repo(Slurp(out));
  repo.Load();
  TPDFDictionary* info = repo.Trailer()->GetDictionary("Info");
  ASSERT_TRUE(info);
  TBytes text;
  ASSERT_TRUE(info->TryGetString("ModDate", text));
  EXPECT_EQ(text, mod);
  ASSERT_TRUE(info->TryGetString("CreationDate", text));
  EXPECT_EQ(text, "D:20200102030405+01'00'");
  EXPECT_TRUE(info->Contains("Company"));
  // The input has no /ID, so the writer adds one with two entries.
  EXPECT_EQ(repo.Trailer()->GetArray("ID")->Count(), 2u) << "an input without /ID gets one";

  // Without information the output still carries the dates of the save.
  const std::string bare = MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                                   "/Root 1 0 R");
  // Without an information dictionary, the save time becomes the creation date as well.
  TPDFDocumentRepository again(Rewrite(bare, false));
  again.Load();
  info = again.Trailer()->GetDictionary("Info");
  ASSERT_TRUE(info);
  ASSERT_TRUE(info->TryGetString("CreationDate", text));
  EXPECT_EQ(text, mod);
}

TEST(TPDFDocumentSkeleton, PagesImportedFromAnotherDocumentKeepTheirResources) {
  TempFolder dir;
  const std::string a = dir / "a.pdf", b = kCorpus + "/gs_text.pdf", out = dir / "out.pdf";
  Save(a, TreeDocument());
  TPDFDocument target(FixedEnvironment()), source(FixedEnvironment());
  target.LoadFromStream(TreeDocument());
  source.LoadFromFile(b);
  ASSERT_EQ(source.PageCount(), 3u);
  // Source page index 1 is inserted before the first page. Then indexes 0 and 2 are added at the
  // end, giving b2, a1, a2, a3, b1, b3.
  target.Pages().Insert(-3, source, 1);         // below 0: at the front
  target.Pages().Add(source, std::vector<int>{0, 2});
  // Appending the document to itself repeats those six pages, so there are 12 and page 7 is again
  // b2.
  target.Append(target);                          // a document appended to itself
  ASSERT_EQ(target.PageCount(), 12u);
  TBytes bytes;
  target.SaveToStream(bytes, false, true);
  Save(out, bytes);

  const ShellRun check = Shell("qpdf --check " + out);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  // Both page and from are 1-based. For example, output page 9 is the copy of a2.
  struct Case {
    int page;
    std::string file;
    int from;
  } cases[] = {{1, b, 2}, {2, a, 1}, {4, a, 3}, {5, b, 1}, {6, b, 3}, {7, b, 2}, {9, a, 2}, {12, b, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string expected = Text(c.file, c.from);
    // Requiring more than 3 characters keeps two empty extractions from passing as equal.
    EXPECT_GT(expected.size(), 3u);
    EXPECT_EQ(Text(out, c.page), expected);
  }
  // The imported pages' size and rotation come along (the tree's inherited ones too).
  const std::string info = Shell("pdfinfo -f 1 -l 12 " + out).output;
  // Page 1 comes from the corpus file with its A4 size. Pages 2 and 8 are copies of a1, which
  // inherits rotation 90 from node 3.
  EXPECT_NE(info.find("Page    1 size:  595 x 842 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 rot:   90"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    8 rot:   90"), std::string::npos) << info;
}

TEST(TPDFDocumentSkeleton, ContentThatCannotBeReadFailsTheSave) {
  // The first content stream claims /FlateDecode but holds plain text, so joining the page content
  // cannot decode it.
  const std::string broken = MakePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [4 0 R 5 0 R] >>",
                                      Stream("/Filter /FlateDecode", "not deflated at all"),
                                      Stream("", "0 0 m")},
                                     "/Root 1 0 R");
  // Encryption is on, and the save must throw rather than write the page.
  EXPECT_THROW(Rewrite(broken, true), EPDFException);
}

}  // namespace
}  // namespace lockwen::pdf
