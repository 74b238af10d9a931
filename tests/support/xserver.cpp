#include "tests/support/xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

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
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0)
    {
        ::close(fds[0]);
        m_pid = -1;
        *error = "Xvfb does not start";
        return false;
    }
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&pfd, 1, 10000) > 0)
    {
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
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
    m_display = ":" + number.substr(0, end);
    return true;
}

void XServer::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_display.clear();
}

} // namespace kvtest
