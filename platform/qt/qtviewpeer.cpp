#include <QtGui/QEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QTextBrowser>

#include <cairo.h>

#include <cmath>

#include "platform/glview/openglview.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"
#include "platform/views/webview.h"
#include "platform/views/window.h"

namespace platform::qt
{

namespace
{

// The window's base coordinates of a point of a widget of the window.
Point baseLocation(QWidget* source, Window* window, QPointF position)
{
    QWidget* content = widgetOfWindowPeer(window->peer());
    if (content == nullptr)
        return Point{position.x(), position.y()};
    const QPointF inContent = source == content ? position : source->mapTo(content, position);
    return Point{inContent.x(), content->height() - inContent.y()};
}

QWidget* parentWidgetFor(View& view)
{
    if (View* superview = view.superview())
        return widgetOfViewPeer(superview->peer());
    if (Window* window = view.window(); window != nullptr && window->contentView() == &view)
        return widgetOfWindowPeer(window->peer());
    if (Window* window = view.window())
        if (auto* peer = dynamic_cast<WindowPeerImpl*>(window->peer()))
            return peer->toolbarHost(&view);
    return nullptr;
}

// Whether the view's widget draws the hierarchy: the highest plain view of a run draws its
// subviews with it (a plain widget under it shows what its ancestor drew).
bool drawsHierarchy(const View& view)
{
    const View* superview = view.superview();
    if (superview == nullptr)
        return true;
    auto* peer = dynamic_cast<ViewPeerImpl*>(superview->peer());
    return peer == nullptr || peer->kind() != kPlainViewPeer;
}

class PlainViewWidget : public QWidget
{
public:
    PlainViewWidget(QWidget* parent, View* view) : QWidget(parent), m_pView(view)
    {
        // The window finds the view under the pointer itself: the content area takes the input.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void detach() { m_pView = nullptr; }

protected:
    bool event(QEvent* event) override
    {
        EventScope scope;
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        if (m_pView == nullptr || !drawsHierarchy(*m_pView) || width() <= 0 || height() <= 0)
            return;
        const QRect dirty = event->rect().intersected(rect());
        if (dirty.isEmpty())
            return;
        // Views draw in points; on a screen of more pixels than points the image has the screen's pixels.
        const qreal ratio = devicePixelRatioF();
        QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        // Cairo's ARGB32 and Qt's premultiplied ARGB32 are the same words in memory.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(), image.bytesPerLine());
        cairo_t* cairo = cairo_create(surface);
        cairo_translate(cairo, 0.0, image.height());
        cairo_scale(cairo, ratio, -ratio);
        const Rect cocoaDirty{double(dirty.x()), double(height() - dirty.y() - dirty.height()),
                              double(dirty.width()), double(dirty.height())};
        cairo_rectangle(cairo, cocoaDirty.x, cocoaDirty.y, cocoaDirty.width, cocoaDirty.height);
        cairo_clip(cairo);
        m_pView->drawHierarchy(cairo, cocoaDirty);
        cairo_destroy(cairo);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        QPainter painter(this);
        painter.setClipRect(dirty);
        painter.drawImage(QPoint(0, 0), image);
    }

private:
    View* m_pView;
};

class GLViewWidget : public QWidget
{
public:
    GLViewWidget(QWidget* parent, View* view) : QWidget(parent), m_pView(view)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (!isOffscreenPlatform())
        {
            // GL draws into the widget's own X window through an EGL window surface; Qt paints nothing.
            setAttribute(Qt::WA_NativeWindow);
            setAttribute(Qt::WA_PaintOnScreen);
            setAttribute(Qt::WA_DontCreateNativeAncestors);
        }
    }
    void detach() { m_pView = nullptr; }
    void present(QImage image)
    {
        m_frame = std::move(image);
        // A frame drawn off-screen is shown through Qt's own painting from now on.
        setAttribute(Qt::WA_PaintOnScreen, false);
        update();
    }
    QPaintEngine* paintEngine() const override
    {
        return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
    }

protected:
    bool event(QEvent* event) override
    {
        EventScope scope;
        Window* window = m_pView != nullptr ? m_pView->window() : nullptr;
        if (window != nullptr && deliverInput(this, event, window, m_clicks, &m_lastLocation))
            return true;
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        // What a window surface showed is lost when its window is exposed: the view draws again. A view
        // drawing into a pbuffer draws when it needs to, and its frame comes back through present().
        auto* glView = dynamic_cast<OpenGLView*>(m_pView);
        if (testAttribute(Qt::WA_PaintOnScreen))
        {
            if (glView != nullptr)
                glView->displayGL();
            return;
        }
        if (glView != nullptr && glView->needsDisplay())
            glView->displayGL();
        QPainter painter(this);
        if (m_frame.isNull())
            painter.fillRect(event->rect(), Qt::black);
        else
            painter.drawImage(rect(), m_frame);
    }

private:
    View* m_pView;
    QImage m_frame;
    ClickCounter m_clicks;
    Point m_lastLocation;
};

// A web view's page in a rich-text browser: a clicked link goes to the view, which asks its policy
// delegate whether to load it.
class WebViewWidget : public QTextBrowser
{
public:
    WebViewWidget(QWidget* parent, WebView* view) : QTextBrowser(parent), m_pView(view)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        QObject::connect(this, &QTextBrowser::anchorClicked,
                         [this](const QUrl& url)
                         {
                             EventScope scope;
                             if (m_pView != nullptr)
                                 m_pView->followLink(url.toString().toStdString());
                         });
    }
    void detach() { m_pView = nullptr; }
    void showPage(const std::string& url)
    {
        // Only pages of this machine: the browser fetches nothing from the network.
        const QUrl address(QString::fromStdString(url));
        if (address.isLocalFile() || address.scheme().isEmpty())
            setSource(address);
        else
            clear();
    }

private:
    WebView* m_pView;
};

} // namespace

