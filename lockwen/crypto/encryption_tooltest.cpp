// The security handler against qpdf: files qpdf encrypted open here with the passwords and
// keys qpdf reports, and files encrypted here open in qpdf.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <variant>

#include "lockwen/crypto/encryption.h"
#include "lockwen/crypto/password_encoding.h"
#include "lockwen/crypto/test_bytes.h"

namespace lockwen {
namespace {

namespace fs = std::filesystem;
using test::Hex;
using test::Unhex;
using K = TPDFEncryptedDataKind;
using T = TEncryptionAlgorithmType;

// Creates a unique directory under the system temp directory, and removes it with all its contents
// on destruction; operator/ builds paths inside it.
class TTempDir {
public:
  TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "lockwen-crypto-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so pattern then holds the created
    // path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    fs::remove_all(FPath, ignored);
  }
  fs::path operator/(const std::string& AName) const { return FPath / AName; }

private:
  fs::path FPath;
};

// Wraps the argument in single quotes for the shell, turning each quote inside into '\'' (close,
// escaped quote, reopen); it's becomes 'it'\''s'.
std::string Quote(const std::string& AArgument) {
  std::string out = "'";
  for (char c : AArgument) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a tool and returns its standard output and error; AStatus gets the exit code.
std::string RunTool(const std::vector<std::string>& AArguments, int* AStatus = nullptr) {
  std::string command;
  for (const std::string& argument : AArguments) command += Quote(argument) + " ";
  // Standard error goes into the same pipe, so the tool's messages appear in the returned text.
  command += "2>&1";
  // pclose is the deleter, so the pipe is closed even if reading throws.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
  // release hands the pipe to this pclose call, so the deleter does not close it a second time.
  int status = pclose(pipe.release());
  // A tool ended by a signal reports -1.
  if (AStatus) *AStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

std::string ReadFile(const fs::path& APath) {
  // Binary mode keeps CR LF and high bytes exactly as stored.
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& APath, const std::string& ABytes) {
  // The temporary stream is flushed and closed at the end of the statement.
  std::ofstream(APath, std::ios::binary) << ABytes;
}

// ---- a small reader for the objects qpdf prints and writes --------------------------------

struct TValue;
using TDict = std::map<std::string, TValue>;
// An indirect reference written "number generation R".
struct TRef {
  int Number;
  int Generation;
};
struct TValue {
  // monostate is the default when nothing has been parsed; names and strings both use the string
  // alternative.
  std::variant<std::monostate, long long, std::string, TDict, std::vector<TValue>, TRef, bool> V;
  // Tells a name such as /StdCF apart from a string with the same text.
  bool IsName = false;
  // Each accessor throws std::bad_variant_access when the value holds another type.
  long long Int() const { return std::get<long long>(V); }
  const std::string& Str() const { return std::get<std::string>(V); }
  const TDict& Dict() const { return std::get<TDict>(V); }
};

// Recursive-descent reader for dictionaries, arrays, hex and literal strings, names, booleans,
// integers and references. It keeps a string_view, so the text must outlive the reader.
class TObjectReader {
public:
  explicit TObjectReader(std::string_view AText) : FText(AText) {}

  // Skips whitespace, parses one value at FAt and leaves FAt just after it, so repeated calls walk
  // a sequence of values.
  TValue Read() {
    SkipSpace();
    char c = FText[FAt];
    // "<<" is tested before a single '<', so a dictionary is never taken for a hex string.
    if (FText.substr(FAt, 2) == "<<") {
      FAt += 2;
      TDict dict;
      for (SkipSpace(); FText.substr(FAt, 2) != ">>"; SkipSpace()) {
        // Keys are read as values; Str() accepts them because names are held as strings.
        std::string key = Read().Str();
        dict[key] = Read();
      }
      FAt += 2;
      return TValue{dict};
    }
    if (c == '<') {
      std::size_t end = FText.find('>', FAt);
      // The hex digits between '<' and the next '>' are turned into bytes with Unhex.
      std::string bytes = Unhex(FText.substr(FAt + 1, end - FAt - 1));
      FAt = end + 1;
      return TValue{bytes};
    }
    if (c == '(') return TValue{ReadLiteral()};
    if (c == '/') {
      std::size_t start = ++FAt;
      while (FAt < FText.size() && !IsDelimiter(FText[FAt])) ++FAt;
      // A name runs up to the next whitespace or delimiter; no escapes in it are decoded.
      TValue name{std::string(FText.substr(start, FAt - start))};
      name.IsName = true;
      return name;
    }
    if (c == '[') {
      ++FAt;
      std::vector<TValue> items;
      for (SkipSpace(); FText[FAt] != ']'; SkipSpace()) items.push_back(Read());
      ++FAt;
      return TValue{items};
    }
    std::size_t start = FAt;
    while (FAt < FText.size() && !IsDelimiter(FText[FAt])) ++FAt;
    std::string word(FText.substr(start, FAt - start));
    // Any other word is either true, false or an integer read with stoll.
    if (word == "true" || word == "false") return TValue{word == "true"};
    long long number = std::stoll(word);
    // "n g R" is a reference.
    std::size_t save = FAt;
    SkipSpace();
    std::size_t g = FAt;
    while (FAt < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FAt]))) ++FAt;
    if (FAt > g) {
      int generation = std::stoi(std::string(FText.substr(g, FAt - g)));
      SkipSpace();
      if (FAt < FText.size() && FText[FAt] == 'R') {
        ++FAt;
        return TValue{TRef{static_cast<int>(number), generation}};
      }
    }
    FAt = save;
    return TValue{number};
  }

private:
  // Whitespace and these seven characters end a name or a bare word.
  static bool IsDelimiter(char c) { return std::isspace(static_cast<unsigned char>(c)) || std::strchr("/<>[]()", c); }
  void SkipSpace() {
    while (FAt < FText.size() && std::isspace(static_cast<unsigned char>(FText[FAt]))) ++FAt;
  }
  // Collects a literal string, keeping balanced unescaped parentheses in it and ending at the ')'
  // that closes depth zero.
  std::string ReadLiteral() {
    std::string out;
    int depth = 0;
    for (++FAt;; ++FAt) {
      char c = FText[FAt];
      if (c == '\\') {
        char e = FText[++FAt];
        if (e >= '0' && e <= '7') {
          int value = 0;
          // Reads up to three octal digits, then steps back one because the outer loop advances
          // FAt again.
          for (int k = 0; k < 3 && FText[FAt] >= '0' && FText[FAt] <= '7'; ++k) value = value * 8 + (FText[FAt++] - '0');
          --FAt;
          out.push_back(static_cast<char>(value));
        } else if (e == '\r' || e == '\n') {
          if (e == '\r' && FText[FAt + 1] == '\n') ++FAt;
        } else {
          // The five letter escapes map to control characters; any other escaped character, such
          // as ( or \, stands for itself.
          const char* from = "nrtbf";
          const char* to = "\n\r\t\b\f";
          const char* hit = std::strchr(from, e);
          out.push_back(hit ? to[hit - from] : e);
        }
      } else if (c == '(') {
        ++depth;
        out.push_back(c);
      } else if (c == ')') {
        // The test uses depth before the decrement: at depth zero this ')' ends the string,
        // otherwise it closes a nested one and is kept.
        if (depth-- == 0) break;
        out.push_back(c);
      } else {
        out.push_back(c);
      }
    }
    // Steps past the closing parenthesis.
    ++FAt;
    return out;
  }

