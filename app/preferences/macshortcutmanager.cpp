/*
 * Keeps the shortcut list, the user's shortcuts file and the keys shown on menu items in step.
 * GetShortcutManager loads the user's file or the defaults on its first call, walks the main menu
 * to fill the two maps between item paths and actions, then shows the keys. A key press goes to
 * HandleKey, which sends the found entry's command as an action or, when it starts with "/",
 * follows it through the menu by titles. Adding or removing a shortcut refreshes the menu and
 * posts a notification. At quit the list is compared with the snapshot taken at the last load or
 * write, and an equal list leaves the file alone.
 */
#include "app/preferences/macshortcutmanager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/preferences/shortcutfile.h"
#include "foundation/diagnostics.h"
#include "foundation/strres.h"
#include "foundation/supportfolders.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/platformnotifications.h"
#include "platform/menus/menu.h"
#include "platform/views/event.h"
#include "platform/views/keymap.h"
#include "platform/views/platformselectors.h"
#include "platform/views/responder.h"

namespace
{

const char* const kShortcutsFileName = "Shortcuts.plist";
constexpr int kShortcutsEditItemMenuTag = 21531;
constexpr int kContextMenuParentTag = 2;

CString KeyName(UINT stringId)
{
    return CString(LoadNSString(stringId));
}

// The display name of a key as the keyboard shows it.
CString NameOfKey(TCHAR key)
{
    // Letters are shown in upper case whatever Shift does: "b" gives "B". Upper-case letters pass
    // unchanged through the next test.
    if (key >= u'a' && key <= u'z')
        return CString(static_cast<TCHAR>(key - u'a' + u'A'));
    if (key >= 0x21 && key <= 0x7E)
        return CString(key);
    // The function keys are numbered from the code: 0xF704 - 0xF703 gives F1, and 0xF726 gives
    // F35.
    if (key >= 0xF704 && key <= 0xF726)
    {
        CString text;
        text.Format(u"F%d", static_cast<int>(key - 0xF703));
        return text;
    }
    switch (key)
    {
    // The space lies just below the printable range tested above, so it gets its name here instead
    // of an invisible character.
    case 0x20:
        return KeyName(20574);
    case 0xF700:
        return KeyName(20626);
    case 0xF701:
        return KeyName(20580);
    case 0xF702:
        return KeyName(20578);
    case 0xF703:
        return KeyName(20579);
    case 0xF727:
        return KeyName(20581);
    case 0xF728:
        return KeyName(20582);
    case 0xF729:
        return KeyName(20583);
    case 0xF72A:
        return CString(u"Begin");
    case 0xF72B:
        return KeyName(20577);
    case 0xF72C:
        return KeyName(20575);
    case 0xF72D:
        return KeyName(20576);
    default:
        return CString(key);
    }
}

platform::String Text(const CString& text)
{
    // The length is passed on, so a NUL inside the text survives the conversion; HandleKey looks
    // for one in the result.
    return platform::String(
        std::u16string(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength())));
}

// Path components as a file path splits them; the "/" of the ends and empty components are no titles.
std::vector<platform::String> MenuPathComponents(const std::u16string& path)
{
    // Both "/File/Open" and "File//Open/" give "File" and "Open"; "/" alone gives an empty list.
    std::vector<platform::String> components;
    std::u16string current;
    for (const char16_t c : path)
    {
        if (c == u'/')
        {
            if (!current.empty())
                components.emplace_back(current);
            current.clear();
        }
        else
            current += c;
    }
    if (!current.empty())
        components.emplace_back(current);
    return components;
}

// An empty parent adds no "/", so paths built from the main menu down start with a title, as in
// "File/Open". Callers put the leading "/" in front where a command needs it.
CString JoinPath(const CString& parent, const CString& name)
{
    if (parent.IsEmpty())
        return name;
    return parent + u"/" + name;
}

