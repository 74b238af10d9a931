/*
 * Puts a page of material swatches into the platform's colour panel: a pop-up picks a list, a grid
 * shows its colours, and sheets ask for names, texture sizes and confirmations. The panel's first
 * request for the view builds the page, hands its controls to the picker and wakes it, which loads
 * the material libraries and fills the pop-up. From then on the list shown by the grid is the
 * current list, and commands work on it. Edits stay in memory until the grid switches lists
 * through the pop-up or history, a new list is added, or the application ends. Controls reach the
 * picker through selectors looked up in one action table, and a sheet reports back with the tag of
 * the button that closed it.
 */
#include "app/colors/korvantacolorpicker.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/colors/colorbrowsermatrix.h"
#include "app/colors/coloreditor.h"
#include "app/colors/colorsinmodellist.h"
#include "app/colors/korvantacolorlist.h"
#include "app/common/korvantacolor.h"
#include "app/common/kvrlengthformatter.h"
#include "app/common/materialutils.h"
#include "app/common/startuphooks.h"
#include "app/documents/documentcontroller.h"
#include "appkit/nib.h"
#include "image/fileimage.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/colors/colorpanel.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/screen.h"
#include "platform/views/scrollview.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"

namespace
{

// Set on the first attempt to initialise a picker and not reset afterwards, even if the platform's
// part of that initialisation fails; isLoaded() reports it.
bool s_bLoaded = false;

// Looks the text up in the main bundle, so the result depends on the user's language.
// endBulkMaterialUpdate() compares a list's name with such a text, which ties that name to the
// same key.
std::string PickerText(const char16_t* key)
{
    return platform::Bundle::main().localizedString(platform::String(key)).utf8();
}

platform::String ToString(const std::string& utf8)
{
    return platform::String::fromUTF8(utf8);
}

// The swatch's key in the list; empty for a cell without one.
std::string KeyOf(const ColorCell& cell)
{
    return cell.representedObject().value_or(std::string());
}

// The cast is unchecked, because the represented object carries no list type of its own. Pass
// items of the list pop-up, where initColorListPopup() stores a list in each item; an item without
// an object gives null.
platform::ColorListRef ListOfItem(const platform::MenuItem* item)
{
    if (item == nullptr)
        return nullptr;
    return std::static_pointer_cast<platform::ColorList>(item->representedObject());
}

// A list is written as a folder of that name in the user's "Materials" folder: a name must stay one
// visible folder name there.
bool IsUsableListName(const std::string& name)
{
    // "Brick" passes; "", ".Brick" and "a/b" are refused. An embedded zero character is refused as
    // well, since a path handed on as a C string would end there and name another folder.
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// ---- the nib

platform::Button* AddButton(platform::View& parent, platform::Rect frame, const std::string& title,
                            const char* action, int tag, platform::Responder* target)
{
    // The parent takes ownership of the button through addSubview(), and the returned pointer is a
    // plain reference that lives as long as the parent's view tree. The same holds for the fields
    // made by AddField().
    auto button = std::make_unique<platform::Button>(frame);
    button->setTitle(title);
    button->setAction(action);
    button->setTag(tag);
    button->setTarget(target);
    return static_cast<platform::Button*>(parent.addSubview(std::move(button)));
}

// A field that cannot be edited also draws no background, so the same helper makes both the labels
// and the input boxes.
platform::TextField* AddField(platform::View& parent, platform::Rect frame, const std::string& text,
                              bool editable)
{
    auto field = std::make_unique<platform::TextField>(frame);
    field->setStringValue(ToString(text));
    field->setEditable(editable);
    field->setDrawsBackground(editable);
    return static_cast<platform::TextField*>(parent.addSubview(std::move(field)));
}

std::unique_ptr<platform::Window> MakeSheet(platform::Size size)
{
    return std::make_unique<platform::Window>(platform::Rect{0, 0, size.width, size.height},
                                              platform::kTitledWindowMask | platform::kDocModalWindowMask);
}

// Cancel (tag 0) and the confirming button (tag 1) at the bottom right of a sheet.
void AddSheetButtons(platform::Window& sheet, const std::string& confirm, platform::Responder* target)
{
    // The places are counted from the right edge. In a sheet 320 wide, Cancel spans 124 to 212 and
    // the confirming button 220 to 308, leaving a gap of 8 between them and a margin of 12.
    platform::View& content = *sheet.contentView();
    const double width = sheet.frame().width;
    // The tags are the protocol between a sheet and its completion: onOKOrCancel() passes the tag
    // on as the return code, and the completions act on 1. Changing a tag here changes what they
    // take for consent.
    AddButton(content, {width - 196, 12, 88, 24}, PickerText(u"Cancel"), selector::kOnOKOrCancel, 0, target);
    AddButton(content, {width - 100, 12, 88, 24}, confirm, selector::kOnOKOrCancel, 1, target);
}

// The tag is what validateMenuItem() switches on to decide whether the command is enabled, so an
// item with a condition must carry the constant that stands for it.
std::shared_ptr<platform::MenuItem> AddMenuItem(platform::Menu& menu, const char16_t* title,
                                                const char* action, int tag, platform::Responder* target)
{
    auto item = menu.addItemWithTitle(platform::String(title), action, platform::String());
    item->setTag(tag);
    item->setTarget(target);
    return item;
}

// Fills the part shared by the two context menus of the grid, the one for a swatch and the one for
// no selection. It is called once per menu, so each menu gets items of its own.
void AddListCommands(platform::Menu& menu, platform::Responder* target)
{
    AddMenuItem(menu, u"New Texture\u2026", selector::kOnNewTexture, KorvantaColorPicker::kAddColorTag,
                target);
    menu.addItem(platform::MenuItem::separatorItem());
    AddMenuItem(menu, u"New List\u2026", selector::kOnNewList, 0, target);
    AddMenuItem(menu, u"Duplicate List\u2026", selector::kOnDuplicateList, 0, target);
    AddMenuItem(menu, u"Delete List\u2026", selector::kOnDeleteList, KorvantaColorPicker::kRemoveListTag,
                target);
    AddMenuItem(menu, u"Purge Unused Materials", selector::kOnPurgeUnused,
                KorvantaColorPicker::kPurgeUnusedTag, target);
    menu.addItem(platform::MenuItem::separatorItem());
    AddMenuItem(menu, u"Show Colors In Model", selector::kOnShowColorsInModel, 0, target);
}

// Stands in for a stored nib: it is registered under the picker's nib name and builds the whole
// page in code. An owner that is not a KorvantaColorPicker is refused before anything is made.
bool BuildPickerPanel(platform::Object& owner)
{
    auto* pPicker = dynamic_cast<KorvantaColorPicker*>(&owner);
    if (pPicker == nullptr)
        return false;
    // Outlets owns the page, the sheets and the options view; its other pointers refer to controls
    // inside those views and are valid for as long as the owning views are.
    KorvantaColorPicker::Outlets outlets;

    // The page: history buttons and the pop-up of lists above the grid of swatches.
    outlets.customView = std::make_unique<platform::View>(platform::Rect{0, 0, 240, 300});
    // The panel takes the page's size; the page does not follow the panel's box.
    platform::View& page = *outlets.customView;
    // The vertical axis points up, so 270 in a page 300 high is near the top. The flexible lower
    // margin keeps the row there when the page grows, while the grid below takes up the added
    // height.
    outlets.backButton = AddButton(page, {8, 270, 26, 22}, "<", selector::kOnPreviousPalette, 0, pPicker);
    outlets.backButton->setAutoresizingMask(platform::kViewMinYMargin);
    outlets.forwardButton = AddButton(page, {36, 270, 26, 22}, ">", selector::kOnNextPalette, 0, pPicker);
    outlets.forwardButton->setAutoresizingMask(platform::kViewMinYMargin);
    auto popUp = std::make_unique<platform::PopUpButton>(platform::Rect{68, 270, 164, 22});
    popUp->setAction(selector::kSelectColorList);
    popUp->setTarget(pPicker);
    popUp->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewMinYMargin);
    outlets.colorListPopUp = static_cast<platform::PopUpButton*>(page.addSubview(std::move(popUp)));

    // The grid scrolls in a view of its own, whose width decides the number of columns.
    auto scroll = std::make_unique<platform::ScrollView>(platform::Rect{8, 8, 224, 256});
    scroll->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewHeightSizable);
    scroll->setLineScroll(32);
    auto* pScroll = static_cast<platform::ScrollView*>(page.addSubview(std::move(scroll)));
    // The grid starts at the visible size of the scroll view rather than its frame of 224 by 256,
    // so it matches the area left to the content.
    const platform::Size shown = pScroll->contentSize();
    auto grid = std::make_unique<ColorBrowserMatrix>(platform::Rect{0, 0, shown.width, shown.height});
    grid->setCellSize({32, 32});
    grid->setIntercellSpacing({0, 0});
    // The target must be set with the action: a click on a swatch then arrives at colorPicked(),
    // and as delegate the picker is also told of files dropped on the grid.
    grid->setTarget(pPicker);
    grid->setAction(selector::kColorPicked);
    grid->setDelegate(pPicker);
    auto cellMenu = platform::Menu::create();
    AddMenuItem(*cellMenu, u"Edit Color\u2026", selector::kEditCellProperties,
                KorvantaColorPicker::kEditColorTag, pPicker);
    AddMenuItem(*cellMenu, u"Rename Color\u2026", selector::kRenameSelectedColor,
                KorvantaColorPicker::kEditColorTag, pPicker);
    AddMenuItem(*cellMenu, u"Duplicate Color\u2026", selector::kOnDuplicateColor,
                KorvantaColorPicker::kDuplicateColorTag, pPicker);
    AddMenuItem(*cellMenu, u"Delete Color", selector::kDeleteSelectedColor,
                KorvantaColorPicker::kRemoveColorTag, pPicker);
    cellMenu->addItem(platform::MenuItem::separatorItem());
    AddListCommands(*cellMenu, pPicker);
    grid->setMenu(cellMenu);
    auto noSelectionMenu = platform::Menu::create();
    AddListCommands(*noSelectionMenu, pPicker);
    grid->setNoSelectionMenu(noSelectionMenu);
    outlets.colorCells = static_cast<ColorBrowserMatrix*>(pScroll->setDocumentView(std::move(grid)));

