// Every object of every corpus file, in qpdf's uncompressed form, reads back equal after our writer.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lockwen/pdf/pdfparser.h"

namespace lockwen::pdf {
namespace {

namespace fs = std::filesystem;
// VB_TEST_DIR comes from the build. The corpus directory holds MANIFEST.tsv and the files it
// lists.
const std::string kCorpus = VB_TEST_DIR "/tests/corpus";

// Captures everything the command writes to standard output. The status is its exit code, or -1
// when it did not exit normally.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  const int s = ::pclose(p);
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every manifest row with a page count is turned by qpdf into an uncompressed, decrypted file
// without object streams, so each object has its own offset. The "offset = " lines of qpdf's
// cross-reference listing then give each object to read, write and read again.
TEST(TPDFParserCorpus, EveryObjectRoundTripsThroughTheWriter) {
  char pattern[] = "/tmp/lockwen_rt_XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  std::ifstream manifest(kCorpus + "/MANIFEST.tsv");
  std::string line;
  int files = 0, objects = 0;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream cols(line);
    std::string file, producer, features, pages, password;
    std::getline(cols, file, '\t');
    std::getline(cols, producer, '\t');
    std::getline(cols, features, '\t');
    std::getline(cols, pages, '\t');
    std::getline(cols, password, '\t');
    if (pages == "-") continue;
    SCOPED_TRACE(file);
    const fs::path qdf = dir / file;
    int status = 0;
    Shell("qpdf --password='" + password + "' --decrypt --qdf --object-streams=disable '" + kCorpus + "/" + file +
              "' '" + qdf.string() + "' 2>/dev/null",
          &status);
    // Exit status 2 is qpdf's error status; warnings (status 3) still let the file be checked.
    ASSERT_NE(status, 2);
    const std::string data = Slurp(qdf);
    std::stringstream xref(Shell("qpdf --show-xref '" + qdf.string() + "'"));
    std::string entry;
    while (std::getline(xref, entry)) {
      const size_t at = entry.find("offset = ");
      if (at == std::string::npos) continue;
      const size_t offset = std::stoul(entry.substr(at + 9));
      TPDFStructureParser first(nullptr, data);
      int32_t n = 0, g = 0;
      PBase original = first.ReadIndirectObject(offset, n, g);
      // A listing line begins "number/generation:", which must match the header that was read.
      ASSERT_EQ(std::to_string(n) + "/" + std::to_string(g), entry.substr(0, entry.find(':')));
      TPDFWriter w;
      w.BeginWriteObject(n);
      original->Write(w);
      w.EndWriteObject();
      const std::string written = w.Data();
      // The written text starts with its own object header, so the second read starts at offset 0.
      TPDFStructureParser second(nullptr, written);
      PBase again = second.ReadIndirectObject(0, n, g);
      EXPECT_TRUE(original->SameValue(*again)) << written.substr(0, 300);
      ++objects;
    }
    ++files;
  }
  // These minimum counts keep a missing corpus, or a qpdf that fails quietly, from passing as
  // success.
  EXPECT_GE(files, 20);
  EXPECT_GE(objects, 300);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lockwen::pdf
