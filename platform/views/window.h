// Windows and panels. The state lives here (frame in global Cocoa coordinates, title, visibility,
// key and main status, level, first responder, sheets, child windows); with a display the backend's
// peer mirrors it and hands the user's input back through sendEvent. Headless, tests drive the same
// objects by calling sendEvent with events they make.
//
// A window's frame is its content rectangle: on Linux the title bar and borders belong to the window
// manager, outside the frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/string.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"

namespace platform
{

class View;
class Screen;
class WindowPeer;
class Cursor;
class Toolbar;

// Style masks.
enum : unsigned
{
    kBorderlessWindowMask = 0,
    kTitledWindowMask = 1,
    kClosableWindowMask = 2,
    kMiniaturizableWindowMask = 4,
    kResizableWindowMask = 8,
    kUtilityWindowMask = 0x10,
    kDocModalWindowMask = 0x40,
    kNonactivatingPanelMask = 0x80,
};

// Levels: windows of a higher level stay in front of those of a lower one.
enum : int
{
    kNormalWindowLevel = 0,
    kFloatingWindowLevel = 3,
    kModalPanelWindowLevel = 8,
    kMainMenuWindowLevel = 24,
    kStatusWindowLevel = 25,
    kPopUpMenuWindowLevel = 101,
};

// Where orderWindow puts a window relative to another.
enum : int
{
    kWindowBelow = -1,
    kWindowOut = 0,
    kWindowAbove = 1,
};

class Window;
class Button;

// What a window tells its delegate. Every method has a default.
class WindowDelegate
{
public:
    virtual ~WindowDelegate() = default;
    virtual bool windowShouldClose(Window& window) { return true; }
    virtual void windowWillClose(Window& window) {}
    virtual void windowDidBecomeKey(Window& window) {}
    virtual void windowDidResignKey(Window& window) {}
    virtual void windowDidBecomeMain(Window& window) {}
    virtual void windowDidResignMain(Window& window) {}
    virtual void windowDidResize(Window& window) {}
    virtual void windowDidMove(Window& window) {}
    // Told before the window goes to the dock or task bar, while its views still show.
    virtual void windowWillMiniaturize(Window& window) {}
    virtual void windowDidMiniaturize(Window& window) {}
    virtual void windowDidDeminiaturize(Window& window) {}
    virtual void windowDidEndSheet(Window& window) {}
    // The frame zoom gives the window; the default frame is its screen's visible frame.
    virtual Rect windowWillUseStandardFrame(Window& window, Rect defaultFrame) { return defaultFrame; }
    // The delegate as a responder, for tryToPerform (null: it is none).
    virtual Responder* delegateResponder() { return nullptr; }
};

class Window : public Responder
{
public:
    // The content rectangle in global coordinates. The peer is made at once when a backend with a
    // display is installed.
    Window(Rect contentRect, unsigned styleMask);
    // Closes without asking; frees the content view's peers before its own.
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- all windows of the process
    static const std::vector<Window*>& windows();
    // The visible windows, front to back (higher levels first).
    static std::vector<Window*> orderedWindows();
    static Window* keyWindow();
    static Window* mainWindow();
    static Window* windowWithNumber(int number);
    int windowNumber() const { return m_number; }

    // ---- appearance
    unsigned styleMask() const { return m_styleMask; }
    void setStyleMask(unsigned mask);
    const String& title() const { return m_title; }
    virtual void setTitle(const String& title);
    // The window's document has changes that are not saved: the title bar shows an asterisk after the
    // title, as Linux programs mark an edited document.
    void setDocumentEdited(bool bEdited);
    bool isDocumentEdited() const { return m_bDocumentEdited; }
    // Where the edited mark goes in a title: after the document's name, before the " - Korvanta" that
    // follows it (at the end where nothing follows).
    static size_t editedMarkPosition(const String& title);
    // The title as the title bar shows it, edited mark and all: what lists of windows show of it.
    String shownTitle() const;
    Rect frame() const { return m_frame; }
    // Subclasses that keep other windows in step (panels of a stack) extend these.
    virtual void setFrame(Rect frame, bool display);
    void setFrameOrigin(Point origin);
    void setFrameTopLeftPoint(Point topLeft);
    void setContentSize(Size size);
    // Puts the window a little above the middle of its screen's visible frame.
    void center();
    Size minSize() const { return m_minSize; }
    void setMinSize(Size size);
    Size maxSize() const { return m_maxSize; }
    void setMaxSize(Size size);
    int level() const { return m_level; }
    void setLevel(int level);
    // The screen holding most of the window; null when none does.
    const Screen* screen() const;
    // Pixels per point of the window's backing: its screen's, the main screen's for a window on none;
    // 1 without screens.
    double backingScaleFactor() const;
    // A window that is not opaque lets what lies below show through where its views draw nothing.
    bool isOpaque() const { return m_bOpaque; }
    void setOpaque(bool opaque);

