#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/base/pathtext.h"
#include "platform/menus/menu.h"
#include "platform/menus/toolbar.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/cursor.h"
#include "platform/views/matrix.h"
#include "platform/views/screen.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform::qt
{

namespace
{

int s_eventDepth = 0;
unsigned long long s_delivered = 0;
// The window whose activation we asked for and have not seen yet: other activations reported
// meanwhile are the window system catching up with earlier requests.
WindowPeerImpl* s_pendingKey = nullptr;
std::set<WindowPeerImpl*> s_windowPeers;
// The height of the last title bar the window manager put above a window of ours.
int s_titleBarHeight = 0;
// The other borders of that frame: left, right and bottom.
int s_frameLeft = 0;
int s_frameRight = 0;
int s_frameBottom = 0;

// A window manager may never grant an activation we asked for (focus-stealing prevention): once the
// user clicks or types in another active window, that window is the key window, not the one still
// awaited; else the menus of the window in use would act on the one that never came forward.
class PendingKeyExpiry : public QObject
{
public:
    static void install()
    {
        static QPointer<PendingKeyExpiry> s_pFilter;
        if (s_pFilter == nullptr && qApp != nullptr)
        {
            s_pFilter = new PendingKeyExpiry(qApp);
            qApp->installEventFilter(s_pFilter);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (s_pendingKey == nullptr || !watched->isWidgetType() ||
            (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::KeyPress))
            return false;
        WindowPeerImpl::noteUserInput(static_cast<QWidget*>(watched)->window());
        return false;
    }

private:
    using QObject::QObject;
};

QRect toQRect(Rect r)
{
    return QRect(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                 static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
}

int clampToInt(double value)
{
    return static_cast<int>(std::clamp(value, 0.0, double(QWIDGETSIZE_MAX)));
}

QCursor toQCursor(Cursor* cursor)
{
    if (cursor == nullptr)
        return QCursor(Qt::ArrowCursor);
    switch (cursor->kind())
    {
    case Cursor::Kind::Arrow:
        return QCursor(Qt::ArrowCursor);
    case Cursor::Kind::ClosedHand:
        return QCursor(Qt::ClosedHandCursor);
    case Cursor::Kind::PointingHand:
        return QCursor(Qt::PointingHandCursor);
    case Cursor::Kind::OpenHand:
        return QCursor(Qt::OpenHandCursor);
    case Cursor::Kind::Image:
        break;
    }
    QPixmap pixmap;
    if (cursor->image() != nullptr)
        pixmap.load(QString::fromStdString(cursor->image()->path().string()));
    if (pixmap.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(pixmap, static_cast<int>(std::lround(cursor->hotX())),
                   static_cast<int>(std::lround(cursor->hotY())));
}

} // namespace

QString toQString(const String& text)
{
    // A file name's byte that is not UTF-8 is shown as its code, never as a broken character.
    const String shown = shownString(text);
    return QString::fromUtf16(shown.c_str(), static_cast<qsizetype>(shown.length()));
}

String fromQString(const QString& text)
{
    return String(
        std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

bool isOffscreenPlatform()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

EventScope::EventScope()
{
    ++s_eventDepth;
}

EventScope::~EventScope()
{
    --s_eventDepth;
}

void disposeWidget(QWidget* widget)
{
    if (widget == nullptr)
        return;
    if (s_eventDepth > 0)
    {
        widget->hide();
        widget->deleteLater();
    }
    else
    {
        delete widget;
    }
}

unsigned long long deliveredInputCount()
{
    return s_delivered;
}

void noteInputDelivered()
{
    ++s_delivered;
}

// The content area: where the views are, and where input outside any view of its own goes.
class ContentWidget : public QWidget
{
public:
    ContentWidget(QWidget* parent, Window* window) : QWidget(parent), m_pWindow(window)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }
    void detach() { m_pWindow = nullptr; }

protected:
    bool event(QEvent* event) override;

private:
    Window* m_pWindow;
    ClickCounter m_clicks;
    Point m_lastLocation;
};

bool ContentWidget::event(QEvent* event)
{
    EventScope scope;
    // The view under the pointer (its tool-tip rectangles, else its own tip) says what the tip shows.
    if (event->type() == QEvent::ToolTip && m_pWindow != nullptr && m_pWindow->contentView() != nullptr)
    {
        auto* help = static_cast<QHelpEvent*>(event);
        const Point base{static_cast<double>(help->pos().x()),
                         static_cast<double>(height() - help->pos().y())};
        View* hit = m_pWindow->contentView()->hitTest(base);
        const Point at = hit != nullptr ? hit->convertPointFromView(base, nullptr) : Point{};
        const String tip = hit != nullptr ? hit->toolTipAtPoint(at) : String();
        if (tip.empty())
        {
            QToolTip::hideText();
            event->ignore();
        }
        else
        {
            QToolTip::showText(help->globalPos(), toQString(tip), this);
        }
        return true;
    }
    if (m_pWindow != nullptr && deliverInput(this, event, m_pWindow, m_clicks, &m_lastLocation))
        return true;
    return QWidget::event(event);
}

class WindowWidget : public QWidget
{
public:
    explicit WindowWidget(WindowPeerImpl* peer) : QWidget(nullptr, Qt::Window), m_pPeer(peer)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        m_content = new ContentWidget(this, peer->m_pWindow);
    }
    void detach()
    {
        m_pPeer = nullptr;
        m_content->detach();
    }
    ContentWidget* content() const { return m_content; }
    QMenuBar* menuBar() const { return m_menuBar; }
    void setMenuBar(QMenuBar* bar)
    {
        delete m_menuBar;
        m_menuBar = bar;
        layoutChildren();
    }
    int menuBarHeight() const { return m_menuBar != nullptr ? m_menuBar->sizeHint().height() : 0; }
    QToolBar* toolBar() const { return m_toolBar; }
    // The old toolbar goes (later, when Qt is inside one of its handlers).
    void setToolBar(QToolBar* bar)
    {
        if (m_toolBar != nullptr)
            disposeWidget(m_toolBar);
        m_toolBar = bar;
        layoutChildren();
    }
    int toolBarHeight() const
    {
        return m_toolBar != nullptr && !m_toolBar->isHidden() ? m_toolBar->sizeHint().height() : 0;
    }
    int headerHeight() const { return menuBarHeight() + toolBarHeight(); }
    void layoutChildren()
    {
        const int bar = menuBarHeight();
        if (m_menuBar != nullptr)
            m_menuBar->setGeometry(0, 0, width(), bar);
        const int tools = toolBarHeight();
        if (m_toolBar != nullptr)
        {
            m_toolBar->setGeometry(0, bar, width(), tools);
            if (m_pPeer != nullptr && m_pPeer->m_pToolbar != nullptr)
                fitToolBar(m_toolBar, *m_pPeer->m_pToolbar);
        }
        m_content->setGeometry(0, bar + tools, width(), std::max(0, height() - bar - tools));
    }

    // Notes the title bar the window manager put above the window, once it has.
    void learnTitleBar();

protected:
    bool event(QEvent* event) override
    {
        EventScope scope;
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        layoutChildren();
        geometryChanged();
    }
    void moveEvent(QMoveEvent* event) override { geometryChanged(); }
    void closeEvent(QCloseEvent* event) override
    {
        // The platform decides whether the window closes; it hides or frees the peer itself.
        event->ignore();
        if (m_pPeer != nullptr)
            m_pPeer->m_pWindow->peerAskedToClose();
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (m_pPeer == nullptr || isOffscreenPlatform())
            return;
        Window& window = *m_pPeer->m_pWindow;
        if (event->type() == QEvent::ActivationChange)
        {
            if (isActiveWindow())
            {
                if (s_pendingKey != nullptr && s_pendingKey != m_pPeer)
                    return;
                s_pendingKey = nullptr;
                if (!window.isKeyWindow())
                    window.peerDidBecomeKey();
            }
            else if (s_pendingKey == nullptr && window.isKeyWindow())
            {
                window.peerDidResignKey();
            }
        }
        else if (event->type() == QEvent::WindowStateChange)
        {
            const bool minimized = isMinimized();
            if (minimized != window.isMiniaturized())
                window.peerDidMiniaturize(minimized);
            // The window manager's maximise (its button, a double click on the title bar, a
            // _NET_WM_STATE request) is the window's zoom: the window's delegate chooses the frame,
            // and the next maximise goes back to the frame of before. Qt's own maximised state is
            // left at once, so that the manager's next request is a maximise again.
            if (isMaximized())
            {
                // The manager's maximise and its return from it may move the window before the zoom
                // runs: the zoom goes from the frame the window had.
                const Rect before = window.frame();
                m_bManagerZoom = true;
                setWindowState(windowState() & ~Qt::WindowMaximized);
                const QPointer<WindowWidget> self(this);
                QMetaObject::invokeMethod(
                    this,
                    [self, before]
                    {
                        if (self != nullptr)
                            self->zoomFromManager(before);
                    },
                    Qt::QueuedConnection);
            }
        }
    }

private:
    void geometryChanged();
    void zoomFromManager(Rect before)
    {
        EventScope scope;
        m_bManagerZoom = false;
        if (m_pPeer == nullptr)
            return;
        Window& window = *m_pPeer->m_pWindow;
        if (window.frame() != before)
        {
            m_pPeer->m_frame = before;
            window.peerDidResize(before.size());
            window.peerDidMove(before.origin());
        }
        // Asked after the manager's return from its maximise, the zoom's frame has the last word.
        window.performZoom(nullptr);
    }

    WindowPeerImpl* m_pPeer;
    ContentWidget* m_content;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QToolBar> m_toolBar;
    // From the window manager's maximise until the zoom: the frames of the manager's maximise tell
    // nothing of the next window's.
    bool m_bManagerZoom = false;
};

namespace
{

// Qt's edited mark ("[*]", shown as an asterisk while the window is modified) goes where the window
// puts its own, as Linux programs show it.
QString withEditedMark(const String& title)
{
    const size_t mark = Window::editedMarkPosition(title);
    return toQString(String(title.units().substr(0, mark))) + QStringLiteral("[*]") +
           toQString(String(title.units().substr(mark)));
}

} // namespace

namespace
{

// The window manager tells a window's frame (_NET_FRAME_EXTENTS) once it has framed it, with no move
// of the window Qt would report: the title bars the next windows leave room for are learnt from that.
class FrameExtentsFilter : public QAbstractNativeEventFilter
{
public:
    explicit FrameExtentsFilter(xcb_connection_t* connection)
    {
        const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (reply != nullptr)
            m_atom = reply->atom;
        std::free(reply);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (m_atom == XCB_NONE || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY ||
            reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom != m_atom)
            return false;
        // After Qt has taken the news in itself.
        QTimer::singleShot(0, qApp,
                           []
                           {
                               for (WindowPeerImpl* peer : s_windowPeers)
                                   if (auto* widget = static_cast<WindowWidget*>(peer->topLevel()))
                                       widget->learnTitleBar();
                           });
        return false;
    }

private:
    xcb_atom_t m_atom = XCB_NONE;
};

void watchFrameExtents()
{
    // One filter for each Qt application the process runs, each on its own display connection.
    static std::unique_ptr<FrameExtentsFilter> s_filter;
    static QCoreApplication* s_app = nullptr;
    if (qApp == s_app || isOffscreenPlatform())
        return;
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr)
        return;
    s_app = qApp;
    s_filter = std::make_unique<FrameExtentsFilter>(x11->connection());
    qApp->installNativeEventFilter(s_filter.get());
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// The four cardinals of a window's property, where it has them.
bool readCardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                   uint32_t (&values)[4])
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    const bool bRead = reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16;
    if (bRead)
        std::memcpy(values, xcb_get_property_value(reply), sizeof values);
    std::free(reply);
    return bRead;
}

// Whether the window manager holds the window maximised (its _NET_WM_STATE says so), as the server
// knows it now: Qt's own maximised state is left as soon as it is heard of, and a window manager may
// give the maximised frame before its state.
bool maximisedByWindowManager(QWidget* widget)
{
    auto* x11 = qApp != nullptr && !isOffscreenPlatform()
                    ? qApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr || widget->windowHandle() == nullptr)
        return false;
    xcb_connection_t* connection = x11->connection();
    // The atoms of the server the program speaks to, asked once for each connection.
    static xcb_connection_t* s_asked = nullptr;
    static xcb_atom_t s_state = XCB_NONE, s_vertical = XCB_NONE, s_horizontal = XCB_NONE;
    if (connection != s_asked)
    {
        s_asked = connection;
        s_state = internAtom(connection, "_NET_WM_STATE");
        s_vertical = internAtom(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
        s_horizontal = internAtom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    if (s_state == XCB_NONE)
        return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(widget->windowHandle()->winId()), s_state,
                         XCB_ATOM_ATOM, 0, 64),
        nullptr);
    bool bMaximised = false;
    if (reply != nullptr && reply->format == 32)
    {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i)
            bMaximised = bMaximised || atoms[i] == s_vertical || atoms[i] == s_horizontal;
    }
    std::free(reply);
    return bMaximised;
}

// Before the window manager has framed any window of ours, the first window kept on the screen would
// not know the title bar it is about to get and could open with it above the screen. A window manager
// that follows the desktop's conventions tells the frame it will give a window not yet shown
// (_NET_REQUEST_FRAME_EXTENTS); it is asked once, and only where one runs.
void requestTitleBarHeight(QWidget* widget)
{
    static bool s_bAsked = false;
    if (s_bAsked || s_titleBarHeight > 0 || widget == nullptr || isOffscreenPlatform())
        return;
    s_bAsked = true;
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    xcb_get_property_reply_t* running = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool bManaged = running != nullptr && xcb_get_property_value_length(running) == 4;
    std::free(running);
    if (!bManaged)
        return;
    const xcb_atom_t request = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
    const auto window = static_cast<xcb_window_t>(widget->winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // A window manager answers at once; one that does not is not waited for long, and only this once.
    uint32_t values[4] = {};
    for (int i = 0; i < 25 && !readCardinals(connection, window, extents, values); ++i)
        ::usleep(10000);
    // Left, right, top, bottom in the screen's pixels; the title bar is learnt in Qt's points.
    if (values[2] > 0 && values[2] < 1000 && values[0] < 1000 && values[1] < 1000 && values[3] < 1000)
    {
        const double ratio = widget->devicePixelRatioF();
        s_titleBarHeight = static_cast<int>(std::lround(values[2] / ratio));
        s_frameLeft = static_cast<int>(std::lround(values[0] / ratio));
        s_frameRight = static_cast<int>(std::lround(values[1] / ratio));
        s_frameBottom = static_cast<int>(std::lround(values[3] / ratio));
    }
}

} // namespace

void WindowWidget::learnTitleBar()
{
    // The window manager's title bars are alike: the one seen here tells where the next window's goes.
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const int title = inner.top() - outer.top();
    if (m_pPeer == nullptr || !isVisible() || (m_pPeer->m_styleMask & kTitledWindowMask) == 0 || title <= 0)
        return;
    const int left = std::max(0, inner.left() - outer.left());
    const int right = std::max(0, outer.right() - inner.right());
    const int bottom = std::max(0, outer.bottom() - inner.bottom());
    // A window manager frames a maximised window apart (without its borders): that frame tells nothing
    // of the next window's.
    if (m_bManagerZoom || ((title != s_titleBarHeight || left != s_frameLeft || right != s_frameRight ||
                            bottom != s_frameBottom) &&
                           maximisedByWindowManager(this)))
        return;
    s_titleBarHeight = title;
    s_frameLeft = left;
    s_frameRight = right;
    s_frameBottom = bottom;
}

void WindowWidget::geometryChanged()
{
    if (m_pPeer == nullptr)
        return;
    const QRect now = geometry();
    learnTitleBar();
    auto& pending = m_pPeer->m_pendingGeometries;
    const auto asked = std::find(pending.begin(), pending.end(), now);
    if (asked != pending.end())
    {
        pending.erase(pending.begin(), asked + 1);
        return;
    }
    // Only a user or a window manager moves windows; the off-screen platform has neither. The frame a
    // window manager's maximise gives is not the window's: the window zooms instead.
    if (isOffscreenPlatform() || !isVisible() || maximisedByWindowManager(this))
        return;
    const int bar = headerHeight();
    const Rect content = Screen::fromTopLeft(Rect{double(now.x()), double(now.y() + bar), double(now.width()),
                                                  double(std::max(0, now.height() - bar))});
    Window& window = *m_pPeer->m_pWindow;
    const Rect frame = window.frame();
    m_pPeer->m_frame = content;
    if (content.size() != frame.size())
        window.peerDidResize(content.size());
    if (content.origin() != window.frame().origin())
        window.peerDidMove(content.origin());
}

WindowPeerImpl::WindowPeerImpl(Window& window)
    : m_pWindow(&window), m_frame(window.frame()), m_minSize(window.minSize()), m_maxSize(window.maxSize()),
      m_styleMask(window.styleMask()), m_level(window.level()), m_bOpaque(window.isOpaque())
{
    s_windowPeers.insert(this);
    watchFrameExtents();
    PendingKeyExpiry::install();
    m_widget = new WindowWidget(this);
    // A palette shows its buttons' tips while the document window behind it has the focus.
    m_widget->setAttribute(Qt::WA_AlwaysShowToolTips);
    m_widget->setWindowTitle(withEditedMark(window.title()));
    m_widget->setWindowModified(window.isDocumentEdited());
    applyFlags();
    setFrame(m_frame);
}

void WindowPeerImpl::noteUserInput(QWidget* topLevel)
{
    if (s_pendingKey == nullptr || !topLevel->isActiveWindow())
        return;
    for (WindowPeerImpl* peer : s_windowPeers)
        if (peer != s_pendingKey && peer->m_widget == topLevel)
        {
            s_pendingKey = nullptr;
            EventScope scope;
            if (!peer->m_pWindow->isKeyWindow())
                peer->m_pWindow->peerDidBecomeKey();
            return;
        }
}

WindowPeerImpl::~WindowPeerImpl()
{
    s_windowPeers.erase(this);
    for (WindowPeerImpl* peer : s_windowPeers)
        if (peer->m_pParent == this)
            peer->m_pParent = nullptr;
    releaseWidget();
}

void WindowPeerImpl::releaseWidget()
{
    if (s_pendingKey == this)
        s_pendingKey = nullptr;
    if (m_widget != nullptr)
    {
        m_widget->detach();
        disposeWidget(m_widget);
    }
}

void releaseAllWindowWidgets()
{
    for (WindowPeerImpl* peer : s_windowPeers)
        peer->releaseWidget();
}

QWidget* WindowPeerImpl::topLevel() const
{
    return m_widget;
}

QWidget* WindowPeerImpl::shownTopLevel() const
{
    QWidget* area = content();
    return area != nullptr ? area->window() : nullptr;
}

std::optional<Point> WindowPeerImpl::contentOriginOnScreen() const
{
    QWidget* area = content();
    if (area == nullptr || area->window() == m_widget)
        return std::nullopt;
    const QPoint corner = area->mapToGlobal(QPoint(0, 0));
    return Screen::fromTopLeft(
               Rect{double(corner.x()), double(corner.y()), double(area->width()), double(area->height())})
        .origin();
}

QWidget* WindowPeerImpl::content() const
{
    return m_widget != nullptr ? m_widget->content() : nullptr;
}

QMenuBar* WindowPeerImpl::menuBar() const
{
    return m_widget != nullptr ? m_widget->menuBar() : nullptr;
}

int WindowPeerImpl::headerHeight() const
{
    return m_widget != nullptr ? m_widget->headerHeight() : 0;
}

int WindowPeerImpl::titleBarHeight() const
{
    if ((m_styleMask & kTitledWindowMask) == 0)
        return 0;
    requestTitleBarHeight(m_widget);
    return s_titleBarHeight;
}

FrameBorders WindowPeerImpl::frameBorders() const
{
    const int title = titleBarHeight();
    if (title <= 0)
        return {};
    return {double(s_frameLeft), double(s_frameRight), double(title), double(s_frameBottom)};
}

QToolBar* WindowPeerImpl::toolBar() const
{
    return m_widget != nullptr ? m_widget->toolBar() : nullptr;
}

QWidget* WindowPeerImpl::toolbarHost(const View* view) const
{
    QToolBar* bar = toolBar();
    return bar != nullptr ? toolbarHostIn(bar, view) : nullptr;
}

void WindowPeerImpl::setToolbar(Toolbar* toolbar)
{
    m_pToolbar = toolbar;
    toolbarChanged();
}

void WindowPeerImpl::toolbarChanged()
{
    if (m_widget == nullptr)
        return;
    if (m_pToolbar == nullptr || !m_pToolbar->isVisible())
    {
        if (m_widget->toolBar() != nullptr)
        {
            m_widget->setToolBar(nullptr);
            setFrame(m_frame);
        }
        return;
    }
    auto* bar = new QToolBar(m_widget);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    fillToolBar(bar, *m_pToolbar, *m_pWindow);
    bar->show();
    m_widget->setToolBar(bar);
    toolbarItemsUpdated();
    // The content keeps its place on the screen; the toolbar goes above it.
    setFrame(m_frame);
}

void WindowPeerImpl::toolbarItemsUpdated()
{
    if (m_pToolbar != nullptr && m_widget != nullptr)
        syncCustomizationPalette(m_palette, *m_pToolbar, *m_pWindow, m_widget);
    else if (m_palette != nullptr)
        m_palette->deleteLater();
    QToolBar* bar = toolBar();
    if (bar == nullptr || m_pToolbar == nullptr || m_bUpdatingToolbar)
        return;
    // Asking which items are selectable may validate them, which changes their states again.
    m_bUpdatingToolbar = true;
    updateToolBar(bar, *m_pToolbar);
    m_bUpdatingToolbar = false;
}

void WindowPeerImpl::setFrame(Rect frame)
{
    m_frame = frame;
    placeWidget();
}

void WindowPeerImpl::placeWidget(bool bAgain)
{
    if (m_widget == nullptr)
        return;
    const int bar = headerHeight();
    const QRect content = toQRect(Screen::toTopLeft(m_frame));
    const QRect outer(content.x(), content.y() - bar, content.width(), content.height() + bar);
    applySizeLimits();
    if (bAgain || outer != m_widget->geometry())
    {
        m_pendingGeometries.push_back(outer);
        if (m_pendingGeometries.size() > 16)
            m_pendingGeometries.pop_front();
        m_widget->setGeometry(outer);
    }
    m_widget->layoutChildren();
    if (View* view = m_pWindow->contentView())
        if (auto* peer = dynamic_cast<ViewPeerImpl*>(view->peer()))
            peer->place();
    // Without a compositing window manager nothing below would show through: a window that is not
    // opaque keeps only its one-pixel border.
    if (!m_bOpaque)
        m_widget->setMask(QRegion(0, 0, outer.width(), outer.height()) -
                          QRegion(1, 1, std::max(outer.width() - 2, 0), std::max(outer.height() - 2, 0)));
}

void WindowPeerImpl::setOpaque(bool opaque)
{
    m_bOpaque = opaque;
    if (opaque && m_widget != nullptr)
        m_widget->clearMask();
    placeWidget();
}

void WindowPeerImpl::setTitle(const String& title)
{
    if (m_widget != nullptr)
        m_widget->setWindowTitle(withEditedMark(title));
}

void WindowPeerImpl::setDocumentEdited(bool edited)
{
    if (m_widget != nullptr)
        m_widget->setWindowModified(edited);
}

void WindowPeerImpl::setVisible(bool visible)
{
    m_bVisible = visible;
    if (m_widget == nullptr)
        return;
    // A window becomes a panel (or stops being one) only as it is made: its peer, made first, took the
    // menu bar before the window knew.
    if (visible && (m_widget->menuBar() != nullptr) != (m_menu != nullptr && carriesMenuBar()))
        setMenu(m_menu);
    if (visible)
        showWidget();
    else
        m_widget->hide();
}

void WindowPeerImpl::showWidget()
{
    m_widget->show();
    if (floatsAboveMain())
        keepAboveMainWindow(m_widget);
}

bool WindowPeerImpl::floatsAboveMain() const
{
    return m_pParent == nullptr && !m_bModal && !m_bSheet &&
           ((m_styleMask & kUtilityWindowMask) != 0 || m_level == kFloatingWindowLevel);
}

void WindowPeerImpl::becameMain()
{
    for (WindowPeerImpl* peer : s_windowPeers)
        if (peer != this && peer->m_widget != nullptr && peer->floatsAboveMain())
            keepAboveMainWindow(peer->m_widget);
}

void WindowPeerImpl::setLevel(int level)
{
    m_level = level;
    applyFlags();
}

void WindowPeerImpl::setMinSize(Size size)
{
    m_minSize = size;
    applySizeLimits();
}

void WindowPeerImpl::setMaxSize(Size size)
{
    m_maxSize = size;
    applySizeLimits();
}

void WindowPeerImpl::setStyleMask(unsigned mask)
{
    m_styleMask = mask;
    applyFlags();
}

void WindowPeerImpl::makeKey()
{
    if (m_widget == nullptr || !m_widget->isVisible())
        return;
    s_pendingKey = isOffscreenPlatform() ? nullptr : this;
    m_widget->raise();
    m_widget->activateWindow();
    m_widget->content()->setFocus(Qt::OtherFocusReason);
}

void WindowPeerImpl::setMiniaturized(bool miniaturized)
{
    if (m_widget == nullptr || !m_widget->isVisible() || miniaturized == m_widget->isMinimized())
        return;
    if (miniaturized)
        m_widget->showMinimized();
    else
        m_widget->showNormal();
}

// A restacking brings no reply from the X server, and Qt sends its requests only when it next
// handles an event: without a flush the new order waits for the next input.
static void flushWindowSystem()
{
    if (auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        xcb_flush(x11->connection());
}

void WindowPeerImpl::raise()
{
    // Qt's off-screen platform has no stacking and complains when asked.
    if (m_widget == nullptr || !m_widget->isVisible() || isOffscreenPlatform())
        return;
    m_widget->raise();
    flushWindowSystem();
}

void WindowPeerImpl::lower()
{
    // Qt's off-screen platform has no stacking and complains when asked.
    if (m_widget == nullptr || !m_widget->isVisible() || isOffscreenPlatform())
        return;
    m_widget->lower();
    flushWindowSystem();
}

void WindowPeerImpl::setParent(WindowPeer* parent, bool sheet)
{
    m_pParent = dynamic_cast<WindowPeerImpl*>(parent);
    const bool wasSheet = m_bSheet;
    m_bSheet = sheet && m_pParent != nullptr;
    applyFlags();
    // A sheet shows without the menu bar, and gets it back once it is a window again.
    if (wasSheet != m_bSheet)
        setMenu(m_menu);
}

void WindowPeerImpl::setModal(bool modal)
{
    m_bModal = modal;
    applyFlags();
}

void WindowPeerImpl::setCursor(Cursor* cursor)
{
    if (m_widget != nullptr)
        m_widget->content()->setCursor(toQCursor(cursor));
}

bool WindowPeerImpl::carriesMenuBar() const
{
    // The windows that can become main are the documents' (and the like); the menu bar follows them.
    return (m_styleMask & kTitledWindowMask) != 0 && (m_styleMask & kUtilityWindowMask) == 0 && !m_bSheet &&
           m_pWindow != nullptr && m_pWindow->canBecomeMainWindow();
}

void WindowPeerImpl::setMenu(const std::shared_ptr<Menu>& menu)
{
    m_menu = menu;
    if (m_widget == nullptr)
        return;
    // Only titled windows carry the application's menu bar; panels, sheets and borderless windows do not.
    if (menu == nullptr || !carriesMenuBar())
    {
        if (m_widget->menuBar() != nullptr)
        {
            m_widget->setMenuBar(nullptr);
            setFrame(m_frame);
        }
        return;
    }
    auto* bar = m_widget->menuBar();
    const bool fresh = bar == nullptr;
    if (fresh)
        bar = new QMenuBar(m_widget);
    fillMenuBar(bar, menu);
    if (fresh)
    {
        bar->show();
        m_widget->setMenuBar(bar);
    }
    // The content keeps its place on the screen; the menu bar goes above it.
    setFrame(m_frame);
}

void WindowPeerImpl::setNeedsDisplay(Rect rect)
{
    if (m_widget == nullptr)
        return;
    QWidget* area = m_widget->content();
    const double height = area->height();
    area->update(toQRect(Rect{rect.x, height - rect.maxY(), rect.width, rect.height}).adjusted(-1, -1, 1, 1));
}

void WindowPeerImpl::applySizeLimits()
{
    if (m_widget == nullptr)
        return;
    const int bar = headerHeight();
    if ((m_styleMask & kResizableWindowMask) == 0 && (m_styleMask & kTitledWindowMask) != 0)
    {
        // Without a resize control the user cannot change the size; the program still may.
        const QSize fixed(clampToInt(std::lround(m_frame.width)),
                          clampToInt(std::lround(m_frame.height)) + bar);
        m_widget->setMinimumSize(fixed);
        m_widget->setMaximumSize(fixed);
        return;
    }
    m_widget->setMinimumSize(clampToInt(m_minSize.width), clampToInt(m_minSize.height) + bar);
    m_widget->setMaximumSize(clampToInt(m_maxSize.width),
                             std::min(QWIDGETSIZE_MAX, clampToInt(m_maxSize.height) + bar));
}

void WindowPeerImpl::applyFlags()
{
    if (m_widget == nullptr)
        return;
    Qt::WindowFlags flags = Qt::Window;
    if (m_bSheet)
        flags = Qt::Dialog;
    else if ((m_styleMask & kUtilityWindowMask) != 0 || m_level == kFloatingWindowLevel ||
             m_pParent != nullptr)
        flags = Qt::Tool; // a transient of its parent's window: the window manager keeps it above it
    if ((m_styleMask & kTitledWindowMask) == 0)
    {
        flags |= Qt::FramelessWindowHint;
    }
    else
    {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (m_styleMask & kClosableWindowMask)
            flags |= Qt::WindowCloseButtonHint;
        if (m_styleMask & kMiniaturizableWindowMask)
            flags |= Qt::WindowMinimizeButtonHint;
        if (m_styleMask & kResizableWindowMask)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    // A window run modally, or a sheet, stands above the floating panels, as at the platform's modal
    // panel level: the user must see what waits for the answer. What a window above the others opens (a
    // pop-up's menu, a sheet, a panel of its own) stands there with it. The floating panels themselves stand
    // above the main window only, as its transients.
    if (staysOnTop())
        flags |= Qt::WindowStaysOnTopHint;
    const Qt::WindowModality modality =
        m_bModal ? Qt::ApplicationModal : (m_bSheet ? Qt::WindowModal : Qt::NonModal);
    QWidget* parent = m_pParent != nullptr ? m_pParent->shownTopLevel() : nullptr;
    if (flags == m_widget->windowFlags() && modality == m_widget->windowModality() &&
        parent == m_widget->parentWidget())
        return;
    // Changing the flags, the parent or the modality takes a new native window: hidden first, shown again.
    const bool shown = m_widget->isVisible();
    if (shown)
        m_widget->hide();
    if (parent != m_widget->parentWidget())
        m_widget->setParent(parent, flags);
    else
        m_widget->setWindowFlags(flags);
    m_widget->setWindowModality(modality);
    // New flags move the widget's window by its frame's corner, which a window manager then takes for
    // the place of its frame: the window would open a title bar's height lower at each start. Placed
    // again, the frame is placed around the content where it was.
    placeWidget(true);
    if (shown)
        showWidget();
    for (WindowPeerImpl* peer : s_windowPeers)
        if (peer->m_pParent == this)
            peer->applyFlags();
}

bool WindowPeerImpl::staysOnTop() const
{
    if (m_level >= kModalPanelWindowLevel || m_bModal || m_bSheet)
        return true;
    if (m_pParent == nullptr)
        return false;
    const QWidget* shown = m_pParent->shownTopLevel();
    return m_pParent->staysOnTop() ||
           (shown != nullptr && shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void keepAboveMainWindow(QWidget* panel)
{
    auto* x11 = qApp != nullptr && !isOffscreenPlatform()
                    ? qApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    const Window* main = Window::mainWindow();
    auto* mainPeer = main != nullptr ? dynamic_cast<WindowPeerImpl*>(main->peer()) : nullptr;
    QWidget* owner = mainPeer != nullptr ? mainPeer->topLevel() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr || panel == nullptr || owner == nullptr ||
        owner == panel || !panel->isVisible() || !owner->isVisible() || panel->windowHandle() == nullptr ||
        owner->windowHandle() == nullptr)
        return;
    // Qt names a panel's transient owner only as it shows it, and only from its own widget tree; the
    // main window changes while the panel shows, so the owner is named to the window system here.
    const auto ownerId = static_cast<xcb_window_t>(owner->windowHandle()->winId());
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(panel->windowHandle()->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(x11->connection());
}

QWidget* widgetOfWindowPeer(WindowPeer* peer)
{
    auto* impl = dynamic_cast<WindowPeerImpl*>(peer);
    return impl != nullptr ? impl->content() : nullptr;
}

ShownImage shownContentImage(const Window& window)
{
    ShownImage shown;
    QWidget* content = widgetOfWindowPeer(window.peer());
    if (content == nullptr || content->width() <= 0 || content->height() <= 0)
        return shown;
    QPixmap pixmap = content->grab();
    pixmap.setDevicePixelRatio(1.0);
    const QImage image = pixmap.toImage()
                             .scaled(content->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    shown.width = image.width();
    shown.height = image.height();
    shown.pixels.resize(static_cast<size_t>(shown.width) * shown.height);
    for (int y = 0; y < shown.height; ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::copy(row, row + shown.width, shown.pixels.begin() + static_cast<ptrdiff_t>(y) * shown.width);
    }
    return shown;
}

} // namespace platform::qt
