// Windows on the X server: where they open, what their close button does, their menu bar, and that
// their widgets go with them.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/menus/toolbar.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/cursor.h"
#include "platform/views/modalsession.h"
#include "platform/views/popupbutton.h"
#include "platform/views/screen.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/platform/window/window_helpers.h"
#include "tests/support/xserver.h"
#include "tests/support/xstacking.h"

namespace
{

using platform::Rect;

QWidget* TopLevel(platform::Window& window)
{
    auto* peer = dynamic_cast<platform::qt::WindowPeerImpl*>(window.peer());
    return peer != nullptr ? peer->topLevel() : nullptr;
}

// The X server's own answers: the root window's height and where a window's top-left corner is.
struct XAnswers
{
    int rootHeight = -1;
    int x = -1;
    int y = -1;
};

XAnswers AskTheXServer(QWidget* widget)
{
    XAnswers answers;
    xcb_connection_t* connection = xcb_connect(std::getenv("DISPLAY"), nullptr);
    if (xcb_connection_has_error(connection) == 0)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        answers.rootHeight = screen->height_in_pixels;
        const auto cookie = xcb_translate_coordinates(connection, static_cast<xcb_window_t>(widget->winId()),
                                                      screen->root, 0, 0);
        if (xcb_translate_coordinates_reply_t* reply =
                xcb_translate_coordinates_reply(connection, cookie, nullptr))
        {
            answers.x = reply->dst_x;
            answers.y = reply->dst_y;
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return answers;
}

// The X server's stacking order of the widgets' windows, bottom first (widgets it does not list are left
// out).
std::vector<QWidget*> StackingOrder(const std::vector<QWidget*>& widgets)
{
    std::vector<QWidget*> order;
    xcb_connection_t* connection = xcb_connect(std::getenv("DISPLAY"), nullptr);
    if (xcb_connection_has_error(connection) == 0)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (xcb_query_tree_reply_t* reply =
                xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr))
        {
            const xcb_window_t* children = xcb_query_tree_children(reply);
            for (int i = 0; i < xcb_query_tree_children_length(reply); ++i)
            {
                for (QWidget* widget : widgets)
                {
                    if (static_cast<xcb_window_t>(widget->winId()) == children[i])
                        order.push_back(widget);
                }
            }
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return order;
}

TEST(QtWindowPeerTest, WindowsAreStackedOnTheXServerAsTheyAreOrdered)
{
    using platform::Window;
    Window a(Rect{100, 100, 200, 100}, platform::kBorderlessWindowMask);
    Window b(Rect{150, 150, 200, 100}, platform::kBorderlessWindowMask);
    Window c(Rect{200, 200, 200, 100}, platform::kBorderlessWindowMask);
    for (Window* w : {&a, &b, &c})
        w->orderFront(nullptr);
    QWidget* const wa = TopLevel(a);
    QWidget* const wb = TopLevel(b);
    QWidget* const wc = TopLevel(c);
    ASSERT_TRUE(wa != nullptr && wb != nullptr && wc != nullptr);
    const std::vector<QWidget*> all{wa, wb, wc};
    const auto stackedAs = [&](const std::vector<QWidget*>& expected)
    { return windowtest::processEventsUntil([&] { return StackingOrder(all) == expected; }); };
    // Shown again, a window already on screen comes to the front.
    a.orderFront(nullptr);
    EXPECT_TRUE(stackedAs({wb, wc, wa}));
    c.orderWindow(platform::kWindowAbove, b.windowNumber());
    EXPECT_TRUE(stackedAs({wb, wc, wa}));
    a.orderWindow(platform::kWindowBelow, c.windowNumber());
    EXPECT_TRUE(stackedAs({wb, wa, wc}));
    c.orderWindow(platform::kWindowBelow, 0);
    EXPECT_TRUE(stackedAs({wc, wb, wa}));
    b.orderWindow(platform::kWindowAbove, c.windowNumber());
    EXPECT_TRUE(stackedAs({wc, wb, wa}));
    a.orderWindow(platform::kWindowBelow, b.windowNumber());
    EXPECT_TRUE(stackedAs({wc, wa, wb}));
}

TEST(QtWindowPeerTest, AWindowOpensAtTheFrameAskedCountedFromTheBottom)
{
    platform::Window window(Rect{100, 200, 300, 150},
                            platform::kTitledWindowMask | platform::kResizableWindowMask);
    window.orderFront(nullptr);
    QWidget* widget = TopLevel(window);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(windowtest::processEventsUntil(
        [&]
        {
            const XAnswers answers = AskTheXServer(widget);
            return widget->isVisible() && answers.y >= 0 && answers.x == 100;
        }));
    const XAnswers answers = AskTheXServer(widget);
    ASSERT_EQ(answers.rootHeight, 1200);
    EXPECT_EQ(answers.x, 100);
    EXPECT_EQ(answers.y, answers.rootHeight - 200 - 150);
    EXPECT_EQ(widget->geometry(), QRect(100, 1200 - 200 - 150, 300, 150));
    // The title bar shows the title, with an asterisk after the document's name while it is edited.
    const struct
    {
        const char16_t* title;
        bool bEdited;
        const char* shown;
    } titles[] = {
        {u"Plan — ground floor", false, "Plan — ground floor"},
        {u"box - Korvanta", true, "box* - Korvanta"},
        {u"box - Korvanta", false, "box - Korvanta"},
        {u"Plan", true, "Plan*"},
    };
    for (const auto& t : titles)
    {
        window.setTitle(t.title);
        window.setDocumentEdited(t.bEdited);
        ASSERT_NE(widget->windowHandle(), nullptr);
        EXPECT_EQ(widget->windowHandle()->title(), QString::fromUtf8(t.shown)) << t.shown;
    }
    // The screens are the X server's.
    ASSERT_FALSE(platform::Screen::screens().empty());
    EXPECT_EQ(platform::Screen::screens()[0].frame(), (Rect{0, 0, 1600, 1200}));

    // Moved by the program: the widget follows; by the window system: the window hears of it.
    window.setFrame(Rect{40, 60, 320, 200}, true);
    EXPECT_EQ(widget->geometry(), QRect(40, 1200 - 60 - 200, 320, 200));
    widget->move(10, 20);
    ASSERT_TRUE(windowtest::processEventsUntil(
        [&] {
            return window.frame().origin() == platform::Point{10, 980};
        }));
    EXPECT_EQ(window.frame(), (Rect{10, 980, 320, 200}));
    // Resized from the bottom edge: the top stays where it was, so the Cocoa origin moves down.
    widget->resize(320, 260);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return window.frame().height == 260; }));
    EXPECT_EQ(window.frame(), (Rect{10, 1200 - 20 - 260, 320, 260}));
}

