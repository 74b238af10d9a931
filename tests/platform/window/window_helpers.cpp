// The window tests run on an X server (ctest starts the program under xvfb-run): the Qt backend is
// installed on DISPLAY once for the whole program, and freed at its end.
#include "tests/platform/window/window_helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/qt/qtbackend.h"

extern char** environ;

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

int runChild(const std::string& test, const std::vector<std::string>& environment, std::string* err)
{
    const std::string errPath = ::testing::TempDir() + "child_" + std::to_string(::getpid()) + ".err";
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int status = -1;
    pid_t child = -1;
    if (posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()) == 0)
        ::waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errPath);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(errPath.c_str());
    return status;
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
