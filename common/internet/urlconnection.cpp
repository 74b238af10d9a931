#include "common/internet/urlconnection.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <tuple>
#include <type_traits>

#include "common/internet/url.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/base/sharedlibrary.h"

namespace tavrel::internet
{

namespace
{

constexpr int kMaxRedirects = 16;
// Received lengths are kept in 32 bits above this layer.
constexpr unsigned long long kMaxBodyLength = 0xFFFFFFFFull;
constexpr double kDefaultTimeout = 60.0;

const char kTimedOut[] = "The request timed out.";
const char kUnsupportedUrl[] = "unsupported URL";
const char kTooLarge[] = "The response is too large.";
const char kBadResponse[] = "cannot parse response";
const char kNoCurl[] = "The network library (libcurl) is not installed.";

// libcurl, loaded with the first transfer: most runs load no URL, and start-up need not load it and
// the TLS library it brings.
struct CurlApi
{
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_setopt) multi_setopt = nullptr;
    decltype(&curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&curl_share_init) share_init = nullptr;
    decltype(&curl_share_setopt) share_setopt = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_set) url_set = nullptr;

    // Null when the library or any of these functions is missing: then no URL loads.
    static const CurlApi* load()
    {
        static const CurlApi* s_api = []() -> const CurlApi*
        {
            static std::unique_ptr<platform::SharedLibrary> curl =
                platform::SharedLibrary::openInstalled(KV_CURL_LIBRARY);
            if (!curl)
                return nullptr;
            static CurlApi api;
            bool all = true;
            auto bind = [&all](auto& function, const char* name)
            {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(curl->symbol(name));
                all = all && function != nullptr;
            };
            bind(api.easy_cleanup, "curl_easy_cleanup");
            bind(api.easy_getinfo, "curl_easy_getinfo");
            bind(api.easy_init, "curl_easy_init");
            bind(api.easy_setopt, "curl_easy_setopt");
            bind(api.easy_strerror, "curl_easy_strerror");
            bind(api.free, "curl_free");
            bind(api.global_init, "curl_global_init");
            bind(api.multi_add_handle, "curl_multi_add_handle");
            bind(api.multi_info_read, "curl_multi_info_read");
            bind(api.multi_init, "curl_multi_init");
            bind(api.multi_remove_handle, "curl_multi_remove_handle");
            bind(api.multi_setopt, "curl_multi_setopt");
            bind(api.multi_socket_action, "curl_multi_socket_action");
            bind(api.share_init, "curl_share_init");
            bind(api.share_setopt, "curl_share_setopt");
            bind(api.slist_append, "curl_slist_append");
            bind(api.slist_free_all, "curl_slist_free_all");
            bind(api.url, "curl_url");
            bind(api.url_cleanup, "curl_url_cleanup");
            bind(api.url_get, "curl_url_get");
            bind(api.url_set, "curl_url_set");
            return all ? &api : nullptr;
        }();
        return s_api;
    }
};

// Only where a transfer exists, which the library's loading came before.
const CurlApi& Curl()
{
    return *CurlApi::load();
}

std::string Lowercase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && Lowercase(a) == Lowercase(b);
}