    // The window does not own a view set with a raw pointer; it owns one given as unique_ptr.
    View* contentView() const { return m_pContentView; }
    void setContentView(View* view);
    void setContentView(std::unique_ptr<View> view);

    // ---- ordering, key and main
    bool isVisible() const { return m_bVisible; }
    virtual void orderFront(void* sender);
    virtual void orderOut(void* sender);
    virtual void makeKeyAndOrderFront(void* sender);
    // Shows the window just above or below the window numbered otherWindow within its level (0, an
    // unknown or hidden window, or this one: above or below all of them); kWindowOut hides it.
    virtual void orderWindow(int place, int otherWindow);
    bool isKeyWindow() const { return keyWindow() == this; }
    bool isMainWindow() const { return mainWindow() == this; }
    void makeKeyWindow();
    void makeMainWindow();
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    // Told as the status changes (after the delegate's notice is due; the overriders call these).
    virtual void becomeKeyWindow();
    virtual void resignKeyWindow();
    virtual void becomeMainWindow();
    virtual void resignMainWindow();

    // ---- closing and miniaturizing
    // Asks the delegate (windowShouldClose), then closes; the close button does this.
    void performClose(void* sender);
    // Hides the window for good: the delegate hears windowWillClose, the peer goes away.
    virtual void close();
    bool isMiniaturized() const { return m_bMiniaturized; }
    void miniaturize(void* sender);
    void deminiaturize(void* sender);
    // What the Minimize and Zoom items of the window menu send: a window without the style for it beeps.
    void performMiniaturize(void* sender);
    void performZoom(void* sender);
    // Toggles between the standard frame (the delegate's, else the screen's visible frame) and the
    // frame the user had before zooming.
    void zoom(void* sender);
    // The window has its standard frame.
    bool isZoomed() const;
    // The frame zoom gives the window now.
    Rect standardFrame() const;

    // ---- placing new windows one below and to the right of the other. The window's top left goes
    // to the point (the origin: it stays where it is) and is kept on its screen, the window's header
    // included: one that would leave the screen's visible frame at the right or the bottom goes back
    // to its left or top edge. Answers the point for the next window.
    Point cascadeTopLeftFromPoint(Point topLeft);
    static constexpr double kCascadeStep = 22.0;

    // ---- responders and events
    Responder* firstResponder() const { return m_pFirstResponder; }
    // The responder (a view of this window, or the window itself; null means the window) must agree
    // to become first responder and the old one to resign; false when either refuses.
    bool makeFirstResponder(Responder* responder);
    WindowDelegate* delegate() const { return m_pDelegate; }
    // The delegate's responder (when it is one) follows the window in the responder chain.
    void setDelegate(WindowDelegate* delegate);
    bool acceptsMouseMovedEvents() const { return m_bAcceptsMouseMoved; }
    void setAcceptsMouseMovedEvents(bool accepts) { m_bAcceptsMouseMoved = accepts; }
    // Dispatches an event of this window: mouse downs to the view hit (which becomes first responder
    // when it accepts), drags and ups to the view that took the down, moves to the first responder
    // and the tracking rectangles, scrolls to the view under the pointer, keys to the first responder
    // after the key equivalents of the view tree. Overriders see every event first.
    virtual void sendEvent(const Event& event);
    // The pointer's last known place in the window's base coordinates.
    Point mouseLocationOutsideOfEventStream() const { return m_lastMouse; }
    // Keys no view took: Return (or Enter) presses the default button, the one whose key equivalent is
    // Return; Escape presses the one whose key equivalent is Escape (cancelOperation); a key without
    // modifiers that a main menu item carries (Delete) performs that item.
    void keyDown(const Event& event) override;
    // Presses the shown button whose key equivalent is Escape, else cancels where the window's views
    // are shown (see setCancelElsewhere); false when neither can.
    bool cancelOperation(void* sender);
    // A window whose views show inside another toolkit's dialog (a panel's accessory) has no Cancel
    // button of its own: Escape, which its focused field would otherwise keep, cancels that dialog.
    void setCancelElsewhere(std::function<bool()> cancel) { m_cancelElsewhere = std::move(cancel); }
    // The first shown, enabled button of the window whose key equivalent the key is; null for none.
    Button* buttonWithKeyEquivalent(const Event& event) const;

