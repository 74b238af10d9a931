#include "app/modelview/glcardssystem.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// The line as a C string of the buffer sees it (up to a NUL), without its trailing line-end characters.
std::string_view LineText(const char* buffer)
{
    std::string_view line(buffer, std::strlen(buffer));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace

std::string GLCardsUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool GLCardLineMatches(std::string_view line, const GLCardsSystem& system)
{
    if (line.find("//") != std::string_view::npos)
        return false;
    // Empty fields are absent, as a tokenizer skips them: an empty vendor must not match every card.
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= line.size() && fields.size() < 3)
    {
        std::size_t end = line.find('|', start);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > start)
            fields.push_back(GLCardsUpper(line.substr(start, end - start)));
        start = end + 1;
    }
    if (fields.size() < 3)
        return false;
    if (fields[0] == "YES" && system.systemVersionBCD != 0x100403)
        return false;
    if (system.vendor.find(fields[1]) == std::string::npos)
        return false;
    return fields[2].find("ANY") != std::string::npos || system.version.find(fields[2]) != std::string::npos;
}

int ScanGLCards(std::string_view contents, const GLCardsSystem& system, const std::function<void()>& onMatch)
{
    int matches = 0;
    char buffer[kGLCardsLineBuffer];
    std::size_t position = 0;
    while (position < contents.size())
    {
        // As a read of one line into the buffer: up to the line end, at most the buffer less one byte.
        std::size_t length = 0;
        while (length < sizeof buffer - 1 && position + length < contents.size())
        {
            if (contents[position + length++] == '\n')
                break;
        }
        std::memcpy(buffer, contents.data() + position, length);
        buffer[length] = 0;
        position += length;
        if (GLCardLineMatches(LineText(buffer), system))
        {
            ++matches;
            if (onMatch)
                onMatch();
        }
    }
    return matches;
}

int ScanGLCards(std::FILE* file, const GLCardsSystem& system, const std::function<void()>& onMatch)
{
    if (file == nullptr)
        return 0;
    // A list of cards is a few lines; a file far larger is not one, and its tail is not read.
    constexpr std::size_t kMaxBytes = 1 << 20;
    std::string contents;
    char chunk[4096];
    std::size_t got = 0;
    while (contents.size() < kMaxBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        contents.append(chunk, std::min(got, kMaxBytes - contents.size()));
    return ScanGLCards(std::string_view(contents), system, onMatch);
}