// Why a shortcuts file that is there gave no shortcuts, for the one line that tells the user.
// The errno of a file that is there and cannot be read (no read permission, a read error); 0 for a file
// whose bytes can be had, and for none.
int ShortcutFileReadError(const std::filesystem::path& path)
{
    std::error_code error;
    // A folder or another special file also gives 0 here; ShortcutFileProblem words those cases.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return 0;
    // O_NONBLOCK keeps the open from waiting for a writer, should the path have become a pipe
    // since the test above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A file deleted since the test above counts as no file, not as an error.
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    // Opening does not prove that the bytes can be had, so one is read. An empty file reads 0
    // bytes without an error and gives 0. The errno is taken before close, which could change it.
    char byte = 0;
    const int read = ::read(fd, &byte, 1) < 0 ? errno : 0;
    ::close(fd);
    return read;
}

// Each answer completes the log line of LoadUserShortcuts, which asks only when
// ShortcutFileReadError found no error. The tests run from the kind of file to its size, so the
// last answer is left for a file of a fitting size that ReadShortcutFile still refused.
std::string ShortcutFileProblem(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "it is a folder";
    if (!std::filesystem::is_regular_file(path, error))
        return "it is not a file";
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return error.message();
    if (size == 0)
        return "it is empty";
    if (size > kMaxShortcutFileSize)
        return "it is larger than a shortcuts file can be";
    return "it is not a list of shortcuts";
}

} // namespace

bool PerformMenuItemAtPath(const std::u16string& path, const char16_t* editItemTitle)
{
    std::shared_ptr<platform::Menu> menu = platform::mainMenu();
    // No submenu has been entered yet, so a title missing from the main menu itself never falls
    // back to the edit item.
    int passedSubmenuTag = -1;
    for (const platform::String& component : MenuPathComponents(path))
    {
        platform::MenuItem* item = menu ? menu->itemWithTitle(component) : nullptr;
        if (item == nullptr && menu && passedSubmenuTag == kContextMenuParentTag &&
            component == platform::String(editItemTitle))
            item = menu->itemWithTag(kShortcutsEditItemMenuTag);
        if (item == nullptr)
        {
            platform::beep();
            return false;
        }
        // The tag is read before menu is replaced: letting go of the old menu may destroy the item
        // that this plain pointer names.
        if (item->hasSubmenu())
        {
            // The edit item's context submenu would be filled here; nothing fills it in this program.
            passedSubmenuTag = item->tag();
            menu = item->submenu();
            continue;
        }
        // An item that has no action ends the walk without a beep, unlike a missing title.
        if (item->action().empty())
            return false;
        // The item and its menu may go away with the item's own action.
        std::shared_ptr<platform::Menu> keepMenu = menu;
        // itemWithTitle and itemWithTag give a plain pointer, so the owning pointer is fetched
        // from the menu's list. The item came from this menu, so its index is valid.
        std::shared_ptr<platform::MenuItem> keepItem =
            menu->itemArray()[static_cast<size_t>(menu->indexOfItem(item))];
        platform::sendAction(keepItem->action(), nullptr, keepItem.get());
        return true;
    }
    // Reached without a beep when the path has no titles or ends at a submenu.
    return false;
}

// ---- the manager

CMacShortcutManager::CMacShortcutManager()
{
    // The first manager stays the current one; a later one does not replace it.
    if (GetCurrentShortcutManager() == nullptr)
        SetCurrentShortcutManager(this);
}

CMacShortcutManager::~CMacShortcutManager()
{
    // A manager that never became current leaves the current one in place when it ends.
    if (GetCurrentShortcutManager() == this)
        SetCurrentShortcutManager(nullptr);
}

// The menu is refreshed first, so observers find it up to date. They get a pointer to a local copy
// of the command, which is gone when this method returns, so none may keep it.
void CMacShortcutManager::PostChanged(const CString& command)
{
    ShowShortcutsInMenu();
    CString copy = command;
    CNotificationCenter::GetInstance()->PostNotification(notification::kShortcutChanged, &copy);
}

