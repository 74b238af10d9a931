/*
 * Checks the units page by itself, then the four model settings pages made by class name and shown
 * in a Model Info window. A units test puts format, unit, precision or snap values into the
 * current CUnitsOptions, calls updateControls so that the controls show them, acts on a control
 * and reads the options back. Lengths are stored in inches whatever unit is shown, which is why
 * the expected values are divided by 25.4, 2.54 or 0.0254. The page also remembers the last unit
 * chosen from its menu, and that memory is asked of the class, not of one page.
 */
#include "app/modelinfo/unitspropertiescontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/modelinfo/componentsettingscontroller.h"
#include "app/modelinfo/modelbehaviorcontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelinfo/tourguidesettingscontroller.h"
#include "foundation/unitsoptions.h"
#include "model/components/componentbehavior.h"
#include "model/scenes/pageoptions.h"
#include "platform/application/alert.h"
#include "platform/application/backend.h"
#include "platform/base/bundle.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/slider.h"
#include "platform/views/stepper.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/settingspanel_helpers.h"
#include "tests/support/offscreenqt_helpers.h"

using tavrel::utils::CUnitsInfo;

namespace
{

// The page with its nib loaded, on units options of the test's own.
class UnitsPageTest : public settingstest::SettingsPanelTest
{
protected:
    // The order matters: the static setters write to whichever options object is current, so the
    // test's own object is made current before them. The view is asked for last, and loading it
    // makes the outlets usable in the test bodies. Alert answers are cleared so that none queued
    // earlier can answer an alert here.
    void SetUp() override
    {
        settingstest::SettingsPanelTest::SetUp();
        RegisterModelSettingsPages();
        m_pOptions = std::make_unique<CUnitsOptions>();
        m_pOptions->MakeCurrent();
        CUnitsOptions::SetSuppressUnitsDisplay(false);
        CUnitsOptions::SetForceInchDisplay(false);
        CUnitsOptions::SetLengthSnapEnabled(true);
        CUnitsOptions::SetAngleSnapEnabled(true);
        CUnitsOptions::SetSnapAngle(15.0);
        ASSERT_NE(page.view(), nullptr);
        platform::clearAlertAnswers();
    }
    void TearDown() override
    {
        platform::clearAlertAnswers();
        // The options go before the page does: the page is a member and lives until the fixture is
        // destroyed, after TearDown.
        m_pOptions.reset();
        settingstest::SettingsPanelTest::TearDown();
    }

    // Changes the options only. getMinLengthSnapValue reads them directly, but the controls show
    // the new values only after updateControls.
    static void Use(int format, int unit, int precision)
    {
        CUnitsOptions::SetLengthFormat(format);
        CUnitsOptions::SetLengthUnit(unit);
        CUnitsOptions::SetLengthPrecision(precision);
    }
    // Reads the raw value under its key from the test's own object, so it also proves that the
    // page wrote to this object. Lengths come back in inches.
    double stored(const char16_t* key) const { return m_pOptions->GetValue(CString(key)).AsDouble(); }
    // Chooses the item as the user does: the menu selects it and sends its action.
    static void Choose(platform::PopUpButton* menu, int item)
    {
        // The ASSERTs end this helper only; the test that called it carries on with its own
        // checks.
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->performClickOnItem(item));
    }
    static std::string Title(platform::PopUpButton* menu, int item)
    {
        return menu->itemAtIndex(item)->title().utf8();
    }
    const UnitsPropertiesController::Outlets& ui() const { return page.outlets(); }

    UnitsPropertiesController page;
    std::unique_ptr<CUnitsOptions> m_pOptions;
};

} // namespace

