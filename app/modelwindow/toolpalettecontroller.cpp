/*
 * Builds one floating palette of camera tool buttons on first request, holds it behind a single
 * static pointer, and keeps its buttons in step with the active tool and the current shortcuts.
 * sharedToolPaletteController creates the controller and runs init, which loads the nib; the nib's
 * builder hands the panel back through setWindow, and windowDidLoad then lays it out. After that,
 * a tool change relights the cells and a shortcut change rewrites the tool tips. Showing and
 * closing write a visibility flag to the profile, which restore reads. While the code itself
 * places the window, m_bIgnoreMoves holds back the snapping to screen edges.
 */
#include "app/modelwindow/toolpalettecontroller.h"

#include <algorithm>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/preferences/macshortcutmanager.h"
#include "appkit/nib.h"
#include "foundation/profile.h"
#include "platform/base/bundle.h"
#include "platform/base/notifications.h"
#include "platform/views/cursor.h"
#include "platform/views/matrix.h"
#include "platform/views/screen.h"
#include "tools/camera/cameratools.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"
#include "view/viewnotifications.h"

namespace
{

// Equals the tag of the Orbit entry in kCameraButtons. onToolChange lights a cell by comparing its
// tag with the active tool's id, so the two numbers must change together.
constexpr UINT kPaletteOrbitToolId = 10508;
// The tools' images are 32 points: a cell leaves room for its bezel around one.
constexpr double kCellSide = 36.0;
constexpr double kGroupGap = 8.0;

// The one owning pointer to the controller, returned by reference so that callers can also set it.
// It starts null, and only releaseShared deletes what it points to.
ToolPaletteController*& Shared()
{
    static ToolPaletteController* s_pShared = nullptr;
    return s_pShared;
}

void WriteToolPaletteVisible(int visible)
{
    WriteProfileInt(ToolPaletteController::kSection, ToolPaletteController::kVisibleEntry, visible);
}

// The default of 0 means that a palette with no stored entry counts as hidden.
int ReadToolPaletteVisible()
{
    return GetProfileInt(ToolPaletteController::kSection, ToolPaletteController::kVisibleEntry, 0);
}

// The tag is compared with the active tool's id, the action is both what the cell sends and the
// key its shortcut is looked up by, and the tool tip is the key of a localized string.
struct ToolButton
{
    int tag;
    const char* action;
    const char* image;
    const char16_t* toolTip;
};

// The two groups of the palette: moving the camera, and walking through the model.
const ToolButton kCameraButtons[] = {
    {10508, selector::kSelectOrbitTool, "ToolOrbitLarge", u"Orbit"},
    {10523, selector::kSelectDollyTool, "ToolPanLarge", u"Pan"},
    {10509, selector::kSelectZoomTool, "ToolZoomLarge", u"Zoom"},
    {10526, selector::kSelectZoomWindowTool, "ToolZoomWindowLarge", u"Zoom Window"},
    {10529, selector::kViewUndo, "ToolViewUndoLarge", u"Zoom Previous"},
    {10527, selector::kViewZoomExtents, "ToolZoomExtentsLarge", u"Zoom Extents"},
};
const ToolButton kWalkButtons[] = {
    {21169, selector::kSelectPositionCameraTool, "ToolPositionCameraLarge", u"Position Camera"},
    {10520, selector::kSelectWalkTool, "ToolWalkLarge", u"Walk"},
    {10525, selector::kSelectTurnTool, "ToolTurnLarge", u"LookAround"},
};

// Fills two columns row by row: button 2 lands in row 1, column 0. The row count rounds up, so 6
// buttons take 3 rows and 3 buttons take 2, with one cell left over.
std::unique_ptr<platform::Matrix> MakeGroup(const ToolButton* buttons, int count, platform::Point origin)
{
    const int columns = 2;
    const int rows = (count + columns - 1) / columns;
    auto prototype = std::make_unique<platform::ButtonCell>();
    prototype->setBezelStyle(platform::kShadowlessSquareBezelStyle);
    // The lit button is the active tool's, which the palette highlights: a state kept by the button
    // itself would leave earlier tools looking chosen.
    prototype->setButtonType(platform::kMomentaryPushInButton);
    prototype->setImagePosition(platform::kImageOnly);
    auto matrix = std::make_unique<platform::Matrix>(
        platform::Rect{origin.x, origin.y, columns * kCellSide, rows * kCellSide}, std::move(prototype), rows,
        columns);
    matrix->setCellSize({kCellSide, kCellSide});
    matrix->setIntercellSpacing({0, 0});
    for (int i = 0; i < count; ++i)
    {
        platform::ButtonCell* cell = matrix->cellAtRow(i / columns, i % columns);
        cell->setTag(buttons[i].tag);
        cell->setAction(buttons[i].action);
        cell->setImage(platform::Image::imageNamed(buttons[i].image));
        matrix->setToolTip(platform::Bundle::main().localizedString(platform::String(buttons[i].toolTip)),
                           cell);
    }
    // The cell of an odd group's last place stays an empty button.
    if (count % columns != 0)
        matrix->cellAtRow(rows - 1, columns - 1)->setEnabled(false);
    return matrix;
}

bool BuildViewerToolPalette(platform::Object& owner)
{
    auto* pController = dynamic_cast<ToolPaletteController*>(&owner);
    if (pController == nullptr)
        return false;
    const int cameraCount = static_cast<int>(std::size(kCameraButtons));
    const int walkCount = static_cast<int>(std::size(kWalkButtons));
    // Rounds up to whole rows as MakeGroup does, and has to agree with it: 3 walk buttons give 2
    // rows or 72 points, 6 camera buttons give 3 rows or 108. With margins and gap the height is 4
    // + 72 + 8 + 108 + 4 = 196.
    const double walkHeight = ((walkCount + 1) / 2) * kCellSide;
    const double cameraHeight = ((cameraCount + 1) / 2) * kCellSide;
    const double height = 4.0 + walkHeight + kGroupGap + cameraHeight + 4.0;
    const platform::Screen* pScreen = platform::Screen::mainScreen();
    const platform::Rect visible = pScreen != nullptr ? pScreen->visibleFrame() : platform::Rect{};
    const double width = 2.0 * kCellSide + 8.0;
    // The origin is the lower left corner, so subtracting the height from maxY puts the panel's
    // top edge at the top of the visible frame.
    auto panel = std::make_unique<platform::Panel>(
        platform::Rect{visible.x, visible.maxY() - height, width, height},
        platform::kTitledWindowMask | platform::kClosableWindowMask | platform::kUtilityWindowMask);
    panel->setTitle(platform::String(u""));
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, width, height});
    // The groups sit anywhere across: the palette lines them up when it loads.
    auto walk = MakeGroup(kWalkButtons, walkCount, {4.0, 4.0});
    // Starts at y = 4 + 72 + 8 = 84, which is 8 points past the end of the walk group at 76.
    auto camera = MakeGroup(kCameraButtons, cameraCount, {4.0, 4.0 + walkHeight + kGroupGap});
    // Taken before the move below. The content view then owns the matrix and the panel owns the
    // content view, so the pointer handed to setWindow is good for as long as the panel lives.
    platform::Matrix* pCamera = camera.get();
    content->addSubview(std::move(camera));
    content->addSubview(std::move(walk));
    panel->setContentView(std::move(content));
    pController->setWindow(std::move(panel), pCamera);
    return true;
}

