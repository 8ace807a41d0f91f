/*
 * Google Test checks of the secret store, each run against a key file in a fresh temporary folder
 * named through SetSecretKeyFile. They cover round trips and nonce freshness, lazy creation and
 * permissions of the key file, legacy pass-through, refusal of altered values, foreign keys and a
 * damaged key file, and taking the key file path from the ini.
 */
#include "app/secretstore.h"

#include "platform/core/berexception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

class SecretStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString keyFile;
    void SetUp() override
    {
        // The kulcs subfolder does not exist yet, so the first seal must also create it.
        keyFile = dir.filePath("kulcs/secretstore.key");
        SetSecretKeyFile(keyFile);
    }
    // Clears the override so later tests fall back to the settings; the key cache keeps its
    // entries.
    void TearDown() override { SetSecretKeyFile(QString()); }
};

} // namespace

TEST_F(SecretStore, SealsWithAFreshNonceAndOpensWhatItSealed)
{
    const QString clear = QStringLiteral("Árvíztűrő tükörfúrógép: p@ss");
    const QString a = SealSecret(clear);
    const QString b = SealSecret(clear);
    EXPECT_TRUE(a.startsWith("enc1:"));
    EXPECT_TRUE(IsSealedSecret(a));
    // Different because each seal draws a new random nonce.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("p@ss")));
    EXPECT_EQ(OpenSecret(a), clear);
    EXPECT_EQ(OpenSecret(b), clear);
    // The accented letters take two UTF-8 bytes each, so the expected length is computed from
    // UTF-8 bytes, not characters.
    EXPECT_EQ(a.size(), SealedSecretLength(int(clear.toUtf8().size())));
    // Only ASCII, so it fits a WIN1250 column as it is.
    for (QChar c : a)
        EXPECT_LT(c.unicode(), 128);
    EXPECT_EQ(SealSecret(QString()), QString());
}

TEST_F(SecretStore, KeyFileIsCreatedOnceReadableByItsOwnerOnly)
{
    EXPECT_FALSE(QFileInfo::exists(keyFile));
    const QString sealed = SealSecret("titok");
    ASSERT_TRUE(QFileInfo::exists(keyFile));
    EXPECT_EQ(QFileInfo(keyFile).size(), SecretKeySize);
    // No group or other bit may be set; the owner bits are not checked.
    EXPECT_EQ(QFile::permissions(keyFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile f(keyFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray key = f.readAll();
    f.close();
    // A second seal must reuse the file, not regenerate it.
    SealSecret("masik");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), key);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.filePath("kulcs")).entryList(QDir::Files).size(), 1);
}

TEST_F(SecretStore, LegacyClearValuesReadBackAsTheyAre)
{
    // Empty, another prefix and a wrong-case prefix all count as clear values.
    for (const QString &legacy : {QString(), QStringLiteral("regijelszo"), QStringLiteral("enc2:abc"), QStringLiteral("Enc1:abc")}) {
        EXPECT_FALSE(IsSealedSecret(legacy)) << legacy.toStdString();
        EXPECT_EQ(OpenSecret(legacy), legacy);
    }
}

TEST_F(SecretStore, ChangedValueOrAnotherKeyIsRefusedNeverGarbled)
{
    const QString sealed = SealSecret("jelszo123");
    QByteArray raw = QByteArray::fromBase64(sealed.mid(5).toLatin1());
    QList<QString> bad;
    // Index 12 is the first cipher-text byte, right after the 12-byte nonce.
    for (int at : {0, 12, int(raw.size()) - 1}) { // nonce, cipher text, tag
        QByteArray changed = raw;
        changed[at] = char(changed[at] ^ 1);
        bad << "enc1:" + QString::fromLatin1(changed.toBase64());
    }
    // The bare prefix, invalid base64, and a 20-byte value shorter than nonce plus tag.
    bad << "enc1:" << "enc1:***" << "enc1:" + QString::fromLatin1(raw.left(20).toBase64());
    for (const QString &value : bad) {
        try {
            OpenSecret(value);
            ADD_FAILURE() << "opened " << value.toStdString();
        } catch (const ber_EXCEPTION &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("nem fejthető vissza"))) << e.message().toStdString();
        }
    }

    QTemporaryDir other;
    // A fresh key file is created here, so the value sealed under the first key fails its tag.
    SetSecretKeyFile(other.filePath("secretstore.key"));
    EXPECT_THROW(OpenSecret(sealed), ber_EXCEPTION);
    SetSecretKeyFile(keyFile);
    // Switching back finds the first key again.
    EXPECT_EQ(OpenSecret(sealed), "jelszo123");
}

TEST_F(SecretStore, DamagedKeyFileIsAClearError)
{
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    QFile f(keyFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five bytes instead of 32.
    f.write("rovid");
    f.close();
    try {
        SealSecret("x");
        ADD_FAILURE() << "sealed with a 5-byte key";
    } catch (const ber_EXCEPTION &e) {
        EXPECT_TRUE(e.message().contains(keyFile)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("sérült"))) << e.message().toStdString();
    }
}

TEST_F(SecretStore, KeyFilePathComesFromTheIniWhenNotSetByTheProcess)
{
    const QString ini = dir.filePath("velmoraber.ini");
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("security/secretkeyfile", dir.filePath("kozos/telepites.key"));
    }
    // The test sets VELMORABER_INI to this ini and, with the override cleared, expects
    // SecretKeyFile to return its security/secretkeyfile value.
    qputenv("VELMORABER_INI", ini.toUtf8());
    SetSecretKeyFile(QString());
    EXPECT_EQ(SecretKeyFile(), dir.filePath("kozos/telepites.key"));
    const QString sealed = SealSecret("kozos");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("kozos/telepites.key")));
    EXPECT_EQ(OpenSecret(sealed), "kozos");
    qunsetenv("VELMORABER_INI");
}
