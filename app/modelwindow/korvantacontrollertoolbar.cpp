// The model window's toolbar: the controller makes the items from their identifiers, keeps each one
// once made, validates them, keeps the images of the on/off items in step with the model, wires the
// custom views to the window's model and marks the item of the active camera tool.
#include <algorithm>
#include <iterator>

#include "app/actions/applicationselectors.h"
#include "app/documents/mackorvantadoc.h"
#include "app/inspectors/shadowcontroller.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/displaystylecontrol.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/layercombobox.h"
#include "app/plugins/pluginmanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/menus/toolbar.h"
#include "platform/views/button.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/textfield.h"
#include "view/toolmanager.h"
#include "viewapi/isketchview.h"

namespace
{

// The window's toolbar items add nothing to the platform's.
using KNToolbarItem = platform::ToolbarItem;

// One size for the images of all items, whatever size the image files have; setImageForToolbarItem
// and the slideshow button both use it.
constexpr platform::Size kItemImageSize{32.0, 32.0};
// The value of GetRenderMode that isWireframe compares with; it decides whether the X-ray item is
// enabled.
constexpr int kWireframeMode = 0;

// An item that an image and an action make (with the command id as tag where there is one).
struct ImageItem
{
    // Matched exactly by FindImageItem, and also the name under which a saved toolbar
    // configuration asks for the item. Changing one makes items saved under the old name unknown.
    const char* identifier;
    // A key for Localized, not the text shown.
    const char16_t* labelKey;
    const char16_t* toolTipKey; // null: the label
    const char* image;
    // Validation and toolbarItemForSelector recognize an item by this action, so two items of one
    // toolbar with the same action would share the first one's image updates.
    const char* action;
    // onToolChange compares this with the id of the active tool to find the item to mark. Zero
    // means none, and the tag is then not set at all.
    int tag;
};

// The items the user may add.
const ImageItem kAllowedImageItems[] = {
    {"ToggleShadows", u"Shadows", nullptr, "tbShadowsOn", selector::kToggleShadows, 0},
    {"ToggleSectionOutlines", u"Section Display", u"Toggle Section Display", "ToolShowBoundsLarge",
     selector::kSectionToggleDisplay, 0},
    {"ToggleSectionCuts", u"Section Cuts", u"Toggle Section Cuts", "ToolShowCutsLarge",
     selector::kSectionToggleActivation, 0},
    {"ToggleTransparency", u"X-Ray Mode", nullptr, "tbGlobalTransparency",
     selector::kToggleGlobalTransparency, 0},
};

// The nine the user default "ExtraToolbarItems" adds.
const ImageItem kExtraImageItems[] = {
    {"TogglePerspective", u"Perspective", nullptr, "tbPerspectiveOn", selector::kViewPerspective, 0},
    {"ToggleProfiles", u"Profiles", nullptr, "tbProfiles", selector::kToggleProfiles, 0},
    {"ToggleExtensions", u"Line Extension", nullptr, "tbExtensions", selector::kToggleExtensions, 0},
    {"ToggleJitter", u"Jitter", nullptr, "tbJitter", selector::kToggleJitter, 0},
    {"RenderWireframe", u"Wireframe", nullptr, "tbWireframe", selector::kRenderWireframe, 0},
    {"RednerHLR", u"Hidden Line", nullptr, "tbHLR", selector::kRenderHiddenLine, 0},
    {"RenderShaded", u"Shaded", nullptr, "tbShaded", selector::kRenderShaded, 0},
    {"RenderTextured", u"Textured", nullptr, "tbTextured", selector::kRenderTextures, 0},
    {"ToggleColorByLayer", u"Color By Layer", nullptr, "tbColorByLayer", selector::kToggleColorByLayer, 0},
};

// Items that only a stored configuration brings: the model info, the camera tools and the items
// whose actions this viewer does not have (they stay disabled).
const ImageItem kStoredImageItems[] = {
    {"ShowInspector", u"Model Info", nullptr, "tbShowInspector", selector::kShowModelPropertiesPanel, 0},
    {"Orbit", u"Orbit", nullptr, "ToolOrbitLarge", selector::kSelectOrbitTool, 10508},
    {"Pan", u"Pan", nullptr, "ToolPanLarge", selector::kSelectDollyTool, 10523},
    {"Zoom", u"Zoom", nullptr, "ToolZoomLarge", selector::kSelectZoomTool, 10509},
    {"ZoomExtents", u"Zoom Extents", nullptr, "ToolZoomExtentsLarge", selector::kViewZoomExtents, 10527},
    {"ZoomWindow", u"Zoom Window", nullptr, "ToolZoomWindowLarge", selector::kSelectZoomWindowTool, 10526},
    {"ZoomPrevious", u"Zoom Previous", nullptr, "ToolViewUndoLarge", selector::kViewUndo, 10529},
    {"ZoomNext", u"Zoom Next", nullptr, "24x24_ZoomRedo", selector::kViewRedo, 10629},
    {"Walk", u"Walk", nullptr, "ToolWalkLarge", selector::kSelectWalkTool, 10520},
    {"LookAround", u"LookAround", nullptr, "ToolTurnLarge", selector::kSelectTurnTool, 10525},
    {"PositionCamera", u"Position Camera", nullptr, "ToolPositionCameraLarge",
     selector::kSelectPositionCameraTool, 21169},
    {"ComponentMaker", u"Component Maker", nullptr, "tbWndMakeCompLarge", selector::kMakeComponent, 0},
    {"GetCurrentView", u"Get Current View", nullptr, "ToolImportOVLarge", selector::kImportFromOrvinia, 0},
    {"PlaceModel", u"Place Model", nullptr, "ToolExportOVLarge", selector::kExportToOrvinia, 0},
    {"GetModels", u"Get Models", nullptr, "get-from-plexbin-24", selector::kBrowseOrviniaCommunity, 0},
    {"ShareModel", u"Share Model", nullptr, "post-to-plexbin-24", selector::kShareWithOrviniaCommunity, 0},
    {"UploadComponent", u"Upload Component", nullptr, "24x24_postcomponent",
     selector::kUploadSelectedComponent, 0},
    {"SelectTool", u"Select", nullptr, "ToolSelectLarge", selector::kSelectSelectionTool, 21022},
    {"LineTool", u"Line", nullptr, "ToolPencilLarge", selector::kSelectLineTool, 21020},
    {"EraseTool", u"Eraser", nullptr, "ToolEraserLarge", selector::kSelectEraseTool, 21019},
    {"TapeMeasure", u"Tape Measure", nullptr, "ToolMeasureLarge", selector::kSelectMeasureTool, 21024},
    {"DimensionTool", u"Dimension Tool", nullptr, "ToolDimensionLarge", selector::kSelectDimensionTool,
     21410},
    {"ProtractorTool", u"Protractor", nullptr, "ToolProtractorLarge", selector::kSelectProtractorTool, 21057},
    {"TextTool", u"Text Tool", nullptr, "ToolTextLarge", selector::kSelectTextTool, 21405},
    {"3DTextTool", u"3D Text Tool", nullptr, "24x24_3dText", selector::kSelect3dTextTool, 21940},
    {"AxesTool", u"Axis Tool", nullptr, "ToolAxesLarge", selector::kSelectAxisTool, 21126},
    {"SectionPlaneTool", u"Section Plane Tool", nullptr, "ToolSectionLarge",
     selector::kSelectSectionPlaneTool, 21337},
    {"PainBucket", u"Paint Bucket", nullptr, "ToolPaintLarge", selector::kSelectPaintTool, 21074},
    {"RectangleTool", u"Rectangle", nullptr, "ToolRectangleLarge", selector::kSelectRectangleTool, 21094},
    {"CircleTool", u"Circle", nullptr, "ToolCircleLarge", selector::kSelectCircleTool, 21096},
    {"ArcTool", u"Arc", nullptr, "ToolArcLarge", selector::kSelectArcTool, 21065},
    {"PolygonTool", u"Polygon", nullptr, "ToolPolygonLarge", selector::kSelectPolygonTool, 21095},
    {"FreehandTool", u"Freehand", nullptr, "ToolFreehandLarge", selector::kSelectFreehandTool, 21031},
    {"PushPull", u"Push/Pull", nullptr, "ToolPushPullLarge", selector::kSelectPushPullTool, 21041},
    {"MoveTool", u"Move/Copy", nullptr, "ToolMoveLarge", selector::kSelectMoveTool, 21048},
    {"RotateTool", u"Rotate", nullptr, "ToolRotateLarge", selector::kSelectRotateTool, 21129},
    {"OffsetTool", u"Offset", nullptr, "ToolOffsetLarge", selector::kSelectOffsetTool, 21100},
    {"ScaleTool", u"Scale", nullptr, "ToolScaleLarge", selector::kSelectScaleTool, 21236},
    {"FollowMeTool", u"Follow Me", nullptr, "ToolFollowMeLarge", selector::kSelectExtrudeTool, 21525},
};

// The custom items the user may add, then the toolbar's own.
const char* const kAllowedIdentifiers[] = {
    "StandardViews",
    "DisplayStyle",
    "Shadows",
    "ToggleShadows",
    "Slideshow",
    "ToggleSectionOutlines",
    "ToggleSectionCuts",
    "ToggleTransparency",
    platform::kToolbarSeparatorItemIdentifier,
    platform::kToolbarSpaceItemIdentifier,
    platform::kToolbarFlexibleSpaceItemIdentifier,
    platform::kToolbarPrintItemIdentifier,
    platform::kToolbarShowColorsItemIdentifier,
    platform::kToolbarCustomizeToolbarItemIdentifier,
};
// Where the extra nine go: after the space, before the flexible space.
constexpr std::size_t kExtraItemsPosition = 10;

// Each name here has its own branch in toolbarItemForItemIdentifier except none is an image item,
// so a fresh toolbar consists of custom views alone.
const char* const kDefaultIdentifiers[] = {"DisplayStyle", "StandardViews", "Shadows", "Slideshow"};

// Items that never show a selected state.
const char* const kUnselectableIdentifiers[] = {
    "ZoomExtents",        "GetCurrentView",    "PlaceModel",
    "ShareModel",         "GetModels",         "ToggleTerrain",
    "ToggleTransparency", "ToggleSectionCuts", "ToggleSectionOutlines",
    "ToggleShadows",
};

// The standard-views segments: image and the command whose tooltip it shows, by tag.
struct Segment
{
    // The position in the array is the segment's index and its tag, and so also the index into the
    // matching action array. Reordering one array without the other would make a segment send
    // another segment's action.
    const char* image;
    UINT command;
};
const Segment kStandardViewSegments[] = {
    {"tbViewsIsoSmall", 10507},  {"tbViewsTopSmall", 10501},   {"tbViewsFrontSmall", 10502},
    {"tbViewsLeftSmall", 10504}, {"tbViewsRightSmall", 10503}, {"tbViewsBackSmall", 10505},
};
// In the order of kStandardViewSegments: the fourth segment has tag 3 and so sends kViewLeft.
const char* const kStandardViewActions[] = {selector::kViewIso,  selector::kViewTop,   selector::kViewFront,
                                            selector::kViewLeft, selector::kViewRight, selector::kViewBack};
// The order is fixed in two more places: kRenderingOptionActions, and the segment numbers 0 for
// transparency and 1 for shadows that the two update methods pass to setSelected.
const Segment kRenderingOptionSegments[] = {
    {"tbXRay_Small", 10596},
    {"tbShadows_Small", 10602},
    {"tbProfiles_Small", 10603},
    {"tbJitter_Small", 10605},
};
const char* const kRenderingOptionActions[] = {selector::kToggleGlobalTransparency, selector::kToggleShadows,
                                               selector::kToggleProfiles, selector::kToggleJitter};

// The text forms of the custom items (the window's toolbar menus), by the tag the item finds its form by.
struct MenuFormEntry
{
    // Also a localization candidate only for the form itself: the entries' titles are used as they
    // stand, while the forms' labels go through Localized.
    const char16_t* title;
    const char* action;
};
// The form tags need only differ from each other, because tbMenus tags the forms with them and the
// item finds its form by the same constant. Zero is kept free: in toolbarItemForItemIdentifier it
// means that there is no form.
constexpr int kStandardViewsForm = 1;
constexpr int kDisplayStyleForm = 2;
constexpr int kSlideshowForm = 4;
constexpr int kLayersForm = 5;
constexpr int kShadowsForm = 10545;
const MenuFormEntry kStandardViewsEntries[] = {
    {u"Iso", selector::kViewIso},   {u"Top", selector::kViewTop},     {u"Front", selector::kViewFront},
    {u"Left", selector::kViewLeft}, {u"Right", selector::kViewRight}, {u"Back", selector::kViewBack},
};
const MenuFormEntry kDisplayStyleEntries[] = {
    {u"X-ray", selector::kToggleGlobalTransparency},      {u"Wireframe", selector::kRenderWireframe},
    {u"Hidden Line", selector::kRenderHiddenLine},        {u"Shaded", selector::kRenderShaded},
    {u"Shaded with Textures", selector::kRenderTextures}, {u"Monochrome", selector::kRenderMonochrome},
};
const MenuFormEntry kSlideshowEntries[] = {
    {u"Play", selector::kSlideshowStart},
    {u"Previous Scene", selector::kPagePrevious},
    {u"Next Scene", selector::kPageNext},
};

// Sizes of the slideshow button and of the toolbar's measurements box.
constexpr platform::Size kSlideshowViewSize{36.0, 32.0};
constexpr double kVcbLabelWidth = 110.0;
constexpr double kVcbValueWidth = 120.0;
constexpr double kVcbFieldHeight = 17.0;
constexpr double kVcbGap = 4.0;

platform::String Localized(const char16_t* key)
{
    return platform::Bundle::main().localizedString(platform::String(key));
}

// Searches the three tables in turn, so the first match wins. The extra items are found even when
// the user default that offers them is off, which lets a saved configuration still bring them. The
// pointer goes into a static table and stays valid; null sends the caller on to the custom items.
const ImageItem* FindImageItem(const std::string& identifier)
{
    auto find = [&](const ImageItem* first, const ImageItem* last) -> const ImageItem*
    {
        const ImageItem* found =
            std::find_if(first, last, [&](const ImageItem& item) { return identifier == item.identifier; });
        return found != last ? found : nullptr;
    };
    if (const ImageItem* pItem = find(std::begin(kAllowedImageItems), std::end(kAllowedImageItems)))
        return pItem;
    if (const ImageItem* pItem = find(std::begin(kExtraImageItems), std::end(kExtraImageItems)))
        return pItem;
    return find(std::begin(kStoredImageItems), std::end(kStoredImageItems));
}

void SetLabels(platform::ToolbarItem& item, const platform::String& label)
{
    // The label stands in the toolbar and the palette label in the customization palette. They
    // start out equal, and ToggleShadows replaces its palette label afterwards.
    item.setLabel(label);
    item.setPaletteLabel(label);
}

// The common configuration of the items of an image and an action: labels, tooltip and action,
// which goes up the responder chain.
void ConfigureItem(platform::ToolbarItem& item, const char16_t* labelKey, const char16_t* toolTipKey,
                   const char* action)
{
    const platform::String label = Localized(labelKey);
    SetLabels(item, label);
    item.setToolTip(toolTipKey != nullptr ? Localized(toolTipKey) : label);
    // A null target sends the action up the responder chain. This replaces the controller that
    // toolbarItemForItemIdentifier sets as the target of every new item.
    item.setTarget(nullptr);
    item.setAction(action);
}

// Fills the caller's shared pointer and returns the bare pointer of the same control, so the
// member passed in is the owner. The caller must check first that the member is empty: a second
// call would replace a control that a toolbar item may still show.
platform::SegmentedControl* MakeSegmentedControl(std::shared_ptr<platform::SegmentedControl>& control,
                                                 platform::Rect frame, int tracking, const Segment* segments,
                                                 int count, platform::Responder* target, const char* action)
{
    control = std::make_shared<platform::SegmentedControl>(frame);
    control->setTrackingMode(tracking);
    control->setControlSize(platform::kRegularControlSize);
    // The count comes first, since the loop below sets properties of segments that have to exist
    // by then.
    control->setSegmentCount(count);
    for (int i = 0; i < count; ++i)
    {
        control->setWidth(24.0, i);
        // The tag equals the index, which is what lets PickedAction use it as an array index.
        control->setTag(i, i);
        control->setImageName(segments[i].image, i);
        control->setToolTip(CommandToolTip(segments[i].command), i);
    }
    control->setTarget(target);
    control->setAction(action);
    // Fits the frame to the segments once their widths and images are set, so the width passed in
    // is only a starting value. Six segments of 24 already take 144 of the 150 given for the
    // standard views.
    control->sizeToFit();
    return control.get();
}

} // namespace

