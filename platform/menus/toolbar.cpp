/*
 * Builds the standard toolbar items, runs a toolbar's item list with its customization palette and
 * saved configuration, and puts the items' views into a window. A toolbar fills itself once, when
 * it has both a delegate and a window: the identifiers come from the stored text if autosaving is
 * on and the text reads, otherwise from the delegate's defaults. Later changes to the list are
 * saved and then go through tellPeer, which either has the window rebuild its toolbar views or
 * just tells the peer that items were updated. An item reaches its toolbar through a back pointer
 * that is null while it is in none, so a loose item changes silently. Validating and performing an
 * item share one search for the responder that takes its action.
 */
#include "platform/menus/toolbar.h"

#include <algorithm>
#include <any>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "platform/application/backend.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/views/event.h"
#include "platform/views/platformselectors.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

// Spacers are exempt from the rule that an identifier stands in a toolbar once; the palette, the
// restored configuration and the default set all ask here.
bool isSpacer(const std::string& identifier)
{
    return identifier == kToolbarSeparatorItemIdentifier || identifier == kToolbarSpaceItemIdentifier ||
           identifier == kToolbarFlexibleSpaceItemIdentifier;
}

// An identifier accepted here is never offered to the delegate by makeItem, so it also needs a row
// in makeStandardItem's table; without one the item comes back null and is left out.
bool isStandard(const std::string& identifier)
{
    return isSpacer(identifier) || identifier == kToolbarPrintItemIdentifier ||
           identifier == kToolbarShowColorsItemIdentifier ||
           identifier == kToolbarCustomizeToolbarItemIdentifier;
}

// The standard items: the toolbar's own, made afresh each time (spacers may appear more than once).
std::shared_ptr<ToolbarItem> makeStandardItem(const std::string& identifier)
{
    struct Standard
    {
        const char* identifier;
        const char16_t* label;
        const char16_t* paletteLabel;
        const char* action;
        const char* image; // in the application's resources; empty: none
    };
    // Spacers have an empty label and a name for the palette. Their empty action makes validate()
    // leave them alone and performAction() refuse them.
    static const Standard kStandard[] = {
        {kToolbarSeparatorItemIdentifier, u"", u"Separator", "", ""},
        {kToolbarSpaceItemIdentifier, u"", u"Space", "", ""},
        {kToolbarFlexibleSpaceItemIdentifier, u"", u"Flexible Space", "", ""},
        {kToolbarPrintItemIdentifier, u"Print", u"Print", selector::kPrintDocument, "NSToolbarPrint"},
        {kToolbarShowColorsItemIdentifier, u"Colors", u"Colors", selector::kOrderFrontColorPanel,
         "NSToolbarShowColors"},
        {kToolbarCustomizeToolbarItemIdentifier, u"Customize", u"Customize",
         selector::kRunToolbarCustomizationPalette, "NSToolbarCustomize"},
    };
    for (const Standard& standard : kStandard)
    {
        if (identifier != standard.identifier)
            continue;
        auto item = std::make_shared<ToolbarItem>(identifier);
        item->setLabel(String(standard.label));
        item->setPaletteLabel(String(standard.paletteLabel));
        item->setAction(standard.action);
        // The result is not checked: when the image is not found the item is still returned, with
        // its label and action but no image.
        if (*standard.image != '\0')
            item->setImageNamed(standard.image, Size{32.0, 32.0});
        return item;
    }
    return nullptr;
}

// ---- the stored configuration: a property list in the old text form,
//   {"TB Is Shown" = 1; "TB Item Identifiers" = ("A", "B"); }
// Only quoted strings are text; bare words, arrays, dictionaries and data are values of other kinds.

constexpr const char* kIdentifiersKey = "TB Item Identifiers";
constexpr const char* kShownKey = "TB Is Shown";
// Deeper nesting than this is no configuration of ours.
constexpr int kMaxDepth = 32;

// One parsed value of any kind. The text member serves both Text and Word; for Data it stays
// empty, since the bytes are skipped.
struct PlistValue
{
    enum Kind
    {
        Text,
        Word,
        Array,
        Dictionary,
        Data
    };
    Kind kind = Text;
    std::string text;
    // Holds an array's elements or a dictionary's values, where elements[i] belongs to keys[i].
    // std::vector may hold the type still being defined here, as C++17 allows.
    std::vector<PlistValue> elements;
    // A dictionary's keys, beside its values in elements.
    std::vector<std::string> keys;
};

