// Stacks of inspector panels: the queries that read them from the sorted open-panel list, keeping
// the children and widths of a stack in step, snapping a dragged panel and re-forming the stacks
// after a drop or a change of the screens.
#include <algorithm>
#include <cmath>

#include "appkit/inspector.h"
#include "appkit/inspectorpanel.h"
#include "appkit/screencategory.h"
#include "platform/base/runloop.h"
#include "platform/views/screen.h"

namespace appkit
{

using platform::Rect;

namespace
{

// Edges less than half a unit apart count as touching, so fractional frames still join: 10 and
// 10.4 match, 10 and 10.5 do not.
constexpr double kTolerance = 0.5;
constexpr double kSnapDistance = 30.0;
constexpr double kSettleDelay = 0.1;

// One slot shared by all panels: prepareToMove fills it, updateAfterMove uses it up. It owns
// nothing, so forgetMove empties it when the panel it names goes away.
RKInspectorPanel* s_topPanelBeforeMove = nullptr;

bool near(double a, double b)
{
    return std::fabs(a - b) < kTolerance;
}

// Gives -1 for a panel that is not in the list. The signed result lets callers step to i - 1
// without wrapping round.
long indexOf(const std::vector<RKInspectorPanel*>& list, const RKInspectorPanel* panel)
{
    auto it = std::find(list.begin(), list.end(), panel);
    return it == list.end() ? -1 : long(it - list.begin());
}

bool isChildOf(const platform::Window* window, const platform::Window* parent)
{
    return window->parentWindow() == parent;
}

} // namespace

// Looks only at the entry just before this one, so the list must already be sorted; unlike
// panelsBelow, this query does not sort it.
RKInspectorPanel* RKInspectorPanel::panelAbove() const
{
    const std::vector<RKInspectorPanel*>& list = openPanels();
    const long i = indexOf(list, this);
    if (i <= 0)
        return nullptr;
    RKInspectorPanel* above = list[size_t(i - 1)];
    const Rect p = above->frame();
    const Rect q = frame();
    return near(p.x, q.x) && near(p.y, q.maxY()) ? above : nullptr;
}

// Climbs from this panel towards the front of the list, moving up whenever a panel's bottom edge
// meets the top reached so far. For a panel spanning 100 to 200, with others at 200 to 350 and 350
// to 400, the last one is the result. A panel that is not open gets itself back.
RKInspectorPanel* RKInspectorPanel::topPanel()
{
    const std::vector<RKInspectorPanel*>& list = openPanels();
    const long i = indexOf(list, this);
    RKInspectorPanel* top = this;
    double currentTop = frame().maxY();
    for (long j = i - 1; j >= 0; --j)
    {
        RKInspectorPanel* panel = list[size_t(j)];
        // The sorted list keeps a column together, so a different x ends the search. Panels in the
        // same column that do not touch are passed over instead.
        if (!near(panel->frame().x, frame().x))
            break;
        if (near(panel->frame().y, currentTop))
        {
            top = panel;
            currentTop = panel->frame().maxY();
        }
    }
    return top;
}

// Returns the touching panels underneath, from top to bottom and without this one. It sorts first
// because the walk needs list order to agree with the frames on screen.
std::vector<RKInspectorPanel*> RKInspectorPanel::panelsBelow()
{
    sortPanels();
    const std::vector<RKInspectorPanel*>& list = openPanels();
    std::vector<RKInspectorPanel*> below;
    const long i = indexOf(list, this);
    if (i < 0)
        return below;
    double bottom = frame().y;
    for (size_t j = size_t(i) + 1; j < list.size(); ++j)
    {
        RKInspectorPanel* panel = list[j];
        if (!near(panel->frame().x, frame().x))
            break;
        if (near(panel->frame().maxY(), bottom))
        {
            below.push_back(panel);
            bottom = panel->frame().y;
        }
    }
    return below;
}

std::vector<RKInspectorPanel*> RKInspectorPanel::connectedPanels()
{
    // Sorting has to come before topPanel, which trusts the list order. A panel that is not open
    // belongs to no stack and gets an empty result.
    sortPanels();
    std::vector<RKInspectorPanel*> stack;
    if (indexOf(openPanels(), this) < 0)
        return stack;
    RKInspectorPanel* top = topPanel();
    stack.push_back(top);
    const std::vector<RKInspectorPanel*> below = top->panelsBelow();
    stack.insert(stack.end(), below.begin(), below.end());
    return stack;
}

void RKInspectorPanel::addChildren(const std::vector<RKInspectorPanel*>& panels)
{
    // A panel that takes children becomes the head of its group, so it first leaves the parent it
    // had.
    if (parentWindow() != nullptr)
        parentWindow()->removeChildWindow(this);
    for (RKInspectorPanel* panel : panels)
    {
        // Callers may pass the whole stack, this panel included. Panels that are already children
        // keep their attachment.
        if (panel == this || isChildOf(panel, this))
            continue;
        if (panel->parentWindow() != nullptr)
            panel->parentWindow()->removeChildWindow(panel);
        addChildWindow(panel);
        if (panel->isVisible() && isVisible())
            panel->orderWindow(platform::kWindowAbove, windowNumber());
    }
}

void RKInspectorPanel::saveInspectorState(const std::vector<RKInspectorPanel*>& panels)
{
    for (RKInspectorPanel* panel : panels)
        panel->inspector().saveState();
}

// Drops the old child links, then derives the stack again from the frames alone and hangs it on
// its topmost panel, which need not be this one. A panel standing alone ends up without children.
// The state of the whole stack is saved afterwards.
void RKInspectorPanel::fixChildren()
{
    // The loop runs over a copy, because removeChildWindow takes entries out of the window's own
    // list.
    const std::vector<platform::Window*> children = childWindows();
    for (platform::Window* child : children)
        removeChildWindow(child);
    std::vector<RKInspectorPanel*> stack = connectedPanels();
    if (stack.size() > 1)
        stack.front()->addChildren(stack);
    saveInspectorState(stack);
}

// The panel this is called on decides the width, and its whole stack follows. Left edge, bottom
// and height stay as they are, so the panels keep touching.
void RKInspectorPanel::adjustWidthAfterConnection()
{
    const double width = desiredWidthForMode(-1);
    for (RKInspectorPanel* panel : connectedPanels())
    {
        const Rect f = panel->frame();
        if (std::fabs(f.width - width) > kTolerance)
            panel->setFrame({f.x, f.y, width, f.height}, true);
    }
}

// Makes the panels underneath children so that they travel with the drag, while addChildren cuts
// the link to the parent. Dragging B out of a stack A, B, C therefore carries C along and leaves A
// behind. The old top is noted so that updateAfterMove can tidy what remains there.
void RKInspectorPanel::prepareToMove()
{
    s_topPanelBeforeMove = topPanel();
    sortPanels();
    addChildren(panelsBelow());
}

// Each call cancels the pending timer and starts a new one, so a run of moves ends in a single
// updateAfterMove once they stop. The callback holds a bare pointer to the panel, which is why
// forgetMove must cancel it before the panel is destroyed.
void RKInspectorPanel::finishedMoving()
{
    platform::RunLoop::main().cancelTimer(m_settleTimer);
    m_settleTimer = platform::RunLoop::main().performAfterDelay(kSettleDelay,
                                                                [this]
                                                                {
                                                                    m_settleTimer = 0;
                                                                    // The panel may have been closed before
                                                                    // the delay ran out.
                                                                    if (indexOf(openPanels(), this) >= 0)
                                                                        updateAfterMove();
                                                                });
}

void RKInspectorPanel::forgetMove()
{
    if (m_settleTimer != 0)
        platform::RunLoop::main().cancelTimer(m_settleTimer);
    m_settleTimer = 0;
    if (s_topPanelBeforeMove == this)
        s_topPanelBeforeMove = nullptr;
}

// The order matters: panels in the way are moved aside first, then the new stack gets one width,
// and only then are child links read from the settled frames. Finally the stack left behind
// returns to the width of its old top. That pointer is looked up among the open panels before it
// is used.
void RKInspectorPanel::updateAfterMove()
{
    fixCoincidentPanels();
    adjustWidthAfterConnection();
    fixChildren();
    RKInspectorPanel* before = s_topPanelBeforeMove;
    s_topPanelBeforeMove = nullptr;
    if (before != nullptr && before != this && indexOf(openPanels(), before) >= 0)
        before->adjustWidthAfterConnection();
}

// Snaps the top left corner of the dragged panel to the bottom left corner of another. With a
// panel at x 100, y 400, a proposal of x 120, y 180 and height 200 has its top at 380, so it
// becomes x 100, y 200. Children are skipped because they move along with the drag.
Rect RKInspectorPanel::snapFrame(Rect proposed)
{
    double x = proposed.x;
    double y = proposed.y;
    const double w = proposed.width;
    const double h = proposed.height;
    bool snapped = false;
    const std::vector<RKInspectorPanel*>& list = openPanels();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        RKInspectorPanel* panel = *it;
        if (panel == this || isChildOf(panel, this))
            continue;
        const Rect p = panel->frame();
        if (std::fabs(p.x - x) <= kSnapDistance && std::fabs(p.y - (y + h)) <= kSnapDistance)
        {
            x = p.x;
            y = p.y - h;
            snapped = true;
            break;
        }
    }
    // The screen is chosen by the bottom left corner after snapping. When no screen holds that
    // point, the frame is returned without the edge rules.
    const platform::Screen* screen = screenForPoint({x, y});
    if (screen == nullptr)
        return {x, y, w, h};
    const Rect v = screen->visibleFrame();
    if (y + h > v.maxY())
        y = v.maxY() - h;
    // A panel snapped under another keeps that alignment, so the side edges are tried only for a
    // free one. The left edge is tested last and wins when the panel is nearly as wide as the
    // screen.
    if (!snapped)
    {
        if (std::fabs(x + w - v.maxX()) < kSnapDistance)
            x = v.maxX() - w;
        if (std::fabs(x - v.x) < kSnapDistance)
            x = v.x;
    }
    return {x, y, w, h};
}