// ---- tooltips of commands

platform::String CommandToolTip(UINT nID)
{
    // A command string can hold two parts divided by a newline, and the part after the first
    // newline is the tooltip. "Shows the top\nTop" gives "Top". Without a newline the whole string
    // is used, and a missing or empty string gives an empty tooltip.
    CString text;
    if (!text.LoadString(nID) || text.IsEmpty())
        return platform::String();
    const std::u16string whole(static_cast<LPCTSTR>(text));
    const std::size_t newline = whole.find(u'\n');
    if (newline == std::u16string::npos)
        return platform::String(whole);
    // With nothing after the newline, the part before it is used. For "Zoom\n" the newline is at 4
    // and the size is 5, so 5 < 5 fails and the result is "Zoom".
    if (newline + 1 < whole.size())
        return platform::String(whole.substr(newline + 1));
    return platform::String(whole.substr(0, newline));
}

// ---- the toolbar

void KorvantaController::setUpToolbar()
{
    // The identifier names the saved configuration, so another name would start from the default
    // items again.
    auto toolbar = std::make_shared<platform::Toolbar>("KorvantaToolbar");
    toolbar->setAllowsUserCustomization(true);
    toolbar->setAutosavesConfiguration(true);
    toolbar->setDisplayMode(platform::kToolbarDisplayModeIconOnly);
    // The delegate is in place before the window gets the toolbar, because the items come from the
    // delegate's methods.
    toolbar->setDelegate(this);
    m_pWindow->setToolbar(toolbar);
}

