/*
 * Keeps a seed's one-time code in step with an injected clock. Refresh asks the code source for a
 * code and records the clock's step number and the seconds into it. Tick refreshes only when the
 * clock's step differs from the recorded one, and otherwise only updates the age.
 */
#include "ui/controls/authenticator.h"

#include "ui/controls/quelric.h"

#include <QDateTime>

namespace vb {

TAuthenticator::TAuthenticator(QString seed, CodeSource codes, Clock clock)
    : seed_(std::move(seed)), codes_(std::move(codes)), clock_(std::move(clock)) {}

void TAuthenticator::Refresh() {
  const qint64 now = clock_();
  const int code = codes_(seed_);
  if (code < 0)
    throw QuelricError(QStringLiteral(
        "Az autentikátor kulcsa hibás, a kód nem számolható ki! Ellenőrizze a cég beállításaiban "
        "megadott kulcsot."));
  code_ = code;
  // For example, now 1111111120 gives step 37037037 and age 10.
  step_ = now / kStepSeconds;
  age_ = static_cast<int>(now % kStepSeconds);
}

bool TAuthenticator::Tick() {
  const qint64 now = clock_();
  if (now / kStepSeconds != step_) {
    Refresh();
    return true;
  }
  age_ = static_cast<int>(now % kStepSeconds);
  return false;
}

QString TAuthenticator::FormatCode(int code, bool grouped) {
  QString digits = QStringLiteral("%1").arg(code, 6, 10, QLatin1Char('0'));
  if (grouped) digits.insert(3, QLatin1Char(' '));
  return digits;
}

qint64 TAuthenticator::SystemClock() { return QDateTime::currentSecsSinceEpoch(); }

}  // namespace vb
