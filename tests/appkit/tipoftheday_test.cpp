/*
 * Runs the tip window against a scripted delegate and checks when it shows, which page it loads
 * and how its buttons, check box and links behave. The controller asks the delegate for a URL and
 * for whether neighbouring tips exist; paging moves the delegate first, then the page and the
 * buttons follow. Some tests use the shared instance and others a controller of their own. The
 * fixture replaces the program launcher and puts back global state afterwards, so that one test
 * does not disturb the next.
 */
#include "appkit/tipoftheday.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appkit/nib.h"
#include "kit_helpers.h"
#include "platform/application/workspace.h"
#include "platform/base/defaults.h"
#include "platform/views/button.h"
#include "platform/views/view.h"
#include "platform/views/webview.h"

namespace
{

using appkit::RKTipOfTheDay;
using appkit::TipAnswer;

// Tips "tip0.html" .. "tipN.html" in order.
class Tips : public appkit::RKTipOfTheDayDelegate
{
public:
    explicit Tips(int count) : m_count(count) {}
    TipAnswer getTipOfTheDay() override
    {
        return withoutURL ? TipAnswer::none()
                          : TipAnswer::text("file:///tips/tip" + std::to_string(current) + ".html");
    }
    bool nextTipOfTheDay() override
    {
        ++advanced;
        // Stops at the last tip while the call is still counted: with three tips current goes 0,
        // 1, 2, 2. advanced therefore tells how often the controller asked, not how far it got.
        current = std::min(current + 1, m_count - 1);
        return true;
    }
    bool previousTipOfTheDay() override
    {
        current = std::max(current - 1, 0);
        return true;
    }
    // The answers are words in mixed case, not booleans, so the buttons follow them only if the
    // controller ignores case.
    TipAnswer nextTipsExist() override { return TipAnswer::text(current + 1 < m_count ? "yes" : "NO"); }
    TipAnswer previousTipsExist() override { return TipAnswer::text(current > 0 ? "Yes" : "no"); }

