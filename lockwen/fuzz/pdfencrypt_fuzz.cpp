// libFuzzer target: a whole document loaded and encrypted end to end, as the e-mail run does with a
// payslip, and what was written read back with the user password. The clock and the random bytes are
// fixed, so a finding replays exactly; the input's length picks the cipher, so every one is reached.
//
// Findings besides the sanitizers' own: an exception that is a programming error (std::logic_error:
// out_of_range, length_error ...) rather than a refusal, and an output that does not read back as an
// intact encrypted document with pages.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "lockwen/pdf/pdfdocument.h"
#include "lockwen/pdf/pdfrepository.h"

using namespace lockwen::pdf;

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

void CheckReadsBack(const std::string& output) {
  TPDFDocumentRepository repo(output);
  try {
    repo.Load();
    if (repo.Recovered()) Finding("our output needed recovery");
    const auto info = OpenDocumentEncryption(repo, "user");
    if (!info) Finding("our output is not encrypted");
    if (repo.Pages().empty()) Finding("our output has no pages");
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "reading back: %s\n", e.what());
    Finding("our output does not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  TPDFEncryptOptions options;
  options.UserPassword = u"user";
  options.OwnerPassword = u"owner";
  options.Algorithm = static_cast<uint8_t>(size % 4);
  options.Permissions = static_cast<uint8_t>(0xFF - (size % 3));
  TPDFWriteEnvironment env;
  env.Now = [] { return std::time_t{1765843200}; };
  env.Random = [](unsigned char* b, size_t n) { std::memset(b, 0x5A, n); };
  std::string output;
  try {
    output = EncryptPdf(input, options, env);
  } catch (const std::runtime_error&) {
    return 0;  // EPDFException and the security handler's errors: a refusal with a message
  } catch (const std::bad_alloc&) {
    return 0;  // the run's -rss_limit_mb and -malloc_limit_mb catch real growth
  }
  CheckReadsBack(output);
  return 0;
}