    // The name sheet, for list and colour names.
    outlets.nameSheet = MakeSheet({320, 110});
    platform::View& nameContent = *outlets.nameSheet->contentView();
    outlets.nameLabel = AddField(nameContent, {20, 78, 280, 17}, PickerText(u"List Name"), false);
    outlets.nameField = AddField(nameContent, {20, 48, 280, 22}, "", true);
    AddSheetButtons(*outlets.nameSheet, PickerText(u"OK"), pPicker);

    // The confirmations before a list, or a colour the model uses, is deleted.
    outlets.removeConfirmationSheet = MakeSheet({360, 100});
    AddField(*outlets.removeConfirmationSheet->contentView(), {20, 50, 320, 34},
             PickerText(u"Delete this list and its material files?"), false);
    AddSheetButtons(*outlets.removeConfirmationSheet, PickerText(u"Delete"), pPicker);
    outlets.removeColorConfirmationSheet = MakeSheet({360, 100});
    AddField(*outlets.removeColorConfirmationSheet->contentView(), {20, 50, 320, 34},
             PickerText(u"The model uses this material. Delete it from the model?"), false);
    AddSheetButtons(*outlets.removeColorConfirmationSheet, PickerText(u"Delete"), pPicker);

    // The texture sheet: name, size of one repetition and the aspect-ratio lock.
    outlets.texturePropertiesSheet = MakeSheet({320, 170});
    platform::View& textureContent = *outlets.texturePropertiesSheet->contentView();
    AddField(textureContent, {20, 132, 70, 17}, PickerText(u"Name:"), false);
    outlets.textureNameField = AddField(textureContent, {96, 128, 204, 22}, "", true);
    AddField(textureContent, {20, 102, 70, 17}, PickerText(u"Width:"), false);
    outlets.textureWidthField = AddField(textureContent, {96, 98, 120, 22}, "", true);
    // The two size fields report their changes so that the other one can follow while the aspect
    // ratio is locked.
    outlets.textureWidthField->setAction(selector::kOnWidthChanged);
    outlets.textureWidthField->setTarget(pPicker);
    AddField(textureContent, {20, 72, 70, 17}, PickerText(u"Height:"), false);
    outlets.textureHeightField = AddField(textureContent, {96, 68, 120, 22}, "", true);
    outlets.textureHeightField->setAction(selector::kOnHeightChanged);
    outlets.textureHeightField->setTarget(pPicker);
    // The switch has no action and no target: its state is read by aspectRatioLocked() at the
    // moment a size field changes, so toggling it alone leaves both sizes as they are.
    outlets.textureAspectRatioLockedButton =
        AddButton(textureContent, {96, 44, 204, 18}, PickerText(u"Lock Aspect Ratio"), "", 0, nullptr);
    outlets.textureAspectRatioLockedButton->setButtonType(platform::kSwitchButton);
    outlets.textureAspectRatioLockedButton->setState(platform::kOnState);
    AddSheetButtons(*outlets.texturePropertiesSheet, PickerText(u"OK"), pPicker);

    // The size fields of a new texture's options.
    outlets.newTextureOptionsView = std::make_unique<platform::View>(platform::Rect{0, 0, 240, 60});
    platform::View& options = *outlets.newTextureOptionsView;
    AddField(options, {8, 34, 60, 17}, PickerText(u"Width:"), false);
    outlets.newTextureWidth = AddField(options, {72, 30, 120, 22}, "", true);
    AddField(options, {8, 6, 60, 17}, PickerText(u"Height:"), false);
    outlets.newTextureHeight = AddField(options, {72, 2, 120, 22}, "", true);

    // The grid's pointer is taken first because the next line moves the outlets into the picker.
    // The picker wakes last: its awakeFromNib() uses the outlets and gives lists to the grid.
    ColorBrowserMatrix* pGrid = outlets.colorCells;
    pPicker->setOutlets(std::move(outlets));
    pGrid->awakeFromNib();
    pPicker->awakeFromNib();
    return true;
}

} // namespace

// ---- the colour panel's questions

KorvantaColorPicker::KorvantaColorPicker() = default;

