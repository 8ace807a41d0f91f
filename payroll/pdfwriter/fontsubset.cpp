/*
 * Cuts a TrueType file down to the glyphs asked for. It also keeps glyph 0 and every glyph a kept
 * composite glyph is built from. Glyph numbers stay the same: dropped glyphs keep their loca
 * entries but have no outline data. glyf and loca are rebuilt (loca always in the long form), head
 * is adjusted, and a fixed set of other tables is copied unchanged. The result is reassembled as a
 * new file with a sorted table directory, per-table checksums and the whole-file checksum
 * adjustment.
 */
#include "payroll/pdfwriter/fontsubset.h"

#include "platform/report/reporterror.h"

#include <QList>
#include <map>

namespace vb {

namespace {

quint16 u16(const QByteArray &d, qsizetype at)
{
    // Each big-endian read is bounds-checked, so a truncated table throws ReportError instead of
    // reading past its end. u32 is two such reads, so it is checked too.
    if (at < 0 || at + 2 > d.size())
        throw ReportError(QStringLiteral("Sérült betűkészlet-fájl"));
    return quint16((quint8(d[at]) << 8) | quint8(d[at + 1]));
}
quint32 u32(const QByteArray &d, qsizetype at) { return (quint32(u16(d, at)) << 16) | u16(d, at + 2); }
void put16(QByteArray &d, qsizetype at, quint16 v)
{
    d[at] = char(v >> 8);
    d[at + 1] = char(v);
}
void put32(QByteArray &d, qsizetype at, quint32 v)
{
    put16(d, at, quint16(v >> 16));
    put16(d, at + 2, quint16(v));
}
void append32(QByteArray &d, quint32 v)
{
    d += char(v >> 24);
    d += char(v >> 16);
    d += char(v >> 8);
    d += char(v);
}

// The data is padded with zeros to a multiple of 4, then its 32-bit big-endian words are summed,
// wrapping modulo 2^32.
quint32 checksum(const QByteArray &d)
{
    quint32 sum = 0;
    QByteArray padded = d;
    while (padded.size() % 4)
        padded += '\0';
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

} // namespace

QByteArray subsetTrueType(const TrueTypeFont &font, const QSet<quint16> &wanted)
{
    const QByteArray &d = font.data();
    auto tableData = [&](const char *tag) {
        auto t = font.table(tag);
        return d.mid(t.first, t.second);
    };
    QByteArray head = tableData("head"), maxp = tableData("maxp"), loca = tableData("loca"), glyf = tableData("glyf");
    // head must reach offset 50 (the loca format) and maxp offset 4 (the glyph count). A missing
    // table reads as empty.
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
        throw ReportError(QStringLiteral("A betűkészlet nem ágyazható be: %1").arg(font.path()));
    int numGlyphs = u16(maxp, 4);
    // A non-zero loca format means 4-byte offsets. The short form stores half the offset, so it is
    // doubled.
    bool longLoca = u16(head, 50) != 0;
    auto offset = [&](int g) -> quint32 { return longLoca ? u32(loca, 4 * g) : quint32(u16(loca, 2 * g)) * 2; };

    // Composite glyphs pull in their parts.
    QSet<quint16> keep = wanted;
    // Glyph 0 is always kept.
    keep.insert(0);
    QList<quint16> todo(keep.begin(), keep.end());
    while (!todo.isEmpty()) {
        quint16 g = todo.takeLast();
        if (g >= numGlyphs)
            continue;
        quint32 a = offset(g), b = offset(g + 1);
        // An empty glyph (next offset not past this one) or a non-negative contour count (a simple
        // glyph) has no parts to follow.
        if (b <= a || qint16(u16(glyf, a)) >= 0)
            continue;
        // Component records start after the 10-byte glyph header.
        qsizetype p = a + 10;
        for (;;) {
            quint16 flags = u16(glyf, p), part = u16(glyf, p + 2);
            // Flag 0x0001 means the two arguments are 2 bytes each instead of 1. 0x0008, 0x0040
            // and 0x0080 add one scale, an x and y scale, or a 2×2 matrix. 0x0020 means another
            // component follows.
            p += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                p += 2;
            else if (flags & 0x0040)
                p += 4;
            else if (flags & 0x0080)
                p += 8;
            // Each part is queued only once, so parts shared by several glyphs are not walked
            // again.
            if (!keep.contains(part)) {
                keep.insert(part);
                todo.append(part);
            }
            if (!(flags & 0x0020))
                break;
        }
    }

    QByteArray newGlyf, newLoca;
    for (int g = 0; g < numGlyphs; ++g) {
        // Every glyph gets a loca entry, kept or not. A dropped glyph's entry equals the next one,
        // which makes it empty while its number stays valid.
        append32(newLoca, quint32(newGlyf.size()));
        if (!keep.contains(quint16(g)))
            continue;
        quint32 a = offset(g), b = offset(g + 1);
        if (b > a) {
            newGlyf += glyf.mid(a, b - a);
            // Each kept outline is padded to 4 bytes, so every offset stays a multiple of 4.
            while (newGlyf.size() % 4)
                newGlyf += '\0';
        }
    }
    append32(newLoca, quint32(newGlyf.size()));
    // indexToLocFormat becomes 1 because the new loca is long. checkSumAdjustment is zeroed
    // because the whole-file sum must be taken without it.
    put16(head, 50, 1);
    put32(head, 8, 0);

    // std::map orders the tables by tag bytes, which gives the sorted directory TrueType expects.
    std::map<QByteArray, QByteArray> tables;
    tables["head"] = head;
    tables["maxp"] = maxp;
    tables["loca"] = newLoca;
    tables["glyf"] = newGlyf;
    for (const char *tag : {"cmap", "hhea", "hmtx", "cvt ", "fpgm", "prep", "OS/2"}) {
        QByteArray t = tableData(tag);
        if (!t.isEmpty())
            tables[tag] = t;
    }

    QByteArray out;
    int n = int(tables.size());
    // power is the largest power of two not above n. For example, with 11 tables: power 8, log2 3,
    // searchRange 128, rangeShift 176 − 128 = 48.
    int power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    append32(out, 0x00010000);
    out += char(n >> 8);
    out += char(n);
    out += char((power * 16) >> 8);
    out += char(power * 16);
    out += char(log2 >> 8);
    out += char(log2);
    out += char((n * 16 - power * 16) >> 8);
    out += char(n * 16 - power * 16);
    // The table data starts after the 12-byte header and one 16-byte record per table.
    quint32 at = 12 + 16 * n;
    QByteArray body;
    for (auto &[tag, data] : tables) {
        out += tag;
        append32(out, checksum(data));
        append32(out, at + quint32(body.size()));
        append32(out, quint32(data.size()));
        body += data;
        while (body.size() % 4)
            body += '\0';
    }
    // The head table's records are found again to set the whole-file checksum adjustment.
    quint32 headAt = 0;
    for (int i = 0; i < n; ++i)
        if (out.mid(12 + 16 * i, 4) == "head")
            headAt = u32(out, 12 + 16 * i + 8);
    out += body;
    // The adjustment is 0xB1B0AFBA minus the checksum of the whole file, computed while the field
    // is still zero.
    put32(out, headAt + 8, 0xB1B0AFBAu - checksum(out));
    return out;
}

} // namespace vb
