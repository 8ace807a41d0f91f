// The library and the corpus as outside tools see them: nm, valgrind, qpdf and poppler.
#include <gtest/gtest.h>

#include "lockwen/tests/shellrun.h"


#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// VB_TEST_DIR is pasted before a string literal, so it must expand to a string literal itself. The
// corpus and the oracle script are found under it.
const std::string kCorpus = VB_TEST_DIR "/tests/corpus";
const std::string kOracle = VB_TEST_DIR "/tests/pdf_oracle.sh";

using lockwen_test::Shell;
using lockwen_test::Quote;
using lockwen_test::ShellRun;

// One manifest line holds the file name, the producer, a comma-separated feature list, the
// expected page count ("-" for a file qpdf cannot read) and the user password (empty for none).
struct Entry {
  std::string file, producer, features, pages, password;
  // Matches whole comma-separated items, so a feature name never matches a longer one that
  // contains it.
  bool Has(const std::string& feature) const {
    std::stringstream s(features);
    std::string f;
    while (std::getline(s, f, ','))
      if (f == feature) return true;
    return false;
  }
};

std::vector<Entry> Manifest() {
  std::vector<Entry> entries;
  // A missing manifest yields no entries, and ManifestMatchesTheFilesAndQpdf then fails its
  // minimum of 20.
  std::ifstream in(kCorpus + "/MANIFEST.tsv");
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with # are skipped as comments.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream s(line);
    std::string col;
    while (std::getline(s, col, '\t')) cols.push_back(col);
    // Short lines are padded with empty columns, so a line without a password column reads as
    // password-free; extra columns are dropped.
    cols.resize(5);
    entries.push_back({cols[0], cols[1], cols[2], cols[3], cols[4]});
  }
  return entries;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LockwenLibrary, ExportsOnlyTheFactory) {
  // Lists the defined dynamic symbols and keeps the third column, the name. The whole output must
  // be exactly the factory's name.
  const ShellRun r = Shell("nm -D --defined-only " + Quote(LOCKWEN_LIBRARY) + " | awk '{print $3}'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "CreateLockwen\n");
}

TEST(LockwenLibrary, NeedsOnlyZlibCryptoAndTheRuntime) {
  // Extracts the bracketed library names of the NEEDED entries. Each must start with an allowed
  // prefix, so version suffixes such as .so.1 pass.
  const ShellRun r = Shell("readelf -d " + Quote(LOCKWEN_LIBRARY) + " | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p'");
  ASSERT_EQ(r.status, 0) << r.output;
  std::stringstream s(r.output);
  std::string lib;
  while (std::getline(s, lib)) {
    const bool allowed = lib.rfind("libz.so", 0) == 0 || lib.rfind("libcrypto.so", 0) == 0 ||
                         lib.rfind("libstdc++.so", 0) == 0 || lib.rfind("libm.so", 0) == 0 ||
                         lib.rfind("libgcc_s.so", 0) == 0 || lib.rfind("libc.so", 0) == 0;
    EXPECT_TRUE(allowed) << lib;
  }
}

// The tool creates the object, sets every option, runs a stream and a file call and releases: any
// reference left over or freed twice is a valgrind error.
TEST(LockwenLibrary, ReferenceCountingIsCleanUnderValgrind) {
  char pattern[] = "/tmp/lockwen_vg_XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  // The empty mode runs file to file, and "--streams" runs through the stream variants. -p 253 is
  // 0xFD, which clears bit 1, the high-resolution print permission.
  for (const char* mode : {"", "--streams"}) {
    const ShellRun r = Shell("valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=99 " +
                        Quote(LOCKWEN_TOOL) + " " + mode + " -u titok -o tulaj -a rc128 -p 253 " +
                        Quote(kCorpus + "/gs_text.pdf") + " " + Quote((dir / "out.pdf").string()));
    // 99 is the exit code that --error-exitcode gives valgrind errors. Status 2 is rejected as
    // well.
    EXPECT_NE(r.status, 99) << r.output;
    EXPECT_NE(r.status, 2) << r.output;
  }
  fs::remove_all(dir);
}

// Inputs the fuzzer found: each may be refused, but nothing of it may be left allocated.
TEST(LockwenLibrary, FuzzFoundInputsLeaveNothingAllocated) {
  char pattern[] = "/tmp/lockwen_vg_XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  for (const auto& entry : fs::directory_iterator(VB_TEST_DIR "/tests/fuzzfound")) {
    SCOPED_TRACE(entry.path().filename().string());
    const ShellRun r = Shell("valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=99 " +
                             Quote(LOCKWEN_TOOL) + " -u titok -o tulaj -a rc128 -p 253 " +
                             Quote(entry.path().string()) + " " + Quote((dir / "out.pdf").string()));
    // Unlike the test above, any status other than 99 passes, because the tool may refuse these
    // inputs.
    EXPECT_NE(r.status, 99) << r.output;
  }
  fs::remove_all(dir);
}

