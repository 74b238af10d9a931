/*
 * Checks how a web view passes a followed link to its policy delegate and which address it then
 * reports as its main frame's. The delegate writes down the address it is asked about and calls
 * the listener only when built to do so, so one loop covers no delegate, one that ignores the link
 * and one that uses it. The address is compared rather than any page content.
 */
#include "platform/views/webview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/window.h"

namespace
{

class Policy : public platform::WebPolicyDelegate
{
public:
    explicit Policy(bool use) : m_bUse(use) {}
    void decidePolicyForNewWindowAction(platform::WebView&, const std::string& url,
                                        platform::PolicyDecisionListener& listener) override
    {
        asked.push_back(url);
        if (m_bUse)
            listener.use();
    }
    std::vector<std::string> asked;

private:
    bool m_bUse;
};

TEST(WebViewTest, FollowedLinksLoadWhenThePolicyUsesThem)
{
    // In a window, so that a display backend gives the view its browser.
    platform::Window window({100, 100, 300, 200}, platform::kTitledWindowMask);
    auto owned = std::make_unique<platform::WebView>(platform::Rect{0, 0, 300, 200});
    platform::WebView* view = owned.get();
    window.setContentView(std::move(owned));
    window.orderFront(nullptr);
    const std::string page = "file://" + std::filesystem::absolute(std::filesystem::path(KV_TEST_DATA) /
                                                                   "platform" / "webview_page.html")
                                             .string();
    view->loadURL(page);
    EXPECT_EQ(view->mainFrameURL(), page);

    struct Case
    {
        const char* name;
        int policy; // -1: no delegate, 0: ignores, 1: uses
        bool loads;
    };
    for (const Case& c : {Case{"no delegate", -1, true}, Case{"ignored", 0, false}, Case{"used", 1, true}})
    {
        SCOPED_TRACE(c.name);
        Policy policy(c.policy == 1);
        view->setPolicyDelegate(c.policy < 0 ? nullptr : &policy);
        // Each case starts from the page again; otherwise the ignored case would find the second
        // address that the case before it left behind.
        view->loadURL(page);
        view->followLink("file:///nowhere/second.html");
        EXPECT_EQ(view->mainFrameURL(), c.loads ? "file:///nowhere/second.html" : page);
        if (c.policy >= 0)
        {
            EXPECT_EQ(policy.asked, std::vector<std::string>{"file:///nowhere/second.html"});
        }
        // The delegate is a local of this iteration, so the view must drop its pointer before the
        // next one.
        view->setPolicyDelegate(nullptr);
    }
    // A page of the network is recorded, never fetched.
    view->loadURL("http://example.com/");
    EXPECT_EQ(view->mainFrameURL(), "http://example.com/");
}

} // namespace