// Makes an item at the first request and gives the same one back from then on. An identifier is
// looked for first among the image items, then among the custom views, and last with the plug-ins.
// A custom item also gets a tooltip, a text form where there is one, and a fixed size. Null means
// that nobody knows the identifier.
std::shared_ptr<platform::ToolbarItem>
KorvantaController::toolbarItemForItemIdentifier(platform::Toolbar& toolbar, const std::string& identifier,
                                                 bool bWillBeInserted)
{
    // Returning the stored item also protects the custom views. The controller owns them and the
    // item is given a bare pointer, so making DisplayStyle twice would destroy the control that
    // the first item still shows.
    const auto made = toolbarItems.find(identifier);
    if (made != toolbarItems.end())
        return made->second;

    auto item = std::make_shared<KNToolbarItem>(identifier);
    // Stays in force for the custom items only; ConfigureItem clears it for the others.
    item->setTarget(this);
    platform::View* pView = nullptr;
    if (const ImageItem* pSpec = FindImageItem(identifier))
    {
        ConfigureItem(*item, pSpec->labelKey, pSpec->toolTipKey, pSpec->action);
        setImageForToolbarItem(pSpec->image, item.get());
        if (pSpec->tag != 0)
            item->setTag(pSpec->tag);
        // Beside the Shadows group the palette would list a second "Shadows": the button says
        // what it is there.
        if (identifier == "ToggleShadows")
            item->setPaletteLabel(Localized(u"Toggle Shadows"));
    }
    else if (identifier == "ToggleTerrain")
    {
        // In none of the tables, because its first image depends on m_terrainFlag.
        ConfigureItem(*item, u"Toggle Terrain", nullptr, selector::kToggleTerrain);
        setImageForToolbarItem(m_terrainFlag ? "TerrainToggle.On" : "ToggleTerrainOff", item.get());
    }
    else
    {
        int menuFormTag = 0;
        if (identifier == "StandardViews")
        {
            SetLabels(*item, Localized(u"Standard Views"));
            // The view is made on demand and kept in a member, so the item and later callers share
            // one control.
            pView = standardViewsView();
            menuFormTag = kStandardViewsForm;
        }
        else if (identifier == "DisplayStyle")
        {
            SetLabels(*item, Localized(u"Face Styles"));
            tbDisplayStyleView = std::make_unique<DisplayStyleControl>(getModel(), 0);
            pView = tbDisplayStyleView.get();
            menuFormTag = kDisplayStyleForm;
        }
        else if (identifier == "Layers")
        {
            SetLabels(*item, Localized(u"Layers"));
            auto combo = std::make_unique<LayerComboBox>(platform::Rect{0, 0, 160.0, 26.0});
            // The controller learns of the combo box before ownership moves to tbLayersView; after
            // the move the local pointer is empty. The layer form and toolbarWillAddItem reach the
            // box through layerCombo.
            setLayerCombo(combo.get());
            tbLayersView = std::move(combo);
            pView = tbLayersView.get();
            menuFormTag = kLayersForm;
        }
        else if (identifier == "Shadows")
        {
            SetLabels(*item, Localized(u"Shadows"));
            tbShadowsView = shadowController()->makeToolbarView();
            pView = tbShadowsView.get();
            menuFormTag = kShadowsForm;
        }
        else if (identifier == "Slideshow")
        {
            SetLabels(*item, Localized(u"Slideshow"));
            pView = slideshowView();
            menuFormTag = kSlideshowForm;
        }
        else if (identifier == "Measurements")
        {
            CString text;
            // The label comes from the string resource, with a fixed word when the resource cannot
            // be loaded.
            if (!text.LoadString(kDefaultLabelId))
                text = CString(u"Measurements");
            SetLabels(*item, platform::String(static_cast<LPCTSTR>(text)));
            item->setVisibilityPriority(platform::kToolbarItemVisibilityPriorityUser);
            pView = measurementsView();
        }
        else
        {
            // Identifiers of none of the tables: a general plug-in may know the item.
            if (const auto* pObjects = KvrPluginManager::pluginObjects();
                pObjects != nullptr && !pObjects->empty())
                return KvrPluginManager::pluginManager().toolbarItemForItemIdentifier(toolbar, identifier,
                                                                                      bWillBeInserted);
            // Nothing has been stored yet, so an unknown identifier is tried afresh at the next
            // request. An item from a plug-in is likewise returned without being kept in
            // toolbarItems.
            return nullptr;
        }
        // A view says nothing of itself when the pointer rests on it: the item's label does.
        item->setToolTip(item->label());
        // itemWithTag gives a bare pointer while the item takes a shared one, so the form's index
        // is used to fetch the shared pointer from the menu's array. Measurements has no form and
        // keeps the tag 0.
        if (menuFormTag != 0)
            if (platform::MenuItem* pForm = tbMenus()->itemWithTag(menuFormTag))
                item->setMenuFormRepresentation(
                    tbMenus()->itemArray()[static_cast<std::size_t>(tbMenus()->indexOfItem(pForm))]);
    }
    if (pView != nullptr)
    {
        item->setView(pView);
        // Equal minimum and maximum sizes keep the toolbar from stretching the view. The bounds
        // must be final by now, which is why the views are sized as they are made.
        item->setMinSize(pView->bounds().size());
        item->setMaxSize(pView->bounds().size());
    }
    // Stored last, so only a fully configured item is ever reused.
    toolbarItems[identifier] = item;
    return item;
}

