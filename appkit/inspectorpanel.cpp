/*
 * Keeps the sorted list of open panels and carries each panel through its life: placed at the top
 * right when built, listed when ordered front, taken off when closed or destroyed. Changes to the
 * hosted views run in a fixed order: the stack becomes child windows, a frame with the same top
 * edge is computed, setFrame applies it and realigns the children, and fixChildren ends the
 * change. A drag of the grip likewise starts with addChildren and ends with fixChildren. The list
 * holds plain pointers and owns no panel.
 */
#include "appkit/inspectorpanel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "appkit/appkitselectors.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "platform/views/screen.h"

namespace appkit
{

using platform::Rect;
using platform::Size;

namespace
{

bool s_animateOpenAndClose = false;

// A window that lies on no screen is measured against the main one; the result can still be null,
// so callers check it.
const platform::Screen* screenOf(const platform::Window& window)
{
    const platform::Screen* screen = window.screen();
    return screen != nullptr ? screen : platform::Screen::mainScreen();
}

// The list order: columns from left to right (left edges within 0.5 are one column), then the
// higher top, then the higher bottom.
int sortInspectorPanels(const RKInspectorPanel* a, const RKInspectorPanel* b)
{
    // Left edges at 10 and 10.4 count as one column and the heights decide; at 10 and 10.6 the
    // first panel goes first whatever its height.
    const Rect fa = a->frame();
    const Rect fb = b->frame();
    if (fb.x - 0.5 > fa.x)
        return -1;
    if (fa.x > fb.x + 0.5)
        return 1;
    // y grows upwards, so the larger maxY is the higher top edge.
    if (fa.maxY() != fb.maxY())
        return fa.maxY() > fb.maxY() ? -1 : 1;
    if (fa.y != fb.y)
        return fa.y > fb.y ? -1 : 1;
    return 0;
}

} // namespace

// ---- the open-panel list

std::vector<RKInspectorPanel*>& RKInspectorPanel::openPanelsForEdit()
{
    static std::vector<RKInspectorPanel*> allOpenInspactorPanels = []
    {
        std::vector<RKInspectorPanel*> list;
        list.reserve(5);
        return list;
    }();
    return allOpenInspactorPanels;
}

// This is the live list: code that shows, hides or closes panels while walking it should walk a
// copy.
const std::vector<RKInspectorPanel*>& RKInspectorPanel::openPanels()
{
    return openPanelsForEdit();
}

void RKInspectorPanel::sortPanels()
{
    // The tolerance makes the order no strict weak ordering, which std::sort may not be given: a
    // stable insertion sort over the handful of panels is safe with any comparison.
    std::vector<RKInspectorPanel*>& list = openPanelsForEdit();
    for (size_t i = 1; i < list.size(); ++i)
    {
        // Left edges 0, 0.4 and 0.8 show the problem: neighbours tie but the outer two do not.
        // Swapping only on a result above zero keeps ties in their old order, and j falls at every
        // step, so the loop ends whatever the comparison says.
        for (size_t j = i; j > 0 && sortInspectorPanels(list[j - 1], list[j]) > 0; --j)
            std::swap(list[j - 1], list[j]);
    }
}

void RKInspectorPanel::forgetPanels()
{
    openPanelsForEdit().clear();
}

void RKInspectorPanel::hideAll()
{
    // A copy is walked because orderOut calls the inspector's onHide, and a change to the live
    // list from there would break the iteration. orderOut itself takes no panel off the list,
    // which is how showAll finds them again.
    const std::vector<RKInspectorPanel*> panels = openPanels();
    for (RKInspectorPanel* panel : panels)
        panel->orderOut(nullptr);
}

void RKInspectorPanel::showAll()
{
    const std::vector<RKInspectorPanel*> panels = openPanels();
    for (RKInspectorPanel* panel : panels)
        panel->orderFront(nullptr);
}

void RKInspectorPanel::toggleAll()
{
    if (openPanels().empty())
        return;
    // The first panel speaks for all, so a mixed state becomes uniform after one toggle.
    if (openPanels().front()->isVisible())
        hideAll();
    else
        showAll();
}

void RKInspectorPanel::closeAll()
{
    while (!openPanels().empty())
    {
        RKInspectorPanel* first = openPanels().front();
        // After this call the pointer is used again only if it still heads the list. A panel
        // destroyed by closing has left the list in its destructor, so it is not touched.
        first->close();
        // A panel that failed to leave the list must not hold the loop.
        if (!openPanels().empty() && openPanels().front() == first)
            first->removeFromOpenPanels();
    }
}

bool RKInspectorPanel::inspectorsVisible()
{
    return !openPanels().empty() && openPanels().front()->isVisible();
}

bool RKInspectorPanel::animateOpenAndClose()
{
    return s_animateOpenAndClose;
}

void RKInspectorPanel::setAnimateOpenAndClose(bool flag)
{
    s_animateOpenAndClose = flag;
}

Size RKInspectorPanel::defaultClosedSize()
{
    const double height = RKWindowTitleView::heightForControlSize(kSmallControlSize);
    // A new panel takes the least width of the first listed panel's inspector, or 250 when none is
    // open.
    if (openPanels().empty())
        return {250.0, height};
    return {openPanels().front()->inspector().minSize().width, height};
}

void RKInspectorPanel::addToOpenPanels()
{
    std::vector<RKInspectorPanel*>& list = openPanelsForEdit();
    if (std::find(list.begin(), list.end(), this) == list.end())
    {
        // Sorting happens here only on entry; a panel moved later keeps its old place until
        // someone calls sortPanels, as close and beginResizing do first. onShow runs even for a
        // panel already listed.
        list.push_back(this);
        sortPanels();
    }
    m_inspector.onShow();
}

void RKInspectorPanel::removeFromOpenPanels()
{
    // Nothing happens when the panel is not listed, so close and the destructor may both call
    // this.
    std::erase(openPanelsForEdit(), this);
}

// ---- creation

RKInspectorPanel::RKInspectorPanel(RKInspector& inspector)
    : Panel({0, 0, 1, 1}, platform::kUtilityWindowMask), m_inspector(inspector)
{
    // Close with the panel in front is the document's, as Save and Print are.
    setHandsCloseToMainWindow(true);
    const platform::Screen* main = platform::Screen::mainScreen();
    const Rect v = main != nullptr ? main->visibleFrame() : Rect{};
    const Size size = defaultClosedSize();
    const double x = v.maxX() - size.width;
    double y = v.maxY() - size.height;
    // Looks for a free place down the right edge. With the visible top at 800, a title height of
    // 20 and an open panel 300 high in the corner, y goes from 780 to 480, just below that panel.
    // Each step restarts the scan, since the new place may hit a panel already passed. At the
    // bottom the search stops and an overlap is accepted.
    if (y > v.y)
    {
        bool again = true;
        while (again)
        {
            again = false;
            for (RKInspectorPanel* panel : openPanels())
            {
                if (panel->frame().intersection({x, y, size.width, size.height}).isEmpty())
                    continue;
                y -= panel->frame().height;
                if (y > v.y)
                    again = true;
                else
                    y = v.y;
                break;
            }
            if (y <= v.y)
                break;
        }
    }
    setFrame({x, y, size.width, size.height}, false);
    setFloatingPanel(true);
    setContentView(std::make_unique<platform::View>(Rect{0, 0, size.width, size.height}));

    std::unique_ptr<RKWindowTitleView> title = RKWindowTitleView::withControlSize(kSmallControlSize);
    // The title view's action goes to the inspector, not to the panel. The inspector must already
    // answer name() and minSize() here, as both are asked during construction.
    title->setTarget(&inspector);
    title->setAction(selector::kToggleExpanded);
    title->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewMinYMargin);
    // The plain pointer is taken before the content view becomes the owner.
    m_pTitleView = title.get();
    contentView()->addSubview(std::move(title));
    Window::setTitle(platform::String::fromUTF8(inspector.name()));

