// The application shell's services that tools and views call: the status panes of the model window
// (pane 0 the prompt, 1 the label of the measurements box, 2 the measurements box), whether the box
// accepts typed values, the cursor of the active view, the overlay rectangle of a zoom window, the
// default context menu and the debug menu switch. Headless they only keep their state; the view's host
// (viewhost.h) shows it in the model windows.
#pragma once

#include <map>
#include <optional>

#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "platform/base/geometry.h"

class ISketchView;
namespace platform
{
class Cursor;
class View;
class Window;
} // namespace platform

struct ShellState
{
    CString m_panes[3];
    // Set by every pane change that asked for an update.
    int m_paneUpdates = 0;
    // Whether the measurements box takes typed values while no document is current (each document
    // keeps its own in its tool manager).
    bool m_bVCBEditable = false;
    platform::Cursor* m_pViewCursor = nullptr;
    bool m_bSelectionRectangle = false;
    POINT m_selectionAnchor = {0, 0};
    POINT m_selectionCorner = {0, 0};
    bool m_bSelectionDashed = false;
    bool m_bDebugMenu = false;

    // Everything back to the state of a new session.
    void Reset() { *this = ShellState(); }
};

// The one state of the process.
ShellState& GetShellState();

// Panes 0 and 1 without update, pane 2 with update.
void ClearStatusPanes();
// An id of 0 empties the pane; an id without a string shows its number.
void SetStatusPaneId(int pane, UINT nID, bool bUpdate, ISketchView* pView);
void SetStatusPaneText(int pane, const CString& text, bool bUpdate, ISketchView* pView);

// The current document's (its tool manager's) flag; without a current document, the state's.
bool IsVCBEditable();
// Turning typing off resumes the current shortcut manager's single-key shortcuts.
void SetVCBEditable(bool bEditable);

// The cursor of a cursor id from the application's cursors.
platform::Cursor* LoadCursor(UINT nID);
// Applies the cursor to the active view; false for none.
bool SetViewCursor(platform::Cursor* pCursor);

// The application has no context menu of its own: it declines.
bool DefaultContextMenu(UINT flags, int x, int y);
// The model asks it too, so the model's host answers both (model/root/modelhost.h): the application's
// debug menu, else the state's switch (the host the view's registration installs), else no.
bool IsDebugMenuDisplayed();

// The zoom window's rectangle over the view, in view pixels from the top left: kept in the state and
// shown by the shared selection window over the view's platform view. Nothing for a null view; an
// update while none runs changes nothing.
void BeginSelectionRect(ISketchView* pView, int x, int y);
void UpdateSelectionRect(int x, int y, bool bDashed);
void EndSelectionRect();
// The names the zoom-window tool knows them by.
inline void BeginSelectionRectangle(ISketchView* pView, int x, int y)
{
    BeginSelectionRect(pView, x, y);
}
inline void UpdateSelectionRectangle(int x, int y, bool bDashed)
{
    UpdateSelectionRect(x, y, bDashed);
}
inline void EndSelectionRectangle()
{
    EndSelectionRect();
}
// The platform view of a sketch view (the application's GL view), which the view's host finds; null
// for none, and then the rectangle is only kept in the state.
platform::View* ResolvePlatformView(ISketchView* pView);

// Where a floating window moved near the visible frame's edges goes: onto a left or right edge
// between 0.5 and 6 points away (the right one wins), and with its top onto the visible top when
// it is 0.5 to 6 points below it. Never onto the bottom, never down from above the top. Nothing
// when no edge snaps. Single precision, as the window side measures.
std::optional<platform::Point> SnappedWindowOrigin(const platform::Rect& frame,
                                                   const platform::Rect& visibleFrame);
// Moves the window so, against its screen's visible frame, and saves the frame under its autosave
// name when it has one. Nothing for a window on no screen.
void SnapWindowToScreenEdges(platform::Window& window);

// ---- rectangles of the window framework: left, top, right, bottom; empty unless left < right and
// top < bottom. A null rectangle is refused with the assertion line "rect".
BOOL SetRect(RECT* pRect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* pRect);
// Both non-empty: the smallest rectangle holding both; one: a copy of it; none: the destination
// empty and FALSE.
BOOL UnionRect(RECT* pDestination, const RECT* pA, const RECT* pB);

// ---- answers and hooks of the application shell
// Tools show their hints as tool tips in the view.
BOOL ShowToolTipsInView();
// An input event no tool handled is not the application's either.
BOOL DefaultToolMessage(UINT message, WPARAM wParam, LPARAM lParam);
CString GetEmptyString();
// Called at fixed points by the edge-style, font and scene code; the application does nothing there.
void StrokeImageHook();
void FontMetricsHook();
void PageListChangedHook(BOOL bChanged);
// The length in the current units with their own precision.
void FormatLengthText(CString& text, double length);
// Typed text in a pane: always with redisplay.
void SetStatusPaneFromTextInput(int pane, const CString& text, bool bUpdate, ISketchView* pView);

// ---- string tables of component and style names ("Components.strings", "Styles.strings" in the
// resources), read once each; null while missing or unreadable, so the next call tries again.
using StringTable = std::map<CString, CString>;
const StringTable* GetComponentsStringTable();
const StringTable* GetStylesStringTable();
// Forgets both tables (tests).
void ResetStringTables();

// ---- the model's content
class CKorvantaModel;
// False for no model, no root or an empty one, and when every top-level entity is a snapshot the
// globe viewer's import marked ("Source" dictionary, "Orvinia Snapshot" true).
BOOL ModelHasNonSnapshotContent(CKorvantaModel* pModel);