    // Base (content) coordinates to global screen coordinates and back, from where the content shows:
    // what opens at a view (a pop-up's menu, a list) is placed from here.
    Point convertBaseToScreen(Point point) const;
    Point convertScreenToBase(Point point) const;
    Rect convertRectToScreen(Rect rect) const;

    // ---- cursor rectangles
    void invalidateCursorRectsForView(View* view);
    void resetCursorRects();
    // The cursor whose rectangle holds the point (base coordinates), the last added on top; null
    // when none does.
    Cursor* cursorAtPoint(Point point) const;

    // ---- frame autosave: the frame is kept in the user defaults under "NSWindow Frame <name>" as
    // "x y width height" of the frame and of its screen's frame, whole numbers separated by blanks.
    bool setFrameAutosaveName(const String& name);
    const String& frameAutosaveName() const { return m_autosaveName; }
    void saveFrameUsingName(const String& name) const;
    // False when nothing was saved under the name or it does not read as a frame.
    bool setFrameUsingName(const String& name);
    String stringWithSavedFrame() const;
    bool setFrameFromString(const String& text);

    // ---- sheets: a window shown attached to this one; the completion hears the return code
    void beginSheet(Window* sheet, std::function<void(int returnCode)> completion);
    void endSheet(Window* sheet, int returnCode);
    Window* attachedSheet() const { return m_pSheet; }
    Window* sheetParent() const { return m_pSheetParent; }
    bool isSheet() const { return m_pSheetParent != nullptr; }

    // ---- child windows move with their parent
    void addChildWindow(Window* child);
    void removeChildWindow(Window* child);
    const std::vector<Window*>& childWindows() const { return m_children; }
    Window* parentWindow() const { return m_pParent; }

    // ---- what a view opens beside itself for a moment (a pop-up button's menu): a press in this
    // window anywhere but on that view, or the view's leaving the window, calls the closer once. One
    // at a time: a new one closes the one before. Forgetting it (the view closed it itself) does not
    // call the closer.
    void setTransientView(View* view, std::function<void()> closer);
    void forgetTransientView(const View* view);

    // ---- drawing
    void display();
    void setViewsNeedDisplay(bool flag);

    // ---- the toolbar, shared with whoever made it; null for none. A toolbar is in one window at most.
    Toolbar* toolbar() const { return m_toolbar.get(); }
    void setToolbar(std::shared_ptr<Toolbar> toolbar);
    // Shows the toolbar when hidden, hides it when shown; nothing without one.
    void toggleToolbarShown(void* sender);
    // The toolbar's customization palette; nothing without a toolbar.
    void runToolbarCustomizationPalette(void* sender);
    // "toggleToolbarShown:" and "runToolbarCustomizationPalette:", enabled while the window has a
    // toolbar (the palette only when the toolbar allows customisation); the first one's title says
    // "Show Toolbar" or "Hide Toolbar". "performMiniaturize:" and "performZoom:", enabled for a shown
    // window with the style for them.
    const ActionTable* actionTable() const override;
    bool validateMenuItem(MenuItem& item) override;
    // A mouse event on a view of a toolbar item (a view with no superview), its location in the
    // coordinates of the view's frame: a down goes to the view hit, drags and the up follow it.
    void sendToolbarViewEvent(View* view, const Event& event);

    // ---- the peer; null headless
    WindowPeer* peer() const { return m_peer.get(); }

    // ---- what the peer reports back (the user moved, resized, focused or closed the window)
    void peerDidMove(Point origin);
    void peerDidResize(Size contentSize);
    void peerDidBecomeKey();
    void peerDidResignKey();
    void peerAskedToClose();
    void peerDidMiniaturize(bool miniaturized);

protected:
    // The parent of a child window moved or was resized: a child keeps its place relative to the
    // parent's origin; windows that hold to an edge of the parent (drawers) place themselves anew.
    virtual void parentFrameDidChange(Rect oldParentFrame, Rect newParentFrame);

private:
    friend class View;
    friend class Toolbar;
    // Where the content's bottom-left corner shows on the screen.
    Point contentOrigin() const;
    // The toolbar's items or their order changed: the views of its items join the window (their
    // peers made anew inside the peer's new toolbar); those no longer shown leave it.
    void toolbarItemsChanged();
    void detachToolbarViews();
    // A view of this window leaves it (or is hidden): it can no longer be first responder or take a drag.
    void viewLeaving(View* view, bool leavingWindow);
    // The content view moves elsewhere: the window lets go of it, handing over ownership when it had it.
    std::unique_ptr<View> giveUpContentView(View* view);
    void dispatchMouse(const Event& event);
    void closeTransientView();
    void dispatchKey(const Event& event);
    void updateTracking(const Event& event);
    void updateCursor(Point point);
    void layoutContentView();
    // The frame clamped to the minimum and maximum sizes, the origin kept.
    Rect clampedFrame(Rect frame) const;
    // Applies a frame; the peer hears of it unless it reported the change itself.
    void applyFrame(Rect frame, bool tellPeer);
    void setKey(bool key, bool tellPeer);
    void setMain(bool main);
    void placeSheet();
    // Brings a window about to show within its screen's visible frame (the main screen's when on none),
    // smaller where it must be, its title bar on the screen.
    void keepOnScreen();
    // Shown again after closing: the peers come back.
    void reopenIfClosed();
    // The peers of this window and of every visible window in front of it are raised back to front,
    // so that the window system's order matches the list's.
    void restackPeersFromHere();
    void autosaveFrame() const;
    // Whether a modal session lets this window take input.
    bool takesInputWhileModal() const;

