// The skeleton's own rules: numbering and layout of a save, page moves, stream data of the writer
// dictionaries, the object factory and the page tree walk on hostile trees.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

#include "lockwen/pdf/pdfdocument.h"
#include "lockwen/pdf/pdfrepository.h"

namespace lockwen::pdf {
namespace {

// A file whose objects carry the given numbers (offsets are found by the repository's scan when
// the table is off, so a plain table of the right length is enough).
std::string MakePdf(const std::vector<std::pair<int, std::string>>& objects, const std::string& trailer,
                    const char* version = "1.4") {
  std::string out = std::string("%PDF-") + version + "\n";
  std::map<int, size_t> offsets;
  for (const auto& [n, body] : objects) {
    offsets[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t xref = out.size();
  const int size = offsets.rbegin()->first + 1;
  out += "xref\n0 " + std::to_string(size) + "\n";
  char entry[32];
  for (int n = 0; n < size; ++n) {
    auto it = offsets.find(n);
    if (it == offsets.end()) std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
    else std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", it->second);
    out += entry;
  }
  return out + "trailer\n<< /Size " + std::to_string(size) + " " + trailer + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

TPDFWriteEnvironment Environment() {
  TPDFWriteEnvironment env;
  env.Now = [] { return std::time_t{1765000000}; };
  env.Random = [](unsigned char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i + 3);
  };
  return env;
}

std::string Save(TPDFDocument& d) {
  TBytes out;
  d.SaveToStream(out, false, true);
  return out;
}

const std::string kSparse = MakePdf({{5, "<< /Type /Catalog /Pages 17 0 R >>"},
                                     {17, "<< /Type /Pages /Kids [40 0 R] /Count 1 >>"},
                                     {40, "<< /Type /Page /Parent 17 0 R /MediaBox [0 0 200 100] >>"},
                                     {41, "<< /Unreferenced 1 >>"}},
                                    "/Root 5 0 R");

// Each case loads the same sparse file and saves it. The encrypted case only switches on the
// security options, so any difference in the output comes from encryption alone.
TEST(TPDFDocumentWriter, NumbersFromOneWithInformationCatalogAndEncryptionFirst) {
  struct Case {
    bool encrypt;
    std::string header, encryptEntry;
  } cases[] = {
      {false, "%PDF-1.4\r\n", ""},
      {true, "%PDF-1.4\r\n", "/Encrypt 3 0 R"},
  };
  // SCOPED_TRACE tags every failure with whether the case encrypts, because both cases run the
  // same expectations.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encrypt);
    TPDFDocument d(Environment());
    d.LoadFromStream(kSparse);
    if (c.encrypt) {
      d.SecurityOptions().FEnabled = true;
      d.SecurityOptions().FAlgorithm = 1;  // RC4 128-bit leaves the 1.4 header alone
    }
    const std::string out = Save(d);
    // rfind with position 0 can only match at the start, so this checks that the output begins
    // with the header.
    EXPECT_EQ(out.rfind(c.header, 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 7), "\r\n%%EOF");
    // The input catalog is object 5, but the output numbers from 1: information first, catalog
    // second and, when encrypting, the encryption dictionary third.
    EXPECT_NE(out.find("/Info 1 0 R"), std::string::npos);
    EXPECT_NE(out.find("/Root 2 0 R"), std::string::npos);
    EXPECT_EQ(out.find("/Encrypt") != std::string::npos, c.encrypt);
    if (c.encrypt) {
      EXPECT_NE(out.find(c.encryptEntry), std::string::npos);
    }
    // Object 41 is not reachable from /Root, so a save that starts from the catalog leaves it out.
    EXPECT_EQ(out.find("Unreferenced"), std::string::npos);
    TPDFDocumentRepository repo(out);
    repo.Load();
    // A load without recovery means the written cross-reference table and startxref agree with the
    // bytes.
    EXPECT_FALSE(repo.Recovered());
    size_t entries = 0;
    // Counting in-use entries and adding the free entry 0 must give /Size. So the output numbers
    // are dense from 1 with no gaps, unlike the 5/17/40/41 of the input.
    for (size_t at = out.find(" 00000 n\r\n"); at != std::string::npos; at = out.find(" 00000 n\r\n", at + 1)) ++entries;
    EXPECT_EQ(static_cast<int64_t>(entries) + 1, repo.Trailer()->GetInteger("Size", 0));
    EXPECT_EQ(repo.GetDictionary(2)->GetName("Type"), "Catalog");
  }
}

// A large image stream is carried from the input buffer straight into a file written in pieces:
// its bytes arrive unchanged, the offsets hold across the pieces, a document saved again keeps its
// data, and one that gives its data up on save is empty afterwards and refuses a second save
// without touching the file.
TEST(TPDFDocument, LargeStreamsReachTheFileWrittenInPieces) {
  // The fixed seed gives the same image bytes on every run. The size of 3 MiB plus 17 is not a
  // round number of pieces.
  std::mt19937 random(7);
  std::string image(3 * 1024 * 1024 + 17, '\0');
  for (char& c : image) c = static_cast<char>(random());
  // The image already has /DCTDecode, so the writer carries its bytes as they are instead of
  // compressing them again.
  const std::string input = MakePdf(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /XObject << /Im0 4 0 R >> >> >>"},
       {4, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
           "/Filter /DCTDecode /Length " + std::to_string(image.size()) + " >>\nstream\n" + image + "\nendstream"}},
      "/Root 1 0 R");
  // The process id and a random draw in the folder name keep concurrent runs apart.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("lockwen-pieces-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  const std::string target = (folder / "out.pdf").string();
  auto read = [&] {
    std::ifstream in(target, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Finding the image verbatim proves its bytes were not altered. A load without recovery proves
  // the offsets are right across the pieces.
  auto checkOutput = [&](const std::string& out) {
    EXPECT_NE(out.find(image), std::string::npos);
    TPDFDocumentRepository repo(out);
    repo.Load();
    EXPECT_FALSE(repo.Recovered());
  };

  TPDFDocument kept(Environment());
  kept.LoadFromStream(input);
  kept.SaveToFile(target, false, true);
  const std::string first = read();
  checkOutput(first);
  // Saving again to memory must reproduce the file byte for byte. This shows the first save kept
  // the data, and the fixed environment makes the output repeatable.
  EXPECT_EQ(Save(kept), first);

  TPDFDocument once(Environment());
  once.LoadFromStream(input);
  once.ReleaseDataOnSave = true;
  once.SaveToFile(target, false, true);
  checkOutput(read());
  // With ReleaseDataOnSave the document holds no pages after the save.
  EXPECT_EQ(once.PageCount(), 0u);
  // The marker content lets the test see whether the failing save below touches the file.
  std::ofstream(target, std::ios::binary) << "old";
  EXPECT_THROW(once.SaveToFile(target, false, true), EPDFException);
  EXPECT_EQ(read(), "old");
  // Only out.pdf may remain in the folder, so neither the piecewise write nor the refused save
  // leaves another file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  std::filesystem::remove_all(folder);
}

// Five pages, objects 3 to 7, are identified by their input object numbers through Number(). The
// /Rotate values only make the pages differ.
TEST(TPDFPageList, MovesAsTheIndexesSay) {
  std::vector<std::pair<int, std::string>> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] >>"}};
  for (int n = 3; n <= 7; ++n) objects.push_back({n, "<< /Type /Page /Parent 2 0 R /Rotate " + std::to_string(90 * (n - 3) % 360) + " >>"});
  const std::string pdf = MakePdf(objects, "/Root 1 0 R");
  // Out-of-range indexes go to the ends: 99 goes to the last place, and -5 and -2 go to the first.
  // With several sources they are taken out and inserted in the given order. For {3, 0} to 4,
  // taking 6 and 3 out leaves 4,5,7, and inserting 6,3 at the end gives 4,5,7,6,3. An empty list
  // changes nothing.
  struct Case {
    std::vector<int> from;
    int to;
    std::vector<int> order;  // page numbers 3..7 after the move
  } cases[] = {
      {{0}, 99, {4, 5, 6, 7, 3}}, {{4}, -5, {7, 3, 4, 5, 6}}, {{-2}, 2, {4, 5, 3, 6, 7}},
      {{0, 2}, 1, {4, 3, 5, 6, 7}}, {{3, 0}, 4, {4, 5, 7, 6, 3}}, {{}, 0, {3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    TPDFDocument d;
    d.LoadFromStream(pdf);
    ASSERT_EQ(d.PageCount(), 5u);
    // A single index uses the scalar overload and any other count uses the list overload, so both
    // are exercised.
    if (c.from.size() == 1) d.Pages().Move(c.from[0], c.to);
    else d.Pages().Move(c.from, c.to);
    std::vector<int> order;
    for (size_t i = 0; i < d.PageCount(); ++i) order.push_back(d.PageInfo(i)->Number());
    EXPECT_EQ(order, c.order) << c.to;
  }
}

TEST(TPDFDocumentSkeleton, HostilePageTreesEndOrFailButNeverRunAway) {
  std::string deep = "<< /Type /Page >>";
  std::vector<std::pair<int, std::string>> chain = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
  // Nodes 2 to 399 each have one kid, the next node, and the only page sits at the bottom. The
  // expected outcome is a failed load rather than an unbounded descent.
  for (int n = 2; n < 400; ++n) chain.push_back({n, "<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] >>"});
  chain.push_back({400, deep});
  // In the first case node 2 lists itself and page 3 twice, and node 4 points back to 2 and to
  // missing object 99. One page is still expected: cycles are cut, repeats count once and the
  // missing object is skipped.
  struct Case {
    std::string pdf;
    size_t pages;  // 0: the load fails
  } cases[] = {
      {MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R 3 0 R] >>"},
                {3, "<< /Type /Page >>"},
                {4, "<< /Type /Pages /Kids [2 0 R 99 0 R 3 0 R] >>"}},
               "/Root 1 0 R"),
       1},
      {MakePdf(chain, "/Root 1 0 R"), 0},
  };
  for (const auto& c : cases) {
    TPDFDocument d;
    // A page count of 0 marks a case where the load must throw and leave the document with no
    // pages.
    if (c.pages == 0) {
      EXPECT_THROW(d.LoadFromStream(c.pdf), EPDFException);
      EXPECT_EQ(d.PageCount(), 0u);
    } else {
      d.LoadFromStream(c.pdf);
      EXPECT_EQ(d.PageCount(), c.pages);
    }
  }
}

TEST(TPDFWriterHelper, StreamDataIsCompressedOnceAndLengthIsWhatIsWritten) {
  TPDFWriterHelper helper;
  auto plain = helper.CreateDictionary();
  // Data without a filter is Flate-compressed and gets /Filter added. 1000 equal bytes shrink
  // below 100.
  plain->SetStreamData(std::string(1000, 'x'));
  EXPECT_EQ(plain->GetName("Filter"), "FlateDecode");
  // /Length follows the stored, compressed size, not the 1000 bytes that were passed in.
  EXPECT_EQ(plain->GetInteger("Length", 0), static_cast<int64_t>(plain->StreamData().size()));
  EXPECT_LT(plain->StreamData().size(), 100u);
  auto filtered = helper.CreateDictionary();
  // An existing filter makes the data be stored unchanged, with /Length 1000.
  filtered->AddName("Filter", "DCTDecode");
  filtered->SetStreamData(std::string(1000, 'x'));
  EXPECT_EQ(filtered->StreamData(), std::string(1000, 'x'));
  EXPECT_EQ(filtered->GetInteger("Length", 0), 1000);
  // No object has a raw write: it needs the context of a save.
  TPDFWriter w;
  TPDFResources resources(nullptr);
  EXPECT_THROW(static_cast<const TPDFBase&>(resources).Write(w), EPDFException);
}

TEST(TPDFObjectFactory, FirstRegistrationWinsAndUnknownTypesGiveNone) {
  // The skeleton classes are registered first, so the later "Page" registration is ignored and the
  // factory still makes TPDFPageData.
  RegisterSkeletonClasses();
  auto& f = TPDFObjectFactory::Instance();
  f.RegisterClass("Page", [](TPDFObject*) -> TPDFObject* { return new TPDFResources(nullptr); });
  PObject made(f.GetObjectClass("Page")(nullptr));
  EXPECT_NE(dynamic_cast<TPDFPageData*>(made.get()), nullptr);
  // For an unregistered type the factory returns an empty function.
  EXPECT_FALSE(f.GetObjectClass("NoSuchType"));

  // Objects are numbered in registration order from 1. Registering one again returns its number
  // and does not add it to the list a second time.
  TPDFWriteObjectList list;
  TPDFDocumentWritingContext context(list);
  PObject a(new TPDFResources(nullptr)), b(new TPDFResources(nullptr));
  EXPECT_EQ(context.RegisterObject(a.get()), 1);
  EXPECT_EQ(context.RegisterObject(b.get()), 2);
  EXPECT_EQ(context.RegisterObject(a.get()), 1);
  EXPECT_EQ(list.GetCount(), 2u);
}

}  // namespace
}  // namespace lockwen::pdf
