/*
 * Keeps one document's tools on a stack, with the top one mirrored in m_pActiveTool. View events
 * go to the active tool alone, while Forward carries model, transaction and selection events
 * through the whole stack from the bottom up. A tool that leaves the stack is deactivated and
 * queued, and DeleteTools deletes it once m_dispatchDepth is zero, so event handlers empty the
 * queue before they open a DispatchScope. A pop asked for during forwarding waits in m_bPopTool
 * and m_popId until m_nest is back at zero. One process-wide slot holds the current manager.
 */
#include "view/toolmanager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "model/options/renderingoptions.h"
#include "model/undo/undomanager.h"
#include "view/commands/shortcutmanager.h"
#include "view/document/shellservices.h"
#include "view/tool.h"
#include "view/viewnotifications.h"
#include "viewapi/isketchview.h"

namespace
{

constexpr const char* kToolManagerSource = "baseapp/toolmanager";

// Returns a reference, so one function serves both to read the slot and to set it. The slot owns
// nothing: a manager takes its own address out when it is destroyed.
CToolManager*& CurrentManagerSlot()
{
    static CToolManager* s_pCurrent = nullptr;
    return s_pCurrent;
}

// The class's own name as run-time type information gives it, without the namespaces around it and
// without the leading "C" of a class name.
std::string ToolClassName(const CTool& tool)
{
    int status = 0;
    // __cxa_demangle returns memory from malloc, so the deleter has to be std::free and not
    // delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(tool).name(), nullptr, nullptr, &status), std::free);
    // If demangling fails, the raw type name stands in, so the log line still has some text.
    std::string name = status == 0 && demangled ? demangled.get() : typeid(tool).name();
    // For example a::b::CLineTool is cut after the last "::" to CLineTool and then loses its C,
    // which gives LineTool.
    const size_t scope = name.rfind("::");
    if (scope != std::string::npos)
        name.erase(0, scope + 2);
    // The length test keeps a one-letter name from becoming empty.
    if (name.size() > 1 && name[0] == 'C')
        name.erase(0, 1);
    return name;
}

// Marks a call into a tool for the life of the scope.
class DispatchScope
{
public:
    // A count and not a flag: a tool may set off another event while it handles one, and the end
    // of the inner scope must not make the outer call look finished.
    explicit DispatchScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~DispatchScope() { --m_depth; }
    // A copy would lower the depth a second time, and DeleteTools could then run while a tool is
    // still being called.
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    int& m_depth;
};

// The record lives in this stack frame, so an observer has to copy what it needs before it
// returns. pTool is null when no tool is active.
void PostToolNotification(int kind, CTool* pTool)
{
    ToolNotification record{kind, pTool};
    CNotificationCenter::GetInstance()->PostNotification(notification::kTool, &record);
}

} // namespace

CToolManager::CToolManager()
    : m_pActiveTool(nullptr), m_bDown(false), m_bPopTool(false), m_popId(0), m_nest(0), m_pModel(nullptr)
{
}

CToolManager::~CToolManager()
{
    // Nothing runs in a tool of a manager that goes away: every tool is deleted now. It stops being the
    // current manager first, so that nobody told of the change hands it a new tool as it goes.
    m_dispatchDepth = 0;
    // The slot is written directly, so no kCurrentManagerChanged goes out here; observers still
    // hear kAllToolsPopped from Clear.
    if (CurrentManagerSlot() == this)
        CurrentManagerSlot() = nullptr;
    // Clear pops first and deletes second, so each tool gets its OnDeactivate before its
    // destructor.
    Clear();
}

// ---- current manager and queries

CToolManager* CToolManager::GetCurrent()
{
    return CurrentManagerSlot();
}

// Posts even if pManager is already current; only the shortcut reset depends on a real change. The
// slot is set first, so an observer that asks GetCurrent sees the new manager.
void CToolManager::SetCurrent(CToolManager* pManager)
{
    const bool bSwitch = CurrentManagerSlot() != pManager;
    CurrentManagerSlot() = pManager;
    // What was being typed belongs to the other document: its single-key shortcuts work again here.
    if (bSwitch)
    {
        if (CBaseShortcutManager* pShortcuts = GetCurrentShortcutManager())
            pShortcuts->EnableKeyShortcuts(true);
    }
    PostToolNotification(ToolNotification::kCurrentManagerChanged,
                         pManager != nullptr ? pManager->m_pActiveTool : nullptr);
}

