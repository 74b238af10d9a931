#include "platform/application/openrequest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform
{

namespace
{

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "Korvanta open request 1\n";
// The longest number the format carries: the path length limit has four digits.
constexpr size_t kMaxDigits = 4;
// Longer than any host name and display number together.
constexpr size_t kMaxDisplayName = 1024;
// A display number of more digits is no X server's.
constexpr size_t kMaxDisplayNumberDigits = 9;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// Names X connects to this machine by: through its local socket, or over the loopback.
bool isThisMachine(std::string_view host)
{
    return host.empty() || host == "unix" || host == "localhost" || host == "127.0.0.1" || host == "::1" ||
           host == "[::1]";
}

bool isHostName(std::string_view host)
{
    // Names, IPv4 and IPv6 addresses (bracketed or not, with a scope); a name ending in ':' is DECnet's,
    // which the X library here does not speak.
    return (host.empty() || host.back() != ':') &&
           std::all_of(host.begin(), host.end(),
                       [](char c)
                       {
                           return isDigit(c) || (c >= 'a' && c <= 'z') || c == '.' || c == '-' || c == '_' ||
                                  c == ':' || c == '[' || c == ']' || c == '%';
                       });
}

bool privateFolder(const fs::path& folder)
{
    struct stat st
    {
    };
    return !folder.empty() && folder.is_absolute() && ::lstat(folder.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A display of this machine by its number, as X names its own sockets; any other by a digest of its
// name, which may be longer than a socket's path can be.
std::string socketFileName(std::string_view canonical)
{
    // (An IPv6 host may begin with a colon as well.)
    if (canonical.size() > 1 && canonical.front() == ':' &&
        std::all_of(canonical.begin() + 1, canonical.end(), isDigit))
        return "Korvanta-X" + std::string(canonical.substr(1)) + ".socket";
    uint64_t digest = 14695981039346656037ull; // FNV-1a
    for (const char c : canonical)
    {
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return std::string("Korvanta-") + hex + ".socket";
}

} // namespace

std::string writeOpenRequest(const std::vector<std::string>& files)
{
    std::string bytes(kHeader);
    bytes += std::to_string(files.size()) + "\n";
    for (const std::string& file : files)
        bytes += std::to_string(file.size()) + "\n" + file;
    return bytes;
}

std::vector<std::string> writeOpenRequests(const std::vector<std::string>& files)
{
    std::vector<std::string> requests;
    size_t at = 0;
    do
    {
        const size_t count = std::min(kMaxOpenRequestFiles, files.size() - at);
        requests.push_back(writeOpenRequest(std::vector<std::string>(
            files.begin() + static_cast<ptrdiff_t>(at), files.begin() + static_cast<ptrdiff_t>(at + count))));
        at += count;
    } while (at < files.size());
    return requests;
}

void OpenRequestReader::refuse(std::string why)
{
    m_reading = OpenRequestReading{};
    m_reading.status = OpenRequestReading::Refused;
    m_reading.why = std::move(why);
    m_pending.clear();
    m_pending.shrink_to_fit();
}

const OpenRequestReading& OpenRequestReader::feed(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size() && m_reading.status == OpenRequestReading::Incomplete; ++i)
    {
        const char c = bytes[i];
        ++m_reading.used;
        switch (m_stage)
        {
        case Stage::Header:
            if (c != kHeader[m_pending.size()])
            {
                refuse("not an open request");
                break;
            }
            m_pending.push_back(c);
            if (m_pending.size() == kHeader.size())
            {
                m_pending.clear();
                m_stage = Stage::Count;
            }
            break;
        case Stage::Count:
        case Stage::Length:
        {
            const char* const notANumber = m_stage == Stage::Count ? "the number of files is not a number"
                                                                   : "a file's length is not a number";
            if (c != '\n')
            {
                // No sign, no leading zero, no more digits than the largest number has.
                if (!isDigit(c) || m_pending == "0" || m_pending.size() == kMaxDigits)
                    refuse(notANumber);
                else
                    m_pending.push_back(c);
                break;
            }
            if (m_pending.empty())
            {
                refuse(notANumber);
                break;
            }
            const size_t value = std::stoul(m_pending);
            m_pending.clear();
            if (m_stage == Stage::Count)
            {
                if (value > kMaxOpenRequestFiles)
                    refuse("more than " + std::to_string(kMaxOpenRequestFiles) + " files");
                else if ((m_count = value) == 0)
                    m_reading.status = OpenRequestReading::Complete;
                else
                    m_stage = Stage::Length;
            }
            else if (value == 0 || value > kMaxOpenRequestPath)
                refuse("a file's length is out of range");
            else
            {
                m_length = value;
                m_stage = Stage::Path;
            }
            break;
        }
        case Stage::Path:
        {
            if (m_pending.empty() && c != '/')
            {
                refuse("a file's path is not absolute");
                break;
            }
            // As much of the path as has come, in one piece: its bytes need no look of their own.
            const size_t take = std::min(m_length - m_pending.size(), bytes.size() - i);
            const std::string_view part = bytes.substr(i, take);
            if (part.find('\0') != std::string_view::npos)
            {
                refuse("a file's path holds a zero byte");
                break;
            }
            m_pending.append(part);
            m_reading.used += take - 1;
            i += take - 1;
            if (m_pending.size() < m_length)
                break;
            m_files.push_back(std::move(m_pending));
            m_pending.clear();
            if (m_files.size() == m_count)
            {
                m_reading.status = OpenRequestReading::Complete;
                m_reading.files = std::move(m_files);
            }
            else
                m_stage = Stage::Length;
            break;
        }
        }
    }
    return m_reading;
}

OpenRequestReading readOpenRequest(std::string_view bytes)
{
    OpenRequestReader reader;
    OpenRequestReading reading = reader.feed(bytes);
    if (reading.status != OpenRequestReading::Complete)
        reading.used = 0;
    return reading;
}

std::string canonicalX11Display(std::string_view display)
{
    if (display.empty() || display.size() > kMaxDisplayName || display.find('\0') != std::string_view::npos)
        return std::string();
    // "[protocol/][host]:number[.screen]", read from the end as the X library reads it.
    bool bLocalProtocol = false;
    if (const size_t slash = display.rfind('/'); slash != std::string_view::npos)
    {
        const std::string protocol = lowerCase(display.substr(0, slash));
        if (protocol == "unix")
            bLocalProtocol = true;
        else if (protocol != "tcp" && protocol != "inet" && protocol != "inet6")
            return std::string();
        display.remove_prefix(slash + 1);
    }
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return std::string();
    const std::string host = lowerCase(display.substr(0, colon));
    std::string_view rest = display.substr(colon + 1);
    const size_t dot = rest.find('.');
    std::string_view number = rest.substr(0, dot);
    if (dot != std::string_view::npos)
    {
        const std::string_view screen = rest.substr(dot + 1);
        if (screen.empty() || !std::all_of(screen.begin(), screen.end(), isDigit))
            return std::string();
    }
    if (number.empty() || !std::all_of(number.begin(), number.end(), isDigit) || !isHostName(host))
        return std::string();
    // ":087" is the server of ":87".
    while (number.size() > 1 && number.front() == '0')
        number.remove_prefix(1);
    if (number.size() > kMaxDisplayNumberDigits)
        return std::string();
    return (bLocalProtocol || isThisMachine(host) ? std::string() : host) + ":" + std::string(number);
}

std::string canonicalWaylandDisplay(std::string_view display, std::string_view runtimeFolder)
{
    const std::string name(display.empty() ? std::string_view("wayland-0") : display);
    if (name.size() > kMaxDisplayName || name.find('\0') != std::string::npos ||
        runtimeFolder.find('\0') != std::string_view::npos)
        return std::string();
    fs::path path(name);
    if (!path.is_absolute())
    {
        // A runtime folder that is not absolute names a different place in each working folder.
        if (runtimeFolder.empty() || runtimeFolder.front() != '/')
            return std::string();
        path = fs::path(runtimeFolder) / path;
    }
    // The system looks a path up part by part: past a part that does not exist no ".." leads back, so
    // such a name reaches no socket. A normal form would take the ".." away with the part before it and
    // leave a name through folders that do exist, whose links the next look would follow: not a name
    // that names itself again.
    std::error_code error;
    bool bReached = true;
    fs::path reached;
    for (const fs::path& part : path)
    {
        bReached = bReached && fs::exists(reached / part, error);
        if (bReached)
            reached /= part;
        else if (part == "..")
            return std::string();
    }
    // One socket however its folders are reached (a link such as /var/run to /run, "..", "//").
    fs::path canonical = fs::weakly_canonical(path, error);
    if (error)
        canonical = path.lexically_normal();
    if (!canonical.has_filename())
        canonical = canonical.parent_path();
    return canonical.string();
}

std::filesystem::path openRequestSocketPath(std::string_view canonicalDisplay, std::string* why,
                                            const std::filesystem::path& base)
{
    std::string ignored;
    if (why == nullptr)
        why = &ignored;
    if (canonicalDisplay.empty())
    {
        *why = "the display has no name to tell it by";
        return fs::path();
    }
    const fs::path folder = base / ("korvanta-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        *why = "cannot make the folder " + folder.string() + ": " + std::strerror(errno);
        return fs::path();
    }
    // A folder someone else made (or a link planted in its place) is not where this user's program is.
    if (!privateFolder(folder))
    {
        *why = folder.string() + " is not a folder of this user's alone";
        return fs::path();
    }
    return folder / socketFileName(canonicalDisplay);
}

} // namespace platform
