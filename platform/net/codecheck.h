#pragma once
// The check of a program that came from outside (the updater, the remote-support tool) before
// the program runs it: a detached signature against the publisher's public key, or the SHA-256
// of the exact bytes. Both come from the deployment's settings.

#include <QByteArray>
#include <QString>

namespace vb::net {

struct CodeCheckSettings {
    // PEM public key (Ed25519, RSA or EC; RSA and EC signatures are over SHA-256). With a key the
    // signature is read from the program's path + ".sig" (raw bytes, or base64 text).
    QString publicKeyPem;
    // Hexadecimal SHA-256 the bytes must have; checked too when the key is also given.
    QString sha256Hex;

    bool IsEmpty() const { return publicKeyPem.trimmed().isEmpty() && sha256Hex.trimmed().isEmpty(); }
};

QString Sha256Hex(const QByteArray &bytes);

// Empty when `bytes` pass; otherwise the reason in Hungarian. Settings with neither a key nor a
// hash refuse everything: an unchecked program is never run.
QString CheckCode(const QByteArray &bytes, const QByteArray &signature, const CodeCheckSettings &settings);

// Empty when the signature of `data` verifies with the PEM public key.
QString VerifySignature(const QByteArray &data, const QByteArray &signature, const QString &publicKeyPem);

} // namespace vb::net
