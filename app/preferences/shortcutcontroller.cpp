/*
 * Lets the user give each command a single-key shortcut, from a filtered table of names and a
 * field that captures keys. Selecting a row shows the command's shortcut and moves the focus to
 * the field; a key then goes from the field to its editor and on to onKeyDown, which edits the
 * shortcut manager or asks in a sheet first. Table rows are indexes into one shared list of names,
 * so a change of filter must refill that list before the table is redrawn. The field reaches the
 * editor only between activate and deactivate. A Shortcut value can also run its function, as a
 * menu path or an action.
 */
#include "app/preferences/shortcutcontroller.h"

#include <memory>
#include <utility>

#include "app/actions/applicationselectors.h"
#include "app/preferences/macshortcutmanager.h"
#include "appkit/nib.h"
#include "platform/application/alert.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"
#include "platform/views/searchfield.h"
#include "platform/views/window.h"

namespace
{

constexpr int kShortcutLabelId = 20794;
constexpr int kShortcutWarningId = 20873;
constexpr char16_t kForwardDeleteKey = 0xF728;
constexpr char16_t kDeleteKey = 0x7F;
constexpr char16_t kClearLineKey = 0x14;
// Shift, Control, Option, Command and the numeric pad: the flags a shortcut looks at.
constexpr unsigned kShortcutFlagsMask = 0x3E0000;

// Shared by every page object: populateCommandList refills it in place, and the references taken
// elsewhere in this file see the new contents at once. An index kept across a refill may name
// another command or none, so the row is checked again at each use.
std::vector<CString>& SharedCommandList()
{
    static std::vector<CString> list;
    return list;
}

// The shortcut the conflict sheet is about; lives for the whole run.
ShortcutEntry& PendingShortcut()
{
    static ShortcutEntry pending;
    return pending;
}

// The length is passed explicitly, so a zero character inside the text does not cut it short;
// ShortcutPageCString does the same on the way back.
platform::String ShortcutPageText(const CString& text)
{
    return platform::String(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength()));
}

CString ShortcutPageCString(const platform::String& text)
{
    return CString(text.c_str(), static_cast<int>(text.length()));
}

platform::String Localized(const char* key)
{
    const platform::String name = platform::String::fromUTF8(key);
    return platform::Bundle::main().localizedString(name, name);
}

// The key a shortcut is made of: the first character without modifiers; 0 for none.
char16_t ShortcutKeyOf(const platform::Event& event)
{
    // Only the first UTF-16 unit counts, and the modifiers are read separately from the event's
    // flags.
    const platform::String& characters = event.charactersIgnoringModifiers();
    return characters.empty() ? 0 : characters.units()[0];
}

// Each "%@" of the format by the next argument, as plain text: a name never acts as a format.
platform::String FormatWithTexts(const platform::String& format,
                                 const std::vector<platform::String>& arguments)
{
    // Inserted text is not scanned again: "%@: %@" with "K" and "50%@" gives "K: 50%@". A "%@"
    // left over once the arguments run out stays in the result as it is, and surplus arguments are
    // ignored.
    std::u16string out;
    const std::u16string& units = format.units();
    size_t next = 0;
    for (size_t i = 0; i < units.size(); ++i)
    {
        if (units[i] == u'%' && i + 1 < units.size() && units[i + 1] == u'@' && next < arguments.size())
        {
            out += arguments[next++].units();
            ++i;
        }
        else
            out += units[i];
    }
    return platform::String(out);
}

} // namespace

// ---- the field editor

ShortcutTextEditor::ShortcutTextEditor(ShortcutController* controller)
    : platform::TextField(platform::Rect{0, 0, 20, 10}), m_pController(controller)
{
}

