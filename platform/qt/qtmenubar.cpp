#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "platform/keymap.h"
#include "platform/menu.h"
#include "platform/qt/qtpeers.h"

namespace platform::qt
{

namespace
{

// Qt menus made for submenus are freed with the next filling; the one showing is never among them.
void dropSubmenus(QWidget* owner)
{
    for (QAction* action : owner->actions())
        if (QMenu* submenu = action->menu())
            submenu->deleteLater();
    if (auto* bar = qobject_cast<QMenuBar*>(owner))
        bar->clear();
    else if (auto* menu = qobject_cast<QMenu*>(owner))
        menu->clear();
}

QMenu* makeSubmenu(QWidget* parent, const String& title, const std::shared_ptr<Menu>& menu)
{
    auto* qmenu = new QMenu(toQString(title), parent);
    const std::weak_ptr<Menu> weak = menu;
    // The delegate fills the menu and the responder chain enables its items just before it shows.
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu,
                     [qmenu, weak]
                     {
                         EventScope scope;
                         if (const std::shared_ptr<Menu> shown = weak.lock())
                         {
                             shown->menuWillOpen();
                             fillMenu(qmenu, shown);
                         }
                     });
    fillMenu(qmenu, menu);
    return qmenu;
}

QAction* makeAction(QObject* parent, const std::shared_ptr<MenuItem>& item)
{
    QString text = toQString(item->title());
    auto* action = new QAction(parent);
    if (!item->keyEquivalent().empty())
    {
        const String shown = keyEquivalentText(item->keyEquivalent(), item->keyEquivalentModifierMask());
        text += QLatin1Char('\t') + toQString(shown);
        action->setShortcut(QKeySequence::fromString(toQString(shown), QKeySequence::PortableText));
    }
    action->setText(text);
    action->setEnabled(item->isEnabled());
    if (item->state() != kOffState)
    {
        action->setCheckable(true);
        action->setChecked(true);
    }
    const std::weak_ptr<MenuItem> weak = item;
    QObject::connect(action, &QAction::triggered, action,
                     [weak]
                     {
                         EventScope scope;
                         const std::shared_ptr<MenuItem> chosen = weak.lock();
                         Menu* menu = chosen != nullptr ? chosen->menu() : nullptr;
                         if (menu == nullptr)
                             return;
                         noteInputDelivered();
                         // A shortcut fires without the menu showing: the item is validated now, as for a key
                         // equivalent.
                         menu->update();
                         menu->performActionForItemAtIndex(menu->indexOfItem(chosen.get()));
                     });
    return action;
}

} // namespace

void fillMenu(QMenu* qmenu, const std::shared_ptr<Menu>& menu)
{
    dropSubmenus(qmenu);
    for (const std::shared_ptr<MenuItem>& item : menu->itemArray())
    {
        if (item->isSeparatorItem())
            qmenu->addSeparator();
        else if (item->hasSubmenu())
            qmenu->addMenu(makeSubmenu(qmenu, item->title(), item->submenu()))->setEnabled(item->isEnabled());
        else
            qmenu->addAction(makeAction(qmenu, item));
    }
}

void fillMenuBar(QMenuBar* bar, const std::shared_ptr<Menu>& menu)
{
    dropSubmenus(bar);
    for (const std::shared_ptr<MenuItem>& item : menu->itemArray())
    {
        if (item->isSeparatorItem())
            continue;
        if (item->hasSubmenu())
        {
            const String& title = item->submenu()->title().empty() ? item->title() : item->submenu()->title();
            bar->addMenu(makeSubmenu(bar, title, item->submenu()));
        }
        else
        {
            bar->addAction(makeAction(bar, item));
        }
    }
}

} // namespace platform::qt
