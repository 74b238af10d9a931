#include "platform/application/openrequest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/base/files.h"

namespace platform
{

namespace
{

constexpr std::string_view kHeader = "Korvanta open request 1\n";
// The longest number the format carries: the path length limit has four digits.
constexpr size_t kMaxDigits = 4;

enum class Number
{
    Good,
    More,
    Bad
};

// A decimal number ended by a line feed at bytes[at...]; at moves past the line feed.
Number readNumber(std::string_view bytes, size_t& at, size_t& value)
{
    value = 0;
    size_t digits = 0;
    for (size_t i = at; i < bytes.size(); ++i)
    {
        const char c = bytes[i];
        if (c == '\n')
        {
            // No empty number and no leading zero.
            if (digits == 0 || (digits > 1 && bytes[at] == '0'))
                return Number::Bad;
            at = i + 1;
            return Number::Good;
        }
        if (c < '0' || c > '9' || ++digits > kMaxDigits)
            return Number::Bad;
        value = value * 10 + size_t(c - '0');
    }
    return Number::More;
}

OpenRequestReading refused(std::string why)
{
    OpenRequestReading reading;
    reading.status = OpenRequestReading::Refused;
    reading.why = std::move(why);
    return reading;
}

bool privateFolder(const std::filesystem::path& folder)
{
    struct stat st
    {
    };
    return !folder.empty() && folder.is_absolute() && ::lstat(folder.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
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

OpenRequestReading readOpenRequest(std::string_view bytes)
{
    OpenRequestReading reading;
    const size_t header = std::min(bytes.size(), kHeader.size());
    if (bytes.substr(0, header) != kHeader.substr(0, header))
        return refused("not an open request");
    if (bytes.size() < kHeader.size())
        return reading;
    size_t at = kHeader.size();
    size_t count = 0;
    switch (readNumber(bytes, at, count))
    {
    case Number::More:
        return reading;
    case Number::Bad:
        return refused("the number of files is not a number");
    case Number::Good:
        break;
    }
    if (count > kMaxOpenRequestFiles)
        return refused("more than " + std::to_string(kMaxOpenRequestFiles) + " files");
    for (size_t n = 0; n < count; ++n)
    {
        size_t length = 0;
        switch (readNumber(bytes, at, length))
        {
        case Number::More:
            reading.files.clear();
            return reading;
        case Number::Bad:
            return refused("a file's length is not a number");
        case Number::Good:
            break;
        }
        if (length == 0 || length > kMaxOpenRequestPath)
            return refused("a file's length is out of range");
        if (bytes.size() - at < length)
        {
            reading.files.clear();
            return reading;
        }
        std::string file(bytes.substr(at, length));
        at += length;
        if (file.front() != '/')
            return refused("a file's path is not absolute");
        if (file.find('\0') != std::string::npos)
            return refused("a file's path holds a zero byte");
        reading.files.push_back(std::move(file));
    }
    reading.status = OpenRequestReading::Complete;
    reading.used = at;
    return reading;
}

std::filesystem::path openRequestSocketPath(std::string_view display)
{
    // The display's name as a file name: one socket per display, since each display has its program.
    std::string name = "Korvanta-";
    for (char c : display)
        name.push_back((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '.' || c == '-'
                           ? c
                           : '_');
    name += ".socket";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && privateFolder(runtime))
        return std::filesystem::path(runtime) / name;
    const std::filesystem::path own = userTemporaryDirectory();
    return own.empty() ? std::filesystem::path() : own / name;
}

} // namespace platform