std::vector<std::string> KorvantaController::toolbarAllowedItemIdentifiers(platform::Toolbar& toolbar)
{
    std::vector<std::string> identifiers(std::begin(kAllowedIdentifiers), std::end(kAllowedIdentifiers));
    if (platform::UserDefaults::standard().boolForKey("ExtraToolbarItems"))
    {
        std::vector<std::string> extra;
        for (const ImageItem& item : kExtraImageItems)
            extra.push_back(item.identifier);
        // With the default on, the 14 identifiers become 23: the nine take the places 10 to 18 and
        // the flexible space moves from 10 to 19. A change to kAllowedIdentifiers before that
        // point needs kExtraItemsPosition changed too.
        identifiers.insert(identifiers.begin() + kExtraItemsPosition, extra.begin(), extra.end());
    }
    return identifiers;
}

std::vector<std::string> KorvantaController::toolbarDefaultItemIdentifiers(platform::Toolbar&)
{
    return std::vector<std::string>(std::begin(kDefaultIdentifiers), std::end(kDefaultIdentifiers));
}

// Only the items now in the toolbar are listed, less those in kUnselectableIdentifiers. These are
// switches and one-shot commands, for which the mark of the active tool would mean nothing.
std::vector<std::string> KorvantaController::toolbarSelectableItemIdentifiers(platform::Toolbar& toolbar)
{
    std::vector<std::string> identifiers;
    for (const std::shared_ptr<platform::ToolbarItem>& item : toolbar.items())
    {
        // Validating refreshes the on/off images as well.
        validateToolbarItem(item.get());
        const std::string& identifier = item->itemIdentifier();
        if (std::none_of(std::begin(kUnselectableIdentifiers), std::end(kUnselectableIdentifiers),
                         [&](const char* unselectable) { return identifier == unselectable; }))
            identifiers.push_back(identifier);
    }
    return identifiers;
}

