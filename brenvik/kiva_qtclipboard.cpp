/*
 * Forwards each call to the application's system clipboard via QGuiApplication::clipboard().
 */
#include "brenvik/kiva_qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace brenvik {

QString TKivaQtClipboard::Text() const { return QGuiApplication::clipboard()->text(); }
void TKivaQtClipboard::SetText(const QString &text) { QGuiApplication::clipboard()->setText(text); }
void TKivaQtClipboard::Clear() { QGuiApplication::clipboard()->clear(); }

} // namespace brenvik
