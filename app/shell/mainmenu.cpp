/*
 * Describes the main menu as a table of entries and turns that table into platform menus. The
 * small helpers make the entries, MakeTable arranges them, and BuildMenu walks them recursively,
 * setting tags, keys, targets and submenus. BuildMainMenu adds the Plugins menu, which is not in
 * the table, and InstallMainMenu makes the result the program's main menu and then attaches the
 * window menu and, if shown, the debug menu. Later lookups go through the installed menu by tag,
 * so they find nothing before installation. Two positions carry meaning: Help comes last in the
 * table, and Minimize comes first in its menu.
 */
#include "app/shell/mainmenu.h"

#include "app/actions/applicationselectors.h"
#include "app/shell/debugmenuloader.h"
#include "platform/application/application.h"
#include "platform/base/bundle.h"
#include "platform/menus/menu.h"
#include "platform/views/event.h"
#include "platform/views/platformselectors.h"

namespace
{

constexpr unsigned kCmd = platform::kCommandKeyMask;
constexpr unsigned kShiftCmd = platform::kCommandKeyMask | platform::kShiftKeyMask;
// The Delete key (forward delete) as a key equivalent, in UTF-8.
constexpr char kDeleteKey[] = "\xEF\x9C\xA8";
// Ties the bytes above to the platform's constant: U+F728 splits into the bits 1111, 011100 and
// 101000, which UTF-8 stores as EF, 9C and A8. If the constant changed, the build would stop here
// instead of leaving Delete with a stale key.
static_assert(platform::kDeleteFunctionKey == 0xF728);

// The base of the other titled entries: no key and no delegate target unless the caller adds them.
// A tag of 0 is shared by many entries, so it does not identify one.
MainMenuEntry Item(const char* title, const char* action, int tag = 0)
{
    MainMenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.tag = tag;
    return entry;
}

// The modifiers count only together with a key that is not empty, as BuildMenu skips the mask
// otherwise. Passing 0 means the key alone, as for Delete.
MainMenuEntry Keyed(const char* title, const char* action, int tag, const char* key, unsigned modifiers)
{
    MainMenuEntry entry = Item(title, action, tag);
    entry.key = key;
    entry.modifiers = modifiers;
    return entry;
}

// Sets the flag that makes BuildMenu give the item the delegate as its target. Entries without the
// flag get no target from BuildMenu.
MainMenuEntry Delegate(const char* title, const char* action, int tag = 0)
{
    MainMenuEntry entry = Item(title, action, tag);
    entry.toDelegate = true;
    return entry;
}

// Quit ends the File menu, where Linux desktops keep it.
MainMenuEntry Quit()
{
    MainMenuEntry entry = Keyed("Quit", selector::kTerminate, 0, "q", kCmd);
    entry.toDelegate = true;
    return entry;
}

// An entry left at its defaults is what isSeparator() recognises, so a real item must be made with
// one of the other helpers.
MainMenuEntry Separator()
{
    return MainMenuEntry();
}

// The action set here is what makes BuildMenu descend into the entry. It does not look at whether
// there are items, so an empty list still yields a submenu.
MainMenuEntry Submenu(const char* title, int tag, std::vector<MainMenuEntry> items)
{
    MainMenuEntry entry = Item(title, platform::selector::kSubmenuAction, tag);
    entry.items = std::move(items);
    return entry;
}

// The order of the push_back calls is the order in the menu bar. BuildMainMenu counts on Help
// being the last one, so a new menu belongs before it.
std::vector<MainMenuEntry> MakeTable()
{
    std::vector<MainMenuEntry> menus;
    // The tag given to Submenu goes on the item in the bar, where MainMenuSubmenu(kFileMenuTag)
    // looks for it; the entries inside carry tags of their own.
    menus.push_back(Submenu("File", kFileMenuTag,
                            {
                                Keyed("New", selector::kNewDocument, 57600, "n", kCmd),
                                Keyed("Open...", selector::kOpenDocument, 57601, "o", kCmd),
                                Keyed("Close", platform::selector::kPerformClose, 0, "w", kCmd),
                                Keyed("Save", selector::kSaveDocument, 57603, "s", kCmd),
                                Item("Save As...", selector::kSaveDocumentAs),
                                Item("Save a Copy As...", selector::kSaveCopy),
                                Item("Save As Template...", selector::kSaveAsTemplate),
                                Item("Revert", selector::kRevertDocumentToSaved),
                                Separator(),
                                Item("Insert Component...", selector::kInsertComponent),
                                Separator(),
                                Item("Document Setup...", selector::kRunDocumentSetup),
                                Keyed("Print...", platform::selector::kPrintDocument, 57607, "p", kCmd),
                                Separator(),
                                Quit(),
                            }));

    // Undo and Redo share the key "z", and Select All and Select None share "a"; the Shift bit in
    // the mask is all that separates the shortcuts of each pair. The "Item" submenu at the end has
    // no entries in the table but still becomes a menu with its own tag.
    menus.push_back(
        Submenu("Edit", kEditMenuTag,
                {
                    Keyed("Undo", selector::kEditUndo, 301, "z", kCmd),
                    Keyed("Redo", selector::kEditRedo, 302, "z", kShiftCmd),
                    Separator(),
                    Keyed("Cut", selector::kCut, 303, "x", kCmd),
                    Keyed("Copy", platform::selector::kCopy, 304, "c", kCmd),
                    Keyed("Paste", platform::selector::kPaste, 305, "v", kCmd),
                    Item("Paste In Place", selector::kPasteInPlace),
                    Keyed("Delete", selector::kEditDelete, 21021, kDeleteKey, 0),
                    Item("Delete Guides", selector::kEraseConstructionGeometry),
                    Separator(),
                    Keyed("Select All", platform::selector::kSelectAll, 0, "a", kCmd),
                    Keyed("Select None", selector::kDeselectAll, 0, "a", kShiftCmd),
                    Submenu("Select", 0,
                            {
                                Item("All Connected", selector::kSelectAllConnected),
                                Item("Adjacent Faces", selector::kSelectAdjacentFaces),
                                Item("Bounding Edges", selector::kSelectBoundingEdges),
                                Item("All on Same Layer", selector::kSelectAllOnLayer),
                                Item("All with Same Material", selector::kSelectAllMatchingMaterial),
                            }),
                    Separator(),
                    Item("Hide", selector::kEditHide, 21052),
                    Item("Unhide All", selector::kEditUnhideAll, 21099),
                    Separator(),
                    Item("Make Component...", selector::kMakeComponent, 21083),
                    Submenu("Intersect", 0,
                            {
                                Item("With Model", selector::kIntersectWithModel),
                                Item("With Context", selector::kIntersectWithContext),
                                Item("Selected Only", selector::kIntersectSelected),
                            }),
                    Submenu("Axes", 0,
                            {
                                Item("Align Axes with Face", selector::kAlignAxesWithFace),
                                Item("Move Axes...", selector::kShowMoveAxesPanel),
                                Item("Reset Axes", selector::kResetAxes),
                                Item("Hide Axes", selector::kHideAxes),
                            }),
                    Item("Area", selector::kComputeFaceArea),
                    Separator(),
                    Submenu("Item", kEditItemMenuTag, {}),
                }));

    // Titles are not unique across the menus: "Axes" is a submenu under Edit but a plain item
    // here, and "Fog" here has the action kToggleFog while the one under Window has
    // kShowFogSettingsPanel. Code that needs a particular item should go by its action or by a tag
    // other than 0.
    menus.push_back(
        Submenu("View", kViewMenuTag,
                {
                    Item("Scene Tabs", selector::kTogglePageTabsDsiplay, 10534),
                    Separator(),
                    Item("Hidden Geometry", selector::kViewShowHidden, 21154),
                    Item("Section Planes", selector::kSectionToggleDisplay, 21347),
                    Item("Section Cuts", selector::kSectionToggleActivation, 21348),
                    Item("Hide All Section Planes", selector::kSectionHideAll),
                    Item("Unhide All Section Planes", selector::kSectionUnhideAll),
                    Item("Axes", selector::kViewShowAxes, 10522),
                    Item("Guides", selector::kViewShowGuides, 21980),
                    Item("Shadows", selector::kToggleShadows, 10545),
                    Item("Fog", selector::kToggleFog, 10618),
                    Item("Terrain", selector::kToggleTerrain),
                    Separator(),
                    Submenu("Edge Style", 0,
                            {
                                Item("Display Edges", selector::kToggleDisplayEdges, 241),
                                Item("Profiles", selector::kToggleProfiles, 236),
                                Item("Depth Cue", selector::kToggleDepthQue, 239),
                                Item("Extension", selector::kToggleExtensions, 237),
                                Item("Jitter", selector::kToggleJitter, 238),
                                Item("Endpoints", selector::kToggleLineEnd, 240),
                            }),
                    Submenu("Face Style", 0,
                            {
                                Item("Wireframe", selector::kRenderWireframe, 10510),
                                Item("Hidden Line", selector::kRenderHiddenLine, 10511),
                                Item("Shaded", selector::kRenderShaded, 10512),
                                Item("Shaded with Textures", selector::kRenderTextures, 10539),
                                Item("Monochrome", selector::kRenderMonochrome, 10593),
                                Separator(),
                                Item("X-ray", selector::kToggleGlobalTransparency, 10513),
                            }),
                    Item("Color by Layer", selector::kToggleColorByLayer),
                    Item("Soften and Smooth Edges", selector::kToggleSmoothNormals, 21382),
                    Submenu("Component Edit", 0,
                            {
                                Item("Hide Rest of Model", selector::kToggleHideRestOfModel),
                                Item("Hide Similar Components", selector::kToggleHideSimilarComponents),
                            }),
                    Item("Component Axes", selector::kToggleDisplayComponentAxes),
                    Separator(),
                    Submenu("Animation", 0,
                            {
                                Item("Add Scene", selector::kPageAdd, 21067),
                                Item("Update Scene", selector::kPageUpdate, 21068),
                                Item("Delete Scene", selector::kPageDelete, 21078),
                                Separator(),
                                Item("Previous Scene", selector::kPagePrevious, 10536),
                                Item("Next Scene", selector::kPageNext, 10535),
                                Separator(),
                                Item("Play", selector::kSlideshowStart),
                                Item("Stop", selector::kSlideshowStop),
                                Item("Settings...", selector::kPageOptions),
                            }),
                }));

    // Tags do not follow the order on screen: under Standard Views, Top is 10501 and the next
    // item, Bottom, is 10506. Moving an entry therefore means moving its tag along with it, not
    // numbering the list again.
    menus.push_back(Submenu("Camera", kCameraMenuTag,
                            {
                                Item("Previous", selector::kViewUndo, 10529),
                                Item("Next", selector::kViewRedo),
                                Submenu("Standard Views", 0,
                                        {
                                            Item("Top", selector::kViewTop, 10501),
                                            Item("Bottom", selector::kViewBottom, 10506),
                                            Item("Front", selector::kViewFront, 10502),
                                            Item("Back", selector::kViewBack, 10505),
                                            Item("Left", selector::kViewLeft, 10504),
                                            Item("Right", selector::kViewRight, 10503),
                                            Item("Iso", selector::kViewIso, 10507),
                                        }),
                                Separator(),
                                Item("Parallel Projection", selector::kViewParallelProjection),
                                Item("Perspective", selector::kViewPerspective, 10519),
                                Item("Two-Point Perspective", selector::kViewTwoPointPerspective),
                                Separator(),
                                Item("Orbit", selector::kSelectOrbitTool, 10508),
                                Item("Pan", selector::kSelectDollyTool, 10523),
                                Item("Zoom", selector::kSelectZoomTool, 10509),
                                Item("Field of View", selector::kSelectFieldOfViewTool, 21494),
                                Item("Zoom Window", selector::kSelectZoomWindowTool, 10526),
                                Item("Zoom Extents", selector::kViewZoomExtents, 10527),
                                Item("Zoom to Selection", selector::kViewZoomToSelection, 21469),
                                Separator(),
                                Item("Position Camera", selector::kSelectPositionCameraTool, 21169),
                                Item("Walk", selector::kSelectWalkTool, 10520),
                                Item("Look Around", selector::kSelectTurnTool, 10525),
                            }));

    // Minimize has to stay the first entry, because InstallMainMenu recognises the window menu by
    // that action. The menu's own tag is 0, the same as Help's, so a lookup by tag cannot single
    // it out. The panel entries go to the delegate, while Minimize, Maximize and Raise All are
    // left without a target.
    menus.push_back(Submenu("Window", 0,
                            {
                                Keyed("Minimize", platform::selector::kPerformMiniaturize, 0, "m", kCmd),
                                Item("Maximize", platform::selector::kPerformZoom),
                                Separator(),
                                Delegate("Model Info", selector::kShowModelPropertiesPanel, 21076),
                                Delegate("Display Settings", selector::kShowDisplaySettingsPanel, 703),
                                Delegate("Shadow Settings", selector::kShowShadowsPanel, 10533),
                                Delegate("Fog", selector::kShowFogSettingsPanel),
                                Delegate("Screen Images", selector::kShowScreenImagesPanel),
                                Delegate("Scenes", selector::kShowPagePanel, 21080),
                                Separator(),
                                Delegate("Tool Palette", selector::kShowToolPalette, 10531),
                                Delegate("Show Inspectors", selector::kToggleInspectors),
                                Delegate("Reset Workspace", selector::kResetWorkspace),
                                Separator(),
                                Item("Raise All", platform::selector::kArrangeInFront),
                            }));

    // Stays last in the table, since Plugins is inserted just before the final item of the bar.
    // Its entries, apart from the separator, have the delegate as target.
    menus.push_back(Submenu("Help", 0,
                            {
                                Delegate("Korvanta Help Center", selector::kShowOnlineHelpCenter),
                                Delegate("Korvanta Web Site", selector::kHelpKorvantaWebSite),
                                Delegate("Get Exporters", selector::kGetExporters),
                                Delegate("Contact Us", selector::kContactUs),
                                Separator(),
                                Delegate("About Korvanta", selector::kShowAboutBox),
                            }));
    return menus;
}

// Makes one menu from the entry's items and calls itself for each submenu, passing the same
// delegate down. For "All Connected" the calls run from the bar to Edit to Select, and the item is
// added in the third. The title and items of menuEntry are used here; its tag and action were
// already applied by the caller, to the item that holds this menu.
std::shared_ptr<platform::Menu> BuildMenu(const MainMenuEntry& menuEntry, platform::Responder* delegate)
{
    std::shared_ptr<platform::Menu> menu =
        platform::Menu::create(platform::String::fromUTF8(menuEntry.title));
    for (const MainMenuEntry& entry : menuEntry.items)
    {
        // Handled before anything else, as a separator has no title, action or key to pass on.
        if (entry.isSeparator())
        {
            menu->addItem(platform::MenuItem::separatorItem());
            continue;
        }
        std::shared_ptr<platform::MenuItem> item = menu->addItemWithTitle(
            platform::String::fromUTF8(entry.title), entry.action, platform::String::fromUTF8(entry.key));
        item->setTag(entry.tag);
        // The mask is set only where there is a key, so an item without one keeps the mask it was
        // created with. The test is on the key and not on the modifiers, because Delete has a key
        // with a mask of 0 that must still be applied.
        if (!entry.key.empty())
            item->setKeyEquivalentModifierMask(entry.modifiers);
        if (entry.toDelegate)
            item->setTarget(delegate);
        // Comes after the item has been added, because a menu accepts a submenu only for an item
        // it already holds. The inner menu is complete by the time it is attached.
        if (entry.action == platform::selector::kSubmenuAction)
            menu->setSubmenu(BuildMenu(entry, delegate), item.get());
    }
    return menu;
}

} // namespace

