/*
 * Opens a shared library with dlopen and resolves a single symbol with dlsym. TRuntimeLibrary
 * keeps both until Unload or destruction.
 */
#include "app/runtimelibrary.h"

#include "app/appconfig.h"

#include <QFile>

#include <dlfcn.h>

namespace vb {

QString MissingExportText(const QString &exportName)
{
    return QStringLiteral("A DLL-ben nem található a \"%1\" funkció!").arg(exportName);
}

QString ProgramLibraryPath(const QString &fileName)
{
    QString folder = AppConfig().ProgramFolder;
    // An empty folder leaves the bare file name.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + fileName;
}

TRuntimeLibrary::~TRuntimeLibrary()
{
    Unload();
}

void *TRuntimeLibrary::Load(const QString &path, const char *exportName)
{
    // Once loaded, the cached export is returned and this call's path and exportName are ignored.
    if (handle_)
        return export_;
    ::dlerror();
    // RTLD_NOW resolves every symbol now, so unresolved dependencies fail here rather than at
    // first call.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = ::dlerror();
        throw LibraryLoadError(error ? QString::fromLocal8Bit(error) : path);
    }
    void *address = ::dlsym(handle, exportName);
    if (!address) {
        ::dlclose(handle);
        throw LibraryLoadError(MissingExportText(QString::fromLatin1(exportName)));
    }
    // Members are set only after both steps succeed.
    handle_ = handle;
    export_ = address;
    return export_;
}

void TRuntimeLibrary::Unload()
{
    if (handle_)
        ::dlclose(handle_);
    // Both members are reset even when nothing was loaded, so repeated calls just leave the object
    // unloaded.
    handle_ = nullptr;
    export_ = nullptr;
}

} // namespace vb