    const Size min = inspector.minSize();
    // The title bar adds to the height and the width is at least 100: an inspector minimum of 80
    // by 150 with a title of 20 gives 100 by 170.
    minSizeOfGroup = {std::max(min.width, 100.0), min.height + m_pTitleView->frame().height};
    m_panelMinSize = minSizeOfGroup;
    if (RKInspectorManager* manager = RKInspectorManager::existingManager())
        manager->registerInspectorPanel(this);
}

RKInspectorPanel::~RKInspectorPanel()
{
    // The list and the other panels keep plain pointers: a panel that goes leaves them all.
    forgetMove();
    removeFromOpenPanels();
    if (parentWindow() != nullptr)
        parentWindow()->removeChildWindow(this);
    // A copy is needed because removeChildWindow changes the list being walked.
    const std::vector<platform::Window*> children = childWindows();
    for (platform::Window* child : children)
        removeChildWindow(child);
    // existingManager does not create one, so a panel destroyed while the shared manager is being
    // released brings no new manager to life.
    if (RKInspectorManager* manager = RKInspectorManager::existingManager())
        manager->forgetInspectorPanel(this);
}

// ---- widths and heights

double RKInspectorPanel::desiredWidthForMode(int mode)
{
    // A positive mode asks for the expanded width but not less than the present one, zero starts
    // from 150, and a negative mode asks for the unforced width. The widest wish in the stack then
    // wins: at mode 0, neighbours wanting 180 and 230 give 230.
    double width;
    if (mode > 0)
        width = std::max(m_inspector.desiredWidthForceExpanded(true), frame().width);
    else if (mode == 0)
        width = 150.0;
    else
        width = m_inspector.desiredWidthForceExpanded(false);
    for (RKInspectorPanel* panel : connectedPanels())
    {
        if (panel != this)
            width = std::max(width, panel->inspector().desiredWidthForceExpanded(false));
    }
    return width;
}