// A field that would end the header block or start another must never reach the server.
bool IsSafeHeaderText(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool IsSafeHeaderName(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (c <= 0x20 || c >= 0x7F || c == ':')
            return false;
    return true;
}

std::string Describe(CURLcode code)
{
    switch (code)
    {
    case CURLE_COULDNT_CONNECT:
        return "Could not connect to the server.";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "A server with the specified hostname could not be found.";
    case CURLE_OPERATION_TIMEDOUT:
        return kTimedOut;
    case CURLE_URL_MALFORMAT:
        return kUnsupportedUrl;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return "The network connection was lost.";
    // Requests are http or https before they start: this is an answer without a status line.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return kBadResponse;
    case CURLE_TOO_MANY_REDIRECTS:
        return "too many HTTP redirects";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    default:
        return Curl().easy_strerror(code);
    }
}

// The realm of a challenge field ("Basic realm="x", charset=..."); empty when it names none.
std::string RealmOf(const std::string& field)
{
    const std::string lower = Lowercase(field);
    size_t at = lower.find("realm=");
    if (at == std::string::npos)
        return std::string();
    at += 6;
    if (at < field.size() && field[at] == '"')
    {
        std::string realm;
        for (size_t i = at + 1; i < field.size() && field[i] != '"'; ++i)
        {
            if (field[i] == '\\' && i + 1 < field.size())
                ++i;
            realm.push_back(field[i]);
        }
        return realm;
    }
    const size_t end = field.find_first_of(", \t", at);
    return field.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string LocationOf(const HttpResponse& response)
{
    for (const auto& [name, value] : response.headerFields)
        if (EqualsNoCase(name, "Location"))
            return value;
    return std::string();
}

// The absolute URL a Location field names, relative to the URL that answered; empty when there is none.
std::string ResolveLocation(const std::string& base, const std::string& location)
{
    if (location.empty() || !IsSafeHeaderText(location))
        return std::string();
    CURLU* url = Curl().url();
    std::string resolved;
    char* text = nullptr;
    if (url != nullptr && Curl().url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        Curl().url_set(url, CURLUPART_URL, location.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
        Curl().url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr)
        resolved = text;
    Curl().free(text);
    Curl().url_cleanup(url);
    return Url::parse(resolved) ? resolved : std::string();
}

// Kept by host, port and realm, whatever scheme the server asked for.
using SpaceKey = std::tuple<std::string, int, std::string>;

SpaceKey KeyOf(const ProtectionSpace& space)
{
    return {space.host, space.port, space.realm};
}

std::map<SpaceKey, Credential>& SessionCredentials()
{
    static std::map<SpaceKey, Credential> credentials;
    return credentials;
}

} // namespace

void UrlRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& field)
{
    for (auto& entry : headerFields)
    {
        if (EqualsNoCase(entry.first, field))
        {
            entry.second = value;
            return;
        }
    }
    headerFields.emplace_back(field, value);
}

const std::string* UrlRequest::valueForHTTPHeaderField(const std::string& field) const
{
    for (const auto& entry : headerFields)
        if (EqualsNoCase(entry.first, field))
            return &entry.second;
    return nullptr;
}

HttpHeaderReader::Line HttpHeaderReader::read(std::string_view bytes)
{
    std::string_view line = bytes;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/"))
    {
        // A new response (after an interim one): its own status and fields.
        response.headerFields.clear();
        response.statusCode = 0;
        m_lastField.clear();
        m_names.clear();
        const size_t blank = line.find(' ');
        int status = 0, digits = 0;
        for (size_t i = blank == std::string_view::npos ? line.size() : blank + 1;
             i < line.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(line[i]));
             ++i, ++digits)
            status = status * 10 + (line[i] - '0');
        if (digits == 3)
            response.statusCode = status;
        return Line::Status;
    }
    if (line.empty())
        return Line::End;
    if ((line[0] == ' ' || line[0] == '\t') && !m_lastField.empty())
    {
        const size_t start = line.find_first_not_of(" \t");
        if (start != std::string_view::npos)
            response.headerFields[m_lastField].append(" ").append(line.substr(start));
        return Line::Field;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return Line::Ignored;
    const std::string name(line.substr(0, colon));
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    std::string value(start == std::string_view::npos ? std::string_view() : line.substr(start));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    // Repeated fields of one name (in any case) are one field, named as the first one was.
    auto [it, bNew] = m_names.try_emplace(Lowercase(name), name);
    if (bNew)
        response.headerFields[name] = value;
    else
        response.headerFields[it->second].append(", ").append(value);
    m_lastField = it->second;
    return Line::Field;
}

std::optional<Credential> CredentialStorage::credentialFor(const ProtectionSpace& space)
{
    auto it = SessionCredentials().find(KeyOf(space));
    if (it == SessionCredentials().end())
        return std::nullopt;
    return it->second;
}

void CredentialStorage::setCredential(const Credential& credential, const ProtectionSpace& space)
{
    SessionCredentials()[KeyOf(space)] = credential;
}

void CredentialStorage::removeAll()
{
    SessionCredentials().clear();
}

// ---- the transfer of one connection

struct UrlConnection::Transfer : std::enable_shared_from_this<Transfer>
{
    enum class Mode
    {
        Normal,
        Redirect,
        Challenge,
        Failing
    };
    enum class EventKind
    {
        Response,
        Data,
        Finish,
        Fail,
        Challenge,
        Redirect,
        CancelChallenge
    };
    struct Event
    {
        EventKind kind;
        std::string text; // the bytes of Data, the description of Fail
    };

    ~Transfer();

    UrlConnection* owner = nullptr;
    std::shared_ptr<UrlConnectionDelegate> delegate;
    UrlRequest request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool inMulti = false;
    bool ended = false;

    // The response being read.
    HttpHeaderReader reader;
    bool bHeadersDone = false;
    Mode mode = Mode::Normal;
    std::string failure;
    std::string redirectUrl;
    unsigned long long bodyLength = 0;

    std::deque<Event> events;
    int redirects = 0;
    int credentialsUsed = 0;
    std::optional<Credential> credential;
    ProtectionSpace space;
    enum class Answer
    {
        None,
        Use,
        Cancel
    } answer = Answer::None;
    platform::RunLoop::Id idleTimer = 0;

    double timeout() const { return request.timeout > 0.0 ? request.timeout : kDefaultTimeout; }
    void activity();
    void queue(EventKind kind, std::string text = std::string())
    {
        events.push_back({kind, std::move(text)});
    }
    void finishHeaders();
};

namespace
{

class Driver
{
public:
    static Driver& instance()
    {
        static Driver* driver = new Driver; // lives as long as the process: transfers may end at exit
        return *driver;
    }

    void start(const std::shared_ptr<UrlConnection::Transfer>& transfer);
    void stop(UrlConnection::Transfer& transfer);
    // Delivers the events of every transfer; safe to call again from within a delegate.
    void dispatch();
    void dispatchNextTurn(const std::shared_ptr<UrlConnection::Transfer>& transfer);
    void timedOut(const std::shared_ptr<UrlConnection::Transfer>& transfer);

private:
    Driver();
    bool configure(UrlConnection::Transfer& transfer);
    void action(curl_socket_t socket, int events);
    void readDone();
    void deliver(const std::shared_ptr<UrlConnection::Transfer>& transfer);
    void restart(const std::shared_ptr<UrlConnection::Transfer>& transfer);

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* user, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* user);
    static size_t onHeader(char* bytes, size_t size, size_t count, void* user);
    static size_t onBody(char* bytes, size_t size, size_t count, void* user);

    CURLM* m_multi = nullptr;
    CURLSH* m_cookies = nullptr;
    std::map<curl_socket_t, platform::RunLoop::Id> m_sockets;
    platform::RunLoop::Id m_timer = 0;
    std::map<CURL*, std::shared_ptr<UrlConnection::Transfer>> m_active;
    std::vector<std::weak_ptr<UrlConnection::Transfer>> m_withEvents;
};

Driver::Driver()
{
    // Without the library every transfer fails at its start.
    if (CurlApi::load() == nullptr)
        return;
    Curl().global_init(CURL_GLOBAL_DEFAULT);
    m_multi = Curl().multi_init();
    Curl().multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Driver::onSocket);
    Curl().multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    Curl().multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Driver::onTimer);
    Curl().multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_cookies = Curl().share_init();
    Curl().share_setopt(m_cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

int Driver::onSocket(CURL*, curl_socket_t socket, int what, void* user, void*)
{
    Driver& driver = *static_cast<Driver*>(user);
    platform::RunLoop& loop = platform::RunLoop::main();
    auto it = driver.m_sockets.find(socket);
    if (it != driver.m_sockets.end())
    {
        loop.removeFileDescriptor(it->second);
        driver.m_sockets.erase(it);
    }
    if (what == CURL_POLL_REMOVE)
        return 0;
    short events = 0;
    if (what & CURL_POLL_IN)
        events |= POLLIN;
    if (what & CURL_POLL_OUT)
        events |= POLLOUT;
    driver.m_sockets[socket] = loop.addFileDescriptor(
        socket, events,
        [&driver, socket](short revents)
        {
            int flags = 0;
            if (revents & (POLLIN | POLLHUP))
                flags |= CURL_CSELECT_IN;
            if (revents & POLLOUT)
                flags |= CURL_CSELECT_OUT;
            if (revents & (POLLERR | POLLNVAL))
                flags |= CURL_CSELECT_ERR;
            driver.action(socket, flags);
        },
        platform::kDefaultRunLoopMode);
    return 0;
}

int Driver::onTimer(CURLM*, long timeoutMs, void* user)
{
    Driver& driver = *static_cast<Driver*>(user);
    platform::RunLoop& loop = platform::RunLoop::main();
    if (driver.m_timer != 0)
        loop.cancelTimer(driver.m_timer);
    driver.m_timer = 0;
    if (timeoutMs < 0)
        return 0;
    driver.m_timer = loop.performAfterDelay(static_cast<double>(timeoutMs) / 1000.0,
                                            [&driver]
                                            {
                                                driver.m_timer = 0;
                                                driver.action(CURL_SOCKET_TIMEOUT, 0);
                                            });
    return 0;
}

size_t Driver::onHeader(char* bytes, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<UrlConnection::Transfer*>(user);
    const size_t length = size * count;
    transfer.activity();
    switch (transfer.reader.read(std::string_view(bytes, length)))
    {
    case HttpHeaderReader::Line::Status:
        transfer.bHeadersDone = false;
        return length;
    case HttpHeaderReader::Line::End:
        if (transfer.reader.response.statusCode >= 100 && transfer.reader.response.statusCode < 200)
            return length;
        transfer.finishHeaders();
        // Redirects and challenges need none of the body; a failure ends the transfer here.
        return transfer.mode == UrlConnection::Transfer::Mode::Normal ? length : 0;
    default:
        return length;
    }
}

size_t Driver::onBody(char* bytes, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<UrlConnection::Transfer*>(user);
    const size_t length = size * count;
    transfer.activity();
    if (transfer.mode != UrlConnection::Transfer::Mode::Normal || !transfer.bHeadersDone)
        return 0;
    if (transfer.bodyLength + length > kMaxBodyLength)
    {
        transfer.mode = UrlConnection::Transfer::Mode::Failing;
        transfer.failure = kTooLarge;
        return 0;
    }
    transfer.bodyLength += length;
    transfer.queue(UrlConnection::Transfer::EventKind::Data, std::string(bytes, length));
    return length;
}

bool Driver::configure(UrlConnection::Transfer& transfer)
{
    // A fresh handle for every load: a reset one keeps the cookie engine's list of files.
    if (transfer.easy != nullptr)
        Curl().easy_cleanup(transfer.easy);
    transfer.easy = Curl().easy_init();
    if (transfer.easy == nullptr)
        return false;
    CURL* easy = transfer.easy;
    const UrlRequest& request = transfer.request;
    Curl().easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    Curl().easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The loopback never goes through a proxy.
    Curl().easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Driver::onHeader);
    Curl().easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Driver::onBody);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    if (request.method == "GET")
        Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else
    {
        if (request.method == "POST")
            Curl().easy_setopt(easy, CURLOPT_POST, 1L);
        else
            Curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        Curl().easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.data());
    }
    Curl().slist_free_all(transfer.headers);
    transfer.headers = nullptr;
    for (const auto& [name, value] : request.headerFields)
    {
        if (!IsSafeHeaderName(name) || !IsSafeHeaderText(value))
        {
            platform::logLine(
                "UrlConnection: a request header field with a line break or a bad name was left out");
            continue;
        }
        // "Name;" is libcurl's way to send a field with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer.headers = Curl().slist_append(transfer.headers, line.c_str());
    }
    // No waiting for a "100 Continue" that a server may never send.
    transfer.headers = Curl().slist_append(transfer.headers, "Expect:");
    Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    if (request.handleCookies)
    {
        // The shared store in memory; the empty name turns the engine on without reading a file.
        Curl().easy_setopt(easy, CURLOPT_SHARE, m_cookies);
        Curl().easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    if (transfer.credential)
    {
        Curl().easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        Curl().easy_setopt(easy, CURLOPT_USERNAME, transfer.credential->user.c_str());
        Curl().easy_setopt(easy, CURLOPT_PASSWORD, transfer.credential->password.c_str());
    }
    return true;
}

