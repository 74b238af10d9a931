/*
 * Counts references for objects stored as XML and converts numbers, identifiers, byte lists and
 * angle brackets to text and back. The Format functions go through Printf or snprintf; the Parse
 * functions scan with sscanf and succeed when a number converts at the start of the text. Format
 * and Parse are pairs, so a changed format string needs the same change on the other side. Text
 * after the number is ignored: "12abc" parsed as an int gives 12.
 */
#include "xml/xmlio.h"

#include <cstdio>
#include <cstdlib>

namespace tavrel
{

bool XMLSerializableObjectBase::ShouldWrite(const ustring&)
{
    // By default an object is written in whatever context it is asked about; a derived class
    // overrides this to leave itself out.
    return true;
}

unsigned long XMLSerializableObjectBase::AddRef()
{
    return ++m_refCount;
}

unsigned long XMLSerializableObjectBase::Release()
{
    // Guards a count of 0 against wrapping around: an object that nobody has called AddRef on is
    // destroyed by its first Release.
    if (m_refCount > 0)
        --m_refCount;
    if (m_refCount == 0)
    {
        delete this;
        // A literal 0, because m_refCount is gone once the object is deleted.
        return 0;
    }
    return m_refCount;
}

unsigned long XMLSerializableObjectBase::GetRefCount()
{
    return m_refCount;
}

namespace xmltext
{

namespace
{

template <typename... Args> ustring Printf(const char* format, Args... args)
{
    // 64 bytes hold every form used here: 13 significant digits with sign, point and exponent take
    // about 20 characters, as does a 64-bit integer.
    char buffer[64];
    snprintf(buffer, sizeof buffer, format, args...);
    return ustring(buffer);
}

// Narrow types are scanned as a 32-bit integer and keep its low bits.
template <typename T> bool ParseNarrow(const std::string& text, const char* format, T& value)
{
    // "%d" and "%u" store a full int, which would overrun a short or char, so the number lands in
    // a wide variable first. The cast then drops the high bits: "70000" read as a short gives
    // 70000 - 65536 = 4464.
    typename std::conditional<std::is_signed<T>::value, int, unsigned int>::type wide = 0;
    if (sscanf(text.c_str(), format, &wide) != 1)
        return false;
    value = static_cast<T>(wide);
    return true;
}

} // namespace

ustring Format(double value)
{
    return Printf("%.13lg", value);
}
ustring Format(float value)
{
    return Printf("%.7g", static_cast<double>(value));
}
ustring Format(int value)
{
    return Printf("%d", value);
}
ustring Format(long value)
{
    return Printf("%ld", value);
}
ustring Format(unsigned long value)
{
    return Printf("%lu", value);
}
ustring Format(unsigned int value)
{
    return Printf("%u", value);
}
ustring Format(short value)
{
    return Printf("%hd", value);
}
ustring Format(unsigned short value)
{
    return Printf("%hu", value);
}
ustring Format(char value)
{
    // Passing through signed char gives the same text whether plain char is signed or not: the
    // byte 200 is written as -56.
    return Printf("%d", static_cast<int>(static_cast<signed char>(value)));
}
ustring Format(unsigned char value)
{
    return Printf("%u", static_cast<unsigned int>(value));
}
ustring FormatId(unsigned long id)
{
    return Printf("id%lu", id);
}

ustring FormatBytes(const std::vector<unsigned char>& bytes)
{
    std::string text;
    for (unsigned char b : bytes)
    {
        char item[8];
        snprintf(item, sizeof item, "%u,", static_cast<unsigned int>(b));
        text += item;
    }
    // Each item brought its own comma, so the last one goes: 1, 20, 255 becomes "1,20,255". An
    // empty list stays empty text, which ParseBytes reads back as no items.
    if (!text.empty())
        text.pop_back();
    return ustring(text.c_str());
}

bool Parse(const std::string& text, double& value)
{
    return sscanf(text.c_str(), "%lg", &value) == 1;
}
bool Parse(const std::string& text, float& value)
{
    return sscanf(text.c_str(), "%g", &value) == 1;
}
bool Parse(const std::string& text, int& value)
{
    return sscanf(text.c_str(), "%d", &value) == 1;
}
bool Parse(const std::string& text, long& value)
{
    return sscanf(text.c_str(), "%ld", &value) == 1;
}
bool Parse(const std::string& text, unsigned long& value)
{
    return sscanf(text.c_str(), "%lu", &value) == 1;
}
bool Parse(const std::string& text, unsigned int& value)
{
    return sscanf(text.c_str(), "%u", &value) == 1;
}
bool Parse(const std::string& text, short& value)
{
    return ParseNarrow(text, "%d", value);
}
bool Parse(const std::string& text, unsigned short& value)
{
    return ParseNarrow(text, "%u", value);
}
bool Parse(const std::string& text, char& value)
{
    return ParseNarrow(text, "%d", value);
}
bool Parse(const std::string& text, unsigned char& value)
{
    return ParseNarrow(text, "%u", value);
}

bool Parse(const std::string& text, bool& value)
{
    int number = 0;
    if (!Parse(text, number))
        return false;
    // Any non-zero number is true, so "2" and "-1" are too; a word such as "true" holds no number
    // and fails.
    value = number != 0;
    return true;
}

bool ParseId(const std::string& text, unsigned long& id)
{
    // The prefix is part of the format: "id42" gives 42, while a bare "42" fails.
    return sscanf(text.c_str(), "id%lu", &id) == 1;
}

bool ParseBytes(const std::string& text, std::vector<unsigned char>& bytes)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t comma = text.find(',', start);
        size_t end = comma == std::string::npos ? text.size() : comma;
        std::string item = text.substr(start, end - start);
        // Items read before an overlong one stay in the list, so a caller that gets false may hold
        // a partial result.
        if (item.size() > 4)
            return false;
        // An item without a number stands for 0; the writer never produces one.
        unsigned int number = 0;
        sscanf(item.c_str(), "%u", &number);
        bytes.push_back(static_cast<unsigned char>(number));
        if (comma == std::string::npos)
            break;
        // After a final comma start equals the text size and the loop ends, so "1,2," gives two
        // items, not three.
        start = comma + 1;
    }
    return true;
}

ustring Escape(const ustring& text)
{
    ustring result(text);
    result.replace_all(ustring("<"), ustring("&lt;"));
    result.replace_all(ustring(">"), ustring("&gt;"));
    return result;
}

ustring Unescape(const ustring& text)
{
    ustring result(text);
    const ustring lt("&lt;"), gt("&gt;"), less("<"), greater(">");
    // Both replacements run on each pass; the loop ends with the pass that replaces nothing.
    while (result.replace_all(lt, less) + result.replace_all(gt, greater) > 0)
    {
    }
    return result;
}

} // namespace xmltext
} // namespace tavrel
