/*
 * Exercises the page that sets where on Earth the model stands. A test puts text in a combo box,
 * reports the edit and then runs the box's action; the page looks the place up in its database and
 * writes it to the model's shadow settings and geo-reference dictionary as one undo step. When the
 * model's place came from elsewhere, a warning sheet comes between the action and the change, and
 * the tag of the button that ends the sheet decides what happens. The sun and north controls
 * bypass undo, and the last test repeats the basic path under Qt.
 */
#include "app/modelinfo/locationpropertiescontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "foundation/geocoordinates.h"
#include "foundation/profile.h"
#include "model/entity/attributenamed.h"
#include "model/options/shadowinfo.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/button.h"
#include "platform/views/combobox.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/settingspanel_helpers.h"
#include "tests/support/offscreenqt_helpers.h"
#include "tools/citylocation.h"
#include "tools/geotransform.h"

namespace
{

// Expected labels and the endings of coordinates come from the same string resources as the
// page's, so the tests do not repeat their wording.
CString LocationResource(unsigned id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The page in a window of its own, its database read from a fixture, the model placed in Boulder.
class LocationPageTest : public settingstest::SettingsPanelTest
{
protected:
    // The order matters: the page classes are registered before one is made by name, and the
    // database is loaded before onModelChanged, which adds the model's place to the list if the
    // database lacks it. The page also needs a window, since its sheets attach to one.
    void SetUp() override
    {
        settingstest::SettingsPanelTest::SetUp();
        RegisterLocationPages();
        // Changes of the place are undoable steps here.
        g_bUndoRecording = true;
        {
            CUndoSuspend suspend(true);
            // Longitude comes before latitude, with west and south negative, and the last value is
            // the offset from UTC in hours. Undo is suspended so that the starting place is no
            // step of its own.
            shadows().SetLocation(CString(u"USA"), CString(u"Boulder (CO)"), -105.283, 40.017, -7.0);
        }
        // The factory returns a pointer to a base type. Ownership moves to the typed pointer, and
        // as the cast is unchecked, the name passed has to be this class's own.
        m_page.reset(static_cast<LocationPropertiesController*>(
            MakePropertiesController(LocationPropertiesController::kClassName).release()));
        ASSERT_NE(m_page, nullptr);
        ASSERT_NE(m_page->view(), nullptr);
        m_page->loadLocationDatabaseFromPath(std::string(KV_TEST_DATA) + "/tools/locations_france_twice.dat");
        m_window =
            std::make_unique<platform::Window>(platform::Rect{0, 0, 420, 300}, platform::kTitledWindowMask);
        m_window->setContentView(m_page->view());
        m_page->onModelChanged();
    }
    // The window lets go of the page's view before the page is destroyed, or it would be left with
    // a view that no longer exists. The window can be null here when an assertion ended SetUp
    // early.
    void TearDown() override
    {
        if (m_window)
            m_window->setContentView(static_cast<platform::View*>(nullptr));
        m_page.reset();
        m_window.reset();
        settingstest::SettingsPanelTest::TearDown();
    }
    CShadowInfo& shadows() { return *m_pModel->GetShadowInfo(); }
    // Gives the cities in list order, joined by commas, with "*" after those that are
    // user-defined: "Paris,Lyon,Berlin,Boulder (CO)*".
    std::string Listed() const
    {
        std::string text;
        const CCountryArray& countries = m_page->countries();
        for (int i = 0; i < countries.GetCountryCount(); ++i)
            for (const CCityLocation& place : countries.GetCountry(i)->m_cities)
                text += (text.empty() ? "" : ",") + place.m_city.ToUTF8() + (place.m_bUserDefined ? "*" : "");
        return text;
    }
    // A place that came from elsewhere, so a change asks first.
    void GeoReferenceFromElsewhere()
    {
        CUndoSuspend suspend(true);
        CAttributeNamed* geo = GetOrCreateGeoReferenceDictionary(m_pModel);
        geo->SetValue(CString(u"LocationSource"), tavrel::utils::CTypedValue(u"Orvinia"));
        geo->SetValue(CString(u"UsesGeoReferencing"), tavrel::utils::CTypedValue(true));
    }
    // Imitates typing followed by the box's action. Reporting the text change comes first because
    // an action without an edit before it changes nothing.
    void ChooseCity(const char* city)
    {
        m_page->cityCombo_->setStringValue(platform::String::fromUTF8(city));
        m_page->controlTextDidChange(m_page->cityCombo_);
        m_page->cityChanged(m_page->cityCombo_);
    }

    std::unique_ptr<LocationPropertiesController> m_page;
    std::unique_ptr<platform::Window> m_window;
};

TEST_F(LocationPageTest, TheModelsPlaceIsAlwaysListedAndOneUserPlaceAtMost)
{
    EXPECT_EQ(m_page->label().utf8(), LocationResource(21608).ToUTF8());
    EXPECT_TRUE(m_page->isKindOfClass("LocationPropertiesController"));
    EXPECT_TRUE(PropertiesClassExists("LocationPropertiesController"));
    // The first three cities come from the database. Boulder is not in it, so the page adds it as
    // a user place, and its country brings the number of countries to three.
    EXPECT_EQ(Listed(), "Paris,Lyon,Berlin,Boulder (CO)*");
    EXPECT_EQ(m_page->countryCombo_->stringValue().utf8(), "USA");
    EXPECT_EQ(m_page->cityCombo_->stringValue().utf8(), "Boulder (CO)");
    EXPECT_EQ(m_page->latitudeText_->stringValue().utf8(),
              (CString("40.0170") + LocationResource(10012)).ToUTF8());
    EXPECT_EQ(m_page->countryCombo_->numberOfItems(), 3);

    {
        CUndoSuspend suspend(true);
        shadows().SetLocation(CString(u"Japan"), CString(u"Tokyo"), 139.692, 35.69, 9.0);
    }
    m_page->onModelChanged();
    // Tokyo takes Boulder's place rather than joining it, so places the model once had do not pile
    // up in the list.
    EXPECT_EQ(Listed(), "Paris,Lyon,Berlin,Tokyo*");
    // A place the database holds adds nothing.
    {
        CUndoSuspend suspend(true);
        shadows().SetLocation(CString(u"France"), CString(u"Paris"), 2.352, 48.857, 1.0);
    }
    m_page->onModelChanged();
    EXPECT_EQ(Listed(), "Paris,Lyon,Berlin");
    // France is the first country, and its two cities fill the city box.
    EXPECT_EQ(m_page->currentCountry(), 0);
    EXPECT_EQ(m_page->cityCombo_->numberOfItems(), 2);
}

TEST_F(LocationPageTest, AChangeIsOneUndoStep)
{
    CUndoManager* undo = m_pModel->GetUndoManager();
    const int before = undo->GetUndoStackSize();
    // The lower-case text still finds Germany, and choosing a country also chooses its first city,
    // here Berlin.
    m_page->countryCombo_->setStringValue(u"germany");
    m_page->comboBoxSelectionDidChange(m_page->countryCombo_);
    m_page->countryChanged(m_page->countryCombo_);
    EXPECT_EQ(shadows().GetCity(), CString(u"Berlin"));
    EXPECT_EQ(shadows().GetCountry(), CString(u"Germany"));
    EXPECT_EQ(undo->GetUndoStackSize(), before + 1);
    EXPECT_EQ(undo->GetUndoNameId(), 58088u);
    double latitude = 0.0;
    // The place is written to the geo-reference dictionary as well as to the shadow settings, so
    // both are checked.
    ASSERT_NE(m_pModel->GetGeoReferenceDictionary(), nullptr);
    EXPECT_TRUE(m_pModel->GetGeoReferenceDictionary()->GetValue(CString(u"Latitude")).GetDouble(latitude));
    EXPECT_EQ(latitude, 52.520);
    // Without an edit, the combo box's action changes nothing.
    m_page->countryChanged(m_page->countryCombo_);
    EXPECT_EQ(undo->GetUndoStackSize(), before + 1);
    // Inside an open change the step joins it.
    undo->StartOperation(58088);
    ChooseCity("Paris");
    ChooseCity("Berlin");
    undo->CommitOperation(3);
    // Two city changes inside one operation count as one step: Germany is the first and the open
    // operation the second. The first Undo therefore goes back to Berlin as chosen by country, and
    // the second to Boulder.
    EXPECT_EQ(undo->GetUndoStackSize(), before + 2);
    undo->Undo();
    undo->Undo();
    EXPECT_EQ(shadows().GetCity(), CString(u"Boulder (CO)"));
}

// The sun, the north arrow and the north angle are how the model is shown: their controls change the
// settings with no undo operation open, assert nothing, and add nothing to undo.
TEST_F(LocationPageTest, SunAndNorthChangeWithoutUndoSteps)
{
    CUndoManager* undo = m_pModel->GetUndoManager();
    const int before = undo->GetUndoStackSize();
    // Each case pairs a control's action with a check of the setting it should change. Everything
    // is captured by reference, so the functions may run only within this test.
    const struct
    {
        const char* name;
        std::function<void()> act;
        std::function<bool()> changed;
    } cases[] = {
        {"sun box",
         [&]
         {
             m_page->useSunForShadingCheck->setState(platform::kOnState);
             m_page->onUseSunForShadingChanged(m_page->useSunForShadingCheck);
         },
         [&] { return shadows().GetUseSunForAllShading(); }},
        {"north box",
         [&]
         {
             m_page->showNorthCheck->setState(platform::kOnState);
             m_page->onShowNorthChanged(m_page->showNorthCheck);
         },
         [&] { return shadows().GetDisplayNorth(); }},
        {"north angle",
         [&]
         {
             m_page->northAngleText->setStringValue(u"90");
             m_page->northChanged(m_page->northAngleText);
         },
         [&] { return std::fabs(shadows().GetNorthAngle() - 90.0) < 1e-6; }},
    };
    for (const auto& c : cases)
    {
        // The error stream is captured separately for each case, so a failed assertion is reported
        // under the name of the control that caused it.
        testing::internal::CaptureStderr();
        c.act();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(c.changed()) << c.name;
        EXPECT_EQ(errors.find("failed assertion"), std::string::npos) << c.name << ": " << errors;
        // No case may add a step, so the count is compared with the same starting value each time.
        EXPECT_EQ(undo->GetUndoStackSize(), before) << c.name;
    }
}

TEST_F(LocationPageTest, TheWarningSheetRestoresOrAppliesAndRemembers)
{
    GeoReferenceFromElsewhere();
    CUndoManager* undo = m_pModel->GetUndoManager();
    const int before = undo->GetUndoStackSize();
    // The city is not applied yet: the action stops at the sheet, and onEndGeoReferencingSheet
    // decides what becomes of it.
    ChooseCity("Paris");
    ASSERT_EQ(m_window->attachedSheet(), m_page->geoReferenceSheet_.get());
    // Cancel (tag 1): the model keeps its place and the boxes show it again.
    m_page->cityCombo_->setStringValue(u"Paris");
    platform::Button cancel;
    cancel.setTag(1);
    m_page->onEndGeoReferencingSheet(&cancel);
    EXPECT_EQ(m_window->attachedSheet(), nullptr);
    EXPECT_EQ(shadows().GetCity(), CString(u"Boulder (CO)"));
    EXPECT_EQ(m_page->cityCombo_->stringValue().utf8(), "Boulder (CO)");
    EXPECT_EQ(undo->GetUndoStackSize(), before);
    // The default passed is TRUE, so this also holds when nothing has been stored. The same call
    // further down can give false only if the page has stored it.
    EXPECT_TRUE(GetProfileBool(u"Preferences", u"ShowGeoReferenceWarning", TRUE));

    // Change (tag 0) with "do not show again": one step, and the warning is off from now on.
    m_page->countryCombo_->setStringValue(u"France");
    // The handlers take a null sender here, so the page reads its own combo box rather than the
    // argument.
    m_page->comboBoxSelectionDidChange(nullptr);
    m_page->countryChanged(nullptr);
    ASSERT_EQ(m_window->attachedSheet(), m_page->geoReferenceSheet_.get());
    m_page->showWarningCheckbox_->setState(1);
    platform::Button apply;
    apply.setTag(0);
    m_page->onEndGeoReferencingSheet(&apply);
    EXPECT_EQ(shadows().GetCity(), CString(u"Paris"));
    // One step in all since the start: the cancelled change left none behind.
    EXPECT_EQ(undo->GetUndoStackSize(), before + 1);
    EXPECT_EQ(undo->GetUndoNameId(), 58088u);
    EXPECT_FALSE(GetProfileBool(u"Preferences", u"ShowGeoReferenceWarning", TRUE));

    // Off: the change goes through at once, as one step.
    ChooseCity("Lyon");
    EXPECT_EQ(m_window->attachedSheet(), nullptr);
    EXPECT_EQ(shadows().GetCity(), CString(u"Lyon"));
    EXPECT_EQ(undo->GetUndoStackSize(), before + 2);
}

// A custom place: the time-zone box takes an item, a zone abbreviation or a number.
TEST_F(LocationPageTest, CustomPlaceAndItsTimeZone)
{
    const struct
    {
        const char* zone; // null: the item as selected
        // Typed zones give their standard offset, so Europe/Paris is 1 and not its summer value of
        // 2. Half hours are accepted as numbers although the list has only whole ones.
        double hours;
    } cases[] = {{nullptr, -7.0}, {"EST", -5.0}, {"Europe/Paris", 1.0}, {"5.5", 5.5}};
    for (const auto& c : cases)
    {
        m_page->onNewLocation(nullptr);
        ASSERT_EQ(m_window->attachedSheet(), m_page->newLocationSheet.get());
        EXPECT_EQ(m_page->newTimeZoneCombo->numberOfItems(), 25);
        // The 25 items run from -12 to +12 hours, so an offset's index is the offset plus 12: -7
        // is item 5. Each round opens with the zone the previous one stored, so after "EST" the
        // box stands at item 7 and after "Europe/Paris" at item 13. The 5.5 comes last, so no
        // round has to select an item for it.
        EXPECT_EQ(m_page->newTimeZoneCombo->indexOfSelectedItem(), int(shadows().GetTZOffset()) + 12);
        m_page->newCountryField->setStringValue(u"Atlantis");
        m_page->newCityField->setStringValue(u"Harbour");
        // The letter gives the sign, in either case: "45.5s" is read as -45.5 and "120W" as -120.
        m_page->newLatitudeField->setStringValue(u"45.5s");
        m_page->newLongitudeField->setStringValue(u"120W");
        // Selects the item for -7 hours first, so that a typed zone has to win over an item
        // already selected.
        m_page->newTimeZoneCombo->selectItemAtIndex(5);
        if (c.zone != nullptr)
            m_page->newTimeZoneCombo->setStringValue(platform::String::fromUTF8(c.zone));
        else
            m_page->newTimeZoneCombo->selectItemAtIndex(12 - 7);
        platform::Button ok;
        // On this sheet tag 1 accepts, whereas on the geo-reference sheet tag 1 cancels.
        ok.setTag(1);
        m_page->onEndNewLocationSheet(&ok);
        EXPECT_EQ(m_window->attachedSheet(), nullptr);
        EXPECT_EQ(shadows().GetCity(), CString(u"Harbour"));
        EXPECT_EQ(shadows().GetLatitude(), -45.5);
        EXPECT_EQ(shadows().GetLongitude(), -120.0);
        EXPECT_EQ(shadows().GetTZOffset(), c.hours) << (c.zone ? c.zone : "item");
    }
    // Only the latest custom place stays.
    EXPECT_EQ(Listed(), "Paris,Lyon,Berlin,Harbour*");
}

// The page under the Qt backend on Qt's off-screen platform: its controls get peers and show the place.
class LocationPageUnderQtTest : public UnderOffscreenQt<LocationPageTest>
{
};

TEST_F(LocationPageUnderQtTest, ThePageShowsThePlace)
{
    // The window is shown before the peer is checked, since the controls need their Qt
    // counterparts by then.
    m_window->makeKeyAndOrderFront(nullptr);
    ASSERT_NE(m_page->countryCombo_->peer(), nullptr);
    EXPECT_EQ(m_page->cityCombo_->stringValue().utf8(), "Boulder (CO)");
    // The longitude is stored as -105.283 but shown without its sign and with four decimals; the
    // ending from the resource tells the direction.
    EXPECT_EQ(m_page->longitudeText_->stringValue().utf8(),
              (CString("105.2830") + LocationResource(10011)).ToUTF8());
    m_page->countryCombo_->setStringValue(u"France");
    m_page->controlTextDidChange(m_page->countryCombo_);
    m_page->countryChanged(m_page->countryCombo_);
    EXPECT_EQ(shadows().GetCity(), CString(u"Paris"));
    EXPECT_EQ(m_page->cityCombo_->numberOfItems(), 2);
    // Takes the window off the screen while the page is still in it, before TearDown separates the
    // two.
    m_window->orderOut(nullptr);
}

} // namespace