void Driver::start(const std::shared_ptr<UrlConnection::Transfer>& transfer)
{
    transfer->reader = HttpHeaderReader();
    transfer->bHeadersDone = false;
    transfer->mode = UrlConnection::Transfer::Mode::Normal;
    transfer->failure.clear();
    transfer->redirectUrl.clear();
    transfer->bodyLength = 0;
    if (m_multi == nullptr)
    {
        transfer->queue(UrlConnection::Transfer::EventKind::Fail, kNoCurl);
        dispatchNextTurn(transfer);
        return;
    }
    if (!configure(*transfer) || Curl().multi_add_handle(m_multi, transfer->easy) != CURLM_OK)
    {
        transfer->queue(UrlConnection::Transfer::EventKind::Fail, kUnsupportedUrl);
        dispatchNextTurn(transfer);
        return;
    }
    transfer->inMulti = true;
    m_active[transfer->easy] = transfer;
    platform::RunLoop& loop = platform::RunLoop::main();
    std::weak_ptr<UrlConnection::Transfer> weak = transfer;
    if (transfer->idleTimer == 0)
        transfer->idleTimer = loop.performAfterDelay(transfer->timeout(),
                                                     [this, weak]
                                                     {
                                                         if (auto strong = weak.lock())
                                                         {
                                                             strong->idleTimer = 0;
                                                             timedOut(strong);
                                                         }
                                                     });
    else
        transfer->activity();
}

