// The corpus as qpdf reads it: page counts, every object qpdf lists, every stream's decoded bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "lockwen/pdf/pdfdocument.h"
#include "lockwen/pdf/pdfrepository.h"

namespace lockwen::pdf {
namespace {

// The corpus directory under the VB_TEST_DIR macro; its MANIFEST.tsv lists the files.
const std::string kCorpus = VB_TEST_DIR "/tests/corpus";

// Runs the command through the shell and returns everything it wrote to standard output, read in
// 64 KiB chunks; callers send stderr to /dev/null themselves.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  std::array<char, 65536> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  ::pclose(p);
  return out;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Entry {
  std::string file, features, pages;
};

// One entry per tab-separated line; empty lines and lines starting with # are skipped, and the
// second column is read and dropped.
std::vector<Entry> Manifest() {
  std::vector<Entry> out;
  std::ifstream in(kCorpus + "/MANIFEST.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream s(line);
    std::string file, producer, features, pages;
    std::getline(s, file, '\t');
    std::getline(s, producer, '\t');
    std::getline(s, features, '\t');
    std::getline(s, pages, '\t');
    out.push_back({file, features, pages});
  }
  return out;
}

// Encrypted files need the security handler, which has tests of its own against the same corpus.
TEST(TPDFDocumentRepositoryCorpus, PagesObjectsAndStreamsAsQpdfSeesThem) {
  int files = 0, streams = 0;
  for (const auto& e : Manifest()) {
    if (e.features.find("encrypted") != std::string::npos) continue;
    SCOPED_TRACE(e.file);
    const std::string path = kCorpus + "/" + e.file;
    TPDFDocumentRepository repo(Slurp(path));
    // A pages column of "-" marks files qpdf cannot read: for those an EPDFException is allowed,
    // and only finishing counts.
    if (e.pages == "-") {
      // qpdf gives up on this one; we may recover more, but must not crash or hang.
      try {
        repo.Load();
        repo.Pages();
      } catch (const EPDFException&) {
      }
      continue;
    }
    ASSERT_NO_THROW(repo.Load());
    EXPECT_EQ(std::to_string(repo.Pages().size()), e.pages);
    // Every object that qpdf's cross-reference listing names before a slash must be found; lines
    // containing "free" are skipped.
    std::stringstream xref(Shell("qpdf --show-xref '" + path + "' 2>/dev/null"));
    std::string line;
    while (std::getline(xref, line)) {
      const size_t slash = line.find('/');
      if (slash == std::string::npos || line.find("free") != std::string::npos) continue;
      const int32_t number = std::stoi(line.substr(0, slash));
      TPDFBase* object = repo.GetObject(number);
      ASSERT_NE(object, nullptr) << line;
      if (object->ObjectType() != otStream) continue;
      auto* stream = static_cast<TPDFStream*>(object);
      // Only streams whose filters CanDecode accepts are compared with qpdf's filtered output,
      // byte for byte.
      if (!CanDecode(*stream->Dictionary())) continue;
      const std::string theirs =
          Shell("qpdf --show-object=" + std::to_string(number) + " --filtered-stream-data '" + path + "' 2>/dev/null");
      EXPECT_EQ(repo.DecodedData(*stream), theirs) << "object " << number;
      ++streams;
    }
    ++files;
  }
  // Lower bounds so that an empty or missing corpus cannot pass.
  EXPECT_GE(files, 12);
  EXPECT_GE(streams, 50);
}

#if LOCKWEN_HAVE_CRYPTO
// The encrypted ones, opened with their user password (or none): the same streams qpdf decrypts.
TEST(TPDFDocumentRepositoryCorpus, EncryptedStreamsDecryptAsQpdfDecryptsThem) {
  int streams = 0;
  for (const auto& e : Manifest()) {
    if (e.features.find("encrypted") == std::string::npos) continue;
    SCOPED_TRACE(e.file);
    const std::string path = kCorpus + "/" + e.file;
    // Files tagged user-password open with "user", the others with an empty password.
    const std::string password = e.features.find("user-password") != std::string::npos ? "user" : "";
    TPDFDocumentRepository repo(Slurp(path));
    repo.Load();
    const auto decryption = OpenDocumentEncryption(repo, password);
    ASSERT_TRUE(decryption);
    EXPECT_EQ(std::to_string(repo.Pages().size()), e.pages);
    // Here the repository's own entries are walked rather than qpdf's listing; objects that
    // resolve to null are skipped.
    for (const auto& [number, entry] : repo.Entries()) {
      TPDFBase* object = repo.GetObject(number);
      if (!object || object->ObjectType() != otStream) continue;
      auto* stream = static_cast<TPDFStream*>(object);
      if (!CanDecode(*stream->Dictionary())) continue;
      const std::string theirs = Shell("qpdf --password='" + password + "' --show-object=" + std::to_string(number) +
                                       " --filtered-stream-data '" + path + "' 2>/dev/null");
      EXPECT_EQ(repo.DecodedData(*stream), theirs) << "object " << number;
      ++streams;
    }
    if (!password.empty()) {
      EXPECT_THROW(OpenDocumentEncryption(repo, "wrong"), EPDFException);
    }
  }
  EXPECT_GE(streams, 40);
}
#endif

}  // namespace
}  // namespace lockwen::pdf