// Every button group of the palette.
std::vector<platform::Matrix*> Groups(platform::Window* pWindow)
{
    // Stays empty without a window or content view, so callers can loop over it without checking.
    // The pointers belong to the view tree and are not owned here.
    std::vector<platform::Matrix*> groups;
    if (pWindow == nullptr || pWindow->contentView() == nullptr)
        return groups;
    for (platform::View* pView : pWindow->contentView()->subviews())
        if (auto* pMatrix = dynamic_cast<platform::Matrix*>(pView))
            groups.push_back(pMatrix);
    return groups;
}

// The tool tip without its bracketed shortcut, with the new one when there is one.
platform::String ToolTipWithShortcut(const platform::String& toolTip, const CString& shortcut)
{
    // Cutting at the first " [" before appending lets the same tip be rewritten any number of
    // times: "Orbit [O]" with the shortcut K becomes "Orbit", then "Orbit [K]". An empty shortcut
    // leaves just "Orbit". The plain text must therefore hold no " [" of its own.
    std::u16string text = toolTip.units();
    const std::size_t bracket = text.find(u" [");
    if (bracket != std::u16string::npos)
        text.erase(bracket);
    if (!shortcut.IsEmpty())
        text += u" [" + std::u16string(static_cast<LPCTSTR>(shortcut)) + u"]";
    return platform::String(text);
}

} // namespace