// Shows the key first and lets the page act on it afterwards. The text stays empty for a key that
// is no valid shortcut, which clears whatever the field showed before.
void ShortcutTextEditor::keyDown(const platform::Event& event)
{
    const char16_t key = ShortcutKeyOf(event);
    const unsigned flags = event.modifierFlags();
    CString text;
    CMacShortcutManager* pManager = GetShortcutManager();
    if (key != 0 && pManager->IsValidShortcut(key, flags))
    {
        const ShortcutEntry entry((flags & kShortcutControl) != 0, (flags & kShortcutOption) != 0,
                                  (flags & kShortcutShift) != 0, key, CString());
        pManager->FormatShortcut(entry, text);
    }
    setStringValue(ShortcutPageText(text));
    if (m_pController != nullptr)
    {
        // The editor and the visible field are separate objects, so the text is copied across.
        // This happens before onKeyDown, because refusing a replacement clears the field and a
        // later copy would bring the text back.
        if (m_pController->shortcutField != nullptr)
            m_pController->shortcutField->setStringValue(stringValue());
        m_pController->onKeyDown(event);
    }
}

void ShortcutKeyField::keyDown(const platform::Event& event)
{
    // The field passes itself as the object, which the page compares with its outlet. Without an
    // owner, as before activate and after deactivate, the key gets the ordinary text field
    // handling.
    platform::TextField* pEditor =
        m_pOwner != nullptr ? m_pOwner->windowWillReturnFieldEditor(window(), this) : nullptr;
    if (pEditor != nullptr)
        pEditor->keyDown(event);
    else
        platform::TextField::keyDown(event);
}

// ---- the page

ShortcutController::ShortcutController() : m_pManager(GetShortcutManager()) {}

// The field holds a bare pointer to this page, so it is cleared here in case deactivate was not
// called; otherwise a key could reach a destroyed page.
ShortcutController::~ShortcutController()
{
    if (shortcutField != nullptr)
        shortcutField->setFieldEditorOwner(nullptr);
}

bool ShortcutController::isKindOfClass(const std::string& name) const
{
    return name == "ShortcutController" || PropertiesController::isKindOfClass(name);
}

platform::String ShortcutController::label() const
{
    return PropertiesResourceString(kShortcutLabelId);
}

// Connects only the outlets that are set, so the nib must have filled them in before this runs.
// The selection observer is what leads from a click in the table to selectFunction.
void ShortcutController::awakeFromNib()
{
    if (filter != nullptr)
        filter->setDelegate(this);
    if (shortcutField != nullptr)
        shortcutField->setDelegate(this);
    if (functionTable != nullptr)
    {
        functionTable->setDataSource(this);
        functionTable->setSelectionObserver([this] { selectFunction(); });
    }
}

void ShortcutController::activate()
{
    // No filter means the full list. It is filled before the reload, since the table takes its row
    // count and cells from it.
    populateCommandList(std::nullopt);
    reloadTable();
    if (shortcutField != nullptr)
        shortcutField->setFieldEditorOwner(this);
    PropertiesController::activate();
}

void ShortcutController::deactivate()
{
    if (shortcutField != nullptr)
        shortcutField->setFieldEditorOwner(nullptr);
    PropertiesController::deactivate();
}

// Created at first use and owned by the page; later calls return the same editor, so callers must
// not delete it.
ShortcutTextEditor* ShortcutController::shortcutTextEditor()
{
    if (!m_editor)
        m_editor = std::make_unique<ShortcutTextEditor>(this);
    return m_editor.get();
}

platform::TextField* ShortcutController::windowWillReturnFieldEditor(platform::Window*, const void* object)
{
    if (object != nullptr && object == shortcutField)
        return shortcutTextEditor();
    return nullptr;
}

void ShortcutController::populateCommandList(const std::optional<CString>& filterText)
{
    std::vector<CString>& list = SharedCommandList();
    // Clearing comes before the manager check, so a page without a manager shows an empty table
    // and not names from an earlier fill.
    list.clear();
    if (m_pManager == nullptr)
        return;
    if (!filterText)
    {
        m_pManager->GetFunctionNames(list);
        return;
    }
    std::vector<CString> all;
    m_pManager->GetFunctionNames(all);
    // Both sides are lowercased, so "ZOO" finds "Zoom". An empty filter is found at position 0 of
    // every name and therefore lists them all.
    const std::u16string wanted = ShortcutPageText(*filterText).lowercase().units();
    for (const CString& name : all)
        if (ShortcutPageText(name).lowercase().units().find(wanted) != std::u16string::npos)
            list.push_back(name);
}

