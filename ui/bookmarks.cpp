/*
 * Keeps a browse window's bookmarks as caption and key text pairs and reads and writes them as
 * lines of text in Windows-1250. Every key is parsed as a 64-bit integer after trimming; lookups
 * compare only the first key of each bookmark. Saving encodes the whole text before opening the
 * file, and loading checks every line before it replaces the list.
 */
#include "ui/bookmarks.h"

#include "platform/core/berexception.h"
#include "platform/text/codepage.h"

#include <QFile>
#include <QSaveFile>

namespace vb {

namespace {

// Trims before parsing, so surrounding spaces are allowed; empty or non-integer text returns
// false.
bool readKey(const QString &text, qint64 &key)
{
    bool ok = false;
    key = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

qint64 TBRowseBookmark::key() const
{
    qint64 k = 0;
    // A bookmark without a readable first key reports 0, so indexOf(0) can find it.
    return !Keys.isEmpty() && readKey(Keys.first(), k) ? k : 0;
}

void TBRowseBookMarks::add(const QString &caption, qint64 key)
{
    items_ << TBRowseBookmark{{QString::number(key)}, caption};
}

int TBRowseBookMarks::indexOf(qint64 key) const
{
    // Linear scan returning the first match; with duplicate keys the later ones are never found
    // here.
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].key() == key)
            return i;
    return -1;
}

bool TBRowseBookMarks::contains(qint64 key) const { return indexOf(key) >= 0; }

bool TBRowseBookMarks::removeKey(qint64 key)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    items_.removeAt(i);
    return true;
}

QList<qint64> TBRowseBookMarks::keys() const
{
    QList<qint64> list;
    for (const auto &b : items_)
        list << b.key();
    return list;
}

void TBRowseBookMarks::saveToFile(const QString &path) const
{
    QString text;
    for (const auto &b : items_) {
        QStringList keys;
        for (const QString &k : b.Keys)
            keys << k.trimmed();
        // Caption and keys are trimmed on save; a caption with a semicolon survives because
        // loading splits at the last one.
        text += b.Caption.trimmed() + QLatin1Char(';') + keys.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    QByteArray bytes;
    try {
        // An encoding failure is reported before the file is opened, so an existing file stays as
        // it was.
        bytes = encodeText(text, CodePage::Windows1250);
    } catch (const std::exception &e) {
        throw ber_EXCEPTION(QStringLiteral("A könyvjelzők nem menthetők (%1): %2").arg(path, QString::fromUtf8(e.what())));
    }
    QSaveFile f(path);
    // QSaveFile replaces the target only on commit, after every byte was written; a short write
    // leaves the old file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ber_EXCEPTION(QStringLiteral("A könyvjelzők nem menthetők (%1): %2").arg(path, f.errorString()));
}

void TBRowseBookMarks::loadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ber_EXCEPTION(QStringLiteral("A könyvjelzőfájl nem olvasható (%1): %2").arg(path, f.errorString()));
    const QString text = decodeText(f.readAll(), CodePage::Windows1250);
    QList<TBRowseBookmark> read;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only the empty piece after the final line end is skipped; an empty line elsewhere yields
        // one empty key and the whole load is refused.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        // Keys never hold a semicolon, a caption may: the keys follow the last one.
        const int semi = int(line.lastIndexOf(QLatin1Char(';')));
        TBRowseBookmark b;
        // A line without a semicolon gets an empty caption and is read wholly as keys.
        b.Caption = semi < 0 ? QString() : line.left(semi);
        b.Keys = line.mid(semi + 1).split(QLatin1Char(','));
        // Keys go into the list's statement: only integers are taken.
        for (const QString &k : b.Keys) {
            qint64 key;
            if (!readKey(k, key))
                throw ber_EXCEPTION(QStringLiteral("A könyvjelzőfájl hibás (%1), %2. sor: a kulcs (%3) nem egész szám.")
                                        .arg(path).arg(i + 1).arg(k));
        }
        read << b;
    }
    // The list changes only here, after every line passed the key check.
    items_ = read;
}

} // namespace vb
