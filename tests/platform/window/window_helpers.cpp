// The window tests run on an X server (ctest starts the program under xvfb-run): the Qt backend is
// installed on DISPLAY once for the whole program, and freed at its end.
#include "tests/platform/window/window_helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>

#include <string>

#include "platform/qt/qtbackend.h"

namespace windowtest
{

bool processEventsUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace windowtest

namespace
{

class DisplayEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(platform::installQtBackend(m_argc, m_argv, &error)) << error;
    }
    void TearDown() override { platform::uninstallQtBackend(); }

private:
    char m_name[24] = "platform_window_tests";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
};

[[maybe_unused]] ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

} // namespace
