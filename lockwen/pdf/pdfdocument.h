// The document front end and writer: reads a whole PDF, and writes it back in full, renumbered from
// 1, with the standard security handler switched on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lockwen/pdf/pdfobjects.h"

namespace lockwen::pdf {

// The settings of one encryption, as the boundary hands them over. Algorithm: 0 RC4 40-bit, 1 RC4
// 128-bit, 2 AES-256, 3 AES-128; Permissions: bit n is permission n of the boundary.
struct TPDFEncryptOptions {
  std::u16string UserPassword;
  std::u16string OwnerPassword;  // empty: the user password
  uint8_t Algorithm = 2;
  uint8_t Permissions = 0xFF;
};

inline constexpr const char* AlreadyEncryptedText = "A PDF documentum már titkosítva van!";
inline constexpr const char* NoPagesText = "A PDF dokumentumnak nincs oldala, nem készült titkosított fájl.";
inline constexpr const char* SignatureText =
    "The document has a digital signature and cannot be saved. To remove the signature and save the document, "
    "call the method again and pass True for the AAllowSignatureRemoval parameter.";

// The input rewritten and encrypted; throws EPDFException (or another exception) with the message
// for the caller. An input that needs a password, has no pages or holds a signature is refused.
TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions& options);

// For the tests: the clock and the random bytes that go into the output.
struct TPDFWriteEnvironment {
  std::function<std::time_t()> Now;
  std::function<void(unsigned char*, size_t)> Random;
};
TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions& options, const TPDFWriteEnvironment& environment);

class TPDFDocumentRepository;
// Switches on the decryption of an encrypted document with the password (the empty one first when
// it is given); none for a document without encryption. Refuses with AlreadyEncryptedText when the
// password does not open it. The repository decrypts through the result while it is alive.
std::shared_ptr<IEncryptionInfo> OpenDocumentEncryption(TPDFDocumentRepository& repository,
                                                        const std::string& password);

}  // namespace lockwen::pdf
