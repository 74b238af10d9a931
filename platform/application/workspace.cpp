#include "platform/application/workspace.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

namespace platform
{

namespace
{

// The freedesktop opener that hands a file to the user's default application.
constexpr char kDefaultOpener[] = "xdg-open";

Workspace::Launcher& CurrentLauncher()
{
    static Workspace::Launcher launcher;
    return launcher;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path of a file URL's percent escapes decoded; empty when an escape is broken or gives a NUL.
std::string DecodedPath(const std::string& text)
{
    std::string path;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            path += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0))
            return std::string();
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

// A file URL names a file of this machine: no host or "localhost", an absolute path that exists.
bool IsLocalFileURL(const std::string& rest)
{
    std::string path = rest;
    if (rest.rfind("//", 0) == 0)
    {
        const size_t slash = rest.find('/', 2);
        if (slash == std::string::npos)
            return false;
        const std::string host = rest.substr(2, slash - 2);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0)
            return false;
        path = rest.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    path = DecodedPath(path);
    std::error_code error;
    return !path.empty() && path.front() == '/' && std::filesystem::exists(path, error);
}

// Web URLs need a host: "http:foo" or "https:///x" open nothing.
bool HasHost(const std::string& rest)
{
    if (rest.rfind("//", 0) != 0)
        return false;
    const size_t end = rest.find_first_of("/?#", 2);
    return (end == std::string::npos ? rest.size() : end) > 2;
}

bool IsURLCharacter(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 &&
           std::string_view("!$&'()*+,-./:;=?@_~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string Escaped(const std::string& text, std::string_view alsoEscaped)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (IsURLCharacter(byte) && alsoEscaped.find(c) == std::string_view::npos)
        {
            escaped += c;
            continue;
        }
        escaped += '%';
        escaped += kHex[byte >> 4];
        escaped += kHex[byte & 0x0F];
    }
    return escaped;
}

} // namespace

std::string addingPercentEscapes(const std::string& text)
{
    return Escaped(text, std::string_view());
}

std::string fileURLWithPath(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    return "file://" + Escaped(absolute.lexically_normal().string(), "?");
}

bool Workspace::openURL(const std::string& url, const LaunchOptions& options)
{
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return false;
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string scheme = url.substr(0, colon);
    const std::string rest = url.substr(colon + 1);
    bool allowed = false;
    if (strcasecmp(scheme.c_str(), "http") == 0 || strcasecmp(scheme.c_str(), "https") == 0)
        allowed = HasHost(rest);
    else if (strcasecmp(scheme.c_str(), "mailto") == 0)
        allowed = !rest.empty();
    else if (strcasecmp(scheme.c_str(), "file") == 0)
        allowed = IsLocalFileURL(rest);
    if (!allowed)
        return false;
    const Launcher& launcher = CurrentLauncher();
    return launcher ? launcher(kDefaultOpener, {url}) : launch(kDefaultOpener, {url}, options);
}

bool Workspace::openFile(const std::filesystem::path& file, const std::string& application)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return false;
    const std::string program = application.empty() ? std::string(kDefaultOpener) : application;
    // "--" is not passed: not every editor knows it, and an absolute path never reads as an option.
    const std::string path = std::filesystem::absolute(file, error).string();
    const Launcher& launcher = CurrentLauncher();
    return launcher ? launcher(program, {path}) : launch(program, {path});
}

Workspace::Launcher Workspace::setLauncher(Launcher launcher)
{
    Launcher previous = std::move(CurrentLauncher());
    CurrentLauncher() = std::move(launcher);
    return previous;
}

bool Workspace::launch(const std::string& program, const std::vector<std::string>& arguments,
                       const LaunchOptions& options)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // posix_spawn, not fork: a forked copy of this threaded program may find a lock another thread
    // held (the allocator's) before it reaches exec. The program gets a session of its own, so it
    // outlives ours and our terminal's signals miss it, and no signal this thread blocks.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
    {
        posix_spawnattr_destroy(&attributes);
        return false;
    }
    if (!options.bKeepsOutput)
    {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // The end is told through a pipe the main run loop watches: the waiting thread may not touch
    // the loop itself.
    int ended[2] = {-1, -1};
    if (options.whenItFails && ::pipe2(ended, O_CLOEXEC) != 0)
        ended[0] = ended[1] = -1;
    pid_t child = 0;
    // The C library reports a program that cannot be run as the call's result.
    const int failed = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
    {
        for (const int fd : ended)
            if (fd >= 0)
                ::close(fd);
        return false;
    }
    if (ended[0] >= 0)
    {
        auto source = std::make_shared<RunLoop::Id>(0);
        *source = RunLoop::main().addFileDescriptor(
            ended[0], POLLIN,
            [source, fd = ended[0], whenItFails = options.whenItFails](short)
            {
                // No byte at all: the end was not heard, which says nothing of how it went.
                char succeeded = 1;
                const bool bHeard = ::read(fd, &succeeded, 1) == 1;
                RunLoop::main().removeFileDescriptor(*source);
                ::close(fd);
                if (bHeard && succeeded == 0)
                    whenItFails();
            });
    }
    // Waited for on a thread of its own, so the program is nobody's zombie once it ends.
    try
    {
        std::thread(
            [child, fd = ended[1]]
            {
                int status = 0;
                pid_t waited = -1;
                while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR)
                {
                }
                if (fd < 0)
                    return;
                const char succeeded =
                    waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
                while (::write(fd, &succeeded, 1) < 0 && errno == EINTR)
                {
                }
                ::close(fd);
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // Without a thread the program still runs; only its end stays unreaped and unheard.
        if (ended[1] >= 0)
            ::close(ended[1]);
    }
    return true;
}

} // namespace platform
