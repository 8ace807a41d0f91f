/*
 * Tests for the standard security handler: how permissions are encoded for each revision, how
 * passwords are encoded to Windows-1250, which encrypt dictionary each algorithm writes, and how
 * that dictionary reads back. Most tests build a writer with TEncryptionAlgorithms::Create from an
 * ID, a type, two passwords and permissions. They then write its dictionary and build a reader
 * from it with Reopen, checking passwords, file keys and Encrypt/Decrypt round trips. A reader
 * gets its file key and owner flag only from ValidatePassword or CheckPassword, so a password must
 * be accepted before its Decrypt results mean anything.
 */
#include "lockwen/crypto/encryption.h"

#include <gtest/gtest.h>

#include <thread>

#include "lockwen/crypto/crypto.h"
#include "lockwen/crypto/hash.h"
#include "lockwen/crypto/password_encoding.h"
#include "lockwen/crypto/test_bytes.h"

namespace lockwen {
namespace {

using test::Hex;
using P = TPDFDocumentPermission;
using T = TEncryptionAlgorithmType;
using K = TPDFEncryptedDataKind;

// Two-part document ID passed to every writer and every reader here, so a dictionary written with
// it is always reopened with the same ID.
const TPDFDocumentID kID = {test::Unhex("f9c450ea66ce9ad45d0c1ee71c28f3f8"), "second"};

// Each row gives the bit one permission sets under revision 2 and under revision 3 and later.
// Under revision 2 some members share a bit: both print members use 0x4, copy and extract use
// 0x10, edit and assemble use 0x8, and annotations and fill fields use 0x20.
TEST(Permissions, EncodingTable) {
  struct {
    P Member;
    std::int32_t Revision2;
    std::int32_t Revision3;
  } const table[] = {
      {P::pdpAllowPrint, 0x4, 0x4},
      {P::pdpAllowPrintHighResolution, 0x4, 0x800},
      {P::pdpAllowCopyContent, 0x10, 0x10},
      {P::pdpAllowEditContent, 0x8, 0x8},
      {P::pdpAllowExtractContent, 0x10, 0x200},
      {P::pdpAllowAddOrModifyTextAnnotations, 0x20, 0x20},
      {P::pdpAllowFillFields, 0x20, 0x100},
      {P::pdpAllowAssembleDocument, 0x8, 0x400},
  };
  for (const auto& row : table) {
    TPDFDocumentPermissions one{row.Member};
    // -64 has bits 6 and up set and bits 0 to 5 clear, so a single member adds its own bit;
    // pdpAllowFillFields gives -64 | 0x20 = -32.
    EXPECT_EQ(TPDFCustomEncryptionAlgorithm::EncodePermissions(one, 2), -64 | row.Revision2);
    // -3904 has bits 6, 7 and 12 and up set, and bits 0 to 5 and 8 to 11 clear. Each revision-3
    // bit therefore lands in a clear place; pdpAllowPrintHighResolution gives -3904 | 0x800.
    EXPECT_EQ(TPDFCustomEncryptionAlgorithm::EncodePermissions(one, 3), -3904 | row.Revision3);
    // Only Contains is checked, so the decoded set may hold other members besides row.Member.
    EXPECT_TRUE(TPDFCustomEncryptionAlgorithm::DecodePermissions(-3904 | row.Revision3, 3).Contains(row.Member));
  }
  const auto all = TPDFDocumentPermissions::All();
  // The full set encodes to -4, which has every bit set except bits 0 and 1, for each of these
  // revisions.
  for (int r : {2, 3, 4, 6}) EXPECT_EQ(TPDFCustomEncryptionAlgorithm::EncodePermissions(all, r), -4);
  EXPECT_EQ(TPDFCustomEncryptionAlgorithm::EncodePermissions({}, 2), -64);
  EXPECT_EQ(TPDFCustomEncryptionAlgorithm::EncodePermissions({}, 3), -3904);
  // Revision 1 has no encoding: the full set encodes to 0, and -4 decodes to the empty set (next
  // check but one).
  EXPECT_EQ(TPDFCustomEncryptionAlgorithm::EncodePermissions(all, 1), 0);
  EXPECT_EQ(TPDFCustomEncryptionAlgorithm::DecodePermissions(-4, 3), all);
  EXPECT_EQ(TPDFCustomEncryptionAlgorithm::DecodePermissions(-4, 1), TPDFDocumentPermissions{});
  // -3904 is exactly the fixed mask with no permission bits, so it decodes to no members.
  EXPECT_EQ(TPDFCustomEncryptionAlgorithm::DecodePermissions(-3904, 3), TPDFDocumentPermissions{});
}

// Multi-byte UTF-8 characters become single Windows-1250 bytes. A character outside the code page,
// or a malformed sequence, becomes one '?'.
TEST(PasswordEncoding, Windows1250) {
  EXPECT_EQ(Hex(EncodeWindows1250("\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91")), "c17276ed7a74fb72f5");  // Árvíztűrő
  EXPECT_EQ(Hex(EncodeWindows1250("\xE2\x82\xAC")), "80");                                    // euro sign
  // The three-byte sequence is a single character, so it becomes a single '?' between the two
  // letters.
  EXPECT_EQ(EncodeWindows1250("a\xE4\xB8\xAD" "b"), "a?b");                                   // not in the code page
  // The lead byte \xC3 without a continuation byte becomes '?', the 'b' after it is kept, and the
  // stray \xFF gives a second '?'.
  EXPECT_EQ(EncodeWindows1250("a\xC3" "b\xFF"), "a?b?");                                      // broken UTF-8
}

// Writes the writer's entries into a fresh dictionary and builds a reader from them with kID, as a
// loaded document would; ADictionary, when given, receives a copy of the written entries.
std::unique_ptr<TPDFCustomEncryptionAlgorithm> Reopen(const TPDFCustomEncryptionAlgorithm& AWriter,
                                                      TPDFEncryptDictionary* ADictionary = nullptr) {
  TPDFEncryptDictionary dictionary;
  AWriter.Write(dictionary);
  if (ADictionary) *ADictionary = dictionary;
  return TEncryptionAlgorithms::Create(dictionary, kID);
}

// Expected V, R, key Length in bits and crypt filter method for each algorithm; an empty CFM marks
// the RC4 types, which write no crypt filters.
TEST(SecurityHandler, WrittenDictionaryPerAlgorithm) {
  struct {
    T Type;
    std::int32_t V, R, Length;
    const char* CFM;
  } const table[] = {
      {T::eatRC40Bit, 1, 2, 40, ""},
      {T::eatRC128Bit, 2, 3, 128, ""},
      {T::eatAES128, 4, 4, 128, "AESV2"},
      {T::eatAES, 5, 6, 256, "AESV3"},
  };
  for (const auto& row : table) {
    // Both passwords are non-empty and all permissions are granted, so P is the same for every
    // row.
    auto writer = TEncryptionAlgorithms::Create(kID, row.Type, "user", "owner", TPDFDocumentPermissions::All());
    TPDFEncryptDictionary d;
    writer->Write(d);
    EXPECT_EQ(d.Filter, "Standard");
    EXPECT_EQ(d.V, row.V);
    EXPECT_EQ(d.R, row.R);
    EXPECT_EQ(d.Length, row.Length);
    EXPECT_EQ(d.P, -4);
    // The writer leaves EncryptMetadata unset rather than writing true.
    EXPECT_FALSE(d.EncryptMetadata.has_value());
    // O and U are 32 bytes for revisions 2 to 4 and 48 bytes for revision 6, and always equal in
    // length.
    EXPECT_EQ(d.O.size(), row.R == 6 ? 48u : 32u);
    EXPECT_EQ(d.U.size(), d.O.size());
    // CFM is never null, so a non-empty string marks the AES rows that carry one StdCF filter used
    // for both streams and strings.
    if (*row.CFM) {
      ASSERT_EQ(d.CF.size(), 1u);
      EXPECT_EQ(d.CF[0].Name, "StdCF");
      EXPECT_EQ(d.CF[0].CFM, row.CFM);
      EXPECT_EQ(d.StmF, "StdCF");
      EXPECT_EQ(d.StrF, "StdCF");
    } else {
      EXPECT_TRUE(d.CF.empty());
      EXPECT_TRUE(d.StmF.empty());
    }
    // OE, UE and Perms are only written for revision 6 and stay empty otherwise.
    EXPECT_EQ(d.OE.size(), row.R == 6 ? 32u : 0u);
    EXPECT_EQ(d.UE.size(), row.R == 6 ? 32u : 0u);
    EXPECT_EQ(d.Perms.size(), row.R == 6 ? 16u : 0u);
  }
}

// The expected U comes from the shown calls: for R 2 it is RC4 of the 32-byte padding under the
// 5-byte file key, and for R 3 only its last 16 bytes are checked, against the first 16 padding
// bytes.
TEST(SecurityHandler, RC4UserHashFollowsTheStandard) {
  auto r2 = TEncryptionAlgorithms::Create(kID, T::eatRC40Bit, "user", "", TPDFDocumentPermissions::All());
  // 40 bits give a 5-byte file key, and 128 bits give 16 bytes further down.
  ASSERT_EQ(r2->FileKey().size(), 5u);
  EXPECT_EQ(r2->UserPasswordHash(), RC4(r2->FileKey(), TPDFCustomEncryptionAlgorithm::PasswordPadding()));

  auto r3 = TEncryptionAlgorithms::Create(kID, T::eatRC128Bit, "user", "", TPDFDocumentPermissions::All());
  ASSERT_EQ(r3->FileKey().size(), 16u);
  EXPECT_EQ(r3->UserPasswordHash().substr(16), TPDFCustomEncryptionAlgorithm::PasswordPadding().substr(0, 16));
  // No random values in RC4 writing: the same settings give the same entries.
  auto again = TEncryptionAlgorithms::Create(kID, T::eatRC128Bit, "user", "", TPDFDocumentPermissions::All());
  // O and U depend only on the ID, passwords and permissions, so a second writer reproduces them
  // byte for byte.
  EXPECT_EQ(again->OwnerPasswordHash(), r3->OwnerPasswordHash());
  EXPECT_EQ(again->UserPasswordHash(), r3->UserPasswordHash());
}

// Every algorithm written, read back and opened with each kind of password.
TEST(SecurityHandler, PasswordsOpenWhatWasWritten) {
  // A fresh reader is opened for each kind of password, so the owner flag from one check cannot
  // carry into the next.
  for (T type : {T::eatRC40Bit, T::eatRC128Bit, T::eatAES128, T::eatAES}) {
    SCOPED_TRACE(static_cast<int>(type));
    auto writer = TEncryptionAlgorithms::Create(kID, type, "user", "owner", TPDFDocumentPermissions::All());

    auto reader = Reopen(*writer);
    // With a user password set, zero attempts and no callback, only the empty password is tried,
    // and it fails.
    EXPECT_FALSE(reader->CheckPassword(0, nullptr));
    // The user password recovers the writer's file key but does not make the reader owner.
    EXPECT_TRUE(reader->ValidatePassword("user"));
    EXPECT_FALSE(reader->IsOwnerKey());
    EXPECT_EQ(reader->FileKey(), writer->FileKey());

    reader = Reopen(*writer);
    // The owner password also leads to the same file key, and sets the owner flag.
    EXPECT_TRUE(reader->ValidatePassword("owner"));
    EXPECT_TRUE(reader->IsOwnerKey());
    EXPECT_EQ(reader->FileKey(), writer->FileKey());

    // A wrong password afterwards leaves the key found before in place.
    EXPECT_FALSE(reader->ValidatePassword("wrong"));
    EXPECT_FALSE(reader->ValidatePassword(""));
    EXPECT_EQ(reader->FileKey(), writer->FileKey());

    for (K kind : {K::edkString, K::edkStream}) {
      const std::string plain = "BT /F1 12 Tf (Fizet\xE9si jegyz\xE9k) Tj ET";
      // Object 7 is encrypted and then decrypted with the same number; a different number gives a
      // different object key except for AES-256.
      const std::string cipher = writer->Encrypt(plain, kind, 7);
      EXPECT_NE(cipher, plain);
      EXPECT_EQ(reader->Decrypt(cipher, kind, 7), plain);
      // AES-256 has no object keys; the others do.
      if (type != T::eatAES) {
        EXPECT_NE(reader->Decrypt(cipher, kind, 8), plain);
      }
    }
  }
}

// Three password combinations per algorithm. The counting callback shows that CheckPassword never
// asks for a password when the empty one already opens the file.
TEST(SecurityHandler, EmptyPasswords) {
  for (T type : {T::eatRC40Bit, T::eatRC128Bit, T::eatAES128, T::eatAES}) {
    SCOPED_TRACE(static_cast<int>(type));
    // Both empty: opens with no question, as owner.
    auto reader = Reopen(*TEncryptionAlgorithms::Create(kID, type, "", "", TPDFDocumentPermissions::All()));
    int asked = 0;
    // Returns false, so if it were ever called the check would stop at once, but asked would
    // already be nonzero.
    auto count = [&](TPDFCustomEncryptionAlgorithm&, std::string&) { return ++asked, false; };
    // With both passwords empty, the empty password matches the owner entry too, so the reader
    // opens as owner.
    EXPECT_TRUE(reader->CheckPassword(0, count));
    EXPECT_TRUE(reader->IsOwnerKey());
    EXPECT_EQ(asked, 0);

    // An empty owner password means the user password.
    reader = Reopen(*TEncryptionAlgorithms::Create(kID, type, "user", "", TPDFDocumentPermissions::All()));
    // With an empty owner password, "user" opens as owner, so the writer used the user password in
    // the owner entry as well.
    EXPECT_TRUE(reader->ValidatePassword("user"));
    EXPECT_TRUE(reader->IsOwnerKey());

    // Only an owner password: opens with the empty one, not as owner.
    reader = Reopen(*TEncryptionAlgorithms::Create(kID, type, "", "owner", TPDFDocumentPermissions::All()));
    // The empty user password opens the file without asking, but it does not match the owner
    // entry.
    EXPECT_TRUE(reader->CheckPassword(0, count));
    EXPECT_FALSE(reader->IsOwnerKey());
    // asked is never reset between the two checks, so zero here means neither check called the
    // callback.
    EXPECT_EQ(asked, 0);
  }
}

// CheckPassword tries the empty password first, then calls the callback for further passwords. A
// positive count caps the calls, 0 leaves them capped only by the callback returning false, and a
// negative count calls it never.
TEST(SecurityHandler, PasswordEventAttempts) {
  auto writer = TEncryptionAlgorithms::Create(kID, T::eatRC128Bit, "user", "owner", TPDFDocumentPermissions::All());
  int asked = 0;
  auto wrong = [&](TPDFCustomEncryptionAlgorithm&, std::string& APassword) {
    ++asked;
    APassword = "wrong";
    // The callback returns true for calls 1 to 9 and false on the tenth.
    return asked < 10;
  };
  // The cap of 3 stops the check after three wrong passwords, although the callback would go on.
  EXPECT_FALSE(Reopen(*writer)->CheckPassword(3, wrong));
  EXPECT_EQ(asked, 3);
  asked = 0;
  // With no cap, the check stops only when the callback returns false, on its tenth call.
  EXPECT_FALSE(Reopen(*writer)->CheckPassword(0, wrong));
  EXPECT_EQ(asked, 10);
  asked = 0;
  // A negative count tries only the empty password, which is wrong here because a user password is
  // set.
  EXPECT_FALSE(Reopen(*writer)->CheckPassword(-1, wrong));
  EXPECT_EQ(asked, 0);

  // Supplies "nope" on the first call and "user" on the second.
  auto right = [&](TPDFCustomEncryptionAlgorithm&, std::string& APassword) {
    APassword = ++asked == 2 ? "user" : "nope";
    return true;
  };
  asked = 0;
  auto reader = Reopen(*writer);
  // The check stops as soon as a supplied password is accepted, so only two of the three allowed
  // calls are made.
  EXPECT_TRUE(reader->CheckPassword(3, right));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(reader->FileKey(), writer->FileKey());
}

// Builds the RC4 and AES-128 object keys by hand and compares them with what Encrypt produces.
TEST(SecurityHandler, ObjectKeys) {
  auto writer = TEncryptionAlgorithms::Create(kID, T::eatRC128Bit, "", "", TPDFDocumentPermissions::All());
  // Object numbers enter with their low 24 bits.
  EXPECT_EQ(writer->Encrypt("data", K::edkString, 0x1000005), writer->Encrypt("data", K::edkString, 5));
  // The generation number enters too: an object stored with generation 3 is not
  // decrypted with the key of generation 0.
  const std::string cipher = writer->Encrypt("data", K::edkStream, 5, 3);
  EXPECT_NE(cipher, writer->Encrypt("data", K::edkStream, 5, 0));
  EXPECT_EQ(writer->Decrypt(cipher, K::edkStream, 5, 3), "data");

  // The hand-built key input is the file key, then object 5 as three bytes with the low byte
  // first, then generation 3 as two bytes. With a 16-byte file key its full 16-byte MD5 is used as
  // the RC4 key.
  std::string input = writer->FileKey();
  input += std::string("\x05\x00\x00\x03\x00", 5);
  EXPECT_EQ(cipher, RC4(TMD5HashAlgorithm::Calculate(input), "data"));

  // AES-128: MD5 over key, number, generation and "sAlT"; the IV leads the data.
  auto aes = TEncryptionAlgorithms::Create(kID, T::eatAES128, "", "", TPDFDocumentPermissions::All());
  const std::string aesCipher = aes->Encrypt("data", K::edkString, 5);
  // 4 bytes of data fill one 16-byte AES block, and the 16-byte IV in front makes 32.
  ASSERT_EQ(aesCipher.size(), 32u);
  input = aes->FileKey() + std::string("\x05\x00\x00\x00\x00", 5) + "sAlT";
  // The first 16 bytes of the output are passed as the IV and the rest as the ciphertext.
  EXPECT_EQ(AESDecrypt(TMD5HashAlgorithm::Calculate(input), aesCipher.substr(0, 16), aesCipher.substr(16), true),
            "data");
  // AES data shorter than one IV decrypts to nothing.
  EXPECT_EQ(aes->Decrypt("short", K::edkString, 5), "");
}

// With no injected source, two AES-256 writers get different file keys, and two encryptions of the
// same data differ.
TEST(SecurityHandler, AESWritingDrawsFreshRandomValues) {
  auto a = TEncryptionAlgorithms::Create(kID, T::eatAES, "user", "owner", TPDFDocumentPermissions::All());
  auto b = TEncryptionAlgorithms::Create(kID, T::eatAES, "user", "owner", TPDFDocumentPermissions::All());
  EXPECT_NE(a->FileKey(), b->FileKey());
  EXPECT_NE(a->Encrypt("x", K::edkString, 1), a->Encrypt("x", K::edkString, 1));

  // With an injected source the output is reproducible.
  auto counter = [](unsigned char* ABuffer, std::size_t ASize) {
    for (std::size_t k = 0; k < ASize; ++k) ABuffer[k] = static_cast<unsigned char>(k);
  };
  auto c = TEncryptionAlgorithms::Create(kID, T::eatAES, "user", "owner", TPDFDocumentPermissions::All(), counter);
  auto d = TEncryptionAlgorithms::Create(kID, T::eatAES, "user", "owner", TPDFDocumentPermissions::All(), counter);
  EXPECT_EQ(c->OwnerPasswordHash(), d->OwnerPasswordHash());
  EXPECT_EQ(c->Encrypt("x", K::edkStream, 1), d->Encrypt("x", K::edkStream, 1));
}

// The user password is 131 bytes long. Any password sharing its first 127 bytes opens the file,
// while 126 bytes of the same do not.
TEST(SecurityHandler, AES256PasswordsAreCutAt127Bytes) {
  const std::string longPassword = std::string(127, 'p') + "tail";
  auto writer = TEncryptionAlgorithms::Create(kID, T::eatAES, longPassword, "owner", TPDFDocumentPermissions::All());
  EXPECT_TRUE(Reopen(*writer)->ValidatePassword(std::string(127, 'p')));
  EXPECT_TRUE(Reopen(*writer)->ValidatePassword(std::string(127, 'p') + "other"));
  EXPECT_FALSE(Reopen(*writer)->ValidatePassword(std::string(126, 'p')));
}

// A new handler is built for each password, so both checks start from the same state.
TEST(SecurityHandler, AES256Reading) {
  auto writer = TEncryptionAlgorithms::Create(kID, T::eatAES, "user", "owner", TPDFDocumentPermissions::All());
  TPDFEncryptDictionary d;
  writer->Write(d);

  // O and U padded to 127 bytes by their writer: the first 48 count.
  TPDFEncryptDictionary padded = d;
  padded.O.resize(127, '\0');
  padded.U.resize(127, '\0');
  EXPECT_TRUE(TEncryptionAlgorithms::Create(padded, kID)->ValidatePassword("user"));
  EXPECT_TRUE(TEncryptionAlgorithms::Create(padded, kID)->ValidatePassword("owner"));

  // A P that does not match Perms makes every password wrong.
  TPDFEncryptDictionary tampered = d;
  // -3904 is the revision-3 value for no permissions, which differs from the -4 the writer put in
  // P and sealed in Perms.
  tampered.P = -3904;
  EXPECT_FALSE(TEncryptionAlgorithms::Create(tampered, kID)->ValidatePassword("user"));
  EXPECT_FALSE(TEncryptionAlgorithms::Create(tampered, kID)->ValidatePassword("owner"));
}

// Streams and strings each follow their own filter: StmF set to Identity leaves stream bytes
// untouched, while strings still go through StdCF.
TEST(SecurityHandler, CryptFiltersChooseStringsAndStreamsApart) {
  auto writer = TEncryptionAlgorithms::Create(kID, T::eatAES128, "", "", TPDFDocumentPermissions::All());
  TPDFEncryptDictionary d;
  writer->Write(d);
  const std::string string = writer->Encrypt("string", K::edkString, 3);

  d.StmF = "Identity";
  auto reader = TEncryptionAlgorithms::Create(d, kID);
  // Both passwords are empty, so the empty password alone opens the file with no callback.
  ASSERT_TRUE(reader->CheckPassword(0, nullptr));
  // "stream" was never encrypted; Identity hands it back unchanged.
  EXPECT_EQ(reader->Decrypt("stream", K::edkStream, 3), "stream");
  EXPECT_EQ(reader->Decrypt(string, K::edkString, 3), "string");

  // StmF and StrF missing mean Identity.
  d.StmF.clear();
  d.StrF.clear();
  reader = TEncryptionAlgorithms::Create(d, kID);
  ASSERT_TRUE(reader->CheckPassword(0, nullptr));
  EXPECT_EQ(reader->StringMethod(), TPDFCryptFilterMethod::cfmIdentity);
  // Under Identity, the encrypted string comes back exactly as stored.
  EXPECT_EQ(reader->Decrypt(string, K::edkString, 3), string);

  // A filter of CFM None is Identity too.
  d.StmF = d.StrF = "StdCF";
  // CF[0] is the StdCF filter the AES-128 writer wrote; setting its CFM to None turns the stream
  // method into Identity.
  d.CF[0].CFM = "None";
  reader = TEncryptionAlgorithms::Create(d, kID);
  EXPECT_EQ(reader->StreamMethod(), TPDFCryptFilterMethod::cfmIdentity);
}

TEST(SecurityHandler, V4WithRC4CryptFilterAndCleartextMetadata) {
  // V 4 with CFM V2 is RC4 under the crypt-filter Length; EncryptMetadata false changes the key.
  auto writer = TEncryptionAlgorithms::Create(kID, T::eatRC128Bit, "", "", TPDFDocumentPermissions::All());
  TPDFEncryptDictionary d;
  writer->Write(d);
  // O and U stay as written by the R 3 writer; only the version, the revision and a single V2
  // filter of 128 bits are replaced.
  d.V = 4;
  d.R = 4;
  d.StmF = d.StrF = "StdCF";
  d.CF = {TPDFCryptFilter{"StdCF", "V2", 128, "DocOpen"}};
  auto reader = TEncryptionAlgorithms::Create(d, kID);
  // A filter Length of 128 bits gives a 16-byte key.
  EXPECT_EQ(reader->KeyLength(), 16);
  EXPECT_EQ(reader->StreamMethod(), TPDFCryptFilterMethod::cfmRC4);
  d.EncryptMetadata = false;
  reader = TEncryptionAlgorithms::Create(d, kID);
  // Both passwords are empty, so the empty password derives a file key; the two file keys are then
  // compared.
  reader->ValidatePassword("");
  EXPECT_FALSE(reader->GetEncryptMetadata());
  TPDFEncryptDictionary same = d;
  same.EncryptMetadata = true;
  auto other = TEncryptionAlgorithms::Create(same, kID);
  other->ValidatePassword("");
  EXPECT_NE(reader->FileKey(), other->FileKey());
}

TEST(SecurityHandler, MalformedDictionaries) {
  auto writer = TEncryptionAlgorithms::Create(kID, T::eatRC128Bit, "", "", TPDFDocumentPermissions::All());
  TPDFEncryptDictionary good;
  writer->Write(good);

  // Copies the good dictionary, applies one change and returns the copy, so each case differs from
  // a readable dictionary in one entry.
  auto with = [&](auto AChange) {
    TPDFEncryptDictionary d = good;
    AChange(d);
    return d;
  };
  // V that names no handler: refused, never read undecrypted.
  for (std::int32_t v : {0, 3, 6, kInvalidInteger}) {
    EXPECT_THROW(TEncryptionAlgorithms::Create(with([&](auto& d) { d.V = v; }), kID), ESecurityHandlerError);
  }
  // An O one byte short (31) or a U one byte long (33) is refused as malformed.
  EXPECT_THROW(TEncryptionAlgorithms::Create(with([](auto& d) { d.O.pop_back(); }), kID), ESecurityHandlerFormatError);
  EXPECT_THROW(TEncryptionAlgorithms::Create(with([](auto& d) { d.U += "x"; }), kID), ESecurityHandlerFormatError);
  // Key lengths the MD5 derivation cannot give.
  for (std::int32_t length : {0, 32, 136, 256}) {
    // 32 is a multiple of 8 but still throws, whereas 44 below falls back to the default.
    EXPECT_THROW(TEncryptionAlgorithms::Create(with([&](auto& d) { d.Length = length; }), kID),
                 ESecurityHandlerFormatError)
        << length;
  }
  // Length missing or not a multiple of 8.
  EXPECT_EQ(TEncryptionAlgorithms::Create(with([](auto& d) { d.Length = kInvalidInteger; }), kID)->KeyLength(), 5);
  EXPECT_EQ(TEncryptionAlgorithms::Create(with([](auto& d) { d.Length = 44; }), kID)->KeyLength(), 5);

  // Turns the dictionary into V 4 / R 4 with StdCF for both streams and strings; applied alone it
  // leaves CF empty, which is refused.
  auto v4 = [&](auto& d) {
    d.V = 4;
    d.R = 4;
    d.StmF = d.StrF = "StdCF";
  };
  EXPECT_THROW(TEncryptionAlgorithms::Create(with(v4), kID), ESecurityHandlerFormatError);  // no CF
  // Unlike the top-level Length, a missing or odd filter Length is never defaulted: every one of
  // these throws.
  for (std::int32_t length : {kInvalidInteger, 4, 17, 39, 44, 136}) {
    EXPECT_THROW(TEncryptionAlgorithms::Create(with([&](auto& d) {
                                                 v4(d);
                                                 d.CF = {TPDFCryptFilter{"StdCF", "V2", length, ""}};
                                               }),
                                               kID),
                 ESecurityHandlerFormatError)
        << length;
  }
  // A filter Length of 5 or 16 counts as bytes, and 40 or 128 counts as bits: 40 / 8 = 5 and 128 /
  // 8 = 16.
  for (auto [length, bytes] : {std::pair{5, 5}, {16, 16}, {40, 5}, {128, 16}}) {
    auto reader = TEncryptionAlgorithms::Create(with([&](auto& d) {
                                                  v4(d);
                                                  d.CF = {TPDFCryptFilter{"StdCF", "V2", length, ""}};
                                                }),
                                                kID);
    EXPECT_EQ(reader->KeyLength(), bytes);
  }
}

// Four threads share one reader and each decrypt all 64 objects 20 times, counting mismatches in
// an atomic. The password is accepted before any thread starts.
TEST(SecurityHandler, ConcurrentDecryptGivesTheSameBytes) {
  auto writer = TEncryptionAlgorithms::Create(kID, T::eatAES128, "u", "o", TPDFDocumentPermissions::All());
  std::vector<std::string> ciphers;
  // Each object number gets its own plaintext, so using the wrong object key shows up as a
  // mismatch.
  for (std::uint32_t n = 1; n <= 64; ++n) ciphers.push_back(writer->Encrypt("object " + std::to_string(n), K::edkStream, n));
  auto reader = Reopen(*writer);
  ASSERT_TRUE(reader->ValidatePassword("u"));
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        for (std::uint32_t n = 1; n <= 64; ++n) {
          if (reader->Decrypt(ciphers[n - 1], K::edkStream, n) != "object " + std::to_string(n)) ++failures;
        }
      }
    });
  }
  // All threads are joined before failures is read.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace lockwen
