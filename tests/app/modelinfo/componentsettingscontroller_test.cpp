/*
 * Exercises the settings page for component editing through its real controls. A test sets a
 * control, sends its action and looks at the model's rendering options, the undo stack and the
 * number of redraws; in the other direction it changes the options and looks at the controls.
 * Fades are stored from 0 to 1 and shown on sliders as percentages. The page follows the model by
 * itself only between activate and deactivate, and otherwise has to be told to refresh.
 */
#include "app/modelinfo/componentsettingscontroller.h"

#include <gtest/gtest.h>

#include <string>

#include "app/modelinfo/unitspropertiescontroller.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/undo/undomanager.h"
#include "platform/menus/menu.h"
#include "platform/views/slider.h"
#include "tests/app/settingspanel_helpers.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/document/undocombiner.h"

namespace
{

// The page with its nib loaded, on an active model whose edits are recorded for undo.
class ComponentSettingsTest : public settingstest::SettingsPanelTest
{
protected:
    // Recording is switched on because the tests count undo steps. The pages are registered before
    // the view is asked for, and a missing view ends the set-up here, before a test uses the
    // outlets.
    void SetUp() override
    {
        settingstest::SettingsPanelTest::SetUp();
        g_bUndoRecording = true;
        RegisterModelSettingsPages();
        ASSERT_NE(page.view(), nullptr);
    }
    // The page stops observing first, so clearing the path does not reach it. The path is cleared
    // with undo suspended, which also closes the component that EditAComponent leaves open, and
    // the undo stack is emptied before the base fixture takes the model down.
    void TearDown() override
    {
        page.deactivate();
        {
            CUndoSuspend suspend(true);
            m_pModel->ClearEditingPath();
        }
        m_pModel->GetUndoManager()->Reset();
        settingstest::SettingsPanelTest::TearDown();
    }
    const ComponentSettingsController::Outlets& ui() const { return page.outlets(); }
    CUndoManager& undo() const { return *m_pModel->GetUndoManager(); }
    // Moves the slider as a drag does: the value, then the action.
    static void Drag(platform::Slider* slider, double value)
    {
        slider->setDoubleValue(value);
        // A false result would mean that the slider's action reached no target, so this also
        // checks the slider's connection to the page.
        ASSERT_TRUE(slider->sendAction());
    }
    // Opens a placed component for editing.
    void EditAComponent()
    {
        // None of this is to count as a user's step. The definition joins the model's list before
        // an instance of it is placed, and pushing that instance on the editing path makes its
        // component the active one instead of the root.
        CUndoSuspend suspend(true);
        CString name(u"Crate");
        CComponentDefinition* pDefinition =
            CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
        m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
        CComponentInstance* pInstance = pDefinition->CreateInstance();
        m_pModel->GetRootComponent()->AddElement(pInstance);
        m_pModel->PushEditingPath(pInstance);
        ASSERT_NE(m_pModel->GetActiveComponent(), m_pModel->GetRootComponent());
    }

    ComponentSettingsController page;
};

} // namespace

TEST_F(ComponentSettingsTest, ControlsShowTheRenderingOptionsAndResetWithoutAModel)
{
    {
        CUndoSuspend suspend(true);
        options().SetInactiveHidden(true);
        options().SetInactiveFade(0.75);
        options().SetInstanceFade(0.25);
        options().SetDisplayInstanceAxes(true);
    }
    // Activating fills the controls from the options: 0.75 becomes 75 and 0.25 becomes 25. A
    // hidden model has no use for a fade, so only the slider beside the ticked box is disabled.
    page.activate();
    EXPECT_EQ(ui().hideModelCHeck->state(), platform::kOnState);
    EXPECT_EQ(ui().modelFadeSlider->doubleValue(), 75.0);
    EXPECT_FALSE(ui().modelFadeSlider->isEnabled());
    EXPECT_EQ(ui().hideSiblingsCheck->state(), platform::kOffState);
    EXPECT_EQ(ui().siblingFadeSlider->doubleValue(), 25.0);
    EXPECT_TRUE(ui().siblingFadeSlider->isEnabled());
    EXPECT_EQ(ui().showAxesCheck->state(), platform::kOnState);

    // Turning the box off enables the slider again.
    ui().hideModelCHeck->setState(platform::kOffState);
    // Setting the state does not run the action, so the handler is called by hand, as a click
    // would do.
    page.onHideModelChanged(ui().hideModelCHeck);
    EXPECT_FALSE(options().GetInactiveHidden());
    EXPECT_TRUE(ui().modelFadeSlider->isEnabled());
    ui().hideSiblingsCheck->setState(platform::kOnState);
    page.onHideSiblingsChanged(ui().hideSiblingsCheck);
    EXPECT_TRUE(options().GetInstanceHidden());
    EXPECT_FALSE(ui().siblingFadeSlider->isEnabled());

    // With no active model the controls take neutral values: boxes off, sliders in the middle at
    // 50 and enabled again.
    CKorvantaModel::SetActiveModel(nullptr);
    page.updateControls();
    EXPECT_EQ(ui().hideSiblingsCheck->state(), platform::kOffState);
    EXPECT_EQ(ui().showAxesCheck->state(), platform::kOffState);
    EXPECT_EQ(ui().modelFadeSlider->doubleValue(), 50.0);
    EXPECT_EQ(ui().siblingFadeSlider->doubleValue(), 50.0);
    EXPECT_TRUE(ui().siblingFadeSlider->isEnabled());
    // Without a model the actions do nothing.
    Drag(ui().modelFadeSlider, 10.0);
    page.onHideModelChanged(ui().hideModelCHeck);
    page.onShowAxesChanged(ui().showAxesCheck);
    CKorvantaModel::SetActiveModel(m_pModel);
    // Had the drag to 10 without a model reached the options, this would be 0.1.
    EXPECT_DOUBLE_EQ(options().GetInactiveFade(), 0.75);
}

