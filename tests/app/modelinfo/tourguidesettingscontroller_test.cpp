/*
 * Drives the tour-guide settings page through its controls and checks what reaches the page and
 * slideshow options. A test activates the page, types a time, steps a stepper or clicks the check
 * box, then compares the stored option with what the field and the stepper show. The options are
 * read and written through static accessors, so the tests share their state; the fixture saves it
 * before a test and puts it back afterwards. The last test makes options objects of its own
 * current and expects the page to work on those.
 */
#include "app/modelinfo/tourguidesettingscontroller.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/modelinfo/unitspropertiescontroller.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/slideshowoptions.h"
#include "platform/menus/menu.h"
#include "platform/views/stepper.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"

namespace
{

// The page with its nib loaded; the built-in defaults put back after each test.
class TourguidePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterModelSettingsPages();
        // Saved before the view is checked: TearDown runs even when an ASSERT in SetUp fails, and
        // would otherwise write the members' initial values into the shared defaults.
        m_bShow = CPageOptions::GetDefaultShowTransition();
        m_transition = CPageOptions::GetDefaultTransitionTime();
        m_delay = CSlideshowOptions::GetDefaultSlideTime();
        ASSERT_NE(page.view(), nullptr);
    }
    void TearDown() override
    {
        CPageOptions::SetDefaultShowTransition(m_bShow);
        CPageOptions::SetDefaultTransitionTime(m_transition);
        CSlideshowOptions::SetDefaultSlideTime(m_delay);
    }
    const TourguideSettingsController::Outlets& ui() const { return page.outlets(); }
    // Types the text into the field and presses Return, as the user does.
    static void Type(platform::TextField* field, const char16_t* text)
    {
        // The action is what carries the new text to the page. A failed ASSERT leaves only this
        // helper, so the calling test goes on.
        field->setStringValue(text);
        ASSERT_TRUE(field->sendAction());
    }

    TourguideSettingsController page;
    bool m_bShow = true;
    double m_transition = 0.0;
    double m_delay = 0.0;
};

} // namespace

TEST_F(TourguidePageTest, WithoutModelOptionsThePageShowsTheBuiltInDefaults)
{
    page.activate();
    EXPECT_EQ(ui().showTransitionsCheck->state(), platform::kOnState);
    EXPECT_EQ(ui().transitionTimeText->stringValue().utf8(), "1.5");
    EXPECT_EQ(ui().transitionTimeStepper->doubleValue(), 1.5);
    EXPECT_EQ(ui().slideDelayText->stringValue().utf8(), "1");
    EXPECT_EQ(ui().slideDelayStepper->doubleValue(), 1.0);
    EXPECT_TRUE(ui().transitionTimeText->isEnabled());
    EXPECT_TRUE(ui().transitionTimeStepper->isEnabled());
}