// ---- the shared controller

void ToolPaletteController::registerNib()
{
    // init loads the nib by this same name, so registration has to come before the first palette
    // is made.
    appkit::registerNib(kNibName, &BuildViewerToolPalette);
}

void ToolPaletteController::showPalette(void* sender)
{
    if (ToolPaletteController* pShared = sharedToolPaletteController())
        pShared->showWindow(sender);
}

void ToolPaletteController::togglePalette(void* sender)
{
    // isToolPanelShown is true only with a controller and a window, so neither needs a null check
    // on the next line.
    if (isToolPanelShown())
        existingController()->window()->performClose(sender);
    else
        showPalette(sender);
}

ToolPaletteController* ToolPaletteController::sharedToolPaletteController()
{
    if (Shared() == nullptr)
    {
        // The pointer is stored only after init succeeds. A failed init destroys the controller
        // and leaves Shared() null, so the next call tries again; code that runs during init must
        // not expect to find the shared controller.
        std::unique_ptr<ToolPaletteController> controller(new ToolPaletteController);
        if (controller->init())
            Shared() = controller.release();
    }
    return Shared();
}

ToolPaletteController* ToolPaletteController::existingController()
{
    return Shared();
}

void ToolPaletteController::restore()
{
    if (ReadToolPaletteVisible() != 0)
        if (ToolPaletteController* pShared = sharedToolPaletteController())
            pShared->showWindow(nullptr);
}

bool ToolPaletteController::isToolPanelShown()
{
    ToolPaletteController* pShared = Shared();
    return pShared != nullptr && pShared->window() != nullptr && pShared->window()->isVisible();
}

void ToolPaletteController::releaseShared()
{
    // The shared pointer is cleared before the delete, so a call to existingController during
    // destruction finds null and not a dying object. With no controller the delete does nothing.
    ToolPaletteController* pShared = Shared();
    Shared() = nullptr;
    delete pShared;
}

void ToolPaletteController::reload()
{
    ToolPaletteController* pOld = Shared();
    if (pOld == nullptr)
        return;
    // Frame and visibility are read first because the old window is gone once releaseShared
    // returns. A shared controller has a window, since init fails without one.
    const platform::Rect oldFrame = pOld->window()->frame();
    const bool bVisible = pOld->window()->isVisible();
    // Closing here is the program's own doing: the palette stays remembered as shown.
    pOld->window()->setDelegate(nullptr);
    pOld->window()->close();
    // Must come before the next line, which would otherwise hand back the old controller.
    releaseShared();
    ToolPaletteController* pNew = sharedToolPaletteController();
    if (pNew == nullptr)
        return;
    // Keeps windowDidMove from snapping the window away from the place it is given below.
    pNew->setIgnoreMoves(true);
    platform::Panel* pWindow = pNew->window();
    const platform::Rect frame = pWindow->frame();
    // Keeps the top edge when the height differs: an old frame at y 600 and 196 high has its top
    // at 796, so a new one 232 high goes to y 564.
    pWindow->setFrameOrigin({oldFrame.x, oldFrame.y + oldFrame.height - frame.height});
    if (!pWindow->frameAutosaveName().empty())
        pWindow->saveFrameUsingName(pWindow->frameAutosaveName());
    if (bVisible)
        pNew->showWindow(nullptr);
    pNew->setIgnoreMoves(false);
    // showWindow has already lit the tool when the palette was visible; this call covers the
    // palette that stays hidden.
    pNew->onToolChange(nullptr);
}

