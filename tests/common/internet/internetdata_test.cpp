#include "common/internet/internetdata.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/internet/internetrequestdelegate.h"
#include "common/internet/internetutils.h"
#include "common/internet/progresscallback.h"
#include "common/internet/urlconnection.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/runloop.h"
#include "tests/support/httpserver.h"

namespace
{

using namespace tavrel::internet;
using testing_support::HttpServer;
using testing_support::HttpServerReply;
using testing_support::HttpServerRequest;

std::string Body(const InternetData& request)
{
    return std::string(request.GetReceivedData() == nullptr ? "" : request.GetReceivedData(),
                       request.GetReceivedDataLength());
}

ustring U(const std::string& text)
{
    return ustring(text);
}

// What the test has seen happen, shared with the server's thread: the server holds a piece back until
// the event it waits for, so no pause has to guess how slow a loaded machine is.
class Handshake
{
public:
    void note(const std::string& report)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(report);
        }
        m_changed.notify_all();
    }
    // False when the report has not come in a generous while: the test then fails on what it saw
    // instead of hanging.
    bool waitFor(const std::string& report)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20),
                                  [&]
                                  {
                                      for (const std::string& seen : m_reports)
                                          if (seen == report)
                                              return true;
                                      return false;
                                  });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_reports;
};

// Every event of an asynchronous request, in order, as short words.
class RecordingDelegate : public InternetDataDelegate
{
public:
    bool OnProgress(InternetData*, long long loaded, long long expected, bool first, void* context) override
    {
        progress.push_back({loaded, expected, first});
        events.push_back("progress");
        contexts.push_back(context);
        return ++progressCalls != cancelAtProgress;
    }
    void OnSuccess(InternetData*, void* context) override
    {
        events.push_back("success");
        contexts.push_back(context);
    }
    void OnCancelled(InternetData*, void* context) override
    {
        events.push_back("cancelled");
        contexts.push_back(context);
    }
    void OnError(InternetData*, const ustring& text, void* context) override
    {
        events.push_back("error");
        message = text;
        contexts.push_back(context);
    }
    void OnComplete(InternetData*, void* context) override
    {
        events.push_back("complete");
        contexts.push_back(context);
        bComplete = true;
    }

    struct Progress
    {
        long long loaded;
        long long expected;
        bool first;
    };
    std::vector<Progress> progress;
    std::vector<std::string> events;
    std::vector<void*> contexts;
    ustring message;
    int progressCalls = 0;
    int cancelAtProgress = -1;
    bool bComplete = false;
};

// Runs the loop until the asynchronous request is over (the loopback answers quickly).
void RunUntilComplete(const RecordingDelegate& delegate)
{
    for (int i = 0; i < 100000 && !delegate.bComplete; ++i)
        platform::RunLoop::main().runOnce(platform::kDefaultRunLoopMode, 0.05);
}

std::string Events(const RecordingDelegate& delegate)
{
    std::string text;
    std::string last;
    for (const std::string& event : delegate.events)
    {
        if (event == "progress" && last == "progress")
            continue;
        text += (text.empty() ? "" : " ") + event;
        last = event;
    }
    return text;
}

class InternetDataTest : public ::testing::Test
{
protected:
    void SetUp() override { CredentialStorage::removeAll(); }
    void TearDown() override { CredentialStorage::removeAll(); }
};

// ---- synchronous requests

TEST_F(InternetDataTest, GetStoresStatusBodyAndDecodedHeadersAndSendsTheFixedUserAgent)
{
    HttpServer server(
        [](const HttpServerRequest&)
        {
            return HttpServerReply::make(200, "hello",
                                         {{"X-Title", "=?UTF-8?B?R3LDvMOfZQ==?="}, {"X-Plain", "as is"}});
        });
    InternetData request(U(server.url("/get")));
    request.SetRequestHeader(u"User-Agent", u"Mine/1.0");
    request.SetRequestHeader(u"X-B", u"2");
    request.SetRequestHeader(u"X-A", u"1");
    ASSERT_TRUE(request.Get());
    EXPECT_EQ(request.GetStatusCode(), 200);
    EXPECT_EQ(Body(request), "hello");
    EXPECT_EQ(request.GetLastError(), u"");
    EXPECT_EQ(request.GetResponseHeader(u"X-Title"), u"Grüße");
    EXPECT_EQ(request.GetResponseHeader(u"X-Plain"), u"as is");
    // Names keep their case: another case is another (empty) entry, added by asking.
    EXPECT_EQ(request.GetResponseHeader(u"x-title"), u"");
    EXPECT_EQ(request.GetResponseHeaders().count(u"x-title"), 1u);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/get");
    EXPECT_EQ(requests[0].header("User-Agent"), "Qelmar-Korvanta/7.0 (Mac)");
    // Extra fields go out in ascending order of their names.
    std::vector<std::string> names;
    for (const auto& [name, value] : requests[0].headers)
        if (name.starts_with("X-"))
            names.push_back(name + "=" + value);
    EXPECT_EQ(names, (std::vector<std::string>{"X-A=1", "X-B=2"}));
}