// Connects a custom item to the model when it enters the toolbar, not when it is made, so an item
// shown only in the palette stays unconnected. Shadows and Layers are activated here and
// deactivated in toolbarDidRemoveItem. Without a document nothing is connected.
void KorvantaController::toolbarWillAddItem(platform::Toolbar&, platform::ToolbarItem& item)
{
    CMacKorvantaDoc* pDoc = getDocument();
    if (pDoc == nullptr)
        return;
    CKorvantaModel* pModel = pDoc->GetModel();
    const std::string& identifier = item.itemIdentifier();
    if (identifier == "Shadows")
    {
        ShadowController* pShadows = shadowController();
        // The model is set before activation, so that the controller starts on this window's
        // model.
        pShadows->setModel(pModel);
        pShadows->activate();
    }
    else if (identifier == "Layers")
    {
        if (LayerComboBox* pLayers = layerCombo())
        {
            pLayers->setModel(pModel);
            pLayers->activate();
        }
    }
    else if (identifier == "DisplayStyle")
    {
        // A controller that is already set is used as it is. Otherwise one is made here and held
        // by m_pOwnedDisplayModeController, because setDisplayModeController is given only a bare
        // pointer.
        if (displayModeController() == nullptr)
        {
            m_pOwnedDisplayModeController = std::make_shared<DisplayModeController>();
            setDisplayModeController(m_pOwnedDisplayModeController.get());
        }
        displayModeController()->setModel(pModel);
        displayModeController()->setView(GetMacView());
    }
    else if (identifier == "Measurements" && !hideDocumentVCB_)
    {
        // While the toolbar shows the measurements box, the status bar's own fields are hidden and
        // the prompt takes over the width vcbPromptDelta_. The flag makes a repeated addition
        // harmless; without it the prompt would be widened twice.
        hideDocumentVCB_ = true;
        for (platform::TextField* pField : {m_pVcbLabel, m_pVcbValue})
            if (pField != nullptr)
                pField->setHidden(true);
        resizePromptBy(vcbPromptDelta_);
    }
}

void KorvantaController::toolbarDidRemoveItem(platform::Toolbar&, platform::ToolbarItem& item)
{
    const std::string& identifier = item.itemIdentifier();
    if (identifier == "Shadows")
    {
        shadowController()->deactivate();
    }
    else if (identifier == "Layers")
    {
        if (LayerComboBox* pLayers = layerCombo())
            pLayers->deactivate();
    }
    else if (identifier == "Measurements" && hideDocumentVCB_)
    {
        // Undoes the addition in the reverse order: the prompt gives the width back before the
        // fields show again. With a delta of 150, a prompt of 200 had become 350 and returns to
        // 200.
        resizePromptBy(-vcbPromptDelta_);
        for (platform::TextField* pField : {m_pVcbLabel, m_pVcbValue})
            if (pField != nullptr)
                pField->setHidden(false);
        hideDocumentVCB_ = false;
    }
}

void KorvantaController::resizePromptBy(double delta)
{
    if (m_pPromptText == nullptr)
        return;
    platform::Rect frame = m_pPromptText->frame();
    // The width stops at zero, since a negative delta may be larger than the current width: 100
    // with a delta of -150 gives 0, not -50.
    frame.width = std::max(frame.width + delta, 0.0);
    m_pPromptText->setFrame(frame);
    m_pPromptText->setNeedsDisplay(true);
}

// ---- the slideshow and measurements items, and the text forms

platform::View* KorvantaController::slideshowView()
{
    // A reference to the member, so filling it below is what keeps the button for the next call.
    std::unique_ptr<platform::View>& pView = tbSlideshowView;
    if (pView)
        return pView.get();
    // One button that starts the scenes playing, or stops them while they play.
    auto pButton = std::make_unique<platform::Button>(
        platform::Rect{0, 0, kSlideshowViewSize.width, kSlideshowViewSize.height});
    if (std::shared_ptr<platform::Image> image = platform::Image::imageNamed("tbSlideshow"))
    {
        // The size is set on a copy, so the image that imageNamed handed out keeps its own size. A
        // missing image leaves the button without one.
        auto scaled = std::make_shared<platform::Image>(*image);
        scaled->setSize(kItemImageSize);
        pButton->setImage(std::move(scaled));
    }
    pButton->setBordered(false);
    pButton->setTarget(this);
    pButton->setAction(selector::kSlideshowStart);
    pButton->setToolTip(Localized(u"Slideshow"));
    pView = std::move(pButton);
    return pView.get();
}

