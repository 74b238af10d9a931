// A virtual X server (Xvfb) of the test's own, on a display number it picks itself, for tests that
// need a display to come and go.
//
//     kvtest::XServer server;
//     if (!server.start(&error)) GTEST_SKIP() << error;
//     ... DISPLAY=server.display() ...
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvtest
{

class XServer
{
public:
    XServer() = default;
    ~XServer() { stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False, with the reason, when Xvfb is missing or does not come up within ten seconds. Extra
    // arguments go to Xvfb (e.g. "-extension", "MIT-SHM" for a server without it).
    bool start(std::string* error, const std::vector<std::string>& extra = {});
    // ":<number>" once started.
    const std::string& display() const { return m_display; }
    // Ends the server (and so every connection to it) and waits for it.
    void stop();

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A window manager (openbox) on a display, ended with the object: where the stacking, the frames
// and the state changes a user sees come from the window manager, not from the program's own calls.
class WindowManager
{
public:
    WindowManager() = default;
    ~WindowManager() { stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // False, with the reason, when openbox does not start or does not take the display (empty:
    // DISPLAY) within ten seconds.
    bool start(std::string* error, const std::string& display = std::string());
    void stop();

private:
    pid_t m_pid = -1;
};

} // namespace kvtest
