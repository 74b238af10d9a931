// The Qt side of windows and views: each peer owns a widget that shows the platform object and hands
// the user's input back to it. A peer's widget may outlive the peer only as far as Qt is still inside
// one of our event handlers; it is then cut off from the platform object and deleted later.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <deque>
#include <functional>
#include <memory>

#include "platform/application/backend.h"
#include "platform/base/string.h"
#include "platform/qt/qtinput.h"
#include "platform/views/screen.h"

class QMenuBar;
class QMenu;
class QToolBar;

namespace platform
{

class Menu;
class MenuItem;
class Toolbar;
class View;
class Window;

namespace qt
{

QString toQString(const String& text);
String fromQString(const QString& text);

// A screen of Qt's (its geometry and the part left by the desktop's panels, top-left origin) in
// Cocoa's coordinates, whose y runs up from the bottom of the primary screen.
Screen cocoaScreen(const QRect& geometry, const QRect& available, const QRect& primary, double ratio,
                   const QString& name);

// True on Qt's off-screen platform, where no user moves, focuses or closes windows.
bool isOffscreenPlatform();
// Frees a widget now, or later when Qt is inside one of our widgets' event handlers.
void disposeWidget(QWidget* widget);

// Counts the events handed to the platform, so that the waiter knows input arrived.
unsigned long long deliveredInputCount();
void noteInputDelivered();

// Keeps the count of our event handlers running, so that no widget is freed under one.
class EventScope
{
public:
    EventScope();
    ~EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
};

class WindowWidget;

// The top-level widget of a window: a menu bar (when the window has one) above the content area
// that holds the views. The platform frame is the content area's rectangle.
class WindowPeerImpl : public WindowPeer
{
public:
    explicit WindowPeerImpl(Window& window);
    ~WindowPeerImpl() override;

    void setFrame(Rect frame) override;
    void setTitle(const String& title) override;
    void setDocumentEdited(bool edited) override;
    void setVisible(bool visible) override;
    void setLevel(int level) override;
    void setOpaque(bool opaque) override;
    void setMinSize(Size size) override;
    void setMaxSize(Size size) override;
    void setStyleMask(unsigned mask) override;
    void makeKey() override;
    void setMiniaturized(bool miniaturized) override;
    void raise() override;
    void lower() override;
    void becameMain() override;
    std::optional<Point> contentOriginOnScreen() const override;
    void setParent(WindowPeer* parent, bool sheet) override;
    void setModal(bool modal) override;
    void setCursor(Cursor* cursor) override;
    void setMenu(const std::shared_ptr<Menu>& menu) override;
    void setNeedsDisplay(Rect rect) override;
    void setToolbar(Toolbar* toolbar) override;
    void toolbarChanged() override;
    void toolbarItemsUpdated() override;

    // The top-level widget and the content area (null once freed).
    QWidget* topLevel() const;
    // The top-level widget the content shows in: another's where the content was moved into it (an
    // accessory in a dialog), where what the window opens (a pop-up's menu) belongs too.
    QWidget* shownTopLevel() const;
    QWidget* content() const;
    QMenuBar* menuBar() const;
    // The toolbar shown (null when the window has none or it is hidden).
    QToolBar* toolBar() const;
    // The widget a view of a toolbar item shows in; null when the toolbar shows no such view.
    QWidget* toolbarHost(const View* view) const;
    void releaseWidget();
    // The user clicked or typed in this top-level widget while it is active: a window whose activation
    // is still awaited gives way to it.
    static void noteUserInput(QWidget* topLevel);

private:
    friend class WindowWidget;
    void applyFlags();
    // Kept above the normal windows: modal windows and sheets, and what such a window opened.
    bool staysOnTop() const;
    // A floating panel of the program: kept above the main window only.
    bool floatsAboveMain() const;
    // Shows the widget, a floating panel above the main window.
    void showWidget();
    void applySizeLimits();
    // Places the widget at the frame; again, even where it seems to be there already.
    void placeWidget(bool bAgain = false);
    // Whether the window shows the application's menu bar: titled windows that can become main.
    bool carriesMenuBar() const;
    // The menu bar's and the toolbar's heights above the content.
    int headerHeight() const override;
    int titleBarHeight() const override;
    FrameBorders frameBorders() const override;