TEST_F(UnitsPageTest, TheSmallestSnapStepFollowsFormatUnitAndPrecision)
{
    struct Case
    {
        int format, unit, precision;
        double inches;
    };
    // A decimal step is one unit of the last decimal place, turned into inches: centimetres at
    // precision 1 give 0.1 / 2.54. Engineering counts decimal parts of a foot, so precision 2
    // gives 0.01 * 12 = 0.12. Fractional and architectural halve the inch once per precision: 4
    // gives 1/16 and 3 gives 1/8. A negative precision counts as 0, so -2 in inches gives a whole
    // inch.
    const Case cases[] = {
        {CUnitsInfo::kDecimal, CUnitsInfo::kCentimeters, 1, 0.1 / 2.54},
        {CUnitsInfo::kDecimal, CUnitsInfo::kMillimeters, 2, 0.01 / 25.4},
        {CUnitsInfo::kDecimal, CUnitsInfo::kMeters, 3, 0.001 / 0.0254},
        {CUnitsInfo::kDecimal, CUnitsInfo::kFeet, 0, 12.0},
        {CUnitsInfo::kDecimal, CUnitsInfo::kInches, -2, 1.0},
        {CUnitsInfo::kEngineering, CUnitsInfo::kFeet, 0, 12.0},
        {CUnitsInfo::kEngineering, CUnitsInfo::kFeet, 2, 0.12},
        {CUnitsInfo::kFractional, CUnitsInfo::kInches, 4, 1.0 / 16.0},
        {CUnitsInfo::kArchitectural, CUnitsInfo::kInches, 3, 1.0 / 8.0},
    };
    for (const Case& c : cases)
    {
        Use(c.format, c.unit, c.precision);
        EXPECT_DOUBLE_EQ(page.getMinLengthSnapValue(c.format), c.inches)
            << c.format << " " << c.unit << " " << c.precision;
    }
}

TEST_F(UnitsPageTest, SwitchingFormatsCarriesTheSnapLengthsStepsAndRestoresTheRememberedUnit)
{
    // The unit menu remembers millimetres.
    Use(CUnitsInfo::kDecimal, CUnitsInfo::kInches, 4);
    page.updateControls();
    Choose(ui().lengthUnitsMenu, CUnitsInfo::kMillimeters);
    EXPECT_EQ(UnitsPropertiesController::rememberedUnit(), CUnitsInfo::kMillimeters);

    // Fractional, 1/4 inch: four sixteenths, two halvings; decimal millimetres at precision 4 get
    // 0.0001 mm times 100.
    CUnitsOptions::SetLengthFormat(CUnitsInfo::kFractional);
    // Set in the options and not through the menu, so the unit in use is inches while the
    // remembered one stays millimetres.
    CUnitsOptions::SetLengthUnit(CUnitsInfo::kInches);
    CUnitsOptions::SetLengthSnapLength(0.25);
    page.updateControls();
    EXPECT_EQ(ui().lengthFormatMenu->indexOfSelectedItem(), 3);
    // Item 1 is decimal. Each halving of the fractional step becomes one power of ten: 0.25 is 4
    // steps of 1/16, or 2 halvings, so the new length is 0.0001 mm * 10 * 10 = 0.01 mm, stored as
    // 0.01 / 25.4 inch.
    Choose(ui().lengthFormatMenu, 1);
    EXPECT_EQ(CUnitsOptions::GetLengthFormat(), CUnitsInfo::kDecimal);
    EXPECT_EQ(CUnitsOptions::GetLengthUnit(), CUnitsInfo::kMillimeters);
    EXPECT_NEAR(stored(u"LengthSnapLength"), 0.01 / 25.4, 1e-12);
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), 4);
    EXPECT_EQ(ui().lengthUnitsMenu->indexOfSelectedItem(), CUnitsInfo::kMillimeters);
    EXPECT_TRUE(ui().lengthUnitsMenu->isEnabled());

    // To fractional: inches, whatever was remembered.
    Choose(ui().lengthFormatMenu, 3);
    EXPECT_EQ(stored(u"LengthUnit"), CUnitsInfo::kInches);
    EXPECT_EQ(ui().lengthUnitsMenu->indexOfSelectedItem(), CUnitsInfo::kInches);
    EXPECT_FALSE(ui().lengthUnitsMenu->isEnabled());
    // The same format again changes nothing.
    CUnitsOptions::SetLengthSnapLength(0.5);
    // Were the repeated choice treated as a switch, the 0.5 just stored would be worked out anew
    // from its steps; it has to stay exactly 0.5.
    Choose(ui().lengthFormatMenu, 3);
    EXPECT_EQ(stored(u"LengthSnapLength"), 0.5);
    // Fractional forced the unit to inches without touching the remembered one, so decimal comes
    // back in millimetres.
    Choose(ui().lengthFormatMenu, 1);
    EXPECT_EQ(CUnitsOptions::GetLengthUnit(), CUnitsInfo::kMillimeters);

    // The case on inches: 1/4 inch fractional at precision 4 becomes 0.01 inch.
    Choose(ui().lengthUnitsMenu, CUnitsInfo::kInches);
    // The choice of inches above replaced the remembered unit, so the way back to decimal now ends
    // in inches.
    Choose(ui().lengthFormatMenu, 3);
    CUnitsOptions::SetLengthSnapLength(0.25);
    Choose(ui().lengthFormatMenu, 1);
    EXPECT_NEAR(stored(u"LengthSnapLength"), 0.01, 1e-12);
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), 4);
}

