// CToolManager: the per-document stack of tools. It decides which tool is active, pushes a tool over
// another or replaces it, pops tools, passes the events of the document's views to the active tool,
// forwards model, transaction and selection events to every tool on the stack, and announces each
// change of the active tool with "Tool Notification". One manager at a time is the current one.
//
// A tool is never deleted while it may be on the call stack: a tool that leaves the stack (or is
// refused) waits in the deletion list, which the next dispatched event, pop or select empties.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/CString.h"
#include "model/entity/dbtalker.h"
#include "model/entity/selectionset.h"

class CKorvantaModel;
class CTool;
class ISketchView;

// The data of "Tool Notification"; it lives only while the notification is posted.
struct ToolNotification
{
    enum : std::int32_t
    {
        kActiveToolChanged = 0,
        kCurrentManagerChanged = 1,
        kAllToolsPopped = 2,
        kToolStateChanged = 3
    };
    std::int32_t m_kind;
    CTool* m_pTool;
};

class CToolManager : public CDBListener, public ISSListener
{
public:
    CToolManager();
    ~CToolManager() override;
    CToolManager(const CToolManager&) = delete;
    CToolManager& operator=(const CToolManager&) = delete;

    // ---- model, transaction and selection events, forwarded to every tool
    void OnTransactionBegin(int kind, UINT nIDName) override;
    void OnTransactionEnd(int kind, UINT nIDName, UINT flags) override;
    void OnEntityChanged(CEntity* pEntity) override;
    void OnEntityErased(CEntity* pEntity) override;
    void OnUndoRecordEvent(CKorvantaModel* pModel, CComponentInstance* pInstance, bool bOpened) override;
    void OnModelEvent(CKorvantaModel* pModel) override;
    void OnSelectionChanged(CSelectionSet* pSet, int code, CEntity* pEntity) override;

    // ---- the stack; the manager owns every tool handed to it, also a refused one
    bool PushTool(CTool* pTool, UINT id, bool bReplace);
    bool PopTool();
    bool PopToTool(UINT id);
    bool ReplaceTool(CTool* pTool, UINT id);
    bool SelectTool(CTool* pTool, UINT id);
    void PopAllTools(bool bNotify, ISketchView* pView);
    void Clear();
    // Asks for a pop that waits until no event is being forwarded; id 0 pops only the top, another
    // pops down to that tool and it too.
    void RequestPop(UINT popId);
    void RunDeferredPop();

    // ---- queries
    static CToolManager* GetCurrent();
    // Makes the manager current (null: none) and posts kind 1 with its active tool.
    static void SetCurrent(CToolManager* pManager);
    CTool* GetActiveTool() const { return m_pActiveTool; }
    UINT GetActiveToolId() const;
    bool IsActiveTool(UINT id) const;
    bool HasToolWithId(UINT id) const;
    int GetStackDepth() const { return static_cast<int>(m_toolStack.size()); }
    int GetDeletedCount() const { return static_cast<int>(m_deletedTools.size()); }
    CKorvantaModel* GetModel() const { return m_pModel; }
    void SetModel(CKorvantaModel* pModel) { m_pModel = pModel; }
    void NotifyToolChanged(int kind);
    void NotifyToolStateChanged();
    // Whether this document's measurements box takes typed values: each document keeps its own, so
    // a switch of windows brings the other document's tool its own box (the shell services read
    // the current manager's).
    bool GetVCBEditable() const { return m_bVCBEditable; }
    void SetVCBEditableState(bool bEditable) { m_bVCBEditable = bEditable; }

    // Null-safe forms for callers that may have no document.
    static UINT GetActiveToolId(const CToolManager* pManager);
    static bool IsActiveTool(const CToolManager* pManager, UINT id);
    static CTool* GetActiveTool(const CToolManager* pManager);

    // ---- events of the views
    void OnLButtonDown(UINT flags, int x, int y, ISketchView* pView);
    void OnLButtonUp(UINT flags, int x, int y, ISketchView* pView);
    void OnLButtonDblClk(UINT flags, int x, int y, ISketchView* pView);
    void OnRButtonDown(UINT flags, int x, int y, ISketchView* pView);
    void OnRButtonUp(UINT flags, int x, int y, ISketchView* pView);
    void OnRButtonDblClk(UINT flags, int x, int y, ISketchView* pView);
    void OnMButtonDown(UINT flags, int x, int y, ISketchView* pView);
    void OnMButtonUp(UINT flags, int x, int y, ISketchView* pView);
    void OnMButtonDblClk(UINT flags, int x, int y, ISketchView* pView);
    void OnMouseMove(UINT flags, int x, int y, ISketchView* pView);
    void OnMouseEnter(ISketchView* pView);
    void OnMouseLeave(ISketchView* pView);
    bool OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView* pView);
    bool OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView* pView);
    void OnUserText(const CString& text, ISketchView* pView);
    void OnReturnKey(ISketchView* pView);
    void OnTimer();
    bool OnContextMenu(UINT flags, int x, int y, ISketchView* pView);
    void CancelActiveTool(int reason, ISketchView* pView);
    bool UpdateCursor();
    void Draw(ISketchView* pView);
    void DrawFeedback(ISketchView* pView);
    bool UseFastFeedback();

    // The frame's calls, null-safe: the tool draws itself into the frame, or over the presented frame.
    static void DrawActiveTool(CToolManager* pManager, ISketchView* pView);
    static void DrawActiveToolFeedback(CToolManager* pManager, ISketchView* pView);
    static bool ActiveToolUsesFastFeedback(CToolManager* pManager);

private:
    void DeleteTools();
    // The status bar is the current document's: a manager of a document behind (or one closing
    // after another took its place) leaves it alone.
    void ClearStatus();
    // The active tool, told the view and flags of its event; null without a tool or a view.
    CTool* Target(UINT flags, ISketchView* pView);
    // The active tool's context menu, else the application's.
    bool TryContextMenu(UINT flags, int x, int y, ISketchView* pView);
    template <typename Call> void Forward(Call call);
    // Empties the deletion list, then calls the active tool as Target finds it.
    template <typename Call> void Dispatch(UINT flags, ISketchView* pView, Call call);

    // Depth of calls into tools; tools that left the stack are deleted only outside them, since the
    // tool that made them leave may still be running.
    int m_dispatchDepth = 0;
    std::vector<CTool*> m_toolStack;
    CTool* m_pActiveTool;
    std::vector<CTool*> m_deletedTools;
    bool m_bDown;
    bool m_bPopTool;
    UINT m_popId;
    int m_nest;
    CKorvantaModel* m_pModel;
    bool m_bVCBEditable = false;
};
