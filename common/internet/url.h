// A parsed URL: the text split into scheme, credentials, host, port, path, query and fragment.
// Only absolute texts of legal URL characters parse (escape the rest first); "%" must start an escape.
#pragma once

#include <optional>
#include <string>

namespace tavrel::internet
{

class Url
{
public:
    // Nothing when the text is no URL.
    static std::optional<Url> parse(const std::string& text);

    const std::string& absoluteString() const { return m_text; }
    const std::string& scheme() const { return m_scheme; }
    // Escaped as they stand in the text.
    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }
    const std::string& host() const { return m_host; }
    // -1 when the text names no port.
    int port() const { return m_port; }
    // The path with its escapes replaced (empty when they are not UTF-8).
    std::string path() const;
    const std::string& query() const { return m_query; }
    const std::string& fragment() const { return m_fragment; }
    // The same URL with "." and ".." segments of its path resolved.
    Url standardized() const;
    // The port the scheme uses when the text names none (80 for http, 443 for https; -1 otherwise).
    int effectivePort() const;

private:
    void compose();

    std::string m_text;
    std::string m_scheme;
    bool m_bHasAuthority = false;
    std::string m_user;
    bool m_bHasPassword = false;
    std::string m_password;
    std::string m_host;
    std::string m_portText;
    int m_port = -1;
    std::string m_path;
    bool m_bHasQuery = false;
    std::string m_query;
    bool m_bHasFragment = false;
    std::string m_fragment;
};

} // namespace tavrel::internet
