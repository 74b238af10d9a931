#include "common/internet/url.h"

#include <cctype>
#include <vector>

#include "common/internet/internetutils.h"

namespace tavrel::internet
{

namespace
{

bool IsSchemeCharacter(char c, bool first)
{
    if (std::isalpha(static_cast<unsigned char>(c)))
        return true;
    return !first && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
}

bool IsHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Legal characters only (those the escaper keeps), and every "%" followed by two hexadecimal digits.
bool HasOnlyLegalCharacters(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%')
        {
            if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2]))
                return false;
            i += 2;
        }
        else if (EscapeUrlBytes(std::string_view(&text[i], 1)).size() != 1)
            return false;
    }
    return true;
}

} // namespace

std::optional<Url> Url::parse(const std::string& text)
{
    if (text.empty() || !HasOnlyLegalCharacters(text))
        return std::nullopt;
    Url url;
    std::string rest = text;
    const size_t hash = rest.find('#');
    if (hash != std::string::npos)
    {
        url.m_bHasFragment = true;
        url.m_fragment = rest.substr(hash + 1);
        if (url.m_fragment.find('#') != std::string::npos)
            return std::nullopt;
        rest.resize(hash);
    }
    size_t colon = rest.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    for (size_t i = 0; i < colon; ++i)
        if (!IsSchemeCharacter(rest[i], i == 0))
            return std::nullopt;
    url.m_scheme = rest.substr(0, colon);
    rest = rest.substr(colon + 1);
    const size_t question = rest.find('?');
    if (question != std::string::npos)
    {
        url.m_bHasQuery = true;
        url.m_query = rest.substr(question + 1);
        rest.resize(question);
    }
    if (rest.starts_with("//"))
    {
        url.m_bHasAuthority = true;
        const size_t slash = rest.find('/', 2);
        std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        const size_t at = authority.rfind('@');
        if (at != std::string::npos)
        {
            const std::string userInfo = authority.substr(0, at);
            authority = authority.substr(at + 1);
            const size_t separator = userInfo.find(':');
            url.m_user = userInfo.substr(0, separator);
            if (separator != std::string::npos)
            {
                url.m_bHasPassword = true;
                url.m_password = userInfo.substr(separator + 1);
            }
        }
        size_t portColon = std::string::npos;
        if (authority.starts_with("["))
        {
            const size_t close = authority.find(']');
            if (close == std::string::npos)
                return std::nullopt;
            url.m_host = authority.substr(0, close + 1);
            if (close + 1 < authority.size())
            {
                if (authority[close + 1] != ':')
                    return std::nullopt;
                portColon = close + 1;
            }
        }
        else
        {
            portColon = authority.find(':');
            url.m_host = authority.substr(0, portColon);
        }
        if (portColon != std::string::npos)
        {
            url.m_portText = authority.substr(portColon + 1);
            if (url.m_portText.size() > 5)
                return std::nullopt;
            for (char c : url.m_portText)
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return std::nullopt;
            if (!url.m_portText.empty())
            {
                url.m_port = std::stoi(url.m_portText);
                if (url.m_port > 65535)
                    return std::nullopt;
            }
        }
    }
    url.m_path = rest;
    url.m_text = text;
    return url;
}

std::string Url::path() const
{
    return UnescapeUrlBytes(m_path).value_or(std::string());
}

int Url::effectivePort() const
{
    if (m_port >= 0)
        return m_port;
    std::string scheme;
    for (char c : m_scheme)
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (scheme == "http")
        return 80;
    if (scheme == "https")
        return 443;
    return -1;
}

Url Url::standardized() const
{
    Url url = *this;
    if (!m_path.starts_with("/"))
        return url;
    std::vector<std::string> segments;
    size_t start = 1;
    bool bEndsInFolder = false;
    for (;;)
    {
        const size_t slash = m_path.find('/', start);
        const std::string segment =
            m_path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        bEndsInFolder = segment == "." || segment == "..";
        if (segment == "..")
        {
            if (!segments.empty())
                segments.pop_back();
        }
        else if (segment != ".")
            segments.push_back(segment);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string path;
    for (const std::string& segment : segments)
        path += "/" + segment;
    if (bEndsInFolder || path.empty())
        path += "/";
    url.m_path = path;
    url.compose();
    return url;
}

void Url::compose()
{
    std::string text = m_scheme + ":";
    if (m_bHasAuthority)
    {
        text += "//";
        if (!m_user.empty() || m_bHasPassword)
        {
            text += m_user;
            if (m_bHasPassword)
                text += ":" + m_password;
            text += "@";
        }
        text += m_host;
        if (!m_portText.empty())
            text += ":" + m_portText;
    }
    text += m_path;
    if (m_bHasQuery)
        text += "?" + m_query;
    if (m_bHasFragment)
        text += "#" + m_fragment;
    m_text = text;
}

} // namespace tavrel::internet
