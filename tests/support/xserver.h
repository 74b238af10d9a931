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

} // namespace kvtest