TEST_F(UnitsPageTest, ANewUnitKeepsTheSnapFieldsNumberAndSnapsToTheStep)
{
    Use(CUnitsInfo::kDecimal, CUnitsInfo::kMillimeters, 0);
    CUnitsOptions::SetLengthSnapLength(5.0 / 25.4);
    page.updateControls();
    EXPECT_EQ(ui().lengthSnapEdit->stringValue().utf8(), "5mm");
    // The number in the field stays and its unit changes, so the length itself grows tenfold: 5
    // mm, stored as 5 / 25.4, becomes 5 cm, stored as 5 / 2.54.
    Choose(ui().lengthUnitsMenu, CUnitsInfo::kCentimeters);
    EXPECT_NEAR(stored(u"LengthSnapLength"), 5.0 / 2.54, 1e-12);
    EXPECT_EQ(ui().lengthSnapEdit->stringValue().utf8(), "5cm");

    struct Case
    {
        const char16_t* shown;
        int unit;
        double inches;
    };
    // With one decimal the step is 0.1 of the chosen unit: 2.34 mm is 23.4 steps, which rounds to
    // 23 and is stored as 2.3 mm. A length below one step is raised to it, so the result is never
    // zero.
    CUnitsOptions::SetLengthPrecision(1);
    const Case cases[] = {
        {u"0cm", CUnitsInfo::kCentimeters, 0.1 / 2.54},  // below the step: the step
        {u"2.34", CUnitsInfo::kMillimeters, 2.3 / 25.4}, // the nearest step
        {u"abc", CUnitsInfo::kMeters, 0.1 / 0.0254},     // no number: the step
        {u"-7", CUnitsInfo::kInches, 0.1},               // negative: the step
        {u"1e999", CUnitsInfo::kInches, 0.1},            // endless: the step
    };
    for (const Case& c : cases)
    {
        // The text is set without sending the field's action, so the unit change itself has to
        // read the field and not the stored length. The first case chooses centimetres while they
        // are already in use: unlike a repeated format, a repeated unit still applies the field's
        // text.
        ui().lengthSnapEdit->setStringValue(c.shown);
        Choose(ui().lengthUnitsMenu, c.unit);
        EXPECT_NEAR(stored(u"LengthSnapLength"), c.inches, 1e-12) << platform::String(c.shown).utf8();
        EXPECT_EQ(UnitsPropertiesController::rememberedUnit(), c.unit);
    }
}