    int m_number;
    unsigned m_styleMask;
    String m_title;
    Rect m_frame;
    // The frame before the last zoom, to go back to.
    Rect m_userFrame;
    Size m_minSize;
    Size m_maxSize{1e7, 1e7};
    int m_level = kNormalWindowLevel;
    View* m_pContentView = nullptr;
    std::unique_ptr<View> m_ownedContentView;
    Responder* m_pFirstResponder = nullptr;
    View* m_pMouseDownView = nullptr;
    View* m_pTransientView = nullptr;
    std::function<void()> m_transientCloser;
    std::function<bool()> m_cancelElsewhere;
    WindowDelegate* m_pDelegate = nullptr;
    Window* m_pSheet = nullptr;
    Window* m_pSheetParent = nullptr;
    std::function<void(int)> m_sheetCompletion;
    Window* m_pParent = nullptr;
    bool m_bDocumentEdited = false;
    std::vector<Window*> m_children;
    String m_autosaveName;
    Point m_lastMouse;
    bool m_bVisible = false;
    bool m_bMiniaturized = false;
    bool m_bMiniaturizing = false;
    bool m_bAcceptsMouseMoved = false;
    bool m_bClosed = false;
    bool m_bOpaque = true;
    Cursor* m_pCursor = nullptr;
    std::shared_ptr<Toolbar> m_toolbar;
    std::vector<View*> m_toolbarViews;
    std::unique_ptr<WindowPeer> m_peer;
};

// A panel: a window that floats above documents when asked, and need not become main.
class Panel : public Window
{
public:
    Panel(Rect contentRect, unsigned styleMask);
    bool isFloatingPanel() const { return level() == kFloatingWindowLevel; }
    // A floating panel sits at the floating (utility) level.
    void setFloatingPanel(bool floating);
    bool becomesKeyOnlyIfNeeded() const { return m_bKeyOnlyIfNeeded; }
    void setBecomesKeyOnlyIfNeeded(bool flag) { m_bKeyOnlyIfNeeded = flag; }
    bool worksWhenModal() const { return m_bWorksWhenModal; }
    void setWorksWhenModal(bool flag) { m_bWorksWhenModal = flag; }
    bool canBecomeMainWindow() const override { return false; }
    // A panel that works on the main window's document (an inspector, a palette) leaves Close to the
    // main window: Close (Ctrl+W) with the panel in front closes the document's window, as Save and
    // Print with it in front act on that document. Its own close button still closes it.
    bool handsCloseToMainWindow() const { return m_bHandsCloseToMainWindow; }
    void setHandsCloseToMainWindow(bool flag) { m_bHandsCloseToMainWindow = flag; }
    // The window's actions, without performClose: when the panel hands Close on.
    const ActionTable* actionTable() const override;

private:
    bool m_bKeyOnlyIfNeeded = false;
    bool m_bWorksWhenModal = false;
    bool m_bHandsCloseToMainWindow = false;
};

// Return codes of modal sessions and sheets that were stopped or aborted rather than given a code.
enum : int
{
    kModalResponseStop = -1000,
    kModalResponseAbort = -1001,
};

// ---- modal sessions: the run loop runs in the modal-panel mode and only the modal window (and
// panels that work when modal) takes input, until stopModal.
int runModalForWindow(Window& window);
void stopModalWithCode(int code);
void stopModal();
// The window of the innermost modal session; null when none runs.
Window* modalWindow();

} // namespace platform

using NSWindow = platform::Window;
using NSPanel = platform::Panel;
