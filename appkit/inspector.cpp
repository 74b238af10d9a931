/*
 * Runs an inspector's panel from its first showing, when it is made and its saved state restored,
 * through expanding, collapsing and saving. The inspector owns both the panel and the views, while
 * the panel only refers to the views, so a view must leave the panel before it is destroyed.
 * Whether a view is shown is read from the window it sits in, not from a flag. The separate wish
 * to show the detail view survives a collapse, and the next expansion acts on it. The static
 * functions reach an inspector through the manager by class name and then work on that one
 * instance.
 */
#include "appkit/inspector.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "appkit/appkitselectors.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "appkit/nib.h"
#include "appkit/screencategory.h"
#include "platform/application/sound.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/views/button.h"
#include "platform/views/screen.h"

namespace appkit
{

using platform::Rect;
using platform::Size;

namespace
{

// Beyond any screen: a saved value past it is a damaged file, not a place.
constexpr double kMaxSavedCoordinate = 1.0e6;
// The width reported for a collapsed inspector when the caller does not force the expanded one.
constexpr double kCollapsedWidth = 150.0;

// The whole number a text starts with (after blanks), as a string's integer value reads it; 0 when
// there is none, and a number past any screen rather than an overflow.
double leadingInteger(const std::string& text)
{
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0.0;
    // std::from_chars takes a leading minus but no plus, so the plus is skipped by hand.
    if (text[i] == '+')
        ++i;
    long long value = 0;
    // Parsing stops at the first character that is no digit, so "640px" gives 640.
    const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return 2 * kMaxSavedCoordinate;
    return ec == std::errc() ? double(value) : 0.0;
}

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

} // namespace

// Accepts blanks, tabs and commas between numbers. With "10 20 300 400" the frame is returned as
// it stands; with four more numbers, such as "0 0 1440 900", those are the old screen's frame and
// the place is adjusted to the present screen. Five to seven numbers count as four.
std::optional<Rect> rectFromSavedFrame(const std::string& text)
{
    double values[8];
    int count = 0;
    size_t i = 0;
    while (count < 8 && i < text.size())
    {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == ',')
        {
            ++i;
            continue;
        }
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
        if (ec != std::errc() || !std::isfinite(value) || std::fabs(value) > kMaxSavedCoordinate)
        {
            // The frame itself must be whole; a screen that cannot be read is none.
            if (count < 4)
                return std::nullopt;
            break;
        }
        values[count++] = value;
        // Continues right behind the number just read; the separators are skipped at the top of
        // the loop.
        i = size_t(ptr - text.data());
    }
    if (count < 4)
        return std::nullopt;
    const Rect frame{values[0], values[1], values[2], values[3]};
    if (count < 8)
        return frame;
    return platform::Screen::keptFromTopLeft(frame, Rect{values[4], values[5], values[6], values[7]});
}

RKInspector::RKInspector()
{
    // The inspector cannot be copied, so the captured pointer keeps naming the object that holds
    // the action.
    setAction(selector::kToggleExpanded, [this](void*, const platform::Event*) { toggleExpanded(nullptr); });
}

RKInspector::~RKInspector()
{
    // The panel shows the views without owning them: it goes first.
    m_panel.reset();
}

// ---- the single instance

RKInspector* RKInspector::sharedInstance(const std::string& className)
{
    return RKInspectorManager::inspectorForClass(className, true);
}

void RKInspector::showPanel(const std::string& className, void* sender)
{
    if (RKInspector* inspector = sharedInstance(className))
        inspector->showPanel(sender);
}

// A visible panel only switches between expanded and collapsed. A hidden one is shown and always
// ends up expanded where its views load, even when showPanel has just restored a saved collapsed
// state.
void RKInspector::togglePanel(const std::string& className, void* sender)
{
    RKInspector* inspector = sharedInstance(className);
    if (inspector == nullptr)
        return;
    if (isPanelShown(className))
    {
        inspector->toggleExpanded(sender);
        return;
    }
    inspector->showPanel(sender);
    if (!inspector->isExpanded())
        inspector->expand(sender);
}

