#include "app/shell/mainmenu.h"

#include "app/shell/debugmenuloader.h"
#include "platform/base/bundle.h"
#include "platform/menus/menu.h"
#include "platform/views/event.h"

namespace
{

constexpr unsigned kCmd = platform::kCommandKeyMask;
constexpr unsigned kShiftCmd = platform::kCommandKeyMask | platform::kShiftKeyMask;
// Menus hold their items through this action, as the command layer's submenus do.
const char* const kSubmenuAction = "submenuAction:";

MainMenuEntry Item(const char* title, const char* action, int tag = 0)
{
    MainMenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.tag = tag;
    return entry;
}

MainMenuEntry Keyed(const char* title, const char* action, int tag, const char* key, unsigned modifiers)
{
    MainMenuEntry entry = Item(title, action, tag);
    entry.key = key;
    entry.modifiers = modifiers;
    return entry;
}

MainMenuEntry Delegate(const char* title, const char* action, int tag = 0)
{
    MainMenuEntry entry = Item(title, action, tag);
    entry.toDelegate = true;
    return entry;
}

MainMenuEntry Separator()
{
    return MainMenuEntry();
}

MainMenuEntry Submenu(const char* title, int tag, std::vector<MainMenuEntry> items)
{
    MainMenuEntry entry = Item(title, kSubmenuAction, tag);
    entry.items = std::move(items);
    return entry;
}

std::vector<MainMenuEntry> MakeTable()
{
    std::vector<MainMenuEntry> menus;
    menus.push_back(Submenu("Korvanta", 0,
                            {
                                Delegate("About Korvanta", "showAboutBox:"),
                                Separator(),
                                Keyed("Quit Korvanta", "terminate:", 0, "q", kCmd),
                            }));
    menus.back().items.back().toDelegate = true;

    menus.push_back(Submenu("File", kFileMenuTag,
                            {
                                Keyed("New", "newDocument:", 57600, "n", kCmd),
                                Keyed("Open...", "openDocument:", 57601, "o", kCmd),
                                Keyed("Close", "performClose:", 0, "w", kCmd),
                                Keyed("Save", "saveDocument:", 57603, "s", kCmd),
                                Item("Save As...", "saveDocumentAs:"),
                                Item("Save a Copy As...", "saveCopy:"),
                                Item("Save As Template...", "saveAsTemplate:"),
                                Separator(),
                                Item("Insert Component...", "insertComponent:"),
                                Separator(),
                                Item("Document Setup...", "runDocumentSetup:"),
                                Keyed("Print...", "printDocument:", 57607, "p", kCmd),
                            }));

    menus.push_back(Submenu("Edit", kEditMenuTag,
                            {
                                Keyed("Undo", "editUndo:", 301, "z", kCmd),
                                Keyed("Redo", "editRedo:", 302, "z", kShiftCmd),
                                Separator(),
                                Keyed("Cut", "cut:", 303, "x", kCmd),
                                Keyed("Copy", "copy:", 304, "c", kCmd),
                                Keyed("Paste", "paste:", 305, "v", kCmd),
                                Item("Paste In Place", "pasteInPlace:"),
                                Item("Delete", "editDelete:", 21021),
                                Item("Delete Guides", "eraseConstructionGeometry:"),
                                Separator(),
                                Item("Select All", "selectAll:"),
                                Item("Select None", "deselectAll:"),
                                Submenu("Select", 0,
                                        {
                                            Item("All Connected", "selectAllConnected:"),
                                            Item("Adjacent Faces", "selectAdjacentFaces:"),
                                            Item("Bounding Edges", "selectBoundingEdges:"),
                                            Item("All on Same Layer", "selectAllOnLayer:"),
                                            Item("All with Same Material", "selectAllMatchingMaterial:"),
                                        }),
                                Separator(),
                                Item("Hide", "editHide:", 21052),
                                Item("Unhide All", "editUnhide:", 21152),
                                Separator(),
                                Item("Make Component...", "makeComponent:", 21083),
                                Submenu("Intersect", 0,
                                        {
                                            Item("With Model", "intersectWithModel:"),
                                            Item("With Context", "intersectWithContext:"),
                                            Item("Selected Only", "intersectSelected:"),
                                        }),
                                Submenu("Axes", 0,
                                        {
                                            Item("Align Axes with Face", "alignAxesWithFace:"),
                                            Item("Move Axes...", "showMoveAxesPanel:"),
                                            Item("Reset Axes", "resetAxes:"),
                                            Item("Hide Axes", "hideAxes:"),
                                        }),
                                Item("Area", "computeFaceArea:"),
                                Separator(),
                                Submenu("Item", kEditItemMenuTag, {}),
                            }));

    menus.push_back(Submenu("View", kViewMenuTag,
                            {
                                Item("Scene Tabs", "togglePageTabsDsiplay:", 10534),
                                Separator(),
                                Item("Hidden Geometry", "viewShowHidden:", 21154),
                                Item("Section Planes", "sectionToggleDisplay:", 21347),
                                Item("Section Cuts", "sectionToggleActivation:", 21348),
                                Item("Hide All Section Planes", "sectionHideAll:"),
                                Item("Unhide All Section Planes", "sectionUnhideAll:"),
                                Item("Axes", "viewShowAxes:", 10522),
                                Item("Guides", "viewShowGuides:", 21980),
                                Item("Shadows", "toggleShadows:", 10545),
                                Item("Fog", "toggleFog:", 10618),
                                Item("Terrain", "toggleTerrain:"),
                                Separator(),
                                Submenu("Edge Style", 0,
                                        {
                                            Item("Display Edges", "toggleDisplayEdges:", 241),
                                            Item("Profiles", "toggleProfiles:", 236),
                                            Item("Depth Cue", "toggleDepthQue:", 239),
                                            Item("Extension", "toggleExtensions:", 237),
                                            Item("Jitter", "toggleJitter:", 238),
                                            Item("Endpoints", "toggleLineEnd:", 240),
                                        }),
                                Submenu("Face Style", 0,
                                        {
                                            Item("Wireframe", "renderWireframe:", 10510),
                                            Item("Hidden Line", "renderHiddenLine:", 10511),
                                            Item("Shaded", "renderShaded:", 10512),
                                            Item("Shaded with Textures", "renderTextures:", 10539),
                                            Item("Monochrome", "renderMonochrome:", 10593),
                                            Separator(),
                                            Item("X-ray", "toggleGlobalTransparency:", 10513),
                                        }),
                                Item("Color by Layer", "toggleColorByLayer:"),
                                Item("Soften and Smooth Edges", "toggleSmoothNormals:", 21382),
                                Submenu("Component Edit", 0,
                                        {
                                            Item("Hide Rest of Model", "toggleHideRestOfModel:"),
                                            Item("Hide Similar Components", "toggleHideSimilarComponents:"),
                                        }),
                                Item("Component Axes", "toggleDisplayComponentAxes:"),
                                Separator(),
                                Submenu("Animation", 0,
                                        {
                                            Item("Add Scene", "pageAdd:", 21067),
                                            Item("Update Scene", "pageUpdate:", 21068),
                                            Item("Delete Scene", "pageDelete:", 21078),
                                            Separator(),
                                            Item("Previous Scene", "pagePrevious:", 10536),
                                            Item("Next Scene", "pageNext:", 10535),
                                            Separator(),
                                            Item("Play", "slideshowStart:"),
                                            Item("Settings...", "pageOptions:"),
                                        }),
                            }));

    menus.push_back(Submenu("Camera", kCameraMenuTag,
                            {
                                Item("Previous", "viewUndo:", 10529),
                                Item("Next", "viewRedo:"),
                                Submenu("Standard Views", 0,
                                        {
                                            Item("Top", "viewTop:", 10501),
                                            Item("Bottom", "viewBottom:", 10506),
                                            Item("Front", "viewFront:", 10502),
                                            Item("Back", "viewBack:", 10505),
                                            Item("Left", "viewLeft:", 10504),
                                            Item("Right", "viewRight:", 10503),
                                            Item("Iso", "viewIso:", 10507),
                                        }),
                                Separator(),
                                Item("Parallel Projection", "viewParallelProjection:"),
                                Item("Perspective", "viewPerspective:", 10519),
                                Item("Two-Point Perspective", "viewTwoPointPerspective:"),
                                Separator(),
                                Item("Orbit", "selectOrbitTool:", 10508),
                                Item("Pan", "selectDollyTool:", 10523),
                                Item("Zoom", "selectZoomTool:", 10509),
                                Item("Field of View", "selectFieldOfViewTool:", 21494),
                                Item("Zoom Window", "selectZoomWindowTool:", 10526),
                                Item("Zoom Extents", "viewZoomExtents:", 10527),
                                Item("Zoom to Selection", "viewZoomToSelection:", 21469),
                                Separator(),
                                Item("Position Camera", "selectPositionCameraTool:", 21169),
                                Item("Walk", "selectWalkTool:", 10520),
                                Item("Look Around", "selectTurnTool:", 10525),
                            }));

    menus.push_back(Submenu("Window", 0,
                            {
                                Keyed("Minimize", "performMiniaturize:", 0, "m", kCmd),
                                Item("Zoom", "performZoom:"),
                                Separator(),
                                Delegate("Model Info", "showModelPropertiesPanel:", 21076),
                                Delegate("Display Settings", "showDisplaySettingsPanel:", 703),
                                Delegate("Shadow Settings", "showShadowsPanel:", 10533),
                                Delegate("Fog", "showFogSettingsPanel:"),
                                Delegate("Screen Images", "showScreenImagesPanel:"),
                                Delegate("Scenes", "showPagePanel:", 21080),
                                Separator(),
                                Delegate("Tool Palette", "showToolPalette:", 10531),
                                Delegate("Show Inspectors", "toggleInspectors:"),
                                Delegate("Reset Workspace", "resetWorkspace:"),
                                Separator(),
                                Item("Bring All to Front", "arrangeInFront:"),
                            }));

    menus.push_back(Submenu("Help", 0,
                            {
                                Delegate("Korvanta Help Center", "showOnlineHelpCenter:"),
                                Delegate("Korvanta Web Site", "helpKorvantaWebSite:"),
                                Delegate("Get Exporters", "getExporters:"),
                                Delegate("Contact Us", "contactUs:"),
                            }));
    return menus;
}

std::shared_ptr<platform::Menu> BuildMenu(const MainMenuEntry& menuEntry, platform::Responder* delegate)
{
    std::shared_ptr<platform::Menu> menu =
        platform::Menu::create(platform::String::fromUTF8(menuEntry.title));
    for (const MainMenuEntry& entry : menuEntry.items)
    {
        if (entry.isSeparator())
        {
            menu->addItem(platform::MenuItem::separatorItem());
            continue;
        }
        std::shared_ptr<platform::MenuItem> item = menu->addItemWithTitle(
            platform::String::fromUTF8(entry.title), entry.action, platform::String::fromUTF8(entry.key));
        item->setTag(entry.tag);
        if (!entry.key.empty())
            item->setKeyEquivalentModifierMask(entry.modifiers);
        if (entry.toDelegate)
            item->setTarget(delegate);
        if (entry.action == kSubmenuAction)
            menu->setSubmenu(BuildMenu(entry, delegate), item.get());
    }
    return menu;
}

} // namespace

