#pragma once
// A TrueType font cut down to the glyphs a document uses, for embedding. Glyph numbers stay as
// they are (unused glyphs become empty), so the font's own character map keeps working.

#include "platform/report/fontmetrics.h"

#include <QByteArray>
#include <QSet>

namespace vb {

// Glyph 0 and the parts of composite glyphs are kept as well. Throws ReportError for a font
// whose outline tables do not read.
QByteArray subsetTrueType(const TrueTypeFont &font, const QSet<quint16> &glyphs);

} // namespace vb