TEST(LockwenCorpus, ManifestMatchesTheFilesAndQpdf) {
  const auto entries = Manifest();
  // The corpus must keep at least 20 files and, at the end, stay under 512 KiB in total.
  ASSERT_GE(entries.size(), 20u);
  uintmax_t total = 0;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.file);
    const std::string path = kCorpus + "/" + e.file;
    ASSERT_TRUE(fs::exists(path));
    total += fs::file_size(path);
    // Every qpdf call gets the manifest password, which is empty for plain files.
    const std::string pw = " --password=" + Quote(e.password) + " ";
    const ShellRun pages = Shell("qpdf" + pw + "--show-npages " + Quote(path));
    if (e.pages == "-") {
      // qpdf exits with 2 on errors, so a file the manifest marks "-" must make it fail.
      EXPECT_EQ(pages.status, 2) << "qpdf reads a file the manifest calls unreadable";
    } else {
      EXPECT_NE(pages.status, 2) << pages.output;
      EXPECT_NE(pages.output.find(e.pages + "\n"), std::string::npos) << pages.output;
    }
    const std::string data = Slurp(path);
    // Each listed feature is confirmed by a byte pattern in the file or by an outside tool.
    if (e.Has("classic-xref")) { EXPECT_NE(data.find("\nxref"), std::string::npos); }
    if (e.Has("xref-stream")) { EXPECT_NE(data.find("/Type /XRef"), std::string::npos); }
    if (e.Has("object-streams")) { EXPECT_NE(data.find("/ObjStm"), std::string::npos); }
    if (e.Has("linearized")) { EXPECT_EQ(Shell("qpdf --check-linearization " + Quote(path)).status, 0); }
    if (e.Has("incremental")) {
      EXPECT_NE(data.find("/Prev"), std::string::npos);
      // An incremental file carries more than one %%EOF, so the first and the last found must
      // differ.
      EXPECT_NE(data.find("%%EOF"), data.rfind("%%EOF"));
    }
    // rfind(x, 0) is a starts-with test, so a garbage-header file must not begin with %PDF-.
    if (e.Has("garbage-header")) { EXPECT_NE(data.rfind("%PDF-", 0), 0u); }
    if (e.Has("damaged")) { EXPECT_NE(Shell("qpdf --check " + Quote(path)).output.find("damaged"), std::string::npos); }
    if (e.Has("image")) {
      const std::string list = Shell("pdfimages -list " + Quote(path)).output;
      // pdfimages -list prints two header lines, so at least three lines means at least one image.
      EXPECT_GE(std::count(list.begin(), list.end(), '\n'), 3);
    }
    if (e.Has("text")) {
      const ShellRun text = Shell("pdftotext -upw " + Quote(e.password) + " " + Quote(path) + " - 2>/dev/null");
      EXPECT_NE(text.output.find_first_not_of(" \n\f"), std::string::npos) << "no text";
    }
    // For each revision 2 to 6 the manifest names, qpdf, opening with "owner", must report it.
    // --requires-password then exits 0 when a password is needed and 3 when not.
    for (int r = 2; r <= 6; ++r) {
      if (!e.Has("encrypted-r" + std::to_string(r))) continue;
      const ShellRun enc = Shell("qpdf --password=owner --show-encryption " + Quote(path));
      EXPECT_NE(enc.output.find("R = " + std::to_string(r) + "\n"), std::string::npos) << enc.output;
      const int needs = Shell("qpdf --requires-password " + Quote(path)).status;
      EXPECT_EQ(needs, e.Has("user-password") ? 0 : 3);
    }
  }
  EXPECT_LT(total, 512u * 1024u);
}

