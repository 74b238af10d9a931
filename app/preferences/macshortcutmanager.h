// Keyboard shortcuts, the platform half: the shortcuts file in the user's product folder, key names
// for display, and the walk of the main menu that finds the commands shortcuts can run and runs them.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/preferences/shortcutfile.h"
#include "foundation/notificationcenter.h"
#include "view/commands/shortcutmanager.h"

namespace platform
{
class Menu;
class MenuItem;
} // namespace platform

class CMacShortcutManager : public CBaseShortcutManager
{
public:
    // Becomes the current manager when there is none.
    CMacShortcutManager();
    ~CMacShortcutManager() override;

    using CBaseShortcutManager::AddShortcut;
    // Also posts the change, whether or not the shortcut was added.
    bool AddShortcut(const ShortcutEntry& entry) override;
    void RemoveShortcut(const ShortcutEntry& entry) override;
    bool HandleKey(bool bControl, bool bOption, bool bShift, TCHAR key) override;
    // The held keys by this platform's names ("Alt+Shift+Super+"; no Shift before punctuation), then
    // the key's name.
    void FormatShortcut(const ShortcutEntry& entry, CString& text) override;
    CString GetText() override { return CString(); }
    void RegisterCommand(UINT id, const CString& prefix, std::vector<CString>& paths) override;
    void CollectCommands(std::vector<CString>& paths) override;
    // A menu command's action (its path for commands run by path), a built-in command's path; the
    // empty text, remembered, for a name that is neither.
    CString GetFunctionForName(const CString& name) override;
    // The menu path (without its leading "/") of the item whose function it is; else the function.
    CString GetDisplayName(const CString& function) override;
    bool AddShortcutFromFlags(unsigned flags, TCHAR key, const CString& command) override;
    // Never with Command.
    bool IsAssignableKeyWithFlags(TCHAR key, unsigned flags);
    // The name the shortcut page uses.
    bool IsValidShortcut(TCHAR key, unsigned flags) { return IsAssignableKeyWithFlags(key, flags); }
    // The display text of the command's first shortcut; empty when it has none.
    CString GetShortcutText(const CString& command);

    // Adds the shortcuts of a file; false when it is missing or no shortcut file (nothing changes then).
    bool LoadFromFile(const std::filesystem::path& path);
    // Writes the list (an empty path: the user's product folder); an empty list writes nothing.
    void SaveToFile(const std::filesystem::path& path);
    // The bundle's default file into the manager, and copied to the user's product folder when none
    // is there; true when the copy was made.
    bool LoadDefaults();
    // Walks a menu (the main menu for null) and its submenus, recording each item's command.
    void CollectMenuCommands(std::vector<CString>& paths, platform::Menu* pMenu, const CString* pParent);
    // Shows each command's first shortcut beside the main menu's item (the item for null's menu) that
    // runs it, on items without a key of their own; shortcuts that went take their keys along.
    void ShowShortcutsInMenu(platform::Menu* pMenu = nullptr);
    // Absent entries are made with an empty value.
    CString GetActionForMenuPath(const CString& path);
    // The menu path of the item with the action; the action itself when there is none.
    CString GetMenuPathForAction(const CString& action);

    // The user's shortcuts file.
    static std::filesystem::path DefaultFilePath();
    // The user's file into the manager, or the bundle's defaults when it is missing or cannot be read
    // (a file that cannot be read is left as it is).
    void LoadUserShortcuts();
    // Writes the user's file when the list is not what the file holds: changed since it was read or
    // written. A run that changed nothing writes nothing (and loads no XML writer). A user's file that
    // could not be read is moved aside as "Shortcuts.plist.bad" before the first write.
    void SaveChangedShortcuts();

private:
    void PostChanged(const CString& command);
    // Moves the user's unreadable file aside; false when it stays in the way.
    bool KeepUnreadableUserFile(const std::filesystem::path& user);
    std::vector<ShortcutFileTriple> Triples() const;
    void RememberUserFile()
    {
        m_userFile = Triples();
        m_bUserFileKnown = true;
    }

    void ShowShortcutsInMenu(platform::Menu& menu, const CString& menuPath);

    // The menu items that show a shortcut of this manager's.
    std::vector<std::weak_ptr<platform::MenuItem>> m_keyedItems;
    std::map<CString, CString> m_actionForPath;
    std::map<CString, CString> m_pathForAction;
    // What the user's file holds, as far as this manager read or wrote it.
    std::vector<ShortcutFileTriple> m_userFile;
    bool m_bUserFileKnown = false;
    // The user's file exists and could not be read: it holds what the user had, not the list.
    bool m_bUserFileUnreadable = false;
    // The user's file, read at the start, may no longer be read: said once, and never written over.
    bool m_bToldNoLongerReadable = false;
};

// Sends the action of the main menu's item at a path of titles split by "/" (a missing title beeps);
// false when no action was sent. Under the context menu's parent a missing title that reads
// editItemTitle stands for the edit item, whose title follows the selection.
bool PerformMenuItemAtPath(const std::u16string& path, const char16_t* editItemTitle);

// Saves the application's shortcuts when the application is about to quit.
class MacShortcutManagerAppExit : public IObserver
{
public:
    MacShortcutManagerAppExit();
    ~MacShortcutManagerAppExit() override;
    void OnNotify(const char* name, void* data) override;
    void applicationWillTerminate(void* notification);
};

// The application's manager, read from disk on the first call.
CMacShortcutManager* GetShortcutManager();
