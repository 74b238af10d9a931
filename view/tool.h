// CTool: the base of every interactive tool. The document's tool manager hands a tool the mouse, key
// and typed-value events of a view; the tool draws its feedback, shows hints and tool tips, sets its
// cursor, and hears when it becomes active, is suspended under another tool, resumes or goes away.
// Every operation has a default, so a tool overrides only what it needs. Beside the protocol the base
// carries the in-place edit of a text or dimension label, the measurements box switch and the drawing
// of feedback straight into the front buffer.
//
// CEditString: the typed-value text of the measurements box, the characters the user types before
// they go to the active tool as one string. The view holds one.
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "foundation/notificationcenter.h"
#include "geometry/boundingbox.h"
#include "geometry/point3d.h"
#include "view/document/kvrtimercallback.h"

class CDimension;
class CEntity;
class CComponent;
class CKorvantaModel;
class CSelectionSet;
class CText;
class CToolManager;
class CUndoManager;
class ISketchView;
namespace platform
{
class Cursor;
}

// Mouse flags a tool receives: the modifier mask of the event with the buttons held.
enum : UINT
{
    kToolLeftButton = 0x2,
    kToolRightButton = 0x8,
    kToolShift = 0x20000,
    kToolControl = 0x40000,
    kToolOption = 0x80000,
    kToolCommand = 0x100000,
    kToolMiddleButton = 0x2000000
};

// Key codes a tool receives: the platform's function-key characters.
enum : UINT
{
    kKeyUpArrow = 0xF700,
    kKeyDownArrow = 0xF701,
    kKeyLeftArrow = 0xF702,
    kKeyRightArrow = 0xF703,
    kKeyForwardDelete = 0xF728,
    kKeyHome = 0xF729,
    kKeyEnd = 0xF72B,
    kKeyBackspace = 127
};

// What a tool's feedback covers on screen, gathered for the view's extents.
class CScreenExtents
{
public:
    void AddRect(int left, int top, int right, int bottom);
    // The projection of the segment between two model points.
    void AddSegment(ISketchView* pView, const tavrel::geometry::CPoint3d& p1,
                    const tavrel::geometry::CPoint3d& p2);
    const tavrel::geometry::CBoundingBox2d& GetBox() const { return m_box; }

private:
    tavrel::geometry::CBoundingBox2d m_box;
};

class CTool : public IObserver, public CKvrTimerCallback
{
public:
    CTool();
    ~CTool() override;

    // ---- IObserver: ends or cancels an in-place label edit
    void OnNotify(const char* name, void* data) override;