KorvantaColorPicker::~KorvantaColorPicker()
{
    // The observers and the pending timer hold a bare pointer to this picker, so both must be gone
    // before its memory is. The observer is identified by the same pointer that awakeFromNib()
    // registered.
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    if (m_pendingTexture != 0)
        platform::RunLoop::main().cancelTimer(m_pendingTexture);
    // The panel shows the page until its pickers go; it must not keep a view this picker frees.
    if (platform::ColorPanel* pPanel = colorPanel();
        pPanel != nullptr && m_outlets.customView != nullptr && pPanel->accessoryView() != nullptr &&
        pPanel->accessoryView()->isDescendantOf(m_outlets.customView.get()))
        pPanel->setAccessoryView(nullptr);
}

bool KorvantaColorPicker::isLoaded()
{
    return s_bLoaded;
}

// Resets the lists, the history and the bulk counter, so a picker that is initialised again does
// not keep entries from before. The lists come back through attachColorList().
bool KorvantaColorPicker::initWithPickerMask(unsigned mask, platform::ColorPanel* panel)
{
    s_bLoaded = true;
    if (!platform::ColorPicker::initWithPickerMask(mask, panel))
        return false;
    m_attachedLists.clear();
    m_bLoadingMaterialLibraries = false;
    m_inBulkUpdate = 0;
    m_previousLists.clear();
    m_nextLists.clear();
    return true;
}

std::shared_ptr<platform::Image> KorvantaColorPicker::provideNewButtonImage()
{
    return platform::Image::imageNamed("KorvantaColorPicker");
}

void KorvantaColorPicker::insertNewButtonImage(const std::shared_ptr<platform::Image>& image,
                                               platform::ButtonCell& cell, platform::View* controlView)
{
    // A tool tip belongs to one cell of the panel's row of picker buttons, which is possible when
    // the control is a matrix; with another kind of control the button is inserted without one.
    if (auto* pMatrix = dynamic_cast<platform::Matrix*>(controlView))
        pMatrix->setToolTip(ToString(PickerText(u"Texture Palettes")), &cell);
    platform::ColorPicker::insertNewButtonImage(image, cell, controlView);
}

platform::View* KorvantaColorPicker::provideNewView(bool initialRequest)
{
    // The nib is loaded on an initial request while there is no page yet. Loading fills m_outlets
    // through setOutlets() before it returns, so the view can be handed out right below; after a
    // failure the result is null.
    if (initialRequest && m_outlets.customView == nullptr && !appkit::loadNibNamed(kNibName, *this))
        std::cout << "Cannot load KorvantaColorPickerPanel.nib\n";
    return m_outlets.customView.get();
}

void KorvantaColorPicker::setOutlets(Outlets outlets)
{
    m_outlets = std::move(outlets);
}

// Runs once the outlets are set. The order matters: the lists are attached first, then the pop-up
// is built from them, then the observers are registered, and last the model's list is asked to
// fill itself.
void KorvantaColorPicker::awakeFromNib()
{
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    m_newTextureAspectRatio = 1.0;
    // While this flag is set, attachColorList() collects lists without rebuilding the pop-up. With
    // ten libraries the pop-up is thus built once, by the call after the loop of attachments,
    // instead of ten times more.
    m_bLoadingMaterialLibraries = true;
    if (colorPanel() != nullptr)
        if (const auto& inModel = ColorListManager::sharedColorsInModel())
            colorPanel()->attachColorList(inModel);
    KorvantaColorList::loadMaterialLibraries();
    m_inBulkUpdate = 0;
    m_bLoadingMaterialLibraries = false;
    initColorListPopup(nullptr);
    if (pGrid != nullptr)
    {
        pGrid->setTarget(this);
        pGrid->setDoubleAction(selector::kEditCellProperties);
    }
    // The size fields share one length formatter, so text typed there is read and shown as a
    // length; the code elsewhere works with the fields' float values.
    const std::shared_ptr<KvrLengthFormatter> formatter = KvrLengthFormatter::formatter();
    for (platform::TextField* pField : {m_outlets.textureWidthField, m_outlets.textureHeightField,
                                        m_outlets.newTextureWidth, m_outlets.newTextureHeight})
        if (pField != nullptr)
            pField->setFormatter(formatter);

    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    const void* observer = static_cast<const void*>(this);
    // Waking a second time must not register again, or one notification would run its handler
    // twice and count a bulk update double.
    if (!m_bObserving)
    {
        m_bObserving = true;
        center.addObserver(
            observer, [this](const platform::Notification&) { applicationWillTerminate(); },
            platform::notification::kApplicationWillTerminate);
        center.addObserver(
            observer,
            [this](const platform::Notification& notification) { onColorListChanged(notification); },
            platform::notification::kColorListDidChange);
        // Loading a model counts as a bulk update too: both notifications raise the same counter,
        // and their two counterparts below lower it.
        for (const char* name : {notification::kBeginBulkMaterialUpdate, notification::kWillLoadModel})
            center.addObserver(
                observer, [this](const platform::Notification&) { beginBulkMaterialUpdate(); }, name);
        for (const char* name : {notification::kEndBulkMaterialUpdate, notification::kDidLoadModel})
            center.addObserver(
                observer, [this](const platform::Notification&) { endBulkMaterialUpdate(); }, name);
    }
    // The manager fills the model's list from the active model.
    center.postNotificationName(notification::kModelChanged, &ColorListManager::sharedInstance());
    // The notification above may have changed the model's list, so a grid that already shows that
    // very list takes its cells from it again.
    if (pGrid != nullptr && pGrid->colorList() != nullptr &&
        pGrid->colorList() == ColorListManager::sharedColorsInModel())
    {
        pGrid->setCellsFromColorList();
        pGrid->setNeedsDisplay(true);
    }
}

// The panel's colour has changed, and the grid follows by selecting the matching swatch. With no
// match the selection is cleared, except while the editor works on a colour of the list shown.
void KorvantaColorPicker::setColor(const platform::ColorRef& color)
{
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    if (pGrid == nullptr)
        return;
    bool bMayClear = true;
    // While the editor changes a colour of this list the panel follows the edit: keep the swatch.
    if (ColorEditor::sharedEditorIsActive())
    {
        ColorEditor* pEditor = ColorEditor::sharedEditor();
        if (pGrid->colorList() != nullptr && pEditor->colorList() == pGrid->colorList())
        {
            pGrid->setNeedsDisplay(true);
            bMayClear = false;
        }
    }
    // If the selected swatch already has this colour it stays selected. A search could otherwise
    // move the selection to another swatch with an equal colour.
    const platform::ColorRef selected = pGrid->selectedColor();
    if (selected != nullptr && color != nullptr && selected->isEqualTo(color))
        return;
    // A null colour is treated like one that is not found: index -1, which clears the selection
    // when that is allowed.
    const int index = color != nullptr ? pGrid->selectCellWithColor(color) : -1;
    if (index < 0 && bMayClear)
        pGrid->deselectAllCells();
}

void KorvantaColorPicker::viewSizeChanged(platform::View*)
{
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    // Rebuilding the cells is needed only when the new width changes the number of columns; other
    // size changes leave the grid's cells as they are.
    if (pGrid != nullptr && pGrid->numberOfColumns() != pGrid->bestNumberOfColumns())
        pGrid->setNeedToCreateCells(true);
}