// 0 means no active tool, so a tool pushed with id 0 cannot be told apart from none by this
// result.
UINT CToolManager::GetActiveToolId() const
{
    return m_pActiveTool != nullptr ? m_pActiveTool->GetId() : 0;
}

bool CToolManager::IsActiveTool(UINT id) const
{
    return m_pActiveTool != nullptr && m_pActiveTool->GetId() == id;
}

// Looks at suspended tools as well as the active one, and passes over the null entries that
// PushTool accepts.
bool CToolManager::HasToolWithId(UINT id) const
{
    for (CTool* pTool : m_toolStack)
    {
        if (pTool != nullptr && pTool->GetId() == id)
            return true;
    }
    return false;
}

UINT CToolManager::GetActiveToolId(const CToolManager* pManager)
{
    return pManager != nullptr ? pManager->GetActiveToolId() : 0;
}

bool CToolManager::IsActiveTool(const CToolManager* pManager, UINT id)
{
    return pManager != nullptr && pManager->IsActiveTool(id);
}

CTool* CToolManager::GetActiveTool(const CToolManager* pManager)
{
    return pManager != nullptr ? pManager->m_pActiveTool : nullptr;
}

// Observers are told first. The active tool is read again for the undo log, so if an observer
// changed it, the line names the new tool.
void CToolManager::NotifyToolChanged(int kind)
{
    PostToolNotification(kind, m_pActiveTool);
    if (g_pActiveUndoManager != nullptr && m_pActiveTool != nullptr)
    {
        CString line;
        line.Format(u"Tool(%s)\n", CString(ToolClassName(*m_pActiveTool).c_str()).GetString());
        g_pActiveUndoManager->LogText(line);
    }
}

void CToolManager::NotifyToolStateChanged()
{
    NotifyToolChanged(ToolNotification::kToolStateChanged);
}

// ---- the stack

void CToolManager::ClearStatus()
{
    // No current manager counts as permission too: that is the state while the current manager is
    // being destroyed.
    if (GetCurrent() == nullptr || GetCurrent() == this)
        ClearStatusPanes();
}

// Deletes the queued tools newest first. Inside a DispatchScope it does nothing, since the tool
// whose method is running may be in the queue; a later call at depth zero deletes them.
void CToolManager::DeleteTools()
{
    if (m_dispatchDepth > 0)
        return;
    // Taken out first: a destructor may reach the manager again.
    std::vector<CTool*> tools;
    // A tool queued by one of these destructors lands in the now empty member list and waits for
    // the next call, so the loop's own vector does not change under it.
    tools.swap(m_deletedTools);
    for (auto it = tools.rbegin(); it != tools.rend(); ++it)
        delete *it;
}

// Puts pTool on top and activates it. With no active tool there is nobody to refuse and the test
// is skipped. A null pTool is stacked like any other and leaves no tool active until it is popped.
bool CToolManager::PushTool(CTool* pTool, UINT id, bool bReplace)
{
    CTool* pActive = m_pActiveTool;
    if (pActive != nullptr)
    {
        // There are two grounds for refusal: the active tool does not let itself be suspended, or
        // an undo operation is open and the new tool is one that can be suspended.
        const bool bRefused =
            !pActive->CanSuspend(pTool, id, bReplace) ||
            (g_pActiveUndoManager != nullptr && g_pActiveUndoManager->GetCurrentOperation() != nullptr &&
             pTool != nullptr && pTool->CanBeSuspended());
        if (bRefused)
        {
            if (pTool != nullptr)
                m_deletedTools.push_back(pTool);
            return false;
        }
        // bReplace alone is not enough. On a stack of two, a tool of the same family takes the top
        // place and the depth stays 2; a tool of another family is suspended below and the depth
        // becomes 3.
        if (bReplace && pActive->IsSameToolFamily(pTool))
        {
            pActive->OnDeactivate();
            m_deletedTools.push_back(pActive);
            m_toolStack.pop_back();
        }
        else
            pActive->OnSuspend();
    }
    ClearStatus();
    m_toolStack.push_back(pTool);
    m_pActiveTool = pTool;
    if (pTool != nullptr)
    {
        // Manager and id are set before OnActivate, so the tool can already use both there.
        pTool->SetToolManager(this);
        pTool->SetId(id);
        pTool->OnActivate();
    }
    NotifyToolChanged(ToolNotification::kActiveToolChanged);
    return true;
}