TEST_F(UnitsPageTest, ControlsFollowTheFormatAndShowStoredValuesClamped)
{
    struct Case
    {
        int format;
        int unitItem;
        bool unitsEnabled, displayUnitsEnabled, forceInchEnabled;
    };
    const Case cases[] = {
        {CUnitsInfo::kArchitectural, 0, false, false, true},
        {CUnitsInfo::kEngineering, 1, false, false, false},
        {CUnitsInfo::kFractional, 0, false, true, false},
        {CUnitsInfo::kDecimal, CUnitsInfo::kMeters, true, true, false},
    };
    for (const Case& c : cases)
    {
        // Metres are stored for every case, yet the unit menu follows them for decimal alone; the
        // other formats show an item of their own and lock the menu.
        Use(c.format, CUnitsInfo::kMeters, 2);
        page.updateControls();
        // The menu lists the first two formats the other way round: format 0 is item 1 and format
        // 1 is item 0. The rest have the same number in both.
        EXPECT_EQ(ui().lengthFormatMenu->indexOfSelectedItem(),
                  c.format == 0 ? 1 : (c.format == 1 ? 0 : c.format));
        EXPECT_EQ(ui().lengthUnitsMenu->indexOfSelectedItem(), c.unitItem) << c.format;
        EXPECT_EQ(ui().lengthUnitsMenu->isEnabled(), c.unitsEnabled) << c.format;
        EXPECT_EQ(ui().displayUnitsCheck->isEnabled(), c.displayUnitsEnabled) << c.format;
        EXPECT_EQ(ui().forceInchDisplayCheck->isEnabled(), c.forceInchEnabled) << c.format;
    }

    // Both precisions lie beyond their menus, so the menus show the highest item they can, 6 and
    // 1. Showing must not write back: the options still hold 9 and 3 afterwards, and change only
    // when the user picks an item.
    CUnitsOptions::SetLengthPrecision(9);
    CUnitsOptions::SetAnglePrecision(3);
    CUnitsOptions::SetForceInchDisplay(true);
    CUnitsOptions::SetLengthSnapEnabled(false);
    page.updateControls();
    EXPECT_EQ(ui().lengthPrecisionMenu->indexOfSelectedItem(), 6);
    EXPECT_EQ(ui().anglePrecisionMenu->indexOfSelectedItem(), 1);
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), 9);
    EXPECT_EQ(CUnitsOptions::GetAnglePrecision(), 3);
    EXPECT_EQ(ui().forceInchDisplayCheck->state(), platform::kOnState);
    EXPECT_EQ(ui().enableLengthSnappingCheck->state(), platform::kOffState);
    EXPECT_FALSE(ui().lengthSnapEdit->isEnabled());

    Choose(ui().lengthPrecisionMenu, 3);
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), 3);
    Choose(ui().anglePrecisionMenu, 0);
    EXPECT_EQ(CUnitsOptions::GetAnglePrecision(), 0);
}