platform::View* KorvantaController::measurementsView()
{
    // Bound to the member by reference: the assignment below stores the view, and later calls
    // return it unchanged.
    std::unique_ptr<platform::View>& pView = vcbToolbarItemView_;
    if (pView)
        return pView.get();
    const double y = kVcbGap;
    // The width is 110 + 4 + 120 = 234 and the height 17 + 2 * 4 = 25, so the fields sit with a
    // gap of 4 above and below, and the value field starts at 114.
    pView = std::make_unique<platform::View>(
        platform::Rect{0, 0, kVcbLabelWidth + kVcbGap + kVcbValueWidth, kVcbFieldHeight + 2.0 * kVcbGap});
    auto pLabel =
        std::make_unique<platform::TextField>(platform::Rect{0, y, kVcbLabelWidth, kVcbFieldHeight});
    auto pValue = std::make_unique<platform::TextField>(
        platform::Rect{kVcbLabelWidth + kVcbGap, y, kVcbValueWidth, kVcbFieldHeight});
    for (platform::TextField* pField : {pLabel.get(), pValue.get()})
    {
        pField->setFontSize(11.0);
        // Both fields start out read-only; the value field gets its real setting from vcbEditable_
        // at the end.
        pField->setEditable(false);
    }
    pValue->setDrawsBackground(true);
    pValue->setTarget(this);
    pValue->setAction(selector::kOnVCBTextEntered);
    // The two local pointers are empty once they have been moved, so the members take the pointers
    // that addSubview returns. The view owns the fields, and the members must not be used after it
    // has gone.
    vcbToolbarItemTitle_ = static_cast<platform::TextField*>(pView->addSubview(std::move(pLabel)));
    vcbToolbarItemValue_ = static_cast<platform::TextField*>(pView->addSubview(std::move(pValue)));
    // The box shows what the status bar's shows.
    setVCBLabelText(vcbLabel_, vcbTitleTextColor_);
    // Passes on the stored text, so a box made in the middle of an operation does not start out
    // empty. The field members are set by this point.
    setVCBValueText(vcbValue_);
    setVCBColorEdited(m_bVcbEdited);
    vcbToolbarItemValue_->setEditable(vcbEditable_);
    return pView.get();
}

// Builds the menu that holds the text forms, once, and keeps it. Each form is an item found by its
// tag; its submenu repeats the commands of the custom view, except that Shadows carries an action
// of its own and Layers is filled anew when it opens.
platform::Menu* KorvantaController::tbMenus()
{
    if (m_pTbMenus)
        return m_pTbMenus.get();
    // Stored before the forms are added, because addForm works on the member.
    m_pTbMenus = platform::Menu::create();
    auto addForm = [this](int tag, const char16_t* labelKey, const char* action, const MenuFormEntry* entries,
                          std::size_t count)
    {
        auto form = std::make_shared<platform::MenuItem>(Localized(labelKey), action, platform::String());
        form->setTag(tag);
        m_pTbMenus->addItem(form);
        // A form without entries gets no submenu here: Shadows needs none, and the one for Layers
        // is attached below.
        if (count == 0)
            return;
        std::shared_ptr<platform::Menu> submenu = platform::Menu::create(Localized(labelKey));
        for (std::size_t i = 0; i < count; ++i)
            submenu->addItemWithTitle(platform::String(entries[i].title), entries[i].action,
                                      platform::String());
        m_pTbMenus->setSubmenu(submenu, form.get());
    };
    addForm(kStandardViewsForm, u"Standard Views", "", kStandardViewsEntries,
            std::size(kStandardViewsEntries));
    addForm(kDisplayStyleForm, u"Face Styles", "", kDisplayStyleEntries, std::size(kDisplayStyleEntries));
    addForm(kShadowsForm, u"Shadows", selector::kToggleShadows, nullptr, 0);
    addForm(kSlideshowForm, u"Slideshow", "", kSlideshowEntries, std::size(kSlideshowEntries));
    // The layers' form lists the layer combo box's names as it opens.
    addForm(kLayersForm, u"Layers", "", nullptr, 0);
    // A delegate rather than a fixed list, because layers can be added, renamed or removed after
    // the menu is built.
    class LayerFormFiller : public platform::MenuDelegate
    {
    public:
        explicit LayerFormFiller(KorvantaController* pController) : m_pController(pController) {}
        void menuNeedsUpdate(platform::Menu& menu) override
        {
            // Starts from an empty menu at each opening; otherwise the names would pile up.
            menu.removeAllItems();
            LayerComboBox* pCombo = m_pController->layerCombo();
            // The combo box is looked up again at each opening, and the menu stays empty when
            // there is none.
            for (int i = 0; pCombo != nullptr && i < pCombo->numberOfItems(); ++i)
            {
                const platform::String name = pCombo->itemObjectValueAtIndex(i);
                std::shared_ptr<platform::MenuItem> entry =
                    menu.addItemWithTitle(name, selector::kTbLayerPicked, platform::String());
                // The target is the controller itself, so a picked name goes straight to
                // tbLayerPicked.
                entry->setTarget(m_pController);
                // The layer whose name the combo box shows gets the check mark. Names are
                // compared, so the mark follows the box's text.
                entry->setState(name == pCombo->stringValue() ? platform::kOnState : platform::kOffState);
            }
        }

    private:
        // Not owned. The controller owns this object through m_pLayerFormFiller and so outlives
        // it.
        KorvantaController* m_pController;
    };
    // Kept in a member, since setDelegate below gets only a bare pointer and the menu will call it
    // long after this method has ended.
    m_pLayerFormFiller = std::make_unique<LayerFormFiller>(this);
    std::shared_ptr<platform::Menu> layers = platform::Menu::create(Localized(u"Layers"));
    layers->setDelegate(m_pLayerFormFiller.get());
    m_pTbMenus->setSubmenu(layers, m_pTbMenus->itemWithTag(kLayersForm));
    return m_pTbMenus.get();
}