void ShortcutController::controlTextDidChange(platform::TextField& field)
{
    if (&field == shortcutField)
    {
        const platform::String& text = field.stringValue();
        // Keeps only the last character, so typing B after A leaves "B". The shortened text has
        // one unit and would pass this check untouched if the change were reported again.
        if (text.length() >= 2)
            field.setStringValue(platform::String(text.units().substr(text.length() - 1)));
    }
    else if (&field == filter)
    {
        populateCommandList(ShortcutPageCString(field.stringValue()));
        reloadTable();
    }
}

// A warning belongs to the last key pressed, so a new selection clears it. With no valid row, the
// field is emptied instead of keeping the previous command's shortcut.
void ShortcutController::selectFunction()
{
    if (warningField != nullptr)
        warningField->setStringValue(platform::String());
    if (shortcutField == nullptr || functionTable == nullptr)
        return;
    const int row = functionTable->selectedRow();
    const std::vector<CString>& list = SharedCommandList();
    CString text;
    if (m_pManager != nullptr && row >= 0 && row < static_cast<int>(list.size()))
        text = m_pManager->GetShortcutText(m_pManager->GetFunctionForName(list[static_cast<size_t>(row)]));
    shortcutField->setStringValue(ShortcutPageText(text));
    // With the focus in the field, the next key press becomes the selected command's shortcut
    // without another click.
    if (platform::Window* pWindow = shortcutField->window())
        pWindow->makeFirstResponder(shortcutField);
}

// Applies one key to the selected command: a delete key removes its shortcuts, an invalid key does
// too but with a beep and a warning, and a valid key is assigned, at once if free or after the
// sheet if another command has it. A key the command already has changes nothing. Without a
// manager or a valid row, only the warning is cleared.
void ShortcutController::onKeyDown(const platform::Event& event)
{
    if (warningField != nullptr)
        warningField->setStringValue(platform::String());
    const std::vector<CString>& list = SharedCommandList();
    const int row = functionTable != nullptr ? functionTable->selectedRow() : -1;
    if (m_pManager == nullptr || row < 0 || row >= static_cast<int>(list.size()))
        return;
    // The list holds display names, while the manager stores shortcuts by function, so the name is
    // translated first.
    const CString function = m_pManager->GetFunctionForName(list[static_cast<size_t>(row)]);
    const char16_t key = ShortcutKeyOf(event);
    // Drops the flags outside the mask before validation: 0x30000 becomes 0x20000, which leaves
    // Shift alone.
    const unsigned flags = event.modifierFlags() & kShortcutFlagsMask;

    // Tested before validity, so that clearing a shortcut neither beeps nor warns.
    if (key == kForwardDeleteKey || key == kDeleteKey || key == kClearLineKey)
        m_pManager->RemoveShortcutsOf(function);
    else if (key == 0 || !m_pManager->IsValidShortcut(key, flags))
    {
        platform::beep();
        m_pManager->RemoveShortcutsOf(function);
        if (warningField != nullptr)
            warningField->setStringValue(PropertiesResourceString(kShortcutWarningId));
    }
    else
    {
        // Filled in the static entry, not a local one, because the sheet's answer may come after
        // this method has returned. Only Control, Option and Shift are stored; the other masked
        // flags count in the validity check alone.
        ShortcutEntry& pending = PendingShortcut();
        pending = ShortcutEntry((flags & kShortcutControl) != 0, (flags & kShortcutOption) != 0,
                                (flags & kShortcutShift) != 0, key, function);
        const ShortcutEntry* pExisting = m_pManager->FindShortcut(pending);
        // A free key takes the same path as the answer "Replace", so the assignment is written in
        // one place.
        if (pExisting == nullptr)
            sheetDidEnd(platform::AlertDefault, &pending);
        else if (pExisting->m_command.Compare(function) != 0)
        {
            // Remembered before the sheet opens, so that objectValueForTableColumn can make this
            // window key again afterwards.
            m_keyWindow = platform::Window::keyWindow();
            CString text;
            m_pManager->FormatShortcut(pending, text);
            platform::AlertRequest request;
            request.title = Localized("Shortcut Assigned");
            // The order of the arguments matters: first the shortcut, then the command that holds
            // it now.
            request.message = FormatWithTexts(
                Localized("Shortcut Format"),
                {ShortcutPageText(text), ShortcutPageText(m_pManager->GetDisplayName(pExisting->m_command))});
            request.defaultButton = Localized("Replace");
            request.alternateButton = Localized("Keep Original");
            platform::View* pView = loadedView();
            platform::runAlertSheet(pView != nullptr ? pView->window() : nullptr, request,
                                    [this](int answer) { sheetDidEnd(answer, &PendingShortcut()); });
        }
    }
    reloadTable();
}

