#pragma once
// Secrets kept in the company database (the SMTP password, the online-invoice credentials, the
// authenticator seed) are sealed with AES-256-GCM under a key that never enters the database: a
// 32-byte key file, created on first use and readable by its owner only. Every client of an
// installation that shares the file (its path is the ini value "security/secretkeyfile") reads
// the same secrets back.
//
// A sealed value is "enc1:" followed by base64 of nonce (12 bytes), cipher text and tag
// (16 bytes), so it fits a plain text column. A value without the prefix is one stored in the
// clear by an earlier version: it reads back as it is, and the next save seals it.

#include <QString>

namespace vb {

inline constexpr int SecretKeySize = 32;

// The sealed form of `clear`; an empty text stays empty (no secret). ber_EXCEPTION when the key
// file cannot be read or created.
QString SealSecret(const QString &clear);
// The clear text of a stored value: a sealed one is opened, a legacy one is returned as it is.
// A wrong key or a changed value raises ber_EXCEPTION, never a garbled text.
QString OpenSecret(const QString &stored);
bool IsSealedSecret(const QString &stored);

// The key file in use: the one SetSecretKeyFile names, else the ini's "security/secretkeyfile",
// else "VelmoraBER/secretstore.key" in the user's configuration folder.
QString SecretKeyFile();
// Names the key file for this process (tests, tools); an empty path goes back to the settings.
void SetSecretKeyFile(const QString &path);
// The length a column needs for the sealed form of a clear text of `clearBytes` UTF-8 bytes.
int SealedSecretLength(int clearBytes);

} // namespace vb
