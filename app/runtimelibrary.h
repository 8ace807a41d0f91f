#pragma once
// A library of the maker that the program loads at run time by file name from its own folder
// (the e-mail sender, the online-invoice client). Loading is lazy, a failure leaves nothing half
// loaded and the next use tries again.

#include "platform/core/berexception.h"

#include <QString>

namespace vb {

// The operating system's text of a library that does not load, or the refusal of one that lacks
// the export the program needs. Shown to the user as it is.
class LibraryLoadError : public ber_EXCEPTION {
public:
    using ber_EXCEPTION::ber_EXCEPTION;
};

// "A DLL-ben nem található a "%s" funkció!" for `exportName`.
QString MissingExportText(const QString &exportName);

// The program's folder (AppConfig().ProgramFolder, with its trailing separator) and the name.
QString ProgramLibraryPath(const QString &fileName);

class TRuntimeLibrary {
public:
    TRuntimeLibrary() = default;
    ~TRuntimeLibrary();
    TRuntimeLibrary(const TRuntimeLibrary &) = delete;
    TRuntimeLibrary &operator=(const TRuntimeLibrary &) = delete;

    // Loads `path` and looks up `exportName` unless loaded already; returns the export's address.
    // Throws LibraryLoadError and stays unloaded.
    void *Load(const QString &path, const char *exportName);
    void Unload();
    bool IsLoaded() const { return handle_ != nullptr; }
    void *Export() const { return export_; }

private:
    void *handle_ = nullptr;
    void *export_ = nullptr;
};

} // namespace vb
