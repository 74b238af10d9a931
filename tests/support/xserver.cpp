/*
 * Runs Xvfb and openbox as child processes and waits until each can be used. Both start methods
 * first end the child they had, spawn the new one and then wait for a sign of life: the server
 * writes its display number to a pipe, the window manager sets a property on the root window and
 * puts a frame around a probe window. The process id is the state that start and stop share, with
 * -1 for no child. A window manager needs a running display, so a server of the test's own is
 * started before it.
 */
#include "tests/support/xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

// Last: Xlib's macros would change the names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace kvtest
{

bool XServer::start(std::string* error, const std::vector<std::string>& extra)
{
    stop();
    const char* program = "/usr/bin/Xvfb";
    if (::access(program, X_OK) != 0)
    {
        *error = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes under childFd
    // does not carry the flag and stays open for Xvfb.
    if (::pipe2(fds, O_CLOEXEC) != 0)
    {
        *error = "no pipe";
        return false;
    }
    // Xvfb writes the display number it found free to the descriptor it is given.
    const int childFd = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    std::vector<std::string> arguments = {
        program, "-displayfd", std::to_string(childFd), "-screen", "0", "640x480x24", "-nolisten", "tcp",
        // A test's next client must not meet a server in the middle of the reset after the last one left.
        "-noreset"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, so that vector must not change from here
    // until the spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, program, &actions, nullptr, argv.data(), environ);
    // Our write end is closed before the reading starts: while it stayed open, a server that died
    // would never show as end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns the error number itself, and the process id is unspecified then, hence
    // the reset to -1.
    if (spawned != 0)
    {
        ::close(fds[0]);
        m_pid = -1;
        *error = "Xvfb does not start";
        return false;
    }
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so the loop reads on to the newline; ten seconds without a
    // byte end the wait.
    while (number.find('\n') == std::string::npos && ::poll(&pfd, 1, 10000) > 0)
    {
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // Zero is end of file: the server closed its end, mostly by ending.
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    const size_t end = number.find('\n');
    if (end == std::string::npos || end == 0)
    {
        stop();
        *error = "Xvfb did not tell its display";
        return false;
    }
    // "99" and a newline become ":99".
    m_display = ":" + number.substr(0, end);
    return true;
}

void XServer::stop()
{
    // The guard matters beyond an unstarted server: kill takes 0 and -1 as whole groups of
    // processes.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_display.clear();
}

namespace
{

// Whether a window mapped now is taken in by the window manager (put into a frame of its own) within
// a few seconds: it names its check window before it is ready for new windows.
bool ManagesWindows(Display* pDisplay)
{
    const ::Window root = DefaultRootWindow(pDisplay);
    const ::Window probe = XCreateSimpleWindow(pDisplay, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(pDisplay, probe);
    XFlush(pDisplay);
    bool bFramed = false;
    // 100 tries with pauses of 50 ms make about five seconds.
    for (int i = 0; i < 100 && !bFramed; ++i)
    {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(pDisplay, probe, &rootReturn, &parent, &children, &count) != 0)
        {
            // The probe was created as a child of the root, so another parent means that a frame
            // was put around it.
            bFramed = parent != root;
            if (children != nullptr)
                XFree(children);
        }
        if (!bFramed)
            ::usleep(50000);
    }
    XDestroyWindow(pDisplay, probe);
    XSync(pDisplay, False);
    return bFramed;
}

} // namespace

bool WindowManager::start(std::string* error, const std::string& display)
{
    stop();
    std::vector<std::string> environment;
    // For ":99" an inherited "DISPLAY=:0" is left out and "DISPLAY=:99" added below; with an empty
    // display everything is inherited.
    for (char** e = environ; *e != nullptr; ++e)
        if (display.empty() || std::string(*e).rfind("DISPLAY=", 0) != 0)
            environment.emplace_back(*e);
    if (!display.empty())
        environment.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char program[] = "openbox";
    char noSession[] = "--sm-disable";
    char* argv[] = {program, noSession, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&m_pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        m_pid = -1;
        *error = "openbox cannot be started";
        return false;
    }
    const std::unique_ptr<Display, int (*)(Display*)> connection(
        XOpenDisplay(display.empty() ? nullptr : display.c_str()), XCloseDisplay);
    if (connection == nullptr)
    {
        stop();
        *error = "no display";
        return false;
    }
    // The window manager has taken the display once it names its check window on the root.
    const Atom check = XInternAtom(connection.get(), "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 200; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The call also succeeds when the property is missing, with a count of 0, so the count
        // decides.
        const bool bFound =
            XGetWindowProperty(connection.get(), DefaultRootWindow(connection.get()), check, 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            count == 1;
        if (data != nullptr)
            XFree(data);
        if (bFound && ManagesWindows(connection.get()))
            return true;
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
        {
            // This waitpid has already reaped the child; stop must not signal an id the system may
            // have given to another process.
            m_pid = -1;
            *error = "openbox ended at once";
            return false;
        }
        ::usleep(50000);
    }
    stop();
    *error = "openbox did not take the display";
    return false;
}

void WindowManager::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

} // namespace kvtest