const std::vector<MainMenuEntry>& MainMenuTable()
{
    static const std::vector<MainMenuEntry> table = MakeTable();
    return table;
}

std::shared_ptr<platform::Menu> BuildMainMenu(platform::Responder* delegate)
{
    MainMenuEntry bar;
    bar.items = MainMenuTable();
    std::shared_ptr<platform::Menu> main = BuildMenu(bar, delegate);

    const platform::String plugins = platform::Bundle::main().localizedString(u"Plugins");
    std::shared_ptr<platform::MenuItem> item =
        main->insertItemWithTitle(plugins, kSubmenuAction, platform::String(), main->numberOfItems() - 1);
    item->setTag(kPluginsMenuTag);
    main->setSubmenu(platform::Menu::create(plugins), item.get());
    return main;
}

std::shared_ptr<platform::Menu> InstallMainMenu(platform::Responder* delegate)
{
    std::shared_ptr<platform::Menu> main = BuildMainMenu(delegate);
    platform::setMainMenu(main);
    if (DebugMenuLoader::isSharedMenuDisplayed())
        DebugMenuLoader::sharedLoader().installDebugMenu();
    return main;
}

std::shared_ptr<platform::Menu> MainMenuSubmenu(int tag)
{
    std::shared_ptr<platform::Menu> main = platform::mainMenu();
    platform::MenuItem* item = main != nullptr ? main->itemWithTag(tag) : nullptr;
    return item != nullptr ? item->submenu() : nullptr;
}

std::shared_ptr<platform::Menu> PluginsMenu()
{
    return MainMenuSubmenu(kPluginsMenuTag);
}
