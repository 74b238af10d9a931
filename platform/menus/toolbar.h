// Window toolbars: a row of items made by the toolbar's delegate from item identifiers, in the order
// the user (or a stored configuration) chose. The state lives here; a window with a display shows it
// through its peer, which hands a click on an item back as the item's action. Items with an action are
// enabled by asking their target, or the responder chain from the toolbar's window, to validate them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/string.h"

namespace platform
{

class Image;
class MenuItem;
class Responder;
class Toolbar;
class View;
class Window;

// The items every toolbar knows without asking its delegate.
inline constexpr const char* kToolbarSeparatorItemIdentifier = "NSToolbarSeparatorItem";
inline constexpr const char* kToolbarSpaceItemIdentifier = "NSToolbarSpaceItem";
inline constexpr const char* kToolbarFlexibleSpaceItemIdentifier = "NSToolbarFlexibleSpaceItem";
inline constexpr const char* kToolbarPrintItemIdentifier = "NSToolbarPrintItem";
inline constexpr const char* kToolbarShowColorsItemIdentifier = "NSToolbarShowColorsItem";
inline constexpr const char* kToolbarCustomizeToolbarItemIdentifier = "NSToolbarCustomizeToolbarItem";

// The key of the item (a ToolbarItem*) in the user information of notification::kToolbarWillAddItem
// and notification::kToolbarDidRemoveItem.
inline constexpr const char* kToolbarItemKey = "item";

// Display modes; a toolbar on Linux shows icons only, whatever mode is asked.
enum ToolbarDisplayMode
{
    kToolbarDisplayModeDefault = 0,
    kToolbarDisplayModeIconAndLabel = 1,
    kToolbarDisplayModeIconOnly = 2,
    kToolbarDisplayModeLabelOnly = 3,
};

// Which items stay when the toolbar is too narrow for all: the higher, the longer kept.
enum ToolbarItemVisibilityPriority
{
    kToolbarItemVisibilityPriorityStandard = 0,
    kToolbarItemVisibilityPriorityLow = -1000,
    kToolbarItemVisibilityPriorityHigh = 1000,
    kToolbarItemVisibilityPriorityUser = 2000,
};

class ToolbarItem
{
public:
    explicit ToolbarItem(const std::string& itemIdentifier);
    virtual ~ToolbarItem();
    ToolbarItem(const ToolbarItem&) = delete;
    ToolbarItem& operator=(const ToolbarItem&) = delete;

    const std::string& itemIdentifier() const { return m_identifier; }
    // The toolbar that holds the item; null while it is in none.
    Toolbar* toolbar() const { return m_pToolbar; }

    const String& label() const { return m_label; }
    void setLabel(const String& label);
    const String& paletteLabel() const { return m_paletteLabel; }
    void setPaletteLabel(const String& label) { m_paletteLabel = label; }
    const String& toolTip() const { return m_toolTip; }
    void setToolTip(const String& tip);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // The item's own tag: an action method asks its sender this whether it is a control or an item.
    int tagOfSelectedItem() const { return m_tag; }

    // The selector text; empty for none.
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action);
    // Null sends the action along the responder chain of the toolbar's window.
    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }

    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    // The image registered or found in the bundle under the name, shown at the size; false (the image
    // unchanged) when there is none by that name.
    bool setImageNamed(const std::string& name, Size size);
    // The name the image was set by (empty when set otherwise or not at all).
    const std::string& imageName() const { return m_imageName; }

    // A view shown in place of the image; the item does not own it.
    View* view() const { return m_pView; }
    void setView(View* view);
    Size minSize() const { return m_minSize; }
    void setMinSize(Size size) { m_minSize = size; }
    Size maxSize() const { return m_maxSize; }
    void setMaxSize(Size size) { m_maxSize = size; }

    // What the item is when shown as text (an overflow menu); null: a plain item of its label and action.
    const std::shared_ptr<MenuItem>& menuFormRepresentation() const { return m_menuForm; }
    void setMenuFormRepresentation(std::shared_ptr<MenuItem> item) { m_menuForm = std::move(item); }

    int visibilityPriority() const { return m_visibilityPriority; }
    void setVisibilityPriority(int priority) { m_visibilityPriority = priority; }

    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled);
    // Whether the toolbar's validation pass validates the item (items with a view are left alone).
    bool autovalidates() const { return m_bAutovalidates; }
    void setAutovalidates(bool flag) { m_bAutovalidates = flag; }
    // An item with an action is enabled when its target (or the first responder along the toolbar's
    // window's chain that takes the action) exists and lets it through validateToolbarItem. Items
    // without an action and items with a view keep their state.
    virtual void validate();

    // Sends the action with the item as sender, when it is enabled; false otherwise or when nobody
    // takes it. A click on the item in the window does this.
    bool performAction();

