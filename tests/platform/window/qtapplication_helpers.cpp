#include "tests/platform/window/qtapplication_helpers.h"

#include <QApplication>

void ensureQtApplication()
{
    if (QApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "platform_window_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives as long as the program
}