bool ToolPaletteController::adjustFrame(platform::Rect* pFrame, const platform::Window* pWindow)
{
    if (pFrame == nullptr || pWindow == nullptr || !isToolPanelShown())
        return false;
    const platform::Window* pPalette = Shared()->window();
    const platform::Screen* pScreen = pPalette->screen();
    if (pScreen == nullptr || pScreen != pWindow->screen())
        return false;
    const platform::Rect palette = pPalette->frame();
    const platform::Rect visible = pScreen->visibleFrame();
    // Only a palette within 5 points of the left edge pushes windows aside. Just the horizontal
    // positions count here and below; the heights are not compared.
    if (palette.x > visible.x + kLeftEdgeReach)
        return false;
    if (!(pFrame->x < palette.x + palette.width))
        return false;
    // The left edge moves first, then the width gives up what now sticks out on the right. On a
    // visible frame from 0 to 1440 with a 76 point palette at 0, a window at 0 and 1440 wide moves
    // to 76, exceeds by 76 and ends up 1364 wide.
    pFrame->x = palette.x + palette.width;
    const double excess = pFrame->x + pFrame->width - (visible.x + visible.width);
    if (excess > 0.0)
        pFrame->width -= excess;
    return true;
}

// ---- creation

bool ToolPaletteController::init()
{
    // Set while the window is loaded, named and sized, so that none of this counts as a move by
    // the user. A failed init leaves it set, and the caller then deletes the controller.
    m_bIgnoreMoves = true;
    if (!appkit::loadNibNamed(kNibName, *this) || !m_pWindow)
        return false;
    // Comes before windowDidLoad, so the content size worked out from the button groups has the
    // last word over a frame stored under this name.
    m_pWindow->setFrameAutosaveName(platform::String::fromUTF8(kNibName));
    windowDidLoad();
    // Observers are added once the window is complete, so a notification cannot reach a palette
    // that is half built. Two centres are used, and the destructor has to leave both.
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnToolChange, notification::kTool);
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnShortcutChanged,
                                                        notification::kShortcutChanged);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, [this](const platform::Notification&) { onModelChanged(); }, notification::kModelChanged);
    m_bIgnoreMoves = false;
    return true;
}

ToolPaletteController::~ToolPaletteController()
{
    // Both centres must forget the controller before it goes: one holds it as an observer, the
    // other also holds a lambda that captured it.
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_pWindow)
    {
        // With the delegate cleared first, destroying the window cannot reach windowWillClose and
        // record the palette as hidden.
        m_pWindow->setDelegate(nullptr);
        m_pWindow.reset();
    }
}

// Takes over the panel. The matrix lies inside the panel's view tree and is only referred to, so
// it must not be used after the window is gone.
void ToolPaletteController::setWindow(std::unique_ptr<platform::Panel> window, platform::Matrix* pToolButtons)
{
    m_pWindow = std::move(window);
    m_pToolButtons = pToolButtons;
}

void ToolPaletteController::windowDidLoad()
{
    // The groups' cells never take the keyboard: a matrix accepts no first responder.
    m_pWindow->setFloatingPanel(true);
    m_pWindow->setBecomesKeyOnlyIfNeeded(true);
    m_pWindow->setDelegate(this);
    platform::View* pContent = m_pWindow->contentView();
    double widest = 0.0;
    for (platform::View* pView : pContent->subviews())
    {
        // Each group moves to x = 2 and keeps its height in the panel. The widest group then sets
        // the width: two groups of 72 points give 76, narrower than the 80 the panel was built
        // with.
        pView->setFrameOrigin({2.0, pView->frame().y});
        widest = std::max(widest, pView->frame().width);
    }
    m_pWindow->setContentSize({widest + 4.0, pContent->frame().height});
    // Null stands for all buttons, so the tool tips carry their shortcuts before the palette is
    // first seen.
    onShortcutChanged(nullptr);
}

// ---- showing and moving

void ToolPaletteController::showWindow(void*)
{
    // Brings the panel forward without making it key, so the keyboard stays with the window that
    // has it.
    if (m_pWindow)
        m_pWindow->orderFront(nullptr);
    WriteToolPaletteVisible(1);
    // A palette made after the tool was chosen has heard no tool change: it lights the tool now.
    onToolChange(nullptr);
}

