#include "platform/application/alert.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/runloop.h"

namespace
{

// Every test starts headless, whichever backend the program installed, and puts its presenter back.
class AlertTest : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::clearAlertAnswers();
        m_saved = platform::setAlertPresenter(nullptr);
    }
    void TearDown() override { platform::setAlertPresenter(std::move(m_saved)); }

    std::unique_ptr<platform::AlertPresenter> m_saved;
};

TEST_F(AlertTest, HeadlessAlertsAnswerFromTheQueueThenTheDefault)
{
    platform::clearAlertAnswers();
    platform::pushAlertAnswer(platform::AlertOther);
    platform::pushAlertAnswer(platform::AlertAlternate);
    platform::AlertRequest r{platform::String(u"T"), platform::String(u"50% of %s"), platform::String(u"Go"),
                             platform::String(u"Stop"), platform::String()};
    testing::internal::CaptureStderr();
    int before = platform::alertCount();
    EXPECT_EQ(platform::runAlert(r), platform::AlertOther);
    EXPECT_EQ(platform::runAlert(r), platform::AlertAlternate);
    EXPECT_EQ(platform::runAlert(r), platform::AlertDefault);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform::alertCount(), before + 3);
    EXPECT_NE(err.find("[alert] T: 50% of %s [Go / Stop]"), std::string::npos);
    EXPECT_EQ(platform::lastAlert().message.utf8(), "50% of %s");
}

// Escape (or the alert window's close button) answers with the alert's Cancel, whichever button that
// is; an alert without one takes no notice, and the next answer answers it.
TEST_F(AlertTest, EscapeAnswersTheAlertsCancel)
{
    using platform::String;
    const auto alert = [](const char16_t* alternate, const char16_t* other, int cancel)
    {
        platform::AlertRequest request{String(u"T"), String(u"m"), String(u"Save"), String(alternate),
                                       String(other)};
        request.cancelAnswer = cancel;
        return request;
    };
    const struct
    {
        const char* what;
        platform::AlertRequest request;
        int escape;
    } rows[] = {
        {"Save / Don't Save / Cancel", alert(u"Don't Save", u"Cancel", platform::AlertOther),
         platform::AlertOther},
        {"the default is Cancel", alert(u"Save Anyway", u"", platform::AlertDefault), platform::AlertDefault},
        {"none named: the alternate", alert(u"Stop", u"", platform::AlertError), platform::AlertAlternate},
        {"none named, a lone button", alert(u"", u"", platform::AlertError), platform::AlertDefault},
        {"none named, no alternate", alert(u"", u"Replace", platform::AlertError), platform::AlertDefault},
        {"a Cancel without its button", alert(u"", u"", platform::AlertOther), platform::AlertDefault},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        platform::clearAlertAnswers();
        platform::pushAlertAnswer(platform::AlertEscape);
        // Passed over when there is no Cancel: the next answer (here the default button) answers.
        platform::pushAlertAnswer(platform::AlertDefault);
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::runAlert(row.request), row.escape);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(platform::alertCancelAnswer(alert(u"", u"Replace", platform::AlertError)),
              platform::AlertError);
    EXPECT_EQ(platform::alertCancelAnswer(alert(u"", u"", platform::AlertOther)), platform::AlertError);

    // A sheet hears the same.
    platform::clearAlertAnswers();
    platform::pushAlertAnswer(platform::AlertEscape);
    std::vector<int> heard;
    testing::internal::CaptureStderr();
    platform::runAlertSheet(nullptr, rows[0].request, [&heard](int answer) { heard.push_back(answer); });
    platform::RunLoop::main().runUntilIdle();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard, std::vector<int>{platform::AlertOther});
    platform::RunLoop::main().reset();
}

struct FixedPresenter : platform::AlertPresenter
{
    explicit FixedPresenter(int* shown) : shown(shown) {}
    int run(const platform::AlertRequest&) override
    {
        ++*shown;
        return platform::AlertOther;
    }
    int* shown;
};

TEST_F(AlertTest, AnInstalledPresenterTakesOverButQueuedAnswersComeFirst)
{
    platform::clearAlertAnswers();
    int shown = 0;
    platform::setAlertPresenter(std::make_unique<FixedPresenter>(&shown));
    EXPECT_EQ(platform::runAlert({}), platform::AlertOther);
    EXPECT_EQ(shown, 1);
    // A queued answer is taken before any panel shows, so tests run the same under a display.
    platform::pushAlertAnswer(platform::AlertAlternate);
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::runAlert({}), platform::AlertAlternate);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, 1);
    platform::setAlertPresenter(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::runAlert({}), platform::AlertDefault);
    testing::internal::GetCapturedStderr();
}

TEST_F(AlertTest, SheetsAnswerLaterFromTheRunLoop)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.reset();
    platform::clearAlertAnswers();
    platform::pushAlertAnswer(platform::AlertAlternate);
    const platform::AlertRequest request{platform::String(u"Print Warning"), platform::String(u"m"),
                                         platform::String(u"Continue"), platform::String(u"Cancel"),
                                         platform::String(u"Document Setup")};
    std::vector<int> heard;
    testing::internal::CaptureStderr();
    const int before = platform::alertCount();
    platform::runAlertSheet(nullptr, request, [&](int code) { heard.push_back(code); });
    platform::runAlertSheet(nullptr, request, [&](int code) { heard.push_back(code); });
    EXPECT_TRUE(heard.empty()); // never from within the call
    // Heard in a modal session's mode too.
    loop.runUntilIdle(platform::kModalPanelRunLoopMode);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard, (std::vector<int>{platform::AlertAlternate, platform::AlertDefault}));
    EXPECT_EQ(platform::alertCount(), before + 2);
    EXPECT_EQ(platform::lastAlert().otherButton.utf8(), "Document Setup");

    // A presenter without sheets of its own shows the modal alert when the loop is idle.
    int shown = 0;
    platform::setAlertPresenter(std::make_unique<FixedPresenter>(&shown));
    platform::runAlertSheet(nullptr, request, [&](int code) { heard.push_back(code); });
    EXPECT_EQ(shown, 0);
    // Replaced before the loop ran: the presenter of the moment shows it, no freed one.
    platform::setAlertPresenter(std::make_unique<FixedPresenter>(&shown));
    loop.runUntilIdle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(heard.back(), platform::AlertOther);
    platform::setAlertPresenter(nullptr);
    loop.reset();
}

} // namespace
