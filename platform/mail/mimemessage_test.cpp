/*
 * Tests the MIME builder and the text helpers by decoding what they produce. A small base64
 * decoder, a header splitter and an encoded-word reader turn the output back into bytes for
 * comparison. Fixed and Basic give the message tests the same variables and a minimal valid
 * message, so the output depends neither on the clock nor on random numbers.
 */
#include "platform/mail/mimemessage.h"
#include "platform/mail/mimetext.h"

#include <gtest/gtest.h>

#include <sstream>

namespace postrin {
namespace {

// Characters outside the alphabet, such as line ends and padding, are skipped. Each remaining
// character adds 6 bits, and a byte is emitted whenever 8 are pending. At most 13 bits are ever
// pending, so bits pushed out of the 32-bit accumulator are never needed.
std::string DecodeBase64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const size_t v = alphabet.find(c);
    if (v == std::string::npos) continue;  // line ends and padding
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// The header lines up to the blank line, each unfolded logical header one string.
std::vector<std::string> Headers(const std::string& message) {
  std::vector<std::string> out;
  // The +2 keeps the CRLF of the last header. A continuation line is appended with its leading
  // space, so the folded lines "To: a," and " b" read as "To: a, b".
  std::istringstream in(message.substr(0, message.find("\r\n\r\n") + 2));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) out.back() += line;
    else if (!line.empty()) out.push_back(line);
  }
  return out;
}

// Encoded words of one header value joined: charset of the first word and the decoded bytes.
std::pair<std::string, std::string> DecodeWords(const std::string& value) {
  std::string charset, bytes;
  size_t pos = 0;
  // Expects well-formed words of the form =?charset?B?text?=. Every word must use the B encoding,
  // and their bytes are concatenated, which is how a text split over several words decodes back
  // whole.
  while ((pos = value.find("=?", pos)) != std::string::npos) {
    const size_t q1 = value.find('?', pos + 2);
    const size_t q2 = value.find('?', q1 + 1);
    const size_t end = value.find("?=", q2 + 1);
    if (charset.empty()) charset = value.substr(pos + 2, q1 - pos - 2);
    EXPECT_EQ(value.substr(q1 + 1, 1), "B");
    bytes += DecodeBase64(value.substr(q2 + 1, end - q2 - 1));
    pos = end + 2;
  }
  return {charset, bytes};
}

TMimeVariables Fixed() {
  TMimeVariables v;
  v.Date = 1797373200;  // 2026-12-15 22:20:00 UTC
  v.Boundary = "=_postrin_test";
  v.MessageId = "1.2@ceg.hu";
  return v;
}

TMailMessage Basic() {
  TMailMessage m;
  m.FromAddress = "ber@ceg.hu";
  m.FromName = "Bérszámfejtés";
  m.To = {"dolgozo@example.hu"};
  m.Subject = "Fizetési jegyzék";
  m.Text = "Tisztelt Dolgozó!\nMellékelve.";
  return m;
}

TEST(MimeText, HeaderTextIsEncodedOnlyWhenItMustBeAndDecodesBack) {
  struct Case {
    std::string Text, Charset, WantCharset;
  } cases[] = {
      {"Payslip 2026/12", "ISO-8859-2", ""},                   // plain ASCII stays as it is
      {"Árvíztűrő tükörfúrógép", "ISO-8859-2", "ISO-8859-2"},  // ő and ű are in Latin-2
      {"Árvíztűrő tükörfúrógép", "UTF-8", "UTF-8"},
      {"Ár: 100 €", "ISO-8859-2", "UTF-8"},                   // no euro sign in Latin-2: UTF-8
      {"=?looks encoded?=", "UTF-8", "UTF-8"},
  };
  // A case with an empty expected charset must come back unchanged. Otherwise the charset of the
  // first word is checked, and the bytes are compared with the UTF-8 text or with its Latin-2
  // conversion.
  for (const Case& c : cases) {
    const std::string value = EncodeHeaderText(c.Text, c.Charset, 9);
    if (c.WantCharset.empty()) {
      EXPECT_EQ(value, c.Text);
      continue;
    }
    const auto [charset, bytes] = DecodeWords(value);
    EXPECT_EQ(charset, c.WantCharset) << c.Text;
    EXPECT_EQ(bytes, charset == "UTF-8" ? c.Text : *Utf8ToLatin2(c.Text)) << c.Text;
  }
}