Rect RKInspectorPanel::computeFrameForHeight(double dh, int mode)
{
    Rect f = frame();
    const double oldRight = f.maxX();
    const double width = desiredWidthForMode(mode);
    // With a mode other than 0, dh is a change of height; with mode 0 it is the whole new height.
    // The top edge stays either way: from y 300 and height 100, a dh of 50 gives y 250 and height
    // 150, while mode 0 with 20 gives y 380 and height 20.
    if (mode != 0)
    {
        f.y -= dh;
        f.height += dh;
    }
    else
    {
        f.y = f.y + f.height - dh;
        f.height = dh;
    }
    const platform::Screen* screen = screenOf(*this);
    const Rect v = screen != nullptr ? screen->visibleFrame() : f;
    const double right = std::min(v.maxX(), oldRight);
    const double toRight = mode > 0 ? std::fabs(right - v.maxX()) : std::fabs(f.x + width - v.maxX());
    const double toLeft = std::fabs(f.x - v.x);
    f.width = width;
    // The side nearer its screen edge stays put. For a panel from 700 to 950 on a visible width of
    // 1000, widened to 300 at mode 1, toRight is 50 and toLeft 700, so x becomes 650 and the right
    // edge stays at 950.
    if (toLeft > toRight)
        f.x = right - width;
    else if (mode == 0 && f.x < v.x)
        f.x = v.x;
    return f;
}

// ---- views

void RKInspectorPanel::takeStackAlong()
{
    // Must come before the frame changes: setFrame realigns only the windows that are children at
    // that moment.
    addChildren(connectedPanels());
}

namespace
{

using ResizeMasks = std::map<platform::View*, unsigned>;

// Pins the view to the top of its window, its own mask kept in masks.
void FixResizeMaskOfSubview(platform::View* view, ResizeMasks& masks)
{
    masks[view] = view->autoresizingMask();
    view->setAutoresizingMask(platform::kViewMinYMargin);
}

void RestoreResizeMasks(const ResizeMasks& masks)
{
    for (const auto& [view, mask] : masks)
        view->setAutoresizingMask(mask);
}

} // namespace

void RKInspectorPanel::setFrameKeepingViewsAtTop(Rect frame)
{
    ResizeMasks masks;
    for (platform::View* view : contentView()->subviews())
    {
        // The title bar and the grip keep their own masks. The other views are pinned, or a
        // height-sizable one would stretch into the room meant for an added view.
        if (view == m_pTitleView || dynamic_cast<RKWindowResizerView*>(view) != nullptr)
            continue;
        FixResizeMaskOfSubview(view, masks);
    }
    // Frame changes are immediate here, animated or not.
    setFrame(frame, true);
    RestoreResizeMasks(masks);
}