bool RKInspector::isPanelShown(const std::string& className)
{
    RKInspector* inspector = RKInspectorManager::inspectorForClass(className, false);
    return inspector != nullptr && inspector->m_panel && inspector->m_panel->isVisible();
}

int RKInspector::state(const std::string& className)
{
    if (!isPanelShown(className))
        return 0;
    return RKInspectorManager::inspectorForClass(className, false)->isExpanded() ? 1 : -1;
}

// ---- overridables

std::string RKInspector::nibName() const
{
    platform::logLine("RKInspector:nibName not over-ridden\n");
    return std::string();
}

// showPanel reads this flag right after the call to choose between ordering the panel front and
// making it key, so an override decides whether showing the panel takes the keyboard.
void RKInspector::controlBecomingKey()
{
    if (m_panel)
        m_panel->setBecomesKeyOnlyIfNeeded(true);
}

// ---- views

bool RKInspector::isExpanded() const
{
    // Compares with this inspector's own panel: a main view that is loaded but not placed, or
    // placed in another window, does not count as expanded.
    return m_mainView && m_panel && m_mainView->window() == m_panel.get();
}

bool RKInspector::isDetailViewShown() const
{
    return m_detailView && m_detailView->window() != nullptr;
}

bool RKInspector::loadNib()
{
    const std::string nib = nibName();
    if (nib.empty() || !loadNibNamed(nib, *this) || !m_mainView)
        return false;
    // Taken before the saved size is applied, so it stays the size from the nib. The default
    // minSize returns it; in the other order a saved enlargement would become the new minimum.
    m_mainViewSize = m_mainView->frame().size();
    if (resizable())
    {
        const std::optional<std::string> text = defaults().stringForKey(viewSizeKey());
        if (text && !text->empty())
        {
            // The separator must match what saveState writes: in "320, 240" it is found at 3, and
            // the height is read from 5.
            const size_t comma = text->find(", ");
            if (comma == std::string::npos)
            {
                platform::logLine("invalid size string: " + *text + "\n");
            }
            else
            {
                const double w = leadingInteger(text->substr(0, comma));
                const double h = leadingInteger(text->substr(comma + 2));
                // Both sides must pass, or the view keeps its nib size. An overflowing number
                // arrives as twice the limit and fails here.
                if (w > 1.0 && h > 1.0 && w <= kMaxSavedCoordinate && h <= kMaxSavedCoordinate)
                    m_mainView->setFrameSize({w, h});
            }
        }
    }
    return true;
}

platform::View* RKInspector::mainView()
{
    if (!m_mainView && !loadNib())
        return nullptr;
    return m_mainView.get();
}

platform::View* RKInspector::detailView()
{
    // Loads only while neither view exists, so an inspector whose nib has no detail view does not
    // load it again on each call.
    if (!m_mainView && !m_detailView)
        loadNib();
    if (m_detailView && m_detailViewSize == Size{})
        m_detailViewSize = m_detailView->frame().size();
    return m_detailView.get();
}

void RKInspector::setDetailView(std::unique_ptr<platform::View> view)
{
    if (view.get() == m_detailView.get())
        return;
    // The panel lets go of the old view here because the assignment below destroys it. The new
    // view is handed over as a bare pointer first and owned a moment later.
    if (m_detailView && m_detailView->window() != nullptr && m_panel)
    {
        if (view)
            m_panel->replaceView(m_detailView.get(), view.get());
        else
            m_panel->removeView(m_detailView.get());
    }
    m_detailView = std::move(view);
}

double RKInspector::desiredWidthForceExpanded(bool force) const
{
    if (!isExpanded() && !force)
        return kCollapsedWidth;
    // A resizable inspector reports its view's present width, a fixed one its nib width. With a
    // main view 200 wide and a wanted detail view 260 wide, the result is 260.
    double width = resizable() && m_mainView ? m_mainView->frame().width : m_mainViewSize.width;
    if (m_detailView && m_bShouldShowDetailView && m_detailViewSize.width > width)
        width = m_detailViewSize.width;
    return width;
}

// ---- showing, expanding, collapsing

