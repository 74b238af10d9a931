/*
 * Records a page's address before handing it to the peer, so it is known without one, and loads a
 * followed link only when the listener ends up used.
 */
#include "platform/views/webview.h"

#include "platform/application/backend.h"

namespace platform
{

int WebView::peerKind() const
{
    return kWebViewPeer;
}

void WebView::loadURL(const std::string& url)
{
    m_url = url;
    if (ViewPeer* p = peer())
        p->loadURL(url);
}

void WebView::followLink(const std::string& url)
{
    PolicyDecisionListener listener;
    if (m_pPolicyDelegate == nullptr)
        listener.use();
    else
        m_pPolicyDelegate->decidePolicyForNewWindowAction(*this, url, listener);
    if (listener.used())
        loadURL(url);
}

} // namespace platform