void KorvantaColorPicker::attachColorList(const platform::ColorListRef& list)
{
    if (list == nullptr)
        return;
    // Keeps a shared reference, so an attached list lives at least until it is detached.
    m_attachedLists.push_back(list);
    if (!m_bLoadingMaterialLibraries)
        initColorListPopup(nullptr);
}

void KorvantaColorPicker::detachColorList(const platform::ColorListRef& list)
{
    // Removes every entry for this list, compared by identity and not by name, then rebuilds the
    // pop-up. If the list was the selected one, initColorListPopup() falls back to the stored
    // default or the first item.
    m_attachedLists.erase(std::remove(m_attachedLists.begin(), m_attachedLists.end(), list),
                          m_attachedLists.end());
    initColorListPopup(nullptr);
}

// ---- lists and history

std::vector<platform::ColorListRef> KorvantaColorPicker::allColorLists() const
{
    // Joins the attached lists with the platform's own, leaving out the one named "System". The
    // attached ones go in first and the sort is stable, so where two names compare equal the
    // attached list stays ahead of the platform's.
    const std::vector<platform::ColorListRef> platformLists = platform::ColorList::availableColorLists();
    std::vector<platform::ColorListRef> lists;
    lists.reserve(platformLists.size() + m_attachedLists.size());
    lists.insert(lists.end(), m_attachedLists.begin(), m_attachedLists.end());
    for (const platform::ColorListRef& list : platformLists)
        if (list->name() != "System")
            lists.push_back(list);
    std::stable_sort(lists.begin(), lists.end(),
                     [](const platform::ColorListRef& a, const platform::ColorListRef& b)
                     { return a->compare(*b) < 0; });
    return lists;
}

// For display only: the pop-up's titles are translated, while the history, the stored default and
// the files use the list's own name. A search by title must therefore translate the name first.
std::string KorvantaColorPicker::translatedName(const std::string& name)
{
    return platform::Bundle::main().localizedString(ToString(name), platform::String(), "Material").utf8();
}

// Returns a reference into the grid, or to a static null when there is no grid. It follows the
// grid's change of list, so a caller that switches or deletes the list must take a copy first.
const platform::ColorListRef& KorvantaColorPicker::currentList() const
{
    static const platform::ColorListRef none;
    return m_outlets.colorCells != nullptr ? m_outlets.colorCells->colorList() : none;
}

std::string KorvantaColorPicker::currentListName() const
{
    const platform::ColorListRef& list = currentList();
    return list != nullptr ? list->name() : std::string();
}

// Rebuilds the pop-up and brings the grid in line with it. The choice is the list passed in, else
// the one selected before the rebuild, else the stored default, else the first item.
void KorvantaColorPicker::initColorListPopup(const platform::ColorListRef& list)
{
    platform::PopUpButton* pPopUp = m_outlets.colorListPopUp;
    if (pPopUp == nullptr)
        return;
    // Must be read before the items are removed. The shared reference also keeps the list alive
    // while its item is gone.
    platform::ColorListRef chosen = list != nullptr ? list : ListOfItem(pPopUp->selectedItem());
    pPopUp->removeAllItems();
    for (const platform::ColorListRef& each : allColorLists())
    {
        pPopUp->addItemWithTitle(ToString(translatedName(each->name())));
        pPopUp->itemAtIndex(pPopUp->numberOfItems() - 1)->setRepresentedObject(each);
    }
    int selected = -1;
    // Compares the lists themselves, since two lists can have the same title. The loop ends at the
    // first match or at once when nothing was chosen.
    for (int i = 0; chosen != nullptr && i < pPopUp->numberOfItems() && selected < 0; ++i)
        if (ListOfItem(pPopUp->itemAtIndex(i)) == chosen)
            selected = i;
    if (selected < 0)
    {
        const std::string name =
            platform::UserDefaults::standard().stringForKey(kDefaultColorListKey).value_or(std::string());
        if (!name.empty())
            selected = pPopUp->indexOfItemWithTitle(ToString(translatedName(name)));
    }
    // With nothing found, selected is still -1 and max() turns it into 0, the first item. The grid
    // is then given a new list only if it shows another one.
    pPopUp->selectItemAtIndex(std::max(selected, 0));
    const platform::ColorListRef shown = ListOfItem(pPopUp->selectedItem());
    if (m_outlets.colorCells != nullptr && shown != m_outlets.colorCells->colorList())
        m_outlets.colorCells->setColorList(shown);
}

// The action of the pop-up: the list being left goes into the history, and the buttons are then
// updated to match.
void KorvantaColorPicker::selectColorList(void*)
{
    selectColorList(m_outlets.colorListPopUp, true);
    enablePrevAndNext();
}

// Moves the grid to the list selected in the pop-up. With savePrevious the old list is recorded;
// the history buttons pass false because they move the entries themselves.
void KorvantaColorPicker::selectColorList(platform::PopUpButton* popUp, bool savePrevious)
{
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    platform::MenuItem* pItem = popUp != nullptr ? popUp->selectedItem() : nullptr;
    if (pItem != nullptr && pGrid != nullptr)
    {
        const platform::ColorListRef list = ListOfItem(pItem);
        if (list != nullptr)
        {
            // Choosing the list already shown changes nothing, so it must not add to the history
            // or write the list.
            if (list == pGrid->colorList())
                return;
            const platform::ColorListRef& current = pGrid->colorList();
            // Names are stored, not lists, and a name equal to the last entry is not added again.
            // A fresh choice also empties the forward history: after going back from C to B,
            // choosing A leaves nothing to go forward to.
            if (savePrevious && current != nullptr &&
                (m_previousLists.empty() || m_previousLists.back() != current->name()))
            {
                m_previousLists.push_back(current->name());
                m_nextLists.clear();
            }
            // Must come before setColorList(): it writes the list the grid shows, and one line
            // later that is the new list.
            saveModifiedColorList();
            pGrid->setColorList(list);
            storeDefaultListName(list->name());
        }
        pGrid->setNeedsDisplay(true);
    }
    // Choosing a list also ends any bulk update still counted, so later changes of the list
    // refresh the grid again.
    m_inBulkUpdate = 0;
}

// Finds the pop-up item by its translated title and selects it without recording history. False,
// with a beep and a log line, when the name is no longer there, for instance because the list was
// deleted.
bool KorvantaColorPicker::selectColorListNamed(const std::string& name)
{
    platform::PopUpButton* pPopUp = m_outlets.colorListPopUp;
    const int index = pPopUp != nullptr ? pPopUp->indexOfItemWithTitle(ToString(translatedName(name))) : -1;
    if (index < 0)
    {
        platform::beep();
        platform::logLine("color list named " + name + " was not found\n");
        return false;
    }
    saveModifiedColorList();
    pPopUp->selectItemAtIndex(index);
    selectColorList(pPopUp, false);
    return true;
}

void KorvantaColorPicker::enablePrevAndNext()
{
    if (m_outlets.backButton != nullptr)
        m_outlets.backButton->setEnabled(!m_previousLists.empty());
    if (m_outlets.forwardButton != nullptr)
        m_outlets.forwardButton->setEnabled(!m_nextLists.empty());
}