// Removes the top tool and resumes the one below. An empty stack gives false and no notification.
bool CToolManager::PopTool()
{
    DeleteTools();
    ClearStatus();
    if (m_toolStack.empty())
        return false;
    // The entry goes before OnDeactivate runs, while m_pActiveTool still names the leaving tool.
    // For a null entry this is all there is to remove.
    m_toolStack.pop_back();
    if (m_pActiveTool != nullptr)
    {
        m_pActiveTool->OnDeactivate();
        m_deletedTools.push_back(m_pActiveTool);
    }
    m_pActiveTool = m_toolStack.empty() ? nullptr : m_toolStack.back();
    if (m_pActiveTool != nullptr)
    {
        m_pActiveTool->SetToolManager(this);
        m_pActiveTool->OnResume();
    }
    NotifyToolChanged(ToolNotification::kActiveToolChanged);
    return true;
}

// Pops until the tool with this id is on top, then resumes it, even if it was on top already. With
// ids 3, 5 and 9 on the stack, asking for 7 queues all three and returns false. One notification
// covers the whole walk.
bool CToolManager::PopToTool(UINT id)
{
    DeleteTools();
    ClearStatus();
    if (m_toolStack.empty())
        return false;
    for (;;)
    {
        // Reached when the stack has run out, or at a null entry, which ends the walk with the
        // tools below it still stacked.
        if (m_pActiveTool == nullptr)
        {
            NotifyToolChanged(ToolNotification::kActiveToolChanged);
            return false;
        }
        if (m_pActiveTool->GetId() == id)
        {
            m_pActiveTool->SetToolManager(this);
            m_pActiveTool->OnResume();
            NotifyToolChanged(ToolNotification::kActiveToolChanged);
            return true;
        }
        CTool* pLeaving = m_pActiveTool;
        m_toolStack.pop_back();
        pLeaving->OnDeactivate();
        m_deletedTools.push_back(pLeaving);
        m_pActiveTool = m_toolStack.empty() ? nullptr : m_toolStack.back();
    }
}

// Swaps the top tool in place: the tools below are neither resumed nor suspended, and the old tool
// is not asked through CanSuspend.
bool CToolManager::ReplaceTool(CTool* pTool, UINT id)
{
    if (m_pActiveTool == nullptr || m_toolStack.empty())
    {
        // Owned all the same: it waits for the next event to be deleted.
        if (pTool != nullptr)
            m_deletedTools.push_back(pTool);
        return false;
    }
    ClearStatus();
    const UINT oldId = m_pActiveTool->GetId();
    m_pActiveTool->OnDeactivate();
    m_deletedTools.push_back(m_pActiveTool);
    m_toolStack.back() = pTool;
    m_pActiveTool = pTool;
    if (pTool != nullptr)
    {
        pTool->SetToolManager(this);
        // An id of 0 keeps the old one: a tool that replaces tool 7 with id 0 becomes tool 7.
        pTool->SetId(id != 0 ? id : oldId);
        pTool->OnActivate();
    }
    NotifyToolChanged(ToolNotification::kActiveToolChanged);
    return true;
}

// Starts over with a single tool. The old ones go without a notification, so observers hear only
// of the change that PushTool posts. They stay queued until the deletion list is next emptied.
bool CToolManager::SelectTool(CTool* pTool, UINT id)
{
    DeleteTools();
    PopAllTools(false, nullptr);
    return PushTool(pTool, id, true);
}