void ToolPaletteController::windowWillClose(platform::Window&)
{
    // Runs for a close while the delegate is set. reload and the destructor drop the delegate
    // first so that the flag keeps its value.
    WriteToolPaletteVisible(0);
}

void ToolPaletteController::windowDidMove(platform::Window& window)
{
    if (!m_bIgnoreMoves)
        SnapWindowToScreenEdges(window);
}

// ---- the buttons

void ToolPaletteController::onShortcutChanged(const std::string* pSelector)
{
    // Null when the current manager is of another type; the shortcuts then count as empty and the
    // tips lose their brackets.
    auto* pShortcuts = dynamic_cast<CMacShortcutManager*>(GetCurrentShortcutManager());
    for (platform::Matrix* pMatrix : Groups(m_pWindow.get()))
        for (platform::ButtonCell* pCell : pMatrix->cells())
        {
            // With a selector given, cells without an action or with another one keep their tips.
            if (pSelector != nullptr && (pCell->action().empty() || pCell->action() != *pSelector))
                continue;
            CString shortcut;
            if (!pCell->action().empty() && pShortcuts != nullptr)
                shortcut = pShortcuts->GetShortcutText(CString(pCell->action().c_str()));
            // A cell without a tool tip, such as the blank one of an odd group, is passed over and
            // gets none.
            if (const platform::String* pToolTip = pMatrix->toolTipForCell(pCell))
                pMatrix->setToolTip(ToolTipWithShortcut(*pToolTip, shortcut), pCell);
        }
}

void ToolPaletteController::onToolChange(void*)
{
    CToolManager* pTools = CToolManager::GetCurrent();
    // Stays 0 without a tool manager, and the loops below then put out all the lights.
    UINT id = 0;
    if (pTools != nullptr)
    {
        // The orbit tool's announcement lights its button at once; this pass must not put that
        // light out again with the id it read before.
        if (pTools->GetActiveTool() == nullptr)
            pTools->SelectTool(new CCameraOrbitTool(false), kPaletteOrbitToolId);
        // Read after the orbit tool may have been selected, so that it names the tool that is
        // active now.
        id = pTools->GetActiveToolId();
    }
    for (platform::Matrix* pMatrix : Groups(m_pWindow.get()))
    {
        pMatrix->deselectAllCells();
        for (int row = 0; row < pMatrix->numberOfRows(); ++row)
            for (int column = 0; column < pMatrix->numberOfColumns(); ++column)
            {
                platform::ButtonCell* pCell = pMatrix->cellAtRow(row, column);
                // The test against 0 keeps a cell with tag 0 dark when there is no tool. For id
                // 10523 the cell in row 0, column 1 of the camera group lights up; a tool without
                // a button here leaves the palette dark.
                if (id != 0 && static_cast<int>(id) == pCell->tag())
                {
                    pMatrix->highlightCell(true, row, column);
                    pMatrix->selectCellAtRow(row, column);
                }
                else
                    pMatrix->highlightCell(false, row, column);
            }
    }
    if (pTools != nullptr)
        pTools->UpdateCursor();
}

namespace
{

// The shortcut bridge names the command (a CString) whose shortcuts changed.
void ShortcutChanged(ToolPaletteController& controller, const CString* pCommand)
{
    if (pCommand == nullptr)
    {
        controller.onShortcutChanged(nullptr);
        return;
    }
    // Cell actions are narrow strings, so the command is converted before it is compared.
    // onShortcutChanged does not keep the pointer, so a local string is enough.
    const std::string selector = platform::String(static_cast<LPCTSTR>(*pCommand)).utf8();
    controller.onShortcutChanged(&selector);
}

} // namespace

// init registers two of these selectors with the notification centre, and their entries tie them
// to the methods here. The shortcut entry goes through ShortcutChanged because the notification
// carries a CString, not a std::string.
const platform::ActionTable* ToolPaletteController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kOnToolChange, platform::Action<&ToolPaletteController::onToolChange>},
        {selector::kOnShortcutChanged, platform::Action<&ShortcutChanged>},
        {selector::kShowWindow, platform::Action<&ToolPaletteController::showWindow>},
    };
    return &table;
}
