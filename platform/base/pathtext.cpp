/*
 * Turns the bytes of a file name into UTF-16 text and back, and writes a readable form for
 * display. Decoding and the check for undecodable bytes step through the name with the same strict
 * decoder, whose result of 0 marks a single byte to be kept on its own. The way back looks for
 * surrogate pairs before kept bytes, so that both directions read the same units alike. The
 * display form goes one way: its escapes are ordinary characters, and a path made from it would
 * name another file.
 */
#include "platform/base/pathtext.h"

#include <cstdint>

namespace platform
{

namespace
{

constexpr char16_t kKeptByteBase = 0xDC00; // U+DC80..U+DCFF stand for the bytes 0x80..0xFF

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of bytes and its code point; 0 when the
// first byte does not start one (overlong forms, encoded surrogates and values above U+10FFFF are not
// well formed).
size_t decodeSequence(std::string_view bytes, char32_t& codePoint)
{
    // The first byte is read unchecked, so bytes must not be empty; both callers loop only while
    // bytes remain.
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3, value = lead & 0x0F;
        // After 0xE0 a second byte below 0xA0 would be an overlong form of something under U+0800;
        // after 0xED one above 0x9F would encode a surrogate. The limits for 0xF0 and 0xF4 below
        // likewise keep the value within U+10000..U+10FFFF.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4, value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 0;
    // The length is tested first, since a sequence cut off by the end of the name has no second
    // byte to read.
    if (bytes.size() < length || byteAt(1) < low || byteAt(1) > high)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if (!isContinuation(byteAt(i)))
            return 0;
        value = (value << 6) | (byteAt(i) & 0x3F);
    }
    codePoint = value;
    return length;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isKeptByte(char16_t unit)
{
    // Units U+DC00..U+DC7F are left out: bytes below 0x80 always decode, so none of them is ever
    // kept this way.
    return unit >= kKeptByteBase + 0x80 && unit <= kKeptByteBase + 0xFF;
}

} // namespace

String pathStringFromBytes(std::string_view bytes)
{
    std::u16string units;
    // Enough for any name: a sequence never gives more units than it has bytes (four bytes give
    // two units).
    units.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size())
    {
        char32_t c = 0;
        const size_t length = decodeSequence(bytes.substr(at), c);
        if (length == 0)
        {
            // Byte 0xE9 becomes U+DCE9. Just one byte is passed over, so decoding resumes at the
            // very next one; a name ending in the cut-off sequence E2 82 yields U+DCE2 and U+DC82.
            units.push_back(static_cast<char16_t>(kKeptByteBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        if (c >= 0x10000)
        {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give 0xD83D and its lower
            // ten 0x200 give 0xDE00.
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            units.push_back(static_cast<char16_t>(c));
        at += length;
    }
    return String(std::move(units));
}

String pathString(const std::filesystem::path& path)
{
    return pathStringFromBytes(path.native());
}

std::string pathBytesFromUnits(std::u16string_view units)
{
    std::string bytes;
    bytes.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t unit = units[i];
        // Pairs must be recognised before kept bytes, because the low half may lie in the kept
        // range: U+10080 is D800 DC80, and its second unit is no byte 0x80.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
        {
            appendUtf8(bytes, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        }
        else if (isKeptByte(unit))
            bytes.push_back(static_cast<char>(unit - kKeptByteBase));
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            appendUtf8(bytes, 0xFFFD); // a broken text, not a name that came from the disk
        else
            appendUtf8(bytes, unit);
    }
    return bytes;
}

std::filesystem::path pathFromUnits(std::u16string_view units)
{
    return std::filesystem::path(pathBytesFromUnits(units));
}

std::filesystem::path pathFromString(const String& text)
{
    return pathFromUnits(text.units());
}

String shownString(const String& text)
{
    const std::u16string& units = text.units();
    bool kept = false;
    // A unit in the kept range right after a high surrogate is the second half of a character and
    // does not count.
    for (size_t i = 0; i < units.size() && !kept; ++i)
        kept = isKeptByte(units[i]) && (i == 0 || units[i - 1] < 0xD800 || units[i - 1] > 0xDBFF);
    if (!kept)
        return text;
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string shown;
    shown.reserve(units.size() + 8);
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t unit = units[i];
        const bool bPaired = i > 0 && units[i - 1] >= 0xD800 && units[i - 1] <= 0xDBFF;
        if (!isKeptByte(unit) || bPaired)
        {
            shown.push_back(unit);
            continue;
        }
        const unsigned byte = unit - kKeptByteBase;
        shown += u"\\x";
        // The two hexadecimal digits, high one first: U+DCE9 is shown as \xE9.
        shown.push_back(kDigits[byte >> 4]);
        shown.push_back(kDigits[byte & 0xF]);
    }
    return String(std::move(shown));
}

String shownPathString(const std::filesystem::path& path)
{
    return shownString(pathString(path));
}

bool hasUndecodableBytes(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    for (size_t at = 0; at < bytes.size();)
    {
        char32_t c = 0;
        const size_t length = decodeSequence(std::string_view(bytes).substr(at), c);
        if (length == 0)
            return true;
        at += length;
    }
    return false;
}

} // namespace platform