  std::string_view FText;
  std::size_t FAt = 0;
};

// Parses the first value in a piece of text, such as the trailer qpdf prints with --show-object.
TValue ParseObject(std::string_view AText) { return TObjectReader(AText).Read(); }

// The raw object as it stands in the file, and for a stream its stored bytes.
struct TRawObject {
  TValue Dictionary;
  std::string StreamData;
};

// Looks for "N 0 obj" at the start of a line, so object 4 never matches "14 0 obj". It parses the
// value after that header, and for a dictionary with "stream" before "endobj" it takes Length
// bytes after the keyword.
TRawObject RawObject(const std::string& AFile, int ANumber) {
  const std::string header = std::to_string(ANumber) + " 0 obj";
  std::size_t at = AFile.find("\n" + header);
  if (at == std::string::npos) throw std::runtime_error("object not found: " + header);
  // The extra 1 skips the newline matched before the header.
  at += header.size() + 1;
  TObjectReader reader(std::string_view(AFile).substr(at));
  TRawObject raw;
  raw.Dictionary = reader.Read();
  std::size_t stream = AFile.find("stream", at);
  std::size_t end = AFile.find("endobj", at);
  if (stream < end && std::holds_alternative<TDict>(raw.Dictionary.V)) {
    stream += 6;
    // The end-of-line after the stream keyword, whether LF or CR LF, is skipped.
    if (AFile[stream] == '\r') ++stream;
    if (AFile[stream] == '\n') ++stream;
    // Length must be a direct integer; Int() throws if it is a reference.
    raw.StreamData = AFile.substr(stream, static_cast<std::size_t>(raw.Dictionary.Dict().at("Length").Int()));
  }
  return raw;
}