bool CMacShortcutManager::AddShortcut(const ShortcutEntry& entry)
{
    const bool bAdded = CBaseShortcutManager::AddShortcut(entry);
    PostChanged(entry.m_command);
    return bAdded;
}

void CMacShortcutManager::RemoveShortcut(const ShortcutEntry& entry)
{
    // The caller's reference may be to an element of the list itself. The copy keeps the command
    // readable for PostChanged after the element is gone.
    const ShortcutEntry copy = entry;
    CBaseShortcutManager::RemoveShortcut(copy);
    PostChanged(copy.m_command);
}

void CMacShortcutManager::FormatShortcut(const ShortcutEntry& entry, CString& text)
{
    // The modifiers by the names of the keys this platform presses for them ("Super+Alt+Shift+").
    const bool bPunctuation = entry.m_key < 0x80 && std::ispunct(static_cast<unsigned char>(entry.m_key));
    // Shift is dropped for ASCII punctuation because the character already shows it: Shift with
    // "?" reads "?", while Shift with "a" reads as Shift and "A".
    const unsigned flags = (entry.m_bControl ? platform::kControlKeyMask : 0u) |
                           (entry.m_bOption ? platform::kAlternateKeyMask : 0u) |
                           (entry.m_bShift && !bPunctuation ? platform::kShiftKeyMask : 0u);
    text = CString(platform::modifierKeysText(flags));
    text += NameOfKey(entry.m_key);
}

bool CMacShortcutManager::HandleKey(bool bControl, bool bOption, bool bShift, TCHAR key)
{
    // Built-in shortcuts go first, so an entry of the list on the same key runs only when no
    // built-in one takes it.
    if (HandleBuiltinShortcut(bControl, bOption, bShift, key))
        return true;
    const ShortcutEntry* pEntry = FindShortcutForKey(bControl, bOption, bShift, key);
    // A disabled entry counts as no shortcut, and the key is reported as not handled.
    if (pEntry == nullptr || pEntry->m_bDisabled)
        return false;
    // A copy: the command may change the list.
    const CString command = pEntry->m_command;
    const std::string commandText = Text(command).utf8();
    // Every key would print it: it is kept for the diagnostics log.
    if (DiagnosticsEnabled())
        platform::logLine("action " + commandText);
    // An empty command names nothing, and "/" alone is a path without titles.
    if (command.GetLength() <= 1)
        return false;

    if (command[0] != u'/')
    {
        // An action: up the responder chain, consumed whoever takes it.
        if (commandText.find('\0') != std::string::npos)
        {
            // No action has a NUL in its name. The key is reported as not handled, unlike one
            // whose action was sent.
            platform::logLine("Could not find action " + commandText);
            return false;
        }
        platform::sendAction(commandText, nullptr, nullptr);
        return true;
    }

    // The result is whether an item's action was sent, so a path that no longer fits the menu
    // leaves the key unhandled.
    return PerformMenuItemAtPath(Text(command).units(), u"Context Menu Flyout");
}

// A built-in command's path is entered as its own function, so GetFunctionForName and
// GetDisplayName find it in the same map as the menu's commands.
void CMacShortcutManager::RegisterCommand(UINT id, const CString& prefix, std::vector<CString>& paths)
{
    const CString path = MakeCommandPath(id, prefix);
    m_actionForPath[path] = path;
    CBaseShortcutManager::RegisterCommand(id, prefix, paths);
}

void CMacShortcutManager::CollectCommands(std::vector<CString>& paths)
{
    // The menu's paths come first in the list, followed by whatever the base class adds.
    CollectMenuCommands(paths, nullptr, nullptr);
    CBaseShortcutManager::CollectCommands(paths);
}

