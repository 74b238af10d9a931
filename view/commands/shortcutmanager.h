// Keyboard shortcuts, the platform-independent half: the list of shortcuts (a key with Control,
// Option and Shift, and the command it runs), the built-in shortcut commands, and the suspension of
// single-key shortcuts while the user types a value into the measurements box. The platform half
// reads and writes the list, names keys for display and runs menu commands.
#pragma once

#include <list>
#include <vector>

#include "foundation/CString.h"
#include "foundation/datatypes.h"

struct ShortcutEntry
{
    ShortcutEntry() = default;
    ShortcutEntry(bool bControl, bool bOption, bool bShift, TCHAR key, const CString& command)
        : m_command(command), m_bControl(bControl), m_bOption(bOption), m_bShift(bShift), m_key(key)
    {
    }
    // The identity of a shortcut: its modifiers and key, not its command.
    bool SameKey(const ShortcutEntry& other) const
    {
        return m_bControl == other.m_bControl && m_bOption == other.m_bOption && m_bShift == other.m_bShift &&
               m_key == other.m_key;
    }

    // An action selector ("viewTop:"), a menu path ("/View/Toolbar") or a built-in command's path.
    CString m_command;
    BOOL m_bControl = FALSE;
    BOOL m_bOption = FALSE;
    BOOL m_bShift = FALSE;
    // As the key event gives it with the modifiers other than Shift ignored.
    TCHAR m_key = 0;
    // Switched off while single keys are suspended.
    BOOL m_bDisabled = FALSE;
};

// Modifier bits of key events and of the shortcut file.
enum : unsigned
{
    kShortcutShift = 0x20000,
    kShortcutControl = 0x40000,
    kShortcutOption = 0x80000,
    kShortcutCommand = 0x100000,
};

// The modifier bits a shortcut handler looks at (with the numeric-keypad bit).
unsigned MaskShortcutModifiers(unsigned flags);

class CBaseShortcutManager
{
public:
    CBaseShortcutManager() = default;
    virtual ~CBaseShortcutManager() = default;

    virtual bool AddShortcut(bool bControl, bool bOption, bool bShift, TCHAR key, const CString& command);
    // Appended unless a shortcut with the same key exists; true when appended.
    virtual bool AddShortcut(const ShortcutEntry& entry);
    // Removes every shortcut with the entry's key.
    virtual void RemoveShortcut(const ShortcutEntry& entry);
    // Runs the shortcut of the key; true when the key was consumed.
    virtual bool HandleKey(bool bControl, bool bOption, bool bShift, TCHAR key) = 0;
    virtual void FormatShortcut(const ShortcutEntry& entry, CString& text) = 0;
    virtual CString GetText() = 0;
    // Records a built-in command under its path (prefix and the name its string resource gives).
    virtual void RegisterCommand(UINT id, const CString& prefix, std::vector<CString>& paths);
    virtual void CollectCommands(std::vector<CString>& paths);
    // The function a listed command runs; a built-in command is its own function here.
    virtual CString GetFunctionForName(const CString& name) { return name; }
    // The name a function is listed by; the function itself when it has none.
    virtual CString GetDisplayName(const CString& function) { return function; }
    // Not a control character, forward delete or backspace, nothing that starts a typed value, not "-".
    virtual bool IsAssignableKey(bool bControl, bool bOption, bool bShift, TCHAR key);
    virtual bool AddShortcutFromFlags(unsigned flags, TCHAR key, const CString& command) = 0;

    // Suspends (false) or resumes the single-key shortcuts that typing a value would trigger.
    void EnableKeyShortcuts(bool bEnable);
    bool AreKeyShortcutsEnabled() const { return m_bKeyShortcutsEnabled != FALSE; }
    // The built-in command of the key's shortcut, run first by HandleKey; true when it consumed it.
    bool HandleBuiltinShortcut(bool bControl, bool bOption, bool bShift, TCHAR key);
    // Sets the edge style of a command id; the style already shown brings back the one before it.
    void ToggleEdgeColorMode(UINT id);
    ShortcutEntry* FindShortcutForKey(bool bControl, bool bOption, bool bShift, TCHAR key);
    bool HasShortcutForKey(bool bControl, bool bOption, bool bShift, TCHAR key);
    void RemoveShortcutForKey(bool bControl, bool bOption, bool bShift, TCHAR key);
    // Copies of the command's shortcuts (ordinal comparison), in list order.
    void FindShortcutsForCommand(const CString& command, std::list<ShortcutEntry>& out);
    void RemoveShortcutsForCommand(const CString& command);
    void CopyShortcutsFrom(const CBaseShortcutManager& other);
    void RestoreDefaultShortcuts();
    // The names the shortcut page of the preferences uses for these.
    ShortcutEntry* FindShortcut(const ShortcutEntry& entry)
    {
        return FindShortcutForKey(entry.m_bControl != FALSE, entry.m_bOption != FALSE,
                                  entry.m_bShift != FALSE, entry.m_key);
    }
    void GetFunctionNames(std::vector<CString>& names) { CollectCommands(names); }
    void RemoveShortcutsOf(const CString& function) { RemoveShortcutsForCommand(function); }
    void RestoreDefaults() { RestoreDefaultShortcuts(); }
    void RegisterBuiltinCommands(std::vector<CString>& paths);
    static bool IsMeasurementStartText(const CString& text);

    const std::list<ShortcutEntry>& GetShortcuts() const { return m_shortcuts; }

    // The list RestoreDefaultShortcuts copies; empty unless the platform fills it.
    static std::list<ShortcutEntry>& DefaultShortcuts();
    // Built-in command paths by id and ids by path (ordinal).
    static CString GetBuiltinCommandPath(UINT id);
    static UINT GetBuiltinCommandIdForPath(const CString& path);
    // The edge style a repeated edge-style shortcut brings back (a command id; 21875 at start).
    static UINT GetSavedEdgeStyle();
    static void SetSavedEdgeStyle(UINT id);

protected:
    // The prefix and the part of the id's string resource after its first line break; empty when the
    // resource gives no name.
    static CString MakeCommandPath(UINT id, const CString& prefix);

    std::list<ShortcutEntry> m_shortcuts;
    BOOL m_bKeyShortcutsEnabled = TRUE;
};

// The manager whose single-key shortcuts the measurements box suspends and resumes; null before any.
CBaseShortcutManager* GetCurrentShortcutManager();
void SetCurrentShortcutManager(CBaseShortcutManager* pManager);