// Steps back: the current list moves to the forward history and the last name leaves the backward
// one. For a history of A, B with C shown, it shows B and leaves A behind and C ahead.
void KorvantaColorPicker::onPreviousPalette(void*)
{
    if (m_previousLists.empty())
        platform::beep();
    else
    {
        // A copy, because the selection below changes what currentList() refers to. The stacks are
        // altered only after the switch succeeded, so a failed one leaves the history as it was.
        const platform::ColorListRef current = currentList();
        const std::string previous = m_previousLists.back();
        if (selectColorListNamed(previous))
        {
            if (current != nullptr)
                m_nextLists.push_back(current->name());
            m_previousLists.pop_back();
        }
    }
    enablePrevAndNext();
}

void KorvantaColorPicker::onNextPalette(void*)
{
    // The mirror image of onPreviousPalette(): the list being left goes to the backward history
    // and the name reached leaves the forward one, again only when the switch worked.
    const platform::ColorListRef current = currentList();
    if (m_nextLists.empty())
        platform::beep();
    else if (selectColorListNamed(m_nextLists.back()))
    {
        if (current != nullptr)
            m_previousLists.push_back(current->name());
        m_nextLists.pop_back();
    }
    enablePrevAndNext();
}

void KorvantaColorPicker::onShowColorsInModel(void*)
{
    platform::PopUpButton* pPopUp = m_outlets.colorListPopUp;
    const auto& inModel = ColorListManager::sharedColorsInModel();
    if (pPopUp == nullptr || inModel == nullptr || currentList() == inModel)
        return;
    // Looks for the model's list by identity, since its title is translated and another list could
    // have the same one.
    for (int i = 0; i < pPopUp->numberOfItems(); ++i)
        if (ListOfItem(pPopUp->itemAtIndex(i)) == inModel)
        {
            pPopUp->selectItemAtIndex(i);
            selectColorList(pPopUp);
            return;
        }
}

// Writes the list shown if the grid has it marked as modified. The empty folder name stands for
// the list's own folder. False means nothing was written or the writing failed.
bool KorvantaColorPicker::saveModifiedColorList()
{
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    if (pGrid == nullptr || !pGrid->isModified() || pGrid->colorList() == nullptr)
        return false;
    return pGrid->colorList()->writeToFile("");
}

void KorvantaColorPicker::applicationWillTerminate()
{
    saveModifiedColorList();
}

void KorvantaColorPicker::storeDefaultListName(const std::string& name)
{
    platform::UserDefaults::standard().setString(kDefaultColorListKey, name);
}

// Puts a view, such as the colour editor, below the panel's content. A null view skips the size
// adjustment and is passed on to the panel.
void KorvantaColorPicker::addViewToColorPanel(platform::View* view)
{
    platform::ColorPanel* pPanel = colorPanel();
    if (pPanel == nullptr)
        return;
    const platform::Screen* pScreen = pPanel->screen();
    if (view != nullptr && pScreen != nullptr)
    {
        const platform::Rect panel = pPanel->frame();
        const platform::Rect screen = pScreen->visibleFrame();
        const double height = view->frame().height;
        // Makes room when panel and view together are higher than the screen. On a screen 800 high
        // starting at 0, a view of 200 and a panel of 700 do not fit: the panel becomes 600 high
        // and starts at 200.
        if (height + panel.height > screen.height)
            pPanel->setFrame({panel.x, screen.y + height, panel.width, screen.height - height}, false);
    }
    pPanel->setAccessoryView(view);
}

void KorvantaColorPicker::onColorListChanged(const platform::Notification& notification)
{
    // During a bulk update single changes are ignored, as one refresh follows at its end.
    // Otherwise the grid reloads only for the list it shows, recognised by the address the
    // notification carries.
    if (m_inBulkUpdate > 0)
        return;
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    if (pGrid != nullptr && pGrid->colorList() != nullptr &&
        notification.object == static_cast<const void*>(pGrid->colorList().get()))
        pGrid->setCellsFromColorList();
}

// Updates can nest, so they are counted: a material update within a model load takes the counter
// to 2, and the refresh waits until both have ended.
void KorvantaColorPicker::beginBulkMaterialUpdate()
{
    ++m_inBulkUpdate;
}

void KorvantaColorPicker::endBulkMaterialUpdate()
{
    // An end without a beginning takes the counter to -1, which is put back to 0 below; a negative
    // value would make the next beginning go uncounted.
    --m_inBulkUpdate;
    if (m_inBulkUpdate > 0)
        return;
    m_inBulkUpdate = 0;
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    if (pGrid != nullptr && pGrid->colorList() != nullptr &&
        pGrid->colorList()->name() == PickerText(u"Colors In Model"))
        pGrid->setCellsFromColorList();
}

// ---- picking and validation

ColorCell* KorvantaColorPicker::cellAtMouseDown() const
{
    // The swatch under the last mouse press, which need not be the selected one. The context menu
    // commands for renaming, duplicating and deleting use it; null means the press was not on a
    // swatch.
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    return pGrid != nullptr ? pGrid->colorCellAtPoint(pGrid->mouseDownPoint()) : nullptr;
}

void KorvantaColorPicker::colorPicked(void*)
{
    ColorCell* pCell = cellAtMouseDown();
    if (pCell == nullptr)
        return;
    // The current material data is cleared before the panel learns the new colour, so whatever
    // reacts to that colour finds the old data gone.
    ClearCurrentMaterialData();
    if (colorPanel() != nullptr)
        colorPanel()->setColor(pCell->color());
}

bool KorvantaColorPicker::validateMenuItem(platform::MenuItem& item)
{
    // Without a current list the menu items stay enabled. A list implies a grid, which is why
    // colorCells is used below without a check of its own.
    const platform::ColorListRef& list = currentList();
    if (list == nullptr)
        return true;
    const platform::ColorRef color = m_outlets.colorCells->selectedColor();
    switch (item.tag())
    {
    case kEditColorTag:
        return list->canEditColor(color);
    case kRemoveColorTag:
        return list->canRemoveColor(color);
    case kAddColorTag:
        return list->canAddColor();
    case kDuplicateColorTag:
        // Duplicating needs both a selected colour to copy and a list that takes new ones; a new
        // texture needs just the latter.
        return color != nullptr && list->canAddColor();
    case kRemoveListTag:
        return list->canRemoveList();
    case kPurgeUnusedTag:
        return list->canPurgeUnused();
    default:
        return true;
    }
}

// ---- commands

std::string KorvantaColorPicker::availableListName(const std::string& base)
{
    // Numbers a taken name starting from 2: if "My Textures" exists, "My Textures2" is tried, then
    // "My Textures3". The check looks at stored libraries, so a list that has not been written yet
    // does not count as taken.
    if (!KorvantaColorList::materialLibraryExists(base))
        return base;
    for (int i = 2; i <= 9999; ++i)
    {
        const std::string candidate = base + std::to_string(i);
        if (!KorvantaColorList::materialLibraryExists(candidate))
            return candidate;
    }
    return base;
}

// Gives the name a copy starts from, so that copies of copies do not pile up the word. With "copy"
// as the word, "Brick" gives "Brick copy", and both "Brick copy" and "Brick copy3" give "Brick
// copy".
std::string KorvantaColorPicker::duplicateBaseName(const std::string& name)
{
    const std::string word = PickerText(u"copy");
    const size_t found = name.find(word);
    if (found == std::string::npos)
        return name + " " + word;
    const size_t end = found + word.size();
    if (end >= name.size())
        return name;
    // One digit after the word numbers a copy: its copies count from the word again.
    const std::string rest = name.substr(end);
    // Anything longer than one digit counts as part of the name: "Brick copy12" gives "Brick
    // copy12 copy". The cast keeps isdigit() defined for bytes above 127, which occur in UTF-8.
    if (rest.size() == 1 && std::isdigit(static_cast<unsigned char>(rest[0])))
        return name.substr(0, end);
    return name + " " + word;
}

