#include "common/internet/internetutils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "tests/support/httpserver.h"

namespace
{

using namespace tavrel::internet;
using testing_support::HttpServer;
using testing_support::HttpServerReply;
using testing_support::HttpServerRequest;

struct RemoveCase
{
    const char* url;
    const char* name;
    const char* expected;
};

TEST(InternetTextsTest, RemoveQueryParameter)
{
    const RemoveCase cases[] = {
        {"a?x=1&y=2", "x", "a?y=2"},
        {"a?x=1&y=2", "x=", "a?y=2"},
        {"a?y=2&x=1", "x", "a?y=2"},
        {"a?x=1", "x", "a"},
        {"a?y=2", "x", "a?y=2"},
        {"a?x=1&bx=1&c", "x", "a?bc"}, // every occurrence of "x=1&", also inside "bx=1&"
        {"a?x=1&y=2", "", "a?x=1&y=2"},
        {"", "x", ""},
    };
    for (const RemoveCase& c : cases)
        EXPECT_EQ(RemoveQueryParameter(ustring(c.url), ustring(c.name)), ustring(c.expected))
            << c.url << " " << c.name;
}

TEST(InternetTextsTest, EscapesOnlyWhatMayNotStandInAUrl)
{
    EXPECT_EQ(EscapeUrl(u"a b"), u"a%20b");
    EXPECT_EQ(EscapeUrl(u"/p?q=1&r=2#f"), u"/p?q=1&r=2#f");
    EXPECT_EQ(EscapeUrl(u"ä\"<>%"), u"%C3%A4%22%3C%3E%25");
    EXPECT_EQ(UnescapeUrl(u"a%20b%2Fc"), u"a b/c");
    EXPECT_EQ(UnescapeUrl(u"%C3%A4"), u"ä");
    EXPECT_EQ(UnescapeUrl(u"100%"), u"100%"); // no escape: stays
    EXPECT_EQ(UnescapeUrl(u"%zz"), u"%zz");
    EXPECT_EQ(UnescapeUrl(u"a%FFb"), u""); // not UTF-8
    EXPECT_EQ(UnescapeUrl(u"%C3"), u"");   // cut short
    EXPECT_EQ(UnescapeUrl(EscapeUrl(u"x y/ä?&=")), u"x y/ä?&=");
    // A lone surrogate has no UTF-8: its escapes unescape to nothing.
    EXPECT_EQ(UnescapeUrl(EscapeUrl(u"a\xDDD0")), u"");
}

TEST(InternetTextsTest, LocalizedTextsAreNeverReadAsFormats)
{
    const ustring argument(u"%s%n%d");
    const ustring text = LocalizedText("URL_REQUEST_FAILED", &argument);
    EXPECT_NE(text.find(u"%s%n%d"), ustring::npos);
    EXPECT_EQ(LocalizedText("NO_SUCH_KEY_%s", &argument), u"NO_SUCH_KEY_%s");
}

class ProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = platform::UserDefaults::standard().file();
        m_dir =
            std::filesystem::path(::testing::TempDir()) / ("probe_defaults_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        platform::UserDefaults::standard().setFile(m_dir / "defaults");
    }
    void TearDown() override
    {
        platform::UserDefaults::standard().setFile(m_saved);
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_saved;
    std::filesystem::path m_dir;
};

TEST_F(ProbeTest, AnswersWhetherTheProbeAddressAnswers)
{
    HttpServer server([](const HttpServerRequest&) { return HttpServerReply::make(200, "up"); });
    // Unset: false, and nothing is sent.
    EXPECT_FALSE(IsInternetReachable());
    EXPECT_TRUE(server.requests().empty());

    platform::UserDefaults::standard().setString("InternetProbeURL", server.url("/probe"));
    EXPECT_TRUE(IsInternetReachable());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/probe");

    platform::UserDefaults::standard().setString(
        "InternetProbeURL", "http://127.0.0.1:" + std::to_string(HttpServer::closedPort()) + "/");
    EXPECT_FALSE(IsInternetReachable());
}

TEST_F(ProbeTest, ASilentProbeAddressIsUnreachableAfterHalfASecond)
{
    HttpServer server(
        [](const HttpServerRequest&)
        {
            HttpServerReply reply;
            reply.silent = true;
            return reply;
        });
    platform::UserDefaults::standard().setString("InternetProbeURL", server.url("/"));
    platform::VirtualClockScope clock;
    EXPECT_FALSE(IsInternetReachable());
    EXPECT_DOUBLE_EQ(clock.clock().monotonicTime(), 0.5);
}

} // namespace
