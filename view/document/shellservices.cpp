#include "view/document/shellservices.h"

#include <cmath>

#include "platform/cursor.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "view/basecursors.h"
#include "view/commands/shortcutmanager.h"

ShellState& GetShellState()
{
    static ShellState s_state;
    return s_state;
}

void ClearStatusPanes()
{
    SetStatusPaneText(0, CString(), false, nullptr);
    SetStatusPaneText(1, CString(), false, nullptr);
    SetStatusPaneText(2, CString(), true, nullptr);
}

void SetStatusPaneId(int pane, UINT nID, bool bUpdate, ISketchView* pView)
{
    CString text;
    if (nID != 0)
        text.LoadString(nID);
    SetStatusPaneText(pane, text, bUpdate, pView);
}

void SetStatusPaneText(int pane, const CString& text, bool bUpdate, ISketchView* pView)
{
    if (pane < 0 || pane > 2)
        return;
    ShellState& state = GetShellState();
    state.m_panes[pane] = text;
    if (bUpdate)
        ++state.m_paneUpdates;
}

bool IsVCBEditable()
{
    return GetShellState().m_bVCBEditable;
}

void SetVCBEditable(bool bEditable)
{
    GetShellState().m_bVCBEditable = bEditable;
    // Keyboard shortcuts: with typing over, the single keys a typed value suspended work again.
    if (!bEditable)
    {
        if (CBaseShortcutManager* pShortcuts = GetCurrentShortcutManager())
            pShortcuts->EnableKeyShortcuts(true);
    }
}

platform::Cursor* LoadCursor(UINT nID)
{
    return AfxGetCursors().GetCursor(nID);
}

bool SetViewCursor(platform::Cursor* pCursor)
{
    if (pCursor == nullptr)
        return false;
    GetShellState().m_pViewCursor = pCursor;
    pCursor->set();
    return true;
}

bool DefaultContextMenu(UINT flags, int x, int y)
{
    return false;
}

bool IsDebugMenuDisplayed()
{
    return GetShellState().m_bDebugMenu;
}

void BeginSelectionRectangle(ISketchView* pView, int x, int y)
{
    ShellState& state = GetShellState();
    state.m_bSelectionRectangle = true;
    state.m_selectionAnchor = POINT{x, y};
    state.m_selectionCorner = POINT{x, y};
    state.m_bSelectionDashed = false;
}

void UpdateSelectionRectangle(int x, int y, bool bDashed)
{
    ShellState& state = GetShellState();
    state.m_selectionCorner = POINT{x, y};
    state.m_bSelectionDashed = bDashed;
}

void EndSelectionRectangle()
{
    GetShellState().m_bSelectionRectangle = false;
}

std::optional<platform::Point> SnappedWindowOrigin(const platform::Rect& frame,
                                                   const platform::Rect& visibleFrame)
{
    constexpr float kReach = 6.0f;
    constexpr float kAlready = 0.5f;
    const float x = static_cast<float>(frame.x);
    const float y = static_cast<float>(frame.y);
    const float width = static_cast<float>(frame.width);
    const float height = static_cast<float>(frame.height);
    const float vx = static_cast<float>(visibleFrame.x);
    const float vy = static_cast<float>(visibleFrame.y);
    const float vwidth = static_cast<float>(visibleFrame.width);
    const float vheight = static_cast<float>(visibleFrame.height);

    float newX = x;
    float newY = y;
    bool bSnapped = false;
    const float left = std::fabs(x - vx);
    if (left < kReach && left > kAlready)
    {
        newX = vx;
        bSnapped = true;
    }
    const float right = std::fabs((x + width) - (vx + vwidth));
    if (right < kReach && right > kAlready)
    {
        newX = vx + vwidth - width;
        bSnapped = true;
    }
    const float top = y + height;
    const float visibleTop = vy + vheight;
    if (top > visibleTop - kReach && top < visibleTop - kAlready)
    {
        newY = y + (visibleTop - top);
        bSnapped = true;
    }
    if (!bSnapped)
        return std::nullopt;
    return platform::Point{newX, newY};
}

void SnapWindowToScreenEdges(platform::Window& window)
{
    const platform::Screen* pScreen = window.screen();
    if (pScreen == nullptr)
        return;
    const std::optional<platform::Point> origin =
        SnappedWindowOrigin(window.frame(), pScreen->visibleFrame());
    if (!origin)
        return;
    window.setFrameOrigin(*origin);
    if (!window.frameAutosaveName().empty())
        window.saveFrameUsingName(window.frameAutosaveName());
}
