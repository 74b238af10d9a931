/*
 * Keeps the shell's state in one process-wide record and passes changes on to whatever displays
 * them. The status pane, typing and selection functions record the new value first and then call
 * the view host or the shared selection window, so the record holds even when nothing is on
 * screen. Typing permission is the exception in where it lives: a current tool manager takes
 * precedence over the record. The rest stands apart from that state: window snapping, rectangle
 * arithmetic, two lazily loaded name tables and a scan of the model's top-level entities.
 */
#include "view/document/shellservices.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "foundation/cexception.h"
#include "foundation/lengthformatter.h"
#include "model/components/component.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/entity.h"
#include "model/entity/entityset.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelhost.h"
#include "platform/base/bundle.h"

#include "platform/views/cursor.h"
#include "platform/views/screen.h"
#include "platform/views/selectionwindow.h"
#include "platform/views/window.h"
#include "view/basecursors.h"
#include "view/commands/shortcutmanager.h"
#include "view/toolmanager.h"
#include "view/viewhost.h"

ShellState& GetShellState()
{
    // Constructed on the first call, so code that runs during static initialisation elsewhere also
    // gets a finished object.
    static ShellState s_state;
    return s_state;
}

void ClearStatusPanes()
{
    // Only the last of the three calls asks for an update, so clearing raises the update counter
    // by one instead of three.
    SetStatusPaneText(0, CString(), false, nullptr);
    SetStatusPaneText(1, CString(), false, nullptr);
    SetStatusPaneText(2, CString(), true, nullptr);
}

void SetStatusPaneId(int pane, UINT nID, bool bUpdate, ISketchView* pView)
{
    CString text;
    // The order of the test matters: an id of 0 skips the lookup and leaves the text empty, while
    // an id such as 1234 with no string falls through to the text "1234".
    if (nID != 0 && !text.LoadString(nID))
        text.Format(u"%u", nID);
    SetStatusPaneText(pane, text, bUpdate, pView);
}

void SetStatusPaneText(int pane, const CString& text, bool bUpdate, ISketchView* pView)
{
    // Guards the three-element array; any other pane is dropped before the state or the host is
    // touched.
    if (pane < 0 || pane > 2)
        return;
    ShellState& state = GetShellState();
    state.m_panes[pane] = text;
    if (bUpdate)
        ++state.m_paneUpdates;
    // The host is called even without an update request and receives the flag, so it can tell the
    // two cases apart.
    GetViewHost().SetStatusPane(pane, text, bUpdate, pView);
}

bool IsVCBEditable()
{
    if (const CToolManager* pTools = CToolManager::GetCurrent())
        return pTools->GetVCBEditable();
    return GetShellState().m_bVCBEditable;
}