TEST_F(UnitsPageTest, PrecisionItemsReadAsEachPrecisionsStep)
{
    Use(CUnitsInfo::kFractional, CUnitsInfo::kInches, 2);
    page.updateControls();
    // Item i reads as 1 / 2^i of an inch, and item 0 as zero. The titles depend on format and
    // unit, so updateControls has to run after Use before they are read.
    const std::vector<std::string> fractions = {"0\"",    "1/2\"",  "1/4\"", "1/8\"",
                                                "1/16\"", "1/32\"", "1/64\""};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Title(ui().lengthPrecisionMenu, i), fractions[i]);

    Use(CUnitsInfo::kDecimal, CUnitsInfo::kMillimeters, 2);
    page.updateControls();
    EXPECT_EQ(Title(ui().lengthPrecisionMenu, 0), "0mm");
    EXPECT_EQ(Title(ui().lengthPrecisionMenu, 3), "0.000mm");
    // Without a sender the unit symbols go.
    page.onDisplayUnitsChanged(nullptr);
    EXPECT_TRUE(CUnitsOptions::GetSuppressUnitsDisplay());
    EXPECT_EQ(Title(ui().lengthPrecisionMenu, 3), "0.000");
    ui().displayUnitsCheck->setState(platform::kOnState);
    page.onDisplayUnitsChanged(ui().displayUnitsCheck);
    EXPECT_FALSE(CUnitsOptions::GetSuppressUnitsDisplay());
    EXPECT_EQ(Title(ui().lengthPrecisionMenu, 3), "0.000mm");

    ui().forceInchDisplayCheck->setState(platform::kOnState);
    page.onForceInchDisplayChanged(ui().forceInchDisplayCheck);
    EXPECT_TRUE(CUnitsOptions::GetForceInchDisplay());
    // Here too a null sender counts as unchecked, but this option has the same sense as its box,
    // so it is turned off.
    page.onForceInchDisplayChanged(nullptr);
    EXPECT_FALSE(CUnitsOptions::GetForceInchDisplay());
}

TEST_F(UnitsPageTest, SnapAnglesShowTheirItemOrFifteenDegrees)
{
    const double angles[] = {1.0, 5.0, 10.0, 15.0, 30.0, 45.0};
    struct Case
    {
        double stored;
        int item;
    };
    // A stored angle selects an item only when it lies very close to it: 1.0005 still counts as 1,
    // but 45.01 no longer counts as 45 and shows item 3, the 15 degrees, just as 7 does.
    for (const Case& c : {Case{7.0, 3}, Case{30.0, 4}, Case{1.0005, 0}, Case{45.01, 3}})
    {
        CUnitsOptions::SetSnapAngle(c.stored);
        page.updateControls();
        EXPECT_EQ(ui().angleSnapMenu->indexOfSelectedItem(), c.item) << c.stored;
    }
    for (int item = 0; item < 6; ++item)
    {
        Choose(ui().angleSnapMenu, item);
        EXPECT_EQ(CUnitsOptions::GetSnapAngle(), angles[item]);
    }
    // The loop above left 45 stored, so the 15 read next must have been written by this call:
    // without a sender the handler falls back to 15.
    page.angleSnapAngleChanged(nullptr);
    EXPECT_EQ(CUnitsOptions::GetSnapAngle(), 15.0);

    ui().enableAngleSnappingCheck->setState(platform::kOffState);
    page.angleSnappingChanged(ui().enableAngleSnappingCheck);
    EXPECT_FALSE(CUnitsOptions::GetAngleSnapEnabled());
    EXPECT_FALSE(ui().angleSnapMenu->isEnabled());
    ui().enableAngleSnappingCheck->setState(platform::kOnState);
    page.angleSnappingChanged(ui().enableAngleSnappingCheck);
    EXPECT_TRUE(ui().angleSnapMenu->isEnabled());
}