private:
    friend class Toolbar;
    void changed();

    std::string m_identifier;
    Toolbar* m_pToolbar = nullptr;
    String m_label;
    String m_paletteLabel;
    String m_toolTip;
    int m_tag = 0;
    std::string m_action;
    Responder* m_pTarget = nullptr;
    std::shared_ptr<Image> m_image;
    std::string m_imageName;
    View* m_pView = nullptr;
    Size m_minSize;
    Size m_maxSize;
    std::shared_ptr<MenuItem> m_menuForm;
    int m_visibilityPriority = kToolbarItemVisibilityPriorityStandard;
    bool m_bEnabled = true;
    bool m_bAutovalidates = true;
};

// What a toolbar asks its delegate. The identifier lists are in the order they are offered.
class ToolbarDelegate
{
public:
    virtual ~ToolbarDelegate() = default;
    // The item for the identifier, or null when the delegate knows none by it. The standard
    // identifiers are never asked for: the toolbar makes those itself.
    virtual std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar& toolbar,
                                                                      const std::string& identifier,
                                                                      bool willBeInsertedIntoToolbar) = 0;
    // What the user may add; a stored configuration takes only these.
    virtual std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar& toolbar) = 0;
    // The items of a toolbar with no stored configuration.
    virtual std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar& toolbar) = 0;
    // Which items show as selected when the toolbar's selected identifier names them; none by default.
    virtual std::vector<std::string> toolbarSelectableItemIdentifiers(Toolbar& toolbar) { return {}; }
    // Told, as the notifications are posted, that an item enters or leaves the toolbar.
    virtual void toolbarWillAddItem(Toolbar& toolbar, ToolbarItem& item) {}
    virtual void toolbarDidRemoveItem(Toolbar& toolbar, ToolbarItem& item) {}
};

class Toolbar
{
public:
    explicit Toolbar(const std::string& identifier);
    // The items leave without notifications; the window lets go of the toolbar first.
    ~Toolbar();
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    const std::string& identifier() const { return m_identifier; }

    // The delegate is not owned. The items are filled (from the stored configuration when the toolbar
    // autosaves one, else the delegate's defaults) once the toolbar has a delegate and a window.
    ToolbarDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(ToolbarDelegate* delegate);
    // The window that shows the toolbar; null while it is in none (Window::setToolbar sets it).
    Window* window() const { return m_pWindow; }

    // The items in order.
    const std::vector<std::shared_ptr<ToolbarItem>>& items() const { return m_items; }
    // The items the window shows now (the toolbar shows them all while it is visible, none when hidden).
    std::vector<std::shared_ptr<ToolbarItem>> visibleItems() const;
    // Null outside 0 .. count - 1.
    ToolbarItem* itemAtIndex(int index) const;
    // -1 when no item has the identifier.
    int indexOfItemWithItemIdentifier(const std::string& identifier) const;

    // Makes the item (a standard one, or the delegate's) and inserts it; false when the index lies
    // outside 0 .. count, there is no delegate, the delegate makes none, or the item is already in
    // this toolbar or another. Delegates and observers hear toolbarWillAddItem first.
    bool insertItemWithItemIdentifier(const std::string& identifier, int index);
    // Delegates and observers hear toolbarDidRemoveItem after; nothing outside 0 .. count - 1.
    void removeItemAtIndex(int index);

    // The identifier of the item shown as selected (empty: none). Only identifiers the delegate names
    // selectable show as selected.
    const std::string& selectedItemIdentifier() const { return m_selected; }
    void setSelectedItemIdentifier(const std::string& identifier);
    // Whether the item shows as selected now.
    bool isItemSelected(const ToolbarItem& item) const;