// The user (here the test, as a window manager would) focuses another window: the platform hears it.
TEST(QtWindowPeerTest, FocusGivenByTheWindowSystemMakesTheWindowKey)
{
    const unsigned mask = platform::kTitledWindowMask | platform::kClosableWindowMask;
    platform::Window first(Rect{100, 100, 200, 100}, mask);
    platform::Window second(Rect{400, 100, 200, 100}, mask);
    second.orderFront(nullptr);
    first.makeKeyAndOrderFront(nullptr);
    QWidget* firstWidget = TopLevel(first);
    QWidget* secondWidget = TopLevel(second);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return firstWidget->isActiveWindow(); }));
    EXPECT_TRUE(first.isKeyWindow());

    secondWidget->activateWindow();
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return second.isKeyWindow(); }));
    EXPECT_FALSE(first.isKeyWindow());
    EXPECT_TRUE(second.isMainWindow());
}

// A window manager that prevents focus stealing may never grant an activation the program asked for;
// the user then clicks in the window that stayed active: that window is the key window, so that its
// menus act on it and not on the window that never came forward.
TEST(QtWindowPeerTest, AClickInTheActiveWindowOutranksAnActivationNeverGranted)
{
    const unsigned mask = platform::kTitledWindowMask | platform::kClosableWindowMask;
    platform::Window first(Rect{100, 100, 200, 100}, mask);
    platform::Window second(Rect{400, 100, 200, 100}, mask);
    second.orderFront(nullptr);
    first.makeKeyAndOrderFront(nullptr);
    QWidget* firstWidget = TopLevel(first);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return firstWidget->isActiveWindow(); }));

    // Asked for, and not granted before the user's click: no event is taken from the X server between.
    second.makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(second.isKeyWindow());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        QMouseEvent click(type, QPointF(20, 20), firstWidget->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(firstWidget, &click);
    }
    EXPECT_TRUE(first.isKeyWindow());
    EXPECT_FALSE(second.isKeyWindow());
}

