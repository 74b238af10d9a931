// A drawer: a panel that slides out from one edge of its parent window and stays attached to it. Its
// content view shows in a window of its own, a child of the parent, so it moves with the parent and
// keeps to its edge when the parent is resized. Along the edge it spans the parent less the leading
// and trailing offsets (from the top or the left); across the edge it is as deep as its content size
// says. On screen the drawer's window has a peer like every window.
#pragma once

#include <memory>

#include "platform/base/geometry.h"
#include "platform/views/responder.h"

namespace platform
{

class View;
class Window;

// Cocoa's rectangle edges: the side of the parent the drawer opens on.
enum RectEdge : int
{
    kMinXEdge = 0, // left
    kMinYEdge = 1, // bottom
    kMaxXEdge = 2, // right
    kMaxYEdge = 3, // top
};

// Cocoa's drawer states.
enum DrawerState : int
{
    kDrawerClosedState = 0,
    kDrawerOpeningState = 1,
    kDrawerOpenState = 2,
    kDrawerClosingState = 3,
};

class Drawer : public Responder
{
public:
    explicit Drawer(Size contentSize = {100.0, 100.0}, RectEdge preferredEdge = kMinYEdge);
    // Closes the drawer and takes its window from the parent.
    ~Drawer() override;
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // Not owned; null for none. A new parent closes the drawer first.
    Window* parentWindow() const { return m_pParent; }
    void setParentWindow(Window* parent);

    // The drawer does not own a view set with a raw pointer; it owns one given as unique_ptr.
    View* contentView() const;
    void setContentView(View* view);
    void setContentView(std::unique_ptr<View> view);

    // Held between the minimum and maximum content sizes.
    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Size minContentSize() const { return m_minContentSize; }
    void setMinContentSize(Size size);
    Size maxContentSize() const { return m_maxContentSize; }
    void setMaxContentSize(Size size);
    double leadingOffset() const { return m_leadingOffset; }
    void setLeadingOffset(double offset);
    double trailingOffset() const { return m_trailingOffset; }
    void setTrailingOffset(double offset);

    RectEdge preferredEdge() const { return m_preferredEdge; }
    void setPreferredEdge(RectEdge edge) { m_preferredEdge = edge; }
    // The edge it is open on; the preferred edge while closed.
    RectEdge edge() const { return m_state == kDrawerClosedState ? m_preferredEdge : m_edge; }

    // The drawer slides out at once: closed or open, never in between for long.
    int state() const { return m_state; }
    // Nothing without a parent window.
    void open() { openOnEdge(m_preferredEdge); }
    void openOnEdge(RectEdge edge);
    void close();
    // Opens a closed drawer and closes an open one.
    void toggle(Responder* sender = nullptr);

    // The window holding the content view: placed beside the parent while open.
    Window* drawerWindow() const { return m_window.get(); }
    // Where the drawer's window goes beside the parent's frame on the edge.
    Rect frameBesideParent(RectEdge edge) const;

private:
    friend class DrawerWindow;
    void place();

    std::unique_ptr<Window> m_window;
    Window* m_pParent = nullptr;
    Size m_contentSize;
    Size m_minContentSize{0.0, 0.0};
    Size m_maxContentSize{1.0e6, 1.0e6};
    double m_leadingOffset = 0.0;
    double m_trailingOffset = 0.0;
    RectEdge m_preferredEdge;
    RectEdge m_edge;
    int m_state = kDrawerClosedState;
};

} // namespace platform

using NSDrawer = platform::Drawer;
