/*
 * Checks where runAlert gets its answer: headless, from the queued answers in order and then the
 * default button; otherwise from the installed presenter. The queue, the alert count and the
 * presenter outlive a single test, so the tests clear, compare or restore them.
 */
#include "platform/alert.h"

#include <gtest/gtest.h>

namespace {

TEST(AlertTest, HeadlessAlertsAnswerFromTheQueueThenTheDefault)
{
    platform::clearAlertAnswers();
    platform::pushAlertAnswer(platform::AlertOther);
    platform::pushAlertAnswer(platform::AlertAlternate);
    platform::AlertRequest r{platform::String(u"T"), platform::String(u"50% of %s"), platform::String(u"Go"),
                             platform::String(u"Stop"), platform::String()};
    testing::internal::CaptureStderr();
    // Alerts run earlier in the process count too, so only the increase is checked.
    int before = platform::alertCount();
    EXPECT_EQ(platform::runAlert(r), platform::AlertOther);
    EXPECT_EQ(platform::runAlert(r), platform::AlertAlternate);
    EXPECT_EQ(platform::runAlert(r), platform::AlertDefault);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform::alertCount(), before + 3);
    // The empty third button is left out of the list, and the percent signs are printed as they
    // are, not read as a format.
    EXPECT_NE(err.find("[alert] T: 50% of %s [Go / Stop]"), std::string::npos);
    EXPECT_EQ(platform::lastAlert().message.utf8(), "50% of %s");
}

TEST(AlertTest, AnInstalledPresenterTakesOver)
{
    struct Fixed : platform::AlertPresenter {
        int run(const platform::AlertRequest&) override { return platform::AlertOther; }
    };
    platform::setAlertPresenter(std::make_unique<Fixed>());
    EXPECT_EQ(platform::runAlert({}), platform::AlertOther);
    platform::setAlertPresenter(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::runAlert({}), platform::AlertDefault);
    testing::internal::GetCapturedStderr();
}

} // namespace