// Finishes an assignment, called directly for a free key or with the sheet's answer. A refusal
// leaves the manager untouched and only empties the field.
void ShortcutController::sheetDidEnd(int returnCode, ShortcutEntry* pending)
{
    if (pending == nullptr || returnCode != platform::AlertDefault)
    {
        if (shortcutField != nullptr)
            shortcutField->setStringValue(platform::String());
    }
    else if (m_pManager != nullptr)
    {
        const ShortcutEntry entry = *pending;
        // The new entry must be added last, because RemoveShortcutsOf after it would delete it
        // along with the command's old ones. If A has K and B has L, moving K to B leaves B with K
        // alone.
        m_pManager->RemoveShortcut(entry);
        m_pManager->RemoveShortcutsOf(entry.m_command);
        m_pManager->AddShortcut(entry);
    }
    reloadTable();
    // Only a request: the window is made key when the table next asks for a cell.
    m_bNeedsFocus = true;
}

void ShortcutController::restoreDefaults()
{
    if (m_pManager == nullptr)
        return;
    m_pManager->RestoreDefaults();
    reloadTable();
}

int ShortcutController::numberOfRowsInTableView(platform::TableView&)
{
    return static_cast<int>(SharedCommandList().size());
}

std::optional<platform::String>
ShortcutController::objectValueForTableColumn(platform::TableView&, const platform::TableColumn& column,
                                              int row)
{
    // The flag is cleared before the window is made key, so the first cell of a redraw does this
    // once and the remaining cells skip it.
    if (m_bNeedsFocus && m_keyWindow != nullptr)
    {
        m_bNeedsFocus = false;
        // Only a window that still exists is made key again.
        for (platform::Window* pWindow : platform::Window::windows())
            if (pWindow == m_keyWindow)
                pWindow->makeKeyWindow();
    }
    const std::vector<CString>& list = SharedCommandList();
    if (row < 0 || row >= static_cast<int>(list.size()))
        return platform::String();
    const CString& name = list[static_cast<size_t>(row)];
    // Any column other than "Function" gets the shortcut text. The identifier must match the one
    // given to the column when the view is built.
    if (column.identifier() == "Function")
        return ShortcutPageText(name);
    if (m_pManager == nullptr)
        return platform::String();
    return ShortcutPageText(m_pManager->GetShortcutText(m_pManager->GetFunctionForName(name)));
}

const std::vector<CString>& ShortcutController::commandList()
{
    return SharedCommandList();
}

// Marks the table for redrawing; the rows are read again through the data source methods. The
// count goes up even when no table is connected.
void ShortcutController::reloadTable()
{
    ++m_reloads;
    if (functionTable != nullptr)
        functionTable->setNeedsDisplay(true);
}