// A recursive descent reader with a single cursor, m_pos, which each read step leaves just past
// what it took. It refers to the text without copying it, so the text must outlive the reader.
// After a failure the value may be half filled and is not to be used.
class PlistReader
{
public:
    explicit PlistReader(const std::string& text) : m_text(text) {}

    // The text must be one value and nothing else: spaces may follow it, but "{} x" fails because
    // the cursor stops before the end.
    bool readDocument(PlistValue* value)
    {
        if (!readValue(value, 0))
            return false;
        skipSpace();
        return m_pos == m_text.size();
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                ++m_pos;
            else
                break;
        }
    }

    // Any other character ends a bare word and is left for the caller: in "= 1;" the word is 1 and
    // the semicolon is still there for the dictionary branch to check.
    static bool isWordChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '$' || c == ':' || c == '/' || c == '-' || c == '+';
    }

    // Called with the cursor on the opening quote; returns true with it just past the closing one,
    // false when the text ends first. An escaped character outside n, t and r stands for itself,
    // which covers the quote and the backslash that quoted() writes, so its output reads back as
    // the same bytes.
    bool readQuoted(std::string* out)
    {
        ++m_pos; // the opening quote
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\')
            {
                out->push_back(c);
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char escaped = m_text[m_pos++];
            switch (escaped)
            {
            case 'n':
                out->push_back('\n');
                break;
            case 't':
                out->push_back('\t');
                break;
            case 'r':
                out->push_back('\r');
                break;
            default:
                out->push_back(escaped);
                break;
            }
        }
        return false;
    }

    // The first character after spaces decides the kind. The document is read at depth 0 and each
    // nested value one deeper, so the limit also bounds the recursion: a long run of opening
    // brackets returns false instead of using up the stack.
    bool readValue(PlistValue* value, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        skipSpace();
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text[m_pos];
        if (c == '"')
        {
            value->kind = PlistValue::Text;
            return readQuoted(&value->text);
        }
        if (c == '(')
        {
            value->kind = PlistValue::Array;
            ++m_pos;
            skipSpace();
            // The empty list is handled before the loop because the loop expects a value first.
            // For the same reason a comma before the closing bracket fails: in ("A", ) the next
            // value would start with a bracket that begins none.
            if (m_pos < m_text.size() && m_text[m_pos] == ')')
            {
                ++m_pos;
                return true;
            }
            for (;;)
            {
                PlistValue element;
                if (!readValue(&element, depth + 1))
                    return false;
                value->elements.push_back(std::move(element));
                skipSpace();
                if (m_pos >= m_text.size())
                    return false;
                if (m_text[m_pos] == ')')
                {
                    ++m_pos;
                    return true;
                }
                if (m_text[m_pos] != ',')
                    return false;
                ++m_pos;
            }
        }
        if (c == '{')
        {
            value->kind = PlistValue::Dictionary;
            ++m_pos;
            // Each entry is key, equals sign, value and semicolon, and the semicolon is required
            // after the last one too. Keys may be quoted or bare. A repeated key is kept twice
            // here; parseConfiguration then takes the later one.
            for (;;)
            {
                skipSpace();
                if (m_pos >= m_text.size())
                    return false;
                if (m_text[m_pos] == '}')
                {
                    ++m_pos;
                    return true;
                }
                PlistValue key;
                if (!readValue(&key, depth + 1) ||
                    (key.kind != PlistValue::Text && key.kind != PlistValue::Word))
                    return false;
                skipSpace();
                if (m_pos >= m_text.size() || m_text[m_pos] != '=')
                    return false;
                ++m_pos;
                PlistValue entry;
                if (!readValue(&entry, depth + 1))
                    return false;
                skipSpace();
                if (m_pos >= m_text.size() || m_text[m_pos] != ';')
                    return false;
                ++m_pos;
                // Key and value are appended together, and only after the whole entry has read, so
                // the two vectors keep the same length.
                value->keys.push_back(std::move(key.text));
                value->elements.push_back(std::move(entry));
            }
        }
        if (c == '<')
        {
            value->kind = PlistValue::Data;
            const size_t end = m_text.find('>', m_pos);
            if (end == std::string::npos)
                return false;
            m_pos = end + 1;
            return true;
        }
        if (!isWordChar(c))
            return false;
        value->kind = PlistValue::Word;
        while (m_pos < m_text.size() && isWordChar(m_text[m_pos]))
            value->text.push_back(m_text[m_pos++]);
        return true;
    }

    const std::string& m_text;
    size_t m_pos = 0;
};