    // Validates every visible item (the window does this as it updates, and before it shows).
    void validateVisibleItems();

    bool isVisible() const { return m_bVisible; }
    void setVisible(bool visible);
    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);

    // ---- customisation
    bool allowsUserCustomization() const { return m_bAllowsCustomization; }
    void setAllowsUserCustomization(bool allows) { m_bAllowsCustomization = allows; }
    // The user's palette: it offers the delegate's allowed identifiers to add. Nothing unless the
    // toolbar allows customisation and has a delegate.
    void runCustomizationPalette(void* sender);
    bool customizationPaletteIsRunning() const { return m_bPaletteRunning; }
    // The palette closes (the user is done, or the window goes).
    void endCustomizationPalette();
    // What the running palette offers, in the delegate's order; empty while none runs.
    std::vector<std::string> customizationPaletteItemIdentifiers() const;
    // The item the palette shows for an identifier (its image and label): the one the toolbar holds,
    // else one made without inserting it; null when nobody makes one.
    std::shared_ptr<ToolbarItem> customizationPaletteItem(const std::string& identifier);
    // The user takes an item from the running palette: it goes to the end of the toolbar. False when no
    // palette runs, the palette does not offer it, or the toolbar holds it already (spacers excepted).
    bool addItemFromCustomizationPalette(const std::string& identifier);
    // The user drops an item from the running palette at the index (0 .. count): a new one goes in
    // there; one the toolbar holds already (spacers excepted) moves there, the index counting the
    // other items only. False as above, or for an index outside 0 .. count.
    bool dropItemFromCustomizationPalette(const std::string& identifier, int index);
    // The user drags an item along the toolbar: the item at from ends up at index to, the others
    // keeping their order; it neither leaves nor enters the toolbar. False for an index outside
    // 0 .. count - 1.
    bool moveItem(int from, int to);
    // The user drops the palette's default set on the toolbar: the items become the delegate's
    // defaults, each leaving or entering with its notification. Only while the palette runs.
    bool restoreDefaultItems();
    // The default set the palette offers as one group; empty while none runs.
    std::vector<std::string> customizationPaletteDefaultItemIdentifiers() const;

    // ---- configuration: the identifiers in order and whether the toolbar shows, kept in the user
    // defaults under configurationKey(). A stored configuration skips identifiers nobody makes an item
    // for, repeated and non-text ones; one that does not read leaves the defaults in place. Either
    // is said in one log line.
    bool autosavesConfiguration() const { return m_bAutosaves; }
    // Turning it on saves the configuration now (when the toolbar has its items).
    void setAutosavesConfiguration(bool autosaves);
    // "NSToolbar Configuration <identifier>".
    std::string configurationKey() const;
    // The configuration as the text stored in the defaults.
    std::string configurationText() const;
    // The text identifiers a stored text names, in order, each once (spacers aside); false when the
    // text does not read as a configuration. Visible is untouched when the text does not say; skipped
    // counts the entries left out (repeated or not text).
    static bool parseConfiguration(const std::string& text, std::vector<std::string>* identifiers,
                                   bool* visible, int* skipped = nullptr);

    // ---- what the window tells the toolbar
    void attachToWindow(Window* window);

private:
    friend class ToolbarItem;
    // The first fill, once a delegate and a window are there.
    void fillIfReady();
    std::shared_ptr<ToolbarItem> makeItem(const std::string& identifier, bool willBeInserted);
    void insertMadeItem(const std::shared_ptr<ToolbarItem>& item, int index);
    void saveConfiguration() const;
    // The window shows the toolbar anew: its items (and their views) when they changed, else only
    // their states.
    void tellPeer(bool itemsChanged) const;

    std::string m_identifier;
    ToolbarDelegate* m_pDelegate = nullptr;
    Window* m_pWindow = nullptr;
    std::vector<std::shared_ptr<ToolbarItem>> m_items;
    std::string m_selected;
    int m_displayMode = kToolbarDisplayModeIconOnly;
    bool m_bVisible = true;
    bool m_bAllowsCustomization = false;
    bool m_bAutosaves = false;
    bool m_bPaletteRunning = false;
    bool m_bFilled = false;
};

} // namespace platform

using NSToolbar = platform::Toolbar;
using NSToolbarItem = platform::ToolbarItem;