// Empties the stack from the top down and resumes nothing on the way. A given pView is set on each
// tool before OnDeactivate, and the view is cleared afterwards because the tool may still wait in
// the queue for a while.
void CToolManager::PopAllTools(bool bNotify, ISketchView* pView)
{
    ClearStatus();
    if (m_pActiveTool != nullptr)
    {
        if (pView != nullptr)
            m_pActiveTool->SetView(pView);
        m_pActiveTool->ClearVCBValue();
        // Cleared before the loop, so a query made from a tool's OnDeactivate finds no active
        // tool.
        m_pActiveTool = nullptr;
    }
    while (!m_toolStack.empty())
    {
        CTool* pTool = m_toolStack.back();
        m_toolStack.pop_back();
        if (pTool == nullptr)
            continue;
        if (pView != nullptr)
            pTool->SetView(pView);
        pTool->OnDeactivate();
        pTool->SetView(nullptr);
        m_deletedTools.push_back(pTool);
    }
    m_nest = 0;
    // A pop that is still waiting is used up on the empty stack; left pending, it would take away
    // a tool pushed later.
    if (m_bPopTool)
        RunDeferredPop();
    if (bNotify)
        NotifyToolChanged(ToolNotification::kAllToolsPopped);
}

void CToolManager::Clear()
{
    PopAllTools(true, nullptr);
    DeleteTools();
}

// Outside Forward the pop happens at once. During Forward it waits, and a second request
// overwrites the first, so the last popId counts.
void CToolManager::RequestPop(UINT popId)
{
    m_bPopTool = true;
    m_popId = popId;
    RunDeferredPop();
}

void CToolManager::RunDeferredPop()
{
    if (!m_bPopTool || m_nest != 0)
        return;
    // Lowered first, because the pops below call into tools and observers, and a nested run would
    // otherwise pop again.
    m_bPopTool = false;
    if (m_popId != 0)
    {
        // With ids 3, 5 and 9 and m_popId 5, this removes 9 and resumes 5; the PopTool after it
        // removes 5 and resumes 3.
        PopToTool(m_popId);
        m_popId = 0;
    }
    PopTool();
}

// ---- forwarding of model, transaction and selection events

template <typename Call> void CToolManager::Forward(Call call)
{
    if (m_toolStack.empty())
        return;
    // The two counters differ: m_dispatchDepth holds back deletion during view events too, while
    // m_nest counts forwarded events and holds back requested pops.
    DispatchScope scope(m_dispatchDepth);
    if (++m_nest < 0)
        AfxAssertFailedLine(kToolManagerSource, 282, "m_nest >= 0");
    // By index: a tool may push or pop while it hears the event.
    for (size_t i = 0; i < m_toolStack.size(); ++i)
    {
        if (CTool* pTool = m_toolStack[i])
            call(pTool);
    }
    if (--m_nest < 0)
        AfxAssertFailedLine(kToolManagerSource, 290, "m_nest >= 0");
    // Still inside the scope, so a tool popped here is queued and not deleted under a caller
    // further up.
    RunDeferredPop();
}

void CToolManager::OnTransactionBegin(int kind, UINT nIDName)
{
    Forward([&](CTool* pTool) { pTool->OnTransactionBegin(kind, nIDName); });
}

void CToolManager::OnTransactionEnd(int kind, UINT nIDName, UINT flags)
{
    // The tool hears just the kind; nIDName and flags stop here.
    Forward([&](CTool* pTool) { pTool->OnTransactionEnd(kind); });
}

void CToolManager::OnEntityChanged(CEntity* pEntity)
{
    Forward([&](CTool* pTool) { pTool->OnEntityEvent(1, pEntity); });
}

void CToolManager::OnEntityErased(CEntity* pEntity)
{
    Forward([&](CTool* pTool) { pTool->OnEntityEvent(2, pEntity); });
}

// Goes to the active tool alone, unlike the forwarded events, and does the same whether a record
// opened or closed.
void CToolManager::OnUndoRecordEvent(CKorvantaModel* pModel, CComponentInstance* pInstance, bool bOpened)
{
    if (m_pActiveTool != nullptr)
        m_pActiveTool->SetVCBEnabled(false);
}

