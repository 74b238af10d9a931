/*
 * Mirrors platform menus in Qt menus and menu bars, and leads a triggered Qt action back to the
 * platform item's action. Filling is recursive: the fill functions walk a menu's items, a submenu
 * is filled in its turn, and it is filled afresh whenever it is about to show, so actions and
 * submenus are short-lived. The Qt side holds platform menus and items weakly, and the MenuChoice
 * handed down decides when a choice is carried out. The read-back functions at the end walk the
 * resulting Qt actions by title and emit aboutToShow themselves, so they see a menu as an opening
 * would leave it.
 */
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/event.h"
#include "platform/views/keymap.h"
#include "platform/views/window.h"

namespace platform::qt
{

namespace
{

// Qt menus made for submenus are freed with the next filling; the one showing is never among them.
void dropSubmenus(QWidget* owner)
{
    // Clearing a menu does not free its submenus, which are children of the owner; without this
    // loop they would pile up with every refilling. deleteLater() because a refilling runs inside
    // a signal handler.
    for (QAction* action : owner->actions())
        if (QMenu* submenu = action->menu())
            submenu->deleteLater();
    // QWidget has no clear() of its own, so the two kinds of owner are told apart here.
    if (auto* bar = qobject_cast<QMenuBar*>(owner))
        bar->clear();
    else if (auto* menu = qobject_cast<QMenu*>(owner))
        menu->clear();
}

// Builds the submenu together with everything below it, since fillMenu comes back here for nested
// submenus. The parent owns the result.
QMenu* makeSubmenu(QWidget* parent, const String& title, const std::shared_ptr<Menu>& menu, MenuChoice choice)
{
    auto* qmenu = new QMenu(toQString(title), parent);
    // The handler lives as long as the Qt menu, so a shared pointer in it would keep the platform
    // menu alive too. Once that menu is gone, opening shows the last filling.
    const std::weak_ptr<Menu> weak = menu;
    // The delegate fills the menu and the responder chain enables its items just before it shows.
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu,
                     [qmenu, weak, choice]
                     {
                         EventScope scope;
                         if (const std::shared_ptr<Menu> shown = weak.lock())
                         {
                             // Must come before the filling: what the delegate changes here is
                             // what fillMenu then reads.
                             shown->menuWillOpen();
                             fillMenu(qmenu, shown, choice);
                         }
                     });
    // Filled once ahead of any opening, so that the shortcuts of the items exist before the user
    // has opened the menu.
    fillMenu(qmenu, menu, choice);
    return qmenu;
}

// The chosen item's action: validated now, as for a key equivalent, since a shortcut fires without the
// menu showing.
void performChosen(const std::weak_ptr<MenuItem>& weak)
{
    EventScope scope;
    // Holds the item for the whole call, whatever its action does to the menu. An item freed or
    // taken out of its menu since the filling ends here without an action.
    const std::shared_ptr<MenuItem> chosen = weak.lock();
    Menu* menu = chosen != nullptr ? chosen->menu() : nullptr;
    if (menu == nullptr)
        return;
    menu->update();
    // The index is looked up after update(), so it fits the item array as it stands by then.
    menu->performActionForItemAtIndex(menu->indexOfItem(chosen.get()));
}

QAction* makeAction(QObject* parent, const std::shared_ptr<MenuItem>& item, MenuChoice choice)
{
    // The text becomes title, tab, shortcut, such as "Undo", a tab and "Ctrl+Z". titleOf and
    // shownMenuItems split it at the tab again, so the three must change together.
    QString text = toQString(item->title());
    auto* action = new QAction(parent);
    if (!item->keyEquivalent().empty())
    {
        const String shown = keyEquivalentText(item->keyEquivalent(), item->keyEquivalentModifierMask());
        text += QLatin1Char('\t') + toQString(shown);
        // Qt's portable text calls the Super key Meta.
        QString portable = toQString(shown);
        // "Super+K", for example, becomes "Meta+K" for parsing, while the text shown keeps
        // "Super+K".
        portable.replace(QStringLiteral("Super+"), QStringLiteral("Meta+"));
        action->setShortcut(QKeySequence::fromString(portable, QKeySequence::PortableText));
        // A key without Ctrl or Alt (Delete) reaches the focused view first: the window performs the
        // item only when no view took it, and the shortcut works here only while the menu is open.
        constexpr unsigned kChordFlags = kCommandKeyMask | kControlKeyMask | kAlternateKeyMask;
        if ((item->keyEquivalentModifierMask() & kChordFlags) == 0)
            action->setShortcutContext(Qt::WidgetShortcut);
    }
    action->setText(text);
    action->setEnabled(item->isEnabled());
    // Only items with a mark are made checkable, because Qt toggles a checkable action when it is
    // triggered and would tick a plain item by itself. A mixed state shows the same mark as an on
    // state.
    if (item->state() != kOffState)
    {
        action->setCheckable(true);
        action->setChecked(true);
    }
    const std::weak_ptr<MenuItem> weak = item;
    QObject::connect(action, &QAction::triggered, action,
                     [weak, choice]
                     {
                         noteInputDelivered();
                         if (choice == MenuChoice::AtOnce)
                         {
                             performChosen(weak);
                             return;
                         }
                         // The item (and so its menu) stays alive until its action has run.
                         performAfterMenuCloses([keep = weak.lock()] { performChosen(keep); });
                     });
    return action;
}

} // namespace

