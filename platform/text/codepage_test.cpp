/*
 * Checks that each code page converts a line of Hungarian letters to and from the expected bytes,
 * and that characters a code page lacks, or malformed UTF-8, throw CodePageError.
 */
#include "platform/text/codepage.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(CodePage, HungarianLettersInEachCodePage)
{
    const QString text = QString::fromUtf8("Árvíztűrő tükörfúrógép ŐŰőű");
    struct Case { CodePage cp; QByteArray bytes; };
    const Case cases[] = {
        // Á r v í z t ű r ő
        {CodePage::Windows1250, QByteArray::fromHex("c1 72 76 ed 7a 74 fb 72 f5 20 74 fc 6b f6 72 66 fa 72 f3 67 e9 70 20 d5 db f5 fb")},
        {CodePage::Iso8859_2, QByteArray::fromHex("c1 72 76 ed 7a 74 fb 72 f5 20 74 fc 6b f6 72 66 fa 72 f3 67 e9 70 20 d5 db f5 fb")},
        {CodePage::Cp852, QByteArray::fromHex("b5 72 76 a1 7a 74 fb 72 8b 20 74 81 6b 94 72 66 a3 72 a2 67 82 70 20 8a eb 8b fb")},
        {CodePage::Utf8, text.toUtf8()},
    };
    for (const auto &c : cases) {
        // Spaced hex keeps a failed comparison readable, and the code page name is added to the
        // failure message.
        EXPECT_EQ(encodeText(text, c.cp).toHex(' '), c.bytes.toHex(' ')) << codePageName(c.cp);
        EXPECT_EQ(decodeText(c.bytes, c.cp), text) << codePageName(c.cp);
    }
}

TEST(CodePage, UnconvertibleCharacterIsAnError)
{
    EXPECT_THROW(encodeText(QString::fromUtf8("€ és ☺"), CodePage::Iso8859_2), CodePageError);
    EXPECT_THROW(encodeText(QString::fromUtf8("Ō"), CodePage::Cp852), CodePageError);
    // Decoding is checked too: invalid UTF-8 bytes are refused, not replaced.
    EXPECT_THROW(decodeText(QByteArray("\xff\xfe", 2), CodePage::Utf8), CodePageError);
    // The euro sign that ISO-8859-2 refused above does encode in Windows-1250.
    EXPECT_EQ(encodeText(QString::fromUtf8("€"), CodePage::Windows1250), QByteArray("\x80"));
}
