#include "engine/math/qxConvertString.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <cstring>
#include <string_view>
#include <vector>

namespace Qon::Math
{

namespace
{

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char closingBracket(char c)
{
    switch (c)
    {
    case '<':
        return '>';
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    default:
        return 0;
    }
}

} // namespace

int qxScanStringToArray(const char* text, void* out, int count, int bytesPerComponent, bool floatingPoint)
{
    if (!text || !out || count <= 0)
        return 0;
    bool supported = floatingPoint ? (bytesPerComponent == 4 || bytesPerComponent == 8) : bytesPerComponent == 1;
    if (!supported)
        return 0;

    std::string_view s(text);
    size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < s.size() && isSpace(s[pos]))
            ++pos;
    };
    skipSpace();
    char close = pos < s.size() ? closingBracket(s[pos]) : 0;
    if (close)
        ++pos;

    // Parsed into a scratch block first so that a text that fails half-way leaves the value as it was.
    std::vector<unsigned char> parsed(size_t(count) * size_t(bytesPerComponent));
    for (int i = 0; i < count; ++i)
    {
        size_t before = pos;
        skipSpace();
        if (i > 0 && pos < s.size() && s[pos] == ',')
        {
            ++pos;
            skipSpace();
        }
        // Numbers need a comma or white space between them: "1.5.5" is not two numbers.
        if (i > 0 && pos == before)
            return 0;
        const char* first = s.data() + pos;
        const char* last = s.data() + s.size();
        unsigned char* slot = parsed.data() + size_t(i) * size_t(bytesPerComponent);
        std::from_chars_result r{};
        if (floatingPoint)
        {
            double value = 0;
            r = std::from_chars(first, last, value);
            if (r.ec != std::errc())
                return 0;
            if (bytesPerComponent == 4)
            {
                if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
                    return 0; // too large for a float
                float f = float(value);
                std::memcpy(slot, &f, sizeof f);
            }
            else
                std::memcpy(slot, &value, sizeof value);
        }
        else
        {
            unsigned int value = 0;
            r = std::from_chars(first, last, value);
            if (r.ec != std::errc() || value > 255)
                return 0;
            *slot = static_cast<unsigned char>(value);
        }
        pos = size_t(r.ptr - s.data());
    }
    if (close)
    {
        skipSpace();
        if (pos >= s.size() || s[pos] != close)
            return 0;
        ++pos;
    }
    std::memcpy(out, parsed.data(), parsed.size());
    return int(pos);
}

int qxConvertStringToArray(const char* text, void* out, int count, int bytesPerComponent, bool floatingPoint)
{
    // The whole text must be used: scan into a scratch block, check the rest, then store.
    if (!out || count <= 0 || bytesPerComponent <= 0)
        return 0;
    std::vector<unsigned char> scratch(size_t(count) * size_t(bytesPerComponent));
    int used = qxScanStringToArray(text, scratch.data(), count, bytesPerComponent, floatingPoint);
    if (used == 0)
        return 0;
    for (const char* rest = text + used; *rest; ++rest)
        if (!isSpace(*rest))
            return 0;
    std::memcpy(out, scratch.data(), scratch.size());
    return 1;
}

} // namespace Qon::Math