class CloseDelegate : public platform::WindowDelegate
{
public:
    bool windowShouldClose(platform::Window&) override
    {
        ++asked;
        return allow;
    }
    int asked = 0;
    bool allow = false;
};

TEST(QtWindowPeerTest, TheCloseButtonAsksTheDelegate)
{
    platform::Window window(Rect{100, 100, 200, 100},
                            platform::kTitledWindowMask | platform::kClosableWindowMask);
    CloseDelegate delegate;
    window.setDelegate(&delegate);
    window.makeKeyAndOrderFront(nullptr);
    QPointer<QWidget> widget = TopLevel(window);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return widget->isVisible(); }));

    // What the window manager's close button sends.
    widget->close();
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(widget->isVisible());

    delegate.allow = true;
    widget->close();
    EXPECT_EQ(delegate.asked, 2);
    EXPECT_FALSE(window.isVisible());
    windowtest::processEventsUntil([&] { return widget == nullptr || !widget->isVisible(); });
    EXPECT_TRUE(widget == nullptr || !widget->isVisible());
}

// A responder that takes "undo:" and counts it; "cut:" nobody takes.
class UndoView : public platform::View
{
public:
    using View::View;
    bool acceptsFirstResponder() const override { return true; }
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {{"undo:", [](platform::Responder& receiver, void*)
                                                     { ++static_cast<UndoView&>(receiver).undone; }}};
        return &table;
    }
    int undone = 0;
};