TEST_F(InternetDataTest, PostAfterGetAppendsAndGetStartsAfresh)
{
    HttpServer server(
        [](const HttpServerRequest& request)
        { return HttpServerReply::make(200, request.method == "POST" ? "[" + request.body + "]" : "got"); });
    InternetData request(U(server.url("/p")));
    ASSERT_TRUE(request.Get());
    request.SetSendData("abc", 3);
    ASSERT_TRUE(request.Post(nullptr));
    EXPECT_EQ(Body(request), "got[abc]");
    ASSERT_TRUE(request.Get()); // removes the body: a GET again
    EXPECT_EQ(Body(request), "got");

    request.SetSendData("xyz", 3);
    request.SetSendData("xyz", 0); // length 0: the next request is a GET
    ASSERT_TRUE(request.SendRequest(U(server.url("/p")), nullptr, nullptr, nullptr, nullptr, false, false,
                                    u"anonymous", u"", nullptr));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "abc");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[3].method, "GET");

    // Post without a body sends nothing, and says it was asked to.
    request.SetSendData(nullptr, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(request.Post(nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "failed assertion `send_data_ != NULL && send_data_length_ > 0'"),
              std::string::npos);
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(InternetDataTest, SendRequestWritesTheOutputsAskedFor)
{
    HttpServer server(
        [](const HttpServerRequest&) {
            return HttpServerReply::make(201, "made", {{"X-Id", "7"}});
        });
    InternetData request;
    char* data = nullptr;
    unsigned length = 0;
    int status = 0;
    std::map<ustring, ustring> headers{{u"Other", u"kept"}};
    ASSERT_TRUE(request.SendRequest(U(server.url("/s")), &data, &length, &status, nullptr, false, false,
                                    u"anonymous", u"", &headers));
    EXPECT_EQ(std::string(data, length), "made");
    EXPECT_EQ(data, request.GetReceivedData());
    EXPECT_EQ(status, 201);
    EXPECT_EQ(headers[u"X-Id"], u"7");
    EXPECT_EQ(headers[u"Other"], u"kept");
}

struct StatusCase
{
    int status;
    const char* body;
};

TEST_F(InternetDataTest, ErrorStatusesArriveWithTheirBodies)
{
    const StatusCase cases[] = {{404, "not here"}, {500, "broken"}, {204, ""}, {200, ""}};
    for (const StatusCase& c : cases)
    {
        HttpServer server([&c](const HttpServerRequest&) { return HttpServerReply::make(c.status, c.body); });
        InternetData request(U(server.url("/x")));
        EXPECT_TRUE(request.Get()) << c.status;
        EXPECT_EQ(request.GetStatusCode(), c.status);
        EXPECT_EQ(Body(request), c.body);
    }
}

TEST_F(InternetDataTest, AClosedPortFailsWithTheConnectionsDescription)
{
    InternetData request(U("http://127.0.0.1:" + std::to_string(HttpServer::closedPort()) + "/"));
    EXPECT_FALSE(request.Get());
    EXPECT_EQ(request.GetStatusCode(), 0);
    EXPECT_EQ(request.GetReceivedDataLength(), 0u);
    EXPECT_EQ(request.GetLastError(), u"Could not connect to the server.");

    RecordingDelegate delegate;
    int context = 0;
    request.GetAsync(&delegate, &context);
    EXPECT_TRUE(delegate.events.empty()); // never from within the call
    RunUntilComplete(delegate);
    EXPECT_EQ(Events(delegate), "error complete");
    const ustring description(u"Could not connect to the server.");
    EXPECT_EQ(delegate.message, LocalizedText("URL_REQUEST_FAILED", &description));
    EXPECT_EQ(delegate.message, u"The request failed: Could not connect to the server.");
    EXPECT_EQ(delegate.contexts.back(), &context);
}

TEST_F(InternetDataTest, TimersKeepFiringDuringASynchronousWait)
{
    // The answer waits for the timer's second firing, so the wait lasts however slow the machine is.
    Handshake handshake;
    HttpServer server(
        [&handshake](const HttpServerRequest&)
        {
            HttpServerReply reply = HttpServerReply::make(200, "late");
            reply.pieces.insert(reply.pieces.begin(), std::string());
            reply.beforePiece = [&handshake](size_t) { return handshake.waitFor("fired 2"); };
            return reply;
        });
    int fired = 0;
    platform::RunLoop::main().addTimer(0.01, 0.05,
                                       [&]
                                       {
                                           ++fired;
                                           handshake.note("fired " + std::to_string(fired));
                                       });
    InternetData request(U(server.url("/late")));
    ASSERT_TRUE(request.Get());
    EXPECT_EQ(Body(request), "late");
    EXPECT_GE(fired, 2);
    platform::RunLoop::main().reset();
}

TEST_F(InternetDataTest, EscapedAndPlainUrlsGiveTheSameRequest)
{
    HttpServer server([](const HttpServerRequest&) { return HttpServerReply::make(200, "ok"); });
    InternetData plain(U(server.url("/a b?q=x y")));
    InternetData escaped(U(server.url("/a%20b?q=x%20y")));
    InternetData reserved(U(server.url("/r?v=x%26y")));
    ASSERT_TRUE(plain.Get());
    ASSERT_TRUE(escaped.Get());
    ASSERT_TRUE(reserved.Get());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/a%20b?q=x%20y");
    EXPECT_EQ(requests[1].target, requests[0].target);
    EXPECT_EQ(requests[2].target, "/r?v=x&y");
}

TEST_F(InternetDataTest, RequestsThatCannotStartEndOnTheNextTurn)
{
    InternetData request(u"no url at all");
    EXPECT_FALSE(request.Get());
    EXPECT_EQ(request.GetLastError(), u"unsupported URL");
    InternetData ftp(u"ftp://127.0.0.1/x");
    ustring error;
    EXPECT_FALSE(ftp.CanHandleRequest(false, &error));
    EXPECT_EQ(error, u"Cannot connect to ftp://127.0.0.1/x.");

    RecordingDelegate delegate;
    ftp.GetAsync(&delegate, nullptr);
    EXPECT_TRUE(delegate.events.empty());
    RunUntilComplete(delegate);
    EXPECT_EQ(Events(delegate), "error complete");
}

// ---- asynchronous requests

TEST_F(InternetDataTest, AsyncEventsComeInOrderWithTheContext)
{
    HttpServer server([](const HttpServerRequest&) { return HttpServerReply::make(200, "body"); });
    InternetData request(U(server.url("/a")));
    RecordingDelegate delegate;
    int context = 0;
    request.GetAsync(&delegate, &context);
    EXPECT_TRUE(delegate.events.empty());
    RunUntilComplete(delegate);
    EXPECT_EQ(Events(delegate), "progress success complete");
    for (void* seen : delegate.contexts)
        EXPECT_EQ(seen, &context);
    EXPECT_EQ(Body(request), "body");
    EXPECT_EQ(request.GetStatusCode(), 200);
}

TEST_F(InternetDataTest, AsyncWithoutUrlOrBodyCompletesAtOnceAndNullDelegatesDoNothing)
{
    RecordingDelegate delegate;
    InternetData empty;
    empty.GetAsync(&delegate, nullptr);
    EXPECT_EQ(Events(delegate), "complete");

    HttpServer server([](const HttpServerRequest&) { return HttpServerReply::make(200, "x"); });
    InternetData request(U(server.url("/")));
    RecordingDelegate posting;
    // A post with no body completes at once and says it was asked to.
    testing::internal::CaptureStderr();
    request.PostAsync(&posting, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "failed assertion `send_data_ != NULL && send_data_length_ > 0'"),
              std::string::npos);
    EXPECT_EQ(Events(posting), "complete");
    request.GetAsync(nullptr, nullptr);
    request.PostAsync(nullptr, nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(InternetDataTest, AFalseProgressAnswerEndsWithCompleteAlone)
{
    HttpServer server(
        [](const HttpServerRequest&)
        {
            HttpServerReply reply;
            reply.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nabc", "def"};
            reply.pauseSeconds = 0.1;
            return reply;
        });
    InternetData request(U(server.url("/c")));
    RecordingDelegate delegate;
    delegate.cancelAtProgress = 1;
    request.GetAsync(&delegate, nullptr);
    RunUntilComplete(delegate);
    EXPECT_EQ(Events(delegate), "progress complete");
    // Nothing follows the cancel.
    platform::RunLoop::main().advance(0.3);
    EXPECT_EQ(Events(delegate), "progress complete");
}

TEST_F(InternetDataTest, DestroyingARunningAsyncRequestEndsItQuietly)
{
    // The answer comes only once the request is gone.
    Handshake handshake;
    HttpServer server(
        [&handshake](const HttpServerRequest&)
        {
            HttpServerReply reply = HttpServerReply::make(200, "late");
            reply.pieces.insert(reply.pieces.begin(), std::string());
            reply.beforePiece = [&handshake](size_t) { return handshake.waitFor("destroyed"); };
            return reply;
        });
    RecordingDelegate delegate;
    {
        InternetData request(U(server.url("/")));
        request.GetAsync(&delegate, nullptr);
        platform::RunLoop::main().runOnce(platform::kDefaultRunLoopMode, 0.01);
    }
    handshake.note("destroyed");
    platform::RunLoop::main().advance(0.4);
    EXPECT_TRUE(delegate.events.empty());
}

// ---- progress

class RecordingProgress : public tavrel::utils::IProgressCallback
{
public:
    bool IsCancelled() override { return false; }
    void SetPercentDone(double percent) override
    {
        calls.push_back("percent " + std::to_string(int(percent)));
    }
    void SetStepPercent(double percent) override { calls.push_back("step " + std::to_string(int(percent))); }
    void Step() override { calls.push_back("stepped"); }
    void SetMessage(const unsigned short* text) override
    {
        calls.push_back("message " + ustring(reinterpret_cast<const char16_t*>(text)).utf8());
    }
    std::vector<std::string> calls;
};

HttpServerReply Pieces(const std::string& head, const std::vector<size_t>& sizes)
{
    HttpServerReply reply;
    reply.pieces.push_back(head);
    for (size_t size : sizes)
        reply.pieces.push_back(std::string(size, 'x'));
    reply.pauseSeconds = 0.05;
    return reply;
}

// The delegate's own reports for chunks ending at 1,000, 99,999, 250,000 and 1,000,000 bytes of
// 1,000,000: fed directly, so that no socket decides where the chunks end.
TEST_F(InternetDataTest, ProgressFollowsTheAnnouncedLengthInWholePercent)
{
    UrlRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(HttpServer::closedPort()) + "/big";
    UrlConnection connection(request, std::make_shared<UrlConnectionDelegate>());
    RecordingProgress progress;
    InternetRequestDelegate delegate(nullptr, &progress);
    HttpResponse response;
    response.statusCode = 200;
    response.expectedContentLength = 1000000;
    delegate.didReceiveResponse(connection, response);
    for (size_t size : {1000, 98999, 150001, 750000})
        delegate.didReceiveData(connection, std::string(size, 'x').data(), size);
    delegate.didFinishLoading(connection);
    // The first chunk: a step of 409,600 / 1,000,000 (0) and 0 percent, no message; then for each
    // chunk the whole percentage, a step, the bytes so far; at the end 100 and an empty message.
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"step 0", "percent 0",                                  //
                                        "percent 9", "stepped", "message 99999 bytes received", //
                                        "percent 25", "stepped", "message 250000 bytes received",
                                        "percent 100", "stepped",
                                        "message 1000000 bytes received", //
                                        "percent 100", "stepped", "message "}));
}

