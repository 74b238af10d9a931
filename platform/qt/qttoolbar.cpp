#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

#include <cairo.h>

#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/menus/toolbar.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform::qt
{

namespace
{

// What each action of a filled toolbar stands for.
constexpr const char* kItemProperty = "kvToolbarItem";
// The button that holds the items the toolbar has no room for.
constexpr const char* kOverflowName = "KorvantaToolbarOverflow";
constexpr const char* kPaletteName = "KorvantaToolbarCustomizationPalette";

// What the pointer resting on a point of an item's view is told: the tip of the segment or subview
// there, else the item's own.
QString toolTipAt(View* view, Point location, const String& itemTip)
{
    View* hit = view->hitTest(location);
    if (auto* segments = dynamic_cast<SegmentedControl*>(hit))
    {
        // The hit view's own coordinates: the frames' origins down to it taken off.
        Point local = location;
        for (View* v = hit; v != nullptr; v = v == view ? nullptr : v->superview())
            local = Point{local.x - v->frame().x, local.y - v->frame().y};
        const int segment = segments->segmentAtPoint(local);
        if (segment >= 0 && !segments->toolTip(segment).empty())
            return toQString(segments->toolTip(segment));
    }
    if (hit != nullptr && !hit->toolTip().empty())
        return toQString(hit->toolTip());
    return toQString(itemTip);
}

// The place of a toolbar item's view: the view's own peer shows inside it; the host takes the
// pointer's input (the peer's widget lets it through) and hands it to the window for the view.
class ToolbarViewHost : public QWidget
{
public:
    ToolbarViewHost(QWidget* parent, Window* window, View* view)
        : QWidget(parent), m_pWindow(window), m_pView(view)
    {
        const Rect frame = view->frame();
        setFixedSize(static_cast<int>(std::lround(std::max(0.0, frame.maxX()))),
                     static_cast<int>(std::lround(std::max(0.0, frame.maxY()))));
    }
    View* view() const { return m_pView; }
    void setItemToolTip(const String& tip)
    {
        m_itemTip = tip;
        setToolTip(toQString(tip));
    }

protected:
    bool event(QEvent* event) override
    {
        EventScope scope;
        switch (event->type())
        {
        case QEvent::ToolTip:
        {
            auto* help = static_cast<QHelpEvent*>(event);
            const Point location{static_cast<double>(help->pos().x()),
                                 static_cast<double>(height() - help->pos().y())};
            const QString tip = toolTipAt(m_pView, location, m_itemTip);
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Moves without a button down mean nothing to the view.
            if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
                break;
            Event translated = Event::mouseEvent(Event::Type::MouseMoved, Point{}, 0, 0.0, m_pWindow, 0);
            // The view's frame is in the host's coordinates, y up from the host's bottom.
            const Point location{mouse->position().x(), height() - mouse->position().y()};
            if (!mouseEvent(*mouse, location, m_pWindow, m_clicks, &translated))
                break;
            event->accept();
            noteInputDelivered();
            m_pWindow->sendToolbarViewEvent(m_pView, translated);
            return true;
        }
        default:
            break;
        }
        return QWidget::event(event);
    }

private:
    Window* m_pWindow;
    View* m_pView;
    String m_itemTip;
    ClickCounter m_clicks;
};

ToolbarItem* itemOfAction(const QAction* action, Toolbar& toolbar)
{
    const QVariant stored = action->property(kItemProperty);
    if (!stored.isValid())
        return nullptr;
    auto* item = static_cast<ToolbarItem*>(stored.value<void*>());
    // Only items still in the toolbar are trusted.
    for (const std::shared_ptr<ToolbarItem>& held : toolbar.items())
        if (held.get() == item)
            return item;
    return nullptr;
}

QIcon iconOf(const ToolbarItem& item)
{
    const std::shared_ptr<Image>& image = item.image();
    if (image == nullptr || image->path().empty())
        return QIcon();
    QPixmap pixmap(QString::fromStdString(image->path().string()));
    if (pixmap.isNull())
        return QIcon();
    const Size size = image->size();
    const QSize points = size.width > 0 && size.height > 0 ? QSize(static_cast<int>(std::lround(size.width)),
                                                                   static_cast<int>(std::lround(size.height)))
                                                           : pixmap.size();
    QIcon icon(pixmap.scaled(points, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The file of twice the pixels serves a screen of two pixels a point: Qt picks it by the screen.
    QPixmap twice(QString::fromStdString(image->doubleScalePath().string()));
    if (!image->doubleScalePath().empty() && !twice.isNull())
    {
        twice = twice.scaled(points * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        twice.setDevicePixelRatio(2.0);
        icon.addPixmap(twice);
    }
    return icon;
}

// The items the toolbar has no room for, as the user reaches them: each item's text form, else a plain
// entry of its label that performs its action.
void fillOverflowMenu(QMenu* menu, QToolBar* bar, Toolbar& toolbar)
{
    for (QAction* old : menu->actions())
        if (QMenu* submenu = old->menu())
            submenu->deleteLater();
    menu->clear();
    for (QAction* action : bar->actions())
    {
        ToolbarItem* item = itemOfAction(action, toolbar);
        if (item == nullptr || action->isVisible() || action->isSeparator() ||
            item->itemIdentifier() == kToolbarSpaceItemIdentifier ||
            item->itemIdentifier() == kToolbarFlexibleSpaceItemIdentifier)
            continue;
        if (const std::shared_ptr<MenuItem>& form = item->menuFormRepresentation())
        {
            addMenuItemTo(menu, form);
            continue;
        }
        QAction* entry = menu->addAction(
            iconOf(*item), toQString(item->label().empty() ? item->paletteLabel() : item->label()));
        entry->setEnabled(item->isEnabled() && !item->action().empty());
        Toolbar* owner = &toolbar;
        const std::string identifier = item->itemIdentifier();
        QObject::connect(entry, &QAction::triggered, entry,
                         [owner, identifier]
                         {
                             EventScope scope;
                             const int index = owner->indexOfItemWithItemIdentifier(identifier);
                             ToolbarItem* chosen = owner->itemAtIndex(index);
                             if (chosen == nullptr)
                                 return;
                             noteInputDelivered();
                             chosen->validate();
                             chosen->performAction();
                         });
    }
}

WindowPeerImpl* peerOfWindow(const Window* window)
{
    return window != nullptr ? dynamic_cast<WindowPeerImpl*>(window->peer()) : nullptr;
}

// The items a filled toolbar shows, in order, with their actions.
std::vector<std::pair<ToolbarItem*, QAction*>> shownItems(QToolBar* bar, Toolbar& toolbar)
{
    std::vector<std::pair<ToolbarItem*, QAction*>> shown;
    for (QAction* action : bar->actions())
        if (ToolbarItem* item = itemOfAction(action, toolbar))
            shown.emplace_back(item, action);
    return shown;
}

// Whether the global point lies on the toolbar.
bool isOnBar(QToolBar* bar, QPoint global)
{
    return bar != nullptr && bar->isVisible() && bar->rect().contains(bar->mapFromGlobal(global));
}

// Where an item dropped at the global point goes: the number of the other shown items whose middle
// lies left of the point (the dragged one itself, when it is in the toolbar, not counted).
int dropIndexAt(QToolBar* bar, Toolbar& toolbar, QPoint global, const ToolbarItem* dragged)
{
    const int x = bar->mapFromGlobal(global).x();
    int index = 0;
    for (const auto& [item, action] : shownItems(bar, toolbar))
    {
        if (item == dragged || !action->isVisible())
            continue;
        QWidget* widget = bar->widgetForAction(action);
        if (widget != nullptr && widget->geometry().center().x() < x)
            ++index;
    }
    return index;
}

// The picture of a spacer as the palette and a drag show it: a rule, an outlined gap, a gap with
// arrows that says it stretches.
QPixmap spacerPixmap(const std::string& identifier)
{
    const bool separator = identifier == kToolbarSeparatorItemIdentifier;
    const bool flexible = identifier == kToolbarFlexibleSpaceItemIdentifier;
    QPixmap pixmap(separator ? 12 : (flexible ? 64 : 32), 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(96, 96, 96);
    if (separator)
    {
        painter.setPen(QPen(ink, 1.0));
        painter.drawLine(QPointF(6.5, 3), QPointF(6.5, 29));
        return pixmap;
    }
    painter.setPen(QPen(ink, 1.0, Qt::DashLine));
    painter.drawRect(QRectF(1.5, 6.5, pixmap.width() - 3, 19));
    if (flexible)
    {
        painter.setPen(QPen(ink, 1.5));
        painter.drawLine(QPointF(10, 16), QPointF(54, 16));
        for (const double tip : {10.0, 54.0})
        {
            const double back = tip < 32 ? tip + 5 : tip - 5;
            painter.drawLine(QPointF(tip, 16), QPointF(back, 12));
            painter.drawLine(QPointF(tip, 16), QPointF(back, 20));
        }
    }
    return pixmap;
}

// A view drawn by itself into a picture of its bounds, as its peer would show it.
QPixmap viewPixmap(View& view)
{
    const Rect bounds = view.bounds();
    const int width = static_cast<int>(std::lround(bounds.width));
    const int height = static_cast<int>(std::lround(bounds.height));
    if (width <= 0 || height <= 0)
        return QPixmap();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Cairo's ARGB32 and Qt's premultiplied ARGB32 are the same words in memory.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, width,
                                                                   height, image.bytesPerLine());
    cairo_t* cairo = cairo_create(surface);
    cairo_translate(cairo, 0.0, height);
    cairo_scale(cairo, 1.0, -1.0);
    // Drawing clears the view's wish to be drawn: it is kept for the view's own place.
    const bool wanted = view.needsDisplay();
    view.drawHierarchy(cairo, Rect{0, 0, bounds.width, bounds.height});
    if (wanted)
        view.setNeedsDisplay(true);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return QPixmap::fromImage(image);
}

// What the palette and a drag show for an item: its image; for an item of a view, the view's
// drawing (the group of controls it is); for a spacer, its picture.
QPixmap itemPixmap(Toolbar& toolbar, ToolbarItem& item)
{
    const std::string& identifier = item.itemIdentifier();
    if (identifier == kToolbarSeparatorItemIdentifier || identifier == kToolbarSpaceItemIdentifier ||
        identifier == kToolbarFlexibleSpaceItemIdentifier)
        return spacerPixmap(identifier);
    if (View* view = item.view())
    {
        // In the toolbar the view shows in its place already: that is the picture.
        if (WindowPeerImpl* peer = peerOfWindow(toolbar.window());
            peer != nullptr && item.toolbar() == &toolbar)
            if (QToolBar* bar = peer->toolBar())
                if (QWidget* host = toolbarHostIn(bar, view))
                    return host->grab();
        return viewPixmap(*view);
    }
    const QIcon icon = iconOf(item);
    return icon.isNull() ? QPixmap() : icon.pixmap(QSize(32, 32));
}

// The picture that follows the pointer while something is dragged.
class DragImage : public QLabel
{
public:
    explicit DragImage(const QPixmap& pixmap)
        : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        setPixmap(pixmap);
        setWindowOpacity(0.75);
        adjustSize();
    }
    void follow(QPoint global) { move(global - QPoint(width() / 2, height() / 2)); }
};

// A press, a move past the drag distance and a release, as one drag; what a release without a drag
// was is left to the caller.
class DragTracker
{
public:
    void press(QPoint global)
    {
        m_start = global;
        m_bPressed = true;
        m_bDragging = false;
    }
    // True once the pointer went far enough from the press.
    bool move(QPoint global, const QPixmap& pixmap)
    {
        if (!m_bPressed)
            return false;
        if (!m_bDragging && (global - m_start).manhattanLength() >= QApplication::startDragDistance())
        {
            m_bDragging = true;
            if (!pixmap.isNull())
            {
                m_image = new DragImage(pixmap);
                m_image->show();
            }
        }
        if (m_bDragging && m_image != nullptr)
            m_image->follow(global);
        return m_bDragging;
    }
    // Whether the press became a drag; the tracker is ready for the next press.
    bool release()
    {
        const bool dragged = m_bDragging;
        m_bPressed = m_bDragging = false;
        if (m_image != nullptr)
            m_image->close();
        m_image = nullptr;
        return dragged;
    }
    bool isPressed() const { return m_bPressed; }

private:
    QPoint m_start;
    bool m_bPressed = false;
    bool m_bDragging = false;
    QPointer<DragImage> m_image;
};

// The toolbar of the window, when it shows one.
QToolBar* barOf(Window* window)
{
    WindowPeerImpl* peer = peerOfWindow(window);
    return peer != nullptr ? peer->toolBar() : nullptr;
}

// Runs the change once the event that asked for it is done: the toolbar's widgets are made anew
// after a change, the one under the pointer among them.
void later(QObject* context, std::function<void()> change)
{
    QTimer::singleShot(0, context,
                       [change = std::move(change)]
                       {
                           EventScope scope;
                           noteInputDelivered();
                           change();
                       });
}

// An entry of the palette: its picture and palette label. Dragged onto the toolbar it goes in where
// it is dropped; a click puts it at the end.
class PaletteItemButton : public QToolButton
{
public:
    PaletteItemButton(QWidget* parent, Window* window, std::string identifier)
        : QToolButton(parent), m_pWindow(window), m_identifier(std::move(identifier))
    {
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_drag.press(event->globalPosition().toPoint());
        QToolButton::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_drag.isPressed() && m_drag.move(event->globalPosition().toPoint(), icon().pixmap(iconSize())))
        {
            setDown(false);
            return;
        }
        QToolButton::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_drag.release())
        {
            QToolButton::mouseReleaseEvent(event);
            return;
        }
        setDown(false);
        const QPoint global = event->globalPosition().toPoint();
        QToolBar* bar = barOf(m_pWindow);
        Toolbar* toolbar = m_pWindow->toolbar();
        if (toolbar == nullptr || !isOnBar(bar, global))
            return;
        const int held = m_identifier == kToolbarSeparatorItemIdentifier ||
                                 m_identifier == kToolbarSpaceItemIdentifier ||
                                 m_identifier == kToolbarFlexibleSpaceItemIdentifier
                             ? -1
                             : toolbar->indexOfItemWithItemIdentifier(m_identifier);
        const int index = dropIndexAt(bar, *toolbar, global, toolbar->itemAtIndex(held));
        Window* window = m_pWindow;
        const std::string identifier = m_identifier;
        later(this,
              [window, identifier, index]
              {
                  if (Toolbar* shown = window->toolbar())
                      shown->dropItemFromCustomizationPalette(identifier, index);
              });
    }

private:
    Window* m_pWindow;
    std::string m_identifier;
    DragTracker m_drag;
};

// The default set as one group: dropped on the toolbar, it becomes the toolbar's items.
class DefaultSetGroup : public QWidget
{
public:
    DefaultSetGroup(QWidget* parent, Window* window) : QWidget(parent), m_pWindow(window)
    {
        setObjectName(QStringLiteral("DefaultSet"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 4, 6, 4);
        m_row = row;
        setToolTip(QStringLiteral("The default set"));
    }
    void fill(Toolbar& toolbar)
    {
        while (QLayoutItem* old = m_row->takeAt(0))
        {
            delete old->widget();
            delete old;
        }
        for (const std::string& identifier : toolbar.customizationPaletteDefaultItemIdentifiers())
        {
            const std::shared_ptr<ToolbarItem> item = toolbar.customizationPaletteItem(identifier);
            if (item == nullptr)
                continue;
            auto* picture = new QLabel(this);
            picture->setPixmap(itemPixmap(toolbar, *item));
            picture->setToolTip(
                toQString(item->paletteLabel().empty() ? item->label() : item->paletteLabel()));
            m_row->addWidget(picture);
        }
        m_row->addStretch();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1.0));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_drag.press(event->globalPosition().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_drag.move(event->globalPosition().toPoint(), grab());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_drag.release())
            return;
        if (!isOnBar(barOf(m_pWindow), event->globalPosition().toPoint()))
            return;
        Window* window = m_pWindow;
        later(this,
              [window]
              {
                  if (Toolbar* shown = window->toolbar())
                      shown->restoreDefaultItems();
              });
    }

private:
    Window* m_pWindow;
    QHBoxLayout* m_row;
    DragTracker m_drag;
};

// The palette of the items the user may add: each once, with its picture and palette label, to drag
// onto the toolbar (or click, for the end of it); the default set as one group; and Done.
class CustomizationPalette : public QDialog
{
public:
    // Kept above, as the inspectors are: the palette is dragged from onto the toolbar, and an inspector
    // over it would hide its items.
    CustomizationPalette(QWidget* parent, Window* window)
        : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_pWindow(window)
    {
        setObjectName(kPaletteName);
        setWindowTitle(QStringLiteral("Customize Toolbar"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto* column = new QVBoxLayout(this);
        column->addWidget(
            new QLabel(QStringLiteral("Drag your favorite items into the toolbar\u2026"), this));
        m_grid = new QGridLayout;
        column->addLayout(m_grid);
        column->addWidget(
            new QLabel(QStringLiteral("\u2026or drag the default set into the toolbar."), this));
        m_defaults = new DefaultSetGroup(this, window);
        column->addWidget(m_defaults);
        auto* done = new QPushButton(QStringLiteral("Done"), this);
        done->setObjectName(QStringLiteral("Done"));
        done->setDefault(true);
        column->addWidget(done, 0, Qt::AlignRight);
        QObject::connect(done, &QPushButton::clicked, this,
                         [this]
                         {
                             EventScope scope;
                             noteInputDelivered();
                             if (Toolbar* toolbar = m_pWindow->toolbar())
                                 toolbar->endCustomizationPalette();
                         });
    }
    // One entry per offered identifier, in order, each once.
    void fill(Toolbar& toolbar)
    {
        const std::vector<std::string> identifiers = toolbar.customizationPaletteItemIdentifiers();
        if (identifiers == m_shown)
            return;
        m_shown = identifiers;
        while (QLayoutItem* old = m_grid->takeAt(0))
        {
            delete old->widget();
            delete old;
        }
        constexpr int kColumns = 6;
        int index = 0;
        std::vector<std::string> listed;
        for (const std::string& identifier : identifiers)
        {
            if (std::find(listed.begin(), listed.end(), identifier) != listed.end())
                continue;
            const std::shared_ptr<ToolbarItem> item = toolbar.customizationPaletteItem(identifier);
            if (item == nullptr)
                continue;
            listed.push_back(identifier);
            auto* button = new PaletteItemButton(this, m_pWindow, identifier);
            button->setObjectName(QString::fromStdString(identifier));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            const QPixmap pixmap = itemPixmap(toolbar, *item);
            button->setIcon(QIcon(pixmap));
            button->setIconSize(pixmap.isNull() ? QSize(32, 32) : pixmap.size());
            button->setText(toQString(item->paletteLabel().empty() ? item->label() : item->paletteLabel()));
            button->setToolTip(toQString(item->toolTip().empty() ? item->label() : item->toolTip()));
            button->setAutoRaise(true);
            QObject::connect(button, &QToolButton::clicked, this,
                             [this, identifier]
                             {
                                 EventScope scope;
                                 noteInputDelivered();
                                 if (Toolbar* toolbar = m_pWindow->toolbar())
                                     toolbar->addItemFromCustomizationPalette(identifier);
                             });
            m_grid->addWidget(button, index / kColumns, index % kColumns);
            ++index;
        }
        m_defaults->fill(toolbar);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        EventScope scope;
        if (Toolbar* toolbar = m_pWindow->toolbar();
            toolbar != nullptr && toolbar->customizationPaletteIsRunning())
        {
            // The toolbar says when the palette goes.
            event->ignore();
            toolbar->endCustomizationPalette();
            return;
        }
        QDialog::closeEvent(event);
    }

private:
    Window* m_pWindow;
    QGridLayout* m_grid;
    DefaultSetGroup* m_defaults;
    std::vector<std::string> m_shown;
};

// Dragging the toolbar's own items: while the palette runs, or with Alt held (the key Linux gives
// what Command is elsewhere), an item dragged along the toolbar moves there and one dragged off it
// goes; a press that does not become a drag does nothing then.
class ToolbarItemDragger : public QObject
{
public:
    ToolbarItemDragger(QToolBar* bar, Window* window) : QObject(bar), m_pBar(bar), m_pWindow(window) {}

    void watch(QWidget* widget, ToolbarItem* item)
    {
        widget->installEventFilter(this);
        m_items.emplace_back(widget, item);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            Toolbar* toolbar = m_pWindow->toolbar();
            if (mouse->button() != Qt::LeftButton || toolbar == nullptr ||
                (!toolbar->customizationPaletteIsRunning() && !(mouse->modifiers() & Qt::AltModifier)))
                return false;
            m_pDragged = itemOf(watched);
            if (m_pDragged == nullptr)
                return false;
            m_pDraggedWidget = static_cast<QWidget*>(watched);
            m_drag.press(mouse->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            if (!m_drag.isPressed() || watched != m_pDraggedWidget)
                return false;
            m_drag.move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint(),
                        m_pDraggedWidget != nullptr ? m_pDraggedWidget->grab() : QPixmap());
            return true;
        case QEvent::MouseButtonRelease:
        {
            if (!m_drag.isPressed() || watched != m_pDraggedWidget)
                return false;
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            ToolbarItem* dragged = m_pDragged;
            m_pDragged = nullptr;
            m_pDraggedWidget = nullptr;
            Toolbar* toolbar = m_pWindow->toolbar();
            if (!m_drag.release() || toolbar == nullptr)
                return true;
            int from = -1;
            for (size_t i = 0; i < toolbar->items().size(); ++i)
                if (toolbar->items()[i].get() == dragged)
                    from = static_cast<int>(i);
            if (from < 0)
                return true;
            const bool onBar = isOnBar(m_pBar, global);
            const int to = onBar ? dropIndexAt(m_pBar, *toolbar, global, dragged) : -1;
            Window* window = m_pWindow;
            later(m_pBar,
                  [window, from, to]
                  {
                      Toolbar* shown = window->toolbar();
                      if (shown == nullptr)
                          return;
                      if (to >= 0)
                          shown->moveItem(from, to);
                      else
                          shown->removeItemAtIndex(from);
                  });
            return true;
        }
        default:
            return false;
        }
    }

private:
    ToolbarItem* itemOf(QObject* widget) const
    {
        for (const auto& [watched, item] : m_items)
            if (watched == widget)
                return item;
        return nullptr;
    }

    QToolBar* m_pBar;
    Window* m_pWindow;
    std::vector<std::pair<QObject*, ToolbarItem*>> m_items;
    ToolbarItem* m_pDragged = nullptr;
    QWidget* m_pDraggedWidget = nullptr;
    DragTracker m_drag;
};

// The toolbar's own menu: customising it, and while the palette runs, taking an item out.
void showToolbarContextMenu(QToolBar* bar, Window* window, QPoint position)
{
    Toolbar* toolbar = window->toolbar();
    if (toolbar == nullptr)
        return;
    // The menu pops up without a loop of its own: the program's loop goes on while it shows.
    auto* menu = new QMenu(bar);
    QAction* customize = menu->addAction(QStringLiteral("Customize Toolbar..."));
    customize->setEnabled(toolbar->allowsUserCustomization() && !toolbar->customizationPaletteIsRunning());
    QObject::connect(customize, &QAction::triggered, menu,
                     [window]
                     {
                         noteInputDelivered();
                         performAfterMenuCloses(
                             [window]
                             {
                                 EventScope scope;
                                 if (Toolbar* shown = window->toolbar())
                                     shown->runCustomizationPalette(nullptr);
                             });
                     });
    if (toolbar->customizationPaletteIsRunning())
        if (QAction* under = bar->actionAt(position))
            if (ToolbarItem* item = itemOfAction(under, *toolbar))
            {
                QAction* remove = menu->addAction(QStringLiteral("Remove Item"));
                const std::string identifier = item->itemIdentifier();
                QObject::connect(remove, &QAction::triggered, menu,
                                 [window, identifier]
                                 {
                                     noteInputDelivered();
                                     performAfterMenuCloses(
                                         [window, identifier]
                                         {
                                             EventScope scope;
                                             // The toolbar may have changed while the menu showed.
                                             if (Toolbar* shown = window->toolbar())
                                                 shown->removeItemAtIndex(
                                                     shown->indexOfItemWithItemIdentifier(identifier));
                                         });
                                 });
            }
    popUpTransientMenu(menu, bar->mapToGlobal(position));
}

} // namespace

void syncCustomizationPalette(QPointer<QWidget>& palette, Toolbar& toolbar, Window& window, QWidget* parent)
{
    if (!toolbar.customizationPaletteIsRunning())
    {
        if (palette != nullptr)
        {
            palette->hide();
            palette->deleteLater();
            palette = nullptr;
        }
        return;
    }
    if (palette == nullptr)
    {
        auto* made = new CustomizationPalette(parent, &window);
        palette = made;
        made->fill(toolbar);
        made->show();
        made->raise();
        return;
    }
    static_cast<CustomizationPalette*>(palette.data())->fill(toolbar);
}

void fitToolBar(QToolBar* bar, Toolbar& toolbar)
{
    QAction* overflow = nullptr;
    struct Entry
    {
        QAction* action;
        int width;
        int priority;
    };
    std::vector<Entry> entries;
    const int spacing = bar->layout() != nullptr ? bar->layout()->spacing() : 0;
    for (QAction* action : bar->actions())
    {
        if (action->objectName() == QLatin1String(kOverflowName))
        {
            overflow = action;
            continue;
        }
        QWidget* widget = bar->widgetForAction(action);
        ToolbarItem* item = itemOfAction(action, toolbar);
        // A view's place has a fixed size and no size hint of its own.
        const int width = widget != nullptr
                              ? std::max({widget->minimumWidth(), widget->minimumSizeHint().width(),
                                          widget->sizeHint().width()})
                              : 0;
        // A flexible space gives up its room first of all.
        const bool flexible =
            item != nullptr && item->itemIdentifier() == kToolbarFlexibleSpaceItemIdentifier;
        entries.push_back(
            {action, flexible ? 0 : width + spacing,
             item != nullptr ? item->visibilityPriority() : kToolbarItemVisibilityPriorityStandard});
    }
    if (overflow == nullptr)
        return;
    const QMargins margins = bar->contentsMargins();
    const int room = bar->width() - margins.left() - margins.right() - 2 * spacing;
    int needed = 0;
    for (const Entry& entry : entries)
        needed += entry.width;
    std::vector<bool> shown(entries.size(), true);
    if (needed > room)
    {
        QWidget* chevron = bar->widgetForAction(overflow);
        needed += (chevron != nullptr ? chevron->sizeHint().width() : 24) + spacing;
        while (needed > room)
        {
            // The rightmost of the lowest priority goes.
            int drop = -1;
            for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i)
                if (shown[static_cast<size_t>(i)] && entries[static_cast<size_t>(i)].width > 0 &&
                    (drop < 0 ||
                     entries[static_cast<size_t>(i)].priority < entries[static_cast<size_t>(drop)].priority))
                    drop = i;
            if (drop < 0)
                break;
            shown[static_cast<size_t>(drop)] = false;
            needed -= entries[static_cast<size_t>(drop)].width;
        }
    }
    bool anyHidden = false;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].action->isVisible() != shown[i])
            entries[i].action->setVisible(shown[i]);
        anyHidden = anyHidden || !shown[i];
    }
    if (overflow->isVisible() != anyHidden)
        overflow->setVisible(anyHidden);
}

