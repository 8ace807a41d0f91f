/*
 * Unit tests of TLockwen through its interface. They cover default and trimmed settings, reference
 * counting and QueryInterface, and failures that return false with their text while leaving the
 * output file as it was. They also cover a failing caller stream, where TOleStream reads and
 * writes, and UTF-16/UTF-8 round trips. StringStream and TempDir are local fixtures, and Message
 * frees the returned error string when it leaves scope.
 */
#include "lockwen/lockwen_impl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lockwen/common_ole.h"

namespace lockwen {
namespace {

namespace fs = std::filesystem;

// Owns a string returned through the errorMessage out-parameter and frees it with free(), as the
// boundary requires.
struct Message {
  WideChar* text = nullptr;
  ~Message() { std::free(text); }
  std::string str() const { return Utf16ToUtf8(text ? std::u16string(text) : std::u16string()); }
};

// A caller stream over a string, with a switch that makes every call fail.
class StringStream final : public ILockwenStream {
 public:
  std::string data;
  size_t pos = 0;
  bool failing = false;
  // Starts at 1 for the test's own reference. Release never deletes, so the tests can check that
  // the count came back to 1.
  int refs = 1;
  HResult QueryInterface(const TGuid&, void** object) override {
    *object = nullptr;
    return E_NoInterface;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  HResult Read(void* buffer, uint32_t count, uint32_t* bytesRead) override {
    if (failing) return E_Fail;
    const size_t n = std::min<size_t>(count, data.size() - pos);
    data.copy(static_cast<char*>(buffer), n, pos);
    pos += n;
    *bytesRead = static_cast<uint32_t>(n);
    return S_Ok;
  }
  HResult Write(const void* buffer, uint32_t count, uint32_t* written) override {
    if (failing) return E_Fail;
    // Overwrites up to count bytes from pos and appends the rest: data "abcdef" at pos 2 with "XY"
    // gives "abXYef".
    data.replace(pos, std::min<size_t>(count, data.size() - pos), static_cast<const char*>(buffer), count);
    pos += count;
    *written = count;
    return S_Ok;
  }
  HResult Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) override {
    if (failing) return E_Fail;
    // Origin 0 is the start, 1 is the current position, and any other value is the end.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(pos) : static_cast<int64_t>(data.size());
    pos = static_cast<size_t>(base + offset);
    if (newPosition) *newPosition = pos;
    return S_Ok;
  }
};

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/lockwen_impl_XXXXXX";
    // mkdtemp fills in pattern, and path_ copies it before pattern leaves scope.
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TLockwen, DefaultsAndTrimmedSettings) {
  ILockwen* lw = new TLockwen();
  EXPECT_EQ(lw->GetAlgorithm(), eatAES);
  EXPECT_EQ(lw->GetPermissions(), AllPermissions);
  WideChar* empty = lw->GetOwnerPassword();
  EXPECT_EQ(std::u16string(empty), u"");
  std::free(empty);
  lw->SetUserPassword(u"\t 1234 5678 \r\n");
  lw->SetOwnerPassword(nullptr);
  WideChar* user = lw->GetUserPassword();
  EXPECT_EQ(std::u16string(user), u"1234 5678");
  std::free(user);
  lw->SetAlgorithm(static_cast<TEncryptionAlgorithmType>(7));  // stored without a range check
  EXPECT_EQ(lw->GetAlgorithm(), 7);
  lw->SetPermissions(0x05);
  EXPECT_EQ(lw->GetPermissions(), 0x05);
  lw->Release();
}

TEST(TLockwen, ReferenceCountingAndInterfaces) {
  const int before = TLockwen::LiveObjects();
  ILockwen* lw = new TLockwen();
  EXPECT_EQ(TLockwen::LiveObjects(), before + 1);
  void* again = nullptr;
  ASSERT_EQ(lw->QueryInterface(IID_ILockwen, &again), S_Ok);
  EXPECT_EQ(again, lw);
  void* none = &again;
  // none starts non-null, so the test can see that a refused QueryInterface clears it.
  EXPECT_EQ(lw->QueryInterface(IID_ILockwenStream, &none), E_NoInterface);
  EXPECT_EQ(none, nullptr);
  // QueryInterface added a reference, so the first Release leaves 1 and the object stays alive.
  EXPECT_EQ(lw->Release(), 1u);
  EXPECT_EQ(TLockwen::LiveObjects(), before + 1);
  EXPECT_EQ(lw->Release(), 0u);
  EXPECT_EQ(TLockwen::LiveObjects(), before);
}

TEST(TLockwen, FailuresComeBackAsFalseWithTheirTextAndLeaveTheOutputAlone) {
  TempDir dir;
  const fs::path out = dir / "out.pdf";
  std::ofstream(out) << "earlier file";
  std::ofstream(dir / "junk.pdf") << "this is not a PDF at all";
  ILockwen* lw = new TLockwen();
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {(dir / "missing.pdf").string(), "Cannot open file"},
      {(dir / "junk.pdf").string(), "The document format is not recognized as valid PDF."},
  };
  for (const auto& c : cases) {
    Message message;
    EXPECT_FALSE(lw->Encrypt(Utf8ToUtf16(c.input).c_str(), Utf8ToUtf16(out.string()).c_str(), &message.text));
    EXPECT_NE(message.str().find(c.expected), std::string::npos) << message.str();
    EXPECT_EQ(Slurp(out), "earlier file");
  }
  // Nothing but the target is left in the folder: no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 2);
  lw->Release();
}

TEST(TLockwen, FailingCallerStreamGivesTheOleTextAndKeepsItsReferences) {
  StringStream in, out;
  in.data = "%PDF-1.4 whatever";
  in.failing = true;
  ILockwen* lw = new TLockwen();
  Message message;
  EXPECT_FALSE(lw->Encrypt(&in, &out, &message.text));
  // E_Fail is 0x80004005, so the message carries the stream's own code rather than a PDF error.
  EXPECT_EQ(message.str(), "OLE error 80004005");
  EXPECT_EQ(in.refs, 1);
  EXPECT_EQ(out.refs, 1);
  EXPECT_TRUE(out.data.empty());
  lw->Release();
}

TEST(TOleStream, ReadsFromTheStartAndWritesAtThePosition) {
  StringStream s;
  s.data = "abcdef";
  // pos is 4 before construction, yet ReadAll still returns all six bytes; after "XY" is written
  // at pos 2, pos ends at 4.
  s.pos = 4;
  {
    TOleStream ole(&s);
    // TOleStream holds its own reference for its lifetime and gives it back at the closing brace.
    EXPECT_EQ(s.refs, 2);
    EXPECT_EQ(ole.ReadAll(), "abcdef");
    s.pos = 2;
    ole.WriteAll("XY");
  }
  EXPECT_EQ(s.refs, 1);
  EXPECT_EQ(s.data, "abXYef");
  EXPECT_EQ(s.pos, 4u);
}

TEST(LockwenText, Utf16AndUtf8RoundTripHungarian) {
  // The last character lies outside the BMP, so the surrogate-pair paths of both conversions run.
  // The letter ő is U+0151: 0xC0|(0x151>>6) = C5, then 0x80|(0x151&0x3F) = 91.
  const std::u16string text = u"Árvíztűrő tükörfúrógép \U0001F512";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(Utf16ToUtf8(u"ő"), "\xC5\x91");
}

}  // namespace
}  // namespace lockwen