// Through a real socket the kernel decides how the pieces are read: what holds for any chunking.
TEST_F(InternetDataTest, ProgressOfARealLoadHoldsForAnyChunking)
{
    HttpServer server(
        [](const HttpServerRequest&)
        {
            return Pieces("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n",
                          {1000, 98999, 150001, 750000});
        });
    RecordingProgress progress;
    InternetData request(U(server.url("/big")));
    request.SetProgressCallback(&progress);
    ASSERT_TRUE(request.Get());
    EXPECT_EQ(request.GetReceivedDataLength(), 1000000u);
    ASSERT_GE(progress.calls.size(), 5u);
    EXPECT_EQ(progress.calls[0], "step 0");
    EXPECT_EQ(progress.calls[1], "percent 0");
    // Every later chunk: its whole percentage of the bytes so far, which only grow.
    long long last = 0;
    const size_t chunksEnd = progress.calls.size() - 3;
    ASSERT_EQ((chunksEnd - 2) % 3, 0u);
    for (size_t i = 2; i < chunksEnd; i += 3)
    {
        const std::string& message = progress.calls[i + 2];
        ASSERT_EQ(message.rfind("message ", 0), 0u) << message;
        const long long bytes = std::stoll(message.substr(8));
        EXPECT_GT(bytes, last);
        EXPECT_EQ(progress.calls[i], "percent " + std::to_string(bytes * 100 / 1000000));
        EXPECT_EQ(progress.calls[i + 1], "stepped");
        last = bytes;
    }
    const std::vector<std::string> end(progress.calls.begin() + chunksEnd, progress.calls.end());
    EXPECT_EQ(end, (std::vector<std::string>{"percent 100", "stepped", "message "}));
}

