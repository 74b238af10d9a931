#include "common/internet/urlconnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "tests/support/httpserver.h"

namespace
{

using namespace tavrel::internet;
using testing_support::HttpServer;
using testing_support::HttpServerReply;
using testing_support::HttpServerRequest;

// Records what the connection says; follows redirects unless told not to.
class Recorder : public UrlConnectionDelegate
{
public:
    bool willSendRequest(UrlConnection&, const UrlRequest& proposed, const HttpResponse& redirect) override
    {
        redirects.push_back(std::to_string(redirect.statusCode) + " " + proposed.method + " " + proposed.url);
        return bFollow;
    }
    void didReceiveResponse(UrlConnection&, const HttpResponse& received) override { response = received; }
    void didReceiveData(UrlConnection&, const char* bytes, size_t length) override
    {
        body.append(bytes, length);
    }
    void didFinishLoading(UrlConnection&) override { outcome = "finished"; }
    void didCancelAuthenticationChallenge(UrlConnection&) override { outcome = "challenge cancelled"; }
    void didFailWithError(UrlConnection&, const std::string& description) override { outcome = description; }

    bool bFollow = true;
    std::vector<std::string> redirects;
    HttpResponse response;
    std::string body;
    std::string outcome;
};

std::shared_ptr<Recorder> Load(const UrlRequest& request, double limit = 10.0)
{
    auto recorder = std::make_shared<Recorder>();
    UrlConnection connection(request, recorder);
    platform::RunLoop& loop = platform::RunLoop::main();
    const double end = platform::monotonicTime() + limit;
    while (recorder->outcome.empty() && platform::monotonicTime() < end)
        loop.runOnce(platform::kDefaultRunLoopMode, 0.05);
    return recorder;
}

std::shared_ptr<Recorder> Load(const std::string& url)
{
    UrlRequest request;
    request.url = url;
    return Load(request);
}

struct BadReply
{
    const char* name;
    std::string bytes;
    const char* outcome;
};

TEST(UrlConnectionTest, UntrustedResponsesTakeTheFailurePath)
{
    const BadReply cases[] = {
        {"no status line", "garbage\r\n\r\n", "cannot parse response"},
        {"status without digits", "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n", "cannot parse response"},
        {"nothing at all", "", "The network connection was lost."},
        {"length that lies", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort",
         "The network connection was lost."},
        {"huge header", "HTTP/1.1 200 OK\r\nX-Huge: " + std::string(300000, 'h') + "\r\n\r\n", nullptr},
        {"announced past 32 bits", "HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\nabc",
         "The response is too large."},
        {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", nullptr},
    };
    for (const BadReply& c : cases)
    {
        SCOPED_TRACE(c.name);
        HttpServer server([&c](const HttpServerRequest&) { return HttpServerReply::raw(c.bytes); });
        const auto recorder = Load(server.url("/"));
        EXPECT_NE(recorder->outcome, "finished");
        EXPECT_FALSE(recorder->outcome.empty());
        if (c.outcome != nullptr)
        {
            EXPECT_EQ(recorder->outcome, c.outcome);
        }
    }
}

TEST(UrlConnectionTest, BinaryAndRepeatedHeaderFieldsAreKeptAsBytes)
{
    HttpServer server(
        [](const HttpServerRequest&)
        {
            return HttpServerReply::raw(std::string("HTTP/1.1 200 OK\r\nX-Bin: a\x01\xff") +
                                        "b\r\nSet-Thing: 1\r\nset-thing: 2\r\n"
                                        "Content-Length: 2\r\n\r\nok");
        });
    const auto recorder = Load(server.url("/"));
    EXPECT_EQ(recorder->outcome, "finished");
    EXPECT_EQ(recorder->response.headerFields["X-Bin"], std::string("a\x01\xff") + "b");
    EXPECT_EQ(recorder->response.headerFields["Set-Thing"], "1, 2");
    EXPECT_EQ(recorder->body, "ok");
}

TEST(UrlConnectionTest, ChunkedBodiesHaveNoAnnouncedLength)
{
    HttpServer server(
        [](const HttpServerRequest&)
        {
            return HttpServerReply::raw(
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
        });
    const auto recorder = Load(server.url("/"));
    EXPECT_EQ(recorder->outcome, "finished");
    EXPECT_EQ(recorder->response.expectedContentLength, -1);
    EXPECT_EQ(recorder->body, "abcde");
}

TEST(UrlConnectionTest, ASilentServerTimesOutOnTheProcessClock)
{
    HttpServer server(
        [](const HttpServerRequest&)
        {
            HttpServerReply reply;
            reply.silent = true;
            return reply;
        });
    platform::VirtualClockScope clock;
    UrlRequest request;
    request.url = server.url("/");
    request.timeout = 30.0;
    const auto recorder = Load(request, 1000.0);
    EXPECT_EQ(recorder->outcome, "The request timed out.");
    EXPECT_DOUBLE_EQ(clock.clock().monotonicTime(), 30.0);
}

TEST(UrlConnectionTest, RedirectsAreOfferedAndFollowed)
{
    HttpServer server(
        [](const HttpServerRequest& request)
        {
            if (request.target == "/from")
                return HttpServerReply::make(302, "moved", {{"Location", "/to"}});
            if (request.target == "/see")
                return HttpServerReply::make(303, "", {{"Location", "/to"}});
            if (request.target == "/keep")
                return HttpServerReply::make(307, "", {{"Location", "/to"}});
            if (request.target == "/loop")
                return HttpServerReply::make(302, "", {{"Location", "/loop"}});
            if (request.target == "/ftp")
                return HttpServerReply::make(302, "", {{"Location", "ftp://127.0.0.1/x"}});
            return HttpServerReply::make(200, request.method + " " + request.body);
        });
    auto recorder = Load(server.url("/from"));
    EXPECT_EQ(recorder->outcome, "finished");
    EXPECT_EQ(recorder->body, "GET ");
    ASSERT_EQ(recorder->redirects.size(), 1u);
    EXPECT_EQ(recorder->redirects[0], "302 GET " + server.url("/to"));

    UrlRequest post;
    post.url = server.url("/see");
    post.method = "POST";
    post.body = "data";
    EXPECT_EQ(Load(post)->body, "GET "); // 303: the body goes
    post.url = server.url("/keep");
    EXPECT_EQ(Load(post)->body, "POST data"); // 307: method and body stay

    recorder = Load(server.url("/loop"));
    EXPECT_EQ(recorder->outcome, "too many HTTP redirects");
    EXPECT_EQ(recorder->redirects.size(), 16u);

    // A redirect away from http and https is not followed.
    recorder = Load(server.url("/ftp"));
    EXPECT_EQ(recorder->outcome, "unsupported URL");

    // A delegate that declines gets the redirect response itself.
    auto declining = std::make_shared<Recorder>();
    declining->bFollow = false;
    UrlRequest request;
    request.url = server.url("/from");
    {
        UrlConnection connection(request, declining);
        while (declining->outcome.empty())
            platform::RunLoop::main().runOnce(platform::kDefaultRunLoopMode, 0.05);
    }
    EXPECT_EQ(declining->outcome, "finished");
    EXPECT_EQ(declining->response.statusCode, 302);
}

TEST(UrlConnectionTest, CookiesGoBackOnlyWhenTheRequestHandlesThem)
{
    HttpServer server(
        [](const HttpServerRequest& request)
        {
            if (request.target == "/set")
                return HttpServerReply::make(200, "", {{"Set-Cookie", "flavour=oat; Path=/"}});
            return HttpServerReply::make(200, request.header("Cookie"));
        });
    Load(server.url("/set"));
    EXPECT_EQ(Load(server.url("/show"))->body, "flavour=oat");
    UrlRequest without;
    without.url = server.url("/show");
    without.handleCookies = false;
    EXPECT_EQ(Load(without)->body, "");
}

TEST(UrlConnectionTest, HeaderFieldsWithLineBreaksNeverReachTheServer)
{
    HttpServer server([](const HttpServerRequest&) { return HttpServerReply::make(200, ""); });
    UrlRequest request;
    request.url = server.url("/");
    request.setValueForHTTPHeaderField("a\r\nX-Injected: 1", "X-Value");
    request.setValueForHTTPHeaderField("1", "X-Bad\r\nName");
    request.setValueForHTTPHeaderField("", "X-Empty");
    request.setValueForHTTPHeaderField("second", "x-empty"); // one field, whatever the case
    EXPECT_EQ(Load(request)->outcome, "finished");
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].hasHeader("X-Injected"));
    EXPECT_FALSE(seen[0].hasHeader("X-Value"));
    EXPECT_EQ(seen[0].header("X-Empty"), "second");
}

TEST(UrlConnectionTest, CancelStopsEveryLaterEvent)
{
    HttpServer server([](const HttpServerRequest&) { return HttpServerReply::make(200, "body"); });
    auto recorder = std::make_shared<Recorder>();
    UrlRequest request;
    request.url = server.url("/");
    UrlConnection connection(request, recorder);
    connection.cancel();
    platform::RunLoop::main().advance(0.2);
    EXPECT_TRUE(recorder->outcome.empty());
    EXPECT_TRUE(recorder->body.empty());
}

} // namespace