// Handles a drop onto a place that is already taken: another panel with the same left and top
// edges, along with the run hanging under it, is pushed below this panel and its children.
void RKInspectorPanel::fixCoincidentPanels()
{
    sortPanels();
    const std::vector<RKInspectorPanel*>& list = openPanels();
    if (list.size() < 2)
        return;
    const Rect f = frame();
    const double top = f.maxY();
    const long i = indexOf(list, this);
    if (i < 0)
        return;
    // Panels with equal left and top edges are neighbours in the sorted list, so testing the
    // entries on either side is enough. The bounds check covers both ends of the list.
    auto qualifies = [&](long j)
    {
        if (j < 0 || size_t(j) >= list.size())
            return false;
        const Rect p = list[size_t(j)]->frame();
        return near(p.x, f.x) && near(p.maxY(), top);
    };
    long start = -1;
    if (qualifies(i - 1))
        start = i - 1;
    else if (qualifies(i + 1))
        start = i + 1;
    if (start < 0)
        return;
    std::vector<platform::Window*> collected{list[size_t(start)]};
    double bottom = list[size_t(start)]->frame().y;
    for (size_t j = size_t(start) + 1; j < list.size(); ++j)
    {
        RKInspectorPanel* panel = list[j];
        if (!near(panel->frame().x, f.x))
            break;
        // This panel and its children lie in the same column, mixed in with the displaced run.
        // Skipping them keeps the chain to the panels that must give way.
        if (panel == this || isChildOf(panel, this))
            continue;
        if (near(panel->frame().maxY(), bottom))
        {
            collected.push_back(panel);
            bottom = panel->frame().y;
        }
    }
    // The lowest edge of the moved group sets the shift. With its top at 400 and its lowest child
    // ending at 250, the shift is -150, so the displaced run starts at 250.
    double low = f.y;
    for (platform::Window* child : childWindows())
        low = std::min(low, child->frame().y);
    MovePanels(collected, 0, low - top);
    sortPanels();
}

