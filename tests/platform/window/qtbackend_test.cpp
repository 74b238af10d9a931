// The backend: Qt's screens as the platform's, and its faults. Displays that take no connection are
// named for why, before Qt is started on them; an X server that goes away under a running program
// ends it with a clear message and status; the backend may go before the windows it showed.
#include "platform/qt/qtbackend.h"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/application/backend.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/screen.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/platform/window/window_helpers.h"
#include "tests/support/xserver.h"

namespace
{

TEST(QtBackendTest, DisplaysThatTakeNoConnectionAreNamedForWhy)
{
    const std::string dead = ":" + std::to_string(5000 + ::getpid() % 1000);
    const struct
    {
        const char* display;
        std::string problem;
    } cases[] = {
        {nullptr, "no X display (DISPLAY is not set)"},
        {"", "no X display (DISPLAY is not set)"},
        {dead.c_str(), "cannot connect to the X display \"" + dead +
                           "\": no X server answers there, or it refused the connection"},
        {"nonsense", "cannot connect to the X display \"nonsense\": the name is not a display name"},
        {std::getenv("DISPLAY"), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.display != nullptr ? c.display : "(none)");
        EXPECT_EQ(platform::displayConnectionProblem(c.display), c.problem);
    }
    EXPECT_STREQ(platform::backend().name(), "qt");
    EXPECT_TRUE(platform::backend().hasDisplay());
    EXPECT_NE(platform::backend().nativeDisplay(), nullptr);
}

// Without a session bus Qt is started with an address that refuses at once, so no helper is forked
// to start one; a bus that is there (named, or the runtime folder's socket) is left alone. An address
// whose socket paths are all missing names no bus.
TEST(QtBackendTest, NoSessionBusIsStartedWhereThereIsNone)
{
    char folder[] = "/tmp/kv_runtime_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    char empty[] = "/tmp/kv_runtime_XXXXXX";
    ASSERT_NE(::mkdtemp(empty), nullptr);
    const std::string socketPath = std::string(folder) + "/bus";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A plain file named bus is no bus.
    const std::string plain = std::string(empty) + "/bus";
    std::ofstream(plain) << "";
    const struct
    {
        const char* what;
        const char* address;
        const char* runtime;
        std::string expected;
    } cases[] = {
        {"a bus named", "unix:path=/run/user/1000/bus", nullptr, ""},
        {"the runtime folder's socket", nullptr, folder, ""},
        {"an empty address, the runtime folder's socket", "", folder, ""},
        {"no address, no runtime folder", nullptr, nullptr, "unix:path=/dev/null"},
        {"no address, a runtime folder without a socket", nullptr, empty, "unix:path=/dev/null"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::sessionBusAddressWithoutBus(c.address, c.runtime), c.expected);
    }
    // Whether a bus may be there, so that a window's menu bar may look for a global menu on it.
    const std::string atSocket = "unix:path=" + socketPath;
    const std::string atPlain = "unix:path=" + plain;
    std::string escaped = "unix:path=";
    for (char c : socketPath)
        escaped += c == '/' ? std::string("%2f") : std::string(1, c);
    const struct
    {
        const char* what;
        std::string address;
        const char* runtime;
        bool expected;
    } buses[] = {
        {"a socket path", atSocket + ",guid=0123", nullptr, true},
        {"a socket path, escaped", escaped, nullptr, true},
        {"a path where no socket is", atPlain, folder, false},
        {"the address of a run without a bus", "unix:path=/dev/null", nullptr, false},
        {"the first of two addresses missing", atPlain + ";" + atSocket, nullptr, true},
        {"both of two addresses missing", atPlain + ";unix:path=/nowhere/bus", nullptr, false},
        {"an abstract socket", "unix:abstract=/tmp/dbus-1234", nullptr, true},
        {"a TCP address", "tcp:host=localhost,port=4000", nullptr, true},
        {"no address, the runtime folder's socket", "", folder, true},
        {"no address, no socket in the runtime folder", "", empty, false},
        {"no address, no runtime folder", "", nullptr, false},
    };
    for (const auto& c : buses)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::sessionBusMayBeThere(c.address.c_str(), c.runtime), c.expected);
    }
    // A named address is left as it is, bus or not.
    EXPECT_EQ(platform::sessionBusAddressWithoutBus(atPlain.c_str(), nullptr), "");
    ::close(fd);
    ::unlink(socketPath.c_str());
    ::unlink(plain.c_str());
    ::rmdir(folder);
    ::rmdir(empty);
}

