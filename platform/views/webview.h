// A view that shows a web page. With a display its peer is a rich-text browser of the page (local
// HTML files, links followed by a click); headless the view only records what it was asked to load.
// A followed link goes to the policy delegate first, which uses it (the page loads here) or ignores it.
#pragma once

#include <string>

#include "platform/views/view.h"

namespace platform
{

class WebView;

// The answer to a policy question; the one not given is "ignore".
class PolicyDecisionListener
{
public:
    void use() { m_bUse = true; }
    void ignore() { m_bUse = false; }
    bool used() const { return m_bUse; }

private:
    bool m_bUse = false;
};

class WebPolicyDelegate
{
public:
    virtual ~WebPolicyDelegate() = default;
    // A link that would open a new window: the listener hears use or nothing.
    virtual void decidePolicyForNewWindowAction(WebView& view, const std::string& url,
                                                PolicyDecisionListener& listener) = 0;
};

class WebView : public View
{
public:
    using View::View;
    int peerKind() const override;

    // The page the view shows (or would show, headless).
    const std::string& mainFrameURL() const { return m_url; }
    void loadURL(const std::string& url);
    WebPolicyDelegate* policyDelegate() const { return m_pPolicyDelegate; }
    void setPolicyDelegate(WebPolicyDelegate* delegate) { m_pPolicyDelegate = delegate; }
    // The user followed a link: without a delegate, or when the delegate uses it, the page loads here.
    void followLink(const std::string& url);

private:
    std::string m_url;
    WebPolicyDelegate* m_pPolicyDelegate = nullptr;
};

} // namespace platform