// Treats touching panels as one block and brings it back only if no part of it shows in the
// visible area. If the block shows, the loop advances by one panel, so a lower part that is wholly
// hidden is still examined by itself.
void RKInspectorPanel::constrainOpenPanelsToScreen()
{
    const std::vector<RKInspectorPanel*> list = openPanels();
    size_t i = 0;
    while (i < list.size())
    {
        RKInspectorPanel* p = list[i];
        const platform::Screen* screen = p->screen();
        if (screen == nullptr)
            screen = platform::Screen::mainScreen();
        const Rect pf = p->frame();
        Rect g = pf;
        double bottom = pf.y;
        size_t j = i + 1;
        while (j < list.size() && near(list[j]->frame().x, pf.x) && near(list[j]->frame().maxY(), bottom))
        {
            const Rect q = list[j]->frame();
            const double left = std::min(g.x, q.x);
            const double low = std::min(g.y, q.y);
            const double right = std::max(g.maxX(), q.maxX());
            const double high = std::max(g.maxY(), q.maxY());
            g = {left, low, right - left, high - low};
            bottom = q.y;
            ++j;
        }
        if (screen == nullptr)
        {
            i = j;
            continue;
        }
        const Rect v = screen->visibleFrame();
        if (!g.intersection(v).isEmpty())
        {
            ++i;
            continue;
        }
        // The left edge is corrected last, so a block wider than the screen keeps its left side in
        // view. The top is capped after the bottom is raised: in an area from 0 to 800, a block
        // 1000 high ends with its top at 800 and runs past the bottom.
        Rect moved = g;
        if (moved.maxX() > v.maxX())
            moved.x = v.maxX() - moved.width;
        if (moved.y < v.y)
            moved.y = v.y;
        if (moved.x < v.x)
            moved.x = v.x;
        const double newTop = std::min(moved.maxY(), v.maxY());
        if (moved.x == g.x && moved.y == g.y && newTop == g.maxY())
        {
            ++i;
            continue;
        }
        const double dx = moved.x - pf.x;
        const double dy = newTop - pf.maxY();
        p->setFrame(pf.offset(dx, dy), true);
        for (size_t k = i + 1; k < j; ++k)
        {
            // Children have already followed the first panel's setFrame; shifting them again would
            // double the distance.
            if (!isChildOf(list[k], p))
                list[k]->setFrame(list[k]->frame().offset(dx, dy), true);
        }
        i = j;
    }
    sortPanels();
}

