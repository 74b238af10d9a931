/*
 * Subscribes to selection changes and tool notifications for one document and answers the relevant
 * ones by syncing the font panel. Both callbacks filter first and then meet in Refresh, which
 * counts the call and keeps the state that SyncFontPanel returns.
 */
#include "app/documents/fonttracker.h"

#include "app/documents/fontpanelchanges.h"
#include "model/root/korvantamodel.h"
#include "view/document/basedoc.h"
#include "view/tool.h"
#include "view/toolmanager.h"
#include "view/viewnotifications.h"

namespace
{

constexpr UINT kTextToolId = 21405;

} // namespace

int SyncFontPanel(CBaseDoc* pDocument)
{
    if (CKvFont* pFont = GetSelectionFont(pDocument))
        platform::FontManager::shared().setSelectedFont(NSFontFromKvFont(pFont));
    return 0;
}

CFontTracker::CFontTracker(CBaseDoc* pDocument) : m_pDocument(pDocument)
{
    if (m_pDocument == nullptr)
        return;
    m_pDocument->GetModel()->GetSelectionSet().AddListener(this);
    CNotificationCenter::GetInstance()->AddObserver(notification::kTool, this);
}

// Undoes both subscriptions, the first through the document's model, so the tracker has to be
// destroyed while the document still lives.
CFontTracker::~CFontTracker()
{
    if (m_pDocument == nullptr)
        return;
    m_pDocument->GetModel()->GetSelectionSet().RemoveListener(this);
    CNotificationCenter::GetInstance()->RemoveObserver(this);
}

void CFontTracker::Refresh()
{
    ++m_refreshes;
    m_state = SyncFontPanel(m_pDocument);
}

void CFontTracker::OnSelectionChanged(CSelectionSet*, int, CEntity*)
{
    if (m_pDocument != nullptr && m_pDocument->GetModel() == CKorvantaModel::GetActiveModel())
        Refresh();
}

void CFontTracker::OnNotify(const char*, void* data)
{
    const auto* pRecord = static_cast<const ToolNotification*>(data);
    if (pRecord == nullptr || m_pDocument == nullptr)
        return;
    CTool* pTool = pRecord->m_pTool;
    if (pRecord->m_kind != ToolNotification::kActiveToolChanged || pTool == nullptr)
        return;
    // The notification centre is shared, so a tool that belongs to another document's manager is
    // dropped here.
    if (pTool->GetToolManager() != m_pDocument->GetToolManager())
        return;
    if (pTool->GetId() == kTextToolId || m_state == 1)
        Refresh();
}