// Colour names must be unique within the list shown, so taken names get a number from 1: when
// "Brick copy" exists, the copy is called "Brick copy1". Unlike list names, the keys are compared
// exactly.
std::string KorvantaColorPicker::nameForDuplicateColor(const std::string& key) const
{
    const std::string base = duplicateBaseName(key);
    const platform::ColorListRef& list = currentList();
    if (list == nullptr)
        return base;
    const std::vector<std::string> keys = list->allKeys();
    auto taken = [&keys](const std::string& name)
    { return std::find(keys.begin(), keys.end(), name) != keys.end(); };
    std::string candidate = base;
    for (int i = 1; taken(candidate) && i <= 999; ++i)
        candidate = base + std::to_string(i);
    return candidate;
}

// Without a sheet or a panel nothing opens and the completion is not called, so a command must not
// rely on it to restore state.
void KorvantaColorPicker::beginSheet(platform::Window* sheet, std::function<void(int)> completion)
{
    if (sheet != nullptr && colorPanel() != nullptr)
        colorPanel()->beginSheet(sheet, std::move(completion));
}

// Fills the shared name sheet and opens it. The completion gets only the return code and reads the
// name from nameField itself, so the field must keep its text until then.
void KorvantaColorPicker::beginNameSheet(const std::string& name, const std::string& label,
                                         std::function<void(int)> completion)
{
    if (m_outlets.nameField == nullptr || m_outlets.nameLabel == nullptr)
        return;
    m_outlets.nameField->setStringValue(ToString(name));
    m_outlets.nameLabel->setStringValue(ToString(label));
    beginSheet(m_outlets.nameSheet.get(), std::move(completion));
}

// One handler serves all the sheets: the button's window tells which sheet to close, and its tag
// becomes the return code, 0 for Cancel and 1 for the confirming button.
void KorvantaColorPicker::onOKOrCancel(platform::View* button)
{
    platform::Window* pSheet = button != nullptr ? button->window() : nullptr;
    if (pSheet == nullptr)
        return;
    platform::Application::shared().endSheet(pSheet, button->tag());
    pSheet->orderOut(nullptr);
}

void KorvantaColorPicker::onNewList(void*)
{
    beginNameSheet(availableListName(PickerText(u"My Textures")), PickerText(u"List Name"),
                   [this](int code) { createNewList(code); });
    m_inBulkUpdate = 0;
}

// Attaches a list, makes it the default, shows it and writes it at once, so that its folder exists
// even while it is empty. Used for both new and duplicated lists.
void KorvantaColorPicker::addNewList(const platform::ColorListRef& list)
{
    // Keeps attachColorList() from rebuilding the pop-up with the old selection; the call to
    // initColorListPopup() below rebuilds it once with the new list selected.
    m_bLoadingMaterialLibraries = true;
    if (colorPanel() != nullptr)
        colorPanel()->attachColorList(list);
    m_bLoadingMaterialLibraries = false;
    storeDefaultListName(list->name());
    initColorListPopup(list);
    if (m_outlets.colorCells != nullptr && m_outlets.colorCells->colorList() == list)
    {
        // A list just given to the grid does not count as edited, and saveModifiedColorList()
        // writes modified lists only. The mark makes it write this one.
        m_outlets.colorCells->setIsModified(true);
        saveModifiedColorList();
    }
}

void KorvantaColorPicker::createNewList(int returnCode)
{
    if (returnCode != 1 || m_outlets.nameField == nullptr)
        return;
    const std::string name = m_outlets.nameField->stringValue().utf8();
    // The user may have changed the suggested name, so it is checked here again as a folder name;
    // a refused name ends the command with a beep.
    if (!IsUsableListName(name))
    {
        platform::beep();
        return;
    }
    addNewList(std::make_shared<KorvantaColorList>(name));
}

void KorvantaColorPicker::onDuplicateList(void*)
{
    // The source is captured by value, so the sheet duplicates the list shown when the command was
    // given and keeps it alive until then. Without a current list the result is an empty one.
    const platform::ColorListRef source = currentList();
    const std::string base = source != nullptr ? duplicateBaseName(source->name()) : std::string("list");
    beginNameSheet(availableListName(base), PickerText(u"List Name"),
                   [this, source](int code) { duplicateList(code, source); });
}

void KorvantaColorPicker::duplicateList(int returnCode, const platform::ColorListRef& source)
{
    if (returnCode != 1 || m_outlets.nameField == nullptr)
        return;
    const std::string name = m_outlets.nameField->stringValue().utf8();
    if (!IsUsableListName(name))
    {
        platform::beep();
        return;
    }
    auto list = std::make_shared<KorvantaColorList>(name);
    if (source != nullptr)
    {
        // The running index keeps the order of the source's keys, and each colour keeps its key.
        size_t index = 0;
        for (const std::string& key : source->allKeys())
            list->insertColor(source->colorWithKey(key), key, index++);
    }
    addNewList(list);
}

void KorvantaColorPicker::onDeleteList(void*)
{
    if (currentList() != nullptr)
        beginSheet(m_outlets.removeConfirmationSheet.get(), [this](int code) { doDelete(code); });
}

void KorvantaColorPicker::doDelete(int returnCode)
{
    // A copy, because removing the library takes the list off the panel and the grid may let go of
    // it while removeFile() is still running.
    const platform::ColorListRef list = currentList();
    if (returnCode != 1 || list == nullptr)
        return;
    // Clearing the default first keeps the pop-up from looking for the deleted list's name when it
    // is rebuilt; it then settles on the first item.
    storeDefaultListName("");
    // Only a material library has stored files to remove; a list of another type is left in place.
    if (auto library = std::dynamic_pointer_cast<KorvantaColorList>(list))
        library->removeFile();
}

void KorvantaColorPicker::onRenameList(void*)
{
    std::cout << "rename list\n";
}

void KorvantaColorPicker::onDuplicateColor(void*)
{
    ColorCell* pCell = cellAtMouseDown();
    if (pCell == nullptr)
        return;
    // The colour is captured now, so the copy is made from the swatch that was pressed even if the
    // grid changes while the sheet is open.
    const platform::ColorRef color = pCell->color();
    beginNameSheet(nameForDuplicateColor(KeyOf(*pCell)), PickerText(u"Color Name"),
                   [this, color](int code) { duplicateColor(code, color); });
}

void KorvantaColorPicker::duplicateColor(int returnCode, const platform::ColorRef& color)
{
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    if (returnCode != 1 || pGrid == nullptr || m_outlets.nameField == nullptr || color == nullptr)
        return;
    const std::string name = m_outlets.nameField->stringValue().utf8();
    std::shared_ptr<KorvantaColor> copy = KorvantaColor::colorWithName(name, color);
    const std::shared_ptr<KorvantaColor> original = AsKorvantaColor(color);
    // The copy needs an image file of its own, as the colour owns its image through a unique
    // pointer. If copying fails, the colour is still inserted, without that image.
    if (original != nullptr && original->imageFileRep() != nullptr)
    {
        auto fileImage = std::make_unique<FileImage>();
        if (fileImage->CopyFrom(*original->imageFileRep()))
            copy->setImageFileRep(std::move(fileImage));
    }
    // One past the last colour, so the copy is appended; 0 when the grid has no list.
    const int end =
        pGrid->colorList() != nullptr ? static_cast<int>(pGrid->colorList()->allKeys().size()) : 0;
    pGrid->insertColor(copy, name, end);
}

