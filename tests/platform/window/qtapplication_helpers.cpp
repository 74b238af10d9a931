/*
 * Installs the Qt backend unless one is already there; a failure to install is reported as a
 * failure of the running test.
 */
#include "tests/platform/window/qtapplication_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/qt/qtbackend.h"

void ensureQtApplication()
{
    if (platform::isQtBackendInstalled())
        return;
    // Static because Qt's application object goes on referring to argc and argv after this call
    // returns.
    static int argc = 1;
    static char name[] = "platform_window_tests";
    static char* argv[] = {name, nullptr};
    std::string error;
    ASSERT_TRUE(platform::installQtBackend(argc, argv, &error)) << error;
}