TEST(MimeText, LongTextFoldsIntoShortLinesWithoutSplittingACharacter) {
  std::string text;
  // 40 triples are 280 bytes of UTF-8, too long for one line, so the value must fold into several
  // encoded words.
  for (int i = 0; i < 40; ++i) text += "őű€";
  const std::string value = EncodeHeaderText(text, "UTF-8", 9);
  std::istringstream in("Subject: " + value);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    if (line.back() == '\r') line.pop_back();
    // The first line includes the header name. getline leaves the CR in place, and it is removed
    // before the length is measured.
    EXPECT_LE(line.size(), 76u) << line;
    // Every word decodes to whole characters: 2 + 2 + 3 bytes per triple, never a split one.
    const size_t start = line.find("=?");
    const std::string word = DecodeWords(line.substr(start)).second;
    EXPECT_EQ(Utf8ToUtf16(word).find(u'\uFFFD'), std::u16string::npos);
    EXPECT_NE(static_cast<unsigned char>(word.front()) & 0xC0, 0x80u) << "starts inside a character";
    ++lines;
  }
  EXPECT_GT(lines, 3);
  EXPECT_EQ(DecodeWords(value).second, text);
}

TEST(MimeText, AddressesAreBareAndPrintable) {
  for (const char* good : {"a@b.hu", "kovacs.janos+ber@mail.example.com", "o'brien@x-y.eu"})
    EXPECT_TRUE(IsValidAddress(good)) << good;
  // The refused shapes include a display name with angle brackets, embedded line breaks, a comma,
  // a space, non-ASCII letters, a trailing newline and empty or repeated parts around the @ or the
  // dots.
  for (const char* bad : {"", "a", "@b.hu", "a@", "a@@b.hu", "a b@c.hu", "a@b..hu", "a@.b.hu", "Név <a@b.hu>",
                          "a@b.hu\r\nRCPT TO:<x@y.hu>", "a@b.hu>", "a,b@c.hu", "árvíz@b.hu", "a@b.hu\n"})
    EXPECT_FALSE(IsValidAddress(bad)) << bad;
}

TEST(MimeMessage, LineBreaksInSubjectAndNamesNeverStartAHeader) {
  TMailMessage m = Basic();
  // Both texts carry a line break followed by what would be a new header. After unfolding, no
  // header may begin with those names, and the recipients stay unchanged.
  m.Subject = "Bér\r\nBcc: spy@evil.hu";
  m.FromName = "Cég\nX-Evil: 1";
  const TMimeResult r = BuildMimeMessage(m, Fixed());
  ASSERT_TRUE(r.Ok) << r.Error;
  for (const std::string& h : Headers(r.Message)) {
    EXPECT_NE(h.rfind("Bcc:", 0), 0u) << h;
    EXPECT_NE(h.rfind("X-Evil", 0), 0u) << h;
  }
  EXPECT_EQ(r.Envelope, std::vector<std::string>{"dolgozo@example.hu"});
}

TEST(MimeMessage, BadAddressesAreRefusedNamingThem) {
  // The unary + turns each captureless lambda into a plain function pointer, so the list has a
  // single element type.
  for (auto set : {+[](TMailMessage& m) { m.To.push_back("x@y.hu\r\nDATA"); },
                   +[](TMailMessage& m) { m.Bcc.push_back("nem cím"); },
                   +[](TMailMessage& m) { m.FromAddress = "ber@ceg.hu>"; },
                   +[](TMailMessage& m) { m.ReplyTo = "valasz@"; }}) {
    TMailMessage m = Basic();
    set(m);
    const TMimeResult r = BuildMimeMessage(m, Fixed());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error.rfind("Érvénytelen e-mail cím: \"", 0), 0u) << r.Error;
    // The refusal quotes the address but keeps it on one line.
    EXPECT_EQ(r.Error.find('\n'), std::string::npos) << r.Error;
  }
  TMailMessage none = Basic();
  none.To.clear();
  // With To cleared and no copies, the envelope is empty.
  EXPECT_EQ(BuildMimeMessage(none, Fixed()).Error, "Nincs megadva címzett.");
}