    // ---- events; x and y are view pixels, y growing downwards
    virtual void OnLButtonDown(UINT flags, int x, int y, ISketchView* pView) {}
    virtual void OnLButtonUp(UINT flags, int x, int y, ISketchView* pView) {}
    virtual void OnLButtonDblClk(UINT flags, int x, int y, ISketchView* pView) {}
    virtual void OnRButtonDown(UINT flags, int x, int y, ISketchView* pView) {}
    virtual void OnRButtonUp(UINT flags, int x, int y, ISketchView* pView) {}
    virtual void OnRButtonDblClk(UINT flags, int x, int y, ISketchView* pView) {}
    virtual void OnMButtonDown(UINT flags, int x, int y, ISketchView* pView) {}
    virtual void OnMButtonUp(UINT flags, int x, int y, ISketchView* pView) {}
    virtual void OnMButtonDblClk(UINT flags, int x, int y, ISketchView* pView) {}
    virtual void OnMouseMove(UINT flags, int x, int y, ISketchView* pView) {}
    virtual bool HandlesMiddleButton() { return false; }
    virtual void OnMouseEnter(ISketchView* pView) {}
    virtual void OnMouseLeave(ISketchView* pView);
    virtual bool OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView* pView) { return false; }
    virtual bool OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView* pView) { return false; }
    // True when a cursor was applied; else the caller resets the view's cursor.
    virtual bool UpdateCursor();
    virtual void OnUserText(const CString& text) {}
    virtual void SetInferenceDistance(double distance);
    virtual double GetInferenceDistance();
    virtual void OnCancel(int reason);
    virtual void OnReturnKey() {}
    virtual bool ShouldPopOnCancel() { return false; }
    // kind 1 changed, 2 erased, 5 a model event (entity null).
    virtual void OnEntityEvent(int kind, CEntity* pEntity) {}
    virtual void OnTransactionBegin(int kind, UINT nIDName) {}
    virtual void OnTransactionEnd(int kind) {}
    // As the selection set sends it.
    virtual void OnSelectionChange(CSelectionSet* pSet, int code, CEntity* pEntity) {}

    // ---- life on the tool stack
    virtual void OnActivate();
    virtual void OnDeactivate();
    // Asked of the active tool before another is pushed over it.
    virtual bool CanSuspend(CTool* pNewTool, UINT id, bool bReplace) { return true; }
    virtual void OnSuspend();
    virtual void OnResume();
    virtual int GetRequiredLOD();
    // Asked of a tool pushed while an undoable operation is open: true refuses the push.
    virtual bool CanBeSuspended() { return true; }
    // The other tool replaces this one instead of suspending it.
    virtual bool IsSameToolFamily(CTool* pOther) { return false; }

    // ---- feedback
    virtual bool HasFeedback() { return false; }
    virtual void Draw(ISketchView* pView) {}
    virtual bool SupportsFastFeedback() { return false; }
    // Draws the tool straight into the front buffer over the presented frame.
    virtual void DrawFeedback(ISketchView* pView);
    virtual void EraseFeedback();
    virtual bool UseFastFeedback();
    // Null means the tool's view.
    virtual void UpdateFeedback(ISketchView* pView);
    virtual void CheckViewSpeed();
    virtual void AddScreenExtents(ISketchView* pView, CScreenExtents& extents) {}
    virtual int GetState() { return 0; }
    virtual bool OnContextMenu(UINT flags, int x, int y, ISketchView* pView) { return false; }
    // The empty box: the feedback reaches nowhere.
    virtual tavrel::geometry::CBoundingBox3d GetExtents();
    virtual void EditText(CText* pText, ISketchView* pView, int flag);
    virtual void EditDimensionText(CDimension* pDimension, ISketchView* pView, int flag);
    void OnTimer() override {}
    virtual CString GetIdText();

    // ---- services for tools
    ISketchView* GetView();
    CToolManager* GetToolManager();
    CKorvantaModel* GetModel();
    CUndoManager* GetUndoManager();
    CComponent* GetActiveRoot();
    void UpdateFeedback();
    bool SetCursor(UINT cursorId);
    void SetVCBEnabled(bool bEnabled);
    void SetVCBValue(const CString& text);
    void ClearVCBValue();
    bool IsVCBEditable();
    void SetStatusPaneId(int pane, UINT nID, bool bUpdate);
    void SetStatusPaneText(int pane, const CString& text, bool bUpdate);

    // Hints (tip kind 3), error tips (kind 0) and ordinary tips (kind 1, or 2 with the flag).
    void ShowHint(UINT nID);
    void ShowHint(const CString& text);
    void ShowHintAt(int x, int y, UINT nID);
    void HideHint();
    void ShowToolTip(const CString& text);
    void ShowToolTip(UINT nID);
    void ShowToolTip(const CString& text, bool bFlag);
    void ShowToolTip(UINT nID, bool bFlag);
    void ShowToolTipAt(int x, int y, const CString& text);
    void ShowToolTipAt(int x, int y, UINT nID);
    void ShowToolTipAt(int x, int y, const CString& text, bool bFlag);
    void ShowToolTipAt(int x, int y, UINT nID, bool bFlag);
    void HideToolTip();

    // Written by the tool manager.
    UINT GetId() const { return m_id; }
    void SetId(UINT id) { m_id = id; }
    void SetToolManager(CToolManager* pManager) { m_pToolManager = pManager; }
    void SetView(ISketchView* pView) { m_pView = pView; }
    ISketchView* GetOwnView() const { return m_pView; }
    void SetFlags(UINT flags) { m_flags = flags; }
    UINT GetFlags() const { return m_flags; }

    UINT GetCursorId() const { return m_cursorId; }
    UINT GetShownCursorId() const { return m_shownCursorId; }
    bool IsFeedbackDrawn() const { return m_bFeedbackDrawn; }
    bool IsEditingText() const { return m_bEditingText; }
    bool IsSlowView() const { return m_bSlowView; }

    // The inference distance the whole application shares.
    static double s_inferenceDistance;

protected:
    // Shows (or, without text, hides) a tip of the kind, at the point when one is given.
    void ShowTip(const CString& text, int kind, const POINT* pAt);
    void ShowTip(UINT nID, int kind, const POINT* pAt);
    // Hands the shared inference distance to the finder of the tool's view, through the view's host:
    // the finder belongs to the layer above (viewhost.h).
    void PassInferenceDistanceToFinder();

    UINT m_cursorId;
    UINT m_shownCursorId;
    platform::Cursor* m_hCursor;
    UINT m_id;
    bool m_bVCBWasEditable;
    CToolManager* m_pToolManager;
    ISketchView* m_pView;
    UINT m_flags;
    bool m_bFeedbackDrawn;
    CText* m_pEditText;
    CDimension* m_pEditDimension;
    bool m_bEditingText;
    bool m_bSlowView;
};

class CEditString
{
public:
    CEditString();
    // The text, caret at its end.
    explicit CEditString(const CString& text);
    CEditString& operator=(const CString& text);

    void Clear();
    // Refuses characters below 32; otherwise inserts before the caret and moves it on.
    bool InsertChar(TCHAR ch, int repeatCount, int flags);
    // Caret keys and deletions; true when the text changed.
    bool HandleKey(UINT key, int repeatCount, int flags);
    // The name the window view uses for the same keys.
    bool HandleEditKey(UINT key, int repeatCount, int flags) { return HandleKey(key, repeatCount, flags); }

    const CString& GetText() const { return m_text; }
    int GetPosition() const { return m_position; }
    bool IsInsertMode() const { return m_bInsert; }
    bool IsEmpty() const { return m_text.IsEmpty(); }

private:
    CString m_text;
    int m_position;
    bool m_bInsert;
};
