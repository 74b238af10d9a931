/*
 * Keeps a registry of reference-counted commands by number and builds platform menus whose items
 * carry these numbers as tags. Choosing an item thus leads from tag to registry to command. The
 * registry itself holds no reference; a command lives on those of its creator and its menu items,
 * and its destructor clears its entry. A menu item takes over one reference from whoever adds it,
 * and ReleaseMenuCommands gives it back. Wrappers around platform menus are separate objects that
 * the caller owns, unless they are handed to AddDynamicMenu.
 */
#include "view/commands/command.h"

#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "foundation/cexception.h"
#include "platform/base/bundle.h"
#include "platform/menus/menu.h"
#include "platform/views/platformselectors.h"
#include "view/commands/builtincommandtable.h"
#include "view/toolmanager.h"

namespace
{

const char* const kCommandSource = "baseapp/command";
constexpr int kFirstCommandId = 50000;
constexpr int kEditItemMenuTag = 21531;
// Lies outside the range 1 to 8 of the fixed main menu tags, so the two cannot clash.
constexpr int kPluginMenuTag = 100;

// The registry lives for the whole run. Superseded commands are kept, never deleted by it.
struct Registry
{
    // Uncounted pointers. A null value means that the id was used but its command is gone; lookups
    // treat it like a missing id.
    std::map<int, CCommand*> commands;
    // Commands still alive whose id a newer command has taken; they can no longer be found by id.
    std::set<CCommand*> superseded;
    // Ids given back by ReleaseCommandById, the latest at the end.
    std::vector<int> recycled;
    int nextId = kFirstCommandId;
    // Ids whose release was put off. An id may stand here several times, once for each reference
    // to give back.
    std::vector<int> pending;
};

// Never destroyed: menus may still give references back while the program ends.
Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

// The latest command to register an id wins, and the one it displaces stays alive for those who
// hold references to it.
void Register(int id, CCommand* pCommand)
{
    Registry& registry = TheRegistry();
    auto it = registry.commands.find(id);
    if (it != registry.commands.end() && it->second != nullptr && it->second != pCommand)
        registry.superseded.insert(it->second);
    registry.commands[id] = pCommand;
}

// Takes the id given back last, otherwise the next unused number, starting at 50000.
int NewId()
{
    Registry& registry = TheRegistry();
    if (!registry.recycled.empty())
    {
        const int id = registry.recycled.back();
        registry.recycled.pop_back();
        return id;
    }
    return registry.nextId++;
}

// The first "&" marks a mnemonic on other systems; later ones are literal.
platform::String ItemText(LPCTSTR text)
{
    if (text == nullptr)
        return platform::String();
    std::u16string units(text);
    const size_t ampersand = units.find(u'&');
    // "&File" becomes "File", and "A && B" becomes "A & B", since just the first mark is erased.
    if (ampersand != std::u16string::npos)
        units.erase(ampersand, 1);
    return platform::String(units);
}

CString LoadedString(UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    return text;
}

} // namespace

void ReleaseMenuCommands(platform::Menu& menu)
{
    for (int i = menu.numberOfItems() - 1; i >= 0; --i)
    {
        const platform::MenuItem* item = menu.itemAtIndex(i);
        // The tag is a command id just for items with this action; separators and submenu items
        // are passed over.
        if (item->action() == platform::selector::kInvokeCommand)
            ReleaseCommandById(item->tag(), false);
    }
}

// ---- Commands

CCommand::CCommand() : m_id(NewId()), m_menuFlags(0), m_refCount(1)
{
    Register(m_id, this);
}

CCommand::CCommand(int id) : m_id(id), m_menuFlags(0), m_refCount(1)
{
    Register(m_id, this);
}

CCommand::~CCommand()
{
    // A command deleted by its last release leaves no dangling entry behind.
    Registry& registry = TheRegistry();
    // The entry is cleared only if it still points here. When a superseded command dies, the entry
    // belongs to its successor and must stay.
    auto it = registry.commands.find(m_id);
    if (it != registry.commands.end() && it->second == this)
        it->second = nullptr;
    registry.superseded.erase(this);
}

UINT CCommand::AddRef()
{
    return ++m_refCount;
}