// The writing side of readQuoted: the quote and the backslash get a backslash, and newline, tab
// and return become letter escapes. Other bytes pass unchanged, so an identifier like a"b is
// stored as "a\"b".
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

} // namespace

// ---- ToolbarItem

ToolbarItem::ToolbarItem(const std::string& itemIdentifier) : m_identifier(itemIdentifier) {}

ToolbarItem::~ToolbarItem() = default;

// Tells the peer that an item looks different without having the views rebuilt. An item that is in
// no toolbar, or is only being announced as about to be added, has no back pointer yet and tells
// nobody.
void ToolbarItem::changed()
{
    if (m_pToolbar != nullptr)
        m_pToolbar->tellPeer(false);
}

void ToolbarItem::setLabel(const String& label)
{
    m_label = label;
    changed();
}

void ToolbarItem::setToolTip(const String& tip)
{
    m_toolTip = tip;
    changed();
}

// The peer is not told: the action is looked up afresh whenever the item validates or performs.
void ToolbarItem::setAction(const std::string& action)
{
    m_action = action;
}

void ToolbarItem::setImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    // Forgetting the name matters: otherwise a later setImageNamed with the old name could take
    // the new image for the one it set itself and change nothing.
    m_imageName.clear();
    changed();
}

// Returns false and keeps the present image when no image has that name. The path and the number
// of representations are compared as well as name and size, so an image registered anew under the
// same name is picked up.
bool ToolbarItem::setImageNamed(const std::string& name, Size size)
{
    const std::shared_ptr<Image> found = Image::imageNamed(name);
    if (found == nullptr)
        return false;
    // Validation sets the same image again and again: nothing changes then.
    if (name == m_imageName && m_image != nullptr && m_image->size() == size &&
        m_image->path() == found->path() &&
        m_image->representations().size() == found->representations().size())
        return true;
    // A copy of its own: the registered image keeps its size for its other users.
    auto scaled = std::make_shared<Image>(*found);
    scaled->setSize(size);
    m_image = std::move(scaled);
    m_imageName = name;
    changed();
    return true;
}

void ToolbarItem::setView(View* view)
{
    if (m_pView == view)
        return;
    m_pView = view;
    // A view has to be attached to or taken out of the window, so this asks for the full rebuild
    // and not just an update.
    if (m_pToolbar != nullptr)
        m_pToolbar->tellPeer(true);
}

void ToolbarItem::setEnabled(bool enabled)
{
    // Validation calls this over and over; returning early keeps an unchanged state from reaching
    // the peer each time.
    if (m_bEnabled == enabled)
        return;
    m_bEnabled = enabled;
    changed();
}

namespace
{

// The item's target, or the first responder along the chain of the toolbar's window (then the
// application's chain) that takes the action.
Responder* receiverOf(const ToolbarItem& item)
{
    // A target that is set is final: if it does not respond to the action there is no search along
    // the chain, and the item ends up disabled when it validates.
    if (item.target() != nullptr)
        return item.target()->respondsToSelector(item.action()) ? item.target() : nullptr;
    Window* window = item.toolbar() != nullptr ? item.toolbar()->window() : nullptr;
    if (window != nullptr)
    {
        // Remembering the responders already visited ends the walk if the next-responder links
        // form a loop.
        std::set<const Responder*> seen;
        Responder* start = window->firstResponder() != nullptr ? window->firstResponder() : window;
        for (Responder* r = start; r != nullptr && seen.insert(r).second; r = r->nextResponder())
        {
            if (r->respondsToSelector(item.action()))
                return r;
        }
    }
    return targetForAction(item.action(), nullptr);
}

} // namespace

// An item without an action, or one that shows a view, keeps whatever enabled state it was given.
// Otherwise it is enabled when a receiver is found and that receiver agrees; no receiver means
// disabled.
void ToolbarItem::validate()
{
    if (m_action.empty() || m_pView != nullptr)
        return;
    Responder* receiver = receiverOf(*this);
    setEnabled(receiver != nullptr && receiver->validateToolbarItem(*this));
}

// Relies on the enabled flag from the last validation but searches for the receiver again, since
// the first responder may have changed in between. False when the item is disabled, has no action
// or nobody takes it.
bool ToolbarItem::performAction()
{
    if (!m_bEnabled || m_action.empty())
        return false;
    Responder* receiver = receiverOf(*this);
    return receiver != nullptr && receiver->performSelector(m_action, this);
}

