#pragma once
// Text is measured with the metrics of the TrueType files themselves, the same files the PDF
// writer embeds and the preview draws with, so a line that fits in the preview fits on paper.
// Templates name the fonts of the Windows world; they map onto the metric-compatible
// Liberation fonts: Arial and other sans faces onto Liberation Sans, Times New Roman onto
// Liberation Serif, Courier New onto Liberation Mono.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace vb {

class TrueTypeFont {
public:
    // Throws ReportError for a file that is missing or not a TrueType font.
    static TrueTypeFont load(const QString &path);

    QString path() const { return path_; }
    QString postScriptName() const { return psName_; }
    QString familyName() const { return family_; }
    const QByteArray &data() const { return data_; }
    // Offset and length of a table in data(), or {0,0} when the font has none.
    std::pair<quint32, quint32> table(const char *tag) const;

    int unitsPerEm() const { return unitsPerEm_; }
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }  // negative
    int lineGap() const { return lineGap_; }
    int capHeight() const { return capHeight_; }
    int averageWidth() const { return avgWidth_; }
    int weightClass() const { return weight_; }
    double italicAngle() const { return italicAngle_; }
    int underlinePosition() const { return underlinePos_; }
    int underlineThickness() const { return underlineThick_; }
    int strikeoutPosition() const { return strikeoutPos_; }
    int strikeoutSize() const { return strikeoutSize_; }
    bool fixedPitch() const { return fixedPitch_; }
    int bboxXMin() const { return bbox_[0]; }
    int bboxYMin() const { return bbox_[1]; }
    int bboxXMax() const { return bbox_[2]; }
    int bboxYMax() const { return bbox_[3]; }
    int glyphCount() const { return int(advances_.size()); }

    // Glyph 0 (the missing-character box) for a character the font lacks.
    quint16 glyph(char32_t ch) const;
    int glyphAdvance(quint16 glyph) const;   // font units
    int advance(char32_t ch) const { return glyphAdvance(glyph(ch)); }
    // Width of a text at a size, in points.
    double textWidth(const QString &text, double sizePt) const;
    // Distance from the top of a line to its baseline, and the line's height, in points.
    double ascentPt(double sizePt) const { return sizePt * ascender_ / unitsPerEm_; }
    double lineHeightPt(double sizePt) const;

private:
    QString path_, psName_, family_;
    QByteArray data_;
    QHash<QByteArray, std::pair<quint32, quint32>> tables_;
    int unitsPerEm_ = 1000, ascender_ = 800, descender_ = -200, lineGap_ = 0, capHeight_ = 700;
    int avgWidth_ = 500, weight_ = 400, underlinePos_ = -100, underlineThick_ = 50;
    int strikeoutPos_ = 250, strikeoutSize_ = 50;
    int bbox_[4] = {0, 0, 0, 0};
    double italicAngle_ = 0;
    bool fixedPitch_ = false;
    QVector<quint16> advances_;
    QHash<char32_t, quint16> cmap_;
};

struct FontFace {
    QString family;
    bool bold = false;
    bool italic = false;
};

class ReportFonts {
public:
    // The font file a face maps onto. Throws ReportError when the file is not installed.
    static const TrueTypeFont &font(const FontFace &face);
    static const TrueTypeFont &font(const QString &family, bool bold, bool italic)
    {
        return font(FontFace{family, bold, italic});
    }
    // "Liberation Sans", "Liberation Serif" or "Liberation Mono".
    static QString mappedFamily(const QString &family);
    static QString filePath(const FontFace &face);
};

} // namespace vb