// Puts the picked name into the combo box and then passes the box on as the sender, so a pick from
// the text form takes the same path as one made in the box. The title must therefore be the
// layer's exact name.
void KorvantaController::tbLayerPicked(void* sender)
{
    auto* pEntry = static_cast<platform::MenuItem*>(sender);
    if (pEntry == nullptr || m_pLayerCombo == nullptr)
        return;
    m_pLayerCombo->setStringValue(pEntry->title());
    layerChangeCurrent(m_pLayerCombo);
}

// ---- validation and the on/off images

bool KorvantaController::validateToolbarItem(platform::ToolbarItem* item)
{
    if (item == nullptr)
        return true;
    const std::string& action = item->action();
    if (action == selector::kToggleGlobalTransparency)
    {
        // Wireframe has no faces to see through, so the item then shows its off image and is
        // disabled, whatever the option says. For example, transparency on in render mode 0 gives
        // the off image and the answer false.
        const bool bWireframe = isWireframe();
        setImageForToolbarItem(renderingOptionsTransparency() && !bWireframe ? "tbToggleTransparency.On"
                                                                             : "tbToggleTransparencyOff",
                               item);
        return !bWireframe;
    }
    if (action == selector::kToggleShadows)
        setImageForToolbarItem(modelShadows() ? "tbToggleShadows.On" : "tbToggleShadowsOff", item);
    else if (action == selector::kToggleTerrain)
        setImageForToolbarItem(m_terrainFlag ? "TerrainToggle.On" : "ToggleTerrainOff", item);
    // Shadows and terrain come here too, after their image is set, so they can show a state while
    // disabled.
    return isActionEnabled(action);
}

// Finds the first item now in the toolbar that sends this action. Null covers a missing window, a
// missing toolbar and an item the user has removed. The pointer belongs to the toolbar and is
// meant for use at once.
platform::ToolbarItem* KorvantaController::toolbarItemForSelector(const std::string& action) const
{
    platform::Toolbar* pToolbar = m_pWindow ? m_pWindow->toolbar() : nullptr;
    if (pToolbar == nullptr)
        return nullptr;
    for (const std::shared_ptr<platform::ToolbarItem>& item : pToolbar->items())
        if (item->action() == action)
            return item.get();
    return nullptr;
}

void KorvantaController::setImageForToolbarItem(const std::string& imageName, platform::ToolbarItem* item)
{
    // Accepts a null item, so the state setters below can pass the result of
    // toolbarItemForSelector unchecked; for an item that is not in the toolbar nothing happens.
    if (item != nullptr)
        item->setImageNamed(imageName, kItemImageSize);
}

namespace
{

// Joins an action to the image pair of its switch, so that a setter finds the item and picks the
// image from one entry.
struct StateImages
{
    const char* action;
    const char* on;
    const char* off;
};
// validateToolbarItem names the same images for shadows, transparency and terrain in its own code;
// a new image name has to go into both places.
const StateImages kShadowImages{selector::kToggleShadows, "tbToggleShadows.On", "tbToggleShadowsOff"};
const StateImages kTransparencyImages{selector::kToggleGlobalTransparency, "tbToggleTransparency.On",
                                      "tbToggleTransparencyOff"};
const StateImages kTerrainImages{selector::kToggleTerrain, "TerrainToggle.On", "ToggleTerrainOff"};
const StateImages kSectionDisplayImages{selector::kSectionToggleDisplay, "tbToggleSectionDisplay.On",
                                        "tbToggleSectionDisplay.Off"};
const StateImages kSectionCutsImages{selector::kSectionToggleActivation, "tbToggleSectionCuts.On",
                                     "tbToggleSectionCuts.Off"};

} // namespace

// The caller supplies the state and nothing is read from the model, unlike in validateToolbarItem.
// The same holds for the four setters that follow.
void KorvantaController::setToggleShadowsToolbarItemStateImage(bool bOn)
{
    setImageForToolbarItem(bOn ? kShadowImages.on : kShadowImages.off,
                           toolbarItemForSelector(kShadowImages.action));
}

void KorvantaController::setToggleGlobalTransparencyToolbarItemStateImage(bool bOn)
{
    setImageForToolbarItem(bOn ? kTransparencyImages.on : kTransparencyImages.off,
                           toolbarItemForSelector(kTransparencyImages.action));
}

void KorvantaController::setToggleTerrainToolbarItemStateImage(bool bOn)
{
    setImageForToolbarItem(bOn ? kTerrainImages.on : kTerrainImages.off,
                           toolbarItemForSelector(kTerrainImages.action));
}

// Validation does not touch the images of the section items, so within this toolbar code their on
// and off images change only through this setter and the next.
void KorvantaController::setToggleSectionDisplayToolbarItemStateImage(bool bOn)
{
    setImageForToolbarItem(bOn ? kSectionDisplayImages.on : kSectionDisplayImages.off,
                           toolbarItemForSelector(kSectionDisplayImages.action));
}

void KorvantaController::setToggleSectionCutsToolbarItemStateImage(bool bOn)
{
    setImageForToolbarItem(bOn ? kSectionCutsImages.on : kSectionCutsImages.off,
                           toolbarItemForSelector(kSectionCutsImages.action));
}

// Reads the model once and gives the same answer to the item and to the segmented control, so the
// two cannot disagree. renderingOptionsView makes the control if it does not exist yet, so calling
// this early is allowed.
void KorvantaController::updateToggleShadowsToolbarItem()
{
    const bool bShadows = modelShadows();
    setToggleShadowsToolbarItemStateImage(bShadows);
    // Segment 1 is the shadows entry of kRenderingOptionSegments.
    renderingOptionsView()->setSelected(bShadows, 1);
}