TEST_F(InternetDataTest, WithoutAnAnnouncedLengthOnlyTheEndIsReported)
{
    for (const char* reply : {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n0123456789",
                              "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"})
    {
        HttpServer server([reply](const HttpServerRequest&) { return HttpServerReply::raw(reply); });
        RecordingProgress progress;
        InternetData request(U(server.url("/")));
        request.SetProgressCallback(&progress);
        ASSERT_TRUE(request.Get());
        EXPECT_EQ(progress.calls, (std::vector<std::string>{"percent 100", "stepped", "message "})) << reply;
    }
}

// However the kernel joins the pieces: the first report is marked first, the counts grow to all 30.
TEST_F(InternetDataTest, AsyncProgressCountsBytesAndMarksTheFirstChunk)
{
    HttpServer server(
        [](const HttpServerRequest&) {
            return Pieces("HTTP/1.1 200 OK\r\nContent-Length: 30\r\nConnection: close\r\n\r\n", {10, 10, 10});
        });
    InternetData request(U(server.url("/")));
    RecordingDelegate delegate;
    request.GetAsync(&delegate, nullptr);
    RunUntilComplete(delegate);
    ASSERT_FALSE(delegate.progress.empty());
    ASSERT_LE(delegate.progress.size(), 3u);
    long long last = 0;
    for (size_t i = 0; i < delegate.progress.size(); ++i)
    {
        EXPECT_EQ(delegate.progress[i].first, i == 0);
        EXPECT_GT(delegate.progress[i].loaded, last);
        EXPECT_EQ(delegate.progress[i].expected, 30);
        last = delegate.progress[i].loaded;
    }
    EXPECT_EQ(last, 30);
}

