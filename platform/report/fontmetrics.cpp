/*
 * Reads a TrueType file into memory and takes from it what layout needs: the table directory,
 * global metrics from head, hhea, OS/2 and post, the names, per-glyph advances and the Unicode
 * character map. Field reads go through a helper that throws ReportError when the bytes lie
 * outside the data. ReportFonts maps a requested family onto one of three Liberation families and
 * finds its file in a list of folders. It keeps each loaded font for the life of the process
 * behind a mutex and hands out references to the cached object.
 */
#include "platform/report/fontmetrics.h"

#include "platform/report/reporterror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <map>
#include <memory>

namespace vb {

namespace {

// TrueType fields are big-endian. A read whose two bytes are not wholly inside the data throws,
// and s16 and u32 build on this helper so they share the check.
quint16 u16(const QByteArray &d, quint32 at)
{
    if (at + 2 > quint32(d.size()))
        throw ReportError(QStringLiteral("Sérült betűkészlet-fájl"));
    return quint16((quint8(d[at]) << 8) | quint8(d[at + 1]));
}
qint16 s16(const QByteArray &d, quint32 at) { return qint16(u16(d, at)); }
quint32 u32(const QByteArray &d, quint32 at) { return (quint32(u16(d, at)) << 16) | u16(d, at + 2); }

// Platforms 0 and 3 store names as two-byte UTF-16 code units, and an odd trailing byte is
// dropped. Other platforms are taken as Latin-1 bytes.
QString decodeName(const QByteArray &d, quint32 at, quint32 len, quint16 platform)
{
    QString s;
    if (platform == 3 || platform == 0) {
        for (quint32 i = 0; i + 1 < len; i += 2)
            s += QChar(u16(d, at + i));
    } else {
        s = QString::fromLatin1(d.mid(at, len));
    }
    return s;
}

} // namespace

std::pair<quint32, quint32> TrueTypeFont::table(const char *tag) const
{
    // An absent table gives {0,0}, so the optional-table length checks below fail and the defaults
    // stay.
    return tables_.value(QByteArray(tag), {0, 0});
}

TrueTypeFont TrueTypeFont::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("A betűkészlet nem olvasható: %1").arg(path));
    TrueTypeFont t;
    t.path_ = path;
    t.data_ = f.readAll();
    const QByteArray &d = t.data_;
    try {
        quint32 version = u32(d, 0);
        // Only the two version tags of TrueType-outline files are accepted.
        if (version != 0x00010000 && version != 0x74727565)
            throw ReportError(QStringLiteral("Nem TrueType betűkészlet: %1").arg(path));
        quint16 numTables = u16(d, 4);
        for (quint16 i = 0; i < numTables; ++i) {
            // Table records follow the 12-byte header at 16 bytes each: tag, checksum, offset,
            // length. A table that runs past the end of the file is refused.
            quint32 rec = 12 + 16u * i;
            QByteArray tag = d.mid(rec, 4);
            quint32 off = u32(d, rec + 8), len = u32(d, rec + 12);
            if (quint64(off) + len > quint64(d.size()))
                throw ReportError(QStringLiteral("Sérült betűkészlet-fájl: %1").arg(path));
            t.tables_.insert(tag, {off, len});
        }
        // Metrics, advances and the character map need these five tables, and the load fails
        // without any one of them.
        for (const char *need : {"head", "hhea", "hmtx", "cmap", "maxp"})
            if (!t.tables_.contains(need))
                throw ReportError(QStringLiteral("Hiányos betűkészlet (%1): %2").arg(need, path));

        quint32 head = t.table("head").first;
        t.unitsPerEm_ = u16(d, head + 18);
        for (int i = 0; i < 4; ++i)
            t.bbox_[i] = s16(d, head + 36 + 2 * i);

        quint32 hhea = t.table("hhea").first;
        t.ascender_ = s16(d, hhea + 4);
        t.descender_ = s16(d, hhea + 6);
        t.lineGap_ = s16(d, hhea + 8);
        quint16 numHMetrics = u16(d, hhea + 34);

        quint16 numGlyphs = u16(d, t.table("maxp").first + 4);
        quint32 hmtx = t.table("hmtx").first;
        t.advances_.resize(numGlyphs);
        quint16 last = 0;
        // hmtx holds numHMetrics advance entries, and later glyphs reuse the last one. With
        // numHMetrics 3 and 5 glyphs, glyphs 3 and 4 take glyph 2's advance.
        for (quint16 g = 0; g < numGlyphs; ++g) {
            if (g < numHMetrics)
                last = u16(d, hmtx + 4u * g);
            t.advances_[g] = last;
        }

        // OS/2 is read only when it is at least 78 bytes long. Cap height comes from version 2 or
        // later with 90 bytes; otherwise it is estimated as 70% of the ascender, so an ascender of
        // 1000 gives 700.
        if (auto os2 = t.table("OS/2"); os2.second >= 78) {
            quint32 o = os2.first;
            quint16 ver = u16(d, o);
            t.avgWidth_ = s16(d, o + 2);
            t.weight_ = u16(d, o + 4);
            t.strikeoutSize_ = s16(d, o + 26);
            t.strikeoutPos_ = s16(d, o + 28);
            t.capHeight_ = ver >= 2 && os2.second >= 90 ? s16(d, o + 88) : int(t.ascender_ * 0.7);
        }
        if (auto post = t.table("post"); post.second >= 16) {
            quint32 o = post.first;
            // The italic angle is a 16.16 fixed-point number, so the raw value 0xFFF40000 reads as
            // -12 degrees.
            t.italicAngle_ = double(qint32(u32(d, o + 4))) / 65536.0;
            t.underlinePos_ = s16(d, o + 8);
            t.underlineThick_ = s16(d, o + 10);
            t.fixedPitch_ = u32(d, o + 12) != 0;
        }
        if (auto name = t.table("name"); name.second > 6) {
            quint32 o = name.first;
            quint16 count = u16(d, o + 2);
            quint32 strings = o + u16(d, o + 4);
            // Only records of platforms 3 and 1 count. A platform 3 record replaces an earlier
            // one, so it wins whatever the order. ID 6 gives the PostScript name and ID 1 the
            // family.
            for (quint16 i = 0; i < count; ++i) {
                quint32 r = o + 6 + 12u * i;
                quint16 platform = u16(d, r), id = u16(d, r + 6), len = u16(d, r + 8), off = u16(d, r + 10);
                if (platform != 3 && platform != 1)
                    continue;
                QString s = decodeName(d, strings + off, len, platform);
                if (id == 6 && (t.psName_.isEmpty() || platform == 3))
                    t.psName_ = s;
                if (id == 1 && (t.family_.isEmpty() || platform == 3))
                    t.family_ = s;
            }
        }

        // The Unicode character map: format 4 (BMP) of platform 3 encoding 1, or format 12.
        quint32 cmap = t.table("cmap").first;
        quint16 n = u16(d, cmap + 2);
        quint32 best = 0;
        quint16 bestFormat = 0;
        // Among Unicode subtables of format 4 or 12, the higher format wins, so a format 12 table
        // is preferred whichever comes first.
        for (quint16 i = 0; i < n; ++i) {
            quint32 r = cmap + 4 + 8u * i;
            quint16 platform = u16(d, r), enc = u16(d, r + 2);
            quint32 sub = cmap + u32(d, r + 4);
            quint16 format = u16(d, sub);
            bool unicode = (platform == 3 && (enc == 1 || enc == 10)) || platform == 0;
            if (unicode && (format == 4 || format == 12) && format > bestFormat) {
                best = sub;
                bestFormat = format;
            }
        }
        if (bestFormat == 4) {
            quint16 segX2 = u16(d, best + 6);
            quint32 ends = best + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
            for (quint16 s = 0; s < segX2 / 2; ++s) {
                quint16 end = u16(d, ends + 2 * s), start = u16(d, starts + 2 * s);
                qint16 delta = s16(d, deltas + 2 * s);
                quint16 range = u16(d, ranges + 2 * s);
                // The loop stops at 0xFFFF, which also keeps c from wrapping. With range 0, the
                // glyph is c plus delta modulo 65536. Otherwise range is an offset from its own
                // slot to the glyph array, and a non-zero entry there also gets delta. Glyph 0 is
                // not stored, since glyph() returns 0 for absent characters anyway.
                for (quint32 c = start; c <= end && c != 0xFFFF; ++c) {
                    quint16 g;
                    if (range == 0) {
                        g = quint16(c + delta);
                    } else {
                        quint32 at = ranges + 2 * s + range + 2 * (c - start);
                        g = u16(d, at);
                        if (g)
                            g = quint16(g + delta);
                    }
                    if (g)
                        t.cmap_.insert(char32_t(c), g);
                }
            }
        } else if (bestFormat == 12) {
            quint32 groups = u32(d, best + 12);
            for (quint32 i = 0; i < groups; ++i) {
                quint32 r = best + 16 + 12 * i;
                quint32 a = u32(d, r), b = u32(d, r + 4), g = u32(d, r + 8);
                // Each group maps the run a..b onto consecutive glyphs from g, capped at 65536
                // characters per group.
                for (quint32 c = a; c <= b && c - a < 0x10000; ++c)
                    t.cmap_.insert(char32_t(c), quint16(g + (c - a)));
            }
        }
    } catch (const ReportError &) {
        throw;
    }
    return t;
}