namespace
{

using tavrel::internet::HttpHeaderReader;

TEST(HttpHeaderReaderTest, ReadsAHeaderBlockAsServersSendIt)
{
    HttpHeaderReader reader;
    const std::pair<const char*, HttpHeaderReader::Line> lines[] = {
        {"HTTP/1.1 100 Continue\r\n", HttpHeaderReader::Line::Status},
        {"X-Interim: 1\r\n", HttpHeaderReader::Line::Field},
        {"\r\n", HttpHeaderReader::Line::End},
        {"HTTP/1.1 404 Not Found\r\n", HttpHeaderReader::Line::Status}, // starts afresh
        {"Content-Type: text/plain \r\n", HttpHeaderReader::Line::Field},
        {"X-Long: one\r\n", HttpHeaderReader::Line::Field},
        {"\t two\r\n", HttpHeaderReader::Line::Field},
        {"x-long: three\r\n", HttpHeaderReader::Line::Field},
        {"no colon here\r\n", HttpHeaderReader::Line::Ignored},
        {": no name\r\n", HttpHeaderReader::Line::Ignored},
        {"Empty:\r\n", HttpHeaderReader::Line::Field},
        {"\r\n", HttpHeaderReader::Line::End},
    };
    for (const auto& [line, kind] : lines)
        EXPECT_EQ(reader.read(line), kind) << line;
    EXPECT_EQ(reader.response.statusCode, 404);
    EXPECT_EQ(reader.response.headerFields,
              (std::map<std::string, std::string>{
                  {"Content-Type", "text/plain"}, {"X-Long", "one two, three"}, {"Empty", ""}}));
    HttpHeaderReader broken;
    broken.read("HTTP/1.1 2x0 Odd\r\n");
    EXPECT_EQ(broken.response.statusCode, 0);
}

} // namespace
