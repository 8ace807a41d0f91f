#pragma once

#include <QByteArray>
#include <QString>

// The calculator was written for Hungarian Windows, where "the ANSI code page" is Windows-1250:
// passwords are keyed and definition texts without a byte-order mark are stored in it.
namespace brenvik::package {

QByteArray ToAnsi(const QString &text);
QString FromAnsi(const QByteArray &bytes);

} // namespace brenvik::package