void Driver::stop(UrlConnection::Transfer& transfer)
{
    if (transfer.idleTimer != 0)
        platform::RunLoop::main().cancelTimer(transfer.idleTimer);
    transfer.idleTimer = 0;
    if (!transfer.inMulti)
        return;
    transfer.inMulti = false;
    Curl().multi_remove_handle(m_multi, transfer.easy);
    m_active.erase(transfer.easy);
}

void Driver::timedOut(const std::shared_ptr<UrlConnection::Transfer>& transfer)
{
    if (!transfer->inMulti || transfer->ended)
        return;
    stop(*transfer);
    transfer->events.clear();
    transfer->queue(UrlConnection::Transfer::EventKind::Fail, kTimedOut);
    m_withEvents.push_back(transfer);
    dispatch();
}

void Driver::action(curl_socket_t socket, int events)
{
    int running = 0;
    Curl().multi_socket_action(m_multi, socket, events, &running);
    readDone();
    dispatch();
}

void Driver::readDone()
{
    using Kind = UrlConnection::Transfer::EventKind;
    using Mode = UrlConnection::Transfer::Mode;
    int left = 0;
    while (CURLMsg* message = Curl().multi_info_read(m_multi, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        auto it = m_active.find(message->easy_handle);
        if (it == m_active.end())
            continue;
        std::shared_ptr<UrlConnection::Transfer> transfer = it->second;
        const CURLcode result = message->data.result;
        stop(*transfer);
        if (transfer->mode == Mode::Failing)
            transfer->queue(Kind::Fail, transfer->failure);
        else if (transfer->mode == Mode::Redirect)
            transfer->queue(Kind::Redirect);
        else if (transfer->mode == Mode::Challenge)
            transfer->queue(Kind::Challenge);
        else if (result != CURLE_OK)
            transfer->queue(Kind::Fail, Describe(result));
        else if (!transfer->bHeadersDone)
            transfer->queue(Kind::Fail, kBadResponse);
        else
            transfer->queue(Kind::Finish);
        m_withEvents.push_back(transfer);
    }
}

void Driver::dispatchNextTurn(const std::shared_ptr<UrlConnection::Transfer>& transfer)
{
    std::weak_ptr<UrlConnection::Transfer> weak = transfer;
    platform::RunLoop::main().performAfterDelay(0.0,
                                                [this, weak]
                                                {
                                                    if (auto strong = weak.lock())
                                                    {
                                                        m_withEvents.push_back(strong);
                                                        dispatch();
                                                    }
                                                });
}

void Driver::dispatch()
{
    while (!m_withEvents.empty())
    {
        std::shared_ptr<UrlConnection::Transfer> transfer = m_withEvents.front().lock();
        m_withEvents.erase(m_withEvents.begin());
        if (transfer)
            deliver(transfer);
    }
}

void Driver::restart(const std::shared_ptr<UrlConnection::Transfer>& transfer)
{
    transfer->events.clear();
    start(transfer);
}

void Driver::deliver(const std::shared_ptr<UrlConnection::Transfer>& transfer)
{
    using Kind = UrlConnection::Transfer::EventKind;
    using Answer = UrlConnection::Transfer::Answer;
    while (!transfer->ended && !transfer->events.empty() && transfer->owner != nullptr)
    {
        UrlConnection::Transfer::Event event = std::move(transfer->events.front());
        transfer->events.pop_front();
        // The delegate may end the connection (and drop its own last reference) in any of its calls.
        std::shared_ptr<UrlConnectionDelegate> delegate = transfer->delegate;
        UrlConnection& connection = *transfer->owner;
        switch (event.kind)
        {
        case Kind::Response:
            delegate->didReceiveResponse(connection, transfer->reader.response);
            break;
        case Kind::Data:
            delegate->didReceiveData(connection, event.text.data(), event.text.size());
            break;
        case Kind::Finish:
            transfer->ended = true;
            delegate->didFinishLoading(connection);
            break;
        case Kind::Fail:
            transfer->ended = true;
            delegate->didFailWithError(connection, event.text);
            break;
        case Kind::CancelChallenge:
            transfer->ended = true;
            delegate->didCancelAuthenticationChallenge(connection);
            break;
        case Kind::Redirect:
        {
            if (++transfer->redirects > kMaxRedirects)
            {
                transfer->queue(Kind::Fail, Describe(CURLE_TOO_MANY_REDIRECTS));
                break;
            }
            UrlRequest proposed = transfer->request;
            proposed.url = transfer->redirectUrl;
            const int status = transfer->reader.response.statusCode;
            if (status == 303 || ((status == 301 || status == 302) && proposed.method == "POST"))
            {
                proposed.method = "GET";
                proposed.body.clear();
            }
            if (!UrlConnection::canHandleRequest(proposed))
            {
                transfer->queue(Kind::Fail, kUnsupportedUrl);
                break;
            }
            if (!delegate->willSendRequest(connection, proposed, transfer->reader.response))
            {
                if (!transfer->ended)
                {
                    transfer->queue(Kind::Response);
                    transfer->queue(Kind::Finish);
                }
                break;
            }
            if (transfer->ended)
                break;
            const std::optional<Url> from = Url::parse(transfer->request.url);
            const std::optional<Url> to = Url::parse(proposed.url);
            // Credentials belong to their server: another host or port does not get them.
            if (!from || !to || Lowercase(from->host()) != Lowercase(to->host()) ||
                from->effectivePort() != to->effectivePort() ||
                Lowercase(from->scheme()) != Lowercase(to->scheme()))
                transfer->credential.reset();
            transfer->request = std::move(proposed);
            restart(transfer);
            return;
        }
        case Kind::Challenge:
        {
            AuthenticationChallenge challenge;
            const std::optional<Url> url = Url::parse(transfer->request.url);
            challenge.space.host = url ? Lowercase(url->host()) : std::string();
            challenge.space.port = url ? url->effectivePort() : -1;
            std::string field;
            for (const auto& [name, value] : transfer->reader.response.headerFields)
                if (EqualsNoCase(name, "WWW-Authenticate"))
                    field = value;
            challenge.space.realm = RealmOf(field);
            challenge.space.scheme = field.substr(0, field.find_first_of(" \t,"));
            challenge.previousFailureCount = transfer->credentialsUsed;
            challenge.proposedCredential = transfer->credential
                                               ? transfer->credential
                                               : CredentialStorage::credentialFor(challenge.space);
            challenge.failureResponse = transfer->reader.response;
            transfer->space = challenge.space;
            transfer->answer = Answer::None;
            delegate->didReceiveAuthenticationChallenge(connection, challenge);
            if (transfer->ended)
                break;
            if (transfer->answer == Answer::Use)
            {
                ++transfer->credentialsUsed;
                restart(transfer);
                return;
            }
            if (transfer->answer == Answer::Cancel)
            {
                transfer->queue(Kind::CancelChallenge);
                dispatchNextTurn(transfer);
                return;
            }
            // Unanswered: the 401 response loads as it is, without its body.
            transfer->queue(Kind::Response);
            transfer->queue(Kind::Finish);
            break;
        }
        }
    }
    if (transfer->ended)
        transfer->events.clear();
}

} // namespace

