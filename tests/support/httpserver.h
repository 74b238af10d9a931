// A small HTTP server on the loopback interface for the tests of the internet layer: it runs on a
// thread of its own, answers each request with what the test's handler gives (raw bytes, sent in
// pieces with pauses, or nothing at all), closes every connection after its answer, and records
// what it was asked.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support
{

struct HttpServerRequest
{
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first field of the name in any letter case; empty when there is none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct HttpServerReply
{
    // Sent in order, with the pause between two pieces.
    std::vector<std::string> pieces;
    double pauseSeconds = 0.0;
    // Asked before each piece after the first, after the pause: lets a test hold a piece back until
    // the client has taken the ones before it, so no two pieces reach it in one read. The reply
    // stops when it answers false.
    std::function<bool(size_t piece)> beforePiece;
    // Keeps the connection open without a word until the server stops.
    bool silent = false;

    // A whole response: status line, the fields (and Content-Length, Connection: close), body.
    static HttpServerReply make(int status, const std::string& body,
                                const std::vector<std::pair<std::string, std::string>>& headers = {});
    static HttpServerReply raw(std::string bytes);
};

class HttpServer
{
public:
    using Handler = std::function<HttpServerReply(const HttpServerRequest&)>;
    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" and the path.
    std::string url(const std::string& path = "/") const;
    std::vector<HttpServerRequest> requests() const;

    // A port on the loopback that nothing listens on (bound, then closed).
    static int closedPort();

private:
    void serve();
    bool readRequest(int fd, HttpServerRequest& request);
    bool waitReadable(int fd);
    void answer(int fd, const HttpServerReply& reply);

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    int m_stopPipe[2] = {-1, -1};
    std::atomic<bool> m_bStopping{false};
    mutable std::mutex m_mutex;
    std::vector<HttpServerRequest> m_requests;
    std::thread m_thread;
};

} // namespace testing_support