void KorvantaColorPicker::renameSelectedColor(void*)
{
    ColorCell* pCell = cellAtMouseDown();
    if (pCell == nullptr)
        return;
    beginNameSheet(KeyOf(*pCell), PickerText(u"Color Name"), [this](int code) { renameColor(code); });
}

void KorvantaColorPicker::renameColor(int returnCode)
{
    ColorCell* pCell = cellAtMouseDown();
    if (returnCode != 1 || pCell == nullptr || m_outlets.nameField == nullptr)
        return;
    // The old key is read before the change, as the grid needs it to find the entry. A material
    // also carries its name itself, so both are changed and stay equal; a plain colour has just
    // the key.
    const std::string oldKey = KeyOf(*pCell);
    const std::string newKey = m_outlets.nameField->stringValue().utf8();
    if (const std::shared_ptr<KorvantaColor> color = AsKorvantaColor(pCell->color()))
        color->setMaterialName(newKey);
    m_outlets.colorCells->renameColor(oldKey, newKey);
}

void KorvantaColorPicker::deleteSelectedColor(void*)
{
    if (m_outlets.colorCells == nullptr)
        return;
    const platform::ColorRef color = m_outlets.colorCells->selectedColor();
    const platform::ColorListRef& list = currentList();
    // The question is asked only when the model uses the colour; otherwise the code 1 is passed
    // directly, as if the user had confirmed.
    if (list == nullptr || color == nullptr || !list->isColorUsed(color))
        doDeleteColor(1);
    else
        beginSheet(m_outlets.removeColorConfirmationSheet.get(), [this](int code) { doDeleteColor(code); });
}

void KorvantaColorPicker::doDeleteColor(int returnCode)
{
    ColorCell* pCell = cellAtMouseDown();
    if (returnCode == 0 || pCell == nullptr)
        return;
    m_outlets.colorCells->removeColorNamed(KeyOf(*pCell));
}

// The double-click and "Edit Color" command. A material opens in the colour editor; any other
// colour has nothing to edit there but its name, so it gets the name sheet.
void KorvantaColorPicker::editCellProperties(void*)
{
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    if (pGrid == nullptr)
        return;
    const platform::ColorRef color = pGrid->selectedColor();
    const platform::ColorListRef& list = currentList();
    if (list == nullptr || !list->canEditColor(color))
    {
        platform::beep();
        return;
    }
    if (color == nullptr)
        return;
    if (AsKorvantaColor(color) != nullptr)
    {
        editColor(color);
        return;
    }
    auto* pCell = dynamic_cast<ColorCell*>(pGrid->selectedCell());
    if (pCell == nullptr)
        return;
    beginNameSheet(KeyOf(*pCell), PickerText(u"Color Name"), [this](int code) { renameColor(code); });
}

void KorvantaColorPicker::editColor(const platform::ColorRef& color)
{
    ColorEditor* pEditor = ColorEditor::sharedEditor();
    if (pEditor == nullptr)
    {
        platform::logLine("Cannot get colorEditor\n");
        return;
    }
    platform::View* pView = pEditor->editColorView();
    if (pView == nullptr)
    {
        platform::logLine("Cannot get view for editing colors\n");
        return;
    }
    // The editor's view is placed in the panel before the editor gets the colour. The list goes
    // along so that setColor() can tell whether the colour being edited belongs to the list shown.
    addViewToColorPanel(pView);
    const std::shared_ptr<KorvantaColor> material = AsKorvantaColor(color);
    pEditor->setColor(color, material != nullptr ? material->materialName() : std::string(), currentList());
}

void KorvantaColorPicker::onNewTexture(void*)
{
    // The member keeps the open panel alive while its sheet is shown, which the completion relies
    // on when it reads the file name through the raw pointer. The next use replaces it.
    m_openPanel = std::make_unique<platform::OpenPanel>();
    platform::OpenPanel* pPanel = m_openPanel.get();
    pPanel->beginSheetForDirectory(GetTextureFolder(), platform::String(), platform::Image::imageFileTypes(),
                                   colorPanel(),
                                   [this, pPanel](int code) { doNewTexture(code, pPanel->filename()); });
}

void KorvantaColorPicker::doNewTexture(int returnCode, const std::filesystem::path& file)
{
    if (returnCode != 1 || file.empty())
        return;
    // Remembers the folder of the chosen file, so the next open panel starts there.
    SetTextureFolder(file.parent_path());
    // At most one texture waits at a time: a new choice cancels the earlier one. The value 0 means
    // that none is waiting, so the timer's function resets it before doing its work.
    if (m_pendingTexture != 0)
        platform::RunLoop::main().cancelTimer(m_pendingTexture);
    // The texture sheet starts from the run loop, once the open panel's sheet is gone.
    m_pendingTexture = platform::RunLoop::main().performAfterDelay(0.0,
                                                                   [this, path = file.string()]
                                                                   {
                                                                       m_pendingTexture = 0;
                                                                       callCreateTexture(path);
                                                                   });
}

void KorvantaColorPicker::browserReceivedFilename(ColorBrowserMatrix*, const std::string& path)
{
    // A file dropped on the grid takes the same way as one chosen in the open panel; the flag
    // makes the new swatch go where it was dropped instead of at the end.
    createTextureFromFile(path, true);
}

// Suggests a name and a size for the image and opens the texture sheet; the colour itself is made
// by textureInfoEntered(). "/tmp/Oak.png" suggests the name "Oak".
void KorvantaColorPicker::createTextureFromFile(const std::string& path, bool dropped)
{
    if (m_outlets.textureNameField != nullptr)
        m_outlets.textureNameField->setStringValue(ToString(std::filesystem::path(path).stem().string()));
    m_newTextureAspectRatio = 1.0;
    const std::shared_ptr<platform::Image> image = platform::Image::fromFile(path);
    if (image == nullptr)
    {
        std::cerr << "Cannot create image from " << path << "\n";
        platform::beep();
        return;
    }
    const platform::Size size = image->size();
    // The ratio is width over height. An image without a size keeps 1.0, and a ratio below 1e-6 is
    // replaced by 1.0, because the height is found by dividing by it.
    if (size.width != 0.0 && size.height != 0.0)
    {
        double ratio = static_cast<float>(size.width) / static_cast<float>(size.height);
        if (ratio < 1e-6)
            ratio = 1.0;
        m_newTextureAspectRatio = ratio;
    }
    // The width starts at the last size used and the height follows the image: for an image of 200
    // by 100 the ratio is 2, so a default of 50 gives a height of 25.
    const double width = GetDefaultTextureSize();
    if (m_outlets.textureWidthField != nullptr)
        m_outlets.textureWidthField->setFloatValue(width);
    if (m_outlets.textureHeightField != nullptr)
        m_outlets.textureHeightField->setFloatValue(width / m_newTextureAspectRatio);
    beginSheet(m_outlets.texturePropertiesSheet.get(),
               [this, path, dropped](int code) {
                   textureInfoEntered(code, std::vector<std::any>{path, dropped});
               });
}

