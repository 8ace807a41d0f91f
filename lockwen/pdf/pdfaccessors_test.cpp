/*
 * Checks the dictionary adders by serializing each result, and the getters by parsing dictionary
 * text through a repository that resolves references. It also checks a few other object kinds,
 * array accessors and writer helpers. Written turns any object into its serialized text. Reader
 * parses the text and keeps the repository alive, so references can be registered after parsing
 * and are resolved when a getter reads them. Each table of cases runs under a SCOPED_TRACE, so a
 * failure names its case.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lockwen/pdf/pdfconversions.h"
#include "lockwen/pdf/pdfparser.h"

namespace lockwen::pdf {
namespace {

// Serializes o with a fresh writer and returns the bytes. A dictionary comes out with a trailing
// space, as the expected texts show.
std::string Written(const TPDFBase& o) {
  TPDFWriter w;
  o.Write(w);
  return w.Data();
}

// A dictionary read through a repository, so that its references resolve.
struct Reader {
  TPDFCustomRepository repo;
  PBase object;
  explicit Reader(const std::string& text) {
    TPDFStructureParser p(&repo, text);
    object = p.ReadObject();
  }
  TPDFDictionary& operator*() const { return *static_cast<TPDFDictionary*>(object.get()); }
  TPDFDictionary* operator->() const { return static_cast<TPDFDictionary*>(object.get()); }
};

// Each case builds a fresh dictionary, calls one adder and compares the serialized text. An empty
// dictionary, <<>>, means the adder chose to add nothing. The cases cover the NoNumber mark and
// the integers beside it, values equal to or within tolerance of their defaults, empty inputs with
// and without their skip flags, and each text encoding.
TEST(TPDFDictionaryAdders, EachAddsNothingInItsOwnCase) {
  using D = TPDFDictionary;
  struct Case {
    const char* what;
    std::function<void(D&)> add;
    std::string written;
  } cases[] = {
      {"integer mark", [](D& d) { d.Add("K", int64_t{NoNumber}); }, "<<>> "},
      {"integer next to the mark", [](D& d) { d.Add("K", int64_t{-2147483646}); }, "<<>> "},
      {"integer two from the mark", [](D& d) { d.Add("K", int64_t{-2147483645}); }, "<</K -2147483645>> "},
      {"integer equal to default", [](D& d) { d.Add("K", int64_t{3}, int64_t{3}); }, "<<>> "},
      {"integer unlike default", [](D& d) { d.Add("K", int64_t{4}, int64_t{3}); }, "<</K 4>> "},
      {"real mark", [](D& d) { d.AddReal("K", double(NoNumber)); }, "<<>> "},
      {"real", [](D& d) { d.AddReal("K", 0.5); }, "<</K 0.5>> "},
      {"real within tolerance", [](D& d) { d.AddReal("K", 1e6 + 1e-7, 1e6); }, "<<>> "},
      {"real zero and tiny", [](D& d) { d.AddReal("K", 1e-13, 0); }, "<<>> "},
      {"real unlike default", [](D& d) { d.AddReal("K", 1.001, 1); }, "<</K 1.001>> "},
      {"boolean", [](D& d) { d.Add("K", false); }, "<</K false>> "},
      {"boolean equal to default", [](D& d) { d.Add("K", true, true); }, "<<>> "},
      {"boolean unlike default", [](D& d) { d.Add("K", false, true); }, "<</K false>> "},
      {"empty string", [](D& d) { d.AddString("K", ""); }, "<<>> "},
      {"string and default both empty", [](D& d) { d.AddString("K", "", ""); }, "<<>> "},
      {"empty string takes the default", [](D& d) { d.AddString("K", "", "x"); }, "<</K (x)>> "},
      {"string in Windows-1252", [](D& d) { d.AddString("K", u"€é", teAnsi); }, "<</K <80E9>>> "},
      {"string in PDFDocEncoding", [](D& d) { d.AddString("K", u"€é", tePDFDoc); }, "<</K <A0E9>>> "},
      {"string as UTF-16", [](D& d) { d.AddString("K", u"ő", teUnicode); }, "<</K <FEFF0151>>> "},
      {"character the code page lacks", [](D& d) { d.AddString("K", u"ő", teAnsi); }, "<</K (?)>> "},
      {"empty bytes", [](D& d) { d.AddBytes("K", ""); }, "<<>> "},
      {"empty name, skipped", [](D& d) { d.AddName("K", "", true); }, "<<>> "},
      {"empty name, kept", [](D& d) { d.AddName("K", "", false); }, "<</K />> "},
      {"rendering intent", [](D& d) { d.AddName("K", riSaturation); }, "<</K /Saturation>> "},
      {"no-date", [](D& d) { d.AddDate("K", TPDFDateTime{0}); }, "<<>> "},
      {"date", [](D& d) { d.AddDate("K", {2024, 1, 31, 9, 30, 0, 60, true}); }, "<</K (D:20240131093000+01'00')>> "},
      {"reference", [](D& d) { d.AddReference("K", 5, 2); }, "<</K 5 2 R>> "},
      {"empty reals, skipped", [](D& d) { d.Add("K", std::vector<double>{}, true); }, "<<>> "},
      {"empty reals, kept", [](D& d) { d.Add("K", std::vector<double>{}, false); }, "<</K []>> "},
      {"reals", [](D& d) { d.Add("K", std::vector<double>{1, 0.25}, true); }, "<</K [1 0.25]>> "},
      {"no integers", [](D& d) { d.Add("K", std::vector<int32_t>{}); }, "<<>> "},
      {"integers", [](D& d) { d.Add("K", std::vector<int32_t>{1, -2}); }, "<</K [1 -2]>> "},
      {"strings", [](D& d) { d.Add("K", std::vector<std::string>{"a", "b"}); }, "<</K [(a) (b)]>> "},
      {"no ranges", [](D& d) { d.Add("K", std::vector<TPDFRange>{}); }, "<<>> "},
      {"ranges", [](D& d) { d.Add("K", std::vector<TPDFRange>{{0, 1}, {-1, 1}}); }, "<</K [0 1 -1 1]>> "},
      {"point", [](D& d) { d.Add("K", TPDFPoint{1, 2}); }, "<</K [1 2]>> "},
      {"no points", [](D& d) { d.Add("K", std::vector<TPDFPoint>{}); }, "<<>> "},
      {"empty rectangle, skipped", [](D& d) { d.AddRectangle("K", {}, true); }, "<<>> "},
      {"empty rectangle, kept", [](D& d) { d.AddRectangle("K", {}, false); }, "<</K [0 0 0 0]>> "},
      {"rectangle as given", [](D& d) { d.AddRectangle("K", {0, 792, 612, 0}, false, false); }, "<</K [0 792 612 0]>> "},
      {"rectangle normalized", [](D& d) { d.AddRectangle("K", {0, 792, 612, 0}, false, true); }, "<</K [0 0 612 792]>> "},
      {"rectangle near default", [](D& d) { d.AddRectangle("K", {0, 0, 612.0005, 792}, TPDFRectangle{0, 0, 612, 792}); }, "<<>> "},
      {"rectangle unlike default", [](D& d) { d.AddRectangle("K", {0, 842, 595, 0}, TPDFRectangle{0, 0, 612, 792}); }, "<</K [0 0 595 842]>> "},
      {"empty rectangle against default", [](D& d) { d.AddRectangle("K", {}, TPDFRectangle{0, 0, 612, 792}); }, "<<>> "},
      {"identity matrix, skipped", [](D& d) { d.Add("K", TPDFMatrix{}, true); }, "<<>> "},
      {"zero matrix, skipped", [](D& d) { d.Add("K", TPDFMatrix{0, 0, 0, 0, 0, 0}, true); }, "<<>> "},
      {"identity matrix, kept", [](D& d) { d.Add("K", TPDFMatrix{}, false); }, "<</K [1 0 0 1 0 0]>> "},
      {"no line endings", [](D& d) { d.Add("K", lesNone, lesNone); }, "<<>> "},
      {"line endings", [](D& d) { d.Add("K", lesNone, lesOpenArrow); }, "<</K [/None /OpenArrow]>> "},
      {"no signature flags", [](D& d) { d.Add("K", TPDFSignatureFlags{}); }, "<</K 0>> "},
      {"signature flags", [](D& d) { d.Add("K", TPDFSignatureFlags{sfSignaturesExist, sfAppendOnly}); }, "<</K 3>> "},
      {"no quadrilaterals", [](D& d) { d.AddQuadrilateralArray({}); }, "<<>> "},
      {"quadrilateral", [](D& d) { d.AddQuadrilateralArray({{{{{0, 1}, {2, 3}, {4, 5}, {6, 7}}}}}); }, "<</QuadPoints [0 1 2 3 4 5 6 7]>> "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPDFDictionary d;
    c.add(d);
    EXPECT_EQ(Written(d), c.written);
  }
  // Adding an existing key replaces its value, including with a value of another kind.
  TPDFDictionary replaced;
  replaced.Add("K", int64_t{1});
  replaced.AddName("K", "New");
  EXPECT_EQ(Written(replaced), "<</K /New>> ");
}

TEST(TPDFDictionaryGetters, ValuesDefaultsAndKinds) {
  Reader r(
      "<</I 12 /R 2.75 /Ref 7 0 R /Big 40000 /A [1 2] /Alt [3] /S (\xE9) /U <FEFF0151> /E () /Box [612 792 0 0] "
      "/Short [1 2 3] /M [2 0 0 2 5 6] /P [1 2 3 4] /Odd [1 2 3] /RI /Perceptual /RI2 /Bogus "
      "/Flags 2 /AllFlags 7 /Neg -1 /B true /Dict <<>> /Str (x)>>");
  // Object 7 is registered after parsing, and /Ref still resolves to 99, because references are
  // looked up when a getter reads them.
  r.repo.Add(7, New<TPDFInteger>(99), false);
  const TPDFDictionary& d = *r;
  EXPECT_EQ(d.GetInteger("Ref", 0), 99);
  EXPECT_EQ(d.GetInteger("Missing", "I"), 12);
  EXPECT_EQ(d.GetInteger("I", "Ref"), 12);
  EXPECT_EQ(d.GetInteger("Missing", "Nothing"), NoNumber);
  // 2.75 truncates to 2, and 40000 lies outside the 16-bit range, so the default is returned.
  EXPECT_EQ(d.GetSmallInt("R", 0), 2);
  EXPECT_EQ(d.GetSmallInt("Big", -1), -1);
  EXPECT_EQ(d.GetSmallInt("Ref", -1), -1);  // stored: a reference gives the default
  EXPECT_EQ(d.GetArray("Missing", "Alt")->Count(), 1u);
  EXPECT_EQ(d.GetArray("A", "Alt")->Count(), 2u);
  EXPECT_EQ(d.GetDoubleArray("A"), (std::vector<double>{1, 2}));
  // A key that holds a string rather than an array gives an empty list.
  EXPECT_EQ(d.GetDoubleArray("Str"), std::vector<double>{});
  EXPECT_EQ(d.GetString("S"), u"é");
  EXPECT_EQ(d.GetString("E", u"dflt"), u"dflt");
  EXPECT_EQ(d.GetTextString("U", u"dflt"), u"ő");
  // The plain getter and the Ex getter differ here: only GetRectangleEx returns the normalized
  // rectangle.
  EXPECT_EQ(d.GetRectangle("Box"), (TPDFRectangle{612, 0, 0, 792}));
  EXPECT_EQ(d.GetRectangleEx("Box"), (TPDFRectangle{0, 0, 612, 792}));
  EXPECT_TRUE(d.GetRectangleEx("Short").IsEmpty());
  EXPECT_EQ(d.GetRectangle("Missing", {1, 2, 3, 4}), (TPDFRectangle{1, 2, 3, 4}));
  // A present but short array does not fall back to the default.
  EXPECT_TRUE(d.GetRectangle("Short", {1, 2, 3, 4}).IsEmpty());
  EXPECT_EQ(d.GetMatrix("M"), (TPDFMatrix{2, 0, 0, 2, 5, 6}));
  // A malformed matrix array reads as the identity.
  EXPECT_TRUE(d.GetMatrix("Short").IsIdentity());
  EXPECT_EQ(d.GetPoints("P").size(), 2u);
  // An odd count of numbers gives no points at all.
  EXPECT_TRUE(d.GetPoints("Odd").empty());
  EXPECT_EQ(d.GetRenderingIntent("RI"), riPerceptual);
  EXPECT_EQ(d.GetRenderingIntent("RI2"), riAbsoluteColorimetric);

  struct Flags {
    const char* key;
    TPDFSignatureFlags flags;
  } flags[] = {{"Missing", {sfNone}}, {"Flags", {sfAppendOnly}}, {"AllFlags", {sfSignaturesExist, sfAppendOnly}},
               {"Neg", {}}};
  for (const auto& f : flags) EXPECT_EQ(d.GetSignatureFlags(f.key), f.flags) << f.key;

  bool b = false;
  TPDFDictionary* dict = nullptr;
  TPDFArray* array = nullptr;
  std::u16string text;
  EXPECT_TRUE(d.TryGetBoolean("B", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(d.TryGetBoolean("I", b));
  EXPECT_TRUE(d.TryGetDictionary("Dict", dict));
  EXPECT_FALSE(d.TryGetDictionary("A", dict));
  EXPECT_TRUE(d.TryGetArray("A", array));
  // A present key whose text is empty still counts as found.
  EXPECT_TRUE(d.TryGetTextString("E", text));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(d.TryGetTextString("Missing", text));
}

TEST(TPDFDictionaryGetters, ReferencesInsideArraysAndAnnotationEntries) {
  // Rect mixes references to an integer and a real with literal numbers. Self's first element
  // refers back to Self through object 11, and Q is a reference to a whole array.
  Reader r("<</Rect [10 0 R 20 0 R 0 5] /Self [11 0 R 1 2 3] /Q 12 0 R /QuadPoints [0 0 1 0 1 1 0 1] "
           "/LE [/Circle /Slash] /RD [1 2 30 4]>>");
  r.repo.Add(10, New<TPDFInteger>(100), false);
  r.repo.Add(20, New<TPDFDouble>(0.5), false);
  TPDFArray* self = r->GetArray("Self");
  r.repo.Add(11, PBase(self), false);
  auto q = New<TPDFArray>();
  q->Add(std::vector<double>{1, 2});
  r.repo.Add(12, PBase(q), false);

  // After the references resolve, the rectangle is normalized, and the stored array keeps the
  // resolved numbers.
  EXPECT_EQ(r->GetRectangleEx("Rect"), (TPDFRectangle{0, 0.5, 100, 5}));
  EXPECT_EQ(Written(*r->GetArray("Rect")), "[100 0.5 0 5]");
  // A reference to a container stays a reference: the array must not come to hold itself.
  EXPECT_TRUE(r->GetRectangleEx("Self").IsEmpty());
  EXPECT_EQ(Written(*self), "[11 0 R 1 2 3]");

  TPDFArray* stored = nullptr;
  EXPECT_TRUE(r->TryGetArray("Q", stored));  // the reader resolves a stored reference
  EXPECT_EQ(stored, q.get());
  TPDFDictionary plain;
  plain.AddReference("Q", 12);
  // With no repository behind it, the reference cannot resolve, so no array is found.
  EXPECT_FALSE(plain.TryGetArray("Q", stored));

  ASSERT_EQ(r->GetQuadrilateralArray().size(), 1u);
  // Four points make one quadrilateral, and index 2 is the third point, (1, 1).
  EXPECT_EQ(r->GetQuadrilateralArray()[0].Points[2], (TPDFPoint{1, 1}));
  TPDFAnnotationLineEndingStyle start, finish;
  EXPECT_TRUE(r->TryGetLineEndingStyle(start, finish));
  EXPECT_EQ(start, lesCircle);
  EXPECT_EQ(finish, lesSlash);
  Reader single("<</LE /Diamond>>");
  EXPECT_FALSE(single->TryGetLineEndingStyle(start, finish));
  EXPECT_EQ(start, lesNone);
  EXPECT_EQ(finish, lesDiamond);

  // Left 1, top 2, right 30, bottom 4 inside a 20 by 100 box: left and right shrink to fit the width.
  const TPDFRectangle pad = r->GetPadding({0, 0, 20, 100});
  // 1 + 30 exceeds the width of 20, so both insets scale by 20/31: their sum becomes 20 and their
  // ratio stays 30. Top and bottom fit within 100 and stay as stored.
  EXPECT_NEAR(pad.Left + pad.Right, 20, 1e-9);
  EXPECT_NEAR(pad.Right / pad.Left, 30, 1e-9);
  EXPECT_EQ(pad.Top, 2);
  EXPECT_EQ(pad.Bottom, 4);
  // A dictionary without /RD gives no padding.
  EXPECT_TRUE(single->GetPadding({0, 0, 20, 100}).IsEmpty());
}

// Reads /D through GetDate. The text must carry the D: prefix, and a month of 13 is rejected.
// Quote marks between fields are accepted, and an offset of 60 minutes round-trips as +01'00'.
TEST(TPDFDictionaryGetters, DatesThroughTheDictionary) {
  struct Case {
    std::string text;
    bool found;
    TPDFDateTime date;
  } cases[] = {
      {"(D:2023)", true, {2023, 1, 1, 0, 0, 0, 0, false}},
      {"(2023)", false, {}},
      {"(D:20231301)", false, {}},
      {"(D:20240131093000+01'00')", true, {2024, 1, 31, 9, 30, 0, 60, true}},
      {"(D:2024\"01\"31)", true, {2024, 1, 31, 0, 0, 0, 0, false}},
      {"/D:2024", false, {}},  // a name is no date text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reader r("<</D " + c.text + ">>");
    TPDFDateTime d;
    EXPECT_EQ(r->GetDate("D", d), c.found);
    if (c.found) EXPECT_EQ(d, c.date);
  }
}

TEST(TPDFObjectModel, FurtherKindsAndArrayHelpers) {
  TPDFDictionary d;
  // Adding a reference from raw bytes throws, and the check below also pins the exact message.
  EXPECT_THROW(d.AddReference("K", TBytes("data"), false), EPDFException);
  try {
    d.AddReference("K", TBytes("data"), false);
  } catch (const EPDFException& e) {
    EXPECT_STREQ(e.what(), "AddReference(TBytes) is not supported");
  }
  d.Add("B", int64_t{1});
  d.Add("A", int64_t{2});
  std::string keys;
  // Keys are enumerated in insertion order, and a null callback is accepted without effect.
  d.EnumKeys([&](const std::string& k) { keys += k; });
  d.EnumKeys(nullptr);
  EXPECT_EQ(keys, "BA");

  auto a = New<TPDFArray>();
  a->AddBoolean(true);
  a->AddString("s");
  a->AddBytes("\x01");
  // A range adds two numbers, so the name lands at index 5 and the empty array at index 6, with
  // index 4 holding the range's upper bound 1.
  a->Add(TPDFRange{0, 1});
  a->AddName("n");
  a->Add(PBase(New<TPDFArray>()));
  EXPECT_EQ(Written(*a), "[true (s) <01> 0 1 /n []]");
  TPDFString* s = nullptr;
  TPDFArray* inner = nullptr;
  float f = 0;
  EXPECT_TRUE(a->TryGetString(1, s));
  EXPECT_TRUE(a->TryGetString(5, s));  // names count as strings
  EXPECT_FALSE(a->TryGetString(0, s));
  EXPECT_TRUE(a->TryGetArray(6, inner));
  EXPECT_FALSE(a->TryGetArray(99, inner));
  EXPECT_TRUE(a->TryGetSingle(4, f));
  EXPECT_EQ(f, 1.0f);
  EXPECT_FALSE(a->TryGetSingle(0, f));

  TPDFWriter header;
  // Passing true appends CR LF after the text, and WriteBytes copies only the first five bytes.
  header.WriteString(u"%PDF-1.4", true);
  header.WriteBytes("%\xE2\xE3\xCF\xD3 and more", 5);
  EXPECT_EQ(header.Data(), "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3");

  // A placeholder becomes valid once written. Its offset is where it started, 7 bytes in, after
  // "<</Sig ", and it fills its 4 bytes with zeros.
  TPDFPlaceHolder hole(4);
  EXPECT_FALSE(hole.IsValid());
  TPDFWriter w;
  w.WriteBytes("<</Sig ");
  hole.Write(w);
  EXPECT_EQ(hole.Offset(), 7);
  EXPECT_TRUE(hole.IsValid());
  EXPECT_EQ(w.Data(), std::string("<</Sig \0\0\0\0", 11));

  TPDFStreamElement element(30, 4);
  EXPECT_EQ(element.ObjectType(), otStreamElement);
  // A stream element serializes with generation 0 whatever its index. SameValue compares both
  // numbers and does not match a plain reference.
  EXPECT_EQ(Written(element), "30 0 R");
  EXPECT_TRUE(element.SameValue(TPDFStreamElement(30, 4)));
  EXPECT_FALSE(element.SameValue(TPDFStreamElement(30, 5)));
  EXPECT_FALSE(element.SameValue(TPDFReference(30, 0)));
  TPDFCustomRepository repo;
  EXPECT_EQ(repo.ResolveReference(&element), &element);  // a stream element names no object
  TPDFIndirectObject body(3, 0, "<</A 1>>");
  // An indirect object writes nothing by itself, while special bytes are written as hex.
  EXPECT_EQ(Written(body), "");
  EXPECT_EQ(Written(TPDFSpecialBytes("\xAB")), "<AB>");
}

}  // namespace
}  // namespace lockwen::pdf