void CMacShortcutManager::CollectMenuCommands(std::vector<CString>& paths, platform::Menu* pMenu,
                                              const CString* pParent)
{
    // Holds the main menu for the whole walk, since pMenu is only a plain pointer to it.
    std::shared_ptr<platform::Menu> main;
    if (pMenu == nullptr)
    {
        main = platform::mainMenu();
        pMenu = main.get();
    }
    if (pMenu == nullptr)
        return;
    // A null parent marks the top menu, whose own title stays out of the paths. Its submenu "File"
    // is then walked with an empty parent and gets "File", and the item "Open" in it gets
    // "File/Open".
    const CString menuPath = pParent == nullptr ? CString() : JoinPath(*pParent, CString(pMenu->title()));
    for (const std::shared_ptr<platform::MenuItem>& item : pMenu->itemArray())
    {
        if (item->hasSubmenu())
        {
            // A negative tag keeps a submenu, with everything below it, out of the recorded
            // commands.
            if (item->tag() >= 0)
            {
                std::shared_ptr<platform::Menu> submenu = item->submenu();
                CollectMenuCommands(paths, submenu.get(), &menuPath);
            }
            continue;
        }
        if (item->action().empty())
            continue;
        const CString itemPath = JoinPath(menuPath, CString(item->title()));
        paths.push_back(itemPath);
        const std::string& action = item->action();
        const CString selector = CString(platform::String::fromUTF8(action));
        // For these actions the function is the item's path. Run by path, the action gets the menu
        // item as its sender, whereas HandleKey sends a plain selector with none.
        const bool bByPath = action == platform::selector::kInvokeCommand ||
                             action == selector::kRunExporter || action == selector::kRunImporter;
        // The keys of this map have no leading "/", but a path stored as a value has one, since
        // that is how HandleKey tells a path from an action.
        m_actionForPath[itemPath] = bByPath ? CString(u"/") + itemPath : selector;
        // When several items share an action, the last one walked gives the path.
        m_pathForAction[selector] = CString(u"/") + itemPath;
    }
}

void CMacShortcutManager::ShowShortcutsInMenu(platform::Menu* pMenu)
{
    // The old keys must go before the walk, which skips any item that has a key and would take
    // these for the items' own. Items whose menu has since been rebuilt are gone and are passed
    // over.
    for (const std::weak_ptr<platform::MenuItem>& weak : m_keyedItems)
        if (const std::shared_ptr<platform::MenuItem> item = weak.lock())
        {
            item->setKeyEquivalent(platform::String());
            item->setKeyEquivalentModifierMask(0);
        }
    m_keyedItems.clear();
    std::shared_ptr<platform::Menu> main;
    if (pMenu == nullptr)
    {
        main = platform::mainMenu();
        pMenu = main.get();
    }
    // The starting menu's title is left out, as in CollectMenuCommands, so both walks build the
    // same path for an item.
    if (pMenu != nullptr)
        ShowShortcutsInMenu(*pMenu, CString());
}

void CMacShortcutManager::ShowShortcutsInMenu(platform::Menu& menu, const CString& menuPath)
{
    for (const std::shared_ptr<platform::MenuItem>& item : menu.itemArray())
    {
        if (item->hasSubmenu())
        {
            if (const std::shared_ptr<platform::Menu> submenu = item->submenu(); submenu != nullptr)
                ShowShortcutsInMenu(*submenu, JoinPath(menuPath, CString(submenu->title())));
            continue;
        }
        // An item's own key (Ctrl+O) is what its menu shows.
        if (item->action().empty() || !item->keyEquivalent().empty())
            continue;
        // An entry may name the item by its action or by its path with the leading "/", so both
        // forms are prepared for the comparison.
        const CString action(platform::String::fromUTF8(item->action()));
        const CString path = CString(u"/") + JoinPath(menuPath, CString(item->title()));
        for (const ShortcutEntry& entry : GetShortcuts())
        {
            if (entry.m_bDisabled || entry.m_key == 0 ||
                (entry.m_command.Compare(action) != 0 && entry.m_command.Compare(path) != 0))
                continue;
            // A letter as the menu knows keys: lower case, Shift among the held keys.
            const char16_t key = entry.m_key < 0x80 ? static_cast<char16_t>(std::tolower(entry.m_key))
                                                    : static_cast<char16_t>(entry.m_key);
            // "A" becomes "a" here, while 0xF704 passes unchanged: std::tolower is only asked
            // about codes below 0x80, as it is not defined for values beyond a byte.
            item->setKeyEquivalent(platform::String(std::u16string(1, key)));
            item->setKeyEquivalentModifierMask((entry.m_bControl ? platform::kControlKeyMask : 0u) |
                                               (entry.m_bOption ? platform::kAlternateKeyMask : 0u) |
                                               (entry.m_bShift ? platform::kShiftKeyMask : 0u));
            // Noted so that the next call can take the key off again.
            m_keyedItems.push_back(item);
            // The first matching entry in list order is the one shown; others for the same command
            // still work as keys.
            break;
        }
    }
}

