#include "tests/support/xstacking.h"

#include <QtCore/QRect>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kvtest
{

namespace
{

// The X server's top-level window that holds the window: the window manager's frame around it, or the
// window itself where nothing manages it.
xcb_window_t FrameOf(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    while (window != 0)
    {
        xcb_query_tree_reply_t* reply =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (reply == nullptr)
            return 0;
        const xcb_window_t parent = reply->parent;
        std::free(reply);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

} // namespace

QWidget* WidgetOnTopAt(QPoint global, const std::vector<QWidget*>& widgets)
{
    // Qt sends its requests when it next handles events: one it still holds (the end of its grab of
    // the server) would leave this connection's questions unanswered, and this thread waiting.
    if (auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        x11 != nullptr && x11->connection() != nullptr)
        xcb_flush(x11->connection());
    QWidget* found = nullptr;
    xcb_connection_t* connection = xcb_connect(std::getenv("DISPLAY"), nullptr);
    if (xcb_connection_has_error(connection) == 0)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (xcb_query_tree_reply_t* reply =
                xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr))
        {
            const xcb_window_t* children = xcb_query_tree_children(reply);
            xcb_window_t top = 0;
            for (int i = xcb_query_tree_children_length(reply) - 1; i >= 0 && top == 0; --i)
            {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, children[i]), nullptr);
                xcb_get_geometry_reply_t* geometry =
                    xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
                if (attributes != nullptr && geometry != nullptr &&
                    attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                    attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
                    QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                          geometry->height + 2 * geometry->border_width)
                        .contains(global))
                    top = children[i];
                std::free(attributes);
                std::free(geometry);
            }
            std::free(reply);
            // The window handle's own: a widget's winId() is left behind when new flags give it another.
            for (QWidget* widget : widgets)
                if (top != 0 && widget->windowHandle() != nullptr &&
                    FrameOf(connection, root, static_cast<xcb_window_t>(widget->windowHandle()->winId())) ==
                        top)
                    found = widget;
        }
    }
    xcb_disconnect(connection);
    return found;
}

bool ClickOnTopAt(QPoint global, const std::vector<QWidget*>& widgets)
{
    QWidget* target = WidgetOnTopAt(global, widgets);
    if (target == nullptr)
        return false;
    QTest::mouseClick(target->windowHandle(), Qt::LeftButton, Qt::NoModifier, target->mapFromGlobal(global));
    return true;
}

} // namespace kvtest
