// A second start of the program on the display of a running one (ctest starts this program under
// xvfb-run): the program itself, started as a user starts it, hands its files to the running program
// and ends with status 0; the running program shows one window per file, the one already open brought
// to the front. After the running program was killed (-9), the next start takes its place.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/documentwindowcontroller.h"
#include "app/shell/modelrunner.h"
#include "platform/application/application.h"
#include "platform/application/openrequest.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"
#include "tests/support/childrun.h"

extern char** environ;

namespace fs = std::filesystem;

// A namespace of its own: the window tests are compiled together.
namespace secondstartwindow
{

const char kChildFolder[] = "KV_SECOND_START_FOLDER";
// Generous bounds for a loaded machine: nothing waits for them unless something is broken.
constexpr double kBound = 120.0;

platform::Window* WindowOf(const fs::path& file)
{
    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
        if (pDocument->fileName() == file && pDocument->firstWindowController() != nullptr)
            if (platform::Window* pWindow = pDocument->firstWindowController()->window();
                pWindow != nullptr && pWindow->isVisible())
                return pWindow;
    return nullptr;
}

int ShownModelWindows()
{
    int shown = 0;
    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
        shown += WindowOf(pDocument->fileName()) != nullptr;
    return shown;
}

// The built program, started as the desktop starts it, in the environment of this process.
class Start
{
public:
    Start(const fs::path& program, const std::vector<std::string>& files)
    {
        std::vector<std::string> arguments = {program.string()};
        arguments.insert(arguments.end(), files.begin(), files.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
    }
    ~Start()
    {
        if (m_pid > 0 && !m_status)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    bool started() const { return m_pid > 0; }
    // The exit status once the program has ended, without waiting for it.
    std::optional<int> status()
    {
        int status = 0;
        if (!m_status && m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Steps taken in order from the run loop, each tried again until it holds.
class Script
{
public:
    void add(std::string what, std::function<bool()> step)
    {
        m_steps.push_back({std::move(what), std::move(step)});
    }
    // Before the program's run in this process: a fresh start of the application.
    void run()
    {
        platform::Application::shared().reset();
        auto& loop = platform::RunLoop::main();
        loop.reset();
        m_next = 0;
        m_tick = [this, &loop]
        {
            while (m_next < m_steps.size() && m_steps[m_next].second())
                ++m_next;
            if (m_next < m_steps.size())
                loop.performAfterDelay(0.05, m_tick, platform::kCommonRunLoopModes);
            else
                closeAll();
        };
        loop.performAfterDelay(0.05, m_tick, platform::kCommonRunLoopModes);
        m_guard = loop.performAfterDelay(
            kBound, [] { platform::Application::shared().terminate(); }, platform::kCommonRunLoopModes);
    }
    void cancelGuard() { platform::RunLoop::main().cancelTimer(m_guard); }
    // The step the run ended at (the steps' count when all held).
    std::string stoppedAt() const { return m_next < m_steps.size() ? m_steps[m_next].first : std::string(); }

private:
    static void closeAll()
    {
        for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
            if (pDocument->firstWindowController() != nullptr &&
                pDocument->firstWindowController()->window() != nullptr)
                pDocument->firstWindowController()->window()->performClose(nullptr);
    }

    std::vector<std::pair<std::string, std::function<bool()>>> m_steps;
    size_t m_next = 0;
    std::function<void()> m_tick;
    platform::RunLoop::Id m_guard = 0;
};

class SecondStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        m_dir = fs::temp_directory_path() / ("kv_secondstart_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "runtime");
        m_program = fs::absolute("bin/Korvanta");
        m_cwd = fs::current_path();
        ::chmod((m_dir / "runtime").c_str(), 0700);
        for (const char* name : {"a.kvr", "b.kvr"})
            fs::copy_file("bin/Resources/Samples/red-box.kvr", m_dir / name);
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_savedRuntime = runtime;
        ::setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1);
        m_savedDefaults = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    }
    void TearDown() override
    {
        platform::UserDefaults::standard().setFile(m_savedDefaults);
        if (m_savedRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_savedRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_dir);
    }
    fs::path Socket() const { return platform::openRequestSocketPath(std::getenv("DISPLAY")); }

    fs::path m_dir;
    fs::path m_program;
    fs::path m_cwd;
    fs::path m_savedDefaults;
    std::optional<std::string> m_savedRuntime;
};

TEST_F(SecondStartTest, ASecondStartHandsItsFilesToTheRunningProgram)
{
    const fs::path a = m_dir / "a.kvr";
    const fs::path b = m_dir / "b.kvr";
    platform::Window* pFirst = nullptr;
    std::unique_ptr<Start> second;
    std::unique_ptr<Start> third;
    Script script;
    script.add("the window of a.kvr", [&] { return (pFirst = WindowOf(a)) != nullptr; });
    script.add("the socket, private to the user",
               [&]
               {
                   struct stat st
                   {
                   };
                   return ::lstat(Socket().c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                          (st.st_mode & 077) == 0;
               });
    script.add("a second start with a.kvr and b.kvr",
               [&]
               {
                   // Relative names: the running program works in a folder of its own.
                   fs::current_path(m_dir);
                   second = std::make_unique<Start>(m_program, std::vector<std::string>{"a.kvr", "b.kvr"});
                   fs::current_path(m_cwd);
                   return true;
               });
    script.add("the second start ended", [&] { return !second->started() || second->status().has_value(); });
    script.add("the window of b.kvr beside the one of a.kvr", [&] { return WindowOf(b) != nullptr; });
    script.add("a third start with a.kvr alone",
               [&]
               {
                   third = std::make_unique<Start>(m_program, std::vector<std::string>{a.string()});
                   return true;
               });
    script.add("the third start ended", [&] { return !third->started() || third->status().has_value(); });
    script.add("a.kvr's window in front", [&] { return platform::Window::mainWindow() == WindowOf(a); });
    script.run();

    std::ostringstream out, err;
    const int status = RunCommandLine({a.string()}, out, err);
    fs::current_path(m_cwd);
    script.cancelGuard();
    EXPECT_EQ(script.stoppedAt(), "");
    EXPECT_EQ(status, 0) << err.str();
    ASSERT_TRUE(second && second->started());
    EXPECT_EQ(second->status(), std::optional<int>(0));
    ASSERT_TRUE(third && third->started());
    EXPECT_EQ(third->status(), std::optional<int>(0));
    // The program that ended took its socket with it.
    EXPECT_FALSE(fs::exists(Socket()));
}

// The program killed while its window shows: its socket stays behind.
TEST_F(SecondStartTest, ChildShowsItsWindowAndIsKilled)
{
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr)
        GTEST_SKIP() << "run by AStartAfterAKilledProgramIsTheProgram";
    ::setenv("XDG_RUNTIME_DIR", (fs::path(folder) / "runtime").c_str(), 1);
    const fs::path a = fs::path(folder) / "a.kvr";
    Script script;
    script.add("the window of a.kvr, then the end",
               [&]
               {
                   if (WindowOf(a) == nullptr)
                       return false;
                   std::error_code ignored;
                   fs::remove_all(m_dir, ignored);
                   ::kill(::getpid(), SIGKILL);
                   return true;
               });
    script.run();
    std::ostringstream out, err;
    RunCommandLine({a.string()}, out, err);
    FAIL() << "the program was not killed";
}

TEST_F(SecondStartTest, AStartAfterAKilledProgramIsTheProgram)
{
    // Xvfb starts over when its last client leaves: a connection held to the end keeps it.
    const std::unique_ptr<Display, int (*)(Display*)> held(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(held, nullptr);
    std::string childErr;
    const int killed = testsupport::runChild("SecondStartTest.ChildShowsItsWindowAndIsKilled",
                                             {std::string(kChildFolder) + "=" + m_dir.string()}, &childErr);
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed << "\n" << childErr;
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(Socket().c_str(), &st), 0) << "the killed program left no socket";

    const fs::path a = m_dir / "a.kvr";
    bool bOwnWindow = false;
    Script script;
    script.add("a.kvr's window in this program",
               [&]
               {
                   bOwnWindow = WindowOf(a) != nullptr && ShownModelWindows() == 1;
                   return bOwnWindow;
               });
    script.add("the socket taken over",
               [&] { return ::lstat(Socket().c_str(), &st) == 0 && S_ISSOCK(st.st_mode); });
    script.run();
    std::ostringstream out, err;
    const int status = RunCommandLine({a.string()}, out, err);
    script.cancelGuard();
    EXPECT_EQ(script.stoppedAt(), "");
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_TRUE(bOwnWindow);
    EXPECT_EQ(err.str(), "");
}

} // namespace secondstartwindow
