/*
 * Tests the toolbar of a model window from the items it offers to the picture files behind them.
 * The fixture opens an untitled document and borrows its controller and toolbar; the tests then
 * insert or remove items, change the model's options, and compare what the items, their views and
 * the status bar show. Some tests write user defaults first, because the list of allowed items and
 * the stored arrangement are read from there. Tests that need a new window reset the document
 * controller and call Open again, which renews the borrowed pointers. The largest test gathers the
 * picture names from the live controls and checks each one's drawing and rendered bitmaps on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/colors/korvantacolorpicker.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/inspectors/shadowcontroller.h"
#include "app/inspectors/shadowpanelcontroller.h"
#include "app/inspectors/watermarkscontroller.h"
#include "app/modelwindow/displaystylecontrol.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/layercombobox.h"
#include "app/modelwindow/toolpalettecontroller.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/menus/toolbar.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tools/camera/cameratools.h"
#include "view/toolmanager.h"
#include "viewapi/isketchview.h"

namespace
{

using Identifiers = std::vector<std::string>;

// The order counts: whole lists are compared with this one, and tests address items by their
// position in it, 0 for DisplayStyle, 1 for StandardViews and 3 for Slideshow.
const Identifiers kDefaults = {"DisplayStyle", "StandardViews", "Shadows", "Slideshow"};

// What a drawing of the icons is made of, read from its SVG text.
struct Drawing
{
    // Names the item the drawing belongs to; it stays empty if the text has no title element.
    std::string title;
    double width = 0, height = 0;
    std::string viewBox;
    std::vector<double> strokeWidths;
    // Every coordinate and length of the shapes, in the drawing's units.
    std::vector<double> geometry;
    // The shapes, their fills and their geometry as fractions of the size: what the picture shows,
    // whatever its size and its lines' widths.
    std::string picture;
};

// Reads the text with regular expressions rather than an XML parser, so it relies on how the
// drawings are written: double quotes, attributes set off by a space, and no ">" inside a tag.
// Transforms and line elements are not read. A file that cannot be opened gives empty text and so
// a Drawing with its initial values.
Drawing ReadDrawing(const std::filesystem::path& file)
{
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Drawing drawing;
    std::smatch match;
    if (std::regex_search(text, match, std::regex("<title>([^<]*)</title>")))
        drawing.title = match[1];
    // The three attributes must stand in this order with one space between them. If they do not,
    // the size stays 0 and viewBox empty, and the caller's comparison with "0 0 0 0" fails, so
    // such a drawing does not slip through.
    if (std::regex_search(
            text, match,
            std::regex("<svg[^>]* width=\"([0-9.]+)\" height=\"([0-9.]+)\" viewBox=\"([^\"]*)\"")))
    {
        drawing.width = std::stod(match[1]);
        drawing.height = std::stod(match[2]);
        drawing.viewBox = match[3];
    }
    const std::regex shape("<(polygon|polyline|path|circle|ellipse|rect)\\b[^>]*>");
    // The leading space makes the name match from its start: without it the "width" inside
    // "stroke-width" could be taken for an attribute of its own. Names with digits or capitals do
    // not match at all.
    const std::regex attribute(" ([a-z-]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), shape); it != std::sregex_iterator(); ++it)
    {
        const std::string element = (*it)[0];
        drawing.picture += std::string((*it)[1]) + ":";
        for (auto a = std::sregex_iterator(element.begin(), element.end(), attribute);
             a != std::sregex_iterator(); ++a)
        {
            const std::string name = (*a)[1], value = (*a)[2];
            if (name == "stroke-width")
            {
                // A width counts only where a line is drawn, so it is dropped for a shape with
                // stroke="none". Skipping the rest of the loop keeps line widths out of the
                // picture text, so two drawings that differ in nothing but line width compare as
                // equal.
                if (element.find("stroke=\"none\"") == std::string::npos)
                    drawing.strokeWidths.push_back(std::stod(value));
                continue;
            }
            if (name == "fill" || name == "stroke" || name == "fill-opacity")
            {
                drawing.picture += name + "=" + value + " ";
                continue;
            }
            if (name != "points" && name != "d" && name != "cx" && name != "cy" && name != "r" &&
                name != "x" && name != "y" && name != "rx" && name != "ry" && name != "width" &&
                name != "height")
                continue;
            // An arc's rotation and flags are no coordinates: of its seven numbers, the first two and
            // the last two are.
            std::vector<double> values;
            // For "A5 5 0 0 1 10 5" the numbers have the indices 0 to 6; 5 and 5 are kept, the
            // rotation and the two flags at 2 to 4 are passed over, and 10 and 5 are kept. Taken
            // as coordinates, the flags would enter the geometry and the picture text.
            bool bArc = false;
            int arcIndex = 0;
            // A minus sign or a second point starts a new number, so "10-5" gives 10 and -5, and
            // "1.5.5" gives 1.5 and .5. Letters come out as pieces of their own, which rules out
            // exponents such as 1e5, and arc flags must be written apart from their neighbours.
            const std::regex token("[A-Za-z]|-?[0-9]*\\.?[0-9]+");
            for (auto t = std::sregex_iterator(value.begin(), value.end(), token);
                 t != std::sregex_iterator(); ++t)
            {
                const std::string piece = (*t)[0];
                if (std::isalpha(static_cast<unsigned char>(piece[0])))
                {
                    // Each letter starts the count again, so numbers after any other command are
                    // all kept. Command letters do not enter the picture text; only their numbers
                    // do.
                    bArc = piece == "A" || piece == "a";
                    arcIndex = 0;
                    continue;
                }
                // The remainder lets several arcs follow one letter: the eighth number has index 0
                // again and is the first radius of the next arc.
                const int index = arcIndex++ % 7;
                if (bArc && index >= 2 && index <= 4)
                    continue;
                values.push_back(std::stod(piece));
            }
            for (double v : values)
            {
                drawing.geometry.push_back(v);
                char fraction[16];
                // Lengths are given in sixteenths of the drawing's width, rounded to one decimal,
                // so 8 in a drawing 32 wide and 4 in one 16 wide both read "4.0,". Heights are
                // divided by the width too. The lower bound of 1 avoids a division by zero when no
                // size was read.
                std::snprintf(fraction, sizeof fraction, "%.1f,", v * 16.0 / std::max(drawing.width, 1.0));
                drawing.picture += fraction;
            }
            drawing.picture += " ";
        }
        drawing.picture += "; ";
    }
    return drawing;
}

class ToolbarTest : public kvtest::DocumentTest
{
protected:
    // The application is started before Open, which goes through the shared document controller
    // and needs the window to exist. TearDown goes the other way round: it leaves the application
    // first, then lets the base class clean up.
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
        Open();
    }
    void TearDown() override
    {
        kvtest::LeaveApplication();
        kvtest::DocumentTest::TearDown();
    }
    // Fills the three pointers anew, so it must be called after every reset of the document
    // controller before one of them is used. An ASSERT that fails here leaves this method only; a
    // test that calls it directly goes on after the call.
    void Open()
    {
        m_pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(m_pDocument, nullptr);
        m_pController = KorvantaController::controllerForDocument(*m_pDocument);
        ASSERT_NE(m_pController, nullptr);
        ASSERT_NE(m_pController->window(), nullptr);
        m_pToolbar = m_pController->window()->toolbar();
        ASSERT_NE(m_pToolbar, nullptr);
    }
    // Identifiers in the order the items stand in the toolbar, so that arrangements can be
    // compared as lists.
    Identifiers Items() const
    {
        Identifiers identifiers;
        for (const auto& item : m_pToolbar->items())
            identifiers.push_back(item->itemIdentifier());
        return identifiers;
    }
    // Appends, since the index passed is the present number of items, then finds the item by its
    // identifier rather than by that index. A refused insertion is recorded as a failure but does
    // not stop the test.
    platform::ToolbarItem* Insert(const std::string& identifier)
    {
        EXPECT_TRUE(m_pToolbar->insertItemWithItemIdentifier(identifier,
                                                             static_cast<int>(m_pToolbar->items().size())))
            << identifier;
        return m_pToolbar->itemAtIndex(m_pToolbar->indexOfItemWithItemIdentifier(identifier));
    }
    CRenderingOptions& Options() { return *m_pController->GetView()->GetRenderingOptions(); }

    // None of these is owned by the fixture. They are valid until the documents are closed or the
    // document controller is reset.
    KorvantaDocument* m_pDocument = nullptr;
    KorvantaController* m_pController = nullptr;
    platform::Toolbar* m_pToolbar = nullptr;
};

TEST_F(ToolbarTest, TheWindowsToolbarStartsWithTheDefaultFour)
{
    EXPECT_EQ(m_pToolbar->identifier(), "KorvantaToolbar");
    EXPECT_TRUE(m_pToolbar->allowsUserCustomization());
    EXPECT_TRUE(m_pToolbar->autosavesConfiguration());
    EXPECT_EQ(m_pToolbar->displayMode(), platform::kToolbarDisplayModeIconOnly);
    EXPECT_EQ(m_pController->toolbarDefaultItemIdentifiers(*m_pToolbar), kDefaults);
    EXPECT_EQ(Items(), kDefaults);
    // The custom items stand at the size of their views.
    platform::ToolbarItem* pViews = m_pToolbar->itemAtIndex(1);
    ASSERT_NE(pViews->view(), nullptr);
    EXPECT_EQ(pViews->view(), m_pController->standardViewsView());
    // Smallest and largest size are both the size of the view, so the toolbar can neither stretch
    // nor squeeze the item.
    EXPECT_EQ(pViews->minSize(), pViews->view()->bounds().size());
    EXPECT_EQ(pViews->maxSize(), pViews->view()->bounds().size());
}

TEST_F(ToolbarTest, AllowedIdentifiersWithAndWithoutTheExtraItems)
{
    const Identifiers plain = {"StandardViews",
                               "DisplayStyle",
                               "Shadows",
                               "ToggleShadows",
                               "Slideshow",
                               "ToggleSectionOutlines",
                               "ToggleSectionCuts",
                               "ToggleTransparency",
                               "NSToolbarSeparatorItem",
                               "NSToolbarSpaceItem",
                               "NSToolbarFlexibleSpaceItem",
                               "NSToolbarPrintItem",
                               "NSToolbarShowColorsItem",
                               "NSToolbarCustomizeToolbarItem"};
    const Identifiers extra = {"TogglePerspective", "ToggleProfiles",  "ToggleExtensions",
                               "ToggleJitter",      "RenderWireframe", "RednerHLR",
                               "RenderShaded",      "RenderTextured",  "ToggleColorByLayer"};
    struct Row
    {
        const char* value; // of "ExtraToolbarItems"; null: unset
        std::size_t count;
    };
    // The order of the rows matters: a value written to the defaults stays for the rows after it,
    // so the unset case has to come first. "YES" adds the nine extra identifiers to the fourteen,
    // which makes 23.
    for (const Row& row : {Row{nullptr, 14}, Row{"NO", 14}, Row{"YES", 23}})
    {
        SCOPED_TRACE(row.value ? row.value : "unset");
        if (row.value != nullptr)
            platform::UserDefaults::standard().setString("ExtraToolbarItems", row.value);
        const Identifiers allowed = m_pController->toolbarAllowedItemIdentifiers(*m_pToolbar);
        ASSERT_EQ(allowed.size(), row.count);
        if (row.count == 14)
        {
            EXPECT_EQ(allowed, plain);
            continue;
        }
        // The nine follow the space, at positions 10 to 18.
        EXPECT_EQ(Identifiers(allowed.begin() + 10, allowed.begin() + 19), extra);
        // The neighbours on both sides are checked as well, so the nine must be inserted as one
        // block between the space and the flexible space, not merely be present somewhere.
        EXPECT_EQ(allowed[9], "NSToolbarSpaceItem");
        EXPECT_EQ(allowed[19], "NSToolbarFlexibleSpaceItem");
        // Every allowed identifier makes an item.
        for (const std::string& identifier : allowed)
            if (identifier.rfind("NSToolbar", 0) != 0)
            {
                EXPECT_NE(m_pController->toolbarItemForItemIdentifier(*m_pToolbar, identifier, false),
                          nullptr)
                    << identifier;
            }
    }
}

TEST_F(ToolbarTest, OneItemPerIdentifierAndNoneForAnUnknownOne)
{
    struct Row
    {
        const char* identifier;
        const char* label;
        const char* toolTip;
        const char* action;
        const char* image;
        int tag;
        const char* paletteLabel = nullptr; // null: the label
    };
    // The identifiers are lookup keys and must match the controller's letter for letter, RednerHLR
    // and PainBucket included. An empty action marks a custom item, and the check of the target
    // further down depends on it.
    const Row rows[] = {
        // Beside the Shadows group the palette says which of the two it shows.
        {"ToggleShadows", "Shadows", "Shadows", "toggleShadows:", "tbShadowsOn", 0, "Toggle Shadows"},
        {"ToggleSectionOutlines", "Section Display", "Toggle Section Display",
         "sectionToggleDisplay:", "ToolShowBoundsLarge", 0},
        {"RednerHLR", "Hidden Line", "Hidden Line", "renderHiddenLine:", "tbHLR", 0},
        {"Orbit", "Orbit", "Orbit", "selectOrbitTool:", "ToolOrbitLarge", 10508},
        {"PainBucket", "Paint Bucket", "Paint Bucket", "selectPaintTool:", "ToolPaintLarge", 21074},
        {"ToggleTerrain", "Toggle Terrain", "Toggle Terrain", "toggleTerrain:", "ToggleTerrainOff", 0},
        // A custom item's tip is its label.
        {"Layers", "Layers", "Layers", "", "", 0},
        {"Measurements", "Measurements", "Measurements", "", "", 0},
        {"Slideshow", "Slideshow", "Slideshow", "", "", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.identifier);
        // Asked for once with the last argument true and once with false, the controller must
        // return the same object. Tests that fetch an item this way therefore see the one that
        // stands in the toolbar.
        const std::shared_ptr<platform::ToolbarItem> item =
            m_pController->toolbarItemForItemIdentifier(*m_pToolbar, row.identifier, true);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(m_pController->toolbarItemForItemIdentifier(*m_pToolbar, row.identifier, false), item);
        EXPECT_EQ(item->label().utf8(), row.label);
        EXPECT_EQ(item->paletteLabel().utf8(), row.paletteLabel != nullptr ? row.paletteLabel : row.label);
        EXPECT_EQ(item->toolTip().utf8(), row.toolTip);
        EXPECT_EQ(item->action(), row.action);
        // Items of an action send it up the chain; custom items keep the controller.
        EXPECT_EQ(item->target(), *row.action ? nullptr : m_pController);
        EXPECT_EQ(item->imageName(), row.image);
        EXPECT_EQ(item->tag(), row.tag);
    }
    EXPECT_EQ(
        m_pController->toolbarItemForItemIdentifier(*m_pToolbar, "Measurements", false)->visibilityPriority(),
        platform::kToolbarItemVisibilityPriorityUser);
    // Both an unknown identifier and an empty one give null instead of an item without content.
    // Restoring a stored arrangement relies on this to pass over names it does not know.
    EXPECT_EQ(m_pController->toolbarItemForItemIdentifier(*m_pToolbar, "NoSuchItem", true), nullptr);
    EXPECT_EQ(m_pController->toolbarItemForItemIdentifier(*m_pToolbar, "", true), nullptr);
}

TEST_F(ToolbarTest, TenIdentifiersNeverShowASelectedState)
{
    const Identifiers unselectable = {"ZoomExtents",        "GetCurrentView",    "PlaceModel",
                                      "ShareModel",         "GetModels",         "ToggleTerrain",
                                      "ToggleTransparency", "ToggleSectionCuts", "ToggleSectionOutlines",
                                      "ToggleShadows"};
    for (const std::string& identifier : unselectable)
        Insert(identifier);
    Insert("Orbit");
    Insert("Pan");
    // What remains are the items in the toolbar minus the ten, in toolbar order: the default four,
    // then Orbit and Pan in the order of their insertion.
    Identifiers expected = kDefaults;
    expected.push_back("Orbit");
    expected.push_back("Pan");
    EXPECT_EQ(m_pController->toolbarSelectableItemIdentifiers(*m_pToolbar), expected);
    // Setting the identifier by hand is a second way in: leaving ToggleShadows out of the
    // selectable list must also keep it from being shown as selected when it is named directly.
    m_pToolbar->setSelectedItemIdentifier("ToggleShadows");
    EXPECT_FALSE(m_pToolbar->isItemSelected(
        *m_pToolbar->itemAtIndex(m_pToolbar->indexOfItemWithItemIdentifier("ToggleShadows"))));
}

TEST_F(ToolbarTest, TheActiveToolsItemIsSelectedWhileItsWindowIsKey)
{
    platform::ToolbarItem* pOrbit = Insert("Orbit");
    Insert("Pan");
    CToolManager* pTools = m_pDocument->GetDoc()->GetToolManager();
    // The window is made key before a tool is chosen, because the selection follows the tool only
    // in the key window. The id 10508 passed to SelectTool is the tag the Orbit item carries, and
    // that is what ties the tool to its item.
    CToolManager::SetCurrent(pTools);
    m_pController->window()->makeKeyWindow();
    pTools->SelectTool(new CCameraOrbitTool(false), 10508);
    EXPECT_EQ(m_pToolbar->selectedItemIdentifier(), "Orbit");
    EXPECT_TRUE(m_pToolbar->isItemSelected(*pOrbit));

    // Another window is key: the tool changes, the selection stays.
    platform::Window other({0, 0, 100, 100}, platform::kTitledWindowMask);
    other.makeKeyAndOrderFront(nullptr);
    ASSERT_FALSE(m_pController->window()->isKeyWindow());
    // Here the tool does change, with another id, but the window is no longer key, so Orbit has to
    // stay selected.
    pTools->SelectTool(new CCameraOrbitTool(false), 10523);
    EXPECT_EQ(m_pToolbar->selectedItemIdentifier(), "Orbit");
    other.close();
}

TEST_F(ToolbarTest, CustomViewsFollowTheModelAsTheyEnterAndLeave)
{
    // The default items are in: the face styles show this window's model and view.
    auto* pStyles = dynamic_cast<DisplayStyleControl*>(m_pToolbar->itemAtIndex(0)->view());
    ASSERT_NE(pStyles, nullptr);
    // The view must already be tied to this window's model, although the test inserted nothing
    // itself: the default items pass through the same entry step as inserted ones.
    EXPECT_EQ(pStyles->model(), m_pDocument->GetModel());
    ASSERT_NE(m_pController->displayModeController(), nullptr);
    EXPECT_EQ(m_pController->displayModeController()->model(), m_pDocument->GetModel());

    platform::ToolbarItem* pLayers = Insert("Layers");
    auto* pCombo = dynamic_cast<LayerComboBox*>(pLayers->view());
    ASSERT_NE(pCombo, nullptr);
    EXPECT_EQ(m_pController->layerCombo(), pCombo);
    EXPECT_EQ(pCombo->model(), m_pDocument->GetModel());
    EXPECT_TRUE(pCombo->isActive());
    // pCombo is still read after its item has left the toolbar, so the view must outlive its place
    // there. Being inactive means that it has stopped following the model, not that it is gone.
    m_pToolbar->removeItemAtIndex(m_pToolbar->indexOfItemWithItemIdentifier("Layers"));
    EXPECT_FALSE(pCombo->isActive());

    // The measurements box in the toolbar gives its room in the status bar to the prompt.
    const double prompt = m_pController->promptText()->frame().width;
    Insert("Measurements");
    EXPECT_GT(m_pController->promptText()->frame().width, prompt);
    m_pToolbar->removeItemAtIndex(m_pToolbar->indexOfItemWithItemIdentifier("Measurements"));
    // The width must return to exactly what it was, so that inserting and removing the box
    // repeatedly does not let the prompt grow or shrink.
    EXPECT_EQ(m_pController->promptText()->frame().width, prompt);
}

TEST_F(ToolbarTest, TheShadowsItemCarriesTheWindowsShadowController)
{
    // Starts from a second window, so the controller's shadow parts are checked on a window opened
    // after an earlier one was closed. Open must follow at once, since the old pointers no longer
    // serve.
    KorvantaDocumentController::shared().reset();
    Open();
    ShadowController* pShadows = m_pController->shadowController();
    ASSERT_NE(pShadows, nullptr);
    platform::ToolbarItem* pItem =
        m_pToolbar->itemAtIndex(m_pToolbar->indexOfItemWithItemIdentifier("Shadows"));
    ASSERT_NE(pItem, nullptr);
    ASSERT_NE(pItem->view(), nullptr);
    ASSERT_NE(pShadows->shadowTimeSlider, nullptr);
    // The slider is looked for anywhere below the item's view, so wrapping it in further views
    // does not break the test.
    EXPECT_TRUE(pShadows->shadowTimeSlider->isDescendantOf(pItem->view()));
    EXPECT_EQ(pShadows->getModel(), m_pDocument->GetModel());
    EXPECT_TRUE(pShadows->isActive());
    CShadowInfo& shadows = *m_pDocument->GetModel()->GetShadowInfo();
    // The time slider ends one minute before sunset: with sunset at minute 1080 of the day its
    // maximum would be 1079.
    EXPECT_EQ(pShadows->shadowTimeSlider->maxValue(), GetMinutesOfDayOfTime(shadows.GetSunSet()) - 1);
    // The settings' changes reach the item's sliders.
    CLocalTime time;
    MakeTimeUTC(time, 2009, 1, 10, 12, 0, 0);
    {
        // A change from elsewhere, outside any undo operation.
        CUndoSuspend suspend(true);
        shadows.SetShadowTime(time);
    }
    // 10 January 2009 puts the date slider at 10. Nothing calls the controller between the change
    // and this check, so the value has to arrive through the model's own notice of the change.
    EXPECT_EQ(pShadows->shadowDateSlider->doubleValue(), 10.0);
    m_pToolbar->removeItemAtIndex(m_pToolbar->indexOfItemWithItemIdentifier("Shadows"));
    EXPECT_FALSE(pShadows->isActive());
    KorvantaDocumentController::shared().reset();
}

TEST_F(ToolbarTest, TransparencyItemFollowsTheRenderMode)
{
    platform::ToolbarItem* pTransparency = Insert("ToggleTransparency");
    struct Row
    {
        int mode;
        bool bTransparency;
        bool bEnabled;
        const char* image;
    };
    // One item serves all rows, and its image goes off, off, on, off, on. Each change must
    // therefore overwrite what the row before left, and the fourth row shows that the image also
    // returns to off while the item stays enabled.
    const Row rows[] = {
        {0, true, false, "tbToggleTransparencyOff"}, // wireframe: off whatever the option says
        {0, false, false, "tbToggleTransparencyOff"}, {2, true, true, "tbToggleTransparency.On"},
        {2, false, true, "tbToggleTransparencyOff"},  {5, true, true, "tbToggleTransparency.On"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        {
            // The options as a file or another window left them, outside any undo operation.
            CUndoSuspend suspend(true);
            Options().SetRenderMode(row.mode);
            Options().SetModelTransparency(row.bTransparency);
        }
        // Validation does two things: it returns whether the item is enabled and sets the item's
        // image to match. The image can therefore be checked only after this call.
        EXPECT_EQ(m_pController->validateToolbarItem(pTransparency), row.bEnabled);
        EXPECT_EQ(pTransparency->imageName(), row.image);
    }
    // The cast gives the null its pointer type. No item at all counts as enabled.
    EXPECT_TRUE(m_pController->validateToolbarItem(static_cast<platform::ToolbarItem*>(nullptr)));
}

TEST_F(ToolbarTest, OnOffImagesGoToTheFirstItemOfTheirAction)
{
    struct Row
    {
        const char* identifier;
        const char* on;
        const char* off;
    };
    // The names follow no single pattern: some have a point before Off and some do not, and the
    // terrain pair differs in its stem as well. They have to be listed rather than built from the
    // identifier.
    const Row rows[] = {
        {"ToggleShadows", "tbToggleShadows.On", "tbToggleShadowsOff"},
        {"ToggleTransparency", "tbToggleTransparency.On", "tbToggleTransparencyOff"},
        {"ToggleTerrain", "TerrainToggle.On", "ToggleTerrainOff"},
        {"ToggleSectionOutlines", "tbToggleSectionDisplay.On", "tbToggleSectionDisplay.Off"},
        {"ToggleSectionCuts", "tbToggleSectionCuts.On", "tbToggleSectionCuts.Off"},
    };
    KorvantaController& controller = *m_pController;
    // The last branch takes every identifier not named before it, so a new row needs a branch of
    // its own here; otherwise its call would go to the section cuts.
    auto set = [&controller](const std::string& identifier, bool bOn)
    {
        if (identifier == "ToggleShadows")
            controller.setToggleShadowsToolbarItemStateImage(bOn);
        else if (identifier == "ToggleTransparency")
            controller.setToggleGlobalTransparencyToolbarItemStateImage(bOn);
        else if (identifier == "ToggleTerrain")
            controller.setToggleTerrainToolbarItemStateImage(bOn);
        else if (identifier == "ToggleSectionOutlines")
            controller.setToggleSectionDisplayToolbarItemStateImage(bOn);
        else
            controller.setToggleSectionCutsToolbarItemStateImage(bOn);
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.identifier);
        // Without the item in the toolbar nothing happens.
        set(row.identifier, true);
        // The state set before this insertion had no item to go to. It is set again afterwards
        // because the test does not assume that an earlier state is remembered.
        platform::ToolbarItem* pItem = Insert(row.identifier);
        set(row.identifier, true);
        EXPECT_EQ(pItem->imageName(), row.on);
        set(row.identifier, false);
        EXPECT_EQ(pItem->imageName(), row.off);
    }
    // An action that no item carries gives null, which is what lets the setters do nothing while
    // their item is absent.
    EXPECT_EQ(controller.toolbarItemForSelector("noSuchAction:"), nullptr);
}

TEST_F(ToolbarTest, CommandToolTips)
{
    struct Row
    {
        UINT id;
        const char* toolTip;
    };
    // The rows cover the shapes a command's text can have. Where a second line exists it is the
    // tip; where nothing follows the newline, the text before it is used without the newline, so
    // the tip does not come out empty. An unknown id gives an empty string.
    const Row rows[] = {
        {10507, "Iso"},                                                          // two lines: the second
        {58033, "Measurements"},                                                 // one line: the whole
        {20838, "%s uses a material that is not in the model's material list."}, // ends in its newline
        {1, ""},                                                                 // no such string
    };
    for (const Row& row : rows)
        EXPECT_EQ(CommandToolTip(row.id).utf8(), row.toolTip) << row.id;
}

TEST_F(ToolbarTest, SegmentedControlsOfViewsAndRenderingOptions)
{
    struct Row
    {
        platform::SegmentedControl* control;
        int tracking;
        std::vector<std::string> images;
        std::vector<std::string> toolTips;
        const char* action;
    };
    // Images and tool tips are listed by segment, so their order is the order on screen. Views are
    // momentary because picking one is a command; rendering options can be on together, hence the
    // any-number tracking.
    const Row rows[] = {
        {m_pController->standardViewsView(),
         platform::kSegmentSwitchTrackingMomentary,
         {"tbViewsIsoSmall", "tbViewsTopSmall", "tbViewsFrontSmall", "tbViewsLeftSmall", "tbViewsRightSmall",
          "tbViewsBackSmall"},
         {"Iso", "Top", "Front", "Left", "Right", "Back"},
         "tbStdViewPicked:"},
        {m_pController->renderingOptionsView(),
         platform::kSegmentSwitchTrackingSelectAny,
         {"tbXRay_Small", "tbShadows_Small", "tbProfiles_Small", "tbJitter_Small"},
         {"X-ray", "Shadows", "Profiles", "Jitter"},
         "tbRenderingOptionPicked:"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.action);
        EXPECT_EQ(row.control->trackingMode(), row.tracking);
        ASSERT_EQ(row.control->segmentCount(), static_cast<int>(row.images.size()));
        for (int i = 0; i < row.control->segmentCount(); ++i)
        {
            EXPECT_EQ(row.control->tagForSegment(i), i);
            EXPECT_EQ(row.control->widthForSegment(i), 24.0);
            EXPECT_EQ(row.control->imageName(i), row.images[i]);
            EXPECT_EQ(row.control->toolTip(i).utf8(), row.toolTips[i]);
        }
        // The control is exactly as wide as its segments: 144 for the six views and 96 for the
        // four rendering options, with nothing added for borders.
        EXPECT_EQ(row.control->frame().width, 24.0 * row.images.size());
        EXPECT_EQ(row.control->target(), m_pController);
        EXPECT_EQ(row.control->action(), row.action);
    }
    // Made once.
    EXPECT_EQ(m_pController->standardViewsView(), rows[0].control);
    // The shadows and transparency segments follow the model, whose options change elsewhere.
    {
        CUndoSuspend suspend(true);
        Options().SetRenderMode(2);
        Options().SetModelTransparency(true);
    }
    // The test calls both updates itself after the change, so the segments must take their state
    // from the options when asked. Segment 0 is X-ray, now on; segment 1 is Shadows, which nothing
    // here has switched on.
    m_pController->updateToggleTransparencyToolbarItem();
    m_pController->updateToggleShadowsToolbarItem();
    EXPECT_TRUE(rows[1].control->isSelectedForSegment(0));
    EXPECT_FALSE(rows[1].control->isSelectedForSegment(1));
}

// Every item the palette or a stored configuration can bring has its image.
TEST_F(ToolbarTest, EveryImageItemFindsItsImage)
{
    platform::UserDefaults::standard().setString("ExtraToolbarItems", "YES");
    Identifiers identifiers = m_pController->toolbarAllowedItemIdentifiers(*m_pToolbar);
    // None of these is in the allowed list, even with the extra items, so they have to be added by
    // hand to be covered.
    for (const char* stored : {"ShowInspector", "ToggleTerrain", "Orbit", "ZoomNext", "ComponentMaker",
                               "UploadComponent", "SelectTool", "3DTextTool", "FollowMeTool"})
        identifiers.push_back(stored);
    for (const std::string& identifier : identifiers)
    {
        if (identifier.rfind("NSToolbar", 0) == 0)
            continue;
        const std::shared_ptr<platform::ToolbarItem> item =
            m_pController->toolbarItemForItemIdentifier(*m_pToolbar, identifier, false);
        ASSERT_NE(item, nullptr) << identifier;
        // An item drawn by its own view needs no image, so one of the two is enough; a tool tip is
        // asked of both kinds.
        EXPECT_TRUE(item->image() != nullptr || item->view() != nullptr) << identifier;
        EXPECT_FALSE(item->toolTip().empty()) << identifier;
    }
}

// Every picture of the toolbar's items, the tool palette's buttons, the segments of the toolbar's
// controls and of the Screen Images inspector, and the colour panel's button is drawn as an SVG in the
// sources and rendered into the program's resources at the points it is shown at and at twice that,
// with a picture on it: more than one colour, and a twentieth of it or more drawn.
TEST_F(ToolbarTest, EveryPictureIsDrawnAndRenderedAtBothScales)
{
    struct Shown
    {
        // Text for failure messages only. It says where the picture was found, since the name
        // alone does not tell which control needs it.
        std::string where;
        platform::Size points; // empty: any size that fits within the limit
        platform::Size limit;
    };
    // Keyed by picture name, and emplace keeps the first entry. A picture used in two places is
    // therefore checked once, against the size wanted by the place added first.
    std::map<std::string, Shown> pictures;
    const auto add = [&pictures](const std::string& name, const Shown& shown)
    {
        // An empty name is reported here together with its place and then left out, because it
        // could not lead to a file.
        EXPECT_FALSE(name.empty()) << shown.where;
        if (!name.empty())
            pictures.emplace(name, shown);
    };
    const platform::Size kItem{32, 32};

    // The toolbar's items, the extra ones and those a stored configuration may name, and the
    // toolbar's own.
    platform::UserDefaults::standard().setString("ExtraToolbarItems", "YES");
    Identifiers identifiers = m_pController->toolbarAllowedItemIdentifiers(*m_pToolbar);
    for (const char* stored : {"ShowInspector", "ToggleTerrain", "Orbit", "ZoomNext", "ComponentMaker",
                               "UploadComponent", "SelectTool", "3DTextTool", "FollowMeTool"})
        identifiers.push_back(stored);
    for (const std::string& identifier : identifiers)
    {
        // Identifiers starting with NSToolbar are not asked of the controller. Three of them have
        // pictures, and those are added separately below, where the toolbar makes the item itself.
        const std::shared_ptr<platform::ToolbarItem> item =
            identifier.rfind("NSToolbar", 0) == 0
                ? nullptr
                : m_pController->toolbarItemForItemIdentifier(*m_pToolbar, identifier, false);
        if (item != nullptr && item->image() != nullptr)
            add(item->imageName(), {"toolbar item " + identifier, item->image()->size(), {}});
    }
    for (const char* identifier :
         {platform::kToolbarPrintItemIdentifier, platform::kToolbarShowColorsItemIdentifier,
          platform::kToolbarCustomizeToolbarItemIdentifier})
    {
        platform::ToolbarItem* pItem = Insert(identifier);
        ASSERT_NE(pItem, nullptr) << identifier;
        add(pItem->imageName(), {identifier, kItem, {}});
    }
    // The on and off pictures of the items that show a state.
    KorvantaController& controller = *m_pController;
    // The setters are kept as member pointers so that one loop can run both states of each item. A
    // new item with on and off pictures needs a row here, or its second picture goes unchecked.
    const std::vector<std::pair<const char*, void (KorvantaController::*)(bool)>> states = {
        {"ToggleShadows", &KorvantaController::setToggleShadowsToolbarItemStateImage},
        {"ToggleTransparency", &KorvantaController::setToggleGlobalTransparencyToolbarItemStateImage},
        {"ToggleTerrain", &KorvantaController::setToggleTerrainToolbarItemStateImage},
        {"ToggleSectionOutlines", &KorvantaController::setToggleSectionDisplayToolbarItemStateImage},
        {"ToggleSectionCuts", &KorvantaController::setToggleSectionCutsToolbarItemStateImage},
    };
    for (const auto& [identifier, setState] : states)
    {
        platform::ToolbarItem* pItem = Insert(identifier);
        ASSERT_NE(pItem, nullptr) << identifier;
        for (const bool bOn : {true, false})
        {
            (controller.*setState)(bOn);
            // The name is read straight after the setter because the same item carries both
            // pictures in turn; read later, only the off name would be found.
            add(pItem->imageName(),
                {std::string(identifier) + (bOn ? " on" : " off"), pItem->image()->size(), {}});
        }
    }

    // The segments and the palette's buttons, wherever they stand in a view tree.
    const std::function<void(platform::View&, const std::string&)> walk =
        [&walk, &add](platform::View& view, const std::string& where)
    {
        if (auto* pSegments = dynamic_cast<platform::SegmentedControl*>(&view))
            for (int i = 0; i < pSegments->segmentCount(); ++i)
            {
                // A segment without a width of its own takes its share of the control's.
                const double width = pSegments->widthForSegment(i) > 0
                                         ? pSegments->widthForSegment(i)
                                         : pSegments->frame().width / pSegments->segmentCount();
                // Segments state no exact size, only a limit: the picture must fit in the segment.
                // A control 144 wide whose six segments have no width of their own gives each a
                // limit of 24.
                add(pSegments->imageName(i),
                    {where + " segment " + std::to_string(i), {}, {width, pSegments->frame().height}});
            }
        if (auto* pMatrix = dynamic_cast<platform::Matrix*>(&view))
            for (platform::ButtonCell* pCell : pMatrix->cells())
                if (pCell->image() != nullptr)
                    add(pCell->image()->name(),
                        {where + " button " + std::to_string(pCell->tag()), {32, 32}, {}});
        // The lambda calls itself through the std::function it is stored in, which it therefore
        // captures by reference. All children are visited, so controls nested in boxes or panes
        // are found too.
        for (platform::View* pChild : view.subviews())
            walk(*pChild, where);
    };
    walk(*m_pController->standardViewsView(), "standard views");
    walk(*m_pController->renderingOptionsView(), "rendering options");
    // Both sizes of the control are walked, since each may name pictures of its own.
    for (const int size : {0, 1})
    {
        DisplayStyleControl styles(m_pController->getModel(), size);
        walk(styles, "display styles");
    }
    ToolPaletteController* pPalette = ToolPaletteController::sharedToolPaletteController();
    ASSERT_NE(pPalette, nullptr);
    walk(*pPalette->window()->contentView(), "tool palette");
    // Called before the controller below is made, whose main view the test then requires to exist.
    RegisterScreenImagePanels();
    {
        WatermarksController screenImages;
        ASSERT_NE(screenImages.mainView(), nullptr);
        walk(*screenImages.mainView(), "screen images");
    }
    // The colour panel's button.
    {
        KorvantaColorPicker picker;
        const std::shared_ptr<platform::Image> button = picker.provideNewButtonImage();
        ASSERT_NE(button, nullptr);
        add(button->name(), {"colour panel button", {32, 32}, {}});
    }

    const std::filesystem::path sources =
        std::filesystem::path(KV_TEST_DATA) / ".." / ".." / "Resources" / "Icons";
    // Taken from the working folder, so the test has to run where bin/Resources lies. The drawings
    // are found from the test data folder instead and do not depend on it.
    const std::filesystem::path rendered = std::filesystem::absolute("bin/Resources");
    // Guards against an empty success: if the walk stopped finding controls, the loop below would
    // have little to check and would still pass.
    EXPECT_GE(pictures.size(), 60u);
    for (const auto& [name, shown] : pictures)
    {
        SCOPED_TRACE(name + " (" + shown.where + ")");
        EXPECT_TRUE(std::filesystem::is_regular_file(sources / (name + ".svg"))) << "its drawing";
        platform::Size single;
        // Scale 1 has to come first, because it stores the size that the doubled picture is
        // measured against.
        for (const int scale : {1, 2})
        {
            const std::filesystem::path file = rendered / (name + (scale == 2 ? "@2x.png" : ".png"));
            std::ifstream in(file, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            const std::unique_ptr<platform::BitmapImageRep> bitmap =
                platform::BitmapImageRep::fromData(bytes);
            // This ends the whole test, so pictures later in name order, the drawings and the
            // release of the palette are not reached. The file name in the message says which
            // picture to look at.
            ASSERT_NE(bitmap, nullptr) << file;
            const platform::Size pixels{double(bitmap->pixelsWide()), double(bitmap->pixelsHigh())};
            if (scale == 1)
            {
                single = pixels;
                if (shown.points.width > 0)
                    EXPECT_EQ(pixels, shown.points);
                else
                    EXPECT_TRUE(pixels.width <= shown.limit.width && pixels.height <= shown.limit.height)
                        << pixels.width << " x " << pixels.height << " in a segment of " << shown.limit.width
                        << " x " << shown.limit.height;
            }
            else
            {
                // The doubled size must be exact: a picture of 24 by 24 needs 48 by 48.
                EXPECT_EQ(pixels, (platform::Size{2 * single.width, 2 * single.height}));
            }
            // Blank: nothing drawn, or one colour all over.
            std::set<uint32_t> colours;
            int drawn = 0;
            for (int y = 0; y < bitmap->pixelsHigh(); ++y)
                for (int x = 0; x < bitmap->pixelsWide(); ++x)
                {
                    uint8_t rgba[4];
                    bitmap->colorAt(x, y, rgba);
                    // The four channels are packed into one number so that the set can count them.
                    // Opacity is part of the colour, so a single black sign on a clear ground
                    // already counts as two.
                    colours.insert(uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 |
                                   uint32_t(rgba[2]) << 8 | rgba[3]);
                    // Only pixels at least about half opaque count as drawn, so faint edges and
                    // soft shadows alone cannot carry a picture.
                    drawn += rgba[3] >= 128 ? 1 : 0;
                }
            EXPECT_GE(colours.size(), 2u) << "one colour all over at " << scale << "x";
            // Multiplying instead of dividing keeps the test in whole numbers. At 32 by 32 there
            // are 1024 pixels, so 52 must be drawn: 51 times 20 is 1020 and falls short.
            EXPECT_GE(drawn * 20, bitmap->pixelsWide() * bitmap->pixelsHigh())
                << "next to nothing drawn at " << scale << "x";
        }
    }
    ToolPaletteController::releaseShared();

    // The face-style segments show their cubes at one size.
    for (const int size : {0, 1})
    {
        // The set collects each width and height pair once, so a single entry means that all
        // segments agree. One picture of another size would make the cubes seem to jump between
        // segments.
        DisplayStyleControl styles(m_pController->getModel(), size);
        std::set<std::pair<int, int>> sizes;
        for (int i = 0; i < styles.segmentCount(); ++i)
        {
            std::ifstream in(rendered / (styles.imageName(i) + ".png"), std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            const std::unique_ptr<platform::BitmapImageRep> bitmap =
                platform::BitmapImageRep::fromData(bytes);
            ASSERT_NE(bitmap, nullptr) << styles.imageName(i);
            sizes.insert({bitmap->pixelsWide(), bitmap->pixelsHigh()});
        }
        EXPECT_EQ(sizes.size(), 1u) << "display styles of size " << size;
    }

    // Every drawing, the program's icon among them: at 1x one unit is one pixel, its lines are whole
    // pixels wide and lie at whole or half pixels, so that none blurs over two grey pixels; and no two
    // items (told by their titles) show the same picture.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(sources))
        if (entry.path().extension() == ".svg")
            files.push_back(entry.path());
    files.push_back(sources / ".." / "Desktop" / "korvanta.svg");
    // A directory is listed in no fixed order. Sorting settles which of two equal drawings comes
    // first, so the message names the same pair on every run.
    std::sort(files.begin(), files.end());
    std::map<std::string, std::string> titleOfPicture;
    for (const std::filesystem::path& file : files)
    {
        SCOPED_TRACE(file.filename().string());
        const Drawing drawing = ReadDrawing(file);
        // Compares the text, so a drawing of 32 by 32 must say "0 0 32 32". An origin other than
        // zero or another scale would make the checks of whole and half units below meaningless.
        EXPECT_EQ(drawing.viewBox,
                  "0 0 " + std::to_string(int(drawing.width)) + " " + std::to_string(int(drawing.height)));
        // Widths of 0, 1 and 2 pass; 0.5 and 1.5 do not.
        for (double width : drawing.strokeWidths)
            EXPECT_TRUE(width == 0 || (width >= 1 && width == std::floor(width)))
                << "a line " << width << " wide";
        // Doubling turns halves into whole numbers: 3.5 gives 7 and passes, 3.25 gives 6.5 and
        // fails. Radii, lengths and relative path steps are held to the same rule, as they are all
        // in the geometry.
        for (double value : drawing.geometry)
            EXPECT_EQ(value * 2, std::floor(value * 2)) << "a point at " << value;
        // A toggle on shows the item's own picture.
        std::string item = drawing.title;
        // "Shadows on" becomes "Shadows", so an item and its on state may share a picture. The
        // size check keeps a title that is nothing but the suffix from becoming empty.
        if (item.size() > 3 && item.compare(item.size() - 3, 3, " on") == 0)
            item.resize(item.size() - 3);
        // If the picture is already known, emplace leaves the first title in place and returns it.
        // Sharing is allowed between drawings of the same item, for instance in two sizes, but not
        // between different items.
        const auto [seen, bNew] = titleOfPicture.emplace(drawing.picture, item);
        EXPECT_TRUE(bNew || seen->second == item)
            << drawing.title << " shows the picture of " << seen->second;
    }
}

TEST_F(ToolbarTest, CustomItemsHaveTheirTextFormsByTag)
{
    struct Row
    {
        const char* identifier;
        int tag;
        const char* title;
        std::vector<std::string> entries; // of its submenu; empty: an item of its own action
        const char* action;
    };
    // The tag of a form is no position: Shadows has a large one and an action of its own, while
    // the others are small numbers. Layers has neither submenu nor action, so its form is a bare
    // title.
    const Row rows[] = {
        {"StandardViews", 1, "Standard Views", {"Iso", "Top", "Front", "Left", "Right", "Back"}, ""},
        {"DisplayStyle",
         2,
         "Face Styles",
         {"X-ray", "Wireframe", "Hidden Line", "Shaded", "Shaded with Textures", "Monochrome"},
         ""},
        {"Shadows", 10545, "Shadows", {}, "toggleShadows:"},
        {"Slideshow", 4, "Slideshow", {"Play", "Previous Scene", "Next Scene"}, ""},
        {"Layers", 5, "Layers", {}, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.identifier);
        const std::shared_ptr<platform::MenuItem> form =
            m_pController->toolbarItemForItemIdentifier(*m_pToolbar, row.identifier, false)
                ->menuFormRepresentation();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->tag(), row.tag);
        EXPECT_EQ(form->title().utf8(), row.title);
        EXPECT_EQ(form->action(), row.action);
        std::vector<std::string> entries;
        // Without this check an item with no submenu would be dereferenced through null; as it is,
        // its list stays empty and equals the empty one in the row.
        if (form->hasSubmenu())
            for (const auto& entry : form->submenu()->itemArray())
                entries.push_back(entry->title().utf8());
        EXPECT_EQ(entries, row.entries);
    }
    EXPECT_EQ(m_pController->toolbarItemForItemIdentifier(*m_pToolbar, "Measurements", false)
                  ->menuFormRepresentation(),
              nullptr);
}

// The toolbar's measurements box shows what the status bar's shows, and takes over from it while in.
TEST_F(ToolbarTest, TheMeasurementsItemMirrorsTheStatusBarsBoxAndHidesIt)
{
    // Set before the item exists, so the new box must fetch the present text when it enters
    // instead of waiting for the next change.
    m_pController->setStatusPaneString(2, platform::String(u"12 m"), false);
    platform::ToolbarItem* pItem = Insert("Measurements");
    ASSERT_NE(pItem, nullptr);
    // The order of the two subviews is relied on: label first, value second. Adding a third view
    // to the box breaks the count here.
    const auto& fields = pItem->view()->subviews();
    ASSERT_EQ(fields.size(), 2u);
    auto* pLabel = dynamic_cast<platform::TextField*>(fields[0]);
    auto* pValue = dynamic_cast<platform::TextField*>(fields[1]);
    ASSERT_NE(pLabel, nullptr);
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pLabel->stringValue().utf8(), "Measurements");
    EXPECT_EQ(pValue->stringValue().utf8(), "12 m");
    EXPECT_TRUE(m_pController->vcbLabel()->isHidden());
    EXPECT_TRUE(m_pController->vcbValue()->isHidden());
    // Pane 1 is the label and pane 2 the value. The label goes in as an ordinary status text and
    // the value as typed input, so both ways of writing must reach the toolbar's box.
    m_pController->setStatusPaneString(1, platform::String(u"Distance"), false);
    m_pController->setStatusPaneFromTextInput(2, CString(u"3"), false);
    EXPECT_EQ(pLabel->stringValue().utf8(), "Distance");
    EXPECT_EQ(pValue->stringValue().utf8(), "3");
    // Freshly typed: pale yellow in both places.
    ASSERT_NE(pValue->backgroundColor(), nullptr);
    // The yellow shows as a reduced blue part, 225 of 255 or about 0.88. The tolerance allows for
    // rounding in the colour's stored parts.
    EXPECT_NEAR(pValue->backgroundColor()->blueComponent(), 225.0 / 255.0, 1e-6);
    EXPECT_NEAR(m_pController->vcbValue()->backgroundColor()->blueComponent(), 225.0 / 255.0, 1e-6);
    m_pController->setVCBEditable(true);
    EXPECT_TRUE(pValue->isEditable());
    m_pToolbar->removeItemAtIndex(m_pToolbar->indexOfItemWithItemIdentifier("Measurements"));
    EXPECT_FALSE(m_pController->vcbLabel()->isHidden());
    EXPECT_FALSE(m_pController->vcbValue()->isHidden());
}

TEST_F(ToolbarTest, TheConfigurationUnderKorvantaToolbarIsRestored)
{
    // Index 3 is Slideshow, the last of the default four. Removing it and putting another item in
    // front changes both the content and the order of what must be restored.
    m_pToolbar->removeItemAtIndex(3);
    ASSERT_TRUE(m_pToolbar->insertItemWithItemIdentifier("ToggleTransparency", 0));
    const Identifiers changed = {"ToggleTransparency", "DisplayStyle", "StandardViews", "Shadows"};
    EXPECT_EQ(Items(), changed);
    // Nothing here saves explicitly: the arrangement must already be in the defaults after the two
    // edits, before the window closes.
    ASSERT_TRUE(platform::UserDefaults::standard().stringForKey("NSToolbar Configuration KorvantaToolbar"));
    KorvantaDocumentController::shared().reset();
    Open();
    EXPECT_EQ(Items(), changed);
}

// Items the user cannot add from the palette still come back from a stored configuration; an
// identifier nobody makes an item for is skipped.
TEST_F(ToolbarTest, AStoredConfigurationRestoresItemsBeyondTheAllowedOnes)
{
    const Identifiers allowed = m_pController->toolbarAllowedItemIdentifiers(*m_pToolbar);
    // Confirms the premise first. Should either identifier become allowed one day, the test would
    // no longer show what it is meant to show, and it stops here.
    for (const char* identifier : {"Orbit", "Layers"})
        ASSERT_EQ(std::find(allowed.begin(), allowed.end(), identifier), allowed.end()) << identifier;
    KorvantaDocumentController::shared().reset();
    // Written after the old window is gone and before the new one opens, because the arrangement
    // is read when the new toolbar is set up.
    platform::UserDefaults::standard().setString(
        "NSToolbar Configuration KorvantaToolbar",
        R"({"TB Is Shown" = 1; "TB Item Identifiers" = ("Orbit", "NoSuchItem", "DisplayStyle", "Layers"); })");
    Open();
    // Of the four stored identifiers three come back, in their stored order and without a gap
    // where NoSuchItem stood. The default items missing from the stored list are not added.
    EXPECT_EQ(Items(), (Identifiers{"Orbit", "DisplayStyle", "Layers"}));
    platform::ToolbarItem* pOrbit = m_pToolbar->itemAtIndex(0);
    EXPECT_EQ(pOrbit->action(), "selectOrbitTool:");
}

} // namespace
