/*
 * Exercises the PDF object model end to end: the token forms a TPDFWriter emits, how strings are
 * encrypted per object, write-then-parse round trips, reference counting in containers, dictionary
 * getters and adders, text and date conversion, fresh resource names, the object repository and
 * rectangle helpers. `Written` serializes one object with a fresh writer and `Parse` reads one
 * object back through the structure parser with no repository. Several tests chain the two, so the
 * writer's output must be readable by the parser.
 */
#include "lockwen/pdf/pdfobjects.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "lockwen/pdf/pdfparser.h"

namespace lockwen::pdf {
namespace {

// Each call uses a new writer, so the result holds only this object's bytes; a non-null `enc` lets
// string output be encrypted.
std::string Written(const TPDFBase& o, IEncryptionInfo* enc = nullptr) {
  TPDFWriter w(enc);
  o.Write(w);
  return w.Data();
}

// With no repository, an indirect reference in `text` comes back as a reference object and is not
// resolved.
PBase Parse(const std::string& text) {
  TPDFStructureParser p(nullptr, text);
  return p.ReadObject();
}

// Marks each string with the number of the object it was encrypted for.
struct TaggingEncryption : IEncryptionInfo {
  // Decryption is the identity, so only the writer side shows the tag.
  TBytes Decrypt(const TBytes& d, int32_t, int32_t) override { return d; }
  // For object 7 and "ab" this yields "7:ab", which the next test expects written as the hex
  // string <373A6162>.
  TBytes Encrypt(const TBytes& d, int32_t n) override { return std::to_string(n) + ":" + d; }
  bool GetEncryptMetadata() override { return true; }
};

TEST(TPDFWriter, TokenForms) {
  TPDFWriter w;
  // All cases append to one writer; the loop compares only the bytes each case adds. The table
  // shows the rules: reals keep at most six decimals, so 0.1234567 becomes 0.123457 and tiny
  // values, negative ones included, become "0" with no sign; 612.0 loses its fraction; names
  // escape space, slash, '#', parentheses and bytes from 0x80 up as #XX; a closed dictionary
  // carries a trailing space.
  struct Case {
    std::function<void()> write;
    std::string bytes;
  } cases[] = {
      {[&] { w.WriteDouble(0.0000004); }, "0"},
      {[&] { w.WriteDouble(1234567.5); }, "1234567.5"},
      {[&] { w.WriteDouble(-0.5); }, "-0.5"},
      {[&] { w.WriteDouble(612.0); }, "612"},
      {[&] { w.WriteDouble(-0.0000001); }, "0"},
      {[&] { w.WriteDouble(0.1234567); }, "0.123457"},
      {[&] { w.WriteInteger(-42); }, "-42"},
      {[&] { w.WriteName("A B/C"); }, "/A#20B#2FC"},
      {[&] { w.WriteName("a#b(c)\x80"); }, "/a#23b#28c#29#80"},
      {[&] { w.WriteStringValue("a(b)\r\n\\"); }, "(a\\(b\\)\\r\\n\\\\)"},
      {[&] { w.WriteHexadecimalString(std::string("\x00\xAB", 2)); }, "<00AB>"},
      {[&] { w.WriteHexadecimalString(""); }, "<>"},
      {[&] { w.WriteOpenDictionary(); w.WriteCloseDictionary(); }, "<<>> "},
      {[&] { w.BeginWriteObject(12); w.WriteInteger(1); w.EndWriteObject(); }, "12 0 obj\r\n1\r\nendobj\r\n"},
  };
  for (const auto& c : cases) {
    // Taking the size before each write is what isolates one case's output.
    const size_t before = w.Data().size();
    c.write();
    EXPECT_EQ(w.Data().substr(before), c.bytes);
  }
}

// The string written inside object 7 is tagged with 7 and comes out in hexadecimal; after
// EndWriteObject the writer reports NoNumber again.
TEST(TPDFWriter, StringsAreEncryptedWithTheNumberOfTheirObject) {
  TaggingEncryption enc;
  TPDFWriter w(&enc);
  auto s = New<TPDFString>("ab");
  w.BeginWriteObject(7);
  s->Write(w);
  w.EndWriteObject();
  EXPECT_NE(w.Data().find("<373A6162>"), std::string::npos) << w.Data();  // "7:ab"
  EXPECT_EQ(w.CurrentObjectNumber(), NoNumber);
  // Written outside any object, these bytes come out as <0102> with no tag added.
  auto raw = New<TPDFBytes>("\x01\x02", true);
  EXPECT_EQ(Written(*raw, &enc), "<0102>");
}

// Arrays are written with single spaces and no padding, a reference as "number generation R", and
// a hex string whose bytes are all printable is written back as a literal string.
TEST(TPDFObjects, WrittenForms) {
  auto a = New<TPDFArray>();
  EXPECT_EQ(Written(*a), "[]");
  a->Add(int64_t{1});
  a->Add(int64_t{2});
  a->Add(int64_t{3});
  EXPECT_EQ(Written(*a), "[1 2 3]");
  a->AddReference(5, 2);
  EXPECT_EQ(Written(*a), "[1 2 3 5 2 R]");
  EXPECT_EQ(Written(*New<TPDFDictionary>()), "<<>> ");
  EXPECT_EQ(Written(*New<TPDFDouble>(2.0)), "2");
  // Strings keep their bytes: a byte above 126 is written as itself, in hexadecimal.
  EXPECT_EQ(Written(*New<TPDFString>("\xE9t\xE9")), "<E974E9>");
  EXPECT_EQ(Written(*New<TPDFString>("a(b)")), "(a\\(b\\))");
  // "<4142434445>" parses to the bytes ABCDE, which are then written in literal form.
  EXPECT_EQ(Written(*Parse("<4142434445>")), "(ABCDE)");
  EXPECT_EQ(Written(*New<TPDFComment>("x")), "%x");
}

// Every byte value from 0 to 255, a byte-order-marked sample and UTF-8 text must survive write
// then parse unchanged. Names are built from `substr(1)`, so for `all` the name starts at byte 1
// and holds no zero byte.
TEST(TPDFObjects, StringsAndNamesReadBackEqual) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const std::string& bytes : {all, std::string("\xFE\xFF\x00\xE9", 4), std::string("Árvíztűrő")}) {
    PBase back = Parse(Written(*New<TPDFString>(bytes)));
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<TPDFString*>(back.get())->Value(), bytes);
    PBase name = Parse(Written(*New<TPDFName>(bytes.substr(1))));
    ASSERT_TRUE(name);
    EXPECT_EQ(static_cast<TPDFName*>(name.get())->Value(), bytes.substr(1));
  }
}