// ---- panels that run past the screen's bottom

std::optional<Rect> RKInspectorPanel::freePlaceInColumns(Rect visible, double x, platform::Size size) const
{
    if (size.width <= 0.0 || size.height <= 0.0 || size.width > visible.width + kTolerance ||
        size.height > visible.height + kTolerance)
        return std::nullopt;
    x = std::clamp(x, visible.x, visible.maxX() - size.width);
    // Columns are tried from the requested x towards the left, each from the top down, and the
    // first free place wins.
    while (x >= visible.x - kTolerance)
    {
        // Down the column past every open panel in the way, as a new panel finds its place.
        Rect place{x, visible.maxY() - size.height, size.width, size.height};
        double left = x;
        bool moved = true;
        // After each drop the scan restarts, since the lower place may hit a panel that was
        // already checked. Every drop strictly lowers the place, so the loop ends.
        while (moved && place.y >= visible.y - kTolerance)
        {
            moved = false;
            for (const RKInspectorPanel* panel : openPanels())
            {
                if (panel == this || panel->frame().intersection(place).isEmpty())
                    continue;
                place.y = panel->frame().y - size.height;
                left = std::min(left, panel->frame().x);
                moved = true;
                break;
            }
        }
        if (place.y >= visible.y - kTolerance)
            return place;
        // The next column starts left of everything that filled this one.
        x = left - size.width;
    }
    return std::nullopt;
}

bool RKInspectorPanel::keepOnScreen(bool clearOfOthers)
{
    const platform::Screen* screen = this->screen();
    if (screen == nullptr)
        screen = platform::Screen::mainScreen();
    if (screen == nullptr)
        return false;
    // Only the bottom edge is tested here; a panel past a side or the top is not moved on that
    // account.
    const bool below = frame().y < screen->visibleFrame().y - kTolerance;
    const bool covered =
        clearOfOthers &&
        std::any_of(openPanels().begin(), openPanels().end(),
                    [this](const RKInspectorPanel* panel)
                    { return panel != this && !panel->frame().intersection(frame()).isEmpty(); });
    if (!below && !covered)
        return false;
    const Rect visible = screen->visibleFrame();
    std::optional<Rect> place = freePlaceInColumns(visible, frame().x, frame().size());
    if (!place)
    {
        // No column has room for the whole panel: its title bar still shows, and a click on it
        // expands the panel where the user wants it.
        if (m_inspector.isExpanded())
            m_inspector.collapse(nullptr);
        // The frame is read again because collapsing can change the panel's size.
        place = freePlaceInColumns(visible, frame().x, frame().size());
        if (!place)
        {
            const double x = std::clamp(frame().x, visible.x, visible.maxX() - frame().width);
            place = Rect{x, visible.y, frame().width, frame().height};
        }
    }
    // The panel leaves its stack: the ones it carried and the one that carried it stay where they are.
    if (parentWindow() != nullptr)
        parentWindow()->removeChildWindow(this);
    // Links are cut before setFrame, otherwise the children would be carried to the new place.
    const std::vector<platform::Window*> children = childWindows();
    for (platform::Window* child : children)
        removeChildWindow(child);
    setFrame(*place, true);
    return true;
}

void RKInspectorPanel::keepOpenPanelsOnScreen()
{
    sortPanels();
    const std::vector<RKInspectorPanel*> list = openPanels();
    bool moved = false;
    // The call stands on the left of the "or" so that every panel is checked, even after one has
    // moved.
    for (RKInspectorPanel* panel : list)
        moved = panel->keepOnScreen() || moved;
    if (!moved)
        return;
    // Moved panels may have changed column or order, so the list is sorted before the stacks are
    // formed again from the frames.
    sortPanels();
    for (RKInspectorPanel* panel : list)
        panel->fixChildren();
}

} // namespace appkit
