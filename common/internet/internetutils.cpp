#include "common/internet/internetutils.h"

#include <stdexcept>

#include "common/internet/internetdata.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"

namespace tavrel::internet
{

namespace
{

// Characters that may stand in a URL as they are: the unreserved and reserved ones, and "#".
bool IsLegalUrlCharacter(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c)
    {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')':
    case ';':
    case '/':
    case '?':
    case ':':
    case '@':
    case '&':
    case '=':
    case '+':
    case '$':
    case ',':
    case '#':
        return true;
    default:
        return false;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsUtf8(std::string_view bytes)
{
    const UTF8* begin = reinterpret_cast<const UTF8*>(bytes.data());
    return CountUTF8toUTF16(begin, begin + bytes.size(), strictConversion) >= 0;
}

} // namespace

std::string EscapeUrlBytes(std::string_view utf8)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(utf8.size());
    for (unsigned char c : utf8)
    {
        if (IsLegalUrlCharacter(c))
        {
            escaped.push_back(static_cast<char>(c));
            continue;
        }
        escaped.push_back('%');
        escaped.push_back(kDigits[c >> 4]);
        escaped.push_back(kDigits[c & 15]);
    }
    return escaped;
}

std::optional<std::string> UnescapeUrlBytes(std::string_view utf8)
{
    std::string plain;
    plain.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] == '%' && i + 2 < utf8.size() && HexValue(utf8[i + 1]) >= 0 && HexValue(utf8[i + 2]) >= 0)
        {
            plain.push_back(static_cast<char>(HexValue(utf8[i + 1]) * 16 + HexValue(utf8[i + 2])));
            i += 2;
            continue;
        }
        plain.push_back(utf8[i]);
    }
    if (!IsUtf8(plain))
        return std::nullopt;
    return plain;
}

ustring EscapeUrl(const ustring& text)
{
    return ustring(EscapeUrlBytes(text.utf8()));
}

ustring UnescapeUrl(const ustring& text)
{
    const std::optional<std::string> plain = UnescapeUrlBytes(text.utf8());
    if (!plain)
        return ustring();
    return ustring(plain->data(), plain->size());
}

ustring RemoveQueryParameter(ustring url, ustring name)
{
    if (name.empty())
        return url;
    if (name.back() != u'=')
        name += u'=';
    size_t pos = url.find(u'?' + name);
    if (pos == ustring::npos)
        pos = url.find(u'&' + name);
    if (pos == ustring::npos)
        return url;
    const size_t end = url.find(u'&', pos + 1);
    // The parameter with the "&" behind it, or, for the last one, the separator in front of it.
    const ustring piece = end != ustring::npos ? url.substr(pos + 1, end - pos) : url.substr(pos);
    ustring result;
    size_t from = 0;
    for (size_t at = url.find(piece); at != ustring::npos; at = url.find(piece, from))
    {
        result += url.substr(from, at - from);
        from = at + piece.size();
    }
    result += url.substr(from);
    return result;
}

bool IsInternetReachable()
{
    const std::optional<std::string> address =
        platform::UserDefaults::standard().stringForKey("InternetProbeURL");
    if (!address || address->empty())
        return false;
    ustring url;
    try
    {
        url = ustring(*address);
    }
    catch (const std::length_error&)
    {
        return false;
    }
    InternetData probe(url, 0.5f);
    return probe.GetWithoutProgress() && probe.GetStatusCode() != 0;
}

ustring LocalizedText(const char* key, const ustring* argument)
{
    const std::u16string text =
        platform::Bundle::main().localizedString(platform::String::fromUTF8(key)).units();
    ustring result;
    bool bFilled = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != u'%' || i + 1 >= text.size())
        {
            result += text[i];
            continue;
        }
        const char16_t next = text[i + 1];
        if (next == u'%')
        {
            result += u'%';
            ++i;
        }
        else if (!bFilled && argument != nullptr && (next == u'@' || next == u'u' || next == u'd'))
        {
            result += *argument;
            bFilled = true;
            ++i;
        }
        else
            result += text[i];
    }
    return result;
}

} // namespace tavrel::internet
