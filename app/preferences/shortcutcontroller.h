// The keyboard-shortcut preferences page: every command of the application with its single-key
// shortcut, a filter over the list, and a field that captures the next key as the selected
// command's shortcut. A key already given to another command asks, in a sheet, whether to move it.
// The shortcuts themselves stay in the application's shortcut manager; the page only edits them.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/common/propertiescontroller.h"
#include "foundation/CString.h"
#include "platform/views/tableview.h"
#include "platform/views/textfield.h"
#include "view/commands/shortcutmanager.h"

class CMacShortcutManager;
class ShortcutController;

namespace platform
{
class Event;
class SearchField;
class Window;
} // namespace platform

// The field editor of the shortcut field: each key shows the shortcut it would make (or nothing for a
// key that can be none) and goes to the page; no key ever types.
class ShortcutTextEditor : public platform::TextField
{
public:
    explicit ShortcutTextEditor(ShortcutController* controller);
    void keyDown(const platform::Event& event) override;

private:
    ShortcutController* m_pController; // not owned
};

// The shortcut field: while its window's page offers a field editor, keys go to that editor.
class ShortcutKeyField : public platform::TextField
{
public:
    using platform::TextField::TextField;
    void setFieldEditorOwner(ShortcutController* owner) { m_pOwner = owner; }
    void keyDown(const platform::Event& event) override;

private:
    ShortcutController* m_pOwner = nullptr; // not owned
};

class ShortcutController : public PropertiesController,
                           public platform::TableDataSource,
                           public platform::ControlTextDelegate
{
public:
    ShortcutController();
    ~ShortcutController() override;

    std::string className() const override { return "ShortcutController"; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return "PreferencesShortcutsInfo"; }
    platform::String label() const override;
    void awakeFromNib() override;
    void activate() override;
    void deactivate() override;

    ShortcutTextEditor* shortcutTextEditor();
    // The shortcut field's editor for that field; null (the default editor) for any other object.
    platform::TextField* windowWillReturnFieldEditor(platform::Window* window, const void* object);

    // The command list: every command of the manager, or those whose name holds the filter ignoring
    // case, in the manager's order.
    void populateCommandList(const std::optional<CString>& filter);
    void controlTextDidChange(platform::TextField& field) override;
    // The table's selection changed.
    void selectFunction();
    void onKeyDown(const platform::Event& event);
    // 1 ("Replace", or a key nobody has) assigns the pending shortcut; anything else clears the field.
    void sheetDidEnd(int returnCode, ShortcutEntry* pending);
    void restoreDefaults();

    int numberOfRowsInTableView(platform::TableView& table) override;
    std::optional<platform::String> objectValueForTableColumn(platform::TableView& table,
                                                              const platform::TableColumn& column,
                                                              int row) override;

    // The shared command list (one per application).
    static const std::vector<CString>& commandList();
    // How often the table was reloaded (tests).
    int tableReloadCount() const { return m_reloads; }

    const platform::ActionTable* actionTable() const override;

    // ---- outlets, connected by the nib
    platform::TableView* functionTable = nullptr;
    ShortcutKeyField* shortcutField = nullptr;
    platform::TextField* warningField = nullptr;
    platform::SearchField* filter = nullptr;

private:
    void reloadTable();

    CMacShortcutManager* m_pManager = nullptr;
    std::unique_ptr<ShortcutTextEditor> m_editor;
    platform::Window* m_keyWindow = nullptr; // not owned
    bool m_bNeedsFocus = false;
    int m_reloads = 0;
};

// One shortcut as a value (a key, its modifier flags and the function it runs) that can run its
// function: a menu path ("/View/Toolbar") through the main menu, or an action by its selector.
class Shortcut
{
public:
    Shortcut() = default;
    Shortcut(const platform::String& keyString, unsigned modifierFlags, const platform::String& functionName);
    static std::unique_ptr<Shortcut> shortcutWithKey(const platform::String& keyString,
                                                     unsigned modifierFlags,
                                                     const platform::String& functionName);

    bool operator==(const Shortcut& other) const = default;
    // The first character of the key string; 0 without one.
    char16_t key() const { return m_keyString.empty() ? 0 : m_keyString.units()[0]; }
    const platform::String& keyString() const { return m_keyString; }
    void setKeyString(const platform::String& keyString) { m_keyString = keyString; }
    unsigned modifierFlags() const { return m_modifierFlags; }
    void setModifierFlags(unsigned flags) { m_modifierFlags = flags; }
    const platform::String& functionName() const { return m_functionName; }
    void setFunctionName(const platform::String& name) { m_functionName = name; }

    // Runs the function; false when the name is too short, a menu path leads to no command item (a
    // missing item also beeps) or no responder has the action.
    bool invoke(void* sender);

private:
    platform::String m_keyString;
    unsigned m_modifierFlags = 0;
    platform::String m_functionName;
};

// Registers the page class "ShortcutController" and its nib.
void RegisterShortcutPage();