TEST_F(UnitsPageTest, TypedSnapLengthsAreStoredOrRefusedWithTheMessage)
{
    Use(CUnitsInfo::kDecimal, CUnitsInfo::kCentimeters, 1);
    CUnitsOptions::SetLengthSnapLength(1.0 / 2.54);
    page.updateControls();
    ui().enableLengthSnappingCheck->setState(platform::kOffState);
    page.lengthSnappingChanged(ui().enableLengthSnappingCheck);
    EXPECT_FALSE(CUnitsOptions::GetLengthSnapEnabled());
    EXPECT_FALSE(ui().lengthSnapEdit->isEnabled());
    ui().enableLengthSnappingCheck->setState(platform::kOnState);
    page.lengthSnappingChanged(ui().enableLengthSnappingCheck);
    EXPECT_TRUE(ui().lengthSnapEdit->isEnabled());
    EXPECT_EQ(ui().lengthSnapEdit->stringValue().utf8(), "1.0cm");

    // A number typed without a unit is taken in the current one: 2.5 means centimetres and is
    // stored as 2.5 / 2.54 inch. The field is then written again with its symbol.
    ui().lengthSnapEdit->setStringValue(u"2.5");
    ASSERT_TRUE(ui().lengthSnapEdit->sendAction());
    EXPECT_NEAR(stored(u"LengthSnapLength"), 2.5 / 2.54, 1e-12);
    EXPECT_EQ(ui().lengthSnapEdit->stringValue().utf8(), "2.5cm");

    // The same kinds of text that a unit change turns into the smallest step are refused here: an
    // alert appears, the stored length stays and the field goes back to showing it.
    for (const char16_t* bad : {u"abc", u"-3", u"1e999"})
    {
        const int alerts = platform::alertCount();
        // The alert is raised inside the handler, so its answer has to be queued before the call.
        // The count is compared with the one taken just before, since it runs on from alert to
        // alert.
        platform::pushAlertAnswer(platform::AlertDefault);
        ui().lengthSnapEdit->setStringValue(bad);
        page.lengthSnapLengthChanged(ui().lengthSnapEdit);
        EXPECT_EQ(platform::alertCount(), alerts + 1) << platform::String(bad).utf8();
        EXPECT_EQ(platform::lastAlert().message, PropertiesResourceString(10555));
        EXPECT_NEAR(stored(u"LengthSnapLength"), 2.5 / 2.54, 1e-12);
        EXPECT_EQ(ui().lengthSnapEdit->stringValue().utf8(), "2.5cm");
    }
}

TEST_F(UnitsPageTest, ThePagesAreRegisteredByClassNameWithTheirLabels)
{
    struct Case
    {
        const char* className;
        const char* nib;
        int label;
    };
    const Case cases[] = {{"UnitsPropertiesController", "ModelUnitsInfo", 21601},
                          {"TourguideSettingsController", "ModelTourGuideInfo", 21611},
                          {"ComponentSettingsController", "ModelComponentsInfo", 21604},
                          {"ModelBehaviorController", "ModelBehaviorInfo", 21609}};
    for (const Case& c : cases)
    {
        // A page can be made from its name alone because SetUp registered the classes. Asking for
        // the view at the end also proves that the nib named in the table loads.
        std::unique_ptr<PropertiesController> made = MakePropertiesController(c.className);
        ASSERT_NE(made, nullptr) << c.className;
        EXPECT_EQ(made->className(), c.className);
        EXPECT_TRUE(made->isKindOfClass(c.className));
        EXPECT_TRUE(made->isKindOfClass("PropertiesController"));
        EXPECT_EQ(std::string(made->nibFilename()), c.nib);
        EXPECT_EQ(made->label(), PropertiesResourceString(c.label));
        EXPECT_NE(made->view(), nullptr) << c.className;
    }
}

namespace
{

// The pages in a Model Info window under the Qt backend on its off-screen platform.
class ModelSettingsPagesUnderQtTest : public UnderOffscreenQt<settingstest::SettingsPanelTest>
{
protected:
    // The Qt base comes first, then the panels and pages are registered, so the window and its
    // pages can be made in the test body. The options are made current here as well, since the
    // units page works on the current object.
    void SetUp() override
    {
        UnderOffscreenQt::SetUp();
        g_bUndoRecording = true;
        RegisterModelInfoPanels();
        RegisterModelSettingsPages();
        m_pOptions = std::make_unique<CUnitsOptions>();
        m_pOptions->MakeCurrent();
    }
    void TearDown() override
    {
        // The shared window controller goes first. The run loop is then emptied while the model
        // and the options still exist, so work left over from the window can still reach them.
        ModelPropertiesController::releaseSharedInstance();
        platform::RunLoop::main().runUntilIdle();
        m_pModel->GetUndoManager()->Reset();
        m_pOptions.reset();
        SettingsPanelTest::TearDown();
    }
    // Shows the page of the class in the window; null when it does not show.
    template <class Page> Page* Show(ModelPropertiesController& window, const char* className)
    {
        // Returns the page only if the window really shows it: the active controller must be of
        // the class, its view already loaded and placed in this window. loadedView is used for the
        // check so that asking does not load the view. The window keeps the page, so the caller
        // must not delete it.
        window.selectInspectorForClass(className);
        auto* page = dynamic_cast<Page*>(window.activeController());
        if (page == nullptr || page->loadedView() == nullptr ||
            page->loadedView()->window() != window.window())
            return nullptr;
        return page;
    }