// ---- Toolbar

Toolbar::Toolbar(const std::string& identifier) : m_identifier(identifier) {}

// Others may hold items longer than the toolbar lives; clearing the back pointer keeps their
// setters from calling into a destroyed toolbar.
Toolbar::~Toolbar()
{
    for (const std::shared_ptr<ToolbarItem>& item : m_items)
        item->m_pToolbar = nullptr;
}

// The delegate and the window may come in either order; whichever arrives second triggers the
// fill. Changing the delegate afterwards does not fill again.
void Toolbar::setDelegate(ToolbarDelegate* delegate)
{
    m_pDelegate = delegate;
    fillIfReady();
}

// Losing the window ends a running palette. A toolbar that is already filled keeps its items when
// it goes to another window.
void Toolbar::attachToWindow(Window* window)
{
    if (m_pWindow == window)
        return;
    if (m_bPaletteRunning && window == nullptr)
        endCustomizationPalette();
    m_pWindow = window;
    fillIfReady();
}

// A hidden toolbar yields no items, so its items are not validated and the window takes their
// views out.
std::vector<std::shared_ptr<ToolbarItem>> Toolbar::visibleItems() const
{
    if (!m_bVisible)
        return {};
    return m_items;
}

ToolbarItem* Toolbar::itemAtIndex(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

int Toolbar::indexOfItemWithItemIdentifier(const std::string& identifier) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->itemIdentifier() == identifier)
            return static_cast<int>(i);
    return -1;
}

// May return null: for a custom identifier without a delegate, or when the delegate makes nothing.
// The flag tells the delegate whether the item is meant for the toolbar or just for display in the
// palette.
std::shared_ptr<ToolbarItem> Toolbar::makeItem(const std::string& identifier, bool willBeInserted)
{
    if (isStandard(identifier))
        return makeStandardItem(identifier);
    if (m_pDelegate == nullptr)
        return nullptr;
    return m_pDelegate->toolbarItemForItemIdentifier(*this, identifier, willBeInserted);
}

// Announces first and inserts afterwards: while the delegate and the observers run, the item is
// not in the list and does not know its toolbar. If observers remove two of three items while
// index 3 is pending, the index becomes 1. Callers save and tell the peer themselves.
void Toolbar::insertMadeItem(const std::shared_ptr<ToolbarItem>& item, int index)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->toolbarWillAddItem(*this, *item);
    NotificationCenter::defaultCenter().postNotificationName(notification::kToolbarWillAddItem, this,
                                                             {{kToolbarItemKey, item.get()}});
    // An observer may have changed the items: the index is kept within them.
    index = std::clamp(index, 0, static_cast<int>(m_items.size()));
    m_items.insert(m_items.begin() + index, item);
    item->m_pToolbar = this;
}

// Index may equal the count, which appends. A delegate is required even for the standard items,
// and an item the delegate hands out that already belongs to a toolbar is refused, since an item
// has just one back pointer.
bool Toolbar::insertItemWithItemIdentifier(const std::string& identifier, int index)
{
    if (index < 0 || index > static_cast<int>(m_items.size()))
        return false;
    if (m_pDelegate == nullptr)
        return false;
    std::shared_ptr<ToolbarItem> item = makeItem(identifier, true);
    if (item == nullptr || item->m_pToolbar != nullptr)
        return false;
    insertMadeItem(item, index);
    if (m_bFilled)
        saveConfiguration();
    tellPeer(true);
    return true;
}

void Toolbar::removeItemAtIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    // This copy keeps the item alive through the delegate call and the notification, which carries
    // a plain pointer. Both run after the item has left the list.
    const std::shared_ptr<ToolbarItem> item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    item->m_pToolbar = nullptr;
    if (m_pDelegate != nullptr)
        m_pDelegate->toolbarDidRemoveItem(*this, *item);
    NotificationCenter::defaultCenter().postNotificationName(notification::kToolbarDidRemoveItem, this,
                                                             {{kToolbarItemKey, item.get()}});
    saveConfiguration();
    tellPeer(true);
}

void Toolbar::setSelectedItemIdentifier(const std::string& identifier)
{
    if (m_selected == identifier)
        return;
    m_selected = identifier;
    tellPeer(false);
}

