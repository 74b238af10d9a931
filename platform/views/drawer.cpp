/*
 * Keeps a borderless child window attached to one edge of a parent window. Opening adds the child,
 * places it and shows it; closing hides it and detaches it again. Changes to size or offsets and
 * changes of the parent's frame lead to place, which recomputes the frame from the parent's
 * current one. The state guards these steps: place does nothing while the drawer is closed.
 */
#include "platform/views/drawer.h"

#include <algorithm>
#include <cmath>

#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{

// The drawer's own window: it keeps to its edge of the parent whenever the parent moves or resizes.
class DrawerWindow : public Window
{
public:
    DrawerWindow(Drawer& drawer, Rect frame) : Window(frame, kBorderlessWindowMask), m_drawer(drawer) {}

protected:
    // The rectangles passed in are not needed, because place reads the parent's frame afresh.
    void parentFrameDidChange(Rect, Rect) override { m_drawer.place(); }

private:
    Drawer& m_drawer;
};

namespace
{
double DrawerExtent(double value)
{
    // NaN, infinities and negative values become 0, so they never reach the clamping or the frame
    // arithmetic.
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}
} // namespace

Drawer::Drawer(Size contentSize, RectEdge preferredEdge)
    : m_window(std::make_unique<DrawerWindow>(
          *this, Rect{0.0, 0.0, DrawerExtent(contentSize.width), DrawerExtent(contentSize.height)})),
      m_contentSize{DrawerExtent(contentSize.width), DrawerExtent(contentSize.height)},
      m_preferredEdge(preferredEdge), m_edge(preferredEdge)
{
}

Drawer::~Drawer()
{
    close();
}

void Drawer::setParentWindow(Window* parent)
{
    if (parent == m_pParent)
        return;
    // Must run while the drawer is still attached to the old parent, so that its window does not
    // stay there as a child.
    close();
    m_pParent = parent;
}

View* Drawer::contentView() const
{
    return m_window->contentView();
}

void Drawer::setContentView(View* view)
{
    m_window->setContentView(view);
}

void Drawer::setContentView(std::unique_ptr<View> view)
{
    m_window->setContentView(std::move(view));
}

void Drawer::setContentSize(Size size)
{
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not permit. With minimum 200 and maximum 100 the result is 200.
    m_contentSize.width = std::clamp(DrawerExtent(size.width), m_minContentSize.width,
                                     std::max(m_minContentSize.width, m_maxContentSize.width));
    m_contentSize.height = std::clamp(DrawerExtent(size.height), m_minContentSize.height,
                                      std::max(m_minContentSize.height, m_maxContentSize.height));
    place();
}

void Drawer::setMinContentSize(Size size)
{
    m_minContentSize = {DrawerExtent(size.width), DrawerExtent(size.height)};
    // Fits the present size to the new limit and moves an open drawer to match.
    setContentSize(m_contentSize);
}

void Drawer::setMaxContentSize(Size size)
{
    m_maxContentSize = {DrawerExtent(size.width), DrawerExtent(size.height)};
    setContentSize(m_contentSize);
}

void Drawer::setLeadingOffset(double offset)
{
    m_leadingOffset = DrawerExtent(offset);
    place();
}

void Drawer::setTrailingOffset(double offset)
{
    m_trailingOffset = DrawerExtent(offset);
    place();
}

Rect Drawer::frameBesideParent(RectEdge edge) const
{
    if (m_pParent == nullptr)
        return {};
    const Rect p = m_pParent->frame();
    if (edge == kMinXEdge || edge == kMaxXEdge)
    {
        // Along a side the leading offset is taken from the top.
        const double height = std::max(0.0, p.height - m_leadingOffset - m_trailingOffset);
        const double width = m_contentSize.width;
        const double x = edge == kMinXEdge ? p.x - width : p.maxX();
        // A side drawer's bottom rises by the trailing offset: a parent 400 high with leading 20
        // and trailing 30 gives a height of 350, starting 30 above the parent's bottom.
        return {x, p.y + m_trailingOffset, width, height};
    }
    const double width = std::max(0.0, p.width - m_leadingOffset - m_trailingOffset);
    const double height = m_contentSize.height;
    const double y = edge == kMinYEdge ? p.y - height : p.maxY();
    return {p.x + m_leadingOffset, y, width, height};
}

void Drawer::place()
{
    // A parent that went away while the drawer was open has let go of the drawer's window.
    if (m_state == kDrawerClosedState || m_pParent == nullptr || m_window->parentWindow() != m_pParent)
        return;
    m_window->setFrame(frameBesideParent(m_edge), false);
}

void Drawer::openOnEdge(RectEdge edge)
{
    if (m_pParent == nullptr || m_state == kDrawerOpenState)
        return;
    m_edge = edge;
    // The state must leave closed, and the window must become a child, before place is called;
    // otherwise place returns early and the window is shown at its old frame.
    m_state = kDrawerOpeningState;
    m_pParent->addChildWindow(m_window.get());
    place();
    m_window->orderFront(nullptr);
    m_state = kDrawerOpenState;
}

void Drawer::close()
{
    if (m_state == kDrawerClosedState)
        return;
    m_state = kDrawerClosingState;
    m_window->orderOut(nullptr);
    // Asks the window itself, as it may no longer have a parent to be removed from.
    if (Window* parent = m_window->parentWindow())
        parent->removeChildWindow(m_window.get());
    m_state = kDrawerClosedState;
}

void Drawer::toggle(Responder*)
{
    if (m_state == kDrawerClosedState)
        open();
    else
        close();
}

} // namespace platform