// Copies the parsed entries into the handler's dictionary. Missing integers become
// kInvalidInteger, missing strings and names become empty, and EncryptMetadata stays unset when
// absent.
TPDFEncryptDictionary ToEncryptDictionary(const TDict& ADict) {
  TPDFEncryptDictionary d;
  auto integer = [&](const char* AKey) {
    auto it = ADict.find(AKey);
    return it == ADict.end() ? kInvalidInteger : static_cast<std::int32_t>(it->second.Int());
  };
  auto bytes = [&](const char* AKey) {
    auto it = ADict.find(AKey);
    return it == ADict.end() ? std::string() : it->second.Str();
  };
  d.Filter = bytes("Filter");
  d.V = integer("V");
  d.R = integer("R");
  d.Length = integer("Length");
  d.P = integer("P");
  d.O = bytes("O");
  d.U = bytes("U");
  d.OE = bytes("OE");
  d.UE = bytes("UE");
  d.Perms = bytes("Perms");
  d.StmF = bytes("StmF");
  d.StrF = bytes("StrF");
  // EncryptMetadata must hold a boolean, or std::get throws.
  if (auto it = ADict.find("EncryptMetadata"); it != ADict.end()) d.EncryptMetadata = std::get<bool>(it->second.V);
  if (auto it = ADict.find("CF"); it != ADict.end()) {
    // Each CF entry becomes one filter, in the map's sorted name order; only CFM and Length are
    // read.
    for (const auto& [name, value] : it->second.Dict()) {
      TPDFCryptFilter filter;
      filter.Name = name;
      const TDict& f = value.Dict();
      if (f.count("CFM")) filter.CFM = f.at("CFM").Str();
      if (f.count("Length")) filter.Length = static_cast<std::int32_t>(f.at("Length").Int());
      d.CF.push_back(filter);
    }
  }
  return d;
}

// ---- a one-page document ------------------------------------------------------------------

const std::string kContent = "BT /F1 24 Tf 20 100 Td (Fizetesi jegyzek 2026/12) Tj ET\n";
// The title holds parentheses, so qpdf shows it with \( and \) escapes, as a check below expects.
const std::string kTitle = "Payslip 2026/12 (December)";

// Writes bytes as a hex string, so encrypted binary data needs no escaping.
std::string HexString(const std::string& ABytes) { return "<" + Hex(ABytes) + ">"; }