TEST(QtWindowPeerTest, TheMenuBarMirrorsTheMainMenu)
{
    using platform::Menu;
    const std::shared_ptr<Menu> main = Menu::create(u"Main");
    const std::shared_ptr<Menu> edit = Menu::create(u"Edit");
    edit->addItemWithTitle(u"Undo", "undo:", u"z");
    edit->addItem(platform::MenuItem::separatorItem());
    edit->addItemWithTitle(u"Cut", "cut:", u"x");
    const std::shared_ptr<Menu> show = Menu::create(u"Show");
    show->addItemWithTitle(u"Grid", "undo:", u"")->setState(platform::kOnState);
    auto showItem = edit->addItemWithTitle(u"Show", "", u"");
    edit->setSubmenu(show, showItem.get());
    auto editItem = main->addItemWithTitle(u"Edit", "", u"");
    main->setSubmenu(edit, editItem.get());
    platform::setMainMenu(main);

    platform::Window window(Rect{100, 100, 300, 200},
                            platform::kTitledWindowMask | platform::kClosableWindowMask);
    auto* view = new UndoView(Rect{0, 0, 300, 200});
    window.setContentView(std::unique_ptr<platform::View>(view));
    window.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(window.makeFirstResponder(view));
    platform::backend().mainMenuChanged(main);

    auto* peer = dynamic_cast<platform::qt::WindowPeerImpl*>(window.peer());
    ASSERT_NE(peer, nullptr);
    QMenuBar* bar = peer->menuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    QMenu* qedit = bar->actions()[0]->menu();
    ASSERT_NE(qedit, nullptr);
    EXPECT_EQ(qedit->title(), QStringLiteral("Edit"));
    // The content keeps the frame asked; the menu bar sits above it.
    EXPECT_EQ(peer->content()->mapTo(peer->topLevel(), QPoint(0, 0)).y(), bar->height());
    EXPECT_EQ(peer->content()->size(), QSize(300, 200));

    emit qedit->aboutToShow();
    const QList<QAction*> actions = qedit->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Undo\tCtrl+Z"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Cut\tCtrl+X"));
    EXPECT_FALSE(actions[2]->isEnabled());
    // A submenu, its item checked as its state says.
    QMenu* qshow = actions[3]->menu();
    ASSERT_NE(qshow, nullptr);
    EXPECT_EQ(qshow->title(), QStringLiteral("Show"));
    emit qshow->aboutToShow();
    ASSERT_EQ(qshow->actions().size(), 1);
    EXPECT_TRUE(qshow->actions()[0]->isCheckable());
    EXPECT_TRUE(qshow->actions()[0]->isChecked());
    EXPECT_EQ(qshow->actions()[0]->text(), QStringLiteral("Grid"));

    actions[0]->trigger();
    EXPECT_EQ(view->undone, 1);
    // The key equivalent typed on the keyboard, through Qt's way from the window system.
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return peer->topLevel()->isActiveWindow(); }));
    QTest::keyClick(peer->topLevel()->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->undone, 2);
    // A disabled item's key goes to the views as a key like any other.
    QTest::keyClick(peer->topLevel()->windowHandle(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(view->undone, 2);
    platform::setMainMenu(nullptr);
    platform::backend().mainMenuChanged(nullptr);
    EXPECT_EQ(peer->menuBar(), nullptr);
}

TEST(QtWindowPeerTest, TheWidgetsGoWithTheWindowAndItsViews)
{
    QPointer<QWidget> top;
    QPointer<QWidget> content;
    QPointer<QWidget> inner;
    {
        platform::Window window(Rect{100, 100, 200, 100}, platform::kTitledWindowMask);
        auto* contentView = new platform::View(Rect{0, 0, 200, 100});
        window.setContentView(std::unique_ptr<platform::View>(contentView));
        auto* innerView = contentView->addSubview(std::make_unique<platform::View>(Rect{10, 10, 50, 50}));
        window.orderFront(nullptr);
        top = TopLevel(window);
        content = platform::qt::widgetOfViewPeer(contentView->peer());
        inner = platform::qt::widgetOfViewPeer(innerView->peer());
        ASSERT_NE(top, nullptr);
        ASSERT_NE(content, nullptr);
        ASSERT_NE(inner, nullptr);
        // Cocoa's y up: the inner view's bottom is 10 points above the content's bottom.
        EXPECT_EQ(inner->geometry(), QRect(10, 100 - 10 - 50, 50, 50));

        // A view that leaves the window takes its widget along; the window keeps its own.
        innerView->removeFromSuperview();
        EXPECT_EQ(inner, nullptr);
        EXPECT_NE(content, nullptr);
    }
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(content, nullptr);
}

TEST(QtWindowPeerTest, StyleLevelAndSizeLimitsBecomeWindowFlags)
{
    using namespace platform;
    const Qt::WindowFlags buttons =
        Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    const struct
    {
        const char* what;
        unsigned mask;
        int level;
        Qt::WindowType type;
        Qt::WindowFlags present;
        Qt::WindowFlags absent;
        bool fixedSize;
    } cases[] = {
        {"borderless", kBorderlessWindowMask, kNormalWindowLevel, Qt::Window, Qt::FramelessWindowHint,
         Qt::WindowTitleHint | buttons, false},
        {"titled alone", kTitledWindowMask, kNormalWindowLevel, Qt::Window, Qt::WindowTitleHint,
         Qt::FramelessWindowHint | buttons, true},
        {"every control",
         kTitledWindowMask | kClosableWindowMask | kMiniaturizableWindowMask | kResizableWindowMask,
         kNormalWindowLevel, Qt::Window, Qt::WindowTitleHint | buttons, Qt::FramelessWindowHint, false},
        {"floating panel", kTitledWindowMask | kClosableWindowMask | kUtilityWindowMask, kFloatingWindowLevel,
         Qt::Tool, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint, true},
        {"modal panel level", kTitledWindowMask | kResizableWindowMask, kModalPanelWindowLevel, Qt::Window,
         Qt::WindowStaysOnTopHint, Qt::WindowCloseButtonHint, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Window window(Rect{100, 100, 240, 120}, c.mask);
        window.setLevel(c.level);
        window.orderFront(nullptr);
        QWidget* widget = TopLevel(window);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->windowType(), c.type);
        EXPECT_EQ(widget->windowFlags() & c.present, c.present);
        EXPECT_EQ(widget->windowFlags() & c.absent, Qt::WindowFlags());
        if (c.fixedSize)
        {
            EXPECT_EQ(widget->minimumSize(), QSize(240, 120));
            EXPECT_EQ(widget->maximumSize(), QSize(240, 120));
        }
        else if ((c.mask & kResizableWindowMask) != 0)
        {
            window.setMinSize(Size{100, 50});
            window.setMaxSize(Size{500, 400});
            EXPECT_EQ(widget->minimumSize(), QSize(100, 50));
            EXPECT_EQ(widget->maximumSize(), QSize(500, 400));
        }
    }
}

// A window run modally stands above the floating panels while it runs, and goes back to its level after.
TEST(QtWindowPeerTest, AWindowRunModallyStandsAboveTheFloatingPanels)
{
    platform::Window window(platform::Rect{100, 100, 240, 120}, platform::kTitledWindowMask);
    window.orderFront(nullptr);
    ASSERT_NE(window.peer(), nullptr);
    QWidget* widget = TopLevel(window);
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window.peer()->setModal(true);
    widget = TopLevel(window);
    EXPECT_TRUE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window.peer()->setModal(false);
    widget = TopLevel(window);
    EXPECT_FALSE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

namespace
{

// The window a top-level widget's X window names as the one it is a transient of; 0 for none.
xcb_window_t TransientFor(QWidget* widget)
{
    xcb_window_t owner = 0;
    xcb_connection_t* connection = xcb_connect(std::getenv("DISPLAY"), nullptr);
    if (xcb_connection_has_error(connection) == 0 && widget->windowHandle() != nullptr)
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, static_cast<xcb_window_t>(widget->windowHandle()->winId()),
                                 XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                nullptr))
        {
            if (xcb_get_property_value_length(reply) == 4)
                owner = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            std::free(reply);
        }
    xcb_disconnect(connection);
    return owner;
}

xcb_window_t XWindowOf(QWidget* widget)
{
    return widget->windowHandle() != nullptr ? static_cast<xcb_window_t>(widget->windowHandle()->winId()) : 0;
}

} // namespace