// ---- transfer and connection

UrlConnection::Transfer::~Transfer()
{
    if (idleTimer != 0)
        platform::RunLoop::main().cancelTimer(idleTimer);
    if (easy != nullptr)
        Curl().easy_cleanup(easy);
    if (headers != nullptr)
        Curl().slist_free_all(headers);
}

void UrlConnection::Transfer::activity()
{
    if (idleTimer != 0)
        platform::RunLoop::main().setFireDate(idleTimer, platform::monotonicTime() + timeout());
}

void UrlConnection::Transfer::finishHeaders()
{
    bHeadersDone = true;
    curl_off_t expected = -1;
    if (Curl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected) != CURLE_OK)
        expected = -1;
    reader.response.expectedContentLength = expected;
    char* effective = nullptr;
    if (Curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
        reader.response.url = effective;
    const int status = reader.response.statusCode;
    const bool bHasField = [this](const char* wanted)
    {
        for (const auto& entry : reader.response.headerFields)
            if (EqualsNoCase(entry.first, wanted))
                return true;
        return false;
    }(status == 401 ? "WWW-Authenticate" : "Location");
    if (status == 0)
    {
        mode = Mode::Failing;
        failure = kBadResponse;
        return;
    }
    if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && bHasField)
    {
        const std::string target = ResolveLocation(
            reader.response.url.empty() ? request.url : reader.response.url, LocationOf(reader.response));
        if (!target.empty())
        {
            redirectUrl = target;
            mode = Mode::Redirect;
            return;
        }
    }
    if (status == 401 && bHasField)
    {
        mode = Mode::Challenge;
        return;
    }
    if (expected > static_cast<curl_off_t>(kMaxBodyLength))
    {
        mode = Mode::Failing;
        failure = kTooLarge;
        return;
    }
    queue(EventKind::Response);
}

