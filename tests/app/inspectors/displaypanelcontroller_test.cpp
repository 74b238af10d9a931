/*
 * Drives the display inspector from both sides and checks that it and the model's rendering
 * options agree. Clicks and typed values go through the control's action into the options, and the
 * tests count the redraws that follow. Changes made straight on the options or the shadow settings
 * come back through notices and must show in the controls without a further call. That return path
 * works while the inspector is expanded and there is an active model; collapsing it ends the
 * observation.
 */
#include "app/inspectors/displaypanelcontroller.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/notificationcenter.h"
#include "model/options/shadowinfo.h"
#include "platform/base/notifications.h"
#include "platform/views/button.h"
#include "platform/views/popupbutton.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "tests/app/settingspanel_helpers.h"
#include "view/document/kvrnotificationcenter.h"

namespace
{

using Display = DisplayPanelController_VIEWER_ONLY;

// Works on the one shared inspector; options(), redraws() and m_pModel come from the base fixture.
class DisplayPanelTest : public settingstest::SettingsPanelTest
{
protected:
    // The shared display inspector, shown and expanded.
    Display& shown()
    {
        // The panel is toggled and looked up by the same class name, so both calls concern one
        // instance.
        appkit::RKInspector::togglePanel(DisplayPanelController_VIEWER_ONLY::kClassName, nullptr);
        auto* display = dynamic_cast<Display*>(
            appkit::RKInspector::sharedInstance(DisplayPanelController_VIEWER_ONLY::kClassName));
        EXPECT_NE(display, nullptr);
        EXPECT_TRUE(display->isExpanded());
        return *display;
    }
    // Setting the text alone does not run the field's action, so it is sent explicitly, as when a
    // user ends the entry.
    static void type(platform::TextField& field, const char* text)
    {
        field.setStringValue(platform::String::fromUTF8(text));
        field.sendAction();
    }
};

TEST_F(DisplayPanelTest, TheNibMakesEveryOutletAndTheWindowNamesTheInspector)
{
    Display& display = shown();
    EXPECT_EQ(display.name(), "Display Settings");
    EXPECT_FALSE(display.resizable());
    EXPECT_FALSE(display.hasDetailView());
    const Display::Outlets& o = display.outlets();
    // The cast to const void* lets outlets of different control classes stand in one list.
    for (const void* outlet :
         {(const void*)o.solarShadingCheck, (const void*)o.xrayCheck, (const void*)o.transparencyCheck,
          (const void*)o.sortQualityPopup, (const void*)o.edgeDisplayOn, (const void*)o.edgeDsiplayPopup,
          (const void*)o.profileCheck, (const void*)o.profileValue, (const void*)o.extensionCheck,
          (const void*)o.extensionValue, (const void*)o.jitterCheck, (const void*)o.depthQueCheck,
          (const void*)o.depthQueValue, (const void*)o.lineEndCheck, (const void*)o.lineEndValue})
        EXPECT_NE(outlet, nullptr);
    EXPECT_EQ(appkit::RKInspector::state(DisplayPanelController_VIEWER_ONLY::kClassName), 1);
}

TEST_F(DisplayPanelTest, TheEdgePopupTagsStandForColourModes)
{
    // (display mode, colour mode) -> tag; edges off stand for -1 whatever the colour.
    const struct
    {
        // Tags are not colour modes: modes 0 and 1 trade places, so mode 1 has tag 0 and mode 0
        // has tag 1, while 2 stays 2. An unknown mode such as 7 gives -1, as edges off do.
        int displayMode, colorMode, tag;
    } cases[] = {{1, 1, 0}, {1, 0, 1}, {1, 2, 2}, {0, 1, -1}, {0, 2, -1}, {1, 7, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Display::edgePopupTagForColorMode(c.displayMode, c.colorMode), c.tag)
            << c.displayMode << " " << c.colorMode;
    // The two mappings must be inverses: tag 0 becomes mode 1 and comes back as tag 0.
    for (int tag : {0, 1, 2})
        EXPECT_EQ(Display::edgePopupTagForColorMode(1, Display::edgeColorModeForPopupTag(tag)), tag);
    EXPECT_EQ(Display::edgeColorModeForPopupTag(-1), -1);

    Display& display = shown();
    platform::PopUpButton& popup = *display.outlets().edgeDsiplayPopup;
    // Choosing each item stores its mode and redraws.
    const int modes[] = {1, 0, 2};
    // Tags 2, 1, 0 store modes 2, 0, 1, so each click after the first really changes the mode.
    for (int tag : {2, 1, 0})
    {
        const int before = redraws();
        ASSERT_TRUE(popup.performClickOnItem(popup.indexOfItemWithTag(tag)));
        EXPECT_EQ(options().GetEdgeColorMode(), modes[tag]) << "tag " << tag;
        EXPECT_EQ(redraws(), before + 1);
    }
    // The controls follow the options: edges off shows no matching item and the box off.
    options().SetRenderMode(2);
    // The panel is not told to update here; the change of the option itself must reach the popup.
    options().SetEdgeColorMode(2);
    EXPECT_EQ(popup.tagOfSelectedItem(), 2);
    EXPECT_EQ(display.outlets().edgeDisplayOn->state(), 1);
    options().SetEdgeDisplayMode(0);
    EXPECT_EQ(display.outlets().edgeDisplayOn->state(), 0);
    EXPECT_EQ(popup.tagOfSelectedItem(), 2) << "no item has tag -1: the selection stays";
}

TEST_F(DisplayPanelTest, EdgesSwitchThroughTheCheckBox)
{
    options().SetRenderMode(2);
    Display& display = shown();
    platform::Button& box = *display.outlets().edgeDisplayOn;
    ASSERT_EQ(box.state(), options().GetEdgeDisplayMode() != 0 ? 1 : 0);
    box.setState(0);
    // setState does not run the action, so the selector is performed by name with the box as
    // sender.
    ASSERT_TRUE(display.performSelector("toggleEdgeDisplayOn:", &box));
    EXPECT_EQ(options().GetEdgeDisplayMode(), 0);
    box.setState(1);
    display.performSelector("toggleEdgeDisplayOn:", &box);
    EXPECT_EQ(options().GetEdgeDisplayMode(), 1);
    // A sender that is no box of the inspector counts as off.
    int notABox = 1;
    // This sender is the address of an int: the action may compare the pointer with its outlets
    // but must not use it as a button.
    display.performSelector("toggleEdgeDisplayOn:", &notABox);
    EXPECT_EQ(options().GetEdgeDisplayMode(), 0);
    // Wireframe refuses edges off: the box shows them on again.
    options().SetEdgeDisplayMode(1);
    options().SetRenderMode(0);
    box.setState(0);
    display.performSelector("toggleEdgeDisplayOn:", &box);
    EXPECT_EQ(options().GetEdgeDisplayMode(), 1);
    // The box was set to 0 by hand; the update reads the option, still 1, back into it.
    display.updateControls();
    EXPECT_EQ(box.state(), 1);
}

// The boxes of the edge effects switch their setting when clicked, profiles among them; the states the
// inspector only shows are greyed.
TEST_F(DisplayPanelTest, EdgeEffectBoxesSwitchTheirSettingsAndShownStatesAreGreyed)
{
    Display& display = shown();
    const Display::Outlets& o = display.outlets();
    struct Box
    {
        const char* name;
        platform::Button* box;
        // A pointer to the getter lets one loop read a different option for each box.
        bool (CRenderingOptions::*get)() const;
        platform::TextField* value;
    };
    const Box boxes[] = {
        {"profiles", o.profileCheck, &CRenderingOptions::GetDrawSilhouettes, o.profileValue},
        {"extension", o.extensionCheck, &CRenderingOptions::GetExtendLines, o.extensionValue},
        {"depth cue", o.depthQueCheck, &CRenderingOptions::GetDrawDepthQue, o.depthQueValue},
        {"endpoints", o.lineEndCheck, &CRenderingOptions::GetDrawLineEnds, o.lineEndValue}};
    for (const Box& b : boxes)
    {
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(b.box->isEnabled());
        // The start state is read, not assumed. If the option was off, the click must turn it on,
        // set the box to 1, enable the value field and redraw once.
        const bool before = (options().*b.get)();
        const int redrawn = redraws();
        b.box->performClick(nullptr);
        EXPECT_EQ((options().*b.get)(), !before);
        EXPECT_EQ(b.box->state(), before ? 0 : 1);
        EXPECT_EQ(b.value->isEnabled(), !before);
        EXPECT_EQ(redraws(), redrawn + 1);
        // The second click puts the option back, so the next box is tested with the earlier ones
        // as they were.
        b.box->performClick(nullptr);
        EXPECT_EQ((options().*b.get)(), before);
    }
    for (platform::Button* shownOnly : {o.jitterCheck, o.xrayCheck, o.transparencyCheck, o.solarShadingCheck})
        EXPECT_FALSE(shownOnly->isEnabled()) << shownOnly->title();
}

TEST_F(DisplayPanelTest, WidthsChangeOnlyForNewValuesOfAtLeastOne)
{
    options().SetDrawSilhouettes(true);
    Display& display = shown();
    const Display::Outlets& o = display.outlets();
    EXPECT_TRUE(o.profileValue->isEnabled());
    struct Field
    {
        platform::TextField* field;
        int (CRenderingOptions::*get)() const;
    };
    const Field fields[] = {{o.profileValue, &CRenderingOptions::GetSilhouetteWidth},
                            {o.extensionValue, &CRenderingOptions::GetLineExtension},
                            {o.depthQueValue, &CRenderingOptions::GetDepthQueWidth},
                            {o.lineEndValue, &CRenderingOptions::GetLineEndWidth}};
    // The action is sent directly, so a width is stored whether or not the box beside its field is
    // on.
    for (const Field& f : fields)
    {
        const int start = redraws();
        type(*f.field, "7");
        EXPECT_EQ((options().*f.get)(), 7);
        EXPECT_EQ(redraws(), start + 1);
        // Retyped, 0, negative or no number: nothing changes and nothing redraws.
        for (const char* text : {"7", "0", "-3", "abc", ""})
        {
            type(*f.field, text);
            EXPECT_EQ((options().*f.get)(), 7) << text;
        }
        // Counted from before the first entry: the accepted 7 gives one redraw and the five texts
        // after it none.
        EXPECT_EQ(redraws(), start + 1);
    }
    // Fields show whole numbers and are enabled only while their setting is on.
    options().SetDrawSilhouettes(false);
    // Switching the effect off greys the field but keeps its width of 7.
    EXPECT_EQ(o.profileValue->stringValue().utf8(), "7");
    EXPECT_FALSE(o.profileValue->isEnabled());
    options().SetDrawLineEnds(true);
    EXPECT_TRUE(o.lineEndValue->isEnabled());
}

TEST_F(DisplayPanelTest, SortQualityRedrawsOnlyWhileSomethingIsTransparent)
{
    Display& display = shown();
    platform::PopUpButton& popup = *display.outlets().sortQualityPopup;
    // With both kinds of transparency off, the chosen quality is still stored but causes no
    // redraw.
    options().SetModelTransparency(false);
    options().SetMaterialTransparency(false);
    int before = redraws();
    popup.performClickOnItem(popup.indexOfItemWithTag(2));
    EXPECT_EQ(options().GetTransparencySort(), 2);
    EXPECT_EQ(redraws(), before);
    options().SetModelTransparency(true);
    EXPECT_EQ(display.outlets().xrayCheck->state(), 1);
    // The count is taken again so that redraws from switching transparency on are left out.
    before = redraws();
    popup.performClickOnItem(popup.indexOfItemWithTag(0));
    EXPECT_EQ(options().GetTransparencySort(), 0);
    EXPECT_EQ(redraws(), before + 1);
}

TEST_F(DisplayPanelTest, TheInspectorFollowsShadowCodesSixAndSeven)
{
    Display& display = shown();
    platform::Button& sun = *display.outlets().solarShadingCheck;
    CShadowInfo& shadows = *m_pModel->GetShadowInfo();
    shadows.SetUseSunForAllShading(true);
    EXPECT_EQ(sun.state(), 1) << "code 7";
    // Other codes leave the box as it is.
    sun.setState(0);
    // Negating the current value makes this a real change, whatever the setting was.
    shadows.SetDisplayNorth(!shadows.GetDisplayNorth());
    EXPECT_EQ(sun.state(), 0) << "code 5";
    // The notice is posted by hand with no setting changed. Sun shading is still on from above, so
    // the refresh must turn the cleared box back to 1.
    ShadowInfoChange change{kShadowAllChanged, &shadows};
    CNotificationCenter::GetInstance()->PostNotification("ShadowNotification", &change);
    EXPECT_EQ(sun.state(), 1) << "code 6";
}

TEST_F(DisplayPanelTest, ACollapsedInspectorStopsFollowingTheModel)
{
    // Other objects may observe the same centre, so the test compares with this count instead of a
    // fixed number.
    const int observersBefore = KVRNotificationCenter::defaultCenter()->observerCount();
    Display& display = shown();
    // Made and expanded: each of the four model notices (undo and redo among them) is observed once,
    // not once per step.
    EXPECT_EQ(KVRNotificationCenter::defaultCenter()->observerCount(), observersBefore + 4);
    platform::Button& xray = *display.outlets().xrayCheck;
    options().SetModelTransparency(true);
    EXPECT_EQ(xray.state(), 1);
    display.collapse(nullptr);
    EXPECT_EQ(KVRNotificationCenter::defaultCenter()->observerCount(), observersBefore);
    options().SetModelTransparency(false);
    // The view notice travels through a different centre from the model notices, and a collapsed
    // inspector must ignore it too.
    platform::NotificationCenter::defaultCenter().postNotificationName("ViewChangedNotification");
    EXPECT_EQ(xray.state(), 1);
    // Expanding reads the options afresh, which catches up with the change missed while collapsed.
    display.expand(nullptr);
    EXPECT_EQ(xray.state(), 0);
    // Expanded, the view and revert notices refresh it.
    options().SetModelTransparency(true);
    // The box is set wrong by hand, so only a refresh caused by the notice can bring it back to 1.
    xray.setState(0);
    platform::NotificationCenter::defaultCenter().postNotificationName("ModelDidRevert");
    EXPECT_EQ(xray.state(), 1);
}

TEST_F(DisplayPanelTest, WithoutAnActiveModelNothingChanges)
{
    Display& display = shown();
    platform::TextField& field = *display.outlets().lineEndValue;
    // The 9 is only put in the field, not sent, so it marks whether the update below rewrites the
    // text.
    field.setStringValue(platform::String::fromUTF8("9"));
    CKorvantaModel::SetActiveModel(nullptr);
    display.updateControls();
    EXPECT_EQ(field.stringValue().utf8(), "9");
    const int before = redraws();
    // With no active model both actions must return without a redraw.
    field.sendAction();
    display.performSelector("toggleEdgeDisplayOn:", display.outlets().edgeDisplayOn);
    EXPECT_EQ(redraws(), before);
    // The model is made active again before its width is read, to show that the 9 sent meanwhile
    // did not reach it.
    CKorvantaModel::SetActiveModel(m_pModel);
    EXPECT_NE(options().GetLineEndWidth(), 9);
}

} // namespace