const std::vector<MainMenuEntry>& MainMenuTable()
{
    // Built on the first call and shared from then on; callers get a const reference that stays
    // valid until the program ends. Plugins does not appear in it.
    static const std::vector<MainMenuEntry> table = MakeTable();
    return table;
}

std::shared_ptr<platform::Menu> BuildMainMenu(platform::Responder* delegate)
{
    // A nameless root entry, so that the bar itself can be built by the same recursion as the
    // menus below it. Assigning the items copies the table, which stays unchanged. BuildMenu asks
    // isSeparator() about the items and not about this root.
    MainMenuEntry bar;
    bar.items = MainMenuTable();
    std::shared_ptr<platform::Menu> main = BuildMenu(bar, delegate);

    // The title comes from the bundle's localized strings, unlike the table's titles, which are
    // used as written.
    const platform::String plugins = platform::Bundle::main().localizedString(u"Plugins");
    // The table gives six items, File at 0 to Help at 5, so the index is 6 - 1 = 5: Plugins lands
    // after Window and pushes Help to 6. The count is read before the insertion.
    std::shared_ptr<platform::MenuItem> item = main->insertItemWithTitle(
        plugins, platform::selector::kSubmenuAction, platform::String(), main->numberOfItems() - 1);
    item->setTag(kPluginsMenuTag);
    // The menu starts empty. The tag set just above is how PluginsMenu() finds it again, whatever
    // language its title is in.
    main->setSubmenu(platform::Menu::create(plugins), item.get());
    return main;
}