// A floating panel stands above the main window as its transient, not above every window of the
// screen; when another window becomes main, the panel goes with it.
TEST(QtWindowPeerTest, AFloatingPanelIsATransientOfTheMainWindow)
{
    const unsigned titled = platform::kTitledWindowMask | platform::kResizableWindowMask;
    platform::Window first(platform::Rect{100, 100, 300, 200}, titled);
    platform::Window second(platform::Rect{500, 100, 300, 200}, titled);
    platform::Panel panel(platform::Rect{200, 150, 120, 80},
                          platform::kTitledWindowMask | platform::kUtilityWindowMask);
    panel.setFloatingPanel(true);
    first.makeKeyAndOrderFront(nullptr);
    panel.orderFront(nullptr);
    QWidget* panelWidget = TopLevel(panel);
    ASSERT_NE(panelWidget, nullptr);
    EXPECT_FALSE(panelWidget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(TransientFor(panelWidget), XWindowOf(TopLevel(first)));
    second.makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(TransientFor(panelWidget), XWindowOf(TopLevel(second)));
}

class MiniaturizeDelegate : public platform::WindowDelegate
{
public:
    void windowDidMiniaturize(platform::Window&) override { ++miniaturized; }
    void windowDidDeminiaturize(platform::Window&) override { ++deminiaturized; }
    int miniaturized = 0;
    int deminiaturized = 0;
};

// Minimized by the window system, the window hears it; deminiaturized by the program, the widget follows.
TEST(QtWindowPeerTest, MinimizingGoesBothWays)
{
    platform::Window window(Rect{100, 100, 200, 100},
                            platform::kTitledWindowMask | platform::kMiniaturizableWindowMask);
    MiniaturizeDelegate delegate;
    window.setDelegate(&delegate);
    window.orderFront(nullptr);
    QWidget* widget = TopLevel(window);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return widget->isVisible(); }));
    widget->showMinimized();
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return window.isMiniaturized(); }));
    EXPECT_EQ(delegate.miniaturized, 1);
    window.deminiaturize(nullptr);
    EXPECT_FALSE(widget->isMinimized());
    EXPECT_FALSE(window.isMiniaturized());
    EXPECT_EQ(delegate.deminiaturized, 1);
}