// `Counted` tracks how many instances are alive through the shared counter, so the test can see
// exactly when the containers free their elements.
TEST(TPDFObjects, ReferenceCountingOfContainers) {
  struct Counted : TPDFNull {
    int* alive;
    explicit Counted(int* a) : alive(a) { ++*alive; }
    ~Counted() override { --*alive; }
  };
  int alive = 0;
  {
    auto d = New<TPDFDictionary>();
    auto* c = new Counted(&alive);
    // The dictionary now holds the only count on `c`.
    d->Add("A", PBase(c));
    d->Add("A", PBase(c));  // the same object again changes nothing
    EXPECT_EQ(c->ReferenceCount(), 1);
    auto a = New<TPDFArray>();
    // The array adds a second count, so removing the key from the dictionary below leaves `c`
    // alive.
    a->Add(PBase(c));
    EXPECT_EQ(c->ReferenceCount(), 2);
    d->Remove("A");
    EXPECT_EQ(alive, 1);
    // An empty PBase stored as a value is written as "null".
    d->Add("B", PBase());
    EXPECT_EQ(Written(*d), "<</B null>> ");
  }
  // Leaving the scope releases both containers, and with them the last count on `c`.
  EXPECT_EQ(alive, 0);
  auto* never = new Counted(&alive);
  never->Release();  // a count of 0 is freed by one Release
  EXPECT_EQ(alive, 0);
}