// The oracle itself: qpdf's own encrypted copies pass it, and the plain file and a wrong method fail.
TEST(LockwenOracle, AcceptsQpdfEncryptionAndRejectsWhatIsNot) {
  // Each case passes the oracle its options, the plain source, a candidate encrypted file and the
  // user password. 0 means accepted and 1 rejected.
  const std::string plain = Quote(kCorpus + "/gs_text.pdf");
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"--method=AESv3 --owner=owner " + plain + " " + Quote(kCorpus + "/qpdf_r6_userpw.pdf") + " user", 0},
      {"--method=RC4 " + plain + " " + Quote(kCorpus + "/qpdf_r3_ownerpw.pdf") + " ''", 0},
      {"--method=AESv2 '--expect=R = 4' " + plain + " " + Quote(kCorpus + "/qpdf_r4_userpw.pdf") + " user", 0},
      {plain + " " + plain + " ''", 1},
      {"--method=RC4 " + plain + " " + Quote(kCorpus + "/qpdf_r6_userpw.pdf") + " user", 1},
      {plain + " " + Quote(kCorpus + "/qpdf_r6_userpw.pdf") + " wrong", 1},
      {plain + " " + Quote(kCorpus + "/cairo_drawing.pdf") + " ''", 1},
  };
  for (const auto& c : cases) {
    const ShellRun r = Shell("bash " + Quote(kOracle) + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
  }
}

}  // namespace