TEST_F(TourguidePageTest, TypedTimesSetTheStepperToItsStepAndNegativeTransitionsToZero)
{
    page.activate();
    struct Case
    {
        const char16_t* typed;
        double stored, shown, stepper;
    };
    // The stepper works in halves and takes the typed time rounded down: 2.7 gives 2.5 and 0.49
    // gives 0, while the option and the field keep the exact number. Text without a number counts
    // as 0.
    const Case transitions[] = {{u"2.7", 2.7, 2.7, 2.5},
                                {u"-3", 0.0, 0.0, 0.0},
                                {u"3", 3.0, 3.0, 3.0},
                                {u"0.49", 0.49, 0.49, 0.0},
                                {u"x", 0.0, 0.0, 0.0}};
    for (const Case& c : transitions)
    {
        Type(ui().transitionTimeText, c.typed);
        EXPECT_EQ(CPageOptions::GetDefaultTransitionTime(), c.stored) << platform::String(c.typed).utf8();
        EXPECT_EQ(ui().transitionTimeText->floatValue(), c.shown);
        EXPECT_EQ(ui().transitionTimeStepper->doubleValue(), c.stepper);
    }
    // The delay's stepper takes the nearest whole number, halves going up: 2.5 gives 3 and 2.4
    // gives 2. A negative delay is stored and shown as typed; only the stepper stops at 0.
    const Case delays[] = {{u"2.5", 2.5, 2.5, 3.0}, {u"2.4", 2.4, 2.4, 2.0}, {u"-4", -4.0, -4.0, 0.0}};
    for (const Case& c : delays)
    {
        Type(ui().slideDelayText, c.typed);
        EXPECT_EQ(CSlideshowOptions::GetDefaultSlideTime(), c.stored) << platform::String(c.typed).utf8();
        EXPECT_EQ(ui().slideDelayText->floatValue(), c.shown);
        EXPECT_EQ(ui().slideDelayStepper->doubleValue(), c.stepper);
    }
    EXPECT_EQ(ui().slideDelayText->stringValue().utf8(), "-4");

    // The steppers' arrows store their value and show it in the field.
    ui().transitionTimeStepper->setDoubleValue(1.0);
    ui().transitionTimeStepper->step(1);
    EXPECT_EQ(CPageOptions::GetDefaultTransitionTime(), 1.5);
    EXPECT_EQ(ui().transitionTimeText->stringValue().utf8(), "1.5");
    ui().slideDelayStepper->setDoubleValue(4.0);
    ui().slideDelayStepper->step(-1);
    EXPECT_EQ(CSlideshowOptions::GetDefaultSlideTime(), 3.0);
    EXPECT_EQ(ui().slideDelayText->stringValue().utf8(), "3");

    // Other senders change nothing.
    page.onTransitionTimeChanged(nullptr);
    // The field passed here holds 1.5, so a handler that read any sender would turn the delay of 3
    // into 1.5.
    page.onDelayTimeChanged(ui().transitionTimeText);
    EXPECT_EQ(CPageOptions::GetDefaultTransitionTime(), 1.5);
    EXPECT_EQ(CSlideshowOptions::GetDefaultSlideTime(), 3.0);
}

TEST_F(TourguidePageTest, TurningTransitionsOffDisablesTheTimeButKeepsIt)
{
    page.activate();
    Type(ui().transitionTimeText, u"2");
    ui().showTransitionsCheck->setState(platform::kOffState);
    page.onTransitionClicked(ui().showTransitionsCheck);
    EXPECT_FALSE(CPageOptions::GetDefaultShowTransition());
    EXPECT_FALSE(ui().transitionTimeText->isEnabled());
    EXPECT_FALSE(ui().transitionTimeStepper->isEnabled());
    EXPECT_EQ(CPageOptions::GetDefaultTransitionTime(), 2.0);

    // A refresh sets the controls from the options again, so the off state has to come from the
    // stored flag and not just from the click.
    page.updateControls();
    EXPECT_EQ(ui().showTransitionsCheck->state(), platform::kOffState);
    EXPECT_FALSE(ui().transitionTimeText->isEnabled());

    ui().showTransitionsCheck->setState(platform::kOnState);
    page.onTransitionClicked(ui().showTransitionsCheck);
    EXPECT_TRUE(CPageOptions::GetDefaultShowTransition());
    EXPECT_TRUE(ui().transitionTimeStepper->isEnabled());
}

TEST_F(TourguidePageTest, TheModelsOwnOptionsAreTheOnesShownAndChanged)
{
    CPageOptions pageOptions;
    CSlideshowOptions slideshowOptions;
    // Both numbers differ from the built-in 1.5 and 1, so the fields can show them only if the
    // page reads these objects.
    pageOptions.SetValue(CString(u"TransitionTime"), 4.0);
    slideshowOptions.SetValue(CString(u"SlideTime"), 6.0);
    pageOptions.MakeCurrent();
    slideshowOptions.MakeCurrent();
    page.activate();
    EXPECT_EQ(ui().transitionTimeText->stringValue().utf8(), "4");
    EXPECT_EQ(ui().slideDelayText->stringValue().utf8(), "6");
    Type(ui().slideDelayText, u"7");
    EXPECT_EQ(slideshowOptions.GetTime(), 7.0);
}
