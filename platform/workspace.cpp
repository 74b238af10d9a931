#include "platform/workspace.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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

} // namespace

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

bool Workspace::launch(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through a pipe closed on a successful one.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
    {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0)
    {
        // The intermediate child exits at once, so the editor is nobody's zombie.
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            close(report[0]);
            setsid();
            execvp(argv[0], argv.data());
            const int code = errno;
            [[maybe_unused]] const ssize_t written = write(report[1], &code, sizeof code);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    int code = 0;
    ssize_t got = 0;
    do
    {
        got = read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

} // namespace platform