void RKInspector::showPanel(void* sender)
{
    const bool made = !m_panel;
    if (made)
    {
        m_panel = std::make_unique<RKInspectorPanel>(*this);
        m_panel->setDelegate(this);
        // Restored before the panel is ordered front, so it first appears expanded or collapsed as
        // saved and in its saved place.
        restoreState(sender);
    }
    controlBecomingKey();
    if (m_panel->becomesKeyOnlyIfNeeded())
        m_panel->orderFront(sender);
    else
        m_panel->makeKeyAndOrderFront(sender);
    if (made)
    {
        // A new panel grew downwards from its place as it expanded, and where the column was full
        // its place lay on the last panel: in the list now, it finds room of its own (a place the
        // user left it in stays), then joins the stack it touches, whose state holds its place.
        m_panel->keepOnScreen(!m_bFrameRestored);
        RKInspectorPanel::keepOpenPanelsOnScreen();
        m_panel->fixChildren();
    }
}

void RKInspector::expand(void* sender)
{
    if (!m_panel)
        return;
    // Noted before mainView() can load the nib, so that windowDidLoad runs only in the expansion
    // that loaded it, after onExpand.
    const bool wasLoaded = m_mainView != nullptr;
    m_panel->addView(mainView(), false);
    if (m_bShouldShowDetailView)
        m_panel->addView(detailView(), true);
    if (resizable())
    {
        m_panel->addResizer();
        // A difference of up to one point is left alone; beyond it the view takes the panel's
        // width and keeps its height.
        if (m_mainView && std::fabs(m_mainView->frame().width - m_panel->frame().width) > 1.0)
        {
            const Rect f = m_mainView->frame();
            m_mainView->setFrame({f.x, f.y, m_panel->frame().width, f.height});
        }
    }
    onExpand();
    if (!wasLoaded && m_mainView)
        windowDidLoad();
    // The minimum depends on isExpanded, so it is set once the views are in the panel; collapse
    // likewise sets it after they have gone.
    setMinPanelSize();
    RKInspectorPanel::keepOpenPanelsOnScreen();
}

void RKInspector::collapse(void* sender)
{
    if (!m_panel)
        return;
    m_panel->collapse();
    onCollapse();
    setMinPanelSize();
}

void RKInspector::toggleExpanded(void* sender)
{
    if (isExpanded())
        collapse(sender);
    else
        expand(sender);
}

// Collapsed, the minimum is 100 by 17. Expanded, the view's height is added to the 17 and the
// width is at least 100: a fixed view of 80 by 180 gives 100 by 197.
void RKInspector::setMinPanelSize()
{
    if (!m_panel)
        return;
    Size size{100.0, 17.0};
    if (isExpanded())
    {
        const Size s = resizable() ? minSize() : m_mainViewSize;
        size = {std::max(s.width, 100.0), s.height + 17.0};
    }
    m_panel->setPanelMinSize(size);
}

// ---- the detail view

void RKInspector::showDetailView(platform::Button* sender)
{
    platform::View* view = detailView();
    if (view == nullptr || view->window() != nullptr || !m_panel)
        return;
    m_panel->addView(view, true);
    m_bShouldShowDetailView = true;
    // Only a view marked as sizable in width is stretched to the panel; others keep the width they
    // were designed with.
    if ((view->autoresizingMask() & platform::kViewWidthSizable) &&
        std::fabs(view->frame().width - m_panel->frame().width) > 1.0)
    {
        const Rect f = view->frame();
        view->setFrame({f.x, f.y, m_panel->frame().width, f.height});
    }
    if (sender != nullptr)
        sender->setState(1);
    RKInspectorPanel::keepOpenPanelsOnScreen();
}

// The view leaves the panel but stays owned, so it can be shown again. Clearing the wish keeps the
// next expansion from bringing it back.
void RKInspector::hideDetailView(platform::Button* sender)
{
    if (!m_detailView)
        return;
    if (m_panel)
        m_panel->removeView(m_detailView.get());
    m_bShouldShowDetailView = false;
    if (sender != nullptr)
        sender->setState(0);
}