// ---- authentication

HttpServer::Handler Guarded(const std::string& acceptedAuthorization)
{
    return [acceptedAuthorization](const HttpServerRequest& request)
    {
        if (request.header("Authorization") == acceptedAuthorization)
            return HttpServerReply::make(200, "inside");
        return HttpServerReply::make(401, "go away", {{"WWW-Authenticate", "Basic realm=\"vault\""}});
    };
}

TEST_F(InternetDataTest, TheFirstChallengeIsAnsweredAnonymouslyAndKeptForTheSession)
{
    HttpServer server(Guarded("Basic YW5vbnltb3VzOg==")); // "anonymous:"
    InternetData request(U(server.url("/vault")));
    ASSERT_TRUE(request.Get());
    EXPECT_EQ(request.GetStatusCode(), 200);
    EXPECT_EQ(Body(request), "inside");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    const auto kept = CredentialStorage::credentialFor({"127.0.0.1", server.port(), "vault", "Basic"});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->user, "anonymous");
    EXPECT_EQ(kept->password, "");
}

TEST_F(InternetDataTest, ASecondChallengeIsCancelled)
{
    HttpServer server(Guarded("never"));
    InternetData request(U(server.url("/vault")));
    EXPECT_FALSE(request.Get());
    EXPECT_EQ(request.GetReceivedDataLength(), 0u);
    EXPECT_EQ(server.requests().size(), 2u);

    RecordingDelegate delegate;
    request.GetAsync(&delegate, nullptr);
    RunUntilComplete(delegate);
    EXPECT_EQ(Events(delegate), "cancelled complete");
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(InternetDataTest, AChallengeWithAStoredPasswordIsCancelledAtOnce)
{
    HttpServer server(Guarded("never"));
    CredentialStorage::setCredential({"someone", "secret"}, {"127.0.0.1", server.port(), "vault", "Basic"});
    InternetData request(U(server.url("/vault")));
    EXPECT_FALSE(request.Get());
    EXPECT_EQ(server.requests().size(), 1u);
}

} // namespace

