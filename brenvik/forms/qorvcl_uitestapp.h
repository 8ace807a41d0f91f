#pragma once
// The one application object of the window tests, with Qt's texts in Hungarian.

#include "brenvik/forms/qorvcl_resourceutils.h"

#include <QApplication>

namespace brenvik::testsupport {

inline QApplication &TestApplication()
{
    static int argc = 1;
    static char name[] = "brenvik_forms_ui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        auto *a = new QApplication(argc, argv);
        ReplacePlatformTexts();
        return a;
    }();
    return *app;
}

} // namespace brenvik::testsupport
