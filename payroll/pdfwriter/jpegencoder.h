#pragma once

#include <QByteArray>
#include <QImage>

namespace vb {

// Baseline JPEG of the picture through libjpeg; transparency is laid on white first.
// Throws ReportError when the encoder fails.
QByteArray encodeJpeg(const QImage &image, int quality);

} // namespace vb