void CToolManager::OnModelEvent(CKorvantaModel* pModel)
{
    Forward([&](CTool* pTool) { pTool->OnEntityEvent(5, nullptr); });
}

void CToolManager::OnSelectionChanged(CSelectionSet* pSet, int code, CEntity* pEntity)
{
    Forward([&](CTool* pTool) { pTool->OnSelectionChange(pSet, code, pEntity); });
}

// ---- events of the views

template <typename Call> void CToolManager::Dispatch(UINT flags, ISketchView* pView, Call call)
{
    // Must come before the scope: once the depth is above zero, DeleteTools returns without doing
    // anything.
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    if (CTool* pTool = Target(flags, pView))
        call(pTool);
}

CTool* CToolManager::Target(UINT flags, ISketchView* pView)
{
    if (m_pActiveTool == nullptr || pView == nullptr)
        return nullptr;
    m_pActiveTool->SetFlags(flags);
    m_pActiveTool->SetView(pView);
    return m_pActiveTool;
}

// True means a menu took the event, and the button handlers then keep the press from the tool.
bool CToolManager::TryContextMenu(UINT flags, int x, int y, ISketchView* pView)
{
    if (m_pActiveTool != nullptr && m_pActiveTool->OnContextMenu(flags, x, y, pView))
        return true;
    return DefaultContextMenu(flags, x, y);
}

void CToolManager::OnLButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    // Set before the menu is tried, so after a press taken by a menu the release still reaches the
    // tool.
    m_bDown = true;
    if ((flags & kToolControl) != 0 && TryContextMenu(flags, x, y, pView))
        return;
    if (CTool* pTool = Target(flags, pView))
        pTool->OnLButtonDown(flags, x, y, pView);
}

void CToolManager::OnLButtonUp(UINT flags, int x, int y, ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    // A release whose press did not come through OnLButtonDown, such as one that began in another
    // window, is not passed on.
    if (m_bDown)
    {
        if (CTool* pTool = Target(flags, pView))
            pTool->OnLButtonUp(flags, x, y, pView);
    }
    m_bDown = false;
}

void CToolManager::OnLButtonDblClk(UINT flags, int x, int y, ISketchView* pView)
{
    Dispatch(flags, pView, [&](CTool* pTool) { pTool->OnLButtonDblClk(flags, x, y, pView); });
}

void CToolManager::OnRButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    if (TryContextMenu(flags, x, y, pView))
        return;
    if (CTool* pTool = Target(flags, pView))
        pTool->OnRButtonDown(flags, x, y, pView);
}

void CToolManager::OnRButtonUp(UINT flags, int x, int y, ISketchView* pView)
{
    Dispatch(flags, pView, [&](CTool* pTool) { pTool->OnRButtonUp(flags, x, y, pView); });
}

void CToolManager::OnRButtonDblClk(UINT flags, int x, int y, ISketchView* pView)
{
    Dispatch(flags, pView, [&](CTool* pTool) { pTool->OnRButtonDblClk(flags, x, y, pView); });
}

void CToolManager::OnMButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    Dispatch(flags, pView, [&](CTool* pTool) { pTool->OnMButtonDown(flags, x, y, pView); });
}

void CToolManager::OnMButtonUp(UINT flags, int x, int y, ISketchView* pView)
{
    Dispatch(flags, pView, [&](CTool* pTool) { pTool->OnMButtonUp(flags, x, y, pView); });
}

void CToolManager::OnMButtonDblClk(UINT flags, int x, int y, ISketchView* pView)
{
    Dispatch(flags, pView, [&](CTool* pTool) { pTool->OnMButtonDblClk(flags, x, y, pView); });
}

void CToolManager::OnMouseMove(UINT flags, int x, int y, ISketchView* pView)
{
    // Without a press seen here the left button bit is removed, so the tool takes the move as a
    // plain one and not as a drag.
    if (!m_bDown)
        flags &= ~static_cast<UINT>(kToolLeftButton);
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    if (CTool* pTool = Target(flags, pView))
        pTool->OnMouseMove(flags, x, y, pView);
}