// The selected identifier is stored unchecked, so the delegate is asked here whether it may be
// selected at all. The cast is there because the delegate takes a non-const toolbar.
bool Toolbar::isItemSelected(const ToolbarItem& item) const
{
    if (m_selected.empty() || item.itemIdentifier() != m_selected || m_pDelegate == nullptr)
        return false;
    const std::vector<std::string> selectable =
        m_pDelegate->toolbarSelectableItemIdentifiers(*const_cast<Toolbar*>(this));
    return std::find(selectable.begin(), selectable.end(), m_selected) != selectable.end();
}

void Toolbar::validateVisibleItems()
{
    // Validation may change the items: it walks a copy.
    const std::vector<std::shared_ptr<ToolbarItem>> items = visibleItems();
    // The copied list holds shared pointers, so an item that a validation removes from the toolbar
    // still lives until the loop is done.
    for (const std::shared_ptr<ToolbarItem>& item : items)
        if (item->autovalidates())
            item->validate();
}

void Toolbar::setVisible(bool visible)
{
    if (m_bVisible == visible)
        return;
    m_bVisible = visible;
    // Visibility is part of the stored configuration. The full rebuild follows because
    // visibleItems() now gives a different list, and the views have to leave or return with it.
    saveConfiguration();
    tellPeer(true);
}

// The display mode is not part of the configuration text, so nothing is saved here.
void Toolbar::setDisplayMode(int mode)
{
    m_displayMode = mode;
    tellPeer(false);
}

void Toolbar::runCustomizationPalette(void* sender)
{
    if (!m_bAllowsCustomization || m_pDelegate == nullptr)
        return;
    m_bPaletteRunning = true;
    tellPeer(false);
}

void Toolbar::endCustomizationPalette()
{
    if (!m_bPaletteRunning)
        return;
    m_bPaletteRunning = false;
    tellPeer(false);
}

// Empty unless the palette is running. Adding and dropping check against this list, so both refuse
// once the palette has ended.
std::vector<std::string> Toolbar::customizationPaletteItemIdentifiers() const
{
    if (!m_bPaletteRunning || m_pDelegate == nullptr)
        return {};
    return m_pDelegate->toolbarAllowedItemIdentifiers(*const_cast<Toolbar*>(this));
}

// An item already in the toolbar is returned itself, not a copy; for any other identifier one is
// made that stays outside the toolbar.
std::shared_ptr<ToolbarItem> Toolbar::customizationPaletteItem(const std::string& identifier)
{
    for (const std::shared_ptr<ToolbarItem>& item : m_items)
        if (item->itemIdentifier() == identifier)
            return item;
    return makeItem(identifier, false);
}

// Appends at the end. An item already in the toolbar is refused here, whereas dropping it moves
// it; spacers may be added repeatedly.
bool Toolbar::addItemFromCustomizationPalette(const std::string& identifier)
{
    const std::vector<std::string> offered = customizationPaletteItemIdentifiers();
    if (std::find(offered.begin(), offered.end(), identifier) == offered.end())
        return false;
    if (!isSpacer(identifier) && indexOfItemWithItemIdentifier(identifier) >= 0)
        return false;
    return insertItemWithItemIdentifier(identifier, static_cast<int>(m_items.size()));
}

bool Toolbar::dropItemFromCustomizationPalette(const std::string& identifier, int index)
{
    const std::vector<std::string> offered = customizationPaletteItemIdentifiers();
    if (std::find(offered.begin(), offered.end(), identifier) == offered.end())
        return false;
    if (index < 0 || index > static_cast<int>(m_items.size()))
        return false;
    // An item that is in already moves instead of being made twice. A drop position equal to the
    // count is valid for inserting but not for moving, so it becomes the last place.
    if (!isSpacer(identifier))
        if (const int held = indexOfItemWithItemIdentifier(identifier); held >= 0)
            return moveItem(held, std::min(index, static_cast<int>(m_items.size()) - 1));
    return insertItemWithItemIdentifier(identifier, index);
}