quint16 TrueTypeFont::glyph(char32_t ch) const
{
    return cmap_.value(ch, 0);
}

int TrueTypeFont::glyphAdvance(quint16 glyph) const
{
    // A glyph beyond the advance table measures zero.
    return glyph < advances_.size() ? advances_[glyph] : 0;
}

double TrueTypeFont::textWidth(const QString &text, double sizePt) const
{
    qint64 units = 0;
    for (char32_t c : text.toUcs4())
        units += advance(c);
    // Sums advances in font units and scales once: 2048 units at 12 pt with unitsPerEm 2048 gives
    // 12 pt. toUcs4 joins surrogate pairs, so a character outside the BMP is counted once.
    return double(units) * sizePt / unitsPerEm_;
}

double TrueTypeFont::lineHeightPt(double sizePt) const
{
    // The descender is negative, so subtracting it adds its depth: ascender 800, descender -200
    // and lineGap 0 at 1000 units per em and 10 pt give 10 pt.
    return sizePt * (ascender_ - descender_ + lineGap_) / unitsPerEm_;
}

QString ReportFonts::mappedFamily(const QString &family)
{
    // The name is lower-cased with spaces removed, and serif names are checked before monospace
    // ones. The "sans" test keeps "Microsoft Sans Serif" off serif, so it, like anything
    // unrecognised, becomes Liberation Sans.
    QString f = family.toLower().remove(' ');
    if (f.contains("times") || (f.contains("serif") && !f.contains("sans")) || f.contains("georgia") ||
        f.contains("garamond") || f.contains("roman"))
        return QStringLiteral("Liberation Serif");
    if (f.contains("courier") || f.contains("mono") || f.contains("consol") || f.contains("fixed"))
        return QStringLiteral("Liberation Mono");
    return QStringLiteral("Liberation Sans");
}