#if LOCKWEN_HAVE_CRYPTO
namespace {

struct TempFolder {
  fs::path path;
  TempFolder() {
    char pattern[] = "/tmp/lockwen_e2e_XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Runs the built tool with its options, input and output; the exit status and output come back in
// ShellRun.
ShellRun Encrypt(const std::string& options, const std::string& in, const std::string& out) {
  return Shell(Quote(LOCKWEN_TOOL) + " " + options + " " + Quote(in) + " " + Quote(out));
}

ShellRun Oracle(const std::string& options, const std::string& in, const std::string& out, const std::string& pw) {
  return Shell("bash " + Quote(kOracle) + " " + options + " " + Quote(in) + " " + Quote(out) + " " + Quote(pw));
}

// Every corpus file that opens without a password comes out protected, as qpdf and poppler see it.
TEST(LockwenEndToEnd, EveryReadableCorpusFilePassesTheOracle) {
  TempFolder dir;
  int done = 0;
  for (const auto& e : Manifest()) {
    // Files that need a password are skipped, since the library refuses inputs the empty password
    // does not open.
    if (!e.password.empty()) continue;
    SCOPED_TRACE(e.file);
    const std::string in = kCorpus + "/" + e.file, out = dir / e.file;
    const ShellRun run = Encrypt("-u titok -o tulaj", in, out);
    ASSERT_EQ(run.status, 0) << run.output;
    if (e.pages == "-") {
      // qpdf cannot read the input, so there is nothing to compare with; what we wrote must be sound.
      EXPECT_EQ(Shell("qpdf --password=titok --check " + Quote(out)).status, 0);
      continue;
    }
    const ShellRun oracle = Oracle("--method=AESv3 --owner=tulaj", in, out, "titok");
    EXPECT_EQ(oracle.status, 0) << oracle.output;
    ++done;
  }
  // At least 15 readable files must have reached the oracle comparison, so a manifest full of "-"
  // entries cannot pass quietly.
  EXPECT_GE(done, 15);
}

TEST(LockwenEndToEnd, AlgorithmsPermissionsAndPasswordsAreTheOnesAsked) {
  TempFolder dir;
  const std::string in = kCorpus + "/qpdf_objstm.pdf", out = dir / "out.pdf";
  struct Case {
    std::string tool, oracle, password;
  } cases[] = {
      {"-u titok -a rc128", "--method=RC4 '--expect=R = 3'", "titok"},
      {"-u titok -a rc40", "--method=RC4 '--expect=R = 2'", "titok"},
      {"-u titok -o tulaj -a rc128", "--method=RC4 --owner=tulaj", "titok"},
      {"-u '' -o tulaj", "--method=AESv3 --owner=tulaj", ""},
      {"-u titok -p 254",
       "'--expect=print low resolution: not allowed' '--expect=print high resolution: not allowed' "
       "'--expect=extract for any purpose: allowed'",
       "titok"},
      {"-u titok -p 251", "'--expect=extract for any purpose: not allowed' '--expect=print low resolution: allowed'",
       "titok"},
      {"-u 'Árvíztűrő 1990'", "--method=AESv3", "Árvíztűrő 1990"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ASSERT_EQ(Encrypt(c.tool, in, out).status, 0);
    const ShellRun oracle = Oracle(c.oracle, in, out, c.password);
    EXPECT_EQ(oracle.status, 0) << oracle.output;
  }
}

TEST(LockwenEndToEnd, InputsThatCannotBeWrittenAreRefusedAndNothingIsWritten) {
  TempFolder dir;
  // This file has an empty page tree; the next one has /SigFlags 3 in its AcroForm.
  std::ofstream(dir / "nopages.pdf") << "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
                                        "2 0 obj <</Type /Pages /Kids [] /Count 0>> endobj\n"
                                        "trailer <</Root 1 0 R>>\n%%EOF\n";
  std::ofstream(dir / "signed.pdf") << "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [] /SigFlags 3>> >> endobj\n"
                                       "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
                                       "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]>> endobj\n"
                                       "trailer <</Root 1 0 R>>\n%%EOF\n";
  struct Case {
    std::string input, message;
  } cases[] = {
      {kCorpus + "/qpdf_r6_userpw.pdf", "A PDF documentum már titkosítva van!"},
      {kCorpus + "/qpdf_r2_userpw.pdf", "A PDF documentum már titkosítva van!"},
      {dir / "nopages.pdf", "nincs oldala"},
      {dir / "signed.pdf", "digital signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string out = dir / "out.pdf";
    const ShellRun run = Encrypt("-u titok", c.input, out);
    // Status 1 is the tool's failure exit. The library's message must reach the output, and no
    // output file may appear.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(LockwenEndToEnd, SamePathIsReplacedOnlyWhenComplete) {
  TempFolder dir;
  const std::string file = dir / "payslip.pdf";
  fs::copy_file(kCorpus + "/cairo_text.pdf", file);
  const std::string original = Slurp(file);
  // A file-size limit of 2 KiB makes the write fail part-way.
  const ShellRun failed = Shell("bash -c " + Quote("ulimit -f 4; trap '' XFSZ; exec " + Quote(LOCKWEN_TOOL) +
                                                   " -u titok " + Quote(file) + " " + Quote(file)));
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_EQ(Slurp(file), original);
  // Only payslip.pdf may remain: the temporary written beside it must be gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
  // Without the limit, the same in-place call succeeds, and the result must pass the oracle
  // against the untouched corpus original.
  ASSERT_EQ(Encrypt("-u titok", file, file).status, 0);
  const ShellRun oracle = Oracle("--method=AESv3", kCorpus + "/cairo_text.pdf", file, "titok");
  EXPECT_EQ(oracle.status, 0) << oracle.output;
}

TEST(LockwenEndToEnd, StreamToStreamWritesWhatFileToFileWrites) {
  TempFolder dir;
  const std::string in = kCorpus + "/gs_text.pdf";
  ASSERT_EQ(Encrypt("-u titok -a rc128", in, dir / "file.pdf").status, 0);
  ASSERT_EQ(Encrypt("--streams -u titok -a rc128", in, dir / "stream.pdf").status, 0);
  // RC4 draws no random bytes; only the second half of the /ID and the modification time (in the
  // information and in the XMP packet) differ.
  auto normal = [&](const std::string& name) {
    // --static-id and dropping the date lines remove what legitimately differs, so the two
    // decrypted QDF texts must be identical.
    return Shell("qpdf --password=titok --decrypt --qdf --static-id " + Quote(dir / name) + " - | grep -v -e ModDate -e ModifyDate")
        .output;
  };
  const std::string a = normal("file.pdf"), b = normal("stream.pdf");
  // Guards against both commands printing nothing, which would also compare equal.
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Oracle("--method=RC4", in, dir / "stream.pdf", "titok").status, 0);
}

// Runs the tool under GNU time and gives its exit status and its peak resident memory in KiB. (A
// child started straight from this process would be charged this process's own peak.)
std::pair<int, long> EncryptMeasured(const std::string& in, const std::string& out, const std::string& report) {
  // %M is GNU time's maximum resident set size in KiB, written to the report file.
  const ShellRun run = Shell("/usr/bin/time -f %M -o " + Quote(report) + " " + Quote(LOCKWEN_TOOL) +
                             " -u titok -a aes " + Quote(in) + " " + Quote(out));
  long peak = 0;
  std::ifstream(report) >> peak;
  return {run.status, peak};
}

// Sixteen pages with an unfiltered image of 3 MiB each: the input is read where it lies and given back as it
// is written, so the tool needs far less than the file's size, and every image arrives intact.
TEST(LockwenEndToEnd, LargeImagesAreEncryptedWithoutHoldingTheFile) {
  TempFolder dir;
  const int pages = 16;
  const size_t imageSize = size_t{3} << 20;
  // A fixed seed makes the input file identical on every run.
  std::mt19937 random(7);
  std::string image(imageSize, '\0');
  for (auto& c : image) c = static_cast<char>(random());
  std::string t = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  // Objects 1 and 2 plus three per page (page, content, image): 3 + 3 × 16 = 51 entries, with
  // index 0 as the free entry.
  std::vector<size_t> offsets(3 + 3 * pages);
  auto add = [&](int n, const std::string& body) {
    offsets[n] = t.size();
    t += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  std::string kids;
  for (int p = 0; p < pages; ++p) kids += std::to_string(3 + 3 * p) + " 0 R ";
  add(1, "<</Type /Catalog /Pages 2 0 R>>");
  add(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + ">>");
  const std::string content = "q 400 0 0 400 100 200 cm /Im1 Do Q";
  for (int p = 0; p < pages; ++p) {
    const int page = 3 + 3 * p;
    // The first byte of each image is its page index, so no two images match. After the loop,
    // image holds the last page's bytes, which are saved as last.raw.
    image[0] = static_cast<char>(p);  // every image its own
    add(page, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                  " 0 R /Resources <</XObject <</Im1 " + std::to_string(page + 2) + " 0 R>>>>>>");
    add(page + 1, "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream");
    add(page + 2, "<</Type /XObject /Subtype /Image /Width 1024 /Height 1024 /ColorSpace /DeviceRGB "
                  "/BitsPerComponent 8 /Length " + std::to_string(imageSize) + ">>stream\n" +
                      image + "\nendstream");
  }
  const size_t xref = t.size();
  // Every cross-reference entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit
  // generation, a space, n, then CR LF.
  t += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f\r\n";
  char entry[32];
  for (size_t n = 1; n < offsets.size(); ++n) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offsets[n]);
    t += entry;
  }
  t += "trailer\n<</Size " + std::to_string(offsets.size()) + " /Root 1 0 R>>\nstartxref\n" + std::to_string(xref) +
       "\n%%EOF\n";
  const std::string in = dir / "images.pdf", out = dir / "images-locked.pdf";
  std::ofstream(in, std::ios::binary) << t;
  std::ofstream(dir / "last.raw", std::ios::binary) << image;

  const auto [status, peakKiB] = EncryptMeasured(in, out, dir / "peak.txt");
  ASSERT_EQ(status, 0);
  // Holding the input whole would need all of its 48 MiB.
  EXPECT_LT(peakKiB, static_cast<long>(t.size() / 2 / 1024)) << "peak " << peakKiB << " KiB";
  const ShellRun check = Shell("qpdf --check --password=titok " + Quote(out));
  EXPECT_EQ(check.status, 0) << check.output;
  // The last page's image comes back byte for byte (the objects are numbered afresh).
  const ShellRun shown = Shell("qpdf --password=titok --show-pages --with-images " + Quote(out) +
                               " | sed -n 's|^ */Im1: \\([0-9]*\\) 0 R.*|\\1|p' | tail -1");
  ASSERT_EQ(shown.status, 0) << shown.output;
  const std::string number = shown.output.substr(0, shown.output.find('\n'));
  ASSERT_FALSE(number.empty());
  // The image is unfiltered, so its decrypted raw stream data must equal last.raw byte for byte.
  const ShellRun last = Shell("qpdf --password=titok --show-object=" + number + " --raw-stream-data " + Quote(out) +
                              " | cmp - " + Quote(dir / "last.raw"));
  EXPECT_EQ(last.status, 0) << last.output;
}

}  // namespace
#endif
