#include "view/textprovider.h"

#include <memory>

#include "foundation/notificationcenter.h"

namespace
{

std::unique_ptr<CTextProvider>& ProviderSlot()
{
    static std::unique_ptr<CTextProvider> s_pProvider;
    return s_pProvider;
}

// The provider before the current one: a new edit may start while the last one still posts its end.
std::unique_ptr<CTextProvider>& RetiredProviderSlot()
{
    static std::unique_ptr<CTextProvider> s_pProvider;
    return s_pProvider;
}

} // namespace

void CTextProvider::Start(ISketchView* pView, const tavrel::geometry::CPoint3d& point, int x, int y,
                          const CString& text, CKvFont* pFont, bool bTextEntity, int flag)
{
    m_pView = pView;
    m_point = point;
    m_x = x;
    m_y = y;
    m_text = text;
    m_pFont = pFont;
    m_bTextEntity = bTextEntity;
    m_flag = flag;
    m_bStarted = true;
}

void CTextProvider::End()
{
    m_bStarted = false;
    CNotificationCenter::GetInstance()->PostNotification("EndEditingNotificaiton", this);
}

void CTextProvider::Cancel()
{
    m_bStarted = false;
    CNotificationCenter::GetInstance()->PostNotification("CancelEditingNotificaiton", nullptr);
}

CTextProvider* CreateTextProvider()
{
    RetiredProviderSlot() = std::move(ProviderSlot());
    ProviderSlot() = std::make_unique<CTextProvider>();
    return ProviderSlot().get();
}

CTextProvider* GetCurrentTextProvider()
{
    return ProviderSlot().get();
}