namespace
{

class StandardFrameDelegate : public platform::WindowDelegate
{
public:
    Rect windowWillUseStandardFrame(platform::Window&, Rect) override
    {
        ++asked;
        return Rect{50, 60, 700, 500};
    }
    int asked = 0;
};

} // namespace

// The window system's maximise is the window's zoom: the delegate's standard frame, and back to the
// frame of before at the next maximise; Qt's maximised state does not stay.
TEST(QtWindowPeerTest, TheWindowSystemsMaximiseZoomsToTheDelegatesFrameAndBack)
{
    platform::Window window(Rect{100, 100, 400, 300},
                            platform::kTitledWindowMask | platform::kResizableWindowMask);
    StandardFrameDelegate delegate;
    window.setDelegate(&delegate);
    window.orderFront(nullptr);
    QWidget* widget = TopLevel(window);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return widget->isVisible(); }));
    const struct
    {
        Rect frame;
        bool bZoomed;
    } steps[] = {{Rect{50, 60, 700, 500}, true}, {Rect{100, 100, 400, 300}, false}};
    for (const auto& step : steps)
    {
        widget->setWindowState(widget->windowState() | Qt::WindowMaximized);
        ASSERT_TRUE(windowtest::processEventsUntil([&] { return window.frame() == step.frame; }))
            << window.frame().width;
        EXPECT_EQ(window.isZoomed(), step.bZoomed);
        EXPECT_FALSE(widget->isMaximized());
    }
    EXPECT_GT(delegate.asked, 0);
}

// A sheet is a dialog of its parent, modal to it, at the middle of its top edge; ended, it is free again.
TEST(QtWindowPeerTest, ASheetHangsFromItsParentsTopAndIsModalToIt)
{
    const unsigned mask = platform::kTitledWindowMask | platform::kClosableWindowMask;
    platform::Window parent(Rect{100, 100, 400, 300}, mask);
    platform::Window sheet(Rect{0, 0, 200, 100}, platform::kTitledWindowMask);
    parent.makeKeyAndOrderFront(nullptr);
    int returned = 0;
    parent.beginSheet(&sheet, [&returned](int code) { returned = code; });
    QWidget* parentWidget = TopLevel(parent);
    QWidget* sheetWidget = TopLevel(sheet);
    ASSERT_NE(sheetWidget, nullptr);
    EXPECT_TRUE(sheetWidget->isWindow());
    EXPECT_EQ(sheetWidget->parentWidget(), parentWidget);
    EXPECT_EQ(sheetWidget->windowType(), Qt::Dialog);
    EXPECT_EQ(sheetWidget->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheetWidget->isVisible());
    EXPECT_EQ(sheetWidget->geometry(), QRect(100 + 100, 1200 - 400, 200, 100));
    EXPECT_EQ(sheetWidget->geometry().top(), parentWidget->geometry().top());

    parent.endSheet(&sheet, 5);
    EXPECT_EQ(returned, 5);
    EXPECT_EQ(sheetWidget->parentWidget(), nullptr);
    EXPECT_EQ(sheetWidget->windowModality(), Qt::NonModal);
    EXPECT_FALSE(sheetWidget->isVisible());
}