void performAfterMenuCloses(std::function<void()> work)
{
    RunLoop::main().performAfterDelay(0.0, std::move(work), kCommonRunLoopModes);
}

void popUpTransientMenu(QMenu* qmenu, QPoint at)
{
    // Becomes null if the menu is freed some other way first, for instance with its parent, so the
    // queued work below does not free it twice.
    QPointer<QMenu> shown = qmenu;
    // Connected before popup(), so that no closing is missed. A menu popped up twice has two such
    // connections: the first queued work to find it hidden frees it, and the next finds null. A
    // choice queued meanwhile holds the platform item, not this menu.
    QObject::connect(qmenu, &QMenu::aboutToHide, qmenu,
                     [shown]
                     {
                         performAfterMenuCloses(
                             [shown]
                             {
                                 // Shown again since (the same menu popped up twice): freed after that
                                 // closing.
                                 if (shown != nullptr && !shown->isVisible())
                                     delete shown.data();
                             });
                     });
    qmenu->popup(at);
}

void addMenuItemTo(QMenu* qmenu, const std::shared_ptr<MenuItem>& item, MenuChoice choice)
{
    // The separator test comes first, then the submenu test. An item with a submenu gets no
    // triggered handler, so choosing it opens the submenu and performs no action of its own.
    if (item->isSeparatorItem())
        qmenu->addSeparator()->setEnabled(false);
    else if (item->hasSubmenu())
        qmenu->addMenu(makeSubmenu(qmenu, item->title(), item->submenu(), choice))
            ->setEnabled(item->isEnabled());
    else
        qmenu->addAction(makeAction(qmenu, item, choice));
}

void fillMenu(QMenu* qmenu, const std::shared_ptr<Menu>& menu, MenuChoice choice)
{
    dropSubmenus(qmenu);
    for (const std::shared_ptr<MenuItem>& item : menu->itemArray())
        addMenuItemTo(qmenu, item, choice);
}

void fillMenuBar(QMenuBar* bar, const std::shared_ptr<Menu>& menu)
{
    dropSubmenus(bar);
    for (const std::shared_ptr<MenuItem>& item : menu->itemArray())
    {
        // Separators are left out of the bar, unlike in menus.
        if (item->isSeparatorItem())
            continue;
        if (item->hasSubmenu())
        {
            // The submenu's own title wins in the bar, and the item's title stands in when that is
            // empty. Inside menus addMenuItemTo uses the item's title.
            const String& title = item->submenu()->title().empty() ? item->title() : item->submenu()->title();
            bar->addMenu(makeSubmenu(bar, title, item->submenu(), MenuChoice::AtOnce));
        }
        else
        {
            bar->addAction(makeAction(bar, item, MenuChoice::AtOnce));
        }
    }
}

} // namespace platform::qt