TEST_F(ComponentSettingsTest, SliderMovesStoreTheFadeAndUndoAsOneStep)
{
    page.activate();
    // Steps are counted from here, since the stack need not be empty. Three moves of one slider
    // and then one of the other all end up in a single step, so one Undo takes back both fades.
    const int before = undo().GetUndoStackSize();
    for (double value : {60.0, 50.0, 40.0})
        Drag(ui().modelFadeSlider, value);
    EXPECT_DOUBLE_EQ(options().GetInactiveFade(), 0.4);
    EXPECT_EQ(undo().GetUndoStackSize(), before + 1);
    Drag(ui().siblingFadeSlider, 30.0);
    EXPECT_DOUBLE_EQ(options().GetInstanceFade(), 0.3);
    EXPECT_EQ(undo().GetUndoStackSize(), before + 1);
    EXPECT_EQ(undo().GetUndoNameId(), UINT(ComponentSettingsController::kUndoNameId));

    undo().Undo();
    // The test never set the original fades, so it checks only that the dragged values are gone,
    // and below compares the slider with whatever the option now holds.
    EXPECT_NE(options().GetInactiveFade(), 0.4);
    EXPECT_NE(options().GetInstanceFade(), 0.3);
    page.onUndoOrRedo();
    EXPECT_EQ(ui().modelFadeSlider->doubleValue(), options().GetInactiveFade() * 100.0);
}

// These fades apply to what lies around an open component. With none open there is nothing to
// repaint, so the options change without a redraw, while the axes setting repaints in either case.
TEST_F(ComponentSettingsTest, OnlyAnOpenComponentRedrawsForFadesButAxesAlwaysRedraw)
{
    page.activate();
    int redrawn = redraws();
    Drag(ui().modelFadeSlider, 20.0);
    ui().hideModelCHeck->setState(platform::kOnState);
    page.onHideModelChanged(ui().hideModelCHeck);
    EXPECT_EQ(redraws(), redrawn);

    ui().showAxesCheck->setState(platform::kOnState);
    // A failed assertion is reported on the error stream, so the output is captured to prove that
    // changing an option with no operation open raises none.
    testing::internal::CaptureStderr();
    page.onShowAxesChanged(ui().showAxesCheck);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(options().GetDisplayInstanceAxes());
    EXPECT_EQ(redraws(), redrawn + 1);
    // Outside the combiner, and no undo step of its own: nothing is recorded without an operation.
    EXPECT_EQ(undo().GetCurrentOperation(), nullptr);
    EXPECT_EQ(printed.find("failed assertion"), std::string::npos) << printed;

    EditAComponent();
    // Opening the component may redraw by itself, so the count is taken afresh. The drag then adds
    // one redraw and the box's action a second, even though the box's state was not touched.
    redrawn = redraws();
    Drag(ui().siblingFadeSlider, 70.0);
    EXPECT_EQ(redraws(), redrawn + 1);
    page.onHideSiblingsChanged(ui().hideSiblingsCheck);
    EXPECT_EQ(redraws(), redrawn + 2);
}

TEST_F(ComponentSettingsTest, ObservesRenderingOptionChangesOnlyWhileShown)
{
    KVRNotificationCenter* pCenter = KVRNotificationCenter::defaultCenter();
    const int observers = pCenter->observerCount();
    page.activate();
    // A second activate must not add a second observer: the count rises by one, and the single
    // deactivate below brings it back.
    page.activate();
    EXPECT_EQ(pCenter->observerCount(), observers + 1);
    {
        CUndoSuspend suspend(true);
        options().SetInstanceFade(0.9);
    }
    EXPECT_EQ(ui().siblingFadeSlider->doubleValue(), 90.0);
    page.deactivate();
    EXPECT_EQ(pCenter->observerCount(), observers);
    {
        CUndoSuspend suspend(true);
        options().SetInstanceFade(0.1);
    }
    // The model now holds 0.1, but the hidden page has not heard of it and keeps 90. An explicit
    // refresh reads the option and moves the slider to 10.
    EXPECT_EQ(ui().siblingFadeSlider->doubleValue(), 90.0);
    page.onUndoOrRedo();
    EXPECT_EQ(ui().siblingFadeSlider->doubleValue(), 10.0);
}