TEST(QtWindowPeerTest, CursorsAreQtsOwnOrTheImageWithItsHotSpot)
{
    using platform::Cursor;
    platform::Window window(Rect{100, 100, 200, 100}, platform::kTitledWindowMask);
    QWidget* area = platform::qt::widgetOfWindowPeer(window.peer());
    ASSERT_NE(area, nullptr);
    const struct
    {
        Cursor* cursor;
        Qt::CursorShape shape;
    } standard[] = {{Cursor::arrowCursor(), Qt::ArrowCursor},
                    {Cursor::closedHandCursor(), Qt::ClosedHandCursor},
                    {Cursor::pointingHandCursor(), Qt::PointingHandCursor},
                    {Cursor::openHandCursor(), Qt::OpenHandCursor}};
    for (const auto& c : standard)
    {
        window.peer()->setCursor(c.cursor);
        EXPECT_EQ(area->cursor().shape(), c.shape);
    }
    const std::shared_ptr<platform::Image> image = platform::Image::fromFile("bin/Resources/cursor_Move.png");
    ASSERT_NE(image, nullptr);
    Cursor own(image, 7, 9);
    window.peer()->setCursor(&own);
    EXPECT_EQ(area->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(area->cursor().hotSpot(), QPoint(7, 9));
    EXPECT_EQ(area->cursor().pixmap().width(), image->width());
    // An image that cannot be read leaves the arrow.
    Cursor unreadable(nullptr, 1, 1);
    window.peer()->setCursor(&unreadable);
    EXPECT_EQ(area->cursor().shape(), Qt::ArrowCursor);
}

TEST(QtWindowPeerTest, AModalWindowIsApplicationModalWhileItsSessionRuns)
{
    platform::Window window(Rect{100, 100, 200, 100}, platform::kTitledWindowMask);
    QWidget* widget = TopLevel(window);
    ASSERT_NE(widget, nullptr);
    Qt::WindowModality during = Qt::NonModal;
    platform::RunLoop::main().performAfterDelay(
        0.0,
        [&]
        {
            during = widget->windowModality();
            platform::stopModalWithCode(7);
        },
        platform::kModalPanelRunLoopMode);
    EXPECT_EQ(platform::runModalForWindow(window), 7);
    EXPECT_EQ(during, Qt::ApplicationModal);
    EXPECT_EQ(widget->windowModality(), Qt::NonModal);
    platform::RunLoop::main().reset();
}

} // namespace

namespace
{

// A point of the screen in the platform's coordinates (from the bottom left) as the X server counts it.
QPoint FromTopLeft(platform::Point point)
{
    const platform::Rect spot = platform::Screen::toTopLeft(platform::Rect{point.x, point.y, 0, 0});
    return QPoint(static_cast<int>(std::lround(spot.x)), static_cast<int>(std::lround(spot.y)));
}

// A click at a point of the screen (the platform's coordinates, from the bottom left), given to the
// window the X server shows there on top; false when none of the widgets' windows is there.
bool ClickOnScreen(platform::Point point, const std::vector<QWidget*>& widgets)
{
    if (!kvtest::ClickOnTopAt(FromTopLeft(point), widgets))
        return false;
    windowtest::processEventsUntil([] { return false; }, 100);
    return true;
}

} // namespace