// Object 7 in the repository holds 99, so the reader dictionary built by the parser resolves
// "/Length 7 0 R" for GetInteger.
TEST(TPDFDictionary, AccessorsAndAdders) {
  TPDFCustomRepository repo;
  repo.Add(7, New<TPDFInteger>(99), false);
  const std::string text = "<</Length 7 0 R /L 12 /R 1.5 /S (\xE9) /U <FEFF0151> /N /Page "
                                            "/Box [612 792 0 0] /B true>>";
  TPDFStructureParser p(&repo, text);
  PBase o = p.ReadObject();
  auto& d = *static_cast<TPDFDictionary*>(o.get());
  EXPECT_EQ(d.GetInteger("Length", 0), 99);
  EXPECT_EQ(d.GetInteger("L", 0), 12);
  EXPECT_EQ(d.GetInteger("Missing", 0), 0);
  // GetDouble does not follow the reference that GetInteger resolved above.
  EXPECT_EQ(d.GetDouble("Length", -1), -1);  // a stored reference gives the default
  EXPECT_EQ(d.GetDouble("R", 0), 1.5);
  // The plain string's byte 0xE9 decodes to é; the /U bytes start with FE FF and decode as UTF-16
  // to ő.
  EXPECT_EQ(d.GetString("S"), u"é");
  EXPECT_EQ(d.GetTextString("U"), u"ő");
  EXPECT_EQ(d.GetName("N"), "Page");
  EXPECT_TRUE(d.GetBoolean("B", false));
  // The array [612 792 0 0] comes back as the rectangle {612, 0, 0, 792}.
  EXPECT_EQ(d.GetRectangle("Box"), (TPDFRectangle{612, 0, 0, 792}));

  TPDFDictionary a;
  a.Add("I", int64_t{NoNumber});
  a.Add("J", int64_t{-2147483645});
  a.Add("K", int64_t{3}, int64_t{3});
  a.Add("L", int64_t{4}, int64_t{3});
  a.AddString("S", "");
  a.AddName("N", "", true);
  a.AddDate("D", TPDFDateTime{});
  a.AddTextString("T", u"Bér");
  a.AddTextString("U", u"Bőr");
  EXPECT_EQ(Written(a), "<</J -2147483645 /L 4 /T <42E972> /U <FEFF004201510072>>> ");
}

