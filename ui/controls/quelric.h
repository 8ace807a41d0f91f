#pragma once

// Binding of the one-time-password library "quelric". The library is not part of our delivery:
// it is looked for by file name in the program's folder when the first authenticator window
// opens, and stays loaded until the program ends.

#include "ui/controls/quelric_abi.h"

#include <QString>

#include <stdexcept>

namespace vb {

// A library that cannot be loaded or lacks a call; the text is meant for the user.
class QuelricError : public std::runtime_error {
public:
  explicit QuelricError(const QString& message);
  QString Message() const { return QString::fromUtf8(what()); }
};

class Quelric {
public:
  static constexpr const char* kFileName = "libquelric.so";

  Quelric() = default;
  ~Quelric();
  Quelric(const Quelric&) = delete;
  Quelric& operator=(const Quelric&) = delete;

  // Loads the library from `folder` unless it is loaded already. Every call is looked up here, so
  // a library that lacks one is refused at once rather than failing when the call is needed.
  void LoadQuelric(const QString& folder);
  void UnloadQuelric();
  bool IsLoaded() const { return handle_ != nullptr; }
  // How many times the library was actually opened; the program opens it once.
  int LoadCount() const { return loadCount_; }

  // The current code for the seed (the program always asks for the step of now). Answers what
  // the library answers: -1 means it could not read the seed.
  int Calculate(const QString& seed, int step = -1) const;

private:
  void* handle_ = nullptr;
  int loadCount_ = 0;
  QuelricCalculateFn calculate_ = nullptr;
  QuelricCalculateSFn calculateS_ = nullptr;
  QuelricValidateFn validate_ = nullptr;
  QuelricGenerateFn generate_ = nullptr;
};

// The program's one binding; freed, and the library closed, when the program ends.
Quelric& ProgramQuelric();

// The folder of the running program file.
QString ProgramFolder();

}  // namespace vb