void RKInspector::toggleDetailView(platform::Button* sender)
{
    // Asking through detailView() may load the nib, so m_detailView can be used directly below.
    if (detailView() == nullptr)
    {
        platform::beep();
        platform::logLine("toggleDetailView called for inspector with no accessory view\n");
        return;
    }
    if (m_detailView->window() != nullptr)
        hideDetailView(sender);
    else
        showDetailView(sender);
}

// ---- saved state

void RKInspector::saveState()
{
    if (!m_panel)
        return;
    defaults().setString(frameKey(), m_panel->stringWithSavedFrame().utf8());
    // The detail view is tested first, since it outranks mere expansion: 3 with the detail view, 2
    // expanded, 1 collapsed. 0 is never written, which leaves it to mean that nothing was saved.
    defaults().setInteger(stateKey(), isDetailViewShown() ? 3 : isExpanded() ? 2 : 1);
    if (resizable() && m_mainView)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%d, %d", int(m_mainView->frame().width),
                      int(m_mainView->frame().height));
        defaults().setString(viewSizeKey(), text);
    }
}

void RKInspector::resetState()
{
    // Closed before the keys are removed, so that anything saved on closing is removed with them.
    if (m_panel)
        m_panel->close();
    defaults().removeKey(stateKey());
    defaults().removeKey(frameKey());
    defaults().removeKey(viewSizeKey());
}

void RKInspector::restoreState(void* sender)
{
    if (!m_panel)
        return;
    // A missing key reads as 0 and is treated like 2, so an inspector without saved state opens
    // expanded. This comes before the frame is restored because expanding changes the panel's
    // height, which a fixed-size inspector uses below instead of the saved one.
    switch (defaults().integerForKey(stateKey()))
    {
    case 0:
    case 2:
        if (!isExpanded())
            toggleExpanded(sender);
        break;
    case 1:
        if (isExpanded())
            toggleExpanded(sender);
        break;
    case 3:
        if (!isExpanded())
            toggleExpanded(sender);
        showDetailView(nullptr);
        break;
    default:
        break;
    }
    const std::optional<std::string> text = defaults().stringForKey(frameKey());
    if (!text || text->empty())
        return;
    const std::optional<Rect> saved = rectFromSavedFrame(*text);
    if (!saved)
        return;
    double x = saved->x;
    double y = saved->y;
    const double w = saved->width;
    double h = resizable() ? saved->height : m_panel->frame().height;
    const platform::Screen* screen = screenForPoint({x, y});
    if (screen != nullptr)
    {
        const Rect v = screen->visibleFrame();
        const Rect s = screen->frame();
        // A panel sized on a taller screen shrinks to this one.
        if (resizable() && h > v.height)
            h = std::max(v.height, minSize().height);
        // A panel with less than 10 points left at the right edge is brought back whole: on a
        // visible area from 0 to 1440, a panel 300 wide saved at 1435 moves to 1140.
        if (x > v.maxX() - 10)
            x = v.maxX() - w;
        if (y + h < s.y + 10)
            y = v.y;
        if (x + w < v.x + 10)
            x = v.x;
        if (y + h > v.maxY())
            y = v.maxY() - h;
        // A frame saved on a larger screen or half off its screen comes back whole where it fits:
        // no part below the bottom or past a side, the title bar on the screen.
        if (w <= v.width)
            x = std::clamp(x, v.x, v.maxX() - w);
        // std::clamp needs its lower bound not to exceed the upper, so each direction is clamped
        // only when the panel fits. A larger panel keeps the place the steps above gave it.
        if (h <= v.height)
            y = std::clamp(y, v.y, v.maxY() - h);
    }
    // A frame of 10 points or less in either direction is not applied. The flag then stays false,
    // and showPanel treats the panel as one without a place chosen by the user.
    if (w > 10 && h > 10)
    {
        m_panel->setFrame({x, y, w, h}, true);
        m_bFrameRestored = true;
    }
    RKInspectorPanel::sortPanels();
}

void RKInspector::windowWillClose(platform::Window&)
{
    // The kit's panels are hidden when closed, never released: the inspector keeps its panel.
}

} // namespace appkit