bool deliverInput(QWidget* source, QEvent* event, Window* window, ClickCounter& clicks, Point* lastLocation)
{
    Event translated = Event::mouseEvent(Event::Type::MouseMoved, Point{}, 0, 0.0, window, 0);
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    {
        auto* mouse = static_cast<QMouseEvent*>(event);
        *lastLocation = baseLocation(source, window, mouse->position());
        if (!mouseEvent(*mouse, *lastLocation, window, clicks, &translated))
            return false;
        break;
    }
    case QEvent::Wheel:
    {
        auto* wheel = static_cast<QWheelEvent*>(event);
        *lastLocation = baseLocation(source, window, wheel->position());
        translated = wheelEvent(*wheel, *lastLocation, window);
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        translated = keyEvent(*static_cast<QKeyEvent*>(event), *lastLocation, window);
        break;
    case QEvent::Enter:
    {
        auto* enter = static_cast<QEnterEvent*>(event);
        *lastLocation = baseLocation(source, window, enter->position());
        translated =
            Event::enterExitEvent(Event::Type::MouseEntered, *lastLocation, modifierFlags(enter->modifiers()),
                                  translated.timestamp(), window, 0, nullptr);
        break;
    }
    case QEvent::Leave:
        translated = Event::enterExitEvent(Event::Type::MouseExited, *lastLocation,
                                           modifierFlags(QGuiApplication::keyboardModifiers()),
                                           translated.timestamp(), window, 0, nullptr);
        break;
    default:
        return false;
    }
    event->accept();
    noteInputDelivered();
    // The window may go away while it handles the event: nothing of it is touched afterwards.
    window->sendEvent(translated);
    return true;
}

ViewPeerImpl::ViewPeerImpl(View& view, int kind) : m_pView(&view), m_kind(kind)
{
    QWidget* parent = parentWidgetFor(view);
    if (kind == kOpenGLViewPeer)
        m_widget = new GLViewWidget(parent, &view);
    else if (auto* web = dynamic_cast<WebView*>(&view); kind == kWebViewPeer && web != nullptr)
    {
        auto* browser = new WebViewWidget(parent, web);
        m_widget = browser;
        if (!web->mainFrameURL().empty())
            browser->showPage(web->mainFrameURL());
    }
    else
        m_widget = new PlainViewWidget(parent, &view);
    place();
    m_widget->setVisible(!view.isHidden());
}

