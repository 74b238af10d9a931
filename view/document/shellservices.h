// The application shell's services that tools and views call: the status panes of the model window
// (pane 0 the prompt, 1 the label of the measurements box, 2 the measurements box), whether the box
// accepts typed values, the cursor of the active view, the overlay rectangle of a zoom window, the
// default context menu and the debug menu switch. Headless they only keep their state; the window
// controller shows it.
#pragma once

#include <optional>

#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "platform/geometry.h"

class ISketchView;
namespace platform
{
class Cursor;
class Window;
} // namespace platform

struct ShellState
{
    CString m_panes[3];
    // Set by every pane change that asked for an update.
    int m_paneUpdates = 0;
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
// An id of 0, or one without a string, empties the pane.
void SetStatusPaneId(int pane, UINT nID, bool bUpdate, ISketchView* pView);
void SetStatusPaneText(int pane, const CString& text, bool bUpdate, ISketchView* pView);

bool IsVCBEditable();
// Turning typing off resumes the current shortcut manager's single-key shortcuts.
void SetVCBEditable(bool bEditable);

// The cursor of a cursor id from the application's cursors.
platform::Cursor* LoadCursor(UINT nID);
// Applies the cursor to the active view; false for none.
bool SetViewCursor(platform::Cursor* pCursor);

// The application has no context menu of its own: it declines.
bool DefaultContextMenu(UINT flags, int x, int y);
bool IsDebugMenuDisplayed();

void BeginSelectionRectangle(ISketchView* pView, int x, int y);
void UpdateSelectionRectangle(int x, int y, bool bDashed);
void EndSelectionRectangle();

// Where a floating window moved near the visible frame's edges goes: onto a left or right edge
// between 0.5 and 6 points away (the right one wins), and with its top onto the visible top when
// it is 0.5 to 6 points below it. Never onto the bottom, never down from above the top. Nothing
// when no edge snaps. Single precision, as the window side measures.
std::optional<platform::Point> SnappedWindowOrigin(const platform::Rect& frame,
                                                   const platform::Rect& visibleFrame);
// Moves the window so, against its screen's visible frame, and saves the frame under its autosave
// name when it has one. Nothing for a window on no screen.
void SnapWindowToScreenEdges(platform::Window& window);