QString ReportFonts::filePath(const FontFace &face)
{
    QString family = mappedFamily(face.family);
    QString stem = QString(family).remove(' ');
    // The file name is the family without spaces plus the style: bold italic Times gives
    // LiberationSerif-BoldItalic.ttf.
    QString style = face.bold && face.italic ? "BoldItalic" : face.bold ? "Bold" : face.italic ? "Italic" : "Regular";
    QString file = stem + '-' + style + ".ttf";
    QStringList dirs;
    // VB_FONT_DIR, when set, is searched before the system folders, and the first folder holding
    // the file wins.
    QString env = qEnvironmentVariable("VB_FONT_DIR");
    if (!env.isEmpty())
        dirs << env;
    dirs << "/usr/share/fonts/truetype/liberation2" << "/usr/share/fonts/truetype/liberation"
         << "/usr/local/share/fonts";
    for (const QString &dir : dirs) {
        QString p = QDir(dir).filePath(file);
        if (QFileInfo::exists(p))
            return p;
    }
    throw ReportError(QStringLiteral("A betűkészlet nem található: %1 (%2)").arg(file, face.family));
}

const TrueTypeFont &ReportFonts::font(const FontFace &face)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<TrueTypeFont>> cache;
    // The path is resolved before locking, so a missing file throws without touching the cache.
    // Lookup and load happen under the lock, so threads asking for one file load it once. Entries
    // are never removed and each font sits behind a unique_ptr, so returned references stay valid
    // as the map grows.
    QString path = filePath(face);
    QMutexLocker lock(&mutex);
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.emplace(path, std::make_unique<TrueTypeFont>(TrueTypeFont::load(path))).first;
    return *it->second;
}

} // namespace vb
