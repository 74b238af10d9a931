/*
 * Provides a process that file modes bind, and proves it by trying to open a file rather than by
 * trusting the dropped capabilities. runHeldToFileModes forks first, so root loses its
 * capabilities in the child alone. The child sends the body's text back through a pipe, and its
 * exit status tells whether the modes held.
 */
#include "tests/support/modeheld.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport
{

namespace
{

bool DropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    {
        // Capabilities 1 and 2 both fall in word 0, as bits 1 and 2. The sets were filled by
        // capget, so the other capabilities go back unchanged.
        const unsigned bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
        // Out of the bounding set too, so that no program this one starts gets them back.
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Whether a file of mode 000 refuses this process.
bool ModesHold()
{
    const char* folder = std::getenv("TMPDIR");
    std::string name =
        std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") + "/kv_modeheld_XXXXXX";
    const int made = ::mkstemp(name.data());
    if (made < 0)
        return false;
    ::close(made);
    ::chmod(name.c_str(), 0);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    // Only EACCES counts as a refusal; an open that fails for another reason answers false.
    const bool bRefused = fd < 0 && errno == EACCES;
    if (fd >= 0)
        ::close(fd);
    ::unlink(name.c_str());
    return bRefused;
}

} // namespace

bool holdToFileModes()
{
    if (::geteuid() == 0 && !DropCapabilities())
        return false;
    return ModesHold();
}

std::optional<std::string> runHeldToFileModes(const std::function<std::string()>& body)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return std::nullopt;
    }
    if (child == 0)
    {
        ::close(pipeFds[0]);
        // Status 77 is reserved for modes that cannot be made to hold, and the parent turns it
        // into nullopt. _exit skips the exit handlers and the unflushed stdio buffers inherited
        // from the parent.
        if (!holdToFileModes())
            ::_exit(77);
        const std::string found = body();
        size_t done = 0;
        while (done < found.size())
        {
            const ssize_t n = ::write(pipeFds[1], found.data() + done, found.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent's write end must be closed by now, or read would never report the end. Reading
    // precedes waitpid because a child that fills the pipe blocks until it is drained.
    std::string found;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;)
    {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        found.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    // This prints the raw wait status: an exit with 1 shows as 256, a death by signal 9 as 9.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return found + "\nthe child ended with status " + std::to_string(status);
    return found;
}

} // namespace testsupport
