/*
 * Opens the one-time-password library with dlopen, resolves its four entry points, and forwards
 * code requests to it. LoadQuelric must succeed before Calculate; the handle and every pointer are
 * set together only after all lookups succeed, and UnloadQuelric clears them together, so IsLoaded
 * and the pointers agree. ProgramQuelric holds one static binding whose destructor closes the
 * library at exit.
 */
#include "ui/controls/quelric.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace vb {

QuelricError::QuelricError(const QString& message) : std::runtime_error(message.toStdString()) {}

Quelric::~Quelric() { UnloadQuelric(); }

void Quelric::LoadQuelric(const QString& folder) {
  // A binding already loaded is left as is, so the load count rises only on a real open.
  if (handle_) return;
  const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
  // Clears any earlier error, so the dlerror below reports this open.
  dlerror();
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror may return null; a fixed fallback text is used then.
    const char* reason = dlerror();
    throw QuelricError(QStringLiteral("A(z) \"%1\" könyvtár nem tölthető be: %2")
                           .arg(path, QString::fromLocal8Bit(reason ? reason : "ismeretlen hiba")));
  }
  // A missing symbol closes the handle before throwing, so a refused library stays unloaded and
  // another can be loaded later.
  auto lookUp = [handle](const char* name) {
    void* entry = dlsym(handle, name);
    if (!entry) {
      dlclose(handle);
      throw QuelricError(
          QStringLiteral("A DLL-ben nem található a \"%1\" funkció!").arg(QLatin1String(name)));
    }
    return entry;
  };
  auto calculate = reinterpret_cast<QuelricCalculateFn>(lookUp("Calculate"));
  auto calculateS = reinterpret_cast<QuelricCalculateSFn>(lookUp("CalculateS"));
  auto validate = reinterpret_cast<QuelricValidateFn>(lookUp("Validate"));
  auto generate = reinterpret_cast<QuelricGenerateFn>(lookUp("Generate"));
  // Members are assigned only after all four lookups, so a throw leaves nothing half set.
  handle_ = handle;
  calculate_ = calculate;
  calculateS_ = calculateS;
  validate_ = validate;
  generate_ = generate;
  ++loadCount_;
}

void Quelric::UnloadQuelric() {
  if (!handle_) return;
  dlclose(handle_);
  handle_ = nullptr;
  calculate_ = nullptr;
  calculateS_ = nullptr;
  validate_ = nullptr;
  generate_ = nullptr;
}

int Quelric::Calculate(const QString& seed, int step) const {
  // Before a load or after an unload this throws rather than calling a null pointer.
  if (!calculate_)
    throw QuelricError(QStringLiteral("A(z) \"%1\" könyvtár nincs betöltve.")
                           .arg(QLatin1String(kFileName)));
  // QString's UTF-16 buffer is NUL-terminated, as the library expects.
  return calculate_(reinterpret_cast<const char16_t*>(seed.utf16()), step);
}

Quelric& ProgramQuelric() {
  static Quelric binding;
  return binding;
}

QString ProgramFolder() {
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace vb