namespace
{

using namespace tavrel::internet;

struct ComposeCase
{
    int port;
    const char16_t* path;
    const char16_t* user;
    const char16_t* password;
    const char16_t* suffix;
    const char* expected;
};

TEST(InternetDataUrlTest, ComposeUrl)
{
    const ComposeCase cases[] = {
        {-1, u"/a", u"", u"", u"", "http://h.example/a"},
        {0, u"/a", u"", u"", u"", "http://h.example:0/a"},
        {8080, u"/a", u"", u"", u"", "http://h.example:8080/a"},
        {-1, u"/a", u"me", u"pw", u"", "http://me:pw@h.example/a"},
        {-1, u"/a", u"me", u"", u"", "http://me@h.example/a"},
        {-1, u"/a", u"", u"pw", u"", "http://h.example/a"},
        {-1, u"/a b", u"", u"", u"?q=1&r=a b#top", "http://h.example/a%20b?q=1&r=a%20b#top"},
        {-1, u"/ä", u"", u"", u"", "http://h.example/%C3%A4"},
    };
    InternetData request;
    for (const ComposeCase& c : cases)
        EXPECT_EQ(
            request.ComposeUrl(u"http", u"h.example", c.port, c.path, c.user, c.password, c.suffix).utf8(),
            c.expected);
    // A leading tilde is the home folder.
    const std::string home = platform::homeDirectory().string();
    EXPECT_EQ(request.ComposeUrl(u"file", u"", -1, u"~/x", u"", u"", u"").utf8(), "file://" + home + "/x");
    // Text that is no URL gives nothing.
    EXPECT_EQ(request.ComposeUrl(u"1 bad", u"h", -1, u"/", u"", u"", u""), u"");
}

TEST(InternetDataUrlTest, UrlPartsOfTheRequestTarget)
{
    InternetData request(u"http://user:pw@Host.example:81/a%20b/./c/../d?q=1#frag");
    EXPECT_EQ(request.GetScheme(), u"http");
    EXPECT_EQ(request.GetHost(), u"Host.example");
    EXPECT_EQ(request.GetPort(), 81);
    EXPECT_EQ(request.GetPath(), u"/a b/./c/../d");
    EXPECT_EQ(request.GetFragment(), u"frag");
    EXPECT_EQ(request.GetPassword(), u"pw");
    EXPECT_EQ(request.GetStandardizedUrl(), u"http://user:pw@Host.example:81/a%20b/d?q=1#frag");
    EXPECT_EQ(request.GetUrl(), u"http://user:pw@Host.example:81/a%20b/./c/../d?q=1#frag");

    InternetData noPort(u"http://h/a");
    EXPECT_EQ(noPort.GetPort(), -1);
    // Escapes that are not UTF-8, and text that is no URL: no parts.
    for (const char16_t* text : {u"http://h/%FF", u"no url", u"", u"http://h:99999/", u"http://h:x/"})
    {
        InternetData broken(text);
        EXPECT_EQ(broken.GetPort(), -1);
        EXPECT_EQ(broken.GetHost(), u"");
        EXPECT_EQ(broken.GetScheme(), u"");
    }
}

} // namespace

namespace
{

using namespace tavrel::internet;

TEST(InternetDataCredentialTest, CredentialsStayWithTheirServerAcrossRedirects)
{
    CredentialStorage::removeAll();
    HttpServer other([](const HttpServerRequest&) { return HttpServerReply::make(200, "elsewhere"); });
    HttpServer guarded(
        [&other](const HttpServerRequest& request)
        {
            if (request.header("Authorization").empty())
                return HttpServerReply::make(401, "", {{"WWW-Authenticate", "Basic realm=\"vault\""}});
            if (request.target == "/vault")
                return HttpServerReply::make(302, "", {{"Location", "/inner"}});
            if (request.target == "/inner")
                return HttpServerReply::make(302, "", {{"Location", other.url("/away")}});
            return HttpServerReply::make(500, "");
        });
    InternetData request(ustring(guarded.url("/vault")));
    ASSERT_TRUE(request.Get());
    EXPECT_EQ(std::string(request.GetReceivedData(), request.GetReceivedDataLength()), "elsewhere");
    const auto inside = guarded.requests();
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_EQ(inside[2].target, "/inner"); // the same server keeps the credential
    EXPECT_FALSE(inside[2].header("Authorization").empty());
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests()[0].hasHeader("Authorization"));
    CredentialStorage::removeAll();
}

} // namespace