ViewPeerImpl::~ViewPeerImpl()
{
    if (m_widget == nullptr)
        return;
    if (auto* plain = dynamic_cast<PlainViewWidget*>(m_widget.data()))
        plain->detach();
    else if (auto* gl = dynamic_cast<GLViewWidget*>(m_widget.data()))
        gl->detach();
    else if (auto* web = dynamic_cast<WebViewWidget*>(m_widget.data()))
        web->detach();
    disposeWidget(m_widget);
}

QWidget* ViewPeerImpl::widget() const
{
    return m_widget;
}

void ViewPeerImpl::place()
{
    if (m_widget == nullptr)
        return;
    place(m_pView->frame());
}

void ViewPeerImpl::place(Rect frame)
{
    double parentHeight = 0.0;
    bool flipped = false;
    if (const View* superview = m_pView->superview())
    {
        parentHeight = superview->frame().height;
        flipped = superview->isFlipped();
    }
    else if (const Window* window = m_pView->window(); window != nullptr && window->contentView() == m_pView)
    {
        parentHeight = window->frame().height;
    }
    else if (QWidget* host = m_widget->parentWidget())
    {
        // A toolbar item's view: its host is as large as the view's frame reaches.
        parentHeight = frame.maxY();
        host->setFixedSize(static_cast<int>(std::lround(frame.maxX())),
                           static_cast<int>(std::lround(frame.maxY())));
    }
    const double top = flipped ? frame.y : parentHeight - frame.y - frame.height;
    m_widget->setGeometry(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(top)),
                          static_cast<int>(std::lround(frame.width)),
                          static_cast<int>(std::lround(frame.height)));
}

void ViewPeerImpl::setFrame(Rect frame)
{
    if (m_widget == nullptr)
        return;
    place(frame);
    // Subviews hang from the superview's bottom edge unless it is flipped: a new height moves them.
    for (View* subview : m_pView->subviews())
        if (auto* peer = dynamic_cast<ViewPeerImpl*>(subview->peer()))
            peer->place();
}

void ViewPeerImpl::setHidden(bool hidden)
{
    if (m_widget != nullptr)
        m_widget->setVisible(!hidden);
}

void ViewPeerImpl::setNeedsDisplay(Rect rect)
{
    if (m_widget == nullptr)
        return;
    const int height = m_widget->height();
    const QRect area(static_cast<int>(std::floor(rect.x)), static_cast<int>(std::floor(height - rect.maxY())),
                     static_cast<int>(std::ceil(rect.width)) + 1,
                     static_cast<int>(std::ceil(rect.height)) + 1);
    m_widget->update(area);
}

std::uintptr_t ViewPeerImpl::nativeWindow() const
{
    if (m_kind != kOpenGLViewPeer || m_widget == nullptr || isOffscreenPlatform())
        return 0;
    return static_cast<std::uintptr_t>(m_widget->winId());
}

void ViewPeerImpl::presentPixels(const unsigned char* rgba, int width, int height)
{
    auto* gl = dynamic_cast<GLViewWidget*>(m_widget.data());
    if (gl == nullptr || rgba == nullptr || width <= 0 || height <= 0)
        return;
    // The rows come bottom first; the copy is turned over to Qt's top-first order.
    QImage frame(rgba, width, height, static_cast<qsizetype>(width) * 4, QImage::Format_RGBA8888);
    gl->present(frame.mirrored());
}

void ViewPeerImpl::loadURL(const std::string& url)
{
    if (auto* web = dynamic_cast<WebViewWidget*>(m_widget.data()))
        web->showPage(url);
}

QWidget* widgetOfViewPeer(ViewPeer* peer)
{
    auto* impl = dynamic_cast<ViewPeerImpl*>(peer);
    return impl != nullptr ? impl->widget() : nullptr;
}

} // namespace platform::qt