void fillToolBar(QToolBar* bar, Toolbar& toolbar, Window& window)
{
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    Window* owner = &window;
    QObject::connect(bar, &QWidget::customContextMenuRequested, bar,
                     [bar, owner](const QPoint& position) { showToolbarContextMenu(bar, owner, position); });
    auto* dragger = new ToolbarItemDragger(bar, &window);
    for (const std::shared_ptr<ToolbarItem>& item : toolbar.visibleItems())
    {
        const std::string& identifier = item->itemIdentifier();
        QAction* action = nullptr;
        if (identifier == kToolbarSeparatorItemIdentifier)
        {
            action = bar->addSeparator();
        }
        else if (identifier == kToolbarSpaceItemIdentifier ||
                 identifier == kToolbarFlexibleSpaceItemIdentifier)
        {
            auto* space = new QWidget(bar);
            if (identifier == kToolbarFlexibleSpaceItemIdentifier)
                space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                space->setFixedWidth(8);
            action = bar->addWidget(space);
        }
        else if (View* view = item->view(); view != nullptr && view->superview() == nullptr)
        {
            action = bar->addWidget(new ToolbarViewHost(bar, &window, view));
        }
        else if (item->view() == nullptr)
        {
            action = bar->addAction(QString());
            const std::weak_ptr<ToolbarItem> weak = item;
            QObject::connect(action, &QAction::triggered, action,
                             [weak]
                             {
                                 EventScope scope;
                                 const std::shared_ptr<ToolbarItem> chosen = weak.lock();
                                 if (chosen == nullptr || chosen->toolbar() == nullptr)
                                     return;
                                 noteInputDelivered();
                                 // The window's state may have changed since the last validation.
                                 chosen->validate();
                                 chosen->performAction();
                             });
        }
        if (action != nullptr)
        {
            action->setProperty(kItemProperty, QVariant::fromValue(static_cast<void*>(item.get())));
            action->setObjectName(QString::fromStdString(identifier));
            if (QWidget* widget = bar->widgetForAction(action))
                dragger->watch(widget, item.get());
        }
    }
    // Last, the overflow button, shown only while some items have no room.
    auto* chevron = new QToolButton(bar);
    chevron->setText(QStringLiteral("\u00bb"));
    chevron->setToolTip(QStringLiteral("More"));
    chevron->setAutoRaise(true);
    auto* menu = new QMenu(chevron);
    Toolbar* shown = &toolbar;
    // The menu pops up without a loop of its own, filled with what has no room now.
    QObject::connect(chevron, &QToolButton::clicked, menu,
                     [menu, chevron, bar, owner, shown]
                     {
                         EventScope scope;
                         if (owner->toolbar() != shown)
                             return;
                         fillOverflowMenu(menu, bar, *shown);
                         menu->popup(chevron->mapToGlobal(QPoint(0, chevron->height())));
                     });
    QAction* overflow = bar->addWidget(chevron);
    overflow->setObjectName(QString::fromLatin1(kOverflowName));
    overflow->setVisible(false);
}