CString CMacShortcutManager::GetActionForMenuPath(const CString& path)
{
    return m_actionForPath[path];
}

CString CMacShortcutManager::GetFunctionForName(const CString& name)
{
    // Looked up with find, so that asking for a built-in path does not leave an empty entry. An
    // unknown name asked for before is found here with its empty text until a menu walk or
    // RegisterCommand sets it.
    const auto found = m_actionForPath.find(name);
    if (found != m_actionForPath.end())
        return found->second;
    if (GetBuiltinCommandIdForPath(name) != 0)
        return name;
    return m_actionForPath[name];
}

CString CMacShortcutManager::GetDisplayName(const CString& function)
{
    // Searches by value, so when several paths share a function the first in the map's order is
    // given. Empty values are the remembered unknown names and match nothing.
    for (const auto& [path, action] : m_actionForPath)
        if (!action.IsEmpty() && action.Compare(function) == 0)
            return path;
    return function;
}

CString CMacShortcutManager::GetMenuPathForAction(const CString& action)
{
    // A missing action is entered with an empty path, which the next line reads as not found.
    const CString path = m_pathForAction[action];
    return path.IsEmpty() ? action : path;
}

bool CMacShortcutManager::AddShortcutFromFlags(unsigned flags, TCHAR key, const CString& command)
{
    return AddShortcut((flags & kShortcutControl) != 0, (flags & kShortcutOption) != 0,
                       (flags & kShortcutShift) != 0, key, command);
}

bool CMacShortcutManager::IsAssignableKeyWithFlags(TCHAR key, unsigned flags)
{
    // The base class's test has no parameter for Command, so it is turned down here before the
    // other keys are looked at.
    if ((flags & kShortcutCommand) != 0)
        return false;
    return IsAssignableKey((flags & kShortcutControl) != 0, (flags & kShortcutOption) != 0,
                           (flags & kShortcutShift) != 0, key);
}

CString CMacShortcutManager::GetShortcutText(const CString& command)
{
    std::list<ShortcutEntry> entries;
    FindShortcutsForCommand(command, entries);
    CString text;
    if (!entries.empty())
        FormatShortcut(entries.front(), text);
    return text;
}

std::filesystem::path CMacShortcutManager::DefaultFilePath()
{
    const std::filesystem::path folder = GetUserProductFolder();
    // Without a product folder the path stays empty, and loading and saving stop there. The file
    // name alone would be a path relative to the current folder.
    return folder.empty() ? std::filesystem::path() : folder / kShortcutsFileName;
}

bool CMacShortcutManager::LoadFromFile(const std::filesystem::path& path)
{
    std::vector<ShortcutFileTriple> triples;
    if (path.empty() || !ReadShortcutFile(path, triples))
        return false;
    // The first triple of a key wins: later ones are refused by AddShortcut.
    for (const ShortcutFileTriple& triple : triples)
        AddShortcutFromFlags(triple.flags, triple.key, triple.command);
    // True means that the file was read, even if some of its shortcuts were refused.
    return true;
}

