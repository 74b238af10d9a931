/*
 * Checks the controller that ties sliders, text fields and boxes to a model's shadow settings, in
 * both directions. Hand-made controls are connected to it; a test either moves a control and reads
 * the settings, or changes the settings and reads the controls. The way back runs over
 * notifications, which an active controller hears, so most tests call setModel and then activate.
 * The remaining tests cover refused text, undo and redo, the choice of model, and the toolbar view
 * and controller being destroyed in either order. The machine's time zone is set on purpose so
 * that a mix-up with the host clock would show.
 */
#include "app/inspectors/shadowcontroller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/inspectors/shadowpanelcontroller.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/bundle.h"
#include "platform/base/notifications.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "view/document/kvrnotificationcenter.h"

namespace
{

// Boulder's neighbourhood on April 26, 2008 with daylight saving: sunrise 06:12:32, sunset 19:48.
constexpr double kLongitude = -105.60;
constexpr double kLatitude = 40.017;

// The controls of a shadow controller, made by hand and connected as a nib would.
struct ShadowControls
{
    platform::Slider timeSlider;
    platform::Slider dateSlider;
    platform::TextField sunrise;
    platform::TextField sunset;
    platform::TextField timeEdit;
    platform::TextField dateEdit;
    platform::Button shadowCheck;
    platform::Button sunCheck;