// Writes the document, encrypted when a handler is given.
std::string BuildDocument(const TPDFCustomEncryptionAlgorithm* AHandler, const TPDFDocumentID& AID) {
  // The numbers 4 and 6 passed to Encrypt must match the positions of the content stream and the
  // info dictionary below, because the object key depends on them.
  const std::string content = AHandler ? AHandler->Encrypt(kContent, K::edkStream, 4) : kContent;
  const std::string title = AHandler ? AHandler->Encrypt(kTitle, K::edkString, 6) : kTitle;
  // Objects are numbered by position from 1 (catalog 1 up to info 6); the Encrypt dictionary is
  // appended as object 7.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\r\nstream\r\n" + content + "\r\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Title " + HexString(title) + " >>",
  };
  if (AHandler) {
    TPDFEncryptDictionary d;
    AHandler->Write(d);
    // The Encrypt dictionary is spelled out from the fields Write filled and is itself left
    // unencrypted.
    std::string e = "<< /Filter /" + d.Filter + " /V " + std::to_string(d.V) + " /R " + std::to_string(d.R) +
                    " /Length " + std::to_string(d.Length) + " /P " + std::to_string(d.P) + " /O " + HexString(d.O) +
                    " /U " + HexString(d.U);
    // OE, UE and Perms are written together whenever OE is non-empty.
    if (!d.OE.empty()) e += " /OE " + HexString(d.OE) + " /UE " + HexString(d.UE) + " /Perms " + HexString(d.Perms);
    if (!d.CF.empty()) {
      e += " /CF <<";
      for (const TPDFCryptFilter& f : d.CF) {
        e += " /" + f.Name + " << /CFM /" + f.CFM + " /Length " + std::to_string(f.Length) + " /AuthEvent /" +
             f.AuthEvent + " >>";
      }
      e += " >> /StmF /" + d.StmF + " /StrF /" + d.StrF;
    }
    objects.push_back(e + " >>");
  }
  std::string pdf = "%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n";
  std::vector<std::size_t> offsets;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    // Each offset is taken before its object is appended, giving the byte position the xref entry
    // points to.
    offsets.push_back(pdf.size());
    pdf += std::to_string(k + 1) + " 0 obj\r\n" + objects[k] + "\r\nendobj\r\n";
  }
  const std::size_t xref = pdf.size();
  // Entry 0 is the free head with generation 65535. Each "%010zu 00000 n\r\n" line is 10 + 1 + 5 +
  // 1 + 1 + 2 = 20 bytes.
  pdf += "xref\r\n0 " + std::to_string(objects.size() + 1) + "\r\n0000000000 65535 f\r\n";
  for (std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
    pdf += line;
  }
  // /Encrypt 7 0 R is added only for an encrypted document, matching the object appended last.
  pdf += "trailer\r\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 6 0 R /ID [" +
         HexString(AID[0]) + HexString(AID[1]) + "]";
  if (AHandler) pdf += " /Encrypt 7 0 R";
  // startxref gives the byte offset recorded before the xref section was written.
  pdf += " >>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF\r\n";
  return pdf;
}

// What qpdf says of a password.
struct TQpdfAnswer {
  bool Opens = false;
  bool Owner = false;
  std::string Key;
  int Revision = 0;
};

// Runs qpdf with the password and reads its report. The password opens if the report contains
// "Supplied password is", and is the owner's if the phrase continues with "owner password". The
// hex key comes from the "Encryption key = " line and the revision from the first "R = ".
TQpdfAnswer AskQpdf(const fs::path& AFile, const std::string& APassword, bool ARawBytes = false) {
  std::vector<std::string> args = {"qpdf", "--show-encryption-key", "--show-encryption", "--password=" + APassword};
  // Bytes mode passes the password to qpdf unchanged.
  if (ARawBytes) args.push_back("--password-mode=bytes");
  args.push_back(AFile.string());
  const std::string out = RunTool(args);
  TQpdfAnswer answer;
  // The owner phrase contains the opening phrase, so Owner is only ever true together with Opens.
  answer.Opens = out.find("Supplied password is") != std::string::npos;
  answer.Owner = out.find("Supplied password is owner password") != std::string::npos;
  if (std::size_t at = out.find("Encryption key = "); at != std::string::npos) {
    // 17 is the length of "Encryption key = ".
    answer.Key = out.substr(at + 17, out.find('\n', at) - at - 17);
  }
  if (std::size_t at = out.find("R = "); at != std::string::npos) answer.Revision = std::stoi(out.substr(at + 4));
  return answer;
}

class SecurityHandlerAgainstQpdf : public ::testing::Test {
protected:
  // Each test gets its own directory holding an unencrypted plain.pdf with a fixed two-part ID.
  void SetUp() override { WriteFile(FDir / "plain.pdf", BuildDocument(nullptr, {"0123456789abcdef", "fedcba9876543210"})); }
  TTempDir FDir;
};

// Key bits for --encrypt, extra qpdf options, and the revision the resulting Encrypt dictionary
// must carry.
struct TQpdfCase {
  const char* Bits;
  std::vector<std::string> Options;
  int Revision;
};