// The table is static, so the returned pointer stays valid. The shortcut-changed action is
// accepted but does nothing, as the page assigns keys through onKeyDown.
const platform::ActionTable* ShortcutController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kSelectFunction, platform::Action<&ShortcutController::selectFunction>},
        {selector::kRestoreDefaults, platform::Action<&ShortcutController::restoreDefaults>},
        {selector::kShortcutChanged, [](platform::Responder&, void*) {}},
    };
    return &table;
}

// ---- one shortcut

Shortcut::Shortcut(const platform::String& keyString, unsigned modifierFlags,
                   const platform::String& functionName)
    : m_keyString(keyString), m_modifierFlags(modifierFlags), m_functionName(functionName)
{
}

std::unique_ptr<Shortcut> Shortcut::shortcutWithKey(const platform::String& keyString, unsigned modifierFlags,
                                                    const platform::String& functionName)
{
    return std::make_unique<Shortcut>(keyString, modifierFlags, functionName);
}

// The first character decides: "/View/Toolbar" is followed through the menu, while a name without
// the slash is sent as an action selector. A lone "/" is too short and returns false.
bool Shortcut::invoke(void* sender)
{
    const std::u16string& name = m_functionName.units();
    if (name.size() < 2)
        return false;
    if (name[0] != u'/')
    {
        // A target is looked up before sending, so an action nobody answers is logged and reported
        // as false. A name with a zero character inside is treated the same way.
        const std::string selector = m_functionName.utf8();
        if (selector.find('\0') != std::string::npos ||
            platform::targetForAction(selector, nullptr) == nullptr)
        {
            platform::logLine("Could not find action " + selector);
            return false;
        }
        return platform::sendAction(selector, nullptr, this);
    }

    // The edit item's menu goes by the selection's name; its shortcuts are stored under "Item".
    return PerformMenuItemAtPath(name, u"Item");
}

// ---- the nib

namespace
{

// Builds the page's view in code and connects the outlets. The view owns the controls and the page
// takes over the view, so the outlets are plain pointers that must not be deleted. An owner of
// another class is refused before anything is built.
bool BuildPreferencesShortcutsInfo(platform::Object& owner)
{
    auto* pPage = dynamic_cast<ShortcutController*>(&owner);
    if (pPage == nullptr)
        return false;
    auto view = std::make_unique<platform::View>(platform::Rect{0, 0, 420, 360});
    auto* pFilter = static_cast<platform::SearchField*>(
        view->addSubview(std::make_unique<platform::SearchField>(platform::Rect{250, 328, 160, 22})));
    auto table = std::make_unique<platform::TableView>(platform::Rect{10, 80, 400, 240});
    table->addTableColumn(std::make_unique<platform::TableColumn>("Function", 280));
    table->addTableColumn(std::make_unique<platform::TableColumn>("Shortcut", 110));
    auto* pTable = static_cast<platform::TableView*>(view->addSubview(std::move(table)));
    auto* pField = static_cast<ShortcutKeyField*>(
        view->addSubview(std::make_unique<ShortcutKeyField>(platform::Rect{10, 44, 120, 22})));
    auto* pWarning = static_cast<platform::TextField*>(
        view->addSubview(std::make_unique<platform::TextField>(platform::Rect{140, 44, 270, 22})));
    // The warning field only shows messages, so it takes no typing.
    pWarning->setEditable(false);
    pPage->filter = pFilter;
    pPage->functionTable = pTable;
    pPage->shortcutField = pField;
    pPage->warningField = pWarning;
    pPage->setView(std::move(view));
    return true;
}

} // namespace

// Both names must stay as the class spells them: className returns the first and nibFilename the
// second.
void RegisterShortcutPage()
{
    RegisterPropertiesClass<ShortcutController>("ShortcutController");
    appkit::registerNib("PreferencesShortcutsInfo", BuildPreferencesShortcutsInfo);
}