// A missing button counts as unlocked, so the size fields then change independently.
bool KorvantaColorPicker::aspectRatioLocked() const
{
    return m_outlets.textureAspectRatioLockedButton != nullptr &&
           m_outlets.textureAspectRatioLockedButton->state() == platform::kOnState;
}

// With a ratio of 2, a width of 80 sets the height to 40. The ratio is the image's own and not
// that of the last sizes, so locking again after free changes returns to the image's shape.
void KorvantaColorPicker::onWidthChanged(void*)
{
    if (aspectRatioLocked() && m_outlets.textureWidthField != nullptr &&
        m_outlets.textureHeightField != nullptr)
        m_outlets.textureHeightField->setFloatValue(m_outlets.textureWidthField->floatValue() /
                                                    m_newTextureAspectRatio);
}

void KorvantaColorPicker::onHeightChanged(void*)
{
    // The reverse of onWidthChanged(): with a ratio of 2, a height of 30 sets the width to 60.
    if (aspectRatioLocked() && m_outlets.textureWidthField != nullptr &&
        m_outlets.textureHeightField != nullptr)
        m_outlets.textureWidthField->setFloatValue(m_outlets.textureHeightField->floatValue() *
                                                   m_newTextureAspectRatio);
}

void KorvantaColorPicker::textureInfoEntered(int returnCode, const std::any& context)
{
    if (returnCode != 1)
        return;
    // The context is a vector of two values, the path and then whether the file was dropped. The
    // pointer form of any_cast gives null instead of throwing, so a wrong type or count ends in
    // the message below.
    const auto* pPair = std::any_cast<std::vector<std::any>>(&context);
    const std::string* pPath =
        pPair != nullptr && pPair->size() == 2 ? std::any_cast<std::string>(&(*pPair)[0]) : nullptr;
    const bool* pDropped = pPath != nullptr ? std::any_cast<bool>(&(*pPair)[1]) : nullptr;
    if (pDropped == nullptr)
    {
        std::cerr << "Bad data for material creation\n";
        platform::beep();
        return;
    }
    ColorBrowserMatrix* pGrid = m_outlets.colorCells;
    if (pGrid == nullptr || m_outlets.textureNameField == nullptr || m_outlets.textureWidthField == nullptr ||
        m_outlets.textureHeightField == nullptr)
        return;
    const std::string name = m_outlets.textureNameField->stringValue().utf8();
    // The sizes are tested below as "not greater than zero", which also refuses a value that is
    // not a number; a test for "less than or equal" would let it through.
    const double width = m_outlets.textureWidthField->floatValue();
    const double height = m_outlets.textureHeightField->floatValue();
    // A texture repeats over a positive size; anything else would stretch it over nothing.
    if (!(width > 0.0) || !(height > 0.0))
    {
        platform::beep();
        return;
    }
    // Stored only after the sizes passed the test, so a refused entry does not become the width
    // suggested next time.
    SetDefaultTextureSize(width);
    std::shared_ptr<KorvantaColor> color = KorvantaColor::colorWithName(name, *pPath, width, height, 1.0);
    // The image file is loaded into the colour in addition to its path. If loading fails, the
    // colour is still added, without the file's data.
    auto fileImage = std::make_unique<FileImage>();
    if (fileImage->LoadFromFile(ustring(*pPath)))
        color->setImageFileRep(std::move(fileImage));
    const int end =
        pGrid->colorList() != nullptr ? static_cast<int>(pGrid->colorList()->allKeys().size()) : 0;
    // A dropped file goes to the grid's insertion index, with a negative one taken as 0; a file
    // from the open panel is appended after the last colour.
    pGrid->insertColor(color, name,
                       *pDropped ? static_cast<size_t>(std::max(pGrid->insertionIndex(), 0)) : end);
}

void KorvantaColorPicker::onPurgeUnused(void*)
{
    if (const platform::ColorListRef& list = currentList())
        list->purgeUnused();
}

// ---- the action table

const platform::ActionTable* KorvantaColorPicker::actionTable() const
{
    using Picker = KorvantaColorPicker;
    // Built on the first call and shared by the pickers. A control's selector must have an entry
    // here to reach its method, so a new command needs both. selectColorList is overloaded, and
    // the cast picks the form that takes the sender.
    static const platform::ActionTable table = {
        {selector::kColorPicked, platform::Action<&Picker::colorPicked>},
        {selector::kSelectColorList,
         platform::Action<static_cast<void (Picker::*)(void*)>(&Picker::selectColorList)>},
        {selector::kOnPreviousPalette, platform::Action<&Picker::onPreviousPalette>},
        {selector::kOnNextPalette, platform::Action<&Picker::onNextPalette>},
        {selector::kOnShowColorsInModel, platform::Action<&Picker::onShowColorsInModel>},
        {selector::kOnOKOrCancel, platform::Action<&Picker::onOKOrCancel>},
        {selector::kEditCellProperties, platform::Action<&Picker::editCellProperties>},
        {selector::kOnNewList, platform::Action<&Picker::onNewList>},
        {selector::kOnDuplicateList, platform::Action<&Picker::onDuplicateList>},
        {selector::kOnDeleteList, platform::Action<&Picker::onDeleteList>},
        {selector::kOnRenameList, platform::Action<&Picker::onRenameList>},
        {selector::kOnNewTexture, platform::Action<&Picker::onNewTexture>},
        {selector::kOnDuplicateColor, platform::Action<&Picker::onDuplicateColor>},
        {selector::kRenameSelectedColor, platform::Action<&Picker::renameSelectedColor>},
        {selector::kDeleteSelectedColor, platform::Action<&Picker::deleteSelectedColor>},
        {selector::kOnPurgeUnused, platform::Action<&Picker::onPurgeUnused>},
        {selector::kOnWidthChanged, platform::Action<&Picker::onWidthChanged>},
        {selector::kOnHeightChanged, platform::Action<&Picker::onHeightChanged>},
    };
    return &table;
}

// ---- start-up

void RegisterColorPicker()
{
    // Both registrations are needed before the panel asks for this picker: the class name lets the
    // panel create it, and the nib name leads provideNewView() to the function that builds its
    // page.
    appkit::registerNib(KorvantaColorPicker::kNibName, &BuildPickerPanel);
    platform::ColorPanel::registerPickerClass("KorvantaColorPicker",
                                              [] { return std::make_unique<KorvantaColorPicker>(); });
}

void SetColorStartupHooks(StartupHooks& hooks)
{
    // Every picker but the platform's own list page, which the application's page replaces.
    hooks.setStartupHook("colorPanel",
                         []
                         {
                             // The mask is set before shared() is called, so the panel already
                             // finds it if that call is what creates it.
                             platform::ColorPanel::setPickerMask(platform::kColorPanelAllModesMask &
                                                                 ~platform::kColorPanelColorListModeMask);
                             platform::ColorPanel::shared().setShowsAlpha(true);
                         });
    // The result is not used; the call is made to bring up the shared manager, which looks after
    // the model's list that awakeFromNib() attaches.
    hooks.setStartupHook("colorLists", [] { ColorListManager::sharedInstance(); });
}