// Under a window manager: a pop-up button's menu opens above the panel that is kept above the other
// windows and above a window run modally, and the item the mouse chooses there is the button's.
TEST(QtWindowPeerManagedTest, APopUpsMenuOpensAboveItsPanelAndItsChosenItemIsApplied)
{
    using namespace platform;
    kvtest::WindowManager manager;
    std::string error;
    ASSERT_TRUE(manager.start(&error)) << error;
    const struct
    {
        const char* what;
        bool bFloating;
        bool bModal;
    } cases[] = {{"floating panel", true, false}, {"modal window", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A document window under it all, where the menu opens.
        Window document(Rect{100, 300, 700, 500}, kTitledWindowMask);
        document.orderFront(nullptr);
        Panel holder(Rect{250, 500, 300, 200}, kTitledWindowMask | (c.bFloating ? kUtilityWindowMask : 0u));
        holder.setFloatingPanel(c.bFloating);
        holder.setContentView(std::make_unique<View>(Rect{0, 0, 300, 200}));
        auto* pButton = new PopUpButton(Rect{20, 20, 160, 24});
        holder.contentView()->addSubview(std::unique_ptr<View>(pButton));
        pButton->addItemsWithTitles({u"One", u"Two", u"Three", u"Four", u"Five"});
        pButton->selectItemAtIndex(0);
        const std::unique_ptr<ModalSession, void (*)(ModalSession*)> session(
            c.bModal ? beginModalSession(holder) : nullptr, endModalSession);
        if (!c.bModal)
            holder.makeKeyAndOrderFront(nullptr);
        QWidget* const holderWidget = TopLevel(holder);
        QWidget* const documentWidget = TopLevel(document);
        ASSERT_TRUE(holderWidget != nullptr && documentWidget != nullptr);
        const Point button = holder.convertBaseToScreen({100, 32});
        ASSERT_TRUE(windowtest::processEventsUntil(
            [&] {
                return kvtest::WidgetOnTopAt(FromTopLeft(button), {holderWidget, documentWidget}) ==
                       holderWidget;
            }));

        ASSERT_TRUE(ClickOnScreen(button, {holderWidget, documentWidget}));
        ASSERT_TRUE(pButton->isMenuOpen());
        Window* pMenu = pButton->menuWindow();
        QWidget* const menuWidget = TopLevel(*pMenu);
        ASSERT_NE(menuWidget, nullptr);
        const Rect four = pButton->rectOfItemInMenu(3);
        const Point item = pMenu->convertBaseToScreen({four.x + 30, four.y + four.height / 2});
        const std::vector<QWidget*> all{holderWidget, documentWidget, menuWidget};
        const auto onTop = [&] { return kvtest::WidgetOnTopAt(FromTopLeft(item), all); };
        EXPECT_TRUE(windowtest::processEventsUntil([&] { return onTop() == menuWidget; }))
            << (onTop() == holderWidget ? "the panel is over the menu" : "another window is over the menu");
        EXPECT_TRUE(ClickOnScreen(item, all));
        EXPECT_EQ(pButton->indexOfSelectedItem(), 3);
        EXPECT_FALSE(pButton->isMenuOpen());
        holder.orderOut(nullptr);
        document.orderOut(nullptr);
    }
}

namespace
{

class PaletteDelegate : public platform::ToolbarDelegate
{
public:
    std::shared_ptr<platform::ToolbarItem> toolbarItemForItemIdentifier(platform::Toolbar&,
                                                                        const std::string& id, bool) override
    {
        auto item = std::make_shared<platform::ToolbarItem>(id);
        item->setLabel(platform::String::fromUTF8(id));
        return item;
    }
    std::vector<std::string> toolbarAllowedItemIdentifiers(platform::Toolbar&) override { return {"A", "B"}; }
    std::vector<std::string> toolbarDefaultItemIdentifiers(platform::Toolbar&) override { return {"A"}; }
};

} // namespace

// Under a window manager: the toolbar's customisation palette opens above the floating panels, which
// would otherwise hide the items it offers.
TEST(QtWindowPeerManagedTest, TheToolbarsPaletteOpensAboveTheFloatingPanels)
{
    using namespace platform;
    kvtest::WindowManager manager;
    std::string error;
    ASSERT_TRUE(manager.start(&error)) << error;
    Window document(Rect{100, 300, 700, 500}, kTitledWindowMask);
    PaletteDelegate delegate;
    auto toolbar = std::make_shared<Toolbar>("Stacked");
    toolbar->setDelegate(&delegate);
    toolbar->setAllowsUserCustomization(true);
    document.setToolbar(toolbar);
    document.makeKeyAndOrderFront(nullptr);
    // A panel as large as the screen: the palette shows nowhere unless it is above it.
    Panel panel(Rect{0, 0, 1600, 1150}, kTitledWindowMask | kUtilityWindowMask);
    panel.setFloatingPanel(true);
    panel.orderFront(nullptr);
    toolbar->runCustomizationPalette(nullptr);
    QWidget* palette = nullptr;
    ASSERT_TRUE(windowtest::processEventsUntil(
        [&]
        {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("KorvantaToolbarCustomizationPalette") &&
                    widget->isVisible())
                    palette = widget;
            return palette != nullptr;
        }));
    QWidget* const panelWidget = TopLevel(panel);
    ASSERT_NE(panelWidget, nullptr);
    const QPoint middle = palette->mapToGlobal(palette->rect().center());
    EXPECT_TRUE(windowtest::processEventsUntil(
        [&] {
            return kvtest::WidgetOnTopAt(middle, {palette, panelWidget}) == palette;
        }));
    toolbar->endCustomizationPalette();
    panel.orderOut(nullptr);
    document.orderOut(nullptr);
}
