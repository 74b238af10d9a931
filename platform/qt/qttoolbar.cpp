#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

#include "platform/images/image.h"
#include "platform/menus/toolbar.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform::qt
{

namespace
{

// What each action of a filled toolbar stands for.
constexpr const char* kItemProperty = "kvToolbarItem";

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

protected:
    bool event(QEvent* event) override
    {
        EventScope scope;
        switch (event->type())
        {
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
    if (size.width > 0 && size.height > 0)
        pixmap = pixmap.scaled(static_cast<int>(std::lround(size.width)),
                               static_cast<int>(std::lround(size.height)), Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    return QIcon(pixmap);
}

} // namespace

void fillToolBar(QToolBar* bar, Toolbar& toolbar, Window& window)
{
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
        }
    }
}

void updateToolBar(QToolBar* bar, Toolbar& toolbar)
{
    std::vector<std::string> selectable;
    if (!toolbar.selectedItemIdentifier().empty() && toolbar.delegate() != nullptr)
        selectable = toolbar.delegate()->toolbarSelectableItemIdentifiers(toolbar);
    for (QAction* action : bar->actions())
    {
        ToolbarItem* item = itemOfAction(action, toolbar);
        if (item == nullptr || action->isSeparator() || item->view() != nullptr)
            continue;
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
        ShownToolbarItem item;
        item.identifier = action->objectName().toStdString();
        item.label = action->text().toStdString();
        item.toolTip = action->toolTip().toStdString();
        item.enabled = action->isEnabled();
        item.selected = action->isCheckable() && action->isChecked();
        item.hasIcon = !action->icon().isNull();
        item.hasView = dynamic_cast<ToolbarViewHost*>(bar->widgetForAction(action)) != nullptr;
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