// There are no flags in this event, so Target is not used and the tool keeps the flags of its last
// one.
void CToolManager::OnMouseEnter(ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    if (m_pActiveTool == nullptr || pView == nullptr)
        return;
    m_pActiveTool->SetView(pView);
    m_pActiveTool->OnMouseEnter(pView);
}

void CToolManager::OnMouseLeave(ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    if (m_pActiveTool == nullptr || pView == nullptr)
        return;
    m_pActiveTool->SetView(pView);
    m_pActiveTool->OnMouseLeave(pView);
}

bool CToolManager::OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    CTool* pTool = Target(flags, pView);
    return pTool != nullptr && pTool->OnKeyDown(key, repeatCount, flags, pView);
}

bool CToolManager::OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    CTool* pTool = Target(flags, pView);
    return pTool != nullptr && pTool->OnKeyUp(key, repeatCount, flags, pView);
}

// Unlike in Target, a null view does not drop the event: the tool works on with the view it
// already has.
void CToolManager::OnUserText(const CString& text, ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    if (m_pActiveTool == nullptr)
        return;
    if (pView != nullptr)
        m_pActiveTool->SetView(pView);
    m_pActiveTool->OnUserText(text);
}

void CToolManager::OnReturnKey(ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    if (m_pActiveTool == nullptr)
        return;
    if (pView != nullptr)
        m_pActiveTool->SetView(pView);
    m_pActiveTool->OnReturnKey();
}

void CToolManager::OnTimer()
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    if (m_pActiveTool != nullptr)
        m_pActiveTool->OnTimer();
}

bool CToolManager::OnContextMenu(UINT flags, int x, int y, ISketchView* pView)
{
    return TryContextMenu(flags, x, y, pView);
}

void CToolManager::CancelActiveTool(int reason, ISketchView* pView)
{
    DeleteTools();
    DispatchScope scope(m_dispatchDepth);
    CTool* pTool = m_pActiveTool;
    if (pTool == nullptr)
        return;
    if (pView != nullptr)
        pTool->SetView(pView);
    pTool->OnCancel(reason);
    // OnCancel may have changed the stack itself. Popping then would take off the wrong tool, so
    // the pop needs the same tool to be still on top. Calling pTool here relies on the scope,
    // which holds back its deletion.
    if (reason == 0 && m_pActiveTool == pTool && pTool->ShouldPopOnCancel())
        PopTool();
}

bool CToolManager::UpdateCursor()
{
    return m_pActiveTool != nullptr && m_pActiveTool->UpdateCursor();
}

void CToolManager::Draw(ISketchView* pView)
{
    if (m_pActiveTool == nullptr || pView == nullptr || pView->IsThumbnailView())
        return;
    // In feedback state 1 a tool is drawn only if it has feedback to show.
    if (pView->GetFeedbackState() == 1 && !m_pActiveTool->HasFeedback())
        return;
    m_pActiveTool->Draw(pView);
}

void CToolManager::DrawFeedback(ISketchView* pView)
{
    if (m_pActiveTool != nullptr)
        m_pActiveTool->DrawFeedback(pView);
}

bool CToolManager::UseFastFeedback()
{
    return m_pActiveTool != nullptr && m_pActiveTool->UseFastFeedback();
}

// ---- the frame's calls

void CToolManager::DrawActiveTool(CToolManager* pManager, ISketchView* pView)
{
    // No tool draws into the item buffer.
    if (pManager == nullptr || pView == nullptr || pView->SkipsToolDrawing() ||
        pView->GetDrawMode() == kDrawItemBuffer)
        return;
    pManager->Draw(pView);
}

void CToolManager::DrawActiveToolFeedback(CToolManager* pManager, ISketchView* pView)
{
    if (pManager != nullptr)
        pManager->DrawFeedback(pView);
}

bool CToolManager::ActiveToolUsesFastFeedback(CToolManager* pManager)
{
    return pManager != nullptr && pManager->UseFastFeedback();
}
