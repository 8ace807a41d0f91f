/*
 * Supplies the program's RandomSource from Qt's global generator.
 */
#include "platform/core/random.h"

#include <QRandomGenerator>

namespace vb {

RandomSource systemRandom()
{
    // bounded's upper limit is exclusive, hence hi + 1, which is widened so that INT_MAX cannot
    // overflow.
    return [](int lo, int hi) { return int(QRandomGenerator::global()->bounded(qint64(lo), qint64(hi) + 1)); };
}

} // namespace vb
