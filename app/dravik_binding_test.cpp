/*
 * Tests the binding against three libraries: a missing file, a system library without the
 * GetDravik export, and the DRAVIK_STUB library. The tests check that failures leave nothing
 * loaded and give the expected texts. They also check that GetDravik is asked once, with the
 * interface shared by reference, and that TestDravikSettings returns the dialog's two texts.
 */
#include "app/appconfig.h"
#include "app/dravik_binding.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

namespace vb {
namespace {

TEST(DravikBinding, MissingLibraryIsReportedWithTheSystemTextEachTime)
{
    QTemporaryDir emptyFolder;
    const QString saved = AppConfig().ProgramFolder;
    // With the program folder pointed at an empty directory, the default path resolves there, so
    // loading fails with the system's file-not-found text.
    AppConfig().ProgramFolder = emptyFolder.path() + "/";
    TDravik library;  // as GetDravikLibrary's: the program's folder
    // Two attempts show that a failure is not remembered: each call tries the load again and
    // reports the same text.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            library.GetInterface();
            ADD_FAILURE() << "a missing library loaded";
        } catch (const LibraryLoadError &e) {
            EXPECT_TRUE(e.message().contains(emptyFolder.path() + "/libdravik.so")) << e.what();
            EXPECT_TRUE(e.message().contains("No such file or directory")) << e.what();
        }
        EXPECT_FALSE(library.IsLoaded());
    }
    AppConfig().ProgramFolder = saved;
}

TEST(DravikBinding, LibraryWithoutGetDravikIsRefusedByName)
{
    // libz loads as a real library but lacks GetDravik, so the failure comes from the export
    // lookup, and the whole text is compared.
    TDravik library(QStringLiteral("libz.so.1"));
    try {
        library.GetInterface();
        FAIL() << "accepted a library without GetDravik";
    } catch (const LibraryLoadError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A DLL-ben nem található a \"GetDravik\" funkció!"));
    }
    EXPECT_FALSE(library.IsLoaded());
}

TEST(DravikBinding, OneInterfaceIsAskedForOnceAndSharedByReference)
{
    // Allocated on the heap so that it can be deleted at a chosen point, before the test's own
    // handle is closed.
    auto *library = new TDravik(QStringLiteral(DRAVIK_STUB));
    DravikInterface first = library->GetInterface();
    DravikInterface second = library->GetInterface();
    EXPECT_EQ(first.get(), second.get());
    // RTLD_NOLOAD returns a handle only when the library is already mapped, so this succeeds only
    // because GetInterface loaded it.
    void *stub = ::dlopen(DRAVIK_STUB, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(stub, nullptr);
    auto calls = reinterpret_cast<int (*)()>(::dlsym(stub, "DravikStubCalls"));
    // One GetDravik call after two GetInterface calls shows that the second came from the cache.
    EXPECT_EQ(calls(), 1);
    char *version = nullptr;
    first->GetVersion(&version);
    EXPECT_STREQ(version, "stub 3");  // the cache and the two callers
    std::free(version);
    first.reset();
    second.reset();
    delete library;  // releases the cache and frees its handle; ours keeps the library mapped
    ::dlclose(stub);
}

TEST(DravikBinding, SettingsTestHandsOverTheCredentialsAndGivesTheDialogsTexts)
{
    TDravik library(QStringLiteral(DRAVIK_STUB));
    TDravikCredentials c{QStringLiteral("techuser"), QStringLiteral("jelszó"), QStringLiteral("12345678-2-42"),
                         QStringLiteral("alairo"), QStringLiteral("csere")};
    const TDravikTestResult ok = TestDravikSettings(c, library);
    EXPECT_TRUE(ok.Ok);
    EXPECT_EQ(ok.Message, QStringLiteral("A NAV Online Számla adatok tesztelése sikeresen lefutott!"));
    // Only the password changes, and the failure text is the fixed prefix followed by the
    // library's GetLastError text.
    c.Password = QStringLiteral("rossz");
    const TDravikTestResult bad = TestDravikSettings(c, library);
    EXPECT_FALSE(bad.Ok);
    EXPECT_EQ(bad.Message,
              QStringLiteral("Hiba a NAV Online Számla adatok tesztelése során:\r\n\r\nINVALID_USER: techuser/12345678-2-42"));
}

} // namespace
} // namespace vb
