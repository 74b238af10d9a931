// The URL loading system beneath the requests: one connection loads one HTTP(S) request with libcurl,
// driven on the main run loop (descriptor sources and a timer, default mode), and tells its delegate
// what happens, always from the run loop and never from within libcurl. Redirects are offered to the
// delegate; a 401 answer with a "WWW-Authenticate" field becomes an authentication challenge. Peers of
// TLS connections are verified. A connection is idle for at most its request's time-out (on the
// process clock) before it fails.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel::internet
{

struct UrlRequest
{
    std::string url; // absolute and escaped
    std::string method = "GET";
    std::string body;
    // Header fields in the order they are sent; a name is there once, whatever its case.
    std::vector<std::pair<std::string, std::string>> headerFields;
    // Seconds without progress before the request fails; 0 or less means 60.
    double timeout = 60.0;
    // There is no local cache: the policy is kept, loading always asks the server.
    bool useCache = true;
    // Cookies from and to the process's cookie store (in memory, for the life of the process).
    bool handleCookies = true;

    // Replaces a field of that name in any letter case.
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
    const std::string* valueForHTTPHeaderField(const std::string& field) const;
};

struct HttpResponse
{
    std::string url;
    int statusCode = 0;
    // Fields as the server named them; repeated fields joined with ", ".
    std::map<std::string, std::string> headerFields;
    // The length the response announced, -1 when it announced none.
    long long expectedContentLength = -1;
};

// Reads a response's header block line by line, as the server sends it: a status line starts the
// response afresh (after an interim one), continuation lines extend the field before them, repeated
// fields of one name in any case are joined with ", ", lines without a name are skipped.
class HttpHeaderReader
{
public:
    enum class Line
    {
        Status,
        Field,
        End,
        Ignored
    };
    Line read(std::string_view line);

    HttpResponse response;

private:
    std::string m_lastField;
    std::map<std::string, std::string> m_names; // lower case -> the name as first sent
};

struct Credential
{
    std::string user;
    std::string password;
    bool hasPassword() const { return !password.empty(); }
};

struct ProtectionSpace
{
    std::string host;
    int port = -1;
    std::string realm;
    std::string scheme; // "Basic" or as the server named it
};

struct AuthenticationChallenge
{
    ProtectionSpace space;
    int previousFailureCount = 0;
    std::optional<Credential> proposedCredential;
    HttpResponse failureResponse;
};

// Credentials given "for the session": kept by host, port and realm until the process ends.
class CredentialStorage
{
public:
    static std::optional<Credential> credentialFor(const ProtectionSpace& space);
    static void setCredential(const Credential& credential, const ProtectionSpace& space);
    static void removeAll();
};

class UrlConnection;

class UrlConnectionDelegate
{
public:
    virtual ~UrlConnectionDelegate() = default;
    // A redirect to the proposed request: true follows it, false ends the load with the redirect response.
    virtual bool willSendRequest(UrlConnection& connection, const UrlRequest& proposed,
                                 const HttpResponse& redirectResponse)
    {
        return true;
    }
    // Answer with useCredential or cancelAuthenticationChallenge; without an answer the 401 response
    // loads as any other.
    virtual void didReceiveAuthenticationChallenge(UrlConnection& connection,
                                                   const AuthenticationChallenge& challenge)
    {
    }
    virtual void didReceiveResponse(UrlConnection& connection, const HttpResponse& response) {}
    virtual void didReceiveData(UrlConnection& connection, const char* bytes, size_t length) {}
    virtual void didFinishLoading(UrlConnection& connection) {}
    // The challenge was cancelled; the load ends without a response.
    virtual void didCancelAuthenticationChallenge(UrlConnection& connection) {}
    virtual void didFailWithError(UrlConnection& connection, const std::string& localizedDescription) {}
};

class UrlConnection
{
public:
    // Starts loading at once. The connection keeps its delegate until it ends or is destroyed. A request
    // that cannot be loaded fails on the next turn of the run loop.
    UrlConnection(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate);
    // Cancels.
    ~UrlConnection();
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    // No delegate call follows, even of events already received.
    void cancel();

    // The answers to a challenge. A credential for the session is kept for its protection space.
    void useCredential(const Credential& credential, bool forSession);
    void cancelAuthenticationChallenge();

    // Whether a request of this URL can be loaded at all (http and https).
    static bool canHandleRequest(const UrlRequest& request);

    struct Transfer;

private:
    std::shared_ptr<Transfer> m_transfer;
};

} // namespace tavrel::internet
