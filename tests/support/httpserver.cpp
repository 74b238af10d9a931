/*
 * Answers HTTP requests on a loopback socket from a single background thread, one connection at a
 * time. The constructor binds, listens and starts that thread; serve() then accepts, readRequest()
 * parses, the request is recorded, the handler picks a reply and answer() sends it. Waits for
 * incoming data or connections, and the pauses between pieces, also watch a stop pipe, which is
 * how the destructor gets the thread to finish. The list of recorded requests is shared with the
 * calling thread under a mutex.
 */
#include "tests/support/httpserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testing_support
{

namespace
{

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ReasonOf(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Gives the same empty string for a missing field and for one with an empty value; hasHeader()
// tells the two apart.
std::string HttpServerRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (Lower(key) == Lower(name))
            return value;
    return std::string();
}

bool HttpServerRequest::hasHeader(const std::string& name) const
{
    for (const auto& entry : headers)
        if (Lower(entry.first) == Lower(name))
            return true;
    return false;
}

HttpServerReply HttpServerReply::make(int status, const std::string& body,
                                      const std::vector<std::pair<std::string, std::string>>& headers)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
    bool bLength = false;
    for (const auto& [name, value] : headers)
    {
        head += name + ": " + value + "\r\n";
        // A caller who supplies either field decides the framing, so no length is added. Otherwise
        // the body "hi" gets "Content-Length: 2".
        bLength = bLength || Lower(name) == "content-length" || Lower(name) == "transfer-encoding";
    }
    if (!bLength)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    HttpServerReply reply;
    reply.pieces = {head + body};
    return reply;
}

HttpServerReply HttpServerReply::raw(std::string bytes)
{
    HttpServerReply reply;
    reply.pieces = {std::move(bytes)};
    return reply;
}

HttpServer::HttpServer(Handler handler) : m_handler(std::move(handler))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname() below reads back which one it was.
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(m_stopPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("HttpServer: no loopback socket");
    m_port = ntohs(address.sin_port);
    // Started last, since serve() uses the listener and the stop pipe at once.
    m_thread = std::thread([this] { serve(); });
}

HttpServer::~HttpServer()
{
    m_bStopping = true;
    const char byte = 0;
    // Nobody reads this byte, so the pipe stays readable and every later poll sees the stop as
    // well. The descriptors are closed only after the join, while no thread can still be using
    // them.
    [[maybe_unused]] ssize_t written = ::write(m_stopPipe[1], &byte, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

std::string HttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<HttpServerRequest> HttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// The socket is bound but never listens; binding only serves to learn a port number that was free.
int HttpServer::closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Blocks without a timeout until fd has something to report (true) or the server stops (false).
// Stop wins when both are ready. A hang-up by the client also returns true, and the following
// recv() then reports it.
bool HttpServer::waitReadable(int fd)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    for (;;)
    {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || fds[1].revents != 0)
            return false;
        return true;
    }
}

bool HttpServer::readRequest(int fd, HttpServerRequest& request)
{
    std::string data;
    char buffer[4096];
    size_t end = std::string::npos;
    // The blank line may arrive split over two reads, so the whole buffer is searched again after
    // each one.
    while ((end = data.find("\r\n\r\n")) == std::string::npos)
    {
        if (!waitReadable(fd))
            return false;
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(got));
    }
    const std::string head = data.substr(0, end);
    // The last read may have gone past the blank line; those bytes already belong to the body.
    std::string body = data.substr(end + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t blank = requestLine.find(' ');
    request.method = requestLine.substr(0, blank);
    // Takes what lies between the first and the last blank: in "GET /a HTTP/1.1" these are at 3
    // and 6, giving 6 - 3 - 1 = 2 characters, "/a".
    request.target = requestLine.substr(blank + 1, requestLine.rfind(' ') - blank - 1);
    while (lineEnd != std::string::npos)
    {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const size_t valueStart = line.find_first_not_of(' ', colon + 1);
        request.headers.emplace_back(
            line.substr(0, colon), valueStart == std::string::npos ? std::string() : line.substr(valueStart));
    }
    const std::string length = request.header("Content-Length");
    const size_t wanted = length.empty() ? 0 : std::stoul(length);
    while (body.size() < wanted)
    {
        if (!waitReadable(fd))
            return false;
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        body.append(buffer, static_cast<size_t>(got));
    }
    request.body = body;
    return true;
}

void HttpServer::answer(int fd, const HttpServerReply& reply)
{
    if (reply.silent)
    {
        // Hold the connection until the server stops (or the client goes).
        char byte;
        while (waitReadable(fd) && ::recv(fd, &byte, 1, 0) > 0)
        {
        }
        return;
    }
    for (size_t i = 0; i < reply.pieces.size(); ++i)
    {
        if (i > 0 && reply.pauseSeconds > 0.0)
        {
            // Polling the stop pipe serves as a sleep that can be interrupted: 0.25 seconds waits
            // 250 ms, and a stop during it abandons the remaining pieces.
            pollfd stop = {m_stopPipe[0], POLLIN, 0};
            if (::poll(&stop, 1, static_cast<int>(reply.pauseSeconds * 1000.0)) != 0)
                return;
        }
        if (i > 0 && reply.beforePiece && !reply.beforePiece(i))
            return;
        const std::string& piece = reply.pieces[i];
        size_t sent = 0;
        while (sent < piece.size())
        {
            // send() may take only part of the piece, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error return instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
}

void HttpServer::serve()
{
    while (!m_bStopping)
    {
        if (!waitReadable(m_listener))
            return;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        HttpServerRequest request;
        if (readRequest(fd, request))
        {
            {
                // Recorded before the answer, so a client that has its reply finds its request in
                // requests(). The lock ends before the handler runs, which may therefore call
                // requests() itself without deadlock.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            answer(fd, m_handler(request));
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }
}

} // namespace testing_support