void updateToolBar(QToolBar* bar, Toolbar& toolbar)
{
    std::vector<std::string> selectable;
    if (!toolbar.selectedItemIdentifier().empty() && toolbar.delegate() != nullptr)
        selectable = toolbar.delegate()->toolbarSelectableItemIdentifiers(toolbar);
    for (QAction* action : bar->actions())
    {
        ToolbarItem* item = itemOfAction(action, toolbar);
        if (item == nullptr || action->isSeparator())
            continue;
        if (item->view() != nullptr)
        {
            // A view's place shows the item's label and tip; the view draws itself.
            action->setText(toQString(item->label().empty() ? item->paletteLabel() : item->label()));
            action->setToolTip(toQString(item->toolTip().empty() ? item->label() : item->toolTip()));
            if (auto* host = dynamic_cast<ToolbarViewHost*>(bar->widgetForAction(action)))
                host->setItemToolTip(item->toolTip().empty() ? item->label() : item->toolTip());
            continue;
        }
        if (item->itemIdentifier() == kToolbarSpaceItemIdentifier ||
            item->itemIdentifier() == kToolbarFlexibleSpaceItemIdentifier)
            continue;
        const bool selected =
            item->itemIdentifier() == toolbar.selectedItemIdentifier() &&
            std::find(selectable.begin(), selectable.end(), item->itemIdentifier()) != selectable.end();
        action->setText(toQString(item->label().empty() ? item->paletteLabel() : item->label()));
        action->setToolTip(toQString(item->toolTip().empty() ? item->label() : item->toolTip()));
        action->setIcon(iconOf(*item));
        action->setEnabled(item->isEnabled());
        action->setCheckable(selected);
        action->setChecked(selected);
    }
}