void RKInspectorPanel::addView(platform::View* view, bool detail)
{
    if (view == nullptr)
        return;
    takeStackAlong();
    // Growing first opens a gap at the bottom exactly as high as the new view. A panel 120 high
    // that gets a view of 50 becomes 170 high, and the view fills 0 to 50.
    setFrameKeepingViewsAtTop(computeFrameForHeight(view->frame().height, 1));
    view->setFrameOrigin({0, 0});
    contentView()->addSubviewBelowOthers(view);
    // A view that stretches in height keeps its mask. Otherwise a detail view is held at the
    // bottom and the rest at the top when the panel is resized later.
    if (!(view->autoresizingMask() & platform::kViewHeightSizable))
        view->setAutoresizingMask(view->autoresizingMask() |
                                  (detail ? platform::kViewMaxYMargin : platform::kViewMinYMargin));
    fixChildren();
}

void RKInspectorPanel::removeView(platform::View* view)
{
    if (view == nullptr || view->window() != this)
        return;
    takeStackAlong();
    // The negative height shrinks the panel from below, and mode -1 lets the width fall back to
    // what the stack now asks for.
    setFrameKeepingViewsAtTop(computeFrameForHeight(-view->frame().height, -1));
    view->removeFromSuperview();
    fixChildren();
}

void RKInspectorPanel::replaceView(platform::View* oldView, platform::View* newView)
{
    if (oldView == nullptr || newView == nullptr || oldView->window() != this)
        return;
    takeStackAlong();
    // Only the difference counts: replacing a view of 80 with one of 120 adds 40 to the panel.
    setFrameKeepingViewsAtTop(computeFrameForHeight(newView->frame().height - oldView->frame().height, -1));
    oldView->removeFromSuperview();
    newView->setFrameOrigin({0, 0});
    contentView()->addSubviewBelowOthers(newView);
    fixChildren();
}

void RKInspectorPanel::collapse()
{
    takeStackAlong();
    const Rect f = computeFrameForHeight(m_pTitleView->frame().height, 0);
    // Copied because removing subviews changes the list. The grip goes too; only the title view
    // remains, so a plain setFrame with no pinned views is enough.
    const std::vector<platform::View*> subviews = contentView()->subviews();
    for (platform::View* view : subviews)
    {
        if (dynamic_cast<RKWindowTitleView*>(view) == nullptr)
            view->removeFromSuperview();
    }
    setFrame(f, true);
    fixChildren();
}

bool RKInspectorPanel::hasResizer() const
{
    for (platform::View* view : contentView()->subviews())
    {
        if (dynamic_cast<RKWindowResizerView*>(view) != nullptr)
            return true;
    }
    return false;
}

void RKInspectorPanel::addResizer()
{
    const double w = RKWindowResizerView::width();
    contentView()->addSubview(std::make_unique<RKWindowResizerView>(Rect{frame().width - w, 0, w, w}));
}

void RKInspectorPanel::removeResizer()
{
    for (platform::View* view : contentView()->subviews())
    {
        if (dynamic_cast<RKWindowResizerView*>(view) != nullptr)
        {
            view->removeFromSuperview();
            // Leaving at once avoids walking on over a list that the removal has just changed.
            return;
        }
    }
}

// ---- the window

void RKInspectorPanel::setTitle(const platform::String& title)
{
    Window::setTitle(title);
    if (m_pTitleView != nullptr)
        m_pTitleView->setNeedsDisplay(true);
}

void RKInspectorPanel::setFrame(Rect newFrame, bool display)
{
    const Rect old = frame();
    // The platform carries children along by the change of origin; the stack's own rule decides
    // where they go, from where they were.
    std::vector<std::pair<platform::Window*, Rect>> before;
    for (platform::Window* child : childWindows())
        before.emplace_back(child, child->frame());
    Window::setFrame(newFrame, display);
    // Read back instead of trusting newFrame, so the children follow the frame the window really
    // took.
    const Rect now = frame();
    for (const auto& [child, was] : before)
    {
        Rect f = was;
        if (std::fabs(f.x - now.x) >= 0.5)
            f.x = now.x;
        if (std::fabs(f.width - now.width) > 0.5)
            f.width = now.width;
        // Only children below the old bottom edge follow it. When the bottom goes from 300 to 250,
        // a child at 200 goes to 150 and one at 400 stays, even if the platform has moved it.
        if (f.y < old.y)
            f.y += now.y - old.y;
        if (f != child->frame())
            child->setFrame(f, true);
    }
}