// The target index counts in the list after the item is taken out: moving 0 to 2 in A, B, C gives
// B, C, A. The same object stays in the toolbar, so the add and remove notifications are not
// posted.
bool Toolbar::moveItem(int from, int to)
{
    const int count = static_cast<int>(m_items.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return false;
    if (from == to)
        return true;
    std::shared_ptr<ToolbarItem> item = m_items[static_cast<size_t>(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    saveConfiguration();
    tellPeer(true);
    return true;
}

std::vector<std::string> Toolbar::customizationPaletteDefaultItemIdentifiers() const
{
    if (!m_bPaletteRunning || m_pDelegate == nullptr)
        return {};
    return m_pDelegate->toolbarDefaultItemIdentifiers(*const_cast<Toolbar*>(this));
}

// With defaults A, Space, B and items B, Space, Space, C, the first loop removes C and the second
// Space, leaving B, Space. The second loop then inserts A at 0 and moves Space from 2 to 1, which
// gives A, Space, B. Works only while the palette runs; each step saves and tells the peer itself.
bool Toolbar::restoreDefaultItems()
{
    if (!m_bPaletteRunning || m_pDelegate == nullptr)
        return false;
    const std::vector<std::string> defaults = m_pDelegate->toolbarDefaultItemIdentifiers(*this);
    // Items of the default set that are in already stay in (their views go on showing the same
    // model); the others leave, then the missing ones come, in the default order.
    for (int i = static_cast<int>(m_items.size()) - 1; i >= 0; --i)
    {
        const std::string& identifier = m_items[static_cast<size_t>(i)]->itemIdentifier();
        const auto kept = std::find(defaults.begin(), defaults.end(), identifier);
        // A spacer is surplus when the items up to and including it hold more of its kind than the
        // defaults do, so the later ones go and the earlier ones stay.
        const bool repeated =
            isSpacer(identifier) && std::count(defaults.begin(), defaults.end(), identifier) <
                                        std::count_if(
                                            m_items.begin(), m_items.begin() + i + 1,
                                            [&](const std::shared_ptr<ToolbarItem>& item)
                                            { return item->itemIdentifier() == identifier; });
        if (kept == defaults.end() || repeated)
            removeItemAtIndex(i);
    }
    for (size_t i = 0; i < defaults.size(); ++i)
    {
        const int at = static_cast<int>(i);
        ToolbarItem* there = itemAtIndex(at);
        if (there != nullptr && there->itemIdentifier() == defaults[i])
            continue;
        int held = -1;
        if (!isSpacer(defaults[i]))
            held = indexOfItemWithItemIdentifier(defaults[i]);
        else
            for (int j = at; j < static_cast<int>(m_items.size()) && held < 0; ++j)
                if (m_items[static_cast<size_t>(j)]->itemIdentifier() == defaults[i])
                    held = j;
        if (held >= 0)
            moveItem(held, at);
        else
            insertItemWithItemIdentifier(defaults[i], std::min(at, static_cast<int>(m_items.size())));
    }
    return true;
}

// To have the stored configuration read, turn this on before the toolbar fills. Turned on after
// that, it writes the present items over the stored ones.
void Toolbar::setAutosavesConfiguration(bool autosaves)
{
    m_bAutosaves = autosaves;
    saveConfiguration();
}

// Toolbars with the same identifier share one stored configuration.
std::string Toolbar::configurationKey() const
{
    return "NSToolbar Configuration " + m_identifier;
}

// Writes the form that parseConfiguration reads. A toolbar without items writes an empty list,
// which later restores as an empty toolbar and not as the default set.
std::string Toolbar::configurationText() const
{
    std::string text = "{";
    text += quoted(kShownKey) + " = " + (m_bVisible ? "1" : "0") + "; ";
    text += quoted(kIdentifiersKey) + " = (";
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        if (i != 0)
            text += ", ";
        text += quoted(m_items[i]->itemIdentifier());
    }
    return text + "); }";
}

// The output pointers may be null. False means the text does not read or has no identifier list.
// The visible flag is written only when the text holds a usable value, so the caller sets it
// beforehand. For ("A", "A", B) the result is A with two skipped: one repeated, one a bare word.
bool Toolbar::parseConfiguration(const std::string& text, std::vector<std::string>* identifiers,
                                 bool* visible, int* skipped)
{
    if (skipped != nullptr)
        *skipped = 0;
    PlistValue root;
    PlistReader reader(text);
    if (!reader.readDocument(&root) || root.kind != PlistValue::Dictionary)
        return false;
    const PlistValue* list = nullptr;
    const PlistValue* shown = nullptr;
    for (size_t i = 0; i < root.keys.size(); ++i)
    {
        if (root.keys[i] == kIdentifiersKey)
            list = &root.elements[i];
        else if (root.keys[i] == kShownKey)
            shown = &root.elements[i];
    }
    if (list == nullptr || list->kind != PlistValue::Array)
        return false;
    std::vector<std::string> taken;
    // A long stored list is read in time in proportion to it.
    std::unordered_set<std::string_view> seen;
    seen.reserve(list->elements.size());
    for (const PlistValue& element : list->elements)
    {
        // Spacers may stand more than once; any other item is in a toolbar once.
        if (element.kind != PlistValue::Text ||
            (!isSpacer(element.text) && !seen.insert(element.text).second))
        {
            if (skipped != nullptr)
                ++*skipped;
            continue;
        }
        // Copied, not moved: the views in the set point into the parsed texts and must stay valid
        // until the loop ends.
        taken.push_back(element.text);
    }
    if (identifiers != nullptr)
        *identifiers = std::move(taken);
    // The comparison is exact: 0, NO and false hide the toolbar, and any other text shows it.
    if (visible != nullptr && shown != nullptr &&
        (shown->kind == PlistValue::Text || shown->kind == PlistValue::Word))
        *visible = shown->text != "0" && shown->text != "NO" && shown->text != "false";
    return true;
}

void Toolbar::fillIfReady()
{
    if (m_bFilled || m_pDelegate == nullptr || m_pWindow == nullptr)
        return;
    // Set before the delegate is called, so that a call from it that leads back here does not fill
    // the toolbar twice.
    m_bFilled = true;
    std::vector<std::string> identifiers = m_pDelegate->toolbarDefaultItemIdentifiers(*this);
    bool restoring = false;
    int skipped = 0;
    if (m_bAutosaves)
    {
        if (const std::optional<std::string> stored =
                UserDefaults::standard().stringForKey(configurationKey()))
        {
            std::vector<std::string> restored;
            // Starts from the present visibility, which stays in force when the stored text does
            // not mention it.
            bool visible = m_bVisible;
            // Items the user could not add may be restored: whatever the delegate makes an item for
            // comes back; the rest is skipped below.
            if (parseConfiguration(*stored, &restored, &visible, &skipped))
            {
                identifiers = std::move(restored);
                m_bVisible = visible;
                restoring = true;
            }
            else
            {
                logLine("Toolbar \"" + m_identifier +
                        "\": the stored configuration does not read; the default items are used");
            }
        }
    }
    for (const std::string& identifier : identifiers)
    {
        std::shared_ptr<ToolbarItem> item = makeItem(identifier, true);
        // Failures are counted just for a restored list. For stored "A", "A", "X" with no item
        // made for X, parsing skips one and this loop another, so the log speaks of 2 entries.
        if (item != nullptr && item->m_pToolbar == nullptr)
            insertMadeItem(item, static_cast<int>(m_items.size()));
        else if (restoring)
            ++skipped;
    }
    if (skipped > 0)
        logLine("Toolbar \"" + m_identifier + "\": the stored configuration named " +
                std::to_string(skipped) + (skipped == 1 ? " entry" : " entries") +
                " unknown, repeated or not a name; left out");
    tellPeer(true);
}

// Before the fill the list is not complete yet, and saving then would overwrite the stored
// configuration that the fill is about to read.
void Toolbar::saveConfiguration() const
{
    if (!m_bAutosaves || !m_bFilled)
        return;
    UserDefaults::standard().setString(configurationKey(), configurationText());
}

// Silent unless the window also names this toolbar as its own, which is not the case while
// setToolbar is detaching the old one. True leads through the window, which reattaches the item
// views; false goes straight to the peer, if there is one.
void Toolbar::tellPeer(bool itemsChanged) const
{
    if (m_pWindow == nullptr || m_pWindow->toolbar() != this)
        return;
    if (itemsChanged)
        m_pWindow->toolbarItemsChanged();
    else if (m_pWindow->peer() != nullptr)
        m_pWindow->peer()->toolbarItemsUpdated();
}

// ---- the window's side

void Window::setToolbar(std::shared_ptr<Toolbar> toolbar)
{
    if (toolbar == m_toolbar)
        return;
    // A toolbar belongs to one window at a time, so it leaves the other one first. The parameter
    // is a shared pointer of its own and keeps the toolbar alive while that window lets go of it.
    if (toolbar != nullptr && toolbar->window() != nullptr && toolbar->window() != this)
        toolbar->window()->setToolbar(nullptr);
    detachToolbarViews();
    // Held until the function returns, so the old toolbar still exists when the peer is given the
    // new pointer.
    std::shared_ptr<Toolbar> old = std::move(m_toolbar);
    if (old != nullptr)
        old->attachToWindow(nullptr);
    m_toolbar = std::move(toolbar);
    if (m_peer)
        m_peer->setToolbar(m_toolbar.get());
    if (m_toolbar != nullptr)
    {
        // The member must be set before this call, or the fill's tellPeer would find another
        // toolbar in the window and do nothing. The explicit rebuild after it is for a toolbar
        // that was filled earlier, where attaching fills nothing.
        m_toolbar->attachToWindow(this);
        toolbarItemsChanged();
    }
}

// Undoes what toolbarItemsChanged set up, but only where it still holds: a view that has since
// moved into another view or window keeps its window, and a next responder other than this window
// stays.
void Window::detachToolbarViews()
{
    const std::vector<View*> views = std::move(m_toolbarViews);
    m_toolbarViews.clear();
    for (View* view : views)
    {
        if (view->window() == this && view->superview() == nullptr)
            view->setWindowOfTree(nullptr);
        if (view->nextResponder() == this)
            view->setNextResponder(nullptr);
    }
}

void Window::toolbarItemsChanged()
{
    // Takes each view once, and just those that are roots of their own: a view inside another
    // view, or the content view, already has its place in the window.
    std::vector<View*> shown;
    if (m_toolbar != nullptr)
        for (const std::shared_ptr<ToolbarItem>& item : m_toolbar->visibleItems())
            if (View* view = item->view(); view != nullptr && view->superview() == nullptr &&
                                           view != m_pContentView &&
                                           std::find(shown.begin(), shown.end(), view) == shown.end())
                shown.push_back(view);
    // The peer rebuilds its toolbar: the views' widgets go first and come back inside the new one.
    for (View* view : m_toolbarViews)
        view->dropPeers();
    // Views that stay are skipped in the loop below and keep their window; those no longer shown
    // are released under the same conditions as in detachToolbarViews.
    const std::vector<View*> before = std::move(m_toolbarViews);
    m_toolbarViews = shown;
    for (View* view : before)
    {
        if (std::find(shown.begin(), shown.end(), view) != shown.end())
            continue;
        if (view->window() == this && view->superview() == nullptr)
            view->setWindowOfTree(nullptr);
        if (view->nextResponder() == this)
            view->setNextResponder(nullptr);
    }
    if (m_peer)
        m_peer->toolbarChanged();
    for (View* view : shown)
    {
        // A clicked control becomes the first responder: the window's menu commands must still reach
        // the window and its controller behind it, as they do from the content view.
        if (view->nextResponder() == nullptr)
            view->setNextResponder(this);
        // A view that stayed already has this window, but its widgets were dropped above, so they
        // are made again here.
        if (view->window() != this)
            view->setWindowOfTree(this);
        else
            view->makePeers();
    }
}

// Takes mouse events for the item views listed in m_toolbarViews and ignores any other view. The
// view hit by the press is remembered and gets the drags and the release, even when the pointer
// has left it by then.
void Window::sendToolbarViewEvent(View* view, const Event& event)
{
    if (view == nullptr ||
        std::find(m_toolbarViews.begin(), m_toolbarViews.end(), view) == m_toolbarViews.end())
        return;
    switch (event.type())
    {
    case Event::Type::LeftMouseDown:
    case Event::Type::RightMouseDown:
    case Event::Type::OtherMouseDown:
    {
        View* hit = view->hitTest(event.locationInWindow());
        m_pMouseDownView = hit;
        if (hit == nullptr)
            return;
        if (event.type() == Event::Type::LeftMouseDown)
        {
            // The view becomes first responder before it handles the press, so its handler already
            // runs with the focus in place.
            if (hit->acceptsFirstResponder())
                makeFirstResponder(hit);
            hit->mouseDown(event);
        }
        else if (event.type() == Event::Type::RightMouseDown)
            hit->rightMouseDown(event);
        else
            hit->otherMouseDown(event);
        break;
    }
    case Event::Type::LeftMouseDragged:
        if (m_pMouseDownView != nullptr)
            m_pMouseDownView->mouseDragged(event);
        break;
    case Event::Type::LeftMouseUp:
    case Event::Type::RightMouseUp:
    case Event::Type::OtherMouseUp:
    {
        // The remembered view is cleared before its handler runs, so a press handled during that
        // call is not wiped out afterwards.
        View* target = m_pMouseDownView;
        m_pMouseDownView = nullptr;
        if (target == nullptr)
            return;
        if (event.type() == Event::Type::LeftMouseUp)
            target->mouseUp(event);
        else if (event.type() == Event::Type::RightMouseUp)
            target->rightMouseUp(event);
        else
            target->otherMouseUp(event);
        break;
    }
    default:
        break;
    }
}

} // namespace platform
