#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGridLayout>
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

// The palette of the items the user may add: a button for each (its image and palette label) that
// puts the item at the end of the toolbar, and Done.
class CustomizationPalette : public QDialog
{
public:
    CustomizationPalette(QWidget* parent, Window* window) : QDialog(parent, Qt::Tool), m_pWindow(window)
    {
        setObjectName(kPaletteName);
        setWindowTitle(QStringLiteral("Customize Toolbar"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto* column = new QVBoxLayout(this);
        m_grid = new QGridLayout;
        column->addLayout(m_grid);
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
    // One button per offered identifier, in order.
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
        for (const std::string& identifier : identifiers)
        {
            const std::shared_ptr<ToolbarItem> item = toolbar.customizationPaletteItem(identifier);
            if (item == nullptr)
                continue;
            auto* button = new QToolButton(this);
            button->setObjectName(QString::fromStdString(identifier));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIcon(iconOf(*item));
            button->setIconSize(QSize(32, 32));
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
    std::vector<std::string> m_shown;
};

// The toolbar's own menu: customising it, and while the palette runs, taking an item out.
void showToolbarContextMenu(QToolBar* bar, Window* window, QPoint position)
{
    Toolbar* toolbar = window->toolbar();
    if (toolbar == nullptr)
        return;
    // The menu pops up without a loop of its own: the program's loop goes on while it shows.
    auto* menu = new QMenu(bar);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* customize = menu->addAction(QStringLiteral("Customize Toolbar..."));
    customize->setEnabled(toolbar->allowsUserCustomization() && !toolbar->customizationPaletteIsRunning());
    QObject::connect(customize, &QAction::triggered, menu,
                     [window]
                     {
                         EventScope scope;
                         noteInputDelivered();
                         if (Toolbar* shown = window->toolbar())
                             shown->runCustomizationPalette(nullptr);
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
                                     EventScope scope;
                                     noteInputDelivered();
                                     // The toolbar may have changed while the menu showed.
                                     if (Toolbar* shown = window->toolbar())
                                         shown->removeItemAtIndex(
                                             shown->indexOfItemWithItemIdentifier(identifier));
                                 });
            }
    menu->popup(bar->mapToGlobal(position));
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