std::shared_ptr<platform::Menu> InstallMainMenu(platform::Responder* delegate)
{
    std::shared_ptr<platform::Menu> main = BuildMainMenu(delegate);
    // Has to come before the debug menu step below, because installDebugMenu takes its target from
    // platform::mainMenu() and not from a parameter.
    platform::setMainMenu(main);
    // The window menu is the one that starts with Minimize, as the command menus find it too.
    for (const std::shared_ptr<platform::MenuItem>& item : main->itemArray())
    {
        // An item may have no submenu, and a submenu may be empty, as Plugins is at this point;
        // both are ruled out before the first item is read.
        const std::shared_ptr<platform::Menu>& menu = item->submenu();
        if (menu != nullptr && menu->numberOfItems() > 0 &&
            menu->itemAtIndex(0)->action() == platform::selector::kPerformMiniaturize)
            platform::Application::shared().setWindowsMenu(menu);
    }
    // The question comes first because sharedLoader() would otherwise create a loader just by
    // being called. If the "Debug" item still sits in an earlier bar, installDebugMenu takes it
    // out there and appends it to this one, after Help.
    if (DebugMenuLoader::isSharedMenuDisplayed())
        DebugMenuLoader::sharedLoader().installDebugMenu();
    return main;
}

std::shared_ptr<platform::Menu> MainMenuSubmenu(int tag)
{
    // Null comes back in three cases: no main menu is installed, no item has the tag, or the item
    // has no submenu. Callers have to test the result.
    std::shared_ptr<platform::Menu> main = platform::mainMenu();
    platform::MenuItem* item = main != nullptr ? main->itemWithTag(tag) : nullptr;
    return item != nullptr ? item->submenu() : nullptr;
}

std::shared_ptr<platform::Menu> PluginsMenu()
{
    // A bar that BuildMainMenu returned but that was not installed is not searched, so this
    // answers null until InstallMainMenu or another call to setMainMenu has put one in place.
    return MainMenuSubmenu(kPluginsMenuTag);
}
