#pragma once

// What the authenticator window shows: the current one-time code of a company's seed and how far
// the code's time step has run. It needs no display, so tests drive it with their own clock and
// code source.

#include <QString>

#include <functional>

namespace vb {

class TAuthenticator {
public:
  // The codes change every 30 seconds, at the boundaries of the Unix time steps.
  static constexpr int kStepSeconds = 30;

  using CodeSource = std::function<int(const QString& seed)>;
  using Clock = std::function<qint64()>;  // seconds since 1970-01-01 UTC

  TAuthenticator(QString seed, CodeSource codes, Clock clock);

  // A new code for the step of now. A negative answer of the code source means it could not
  // read the seed: that is refused with an error, never shown as a code.
  void Refresh();
  // Once a second: a new code when the clock has entered another step. Answers whether it did.
  bool Tick();

  int Code() const { return code_; }
  // Seconds since the current step began, 0 to 29: the ring fills with it.
  int Age() const { return age_; }
  QString DisplayText() const { return FormatCode(code_, true); }
  QString ClipboardText() const { return FormatCode(code_, false); }

  // Six digits with leading zeros, grouped "ddd ddd" for the eye.
  static QString FormatCode(int code, bool grouped);
  static qint64 SystemClock();

private:
  QString seed_;
  CodeSource codes_;
  Clock clock_;
  int code_ = 0;
  int age_ = 0;
  qint64 step_ = -1;
};

}  // namespace vb