const TQpdfCase kQpdfCases[] = {
    {"40", {}, 2},
    {"128", {"--use-aes=n"}, 3},
    {"128", {"--use-aes=n", "--force-V4"}, 4},
    {"128", {"--use-aes=y"}, 4},
    {"128", {"--use-aes=y", "--cleartext-metadata"}, 4},
    {"128", {"--use-aes=y", "--print=none", "--extract=n"}, 4},
    {"256", {"--force-R5"}, 5},
    {"256", {}, 6},
    {"256", {"--print=low", "--modify=none"}, 6},
};

class ReadingQpdfFiles : public SecurityHandlerAgainstQpdf, public ::testing::WithParamInterface<TQpdfCase> {};

// Files encrypted by qpdf: each password opens here exactly when it opens in qpdf, as owner
// exactly when qpdf says owner, with qpdf's file key; strings and streams decrypt to the
// original.
TEST_P(ReadingQpdfFiles, PasswordsKeysAndData) {
  // For four user and owner pairs, qpdf encrypts plain.pdf. The ID comes from qpdf's trailer, and
  // the Encrypt dictionary, title and content stream from the raw file bytes.
  const TQpdfCase& c = GetParam();
  const std::pair<std::string, std::string> passwords[] = {{"user", "owner"}, {"", "owner"}, {"user", ""}, {"", ""}};
  int file = 0;
  for (const auto& [user, owner] : passwords) {
    SCOPED_TRACE(std::string(c.Bits) + " R" + std::to_string(c.Revision) + " user '" + user + "' owner '" + owner + "'");
    const fs::path path = FDir / ("qpdf" + std::to_string(++file) + ".pdf");
    // With object streams disabled every object stands as "N 0 obj" in the file, where RawObject
    // can find it.
    std::vector<std::string> args = {"qpdf", "--allow-weak-crypto", "--object-streams=disable",
                                     "--stream-data=preserve", "--encrypt", user, owner, c.Bits};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    if (std::string(c.Bits) == "256") args.push_back("--allow-insecure");
    args.insert(args.end(), {"--", (FDir / "plain.pdf").string(), path.string()});
    int status = 0;
    const std::string log = RunTool(args, &status);
    ASSERT_TRUE(status == 0 || status == 3) << log;

    // qpdf is given the owner password when there is one, else the user password, so it can show
    // the trailer and pages.
    const std::string opener = owner.empty() ? user : owner;
    const TDict trailer =
        ParseObject(RunTool({"qpdf", "--password=" + opener, "--show-object=trailer", path.string()})).Dict();
    const auto& ids = std::get<std::vector<TValue>>(trailer.at("ID").V);
    const TPDFDocumentID id = {ids[0].Str(), ids[1].Str()};
    const int encryptNumber = std::get<TRef>(trailer.at("Encrypt").V).Number;
    const std::string raw = ReadFile(path);
    // The dictionary and title are taken as stored in the file, so the title is still encrypted.
    const TPDFEncryptDictionary dictionary = ToEncryptDictionary(RawObject(raw, encryptNumber).Dictionary.Dict());
    ASSERT_EQ(dictionary.R, c.Revision);
    const int infoNumber = std::get<TRef>(trailer.at("Info").V).Number;
    const std::string title = RawObject(raw, infoNumber).Dictionary.Dict().at("Title").Str();
    const std::string pages = RunTool({"qpdf", "--password=" + opener, "--show-pages", path.string()});
    // stoi skips the space after "content:" and stops at the first non-digit, giving the object
    // number.
    const int contentNumber = std::stoi(pages.substr(pages.find("content:") + 8));
    const std::string content = RawObject(raw, contentNumber).StreamData;

    // Each password gets a new handler, so no key or owner flag carries over from the password
    // before.
    for (const std::string& password : {user, owner, std::string(""), std::string("wrong")}) {
      SCOPED_TRACE("password '" + password + "'");
      const TQpdfAnswer qpdf = AskQpdf(path, password);
      auto handler = TEncryptionAlgorithms::Create(dictionary, id);
      // The empty password goes through the first step of the check, as a loaded document's does.
      const bool opens = password.empty() ? handler->CheckPassword(-1, nullptr) : handler->ValidatePassword(password);
      if (password.empty() && !user.empty() && qpdf.Owner) {
        // An empty owner password with a user password set: the owner is recognised, but the
        // document still asks for the user password (qpdf opens it).
        EXPECT_FALSE(opens);
        EXPECT_TRUE(handler->IsOwnerKey());
        continue;
      }
      EXPECT_EQ(opens, qpdf.Opens);
      if (!opens) continue;
      EXPECT_EQ(handler->IsOwnerKey(), qpdf.Owner);
      EXPECT_EQ(Hex(handler->FileKey()), qpdf.Key);
      // Permissions reported after opening equal P decoded for the dictionary's revision.
      EXPECT_EQ(handler->Permissions(), TPDFCustomEncryptionAlgorithm::DecodePermissions(dictionary.P, dictionary.R));
      // The info object's number is the object number its title was encrypted with.
      EXPECT_EQ(handler->Decrypt(title, K::edkString, infoNumber), kTitle);
      EXPECT_EQ(handler->Decrypt(content, K::edkStream, contentNumber), kContent);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(QpdfCases, ReadingQpdfFiles, ::testing::ValuesIn(kQpdfCases),
                         [](const ::testing::TestParamInfo<TQpdfCase>& AInfo) {
                           // The index is part of the name because several cases share a revision.
                           return "R" + std::to_string(AInfo.param.Revision) + "_" + std::to_string(AInfo.index);
                         });

// For RC4 our O is byte-equal to qpdf's for the same passwords, and our U too (its last
// 16 bytes aside for R 3, where the standard leaves them free).
TEST_F(SecurityHandlerAgainstQpdf, RC4HashesEqualQpdfs) {
  // 40 bits give R 2; 128 bits without AES give R 3.
  for (const char* bits : {"40", "128"}) {
    const fs::path path = FDir / (std::string("rc4-") + bits + ".pdf");
    const bool r2 = std::string(bits) == "40";
    int status = 0;
    const std::string log = RunTool({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", bits,
                                     r2 ? "--print=n" : "--print=none", r2 ? "--modify=n" : "--use-aes=n", "--",
                                     (FDir / "plain.pdf").string(), path.string()},
                                    &status);
    ASSERT_EQ(status, 0) << log;
    const TDict trailer = ParseObject(RunTool({"qpdf", "--password=owner", "--show-object=trailer", path.string()})).Dict();
    const auto& ids = std::get<std::vector<TValue>>(trailer.at("ID").V);
    const TPDFDocumentID id = {ids[0].Str(), ids[1].Str()};
    const TPDFEncryptDictionary theirs =
        ToEncryptDictionary(RawObject(ReadFile(path), std::get<TRef>(trailer.at("Encrypt").V).Number).Dictionary.Dict());

    // Same ID, passwords and permissions as qpdf's file, so any difference in O can only come from
    // the algorithm.
    auto ours = TEncryptionAlgorithms::Create(id, std::string(bits) == "40" ? T::eatRC40Bit : T::eatRC128Bit, "user",
                                              "owner",
                                              TPDFCustomEncryptionAlgorithm::DecodePermissions(theirs.P, theirs.R));
    TPDFEncryptDictionary d;
    ours->Write(d);
    // P survives decoding and encoding again unchanged.
    EXPECT_EQ(d.P, theirs.P) << bits;
    EXPECT_EQ(Hex(d.O), Hex(theirs.O)) << bits;
    // All 32 bytes of U are compared for R 2, but only the first 16 for R 3.
    const std::size_t compared = std::string(bits) == "40" ? 32 : 16;
    EXPECT_EQ(Hex(d.U.substr(0, compared)), Hex(theirs.U.substr(0, compared))) << bits;
    // The file key derived from the passwords equals the key qpdf reports for the user password.
    EXPECT_EQ(Hex(ours->FileKey()), AskQpdf(path, "user").Key) << bits;
  }
}

// Files encrypted here: qpdf checks them, opens them with the same passwords and the same
// key, reads the original content back and reports the permissions given.
struct TWriteCase {
  T Type;
  int Revision;
};

class WritingForQpdf : public SecurityHandlerAgainstQpdf, public ::testing::WithParamInterface<TWriteCase> {};

// For three password pairs, builds a document with the handler and has qpdf check it. qpdf is then
// asked about the user, owner and a wrong password, and must show the content, the title and the
// permissions.
TEST_P(WritingForQpdf, ChecksOpensAndReads) {
  const TWriteCase type = GetParam();
  // Both halves of the ID are equal.
  const TPDFDocumentID id = {Unhex("8d3f1a0c5b2e4f6a7b8c9d0e1f203142"), Unhex("8d3f1a0c5b2e4f6a7b8c9d0e1f203142")};
  int file = 0;
  {
    for (const auto& [user, owner] : {std::pair<std::string, std::string>{"user", "owner"}, {"", "owner"}, {"", ""}}) {
      SCOPED_TRACE("R" + std::to_string(type.Revision) + " user '" + user + "' owner '" + owner + "'");
      TPDFDocumentPermissions permissions = TPDFDocumentPermissions::All();
      // Both print members are removed, so qpdf must report low-resolution printing as not allowed
      // while extraction stays allowed.
      permissions.Exclude(TPDFDocumentPermission::pdpAllowPrint);
      permissions.Exclude(TPDFDocumentPermission::pdpAllowPrintHighResolution);
      auto handler = TEncryptionAlgorithms::Create(id, type.Type, user, owner, permissions);
      const fs::path path = FDir / ("ours" + std::to_string(++file) + ".pdf");
      WriteFile(path, BuildDocument(handler.get(), id));

      int status = 0;
      const std::string check = RunTool({"qpdf", "--check", "--password=" + user, path.string()}, &status);
      EXPECT_EQ(status, 0) << check;
      EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

      const TQpdfAnswer asUser = AskQpdf(path, user);
      EXPECT_TRUE(asUser.Opens);
      EXPECT_EQ(asUser.Revision, type.Revision);
      EXPECT_EQ(asUser.Key, Hex(handler->FileKey()));
      // With no owner password, the user password is expected to open as owner.
      const TQpdfAnswer asOwner = AskQpdf(path, owner.empty() ? user : owner);
      EXPECT_TRUE(asOwner.Owner);
      EXPECT_FALSE(AskQpdf(path, "wrong").Opens);

      // qpdf's decrypted stream data must equal the original content byte for byte.
      EXPECT_EQ(RunTool({"qpdf", "--password=" + user, "--show-object=4", "--filtered-stream-data", path.string()}), kContent);
      EXPECT_NE(RunTool({"qpdf", "--password=" + user, "--show-object=6", path.string()}).find("(Payslip 2026/12 \\(December\\))"),
                std::string::npos);
      const std::string shown = RunTool({"qpdf", "--show-encryption", "--password=" + user, path.string()});
      EXPECT_NE(shown.find("print low resolution: not allowed"), std::string::npos) << shown;
      EXPECT_NE(shown.find("extract for any purpose: allowed"), std::string::npos) << shown;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, WritingForQpdf,
                         ::testing::Values(TWriteCase{T::eatRC40Bit, 2}, TWriteCase{T::eatRC128Bit, 3},
                                           TWriteCase{T::eatAES128, 4}, TWriteCase{T::eatAES, 6}),
                         [](const ::testing::TestParamInfo<TWriteCase>& AInfo) {
                           // One instance per algorithm, named by its revision.
                           return "R" + std::to_string(AInfo.param.Revision);
                         });

// Hungarian passwords: Windows-1250 bytes for RC4, UTF-8 for AES-256.
TEST_F(SecurityHandlerAgainstQpdf, HungarianPasswords) {
  const std::string password = "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91";  // Árvíztűrő
  const TPDFDocumentID id = {"0123456789abcdef", "0123456789abcdef"};
  for (T type : {T::eatRC128Bit, T::eatAES}) {
    // Only the user password is set.
    auto handler = TEncryptionAlgorithms::Create(id, type, password, "", TPDFDocumentPermissions::All());
    const fs::path path = FDir / (type == T::eatAES ? "hu-aes.pdf" : "hu-rc4.pdf");
    WriteFile(path, BuildDocument(handler.get(), id));
    // qpdf gets the raw bytes in bytes mode: Windows-1250 for RC4 and the UTF-8 string as it is
    // for AES-256. Opening with the same key shows which bytes the handler hashed.
    const std::string bytes = type == T::eatAES ? password : EncodeWindows1250(password);
    const TQpdfAnswer answer = AskQpdf(path, bytes, true);
    EXPECT_TRUE(answer.Opens) << static_cast<int>(type);
    EXPECT_EQ(answer.Key, Hex(handler->FileKey()));
  }
}

}  // namespace
}  // namespace lockwen