// Qt's screens, top-left origin and y down, in Cocoa's coordinates over the primary screen's bottom.
TEST(QtBackendTest, ScreensAreCountedFromThePrimaryScreensBottom)
{
    using platform::Rect;
    const QRect primary(0, 0, 1920, 1080);
    const struct
    {
        const char* what;
        QRect geometry;
        QRect available;
        Rect frame;
        Rect visible;
    } cases[] = {
        {"the primary, a panel along its top", primary, QRect(0, 25, 1920, 1055), Rect{0, 0, 1920, 1080},
         Rect{0, 0, 1920, 1055}},
        {"to its right, bottoms aligned", QRect(1920, 56, 1280, 1024), QRect(1920, 56, 1280, 1000),
         Rect{1920, 0, 1280, 1024}, Rect{1920, 24, 1280, 1000}},
        {"above it", QRect(0, -900, 1600, 900), QRect(0, -900, 1600, 900), Rect{0, 1080, 1600, 900},
         Rect{0, 1080, 1600, 900}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const platform::Screen screen =
            platform::qt::cocoaScreen(c.geometry, c.available, primary, 2.0, QStringLiteral("HDMI-1"));
        EXPECT_EQ(screen.frame(), c.frame);
        EXPECT_EQ(screen.visibleFrame(), c.visible);
        EXPECT_EQ(screen.backingScaleFactor(), 2.0);
        EXPECT_EQ(screen.name(), platform::String(u"HDMI-1"));
        // The platform's own conversion agrees with the window peers'.
        if (c.geometry == primary)
        {
            platform::Screen::setScreens({screen});
            EXPECT_EQ(platform::Screen::toTopLeft(Rect{100, 200, 300, 150}),
                      (Rect{100, 1080 - 200 - 150, 300, 150}));
            platform::Screen::setScreens({});
        }
    }
}

// When Qt says a screen changed, the platform's list is made again from Qt's screens.
TEST(QtBackendTest, TheScreensFollowQtsScreens)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const platform::Rect stale{0, 0, 10, 10};
    for (int signal = 0; signal < 2; ++signal)
    {
        platform::Screen::setScreens({platform::Screen(stale, stale)});
        if (signal == 0)
            emit primary->geometryChanged(primary->geometry());
        else
            emit primary->availableGeometryChanged(primary->availableGeometry());
        ASSERT_FALSE(platform::Screen::screens().empty());
        EXPECT_EQ(platform::Screen::screens()[0].frame(), (platform::Rect{0, 0, 1600, 1200})) << signal;
    }
}

// Run in a child of the next test, on a server of the child's own: shows a window and waits in the
// run loop's waiter until the server goes away.
TEST(QtBackendTest, ChildWaitingOnADisplayThatGoesAway)
{
    if (std::getenv("KV_WINDOW_TEST_LOSE_DISPLAY") == nullptr)
        GTEST_SKIP() << "run by LosingTheDisplayEndsTheProgramClearly";
    platform::Window window(platform::Rect{10, 10, 100, 100}, platform::kTitledWindowMask);
    window.orderFront(nullptr);
    std::vector<platform::RunLoopWaiter::Watch> none;
    platform::RunLoop::main().waiter()->deliverPending();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 200; ++i)
        platform::RunLoop::main().waiter()->wait(0.1, none);
    FAIL() << "the display did not go away";
}

TEST(QtBackendTest, LosingTheDisplayEndsTheProgramClearly)
{
    kvtest::XServer server;
    std::string error;
    if (!server.start(&error))
        GTEST_SKIP() << error;
    const std::string errPath = ::testing::TempDir() + "lost_display_" + std::to_string(::getpid()) + ".err";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = {"DISPLAY=" + server.display(), "KV_WINDOW_TEST_LOSE_DISPLAY=1"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=QtBackendTest.ChildWaitingOnADisplayThatGoesAway";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string said;
    pollfd pfd{out[0], POLLIN, 0};
    while (said.find("ready\n") == std::string::npos && ::poll(&pfd, 1, 20000) > 0)
    {
        char buffer[256];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    EXPECT_NE(said.find("ready\n"), std::string::npos) << said;
    server.stop();

    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 300 && ended == 0; ++i)
    {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (ended == 0)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the program went on waiting on a display that is gone";
    }
    std::ifstream in(errPath);
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(errPath.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), platform::kExitDisplayLost) << err;
    EXPECT_NE(err.find("Korvanta: the connection to the display was lost; quitting.\n"), std::string::npos)
        << err;
}

// Run in a child of the next test: the backend goes while a window and its views live on; they are
// used and freed afterwards without Qt.
TEST(QtBackendTest, ChildUninstallingUnderALiveWindow)
{
    if (std::getenv("KV_WINDOW_TEST_UNINSTALL") == nullptr)
        GTEST_SKIP() << "run by TheBackendGoesBeforeTheWindowsItShowed";
    class GLView : public platform::View
    {
    public:
        using View::View;
        int peerKind() const override { return platform::kOpenGLViewPeer; }
    };
    auto window =
        std::make_unique<platform::Window>(platform::Rect{10, 10, 200, 100}, platform::kTitledWindowMask);
    platform::View* plain =
        window->contentView()->addSubview(std::make_unique<platform::View>(platform::Rect{0, 0, 50, 50}));
    platform::View* gl =
        window->contentView()->addSubview(std::make_unique<GLView>(platform::Rect{60, 0, 50, 50}));
    window->makeKeyAndOrderFront(nullptr);
    platform::RunLoop::main().waiter()->deliverPending();
    platform::uninstallQtBackend();
    EXPECT_STREQ(platform::backend().name(), "headless");
    EXPECT_EQ(platform::RunLoop::main().waiter(), nullptr);
    window->setFrame(platform::Rect{20, 20, 300, 200}, true);
    window->setTitle(u"after");
    plain->setFrame(platform::Rect{5, 5, 40, 40});
    gl->setHidden(true);
    const unsigned char pixel[] = {1, 2, 3, 4};
    if (gl->peer() != nullptr)
    {
        gl->peer()->presentPixels(pixel, 1, 1);
        EXPECT_EQ(gl->peer()->nativeWindow(), 0u);
    }
    window->close();
    window.reset();
}

TEST(QtBackendTest, TheBackendGoesBeforeTheWindowsItShowed)
{
    std::string err;
    const int status = windowtest::runChild("QtBackendTest.ChildUninstallingUnderALiveWindow",
                                            {"KV_WINDOW_TEST_UNINSTALL=1"}, &err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}

} // namespace