    Window* m_pWindow;
    QPointer<WindowWidget> m_widget;
    Rect m_frame;
    Size m_minSize;
    Size m_maxSize{1e7, 1e7};
    unsigned m_styleMask;
    int m_level = 0;
    bool m_bOpaque = true;
    bool m_bSheet = false;
    bool m_bModal = false;
    bool m_bVisible = false;
    WindowPeerImpl* m_pParent = nullptr;
    std::shared_ptr<Menu> m_menu;
    Toolbar* m_pToolbar = nullptr;
    bool m_bUpdatingToolbar = false;
    // The toolbar's customisation palette while it runs.
    QPointer<QWidget> m_palette;
    // Geometries asked of the window system and not yet reported back: their reports are no news.
    std::deque<QRect> m_pendingGeometries;
};

// Everything a view widget shares: where its view is and how input reaches the view's window.
class ViewPeerImpl : public ViewPeer
{
public:
    ViewPeerImpl(View& view, int kind);
    ~ViewPeerImpl() override;

    void setFrame(Rect frame) override;
    void setHidden(bool hidden) override;
    void setNeedsDisplay(Rect rect) override;
    std::uintptr_t nativeWindow() const override;
    void presentPixels(const unsigned char* rgba, int width, int height) override;
    void loadURL(const std::string& url) override;

    QWidget* widget() const;
    View* view() const { return m_pView; }
    int kind() const { return m_kind; }
    // Places the widget in its parent by the view's frame (Cocoa's y up, or down in flipped views).
    void place();

private:
    void place(Rect frame);

    View* m_pView;
    int m_kind;
    QPointer<QWidget> m_widget;
};

// Hands a Qt input event of a widget of the window to the window as a platform event; false when it
// is none the platform knows. The last location is where key events happen.
bool deliverInput(QWidget* source, QEvent* event, Window* window, ClickCounter& clicks, Point* lastLocation);

// When a chosen item's action runs: at once (the menu bar's menus, whose Qt menus outlive the choice),
// or once the menu has closed and Qt's handling of the choice has returned (a pop-up menu, freed after
// it closes: an action that runs a modal loop must not run inside the menu's own code).
enum class MenuChoice
{
    AtOnce,
    AfterClosing,
};

// Runs the work once Qt's handling of the event at hand has returned, in any mode of the run loop: what
// a pop-up menu's choice does, which may run a modal loop, close the window the menu came from or free
// the menu, never runs inside the menu's own code.
void performAfterMenuCloses(std::function<void()> work);
// Pops the menu up without a loop of its own (the program's loop goes on while it shows). It is freed
// once it has closed, by the run loop after Qt's handling of the closing and of a choice has returned:
// never from inside one of its own signals, nor by a modal loop that a window opening over it runs.
void popUpTransientMenu(QMenu* qmenu, QPoint at);

// Reflects a platform menu in a Qt menu: titles, key equivalents as shortcuts, separators, check
// marks, submenus; validated when it is about to show, the item's action performed when chosen.
void fillMenu(QMenu* qmenu, const std::shared_ptr<Menu>& menu, MenuChoice choice = MenuChoice::AtOnce);
void fillMenuBar(QMenuBar* bar, const std::shared_ptr<Menu>& menu);

// Reflects a platform toolbar in a Qt toolbar: icon items as actions whose trigger performs the
// item's action, spacers, and hosts for the items' views (whose peers the window then makes inside).
void fillToolBar(QToolBar* bar, Toolbar& toolbar, Window& window);
// The enabled, selected, image, label and tip of each action as the items say now.
void updateToolBar(QToolBar* bar, Toolbar& toolbar);
// The host of a view in a toolbar filled above; null when none.
QWidget* toolbarHostIn(QToolBar* bar, const View* view);
// Shows the items that fit the toolbar's width; those that do not (the lowest visibility priority
// first, from the right) go to the overflow menu, as their text forms.
void fitToolBar(QToolBar* bar, Toolbar& toolbar);
// Opens, refreshes or closes the toolbar's customisation palette as the toolbar says.
void syncCustomizationPalette(QPointer<QWidget>& palette, Toolbar& toolbar, Window& window, QWidget* parent);
// Adds a platform menu item (with its submenu) to a Qt menu, as a menu of the menu bar shows it.
void addMenuItemTo(QMenu* qmenu, const std::shared_ptr<MenuItem>& item,
                   MenuChoice choice = MenuChoice::AtOnce);

// Frees the widgets of every window peer (and so of their views) while Qt still runs; the peers
// stay, showing nothing.
void releaseAllWindowWidgets();

// A floating panel (its top-level widget) stands above the main window, as the window manager keeps
// a window's transients above it, and no higher: another program's window comes over both, and the
// program's questions, modal, stand above it. Nothing while the panel or the main window is hidden.
void keepAboveMainWindow(QWidget* panel);

// The Qt widget of a platform window or view peer; null when it has none.
QWidget* widgetOfWindowPeer(WindowPeer* peer);
QWidget* widgetOfViewPeer(ViewPeer* peer);

} // namespace qt
} // namespace platform