    int current = 0;
    int advanced = 0;
    bool withoutURL = false;

private:
    int m_count;
};

class TipOfTheDayTest : public kittest::KitTest
{
protected:
    // Swaps the launcher for one that starts nothing and reports success. It notes the last
    // argument, where the URL is expected, or the program name if there are no arguments.
    void SetUp() override
    {
        KitTest::SetUp();
        m_previousLauncher = platform::Workspace::setLauncher(
            [this](const std::string& program, const std::vector<std::string>& arguments)
            {
                launched.push_back(arguments.empty() ? program : arguments.back());
                return true;
            });
    }
    // The launcher goes back first, because the replacement captures this fixture and must not
    // outlive it. The shared controller lasts beyond the test, so its window is closed and its
    // delegate dropped; the nib is registered again because a test may have removed or replaced
    // it.
    void TearDown() override
    {
        platform::Workspace::setLauncher(m_previousLauncher);
        if (RKTipOfTheDay::isSharedShown())
            RKTipOfTheDay::sharedInstance().close(nullptr);
        RKTipOfTheDay::sharedInstance().setDelegate(nullptr);
        appkit::registerTipOfTheDayNib();
        KitTest::TearDown();
    }
    std::vector<std::string> launched;

private:
    platform::Workspace::Launcher m_previousLauncher;
};

TEST_F(TipOfTheDayTest, TheStartUpPreferenceDecidesWhetherTipsShowAtLaunch)
{
    struct Case
    {
        const char* name;
        const char* stored; // null: never set
        bool atStartup;
        bool shown;
    };
    // With nothing stored the tips show. A stored NO holds them back at launch but not when the
    // user asks for them.
    const Case cases[] = {
        {"first launch", nullptr, true, true},
        {"turned off, at launch", "NO", true, false},
        {"turned off, on request", "NO", false, true},
        {"turned on", "YES", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& defaults = platform::UserDefaults::standard();
        if (c.stored)
            defaults.setString("ShowTipAtStartup", c.stored);
        else
            defaults.removeKey("ShowTipAtStartup");
        auto tips = std::make_shared<Tips>(3);
        RKTipOfTheDay::showWithDelegate(tips, c.atStartup);
        EXPECT_EQ(RKTipOfTheDay::isSharedShown(), c.shown);
        if (c.shown)
        {
            RKTipOfTheDay& shared = RKTipOfTheDay::sharedInstance();
            EXPECT_EQ(shared.delegate(), tips);
            EXPECT_EQ(shared.webView()->mainFrameURL(), "file:///tips/tip0.html");
            EXPECT_TRUE(shared.window()->isKeyWindow());
            EXPECT_EQ(shared.window()->level(), platform::kFloatingWindowLevel);
            // Closed here so that the next case starts with no shared window; otherwise
            // isSharedShown could be true from this one.
            shared.close(nullptr);
        }
        // Waking the nib stores nothing.
        EXPECT_EQ(defaults.hasKey("ShowTipAtStartup"), c.stored != nullptr);
    }
}

TEST_F(TipOfTheDayTest, OnlyAStringYesInAnyCaseCountsAsYes)
{
    struct Answers : appkit::RKTipOfTheDayDelegate
    {
        TipAnswer next, previous;
        TipAnswer nextTipsExist() override { return next; }
        TipAnswer previousTipsExist() override { return previous; }
    };
    struct Case
    {
        TipAnswer answer;
        bool yes;
    };
    // Case is ignored but the whole string must match, so "yes " with a trailing space is a no. An
    // answer that is not a string and a missing answer count as no as well.
    const Case cases[] = {
        {TipAnswer::text("yes"), true}, {TipAnswer::text("YES"), true},   {TipAnswer::text("yEs"), true},
        {TipAnswer::text("no"), false}, {TipAnswer::text("yes "), false}, {TipAnswer::other(), false},
        {TipAnswer::none(), false},
    };
    RKTipOfTheDay controller;
    EXPECT_FALSE(controller.nextTipsExist()); // no delegate
    auto answers = std::make_shared<Answers>();
    controller.setDelegate(answers);
    for (const Case& c : cases)
    {
        answers->next = c.answer;
        answers->previous = c.answer;
        EXPECT_EQ(controller.nextTipsExist(), c.yes)
            << (c.answer.string ? *c.answer.string : "(not a string)");
        EXPECT_EQ(controller.previousTipsExist(), c.yes);
    }
}

TEST_F(TipOfTheDayTest, PagingMovesTheDelegateAndTheButtonsFollow)
{
    RKTipOfTheDay controller;
    auto tips = std::make_shared<Tips>(3);
    controller.setDelegate(tips);
    controller.show();
    ASSERT_TRUE(controller.isShown());
    EXPECT_TRUE(controller.nextButton()->isEnabled());
    EXPECT_FALSE(controller.previousButton()->isEnabled());
    EXPECT_EQ(controller.startupCheckBox()->state(), 1);

    // From tip 0 of three, two steps reach tip 2, the last one. Next is then disabled and previous
    // enabled, the reverse of the state after show().
    controller.nextTip(nullptr);
    controller.nextTip(nullptr);
    EXPECT_EQ(controller.webView()->mainFrameURL(), "file:///tips/tip2.html");
    EXPECT_FALSE(controller.nextButton()->isEnabled());
    EXPECT_TRUE(controller.previousButton()->isEnabled());

    // Without a URL from the delegate the page stays.
    tips->withoutURL = true;
    // The delegate still steps back from 2 to 1; just the page fails to follow.
    controller.previousTip(nullptr);
    EXPECT_EQ(tips->current, 1);
    EXPECT_EQ(controller.webView()->mainFrameURL(), "file:///tips/tip2.html");
    tips->withoutURL = false;

    // Closing advances the delegate for the next showing, when there is a next tip.
    const int advanced = tips->advanced;
    // The close moves current from 1 to 2, so the next show() starts on tip 2 without any paging.
    controller.close(nullptr);
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(tips->advanced, advanced + 1);
    EXPECT_EQ(tips->current, 2);
    controller.show();
    EXPECT_EQ(controller.webView()->mainFrameURL(), "file:///tips/tip2.html");
    // Tip 2 is the last of three, so this close finds no next tip and the count stays one above
    // the saved value.
    controller.close(nullptr);
    EXPECT_EQ(tips->advanced, advanced + 1);

    // Without a delegate paging does nothing.
    controller.setDelegate(nullptr);
    controller.nextTip(nullptr);
    EXPECT_EQ(controller.webView()->mainFrameURL(), "file:///tips/tip2.html");
}

TEST_F(TipOfTheDayTest, TheCheckBoxStoresThePreference)
{
    RKTipOfTheDay controller;
    controller.show();
    platform::Button* box = controller.startupCheckBox();
    platform::Window* window = controller.window();
    const platform::Rect f = box->frame();
    // Five points inside the box. The frame is used as window coordinates without conversion, so
    // the click lands only while the box's parent shares the window's origin.
    const platform::Point p{f.x + 5, f.y + 5};
    // The box starts out checked: the first click stores no, the second stores yes again.
    // Preference and check mark must agree after each click.
    for (bool expected : {false, true})
    {
        window->sendEvent(
            platform::Event::mouseEvent(platform::Event::Type::LeftMouseDown, p, 0, 0, window, 1));
        window->sendEvent(
            platform::Event::mouseEvent(platform::Event::Type::LeftMouseUp, p, 0, 0, window, 1));
        EXPECT_TRUE(platform::UserDefaults::standard().hasKey("ShowTipAtStartup"));
        EXPECT_EQ(controller.showTipAtStartup(), expected);
        EXPECT_EQ(box->state(), expected ? 1 : 0);
    }
    controller.close(nullptr);
}

TEST_F(TipOfTheDayTest, WebLinksOpenInTheBrowserOthersInTheWindow)
{
    RKTipOfTheDay controller;
    controller.setDelegate(std::make_shared<Tips>(2));
    controller.show();
    platform::WebView* web = controller.webView();
    struct Case
    {
        std::string url;
        bool browser;
    };
    // The http and https schemes go to the launcher, in capitals too; a file URL or a relative
    // link stays in the window.
    const Case cases[] = {
        {"http://example.com/more", true},
        {"HTTP://example.com/caps", true},
        {"https://example.com/secure", true},
        {"file:///tips/tip1.html", false},
        {"tip1.html", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        launched.clear();
        // Every case starts from the same page, so a browser link can be seen to leave it
        // unchanged.
        web->loadURL("file:///tips/tip0.html");
        web->followLink(c.url);
        if (c.browser)
        {
            EXPECT_EQ(launched, std::vector<std::string>{c.url});
            EXPECT_EQ(web->mainFrameURL(), "file:///tips/tip0.html");
        }
        else
        {
            EXPECT_TRUE(launched.empty());
            // The link is reported just as it was given: "tip1.html" is not resolved against the
            // page before it.
            EXPECT_EQ(web->mainFrameURL(), c.url);
        }
    }
    controller.close(nullptr);
}

TEST_F(TipOfTheDayTest, AMissingOrBrokenNibIsLoggedAndNothingShows)
{
    {
        appkit::unregisterNib("TipOfTheDay");
        RKTipOfTheDay controller;
        controller.show();
        EXPECT_FALSE(controller.isShown());
        // Comparing the whole log also proves that nothing else was logged, which is why it is
        // cleared before the second half.
        EXPECT_EQ(log, std::vector<std::string>{"Could not load NIB file TipOfTheDay.nib\n"});
    }
    log.clear();
    {
        // This loader reports success but connects nothing, so loading passes and the missing web
        // view is what stops the window.
        appkit::registerNib("TipOfTheDay", [](platform::Object&) { return true; });
        RKTipOfTheDay controller;
        controller.show();
        EXPECT_FALSE(controller.isShown());
        EXPECT_EQ(log, std::vector<std::string>{"webView not found in NIB\n"});
    }
}

} // namespace
