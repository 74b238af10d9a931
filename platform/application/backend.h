// The display backend: headless (no display; tests and machines without one) or the Qt backend
// (platform/qt/, the only code that includes Qt). Chosen once at start-up. Each platform object that
// can appear on screen keeps its state in the platform class and owns an optional peer made by the
// backend: state changes go platform -> peer, the user's input comes back peer -> platform event ->
// responder chain. Peers take and give Cocoa coordinates; converting per screen is theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/string.h"

namespace platform
{

class Cursor;
class Menu;
class Screen;
class Toolbar;
class View;
class Window;

// The borders a window system puts around a window's own area, in points.
struct FrameBorders
{
    double left = 0.0;
    double right = 0.0;
    double top = 0.0; // the title bar
    double bottom = 0.0;
};

class WindowPeer
{
public:
    virtual ~WindowPeer() = default;
    virtual void setFrame(Rect frame) = 0;
    virtual void setTitle(const String& title) = 0;
    // The title shows the edited mark; a peer without a title bar ignores it.
    virtual void setDocumentEdited(bool edited) {}
    virtual void setVisible(bool visible) = 0;
    virtual void setLevel(int level) = 0;
    virtual void setMinSize(Size size) = 0;
    virtual void setMaxSize(Size size) = 0;
    virtual void setStyleMask(unsigned mask) = 0;
    virtual void makeKey() = 0;
    virtual void setMiniaturized(bool miniaturized) = 0;
    // The room the peer's own parts (a menu bar, a toolbar) take above the window's content, in points.
    virtual int headerHeight() const { return 0; }
    // The height of the title bar the window system puts above the window, in points, as far as it is
    // known (from a window it showed before); 0 when unknown or none.
    virtual int titleBarHeight() const { return 0; }
    // All the borders the window system puts around the window, as far as they are known, as above.
    virtual FrameBorders frameBorders() const { return {0.0, 0.0, double(titleBarHeight()), 0.0}; }
    // In front of or behind the other windows of the process; a peer that cannot stack ignores it.
    virtual void raise() {}
    virtual void lower() {}
    // The window became the main window: the floating panels stand above it now.
    virtual void becameMain() {}
    // Where the content's bottom-left corner shows on the screen when the window system shows it
    // elsewhere than at the frame (inside another window); none: at the frame.
    virtual std::optional<Point> contentOriginOnScreen() const { return std::nullopt; }
    // Sheets and child windows: shown over (and moved with) the parent's peer; null detaches.
    virtual void setParent(WindowPeer* parent, bool sheet) = 0;
    // Only this window takes input while on.
    virtual void setModal(bool modal) = 0;
    // The cursor shown over the window now.
    virtual void setCursor(Cursor* cursor) = 0;
    // The menu bar of a titled window mirrors the main menu.
    virtual void setMenu(const std::shared_ptr<Menu>& menu) = 0;
    // Shows what the views drew (the dirty rectangle in base coordinates).
    virtual void setNeedsDisplay(Rect rect) = 0;
    // A window that is not opaque shows only its outermost pixels where the window system cannot mix
    // it with what lies below; a peer that cannot do that shows it whole.
    virtual void setOpaque(bool opaque) {}
    // The window's toolbar (null: none). Its items changed (or their order, or whether it shows): the
    // peer shows them anew, before the views of the items get their peers inside it.
    virtual void setToolbar(Toolbar* toolbar) {}
    virtual void toolbarChanged() {}
    // Only the items' states changed (enabled, selected, image, label, tip).
    virtual void toolbarItemsUpdated() {}
};

// Kinds of view peers.
enum : int
{
    kPlainViewPeer = 0,  // drawn with cairo into an image the peer shows
    kOpenGLViewPeer = 1, // a native window of its own that GL draws into
    kWebViewPeer = 2,    // a rich-text browser that shows the web view's page
};

class ViewPeer
{
public:
    virtual ~ViewPeer() = default;
    // The frame in the superview's coordinates.
    virtual void setFrame(Rect frame) = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual void setNeedsDisplay(Rect rect) = 0;
    // The peer's native window (an X11 window id), for an EGL window surface; 0 when it has none
    // (the off-screen platform), and GL then draws into a pbuffer whose pixels the peer shows.
    virtual std::uintptr_t nativeWindow() const { return 0; }
    // An OpenGL view's peer shows a frame drawn off-screen (RGBA rows, bottom row first).
    virtual void presentPixels(const unsigned char* rgba, int width, int height) {}
    // A web view's peer shows the page at the address.
    virtual void loadURL(const std::string& url) {}
};

class Backend
{
public:
    virtual ~Backend() = default;
    // "headless" or "qt".
    virtual const char* name() const = 0;
    virtual bool hasDisplay() const = 0;
    // Null when the backend shows nothing (headless).
    virtual std::unique_ptr<WindowPeer> createWindowPeer(Window& window) = 0;
    // The parent is the superview's peer, or null for a window's content view (then the window's).
    virtual std::unique_ptr<ViewPeer> createViewPeer(View& view, int kind) = 0;
    virtual std::vector<Screen> screens() const = 0;
    // The native display (an X11 Display*) that EGL window surfaces are made on; null when none.
    virtual void* nativeDisplay() const { return nullptr; }
    // The application's menu changed: the peers' menu bars follow.
    virtual void mainMenuChanged(const std::shared_ptr<Menu>& menu) {}
    // Draws a system animation effect (platform/views/effects.h) at a point of the screen; the completion
    // runs when it is over. Without a display it runs at once.
    virtual void showAnimationEffect(int effect, Point screenPoint, Size size,
                                     std::function<void()> completion)
    {
        if (completion)
            completion();
    }
    // A context menu no presenter took (platform/menus/menu.h), popped up at the pointer; false when not
    // shown.
    virtual bool popUpContextMenu(const std::shared_ptr<Menu>& menu, void* view) { return false; }
    // A lost display connection and similar: the backend tells why once it has fallen back.
    virtual std::string lastError() const { return std::string(); }
};

// The backend in use; headless until one is installed.
Backend& backend();
// Installs a backend (null restores the headless one); answers the one installed before (null when that
// was the headless one), so that a test can put it back.
std::unique_ptr<Backend> installBackend(std::unique_ptr<Backend> backend);
// A headless backend of its own, for tests that must not show anything whichever backend runs them.
std::unique_ptr<Backend> makeHeadlessBackend();
bool isHeadless();

// The start-up decision: a display (DISPLAY or WAYLAND_DISPLAY set and not empty) and no "--headless"
// among the arguments choose the display backend.
bool wantsDisplayBackend(const std::vector<std::string>& arguments, const char* display,
                         const char* waylandDisplay);

} // namespace platform