    std::unique_ptr<CUnitsOptions> m_pOptions;
};

} // namespace

TEST_F(ModelSettingsPagesUnderQtTest, EachPageShowsThroughItsPeersAndItsControlsAct)
{
    ModelPropertiesController* pWindow = ModelPropertiesController::controller(true);
    ASSERT_NE(pWindow, nullptr);
    // The pages are handed over to the window controller before the window is shown; Show then
    // selects them by the same class names.
    for (const char* name : {UnitsPropertiesController::kClassName, TourguideSettingsController::kClassName,
                             ComponentSettingsController::kClassName, ModelBehaviorController::kClassName})
        pWindow->addPropertiesController(MakePropertiesController(name));
    pWindow->showWindow(nullptr);
    ASSERT_NE(pWindow->window(), nullptr);
    EXPECT_NE(pWindow->window()->peer(), nullptr);

    auto* units = Show<UnitsPropertiesController>(*pWindow, UnitsPropertiesController::kClassName);
    ASSERT_NE(units, nullptr);
    EXPECT_NE(units->outlets().lengthFormatMenu->peer(), nullptr);
    CUnitsOptions::SetLengthFormat(CUnitsInfo::kDecimal);
    CUnitsOptions::SetLengthUnit(CUnitsInfo::kInches);
    CUnitsOptions::SetLengthPrecision(1);
    // The options were changed behind the page's back, so the controls are refreshed before the
    // click, which then makes a real change from inches to centimetres.
    units->updateControls();
    ASSERT_TRUE(units->outlets().lengthUnitsMenu->performClickOnItem(CUnitsInfo::kCentimeters));
    EXPECT_EQ(CUnitsOptions::GetLengthUnit(), CUnitsInfo::kCentimeters);

    auto* tourguide = Show<TourguideSettingsController>(*pWindow, TourguideSettingsController::kClassName);
    ASSERT_NE(tourguide, nullptr);
    // This fixture does not restore the tour-guide defaults, so the test keeps the shared
    // transition time and puts it back itself.
    const double savedTime = CPageOptions::GetDefaultTransitionTime();
    tourguide->outlets().transitionTimeText->setStringValue(u"2.7");
    ASSERT_TRUE(tourguide->outlets().transitionTimeText->sendAction());
    EXPECT_EQ(tourguide->outlets().transitionTimeStepper->doubleValue(), 2.5);
    CPageOptions::SetDefaultTransitionTime(savedTime);

    auto* components = Show<ComponentSettingsController>(*pWindow, ComponentSettingsController::kClassName);
    ASSERT_NE(components, nullptr);
    // The slider counts in percent and the option in fractions: 40 is stored as 0.4.
    components->outlets().modelFadeSlider->setDoubleValue(40.0);
    ASSERT_TRUE(components->outlets().modelFadeSlider->sendAction());
    EXPECT_DOUBLE_EQ(options().GetInactiveFade(), 0.4);

    auto* behavior = Show<ModelBehaviorController>(*pWindow, ModelBehaviorController::kClassName);
    ASSERT_NE(behavior, nullptr);
    ASSERT_TRUE(behavior->outlets().alignmentType->performClickOnItem(2));
    EXPECT_EQ(m_pModel->GetBehavior()->GetAlignmentType(), 2);
    pWindow->window()->close();
}