UINT CCommand::Release()
{
    if (m_refCount == 0)
        return 0;
    // The count is kept in a local because the object, and m_refCount with it, is gone after the
    // delete.
    const UINT count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void CCommandFunction::Invoke()
{
    if (m_pfn != nullptr)
        m_pfn();
}

CKorvantaCommand::CKorvantaCommand(int id) : CCommand(id)
{
    LoadStrings();
}

// The command's own id is also the id of its string, which holds the status text, a line feed and
// the short text. A missing or empty string leaves all the texts as they were.
void CKorvantaCommand::LoadStrings()
{
    CString text;
    if (!text.LoadString(static_cast<UINT>(GetId())) || text.IsEmpty())
        return;
    const int lineFeed = text.Find(u'\n');
    if (lineFeed < 0)
    {
        m_statusText = m_toolTip = m_menuText = text;
        return;
    }
    // For "Draws lines\nLine" the line feed is at 11: the status text is "Draws lines", and the
    // tool tip and menu text are "Line". If either side is empty, GetToolTip and GetStatusText
    // fall back on each other.
    m_statusText = text.Left(lineFeed);
    m_toolTip = m_menuText = text.Mid(lineFeed + 1);
}

CString CKorvantaCommand::GetToolTip()
{
    return m_toolTip.IsEmpty() ? m_statusText : m_toolTip;
}

CString CKorvantaCommand::GetStatusText()
{
    return m_statusText.IsEmpty() ? m_toolTip : m_statusText;
}

CBuiltinCommand::CBuiltinCommand(UINT id) : CKorvantaCommand(static_cast<int>(id))
{
    const BuiltinCommandInfo info = GetBuiltinCommandInfo(id);
    m_tableId = info.m_nID;
    m_value1 = info.m_nResource1;
    m_value2 = info.m_nResource2;
    m_image1 = info.m_strImageType;
    m_image2 = info.m_strSmallImage;
    m_image3 = info.m_strLargeImage;
}

// The caller gets a reference in either case, a fresh one on an existing command or the first one
// of a new command, and must give it back.
CBuiltinCommand* CBuiltinCommand::GetOrCreate(UINT id, bool bCreate)
{
    if (CCommand* pCommand = AddRefCommandById(static_cast<int>(id)))
    {
        if (auto* pBuiltin = dynamic_cast<CBuiltinCommand*>(pCommand))
            return pBuiltin;
        // The id belongs to a command of another kind, so the reference just taken is returned.
        // With bCreate set, a new built-in command may then supersede that one.
        pCommand->Release();
    }
    // An alias row carries another id's record: no command of its own.
    if (bCreate && GetBuiltinCommandInfo(id).m_nID == id && id != 0)
        return new CBuiltinCommand(id);
    // Reached when bCreate is false, for an alias such as 10597, and for ids without a record. Id
    // 0 is tested on its own because the empty record would match it.
    return nullptr;
}

CString CBuiltinCommand::GetName()
{
    return GetBuiltinCommandSelector(m_tableId);
}

// Starts from the flags that InsertItem stored on the command. A command counts as checked when
// its id is that of the active tool, and as disabled when there is no current tool manager.
UINT CBuiltinCommand::GetState()
{
    UINT state = GetMenuFlags();
    CToolManager* pManager = CToolManager::GetCurrent();
    if (pManager == nullptr)
        state |= kMenuItemDisabled;
    else if (pManager->GetActiveToolId() == static_cast<UINT>(GetId()))
        state |= kMenuItemChecked;
    return state;
}

CCommand* AddRefCommandById(int id)
{
    Registry& registry = TheRegistry();
    auto it = registry.commands.find(id);
    if (it == registry.commands.end() || it->second == nullptr)
        return nullptr;
    it->second->AddRef();
    return it->second;
}

void ReleaseCommandById(int id, bool bDefer)
{
    // A deferred release stores the id and leaves the command registered until
    // ReleasePendingCommands runs.
    if (bDefer)
    {
        TheRegistry().pending.push_back(id);
        return;
    }
    CCommand* pCommand = AddRefCommandById(id);
    if (pCommand == nullptr)
        return;
    // Returns the reference taken by the lookup; the next Release gives up the caller's own. A
    // count of 1 goes to 2, back to 1 and then to 0, which deletes the command and frees its id
    // for NewId.
    pCommand->Release();
    if (pCommand->Release() == 0)
    {
        TheRegistry().commands[id] = nullptr;
        TheRegistry().recycled.push_back(id);
    }
}

void ReleasePendingCommands()
{
    std::vector<int> pending;
    // The list is swapped out first, because a release may run a destructor that defers another
    // one. That id lands in the emptied list and waits for the next call.
    pending.swap(TheRegistry().pending);
    for (int id : pending)
        ReleaseCommandById(id, false);
}

void InvokeCommandById(int id)
{
    // The reference held here keeps the command alive while it runs, even if it releases its own
    // menu item.
    CCommand* pCommand = AddRefCommandById(id);
    if (pCommand == nullptr)
    {
        AfxAssertFailedLine(kCommandSource, __LINE__, "0");
        return;
    }
    pCommand->Invoke();
    pCommand->Release();
}

// ---- Menus

void CKorvantaMenu::AddItem(UINT stringId, CCommand* pCommand, UINT flags, UINT extra)
{
    InsertItem(LoadedString(stringId), pCommand, flags, extra);
}

CKorvantaMenu* CKorvantaMenu::AddSubMenu(UINT stringId)
{
    // The temporary string lives until the whole call has returned, so the pointer taken from it
    // stays valid inside AddSubMenu.
    return AddSubMenu(static_cast<LPCTSTR>(LoadedString(stringId)));
}

void CKorvantaMenu::AddFunctionItem(LPCTSTR text, CCommandFunction::Function pfn, UINT flags, UINT extra)
{
    // The new command starts with a count of one, and that reference becomes the menu item's.
    InsertItem(text, new CCommandFunction(pfn), flags, extra);
}

void CKorvantaMenu::AddFunctionItem(UINT stringId, CCommandFunction::Function pfn, UINT flags, UINT extra)
{
    AddItem(stringId, new CCommandFunction(pfn), flags, extra);
}

CKorvantaMenuMac::CKorvantaMenuMac(std::shared_ptr<platform::Menu> menu) : m_menu(std::move(menu)) {}

CKorvantaMenuMac::~CKorvantaMenuMac() = default;

// Worked out afresh for each insertion, so items added one after another keep their order.
int CKorvantaMenuMac::InsertionIndex() const
{
    const int n = m_menu->numberOfItems();
    if (n < 1)
        return 0;
    // New items go above the last two: with 6 items the index is 4, and with 7 it is 5.
    if (m_menu->itemAtIndex(n - 1)->tag() == kEditItemMenuTag && n > 2)
        return n - 2;
    if (m_menu->itemAtIndex(0)->action() == platform::selector::kPerformMiniaturize)
    {
        // The window menu: before the separator above "Bring All to Front".
        const int i = m_menu->indexOfItemWithTarget(nullptr, platform::selector::kArrangeInFront);
        // With the item found at 5 and its separator at 4, the new item goes to 4 and pushes both
        // down. If it is not found or stands too near the top, the new item goes to the end.
        return i > 1 ? i - 1 : n;
    }
    return n;
}

void CKorvantaMenuMac::InsertItem(LPCTSTR text, CCommand* pCommand, UINT flags, UINT extra)
{
    if (!m_menu || pCommand == nullptr)
        return;
    // The flags belong to the command, not to the item, so a command shown in two menus has the
    // flags of its last insertion.
    pCommand->SetMenuFlags(flags);
    std::shared_ptr<platform::MenuItem> item = m_menu->insertItemWithTitle(
        ItemText(text), platform::selector::kInvokeCommand, platform::String(), InsertionIndex());
    // The tag is the item's one link to its command; ReleaseMenuCommands finds the command through
    // it.
    item->setTag(pCommand->GetId());
}

void CKorvantaMenuMac::AddSeparator()
{
    if (m_menu)
        m_menu->insertItem(platform::MenuItem::separatorItem(), InsertionIndex());
}

CKorvantaMenu* CKorvantaMenuMac::AddSubMenu(LPCTSTR text)
{
    if (!m_menu)
        return nullptr;
    const platform::String title = ItemText(text);
    std::shared_ptr<platform::Menu> submenu = platform::Menu::create(title);
    std::shared_ptr<platform::MenuItem> item = m_menu->insertItemWithTitle(
        title, platform::selector::kSubmenuAction, platform::String(), InsertionIndex());
    m_menu->setSubmenu(submenu, item.get());
    return new CKorvantaMenuMac(submenu);
}

bool CKorvantaMenuMac::TrackPopupMenu(int x, int y, void* pView)
{
    return m_menu && platform::popUpContextMenu(m_menu, pView);
}

CKorvantaMenuMac* CKorvantaMenuMac::GetMainMenuSubmenu(int tag)
{
    std::shared_ptr<platform::Menu> main = platform::mainMenu();
    if (!main)
        return nullptr;
    // Any other number is reported and treated as the plug-in menu: 9 becomes 100.
    if ((tag < 1 || tag > 8) && tag != kPluginMenuTag)
    {
        std::printf("Request for unknown menu tag %d\n", tag);
        tag = kPluginMenuTag;
    }
    platform::MenuItem* item = main->itemWithTag(tag);
    // The fixed menus are looked up but not created, so the answer may be null.
    if (tag != kPluginMenuTag)
        return item && item->hasSubmenu() ? new CKorvantaMenuMac(item->submenu()) : nullptr;

    const platform::String plugins = platform::Bundle::main().localizedString(u"Plugins");
    // A menu that carries the title but not the tag is accepted too.
    if (item == nullptr)
        item = main->itemWithTitle(plugins);
    if (item == nullptr || !item->hasSubmenu())
    {
        std::shared_ptr<platform::Menu> submenu = platform::Menu::create(plugins);
        // Places the new menu before the last one: with 8 menus the index is 7, and an empty bar
        // gives 0.
        const int index = main->numberOfItems() > 0 ? main->numberOfItems() - 1 : 0;
        std::shared_ptr<platform::MenuItem> added =
            main->insertItemWithTitle(plugins, platform::selector::kSubmenuAction, platform::String(), index);
        // Lets the next call find this menu by its tag.
        added->setTag(kPluginMenuTag);
        main->setSubmenu(submenu, added.get());
        item = added.get();
    }
    return new CKorvantaMenuMac(item->submenu());
}

CKorvantaMenu* CreateMenu(UINT menuId)
{
    // A menu id other than 0 is reported, but an empty menu is still made.
    if (menuId != 0)
        AfxAssertFailedLine(kCommandSource, __LINE__, "nMenuID == 0");
    return new CKorvantaMenuMac(platform::Menu::create());
}

// ---- Commands run from menus, and the menus rebuilt as they show

namespace
{

int g_lastExecutedCommand = 0;

std::vector<std::unique_ptr<CKorvantaMenu>>& DynamicMenus()
{
    static std::vector<std::unique_ptr<CKorvantaMenu>> s_menus;
    return s_menus;
}

} // namespace

// The caller owns the reference it gets and must release it.
CCommand* FindCommand(int id)
{
    return AddRefCommandById(id);
}

void ExecuteCommand(int id)
{
    CCommand* pCommand = FindCommand(id);
    if (pCommand == nullptr)
    {
        AfxAssertFailedLine(kCommandSource, __LINE__, "pCommand");
        return;
    }
    // Stored before the command runs, so code called from Invoke already sees this id as the last
    // one.
    g_lastExecutedCommand = id;
    pCommand->Invoke();
    pCommand->Release();
}

int GetLastExecutedCommand()
{
    return g_lastExecutedCommand;
}

// Takes ownership of the wrapper, which must therefore be handed over only once.
void AddDynamicMenu(CKorvantaMenu* pMenu)
{
    if (pMenu != nullptr)
        DynamicMenus().emplace_back(pMenu);
}

void ReleaseDynamicMenus()
{
    // Deleting a wrapper may run code that adds another: take the list first.
    std::vector<std::unique_ptr<CKorvantaMenu>> menus = std::move(DynamicMenus());
    // The wrappers are deleted when the local list goes out of scope, after this line. One added
    // meanwhile goes into the emptied list and stays until the next call.
    DynamicMenus().clear();
}

int GetDynamicMenuCount()
{
    return static_cast<int>(DynamicMenus().size());
}