void KorvantaController::updateToggleTransparencyToolbarItem()
{
    const bool bTransparency = renderingOptionsTransparency();
    setToggleGlobalTransparencyToolbarItemStateImage(bTransparency);
    // Segment 0 is the X-ray entry of kRenderingOptionSegments.
    renderingOptionsView()->setSelected(bTransparency, 0);
}

bool KorvantaController::modelShadows() const
{
    CKorvantaModel* pModel = getModel();
    // A missing model or shadow info counts as shadows off, so the items can be validated before a
    // model is there.
    CShadowInfo* pShadows = pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
    return pShadows != nullptr && pShadows->AreShadowsDisplayed();
}

bool KorvantaController::renderingOptionsTransparency() const
{
    ISketchView* pView = GetView();
    // The option belongs to the view, not the model, so without a view the answer is off.
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    return pOptions != nullptr && pOptions->GetModelTransparency();
}

bool KorvantaController::isWireframe() const
{
    ISketchView* pView = GetView();
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    // Without a view or its options this is false, and the X-ray item then stays enabled.
    return pOptions != nullptr && pOptions->GetRenderMode() == kWireframeMode;
}

// ---- the two segmented controls

platform::SegmentedControl* KorvantaController::standardViewsView()
{
    if (tbStdViewsView)
        return tbStdViewsView.get();
    // Momentary tracking, because a standard view is a command and leaves no segment pressed.
    return MakeSegmentedControl(tbStdViewsView, {0, 0, 150, 32}, platform::kSegmentSwitchTrackingMomentary,
                                kStandardViewSegments, static_cast<int>(std::size(kStandardViewSegments)),
                                this, selector::kTbStdViewPicked);
}

platform::SegmentedControl* KorvantaController::renderingOptionsView()
{
    if (tbROPView)
        return tbROPView.get();
    // Any combination of segments may be on at once, since the four options are independent. The
    // update methods above set the segments for transparency and shadows from the model and the
    // view.
    return MakeSegmentedControl(
        tbROPView, {0, 0, 100, 32}, platform::kSegmentSwitchTrackingSelectAny, kRenderingOptionSegments,
        static_cast<int>(std::size(kRenderingOptionSegments)), this, selector::kTbRenderingOptionPicked);
}

namespace
{

// The action of the sender's selected segment, by its tag.
template <std::size_t N> const char* PickedAction(void* sender, const char* const (&actions)[N])
{
    // The cast is unchecked, so the two actions that lead here must be sent by a segmented control
    // only.
    auto* pControl = static_cast<platform::SegmentedControl*>(sender);
    if (pControl == nullptr)
        return nullptr;
    const int tag = pControl->tagForSegment(pControl->selectedSegment());
    // N is taken from the array, so the range check follows its length. With the six standard
    // views, tag 5 gives kViewBack, and 6 or a negative tag gives null, on which the callers do
    // nothing.
    return tag >= 0 && static_cast<std::size_t>(tag) < N ? actions[tag] : nullptr;
}

} // namespace

void KorvantaController::tbStdViewPicked(void* sender)
{
    // The picked segment is turned into the same action that the menu form sends, so both ways
    // reach one handler.
    if (const char* action = PickedAction(sender, kStandardViewActions))
        tryToPerform(action, sender);
}

void KorvantaController::tbRenderingOptionPicked(void* sender)
{
    if (const char* action = PickedAction(sender, kRenderingOptionActions))
        tryToPerform(action, sender);
}

// ---- the active tool's item

void KorvantaController::onToolChange(void*)
{
    CToolManager* pTools = CToolManager::GetCurrent();
    platform::Toolbar* pToolbar = m_pWindow ? m_pWindow->toolbar() : nullptr;
    // The tool manager is reached through a global call while every window has its own toolbar, so
    // only the key window marks an item. The test also covers a missing tool or toolbar.
    if (pTools == nullptr || pTools->GetActiveTool() == nullptr || pToolbar == nullptr ||
        !m_pWindow->isKeyWindow())
        return;
    const int id = static_cast<int>(pTools->GetActiveToolId());
    // The first item whose tag equals the tool's id is the one to mark. If none matches, for
    // instance because the user removed that item, the earlier selection stays.
    for (const std::shared_ptr<platform::ToolbarItem>& item : pToolbar->items())
        if (item->tag() == id)
        {
            // An item already selected is not selected again.
            if (!item->itemIdentifier().empty() &&
                item->itemIdentifier() != pToolbar->selectedItemIdentifier())
                pToolbar->setSelectedItemIdentifier(item->itemIdentifier());
            return;
        }
}

// ---- the area's actions

void KorvantaController::addToolbarActions(platform::ActionTable& table)
{
    using C = KorvantaController;
    // The controls and menu entries name their action by selector, and this table joins each
    // selector to its method. A new action of the toolbar or the indicators needs an entry here.
    table[selector::kTbStdViewPicked] = platform::Action<&C::tbStdViewPicked>;
    table[selector::kTbRenderingOptionPicked] = platform::Action<&C::tbRenderingOptionPicked>;
    table[selector::kTbLayerPicked] = platform::Action<&C::tbLayerPicked>;
    // The entries from here on include the notification handlers that startIndicators registers by
    // name.
    table[selector::kOnToolChange] = platform::Action<&C::onToolChange>;
    table[selector::kShowGeoLocation] = platform::Action<&C::showGeoLocation>;
    table[selector::kShowPersistentAttribution] = platform::Action<&C::showPersistentAttribution>;
    table[selector::kShowRUVOLogin] = platform::Action<&C::showRUVOLogin>;
    table[selector::kOnShadowChange] = platform::Action<&C::onShadowChange>;
    table[selector::kOnUIChange] = platform::Action<&C::onUIChange>;
    table[selector::kOnContributorChange] = platform::Action<&C::onContributorChange>;
    table[selector::kOnComponentsChanged] = platform::Action<&C::onComponentsChanged>;
}