void RKInspectorPanel::makeKeyAndOrderFront(void* sender)
{
    // The base class may come back through the overridden orderFront. The nested call then finds
    // m_bShowing set and skips addToOpenPanels, so onShow runs once per showing.
    const bool outer = !m_bShowing;
    m_bShowing = true;
    Window::makeKeyAndOrderFront(sender);
    m_bShowing = false;
    if (outer)
        addToOpenPanels();
}

void RKInspectorPanel::orderFront(void* sender)
{
    const bool outer = !m_bShowing;
    m_bShowing = true;
    Window::orderFront(sender);
    m_bShowing = false;
    if (outer)
        addToOpenPanels();
}

void RKInspectorPanel::orderOut(void* sender)
{
    m_inspector.onHide();
    Window::orderOut(sender);
}

void RKInspectorPanel::close()
{
    // The neighbours are found first, while this panel is still listed and in sorted order; later
    // steps take it out of both the stack and the list.
    sortPanels();
    RKInspectorPanel* top = topPanel();
    RKInspectorPanel* remainingTop = nullptr;
    const std::vector<RKInspectorPanel*> below = panelsBelow();
    if (top == this)
        remainingTop = below.empty() ? nullptr : below.front();
    else
        remainingTop = top;
    // The parent and child links are cut before the panels below are shifted, so that this window
    // no longer carries any of them.
    if (parentWindow() != nullptr)
        parentWindow()->removeChildWindow(this);
    const std::vector<platform::Window*> children = childWindows();
    for (platform::Window* child : children)
        removeChildWindow(child);
    // The panels below are shifted by this panel's height to close the gap. The list then loses
    // this panel before the remaining top adjusts its width.
    MovePanels(std::vector<platform::Window*>(below.begin(), below.end()), 0, frame().height);
    removeFromOpenPanels();
    if (remainingTop != nullptr && remainingTop != this)
        remainingTop->adjustWidthAfterConnection();
    Window::close();
}

void RKInspectorPanel::keyDown(const platform::Event& event)
{
    // Typing goes to the main window's first responder even while the panel is key; the panel
    // handles it itself only when there is no such responder. keyUp takes the same route.
    if (platform::Window* main = platform::Window::mainWindow())
    {
        if (platform::Responder* responder = main->firstResponder())
        {
            responder->keyDown(event);
            return;
        }
    }
    Panel::keyDown(event);
}

void RKInspectorPanel::keyUp(const platform::Event& event)
{
    if (platform::Window* main = platform::Window::mainWindow())
    {
        if (platform::Responder* responder = main->firstResponder())
        {
            responder->keyUp(event);
            return;
        }
    }
    Panel::keyUp(event);
}

// ---- resizing with the grip

void RKInspectorPanel::beginResizing(RKWindowResizerView*)
{
    sortPanels();
    const std::vector<RKInspectorPanel*> stack = connectedPanels();
    addChildren(stack);
    Size min = m_inspector.minSize();
    // setFrame gives children this panel's width, so the widest minimum in the stack limits the
    // drag: minimums of 200 and 250 give 250.
    for (RKInspectorPanel* panel : stack)
        min.width = std::max(min.width, panel->inspector().minSize().width);
    minSizeOfGroup = min;
    m_panelMinSize = min;
}

Rect RKInspectorPanel::willResizeToFrame(Rect frame)
{
    // The inspector may replace the proposed size, for instance to keep a proportion; the origin
    // stays as proposed, and no answer leaves the frame alone.
    if (const std::optional<Size> size = m_inspector.windowWillResizeToSize(frame.size()))
    {
        frame.width = size->width;
        frame.height = size->height;
    }
    return frame;
}

void RKInspectorPanel::endResizing(RKWindowResizerView*)
{
    fixChildren();
}

} // namespace appkit