void SetVCBEditable(bool bEditable)
{
    // Writes to the same place IsVCBEditable reads from. A value stored while no document is
    // current is not carried into a tool manager that becomes current later.
    if (CToolManager* pTools = CToolManager::GetCurrent())
        pTools->SetVCBEditableState(bEditable);
    else
        GetShellState().m_bVCBEditable = bEditable;
    GetViewHost().SetVCBEditable(bEditable);
    // Keyboard shortcuts: with typing over, the single keys a typed value suspended work again.
    if (!bEditable)
    {
        // Only the resuming half is done here; allowing typing leaves the shortcuts as they are.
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
    // Passing null leaves the previously recorded cursor in place.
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
    return GetModelHost().IsDebugMenuDisplayed();
}

platform::View* ResolvePlatformView(ISketchView* pView)
{
    return pView != nullptr ? GetViewHost().PlatformViewOf(pView) : nullptr;
}

void BeginSelectionRect(ISketchView* pView, int x, int y)
{
    if (pView == nullptr)
        return;
    ShellState& state = GetShellState();
    state.m_bSelectionRectangle = true;
    // Anchor and corner start equal, so the rectangle has no extent until the first update moves
    // the corner; the anchor stays put from then on.
    state.m_selectionAnchor = POINT{x, y};
    state.m_selectionCorner = POINT{x, y};
    state.m_bSelectionDashed = false;
    platform::View* pPlatformView = ResolvePlatformView(pView);
    if (pPlatformView != nullptr)
        platform::SelectionWindowController::shared().beginSelection(pPlatformView, x, y);
}

void UpdateSelectionRect(int x, int y, bool bDashed)
{
    ShellState& state = GetShellState();
    if (!state.m_bSelectionRectangle)
        return;
    state.m_selectionCorner = POINT{x, y};
    state.m_bSelectionDashed = bDashed;
    platform::SelectionWindowController::shared().updateRect(x, y, bDashed);
}

void EndSelectionRect()
{
    // Anchor and corner are left as they were, so the last rectangle can still be read from the
    // state after the end.
    GetShellState().m_bSelectionRectangle = false;
    platform::SelectionWindowController::shared().endSelection();
}

std::optional<platform::Point> SnappedWindowOrigin(const platform::Rect& frame,
                                                   const platform::Rect& visibleFrame)
{
    constexpr float kReach = 6.0f;
    // Keeps a window that already sits on an edge from being moved, and its frame saved, again:
    // 0.3 points off counts as there. Both limits are exclusive, so a distance of exactly 0.5 or 6
    // does not snap.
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
    // Tested after the left edge and overwrites its result. In a visible frame from 0 to 1000, a
    // window at x 4 with width 992 is 4 points from both edges: the left test gives 0, then this
    // one gives 1000 - 992 = 8.
    if (right < kReach && right > kAlready)
    {
        newX = vx + vwidth - width;
        bSnapped = true;
    }
    const float top = y + height;
    const float visibleTop = vy + vheight;
    // y grows upwards, so the top is y plus height. With a visible top of 800, a window at y 296
    // and height 500 has its top at 796, between 794 and 799.5, and moves to y 300.
    if (top > visibleTop - kReach && top < visibleTop - kAlready)
    {
        newY = y + (visibleTop - top);
        bSnapped = true;
    }
    if (!bSnapped)
        return std::nullopt;
    // An axis that did not snap returns its own coordinate, so the caller can set both at once.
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
    // The move must come before the save, which would otherwise record the frame from before the
    // snap.
    window.setFrameOrigin(*origin);
    if (!window.frameAutosaveName().empty())
        window.saveFrameUsingName(window.frameAutosaveName());
}

// ---- rectangles

namespace
{

const char kShellSource[] = "view/shellservices";

bool IsRectEmpty(const RECT& rect)
{
    // Inverted rectangles count as empty too: left 5 with right 3 is as empty as left 5 with right
    // 5.
    return !(rect.left < rect.right && rect.top < rect.bottom);
}

} // namespace

BOOL SetRect(RECT* pRect, int left, int top, int right, int bottom)
{
    if (pRect == nullptr)
    {
        AfxAssertFailedLine(kShellSource, __LINE__, "rect");
        return FALSE;
    }
    *pRect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* pRect)
{
    return SetRect(pRect, 0, 0, 0, 0);
}

BOOL UnionRect(RECT* pDestination, const RECT* pA, const RECT* pB)
{
    if (pDestination == nullptr)
    {
        AfxAssertFailedLine(kShellSource, __LINE__, "rect");
        return FALSE;
    }
    // A null source is treated like an empty one, without an assertion; only the destination must
    // exist. Both answers are taken before anything is written, so the destination may be one of
    // the sources. {0, 0, 10, 10} and {5, 5, 20, 8} give {0, 0, 20, 10}.
    const bool bA = pA != nullptr && !IsRectEmpty(*pA);
    const bool bB = pB != nullptr && !IsRectEmpty(*pB);
    if (bA && bB)
    {
        *pDestination = RECT{std::min(pA->left, pB->left), std::min(pA->top, pB->top),
                             std::max(pA->right, pB->right), std::max(pA->bottom, pB->bottom)};
        return TRUE;
    }
    if (bA || bB)
    {
        *pDestination = bA ? *pA : *pB;
        return TRUE;
    }
    SetRectEmpty(pDestination);
    return FALSE;
}

// ---- answers and hooks

BOOL ShowToolTipsInView()
{
    return TRUE;
}

BOOL DefaultToolMessage(UINT, WPARAM, LPARAM)
{
    return FALSE;
}

CString GetEmptyString()
{
    return CString();
}

void StrokeImageHook() {}

void FontMetricsHook() {}

void PageListChangedHook(BOOL) {}

void FormatLengthText(CString& text, double length)
{
    text = CLengthFormatter(-1, 0).Format(length);
}

void SetStatusPaneFromTextInput(int pane, const CString& text, bool, ISketchView* pView)
{
    if (pane < 0 || pane > 2)
        return;
    ShellState& state = GetShellState();
    state.m_panes[pane] = text;
    // Counted unconditionally, since the caller's update flag is ignored here.
    ++state.m_paneUpdates;
    GetViewHost().SetStatusPaneFromTextInput(pane, text, pView);
}

// ---- string tables

namespace
{

// Returns a reference so that loading and resetting work on the same object. No value means not
// loaded yet, which differs from a loaded table without entries.
std::optional<StringTable>& ComponentsTable()
{
    static std::optional<StringTable> table;
    return table;
}

std::optional<StringTable>& StylesTable()
{
    static std::optional<StringTable> table;
    return table;
}

// Reads the resource "<name>.strings" once it is there; nothing is kept while it is missing.
const StringTable* LoadStringTable(std::optional<StringTable>& table, const char* name)
{
    if (table)
        return &*table;
    const std::filesystem::path path = platform::Bundle::main().pathForResource(name, "strings");
    if (path.empty())
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read that broke off is not cached, so a partial table is never handed out.
    if (in.bad())
        return nullptr;
    StringTable parsed;
    for (const auto& [key, value] : platform::parseStringTable(bytes))
        parsed[CString(key)] = CString(value);
    // Stored only once complete. The pointer returned refers into this optional, and later calls
    // return it without looking at the file again.
    table = std::move(parsed);
    return &*table;
}

} // namespace

const StringTable* GetComponentsStringTable()
{
    return LoadStringTable(ComponentsTable(), "Components");
}

const StringTable* GetStylesStringTable()
{
    return LoadStringTable(StylesTable(), "Styles");
}

void ResetStringTables()
{
    // Destroys the maps, so pointers obtained earlier from either getter must not be used
    // afterwards.
    ComponentsTable().reset();
    StylesTable().reset();
}

// ---- the model's content

BOOL ModelHasNonSnapshotContent(CKorvantaModel* pModel)
{
    if (pModel == nullptr || pModel->GetRootComponent() == nullptr)
        return FALSE;
    IEntityContainer* pContainer = pModel->GetRootComponent()->GetContainer();
    if (pContainer == nullptr || pContainer->IsEmpty())
        return FALSE;
    // The iterator is owned here and freed on the early returns as well.
    std::unique_ptr<IEntityIterator> pIterator(pContainer->CreateIterator());
    CEntity* pEntity = nullptr;
    while (pIterator && pIterator->Next(pEntity))
    {
        CAttributeContainer* pAttributes = pEntity != nullptr ? pEntity->GetAttributeContainer() : nullptr;
        if (pAttributes == nullptr)
            return TRUE;
        // The result is null both when there is no such attribute and when it is of another type;
        // either way the entity counts as ordinary content.
        auto* pSource = dynamic_cast<CAttributeNamed*>(
            pAttributes->FindAttribute(KVR_AttributeNamed, CString(u"Source")));
        if (pSource == nullptr)
            return TRUE;
        bool bSnapshot = false;
        // A value that cannot be read as a bool counts like false. One unmarked entity settles the
        // answer, so the loop ends there and FALSE needs a full pass.
        if (!pSource->GetValue(CString(u"Orvinia Snapshot")).GetBool(bSnapshot) || !bSnapshot)
            return TRUE;
    }
    return FALSE;
}