QWidget* toolbarHostIn(QToolBar* bar, const View* view)
{
    for (QAction* action : bar->actions())
        if (auto* host = dynamic_cast<ToolbarViewHost*>(bar->widgetForAction(action));
            host != nullptr && host->view() == view)
            return host;
    return nullptr;
}

} // namespace platform::qt

namespace platform::qt
{

namespace
{

WindowPeerImpl* peerOf(const Window& window)
{
    return dynamic_cast<WindowPeerImpl*>(window.peer());
}

} // namespace

std::vector<ShownToolbarItem> shownToolbarItems(const Window& window)
{
    std::vector<ShownToolbarItem> shown;
    WindowPeerImpl* peer = peerOf(window);
    QToolBar* bar = peer != nullptr ? peer->toolBar() : nullptr;
    if (bar == nullptr)
        return shown;
    for (QAction* action : bar->actions())
    {
        if (action->objectName() == QLatin1String(kOverflowName))
            continue;
        ShownToolbarItem item;
        item.identifier = action->objectName().toStdString();
        item.label = action->text().toStdString();
        item.toolTip = action->toolTip().toStdString();
        item.enabled = action->isEnabled();
        item.selected = action->isCheckable() && action->isChecked();
        item.hasIcon = !action->icon().isNull();
        item.hasView = dynamic_cast<ToolbarViewHost*>(bar->widgetForAction(action)) != nullptr;
        item.overflowed = !action->isVisible();
        shown.push_back(std::move(item));
    }
    return shown;
}

bool triggerShownToolbarItem(const Window& window, const std::string& identifier)
{
    WindowPeerImpl* peer = peerOf(window);
    QToolBar* bar = peer != nullptr ? peer->toolBar() : nullptr;
    if (bar == nullptr)
        return false;
    for (QAction* action : bar->actions())
    {
        if (action->objectName() != QString::fromStdString(identifier) || action->isSeparator() ||
            bar->widgetForAction(action) == nullptr)
            continue;
        if (!action->isEnabled())
            return false;
        // The button the toolbar shows for the action, clicked as the user does.
        if (auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(action)))
        {
            button->click();
            return true;
        }
        return false;
    }
    return false;
}

} // namespace platform::qt
