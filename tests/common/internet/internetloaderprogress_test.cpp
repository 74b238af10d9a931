#include "common/internet/internetloaderprogress.h"

#include <gtest/gtest.h>

#include "foundation/strres.h"
#include "platform/application/alert.h"
#include "platform/views/button.h"
#include "platform/views/event.h"
#include "platform/views/progressindicator.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace
{

using namespace tavrel::internet;

class InternetLoaderProgressTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::clearAlertAnswers(); }
    void TearDown() override { platform::clearAlertAnswers(); }
};

TEST_F(InternetLoaderProgressTest, ThePanelShowsAtOnceFloatingAndCentredAtZero)
{
    InternetLoaderProgressController controller;
    platform::Panel* panel = controller.window();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->level(), platform::kFloatingWindowLevel);
    EXPECT_EQ(controller.progressBar()->doubleValue(), 0.0);
    EXPECT_FALSE(controller.progressBar()->isIndeterminate());
    EXPECT_EQ(controller.progressBar()->superview(), panel->contentView());
}

TEST_F(InternetLoaderProgressTest, PercentagesFillTheBarAndTheFieldAndHideThePanelAtTheEnd)
{
    InternetLoaderProgressController controller;
    tavrel::utils::IProgressCallback* callback = controller.progressCallback();
    EXPECT_EQ(callback, controller.progressCallback());
    callback->SetPercentDone(25.0);
    EXPECT_EQ(controller.progressBar()->doubleValue(), 25.0);
    EXPECT_EQ(controller.progressField()->stringValue().utf8(), "25");
    EXPECT_TRUE(controller.window()->isVisible());
    callback->SetStepPercent(3.0); // nothing
    callback->Step();
    callback->SetMessage(reinterpret_cast<const unsigned short*>(u"x"));
    EXPECT_EQ(controller.progressBar()->doubleValue(), 25.0);
    callback->SetPercentDone(100.0);
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(InternetLoaderProgressTest, NoToTheCancelQuestionKeepsThePanelAndYesCancels)
{
    InternetLoaderProgressController controller;
    tavrel::utils::IProgressCallback* callback = controller.progressCallback();
    const int before = platform::alertCount();

    platform::pushAlertAnswer(platform::AlertAlternate); // No
    controller.cancelDownload(nullptr);
    EXPECT_EQ(platform::alertCount(), before + 1);
    EXPECT_EQ(platform::lastAlert().message, LoadNSString(794));
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_FALSE(callback->IsCancelled());

    // The button's click reaches the same action.
    platform::pushAlertAnswer(platform::AlertDefault); // Yes
    platform::Button* button = controller.cancelButton();
    const platform::Point inside = button->convertPointToView({5.0, 5.0}, nullptr);
    button->mouseUp(platform::Event::mouseEvent(platform::Event::Type::LeftMouseUp, inside, 0, 0.0,
                                                controller.window(), 1));
    EXPECT_EQ(platform::alertCount(), before + 2);
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_TRUE(callback->IsCancelled());
}

} // namespace