// BytesToTextString and BytesToString use different single-byte tables: 0x80 is a bullet in the
// first and the euro sign in the second, and text strings place the euro at 0xA0.
TEST(TPDFTexts, DecodingAndDates) {
  EXPECT_EQ(BytesToTextString(std::string("\xFE\xFF\x00\x41", 4)), u"A");
  EXPECT_EQ(BytesToTextString("\x80"), u"\u2022");
  EXPECT_EQ(BytesToTextString("\xAD"), u"-");
  EXPECT_EQ(BytesToTextString("\xA0\xE9"), u"€é");
  EXPECT_EQ(BytesToString("\x80"), u"€");
  EXPECT_EQ(TextStringToBytes(u"€"), "\xA0");
  // An empty message gives the default text.
  EXPECT_STREQ(EPDFException("").what(), "The document format is not recognized as valid PDF.");

  TPDFDateTime d;
  // The "D:" prefix is required, and fields that are left out default to 1 January, midnight,
  // offset 0.
  ASSERT_TRUE(ParseDate("D:2023", d));
  EXPECT_EQ(d, (TPDFDateTime{2023, 1, 1, 0, 0, 0, 0, false}));
  EXPECT_FALSE(ParseDate("2023", d));
  // Month 13 and 29 February of a non-leap year are both rejected.
  EXPECT_FALSE(ParseDate("D:20231301", d));
  EXPECT_FALSE(ParseDate("D:20230229", d));
  ASSERT_TRUE(ParseDate("D:20240131093000+01'00'", d));
  // The offset is held in minutes: +01'00' becomes 60, and it is formatted back the same way.
  EXPECT_EQ(d, (TPDFDateTime{2024, 1, 31, 9, 30, 0, 60, true}));
  EXPECT_EQ(FormatDate(d), "D:20240131093000+01'00'");
  // A zero offset with the flag set is written as "Z"; -330 minutes is written as -05'30'.
  EXPECT_EQ(FormatDate({2024, 7, 1, 12, 0, 0, 0, true}), "D:20240701120000Z");
  EXPECT_EQ(FormatDate({2024, 7, 1, 12, 0, 0, -330, true}), "D:20240701120000-05'30'");

  // The machine's zone decides the offset: Budapest in summer is two hours ahead.
  const char* old = std::getenv("TZ");
  // TZ is saved so that it can be restored, or unset again if it was absent, once the checks are
  // done.
  const std::string saved = old ? old : "";
  ::setenv("TZ", "Europe/Budapest", 1);
  ::tzset();
  const TPDFDateTime summer = LocalDateTime(1719835200);  // 2024-07-01 12:00 UTC
  EXPECT_EQ(FormatDate(summer), "D:20240701140000+02'00'");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(FormatDate(LocalDateTime(1719835200)), "D:20240701120000Z");
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

// "Im0" and "Im1" are taken in `owner`, so the first fresh name is "Im2".
TEST(TPDFNamedObjectDictionary, FreshNamesSkipTakenOnes) {
  TPDFDictionary owner;
  owner.Add("Im0", int64_t{1});
  owner.Add("Im1", int64_t{1});
  TPDFNamedObjectDictionary names("XObject", "Im");
  EXPECT_EQ(names.GetNewResourceName(owner), "Im2");
  // `owner` did not change, yet the second call gives "Im4", so the names object carries state
  // from call to call.
  EXPECT_EQ(names.GetNewResourceName(owner), "Im4");
  // A wanted name that is not taken is returned as it is.
  EXPECT_EQ(names.GetNewResourceName(owner, "Logo"), "Logo");
}

TEST(TPDFCustomRepository, AddReplaceAndResolve) {
  TPDFCustomRepository repo;
  auto a = New<TPDFInteger>(1);
  auto b = New<TPDFInteger>(2);
  // A second Add without the replace flag keeps the first object; with the flag it replaces it.
  repo.Add(7, a, false);
  repo.Add(7, b, false);
  EXPECT_EQ(repo.GetObject(7), a.get());
  repo.Add(7, b, true);
  EXPECT_EQ(repo.GetObject(7), b.get());
  repo.Add(3, a, false);
  repo.Add(9, a, false);
  repo.Remove(9);
  // Removing object 9 does not lower the highest number seen.
  EXPECT_EQ(repo.MaxObjectNumber(), 9);
  TPDFReference missing(12, 0), seven(7, 0);
  // An unknown number resolves to nullptr, and an object that is not a reference resolves to
  // itself.
  EXPECT_EQ(repo.ResolveReference(&missing), nullptr);
  EXPECT_EQ(repo.ResolveReference(&seven), b.get());
  EXPECT_EQ(repo.ResolveReference(a.get()), a.get());
}

// An array that does not have four numbers gives an empty rectangle.
TEST(TPDFConversions, RectanglesAndRotation) {
  auto three = New<TPDFArray>();
  three->Add(int64_t{1});
  three->Add(int64_t{2});
  three->Add(int64_t{3});
  EXPECT_TRUE(ArrayToRectangle(three.get()).IsEmpty());
  // Rotations are brought into the range 0 to 359 in whole turns: -90 becomes 270, 450 becomes 90
  // and 360 becomes 0.
  EXPECT_EQ(NormalizeRotation(-90), 270);
  EXPECT_EQ(NormalizeRotation(450), 90);
  EXPECT_EQ(NormalizeRotation(360), 0);
  // The corners {0, 792, 612, 0} are written in lower-left, upper-right order as [0 0 612 792].
  EXPECT_EQ(Written(*RectangleToArray({0, 792, 612, 0}, true)), "[0 0 612 792]");
}

}  // namespace
}  // namespace lockwen::pdf