namespace platform::qt
{

namespace
{

// Null for a window without a peer, with a peer of another kind or without a menu bar; the callers
// then answer with nothing.
QMenuBar* barOf(const Window& window)
{
    auto* peer = dynamic_cast<WindowPeerImpl*>(window.peer());
    return peer != nullptr ? peer->menuBar() : nullptr;
}

// The title an action shows, without its shortcut.
QString titleOf(const QAction* action)
{
    if (action->menu() != nullptr)
        return action->menu()->title();
    const QString text = action->text();
    // In "Undo", tab, "Ctrl+Z" the tab is at 4, so left(4) gives "Undo".
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

// The menu at the path, made to show as a user's opening would (filled and validated).
QMenu* openedMenu(const Window& window, const std::vector<std::string>& path)
{
    QMenuBar* bar = barOf(window);
    if (bar == nullptr || path.empty())
        return nullptr;
    QList<QAction*> actions = bar->actions();
    QMenu* menu = nullptr;
    for (const std::string& title : path)
    {
        // Reset at each level, so that a title not found gives null instead of the menu one level
        // up.
        menu = nullptr;
        for (QAction* action : actions)
        {
            if (action->menu() != nullptr && titleOf(action) == QString::fromStdString(title))
            {
                menu = action->menu();
                break;
            }
        }
        if (menu == nullptr)
            return nullptr;
        // Runs makeSubmenu's handler directly, without showing anything on screen. The actions are
        // read only afterwards, because the handler replaces them, nested submenus included.
        emit menu->aboutToShow();
        actions = menu->actions();
    }
    return menu;
}

} // namespace

std::vector<std::string> shownMenuBarTitles(const Window& window)
{
    std::vector<std::string> titles;
    if (QMenuBar* bar = barOf(window))
        for (QAction* action : bar->actions())
            titles.push_back(titleOf(action).toStdString());
    return titles;
}

std::vector<ShownMenuItem> shownMenuItems(const Window& window, const std::vector<std::string>& path)
{
    std::vector<ShownMenuItem> items;
    QMenu* menu = openedMenu(window, path);
    if (menu == nullptr)
        return items;
    // These actions last until the menu is filled again, so what is kept of them is copied into
    // plain strings and flags.
    for (QAction* action : menu->actions())
    {
        ShownMenuItem item;
        item.separator = action->isSeparator();
        item.submenu = action->menu() != nullptr;
        item.title = titleOf(action).toStdString();
        const QString text = action->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            item.shortcut = text.mid(tab + 1).toStdString();
        item.checked = action->isCheckable() && action->isChecked();
        item.enabled = action->isEnabled();
        items.push_back(std::move(item));
    }
    return items;
}

bool triggerShownMenuItem(const Window& window, const std::vector<std::string>& path,
                          const std::string& title)
{
    QMenu* menu = openedMenu(window, path);
    if (menu == nullptr)
        return false;
    for (QAction* action : menu->actions())
    {
        // Separators and submenus are passed over even when their title matches. The first plain
        // item with the title decides: if it is disabled the search ends, though a later one may
        // bear the same title.
        if (action->isSeparator() || action->menu() != nullptr ||
            titleOf(action) != QString::fromStdString(title))
            continue;
        if (!action->isEnabled())
            return false;
        // The menus reached here hang from the bar and are filled with AtOnce, so the item's
        // action has run when trigger() returns. It may have rebuilt the menus, hence the return
        // without another look at them. True means that the Qt action was triggered.
        action->trigger();
        return true;
    }
    return false;
}

} // namespace platform::qt