// Follows the order of the list, so SaveChangedShortcuts also sees a change of order as a change.
std::vector<ShortcutFileTriple> CMacShortcutManager::Triples() const
{
    std::vector<ShortcutFileTriple> triples;
    triples.reserve(m_shortcuts.size());
    for (const ShortcutEntry& entry : m_shortcuts)
    {
        ShortcutFileTriple triple;
        triple.key = entry.m_key;
        triple.flags = (entry.m_bControl ? kShortcutControl : 0u) | (entry.m_bOption ? kShortcutOption : 0u) |
                       (entry.m_bShift ? kShortcutShift : 0u);
        triple.command = entry.m_command;
        triples.push_back(triple);
    }
    return triples;
}

void CMacShortcutManager::SaveToFile(const std::filesystem::path& path)
{
    // The checks for unreadable files below concern the user's file alone; any other target is
    // written directly.
    const std::filesystem::path user = DefaultFilePath();
    const std::filesystem::path target = path.empty() ? user : path;
    // An empty list keeps the file as it was.
    if (target.empty() || m_shortcuts.empty())
        return;
    // A file whose bytes cannot be had is never written over nor moved: the changes stay in this run
    // until it can be read. One that reads but is no list goes aside before the first write.
    if (target == user && m_bUserFileUnreadable &&
        (ShortcutFileReadError(user) != 0 || !KeepUnreadableUserFile(user)))
        return;
    // Nor one that was read at the start and may no longer be: what it holds now is not known.
    if (const int error = target == user ? ShortcutFileReadError(user) : 0; error != 0)
    {
        // Several saves may fail for this reason in one run, and the user is told of it once.
        if (!m_bToldNoLongerReadable)
            platform::logLine("The shortcuts file " + user.string() + " cannot be read (" +
                              std::strerror(error) +
                              "): it is left as it is; shortcuts changed now are kept until it can be read.");
        m_bToldNoLongerReadable = true;
        return;
    }
    // The snapshot moves on only after the user's own file was written. After a failed write, or a
    // save to another path, the list still differs from it and the next save tries again.
    if (WriteShortcutFile(target, Triples()) && target == user)
        RememberUserFile();
}

bool CMacShortcutManager::KeepUnreadableUserFile(const std::filesystem::path& user)
{
    // The user's keys may still be in it: it goes aside under a name no other file has, never away.
    std::filesystem::path kept = user;
    kept += ".bad";
    for (int n = 2; platform::FileManager::fileType(kept) != platform::FileType::None; ++n)
    {
        // After ".bad" come ".bad.2" to ".bad.99". When all 99 names are taken, nothing is moved
        // and SaveToFile gives up without writing.
        if (n > 99)
            return false;
        kept = user;
        kept += ".bad." + std::to_string(n);
    }
    if (platform::FileManager::fileType(user) != platform::FileType::None &&
        !platform::FileManager::moveItem(user, kept))
    {
        platform::logLine("The shortcuts file " + user.string() +
                          " cannot be read and cannot be moved aside: the changed shortcuts are not saved.");
        return false;
    }
    platform::logLine("The shortcuts file " + user.string() + " could not be read: it is kept as " +
                      kept.string() + ".");
    // From here on the user's name is free for a new file, which a later save must not move aside
    // as well.
    m_bUserFileUnreadable = false;
    return true;
}