UrlConnection::UrlConnection(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate)
    : m_transfer(std::make_shared<Transfer>())
{
    m_transfer->owner = this;
    m_transfer->delegate = delegate ? std::move(delegate) : std::make_shared<UrlConnectionDelegate>();
    m_transfer->request = request;
    if (!canHandleRequest(request))
    {
        m_transfer->queue(Transfer::EventKind::Fail, kUnsupportedUrl);
        Driver::instance().dispatchNextTurn(m_transfer);
        return;
    }
    Driver::instance().start(m_transfer);
}

UrlConnection::~UrlConnection()
{
    cancel();
    m_transfer->owner = nullptr;
}

void UrlConnection::cancel()
{
    m_transfer->ended = true;
    m_transfer->events.clear();
    Driver::instance().stop(*m_transfer);
}

void UrlConnection::useCredential(const Credential& credential, bool forSession)
{
    if (m_transfer->ended)
        return;
    m_transfer->credential = credential;
    m_transfer->answer = Transfer::Answer::Use;
    if (forSession)
        CredentialStorage::setCredential(credential, m_transfer->space);
}

void UrlConnection::cancelAuthenticationChallenge()
{
    if (m_transfer->ended)
        return;
    m_transfer->answer = Transfer::Answer::Cancel;
}

bool UrlConnection::canHandleRequest(const UrlRequest& request)
{
    const std::optional<Url> url = Url::parse(request.url);
    if (!url || url->host().empty())
        return false;
    const std::string scheme = Lowercase(url->scheme());
    return scheme == "http" || scheme == "https";
}

} // namespace tavrel::internet