TEST(MimeMessage, BlindCopyIsInTheEnvelopeOnlyAndRecipientsComeOnce) {
  TMailMessage m = Basic();
  m.To = {"a@x.hu", "b@x.hu"};
  m.Cc = {"c@x.hu"};
  m.Bcc = {"titkos@x.hu", "A@x.hu"};
  const TMimeResult r = BuildMimeMessage(m, Fixed());
  ASSERT_TRUE(r.Ok) << r.Error;
  // The second Bcc repeats the first To in a different case and is dropped. The blind copy reaches
  // the envelope but not the message text.
  EXPECT_EQ(r.Envelope, (std::vector<std::string>{"a@x.hu", "b@x.hu", "c@x.hu", "titkos@x.hu"}));
  EXPECT_EQ(r.Message.find("titkos"), std::string::npos);
  const auto headers = Headers(r.Message);
  EXPECT_NE(std::find(headers.begin(), headers.end(), "To: a@x.hu, b@x.hu"), headers.end());
  EXPECT_NE(std::find(headers.begin(), headers.end(), "Cc: c@x.hu"), headers.end());
  EXPECT_NE(std::find(headers.begin(), headers.end(), "Date: Tue, 15 Dec 2026 22:20:00 +0000"), headers.end());
}

TEST(MimeMessage, AttachmentsAndTextPartsDecodeToWhatWasGiven) {
  TMailMessage m = Basic();
  m.Charset = "ISO-8859-2";
  std::string pdf = "%PDF-1.4\r\n";
  // 3000 bytes cycling through the byte values, CR and LF among them, must come back from base64
  // unchanged.
  for (int i = 0; i < 3000; ++i) pdf += static_cast<char>(i * 7 % 256);
  // The first name has a folder to drop and a non-ASCII letter; the second attachment has empty
  // content.
  m.Attachments = {{"C:\\Temp\\jegyzék 2026.pdf", pdf}, {"a.bin", ""}};
  const TMimeResult r = BuildMimeMessage(m, Fixed());
  ASSERT_TRUE(r.Ok) << r.Error;
  const std::string& s = r.Message;
  EXPECT_NE(s.find("Content-Type: multipart/mixed;\r\n\tboundary=\"=_postrin_test\""), std::string::npos);
  EXPECT_NE(s.find("\r\n--=_postrin_test--\r\n"), std::string::npos);
  // The text part: Latin-2 bytes with CRLF line ends.
  const size_t text = s.find("charset=\"ISO-8859-2\"");
  ASSERT_NE(text, std::string::npos);
  const size_t textBody = s.find("\r\n\r\n", text) + 4;
  // The text body is converted to Latin-2 and its LF turned into CRLF before base64.
  EXPECT_EQ(DecodeBase64(s.substr(textBody, s.find("\r\n--", textBody) - textBody)),
            *Utf8ToLatin2("Tisztelt Dolgozó!\r\nMellékelve."));
  // The PDF: the name without its folder, RFC 2231 for the non-ASCII file name, same bytes.
  const size_t part = s.find("Content-Type: application/pdf;");
  ASSERT_NE(part, std::string::npos);
  EXPECT_NE(s.find("filename*=UTF-8''jegyz%C3%A9k%202026.pdf", part), std::string::npos);
  const size_t body = s.find("\r\n\r\n", part) + 4;
  EXPECT_EQ(DecodeBase64(s.substr(body, s.find("\r\n--", body) - body)), pdf);
  std::istringstream lines(s);
  // The limit counts the CR that getline leaves at the end of each line.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 78u) << line;
}

TEST(MimeMessage, HtmlGoesAsAnAlternativeBesideTheText) {
  TMailMessage m = Basic();
  m.Html = "<p>Tisztelt Dolgozó!</p>";
  const TMimeResult r = BuildMimeMessage(m, Fixed());
  ASSERT_TRUE(r.Ok) << r.Error;
  const size_t alt = r.Message.find("Content-Type: multipart/alternative;");
  ASSERT_NE(alt, std::string::npos);
  // Inside the alternative, the plain text comes before the HTML.
  EXPECT_LT(r.Message.find("text/plain", alt), r.Message.find("text/html", alt));
}

TEST(MimeMessage, AttachmentNamesLoseTheirFolderAndControlCharacters) {
  EXPECT_EQ(AttachmentName("/tmp/x/fizetes.pdf"), "fizetes.pdf");
  EXPECT_EQ(AttachmentName("C:\\a\\b.pdf"), "b.pdf");
  // Control characters and double quotes are dropped; a name left empty, or made only of dots,
  // falls back to melleklet.
  EXPECT_EQ(AttachmentName("a\r\nb\".pdf"), "ab.pdf");
  EXPECT_EQ(AttachmentName("/tmp/"), "melleklet");
  EXPECT_EQ(AttachmentName(".."), "melleklet");
}

}  // namespace
}  // namespace postrin