    // Outlets are set before setModel or activate is called in the tests, so the first refresh
    // already finds the controls to fill.
    void connect(ShadowController& controller)
    {
        controller.shadowTimeSlider = &timeSlider;
        controller.shadowDateSlider = &dateSlider;
        controller.sunriseLabel = &sunrise;
        controller.sunsetLabel = &sunset;
        controller.shadowTimeEdit = &timeEdit;
        controller.shadowDateEdit = &dateEdit;
        controller.shadowCheck = &shadowCheck;
        controller.sunForShadingCheck = &sunCheck;
        for (platform::Button* pBox : {&shadowCheck, &sunCheck})
            pBox->setButtonType(platform::kSwitchButton);
        const std::pair<platform::Slider*, const char*> sliders[] = {{&timeSlider, "shadowTimeChanged:"},
                                                                     {&dateSlider, "shadowDateChanged:"}};
        for (const auto& [pSlider, action] : sliders)
        {
            // With target and action set, sendAction on a control takes the same road as a user's
            // change.
            pSlider->setTarget(&controller);
            pSlider->setAction(action);
        }
        timeEdit.setTarget(&controller);
        timeEdit.setAction("shadowTimeEntered:");
        dateEdit.setTarget(&controller);
        dateEdit.setAction("shadowDateEntered:");
        shadowCheck.setTarget(&controller);
        shadowCheck.setAction("shadowDisplayChanged:");
        sunCheck.setTarget(&controller);
        sunCheck.setAction("toggleSunForShading:");
    }
};

std::string Text(const platform::TextField& field)
{
    return field.stringValue().utf8();
}

class ShadowControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Mountain time on the machine: the controls must read the settings' clock, not the host's.
        if (const char* tz = std::getenv("TZ"))
            m_savedTZ = tz;
        // Changing the variable is not enough: tzset makes the C library take it over, both here
        // and when it is put back.
        setenv("TZ", "America/Denver", 1);
        tzset();
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        m_bSavedRecording = g_bUndoRecording;
        g_bUndoRecording = false;
        m_pModel = new CKorvantaModel();
        m_pOther = new CKorvantaModel();
        CKorvantaModel::SetActiveModel(m_pModel);
        // Needs the model made above, since place writes to its settings. It gives the tests a
        // known start: April 26, 2008, 13:30:00.
        place(2008, 4, 26, 13, 30, 0);
        controls.connect(controller);
    }
    void TearDown() override
    {
        // The controller stops listening while the model and the controls still exist; the models
        // are released after that.
        controller.deactivate();
        CKorvantaModel::SetActiveModel(nullptr);
        m_pModel->Release();
        m_pOther->Release();
        g_bUndoRecording = m_bSavedRecording;
        platform::Bundle::main().setResourcePath(m_savedResources);
        // An unset TZ differs from an empty one, so a variable that was missing before is removed
        // again instead of being set to a blank.
        if (m_savedTZ)
            setenv("TZ", m_savedTZ->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    CShadowInfo& shadows() { return *m_pModel->GetShadowInfo(); }
    // The model's place and shadow time (read on the settings' own clock).
    void place(int year, int month, int day, int hour, int minute, int second)
    {
        shadows().SetDaylightSavings(true);
        // The zone is 7 hours behind UTC and daylight saving adds one, which puts sunrise and
        // sunset at the clock times named above.
        shadows().SetLocation(CString(u"USA"), CString(u"Near Boulder"), kLongitude, kLatitude, -7.0);
        CLocalTime time;
        // Built as UTC so that the fields go in as given: 13:30 is read back as 13:30 whatever the
        // host's zone. The result is -1 for a time that cannot be made.
        ASSERT_NE(MakeTimeUTC(time, year, month, day, hour, minute, second), -1);
        shadows().SetShadowTime(time);
    }
    CLocalTime shadowTime() { return shadows().GetShadowTime(); }
    // Sets the text and then sends the action, as finishing an entry would; setting the text alone
    // tells the controller nothing.
    static void type(platform::TextField& field, const char* text)
    {
        field.setStringValue(platform::String::fromUTF8(text));
        field.sendAction();
    }

    ShadowController controller;
    ShadowControls controls;
    CKorvantaModel* m_pModel = nullptr;
    CKorvantaModel* m_pOther = nullptr;

private:
    std::optional<std::string> m_savedTZ;
    std::filesystem::path m_savedResources;
    bool m_bSavedRecording = false;
};

TEST_F(ShadowControllerTest, TheTimeSliderRunsBetweenSunriseAndSunset)
{
    // States the ground for the slider limits: sunrise is minute 372 of the day and sunset minute
    // 1188.
    ASSERT_EQ(GetMinutesOfDayOfTime(shadows().GetSunRise()), 6 * 60 + 12);
    ASSERT_EQ(GetMinutesOfDayOfTime(shadows().GetSunSet()), 19 * 60 + 48);
    const int sunriseSeconds = GetSecondOfTime(shadows().GetSunRise());
    controller.setModel(m_pModel);
    // The range lies one minute inside the daylight at both ends: 372 + 1 = 373 and 1188 - 1 =
    // 1187.
    EXPECT_EQ(controls.timeSlider.minValue(), 373);
    EXPECT_EQ(controls.timeSlider.maxValue(), 1187);
    // The slider counts minutes since midnight, so 13:30 is 810.
    EXPECT_EQ(controls.timeSlider.doubleValue(), 13 * 60 + 30);
    EXPECT_EQ(Text(controls.sunrise), "06:12 AM");
    EXPECT_EQ(Text(controls.sunset), "07:48 PM");
    EXPECT_EQ(Text(controls.timeEdit), "01:30 PM");
    EXPECT_EQ(Text(controls.dateEdit), "Apr 26");
    EXPECT_EQ(controls.timeSlider.toolTip().utf8(), "Shadows at: 01:30 PM");
    EXPECT_EQ(controls.dateSlider.toolTip().utf8(), "Shadows on: Apr 26");

    // Moved to 600: ten o'clock, with the seconds of sunrise, on the same day.
    controller.activate();
    controls.timeSlider.setDoubleValue(600.0);
    controls.timeSlider.sendAction();
    EXPECT_EQ(GetHourOfTime(shadowTime()), 10);
    EXPECT_EQ(GetMinuteOfTime(shadowTime()), 0);
    // The slider knows whole minutes; the seconds are filled in from sunrise rather than kept from
    // the old time.
    EXPECT_EQ(GetSecondOfTime(shadowTime()), sunriseSeconds);
    EXPECT_EQ(GetDayOfTime(shadowTime()), 26);
    // The settings' notification brought the controls up to date.
    EXPECT_EQ(Text(controls.timeEdit), "10:00 AM");
    EXPECT_EQ(controls.timeSlider.doubleValue(), 600.0);
}

TEST_F(ShadowControllerTest, TheDateSliderCountsTheDaysOfTheYear)
{
    controller.setModel(m_pModel);
    controller.activate();
    // (year, days in it, the month and day of day 60)
    const struct
    {
        int year, days, month, day;
    } cases[] = {{2008, 366, 2, 29}, {2009, 365, 3, 1}};
    for (const auto& c : cases)
    {
        // The controller is already active, so changing the settings is enough to bring the date
        // slider up to date.
        place(c.year, 7, 4, 9, 15, 20);
        EXPECT_EQ(controls.dateSlider.maxValue(), c.days) << c.year;
        EXPECT_EQ(controls.dateSlider.minValue(), 1) << c.year;
        // July 4 is day 185 in 2009, as 181 days lie before July, and day 186 in 2008 because of
        // February 29.
        EXPECT_EQ(controls.dateSlider.doubleValue(), c.days == 366 ? 186 : 185) << c.year;
        // Day 60 is where the years part: 31 + 29 = 60 gives February 29 in 2008, while in 2009
        // February ends at day 59 and day 60 is March 1.
        controls.dateSlider.setDoubleValue(60.0);
        controls.dateSlider.sendAction();
        EXPECT_EQ(GetYearOfTime(shadowTime()), c.year);
        EXPECT_EQ(GetMonthOfTime(shadowTime()), c.month) << c.year;
        EXPECT_EQ(GetDayOfTime(shadowTime()), c.day) << c.year;
        // The date slider must leave the time of day alone, down to the seconds: 09:15:20 is
        // second 33320 of the day.
        EXPECT_EQ(GetHourOfTime(shadowTime()) * 3600 + GetMinuteOfTime(shadowTime()) * 60 +
                      GetSecondOfTime(shadowTime()),
                  9 * 3600 + 15 * 60 + 20)
            << c.year;
    }
}

TEST_F(ShadowControllerTest, TypedTimesAndDatesChangeTheirOwnFieldsOnly)
{
    controller.setModel(m_pModel);
    controller.activate();
    type(controls.timeEdit, "10:30 pm");
    // Minute 1350 lies beyond the slider's upper limit of 1187, so a typed time is not held to the
    // daylight.
    EXPECT_EQ(GetHourOfTime(shadowTime()), 22);
    EXPECT_EQ(GetMinuteOfTime(shadowTime()), 30);
    // A typed time sets the seconds to 0, unlike the slider.
    EXPECT_EQ(GetSecondOfTime(shadowTime()), 0);
    EXPECT_EQ(GetMonthOfTime(shadowTime()), 4);
    EXPECT_EQ(GetDayOfTime(shadowTime()), 26);
    // The field is rewritten from the settings, which turns the typed "pm" into the standard form.
    EXPECT_EQ(Text(controls.timeEdit), "10:30 PM");

    // The year typed is ignored: month and day only.
    type(controls.dateEdit, "12/24/1999");
    EXPECT_EQ(GetYearOfTime(shadowTime()), 2008);
    EXPECT_EQ(GetMonthOfTime(shadowTime()), 12);
    EXPECT_EQ(GetDayOfTime(shadowTime()), 24);
    EXPECT_EQ(GetHourOfTime(shadowTime()), 22);
    EXPECT_EQ(Text(controls.dateEdit), "Dec 24");
    // Valid because the stored year 2008 is a leap year, and the month name is read whatever its
    // case.
    type(controls.dateEdit, "feb 29");
    EXPECT_EQ(GetMonthOfTime(shadowTime()), 2);
    EXPECT_EQ(GetDayOfTime(shadowTime()), 29);
}

TEST_F(ShadowControllerTest, RefusedTextChangesNothing)
{
    controller.setModel(m_pModel);
    controller.activate();
    const CLocalTime before = shadowTime();
    // The cases cover an hour out of range, plain words, a date in the time field, a day that no
    // year has, a time in the date field and empty text.
    const struct
    {
        platform::TextField* field;
        const char* text;
    } cases[] = {{&controls.timeEdit, "25:00"},    {&controls.timeEdit, "half past ten"},
                 {&controls.timeEdit, "Apr 26"},   {&controls.dateEdit, "Feb 30"},
                 {&controls.dateEdit, "10:30 pm"}, {&controls.dateEdit, ""}};
    for (const auto& c : cases)
    {
        testing::internal::CaptureStdout();
        type(*c.field, c.text);
        // The captured output is compared as a whole, so the message has to appear once and with
        // nothing beside it.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not get date from sender\n") << c.text;
        EXPECT_EQ(shadowTime(), before) << c.text;
        // The refused text stays in the field, so the user can correct it.
        EXPECT_EQ(Text(*c.field), c.text);
    }
    // A time the stored seconds cannot hold changes nothing either, and says nothing. Placing the
    // model there already says that the day's sunset lies past what they hold.
    testing::internal::CaptureStderr();
    // A signed 32-bit count of seconds ends at 03:14:07 on this day. 03:00:00 still fits, while
    // the day's sunset and the 11:59 pm typed below do not.
    place(2038, 1, 19, 3, 0, 0);
    const std::string placed = testing::internal::GetCapturedStderr();
    EXPECT_NE(placed.find("failed assertion `bFits'"), std::string::npos) << placed;
    EXPECT_NE(
        placed.find("failed assertion `GetDayOfYearOfTime(m_sunSet) == GetDayOfYearOfTime(m_shadowTime)'"),
        std::string::npos)
        << placed;
    const CLocalTime late = shadowTime();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    type(controls.timeEdit, "11:59 pm");
    // The text itself is a proper time, so the refusal comes from making the time and not from
    // reading it: the assertion appears and the message about the sender does not.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `bFits'"), std::string::npos);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(shadowTime(), late);
}

TEST_F(ShadowControllerTest, ShadowsTurnedOnWithNoTargetFallOnTheGround)
{
    controller.setModel(m_pModel);
    // All three are off, so nothing is chosen for the shadows to fall on when they are turned on.
    shadows().SetDisplayShadows(false);
    shadows().SetDisplayOnAllFaces(false);
    shadows().SetDisplayOnGroundPlane(false);
    controls.shadowCheck.setState(platform::kOffState);
    // The handler flips the model's setting and does not follow the box: the box is off here and
    // shadows still come on. Afterwards it sets the box to match.
    controller.shadowDisplayChanged(&controls.shadowCheck);
    EXPECT_TRUE(shadows().AreShadowsDisplayed());
    EXPECT_TRUE(shadows().GetDisplayOnGroundPlane());
    EXPECT_FALSE(shadows().GetDisplayOnAllFaces());
    EXPECT_EQ(controls.shadowCheck.state(), platform::kOnState);
    // Off again leaves the targets as they are.
    controller.shadowDisplayChanged(&controls.shadowCheck);
    // The second call flips the setting back. The ground plane chosen by the first call is kept
    // for the next time.
    EXPECT_FALSE(shadows().AreShadowsDisplayed());
    EXPECT_TRUE(shadows().GetDisplayOnGroundPlane());
    EXPECT_EQ(controls.shadowCheck.state(), platform::kOffState);

    // The sun for shading follows its box; a sender that is none of the controls gives nothing.
    controls.sunCheck.setState(platform::kOnState);
    // This handler does read the state of its sender, so the box is set before the call, and a
    // null sender leaves the setting as it was.
    controller.toggleSunForShading(&controls.sunCheck);
    EXPECT_TRUE(shadows().GetUseSunForAllShading());
    controller.toggleSunForShading(nullptr);
    EXPECT_TRUE(shadows().GetUseSunForAllShading());
    controls.sunCheck.setState(platform::kOffState);
    controller.toggleSunForShading(&controls.sunCheck);
    EXPECT_FALSE(shadows().GetUseSunForAllShading());
}

// With undo recording on, as in the program, every control changes the settings as one undo step of
// its own and asserts nothing; Undo puts the settings back and Redo makes the change again. An
// operation some tool holds open meanwhile takes the change in.
TEST_F(ShadowControllerTest, EachControlChangesTheSettingsAsAnUndoStep)
{
    controller.setModel(m_pModel);
    controller.activate();
    // Switched on after binding and activating, so the steps counted below come from the controls.
    g_bUndoRecording = true;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    ASSERT_EQ(g_pActiveUndoManager, pUndo);
    // Each case pairs an action on a control with a test of its effect. That test must be false
    // before the action, or the check after Undo could not tell a restored setting from a kept
    // one.
    const struct
    {
        const char* name;
        std::function<void()> act;
        std::function<bool()> changed;
    } cases[] = {
        {"time slider",
         [&]
         {
             controls.timeSlider.setDoubleValue(600.0);
             controls.timeSlider.sendAction();
         },
         [&] { return GetHourOfTime(shadowTime()) == 10; }},
        {"date slider",
         [&]
         {
             controls.dateSlider.setDoubleValue(60.0);
             controls.dateSlider.sendAction();
         },
         [&] { return GetMonthOfTime(shadowTime()) == 2 && GetDayOfTime(shadowTime()) == 29; }},
        {"typed time", [&] { type(controls.timeEdit, "10:30 pm"); },
         [&] { return GetHourOfTime(shadowTime()) == 22; }},
        {"typed date", [&] { type(controls.dateEdit, "12/24/1999"); },
         [&] { return GetMonthOfTime(shadowTime()) == 12; }},
        {"shadows box",
         [&]
         {
             // The handler flips the setting, which starts out off in both passes; the box is set
             // on as a real click would have left it.
             controls.shadowCheck.setState(platform::kOnState);
             platform::sendAction(controls.shadowCheck.action(), controls.shadowCheck.target(),
                                  &controls.shadowCheck);
         },
         [&] { return shadows().AreShadowsDisplayed(); }},
        {"sun box",
         [&]
         {
             controls.sunCheck.setState(platform::kOnState);
             platform::sendAction(controls.sunCheck.action(), controls.sunCheck.target(), &controls.sunCheck);
         },
         [&] { return shadows().GetUseSunForAllShading(); }},
    };
    // Runs all the controls twice: first each makes its own undo step, then each joins an
    // operation that is already open.
    for (bool bOperationOpen : {false, true})
    {
        {
            // The start settings are restored with recording suspended, so this adds no steps. The
            // inner block ends the suspension before the controls are used.
            CUndoSuspend suspend;
            place(2008, 4, 26, 13, 30, 0);
            shadows().SetDisplayShadows(false);
            shadows().SetUseSunForAllShading(false);
        }
        for (const auto& c : cases)
        {
            // The stack is not emptied between cases, so its growth is measured and not its size.
            const int steps = pUndo->GetUndoStackSize();
            if (bOperationOpen)
                pUndo->StartOperation(1);
            // Captures just the control's own action, so an assertion message found here belongs
            // to it.
            testing::internal::CaptureStderr();
            c.act();
            const std::string errors = testing::internal::GetCapturedStderr();
            if (bOperationOpen)
                pUndo->CommitOperation(0);
            const std::string where = std::string(c.name) + (bOperationOpen ? " in an operation" : "");
            EXPECT_TRUE(c.changed()) << where;
            EXPECT_EQ(errors.find("failed assertion"), std::string::npos) << where << ": " << errors;
            // One step: the control's own, or the operation it joined.
            EXPECT_EQ(pUndo->GetUndoStackSize(), steps + 1) << where;
            pUndo->Undo();
            EXPECT_FALSE(c.changed()) << where << ", undone";
            // Redo leaves the change in place for the next case: the date slider, for example,
            // starts from the 10:00 that the time slider set.
            pUndo->Redo();
            EXPECT_TRUE(c.changed()) << where << ", redone";
        }
    }
    g_bUndoRecording = false;
}

TEST_F(ShadowControllerTest, ABoundControllerFollowsItsOwnModelOnly)
{
    controller.setModel(m_pModel);
    controller.activate();
    // The second call is deliberate: activating an active controller must do no harm.
    controller.activate();
    CShadowInfo& other = *m_pOther->GetShadowInfo();
    CLocalTime time;
    MakeTimeUTC(time, 2009, 1, 2, 8, 0, 0);
    other.SetShadowTime(time);
    other.SetDisplayShadows(true);
    // The other model now stands at January 2 with shadows on, so following the wrong model would
    // show in both controls.
    EXPECT_EQ(Text(controls.dateEdit), "Apr 26");
    EXPECT_EQ(controls.shadowCheck.state(), platform::kOffState);
    // Its own model's changes arrive once, though it was activated twice.
    shadows().SetDisplayShadows(true);
    EXPECT_EQ(controls.shadowCheck.state(), platform::kOnState);
    platform::MenuItem item(platform::String(u"Shadows"), "toggleShadows:", platform::String());
    item.setTag(10545);
    // The item's check mark is read from the model at validation, so it has to follow both changes
    // without the item being told.
    EXPECT_TRUE(controller.validateMenuItem(item));
    EXPECT_EQ(item.state(), platform::kOnState);
    shadows().SetDisplayShadows(false);
    EXPECT_TRUE(controller.validateMenuItem(item));
    EXPECT_EQ(item.state(), platform::kOffState);

    // Unbound, it follows the active model as it changes.
    ShadowController follower;
    ShadowControls shown;
    shown.connect(follower);
    // No setModel was called, so this controller works with whichever model is active.
    follower.activate();
    CKorvantaModel::SetActiveModel(m_pOther);
    // Posted after the switch, so the follower reads the new active model when it hears of it.
    platform::NotificationCenter::defaultCenter().postNotificationName("ModelChangedNotification");
    EXPECT_EQ(Text(shown.dateEdit), "Jan 02");
    EXPECT_EQ(shown.shadowCheck.state(), platform::kOnState);
    // The controller bound with setModel ignores the change of active model.
    EXPECT_EQ(Text(controls.dateEdit), "Apr 26");
    follower.deactivate();
    other.SetDisplayShadows(false);
    // After deactivate the follower no longer listens: its box stays on although the model's
    // shadows are now off.
    EXPECT_EQ(shown.shadowCheck.state(), platform::kOnState);
}

TEST_F(ShadowControllerTest, TheToolbarControllerLetsGoOfItsView)
{
    auto object = std::make_shared<ShadowController>();
    // Borrowed pointer for the calls below; it must not be used once object is reset.
    ShadowController* pToolbar = object.get();
    pToolbar->setModel(m_pModel);
    pToolbar->activate();
    EXPECT_TRUE(pToolbar->isActive());
    // The caller owns the view, while the controller's outlets point at controls inside it. Either
    // one may therefore be destroyed first, and both orders are tried.
    std::unique_ptr<platform::View> view = pToolbar->makeToolbarView();
    ASSERT_NE(pToolbar->shadowTimeSlider, nullptr);
    EXPECT_TRUE(pToolbar->shadowTimeSlider->isDescendantOf(view.get()));
    // The new controls are filled at once from the bound model, without waiting for a
    // notification.
    EXPECT_EQ(pToolbar->shadowTimeSlider->maxValue(), 1187);
    EXPECT_EQ(Text(*pToolbar->sunsetLabel), "07:48 PM");
    // The view goes first: the controller's outlets go with it, and it goes on without them.
    view.reset();
    // The outlets must turn null with the view, since pointers to freed controls would be used at
    // the next refresh.
    EXPECT_EQ(pToolbar->shadowTimeSlider, nullptr);
    EXPECT_EQ(pToolbar->sunriseLabel, nullptr);
    // The controller is still active, so this change reaches it with no controls left to update,
    // and it has to cope.
    place(2009, 6, 1, 12, 0, 0);
    pToolbar->deactivate();
    EXPECT_FALSE(pToolbar->isActive());
    // The controller goes first: the view lives on without it.
    view = pToolbar->makeToolbarView();
    // The reverse order: the view's controls must not call into the controller that is gone, not
    // even while the view itself is destroyed.
    object.reset();
    view.reset();
}

} // namespace