void CMacShortcutManager::LoadUserShortcuts()
{
    const std::filesystem::path file = DefaultFilePath();
    if (LoadFromFile(file))
    {
        // The snapshot is taken from the list, not from the file's triples: a repeated key that
        // AddShortcut refused is then no difference, and does not cause a write at quit.
        RememberUserFile();
        return;
    }
    std::error_code error;
    // Looks at a symbolic link itself, not at its target: a link to a missing file counts as a
    // file that is there, so it is not taken for a first run.
    m_bUserFileUnreadable =
        !file.empty() && std::filesystem::exists(std::filesystem::symlink_status(file, error));
    if (const int error = ShortcutFileReadError(file); m_bUserFileUnreadable && error != 0)
        platform::logLine("The shortcuts file " + file.string() + " cannot be read (" + std::strerror(error) +
                          "): it is left as it is and the default shortcuts are used; shortcuts changed "
                          "now are kept until it can be read.");
    else if (m_bUserFileUnreadable)
        platform::logLine("The shortcuts file " + file.string() +
                          " cannot be read: " + ShortcutFileProblem(file) +
                          ". The default shortcuts are used; the file is left as it is until a shortcut "
                          "is changed.");
    // The defaults are what the file holds now as far as a quit is concerned: an unreadable file is
    // written only when the user changes a shortcut.
    if (LoadDefaults() || m_bUserFileUnreadable)
        RememberUserFile();
}

void CMacShortcutManager::SaveChangedShortcuts()
{
    const std::vector<ShortcutFileTriple> triples = Triples();
    // With no snapshot, as when the defaults were loaded but could not be copied to the user's
    // folder, the list counts as changed and a write is tried. Lists of different lengths compare
    // as different.
    const bool bSame = m_bUserFileKnown &&
                       std::equal(triples.begin(), triples.end(), m_userFile.begin(), m_userFile.end(),
                                  [](const ShortcutFileTriple& a, const ShortcutFileTriple& b)
                                  { return a.key == b.key && a.flags == b.flags && a.command == b.command; });
    if (!bSame)
        SaveToFile(std::filesystem::path());
}

bool CMacShortcutManager::LoadDefaults()
{
    const std::filesystem::path resource = platform::Bundle::main().pathForResource("Shortcuts", "plist");
    if (resource.empty())
        return false;
    DefaultShortcuts().clear();
    // The whole list becomes the defaults below, so it must hold no shortcuts of the user's at
    // this point. LoadUserShortcuts comes here only after the user's file added none.
    LoadFromFile(resource);
    // Kept as the defaults that the preferences page puts back.
    DefaultShortcuts() = m_shortcuts;
    const std::filesystem::path user = DefaultFilePath();
    // A user's file that is there is never replaced by the defaults.
    if (user.empty() || platform::FileManager::fileExists(user))
        return false;
    return platform::FileManager::copyItem(resource, user);
}

// ---- quitting

MacShortcutManagerAppExit::MacShortcutManagerAppExit()
{
    CNotificationCenter::GetInstance()->AddObserver(platform::notification::kApplicationWillTerminate, this);
}

MacShortcutManagerAppExit::~MacShortcutManagerAppExit()
{
    // The notification center holds a plain pointer to this object, so it has to be taken off
    // before the object goes.
    CNotificationCenter::GetInstance()->RemoveObserver(this);
}

void MacShortcutManagerAppExit::OnNotify(const char* name, void* data)
{
    // The constructor subscribes to a single notification, so the name needs no test.
    applicationWillTerminate(data);
}

void MacShortcutManagerAppExit::applicationWillTerminate(void*)
{
    GetShortcutManager()->SaveChangedShortcuts();
}

CMacShortcutManager* GetShortcutManager()
{
    static CMacShortcutManager s_manager;
    static bool s_bLoaded = false;
    if (!s_bLoaded)
    {
        // Set before the loading starts: a call made from within it, such as by an observer of a
        // shortcut change, gets the manager as it is instead of loading a second time.
        s_bLoaded = true;
        // Built after s_manager and therefore destroyed before it, so the observer does not
        // outlive the manager it saves.
        static MacShortcutManagerAppExit s_appExit;
        s_manager.LoadUserShortcuts();
        std::vector<CString> paths;
        // The walk is made for the maps it fills, which the lookups by name and action read; the
        // list of paths itself is dropped.
        s_manager.CollectCommands(paths);
        s_manager.ShowShortcutsInMenu();
    }
    return &s_manager;
}
