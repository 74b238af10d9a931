/*
 * Checks one settings page against a live model's behaviour object in both directions. The model's
 * values reach the controls when the page is activated or updated, and the controls' actions come
 * back as undoable edits. The fixture owns the page and registers the page classes, while each
 * test sets a control, calls the page's handler for it and reads the behaviour again. With no
 * active model the controls fall to their off states.
 */
#include "app/modelinfo/modelbehaviorcontroller.h"

#include <gtest/gtest.h>

#include "app/modelinfo/unitspropertiescontroller.h"
#include "model/components/componentbehavior.h"
#include "model/undo/undomanager.h"
#include "platform/menus/menu.h"
#include "platform/views/popupbutton.h"
#include "tests/app/settingspanel_helpers.h"

namespace
{

class ModelBehaviorTest : public settingstest::SettingsPanelTest
{
protected:
    void SetUp() override
    {
        settingstest::SettingsPanelTest::SetUp();
        g_bUndoRecording = true;
        RegisterModelSettingsPages();
        // The tests use the outlets and the behaviour without checks of their own, so a missing
        // one has to stop the test here.
        ASSERT_NE(page.view(), nullptr);
        ASSERT_NE(behavior(), nullptr);
    }
    void TearDown() override
    {
        m_pModel->GetUndoManager()->Reset();
        settingstest::SettingsPanelTest::TearDown();
    }
    CComponentBehavior* behavior() const { return m_pModel->GetBehavior(); }
    const ModelBehaviorController::Outlets& ui() const { return page.outlets(); }

    ModelBehaviorController page;
};

} // namespace

TEST_F(ModelBehaviorTest, AlignmentTypeTwoSelectsItemTwoAndNoModelResets)
{
    {
        CUndoSuspend suspend(true);
        behavior()->SetAlign(true);
        behavior()->SetAlignmentType(2);
        behavior()->SetCutOpening(true);
    }
    page.activate();
    EXPECT_EQ(ui().alignmentType->indexOfSelectedItem(), 2);
    EXPECT_EQ(ui().alignCheck->state(), platform::kOnState);
    EXPECT_EQ(ui().cutCheck->state(), platform::kOnState);

    CKorvantaModel::SetActiveModel(nullptr);
    page.updateControls();
    EXPECT_EQ(ui().alignmentType->indexOfSelectedItem(), 0);
    EXPECT_EQ(ui().alignCheck->state(), platform::kOffState);
    EXPECT_EQ(ui().cutCheck->state(), platform::kOffState);
    // Without a model the actions do nothing.
    ui().alignmentType->selectItemAtIndex(3);
    // The popup now stands on item 3, so a type still at 2 below shows that the handler wrote
    // nothing.
    page.alignToChanged(ui().alignmentType);
    page.cutChanged(ui().cutCheck);
    CKorvantaModel::SetActiveModel(m_pModel);
    EXPECT_EQ(behavior()->GetAlignmentType(), 2);
    EXPECT_TRUE(behavior()->GetCutOpening());
}

TEST_F(ModelBehaviorTest, EditsSetTheBehaviourInOneUndoStep)
{
    page.activate();
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    const int before = pUndo->GetUndoStackSize();
    ui().alignCheck->setState(platform::kOnState);
    page.alignmentChanged(ui().alignCheck);
    ASSERT_TRUE(ui().alignmentType->performClickOnItem(1));
    ui().cutCheck->setState(platform::kOnState);
    page.cutChanged(ui().cutCheck);
    EXPECT_TRUE(behavior()->GetAlign());
    EXPECT_EQ(behavior()->GetAlignmentType(), 1);
    EXPECT_TRUE(behavior()->GetCutOpening());
    // The alignment box, the popup and the cut box make three edits but add one entry, so the
    // single Undo below has to bring back all three values.
    EXPECT_EQ(pUndo->GetUndoStackSize(), before + 1);

    pUndo->Undo();
    EXPECT_FALSE(behavior()->GetAlign());
    EXPECT_EQ(behavior()->GetAlignmentType(), 0);
    EXPECT_FALSE(behavior()->GetCutOpening());
    page.onUndoOrRedo();
    EXPECT_EQ(ui().alignCheck->state(), platform::kOffState);
    EXPECT_EQ(ui().alignmentType->indexOfSelectedItem(), 0);
}
