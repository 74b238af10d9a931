// The move-axes panel: typed offsets and angles move and turn the active model's drawing axes as one
// undo step and close the panel, which then lets itself go; values near zero only close it; without
// axes nothing happens and the panel stays.
#include "app/panels/moveaxescontroller.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/lengthformatter.h"
#include "model/components/sketchcs.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/sound.h"
#include "platform/base/runloop.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/support/document_helpers.h"

namespace
{

using tavrel::geometry::CVector3d;

class MoveAxesTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pDocument = std::make_unique<KorvantaDocument>();
        m_pDocument->GetDoc()->Activate();
    }
    void TearDown() override
    {
        m_pDocument.reset();
        platform::RunLoop::main().runUntilIdle();
        platform::RunLoop::main().reset();
        kvtest::DocumentTest::TearDown();
    }
    // A panel made as the document's command makes it, shown, with the six values typed.
    std::weak_ptr<MoveAxesController> Show(double x, double y, double z, double rx, double ry, double rz)
    {
        auto controller = std::make_shared<MoveAxesController>();
        controller->showWindow(nullptr);
        const double offsets[] = {x, y, z};
        const double angles[] = {rx, ry, rz};
        for (int i = 0; i < 3; ++i)
        {
            controller->moveField(i)->setStringValue(
                platform::String(CLengthFormatter().Format(offsets[i]).GetString()));
            controller->rotateField(i)->setFloatValue(angles[i]);
        }
        return controller;
    }
    const CSketchCS& Axes() const { return *m_pDocument->GetModel()->GetActiveSketchCS(); }
    static void ExpectAxis(const CSketchCS& axes, int i, const CVector3d& expected)
    {
        EXPECT_NEAR((CVector3d(axes.GetAxis(i)) - expected).Length(), 0.0, 1e-9) << "axis " << i;
    }

    std::unique_ptr<KorvantaDocument> m_pDocument;
};

// (12, 0, 0) and 90 degrees about blue: the origin moves 12 inches along red, then red and green turn
// a quarter turn about blue. One undo undoes both.
TEST_F(MoveAxesTest, MoveAndTurnAreOneUndoStep)
{
    ASSERT_EQ(CKorvantaModel::GetActiveModel(), m_pDocument->GetModel());
    std::weak_ptr<MoveAxesController> panel = Show(12, 0, 0, 0, 0, 90);
    ASSERT_FALSE(panel.expired());
    platform::Window* pWindow = panel.lock()->window();
    ASSERT_TRUE(pWindow->isVisible());
    EXPECT_EQ(pWindow->frameAutosaveName().utf8(), "MoveAxesPanel");

    panel.lock()->onMoveAxes(nullptr);
    EXPECT_TRUE(Axes().GetOrigin().IsEqual(tavrel::geometry::CPoint3d(12, 0, 0), 1e-9));
    ExpectAxis(Axes(), 0, CVector3d(0, 1, 0));
    ExpectAxis(Axes(), 1, CVector3d(-1, 0, 0));
    ExpectAxis(Axes(), 2, CVector3d(0, 0, 1));
    // Closed, and gone on the next turn.
    EXPECT_FALSE(pWindow->isVisible());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(panel.expired());

    CUndoManager* pUndo = m_pDocument->GetModel()->GetUndoManager();
    ASSERT_TRUE(pUndo->CanUndo());
    m_pDocument->GetDoc()->Undo();
    EXPECT_TRUE(Axes().GetOrigin().IsEqual(tavrel::geometry::CPoint3d(0, 0, 0), 1e-9));
    ExpectAxis(Axes(), 0, CVector3d(1, 0, 0));
    ExpectAxis(Axes(), 1, CVector3d(0, 1, 0));
    EXPECT_FALSE(pUndo->CanUndo());
}

// Values within 0.001 of zero close the panel without a step; without axes the panel stays open.
TEST_F(MoveAxesTest, NearZeroOnlyClosesAndNoModelKeepsThePanel)
{
    std::weak_ptr<MoveAxesController> panel = Show(0.0005, 0, -0.0009, 0, 0.0004, 0);
    panel.lock()->onMoveAxes(nullptr);
    EXPECT_FALSE(panel.lock()->window()->isVisible());
    EXPECT_FALSE(m_pDocument->GetModel()->GetUndoManager()->CanUndo());
    EXPECT_TRUE(Axes().GetOrigin().IsEqual(tavrel::geometry::CPoint3d(0, 0, 0), 1e-12));

    panel = Show(12, 0, 0, 0, 0, 0);
    CKorvantaModel::SetActiveModel(nullptr);
    panel.lock()->onMoveAxes(nullptr);
    EXPECT_TRUE(panel.lock()->window()->isVisible());
    platform::RunLoop::main().runUntilIdle();
    ASSERT_FALSE(panel.expired());
    panel.lock()->window()->performClose(nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(panel.expired());
}

// Text that does not read is refused, not taken as 0: a beep, the field gets the keyboard, nothing
// moves and the panel stays for the correction.
TEST_F(MoveAxesTest, UnreadableTextIsRefusedAndLeavesTheAxesAlone)
{
    const struct
    {
        const char* what;
        bool bOffset;
        int axis;
        const char16_t* text;
    } rows[] = {
        {"a word for red", true, 0, u"abc"},
        {"a word before the number of blue", true, 2, u"x12"},
        {"a word for an angle", false, 1, u"north"},
        {"a sign without digits", false, 2, u"-"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::weak_ptr<MoveAxesController> panel = Show(12, 0, 0, 0, 0, 90);
        std::shared_ptr<MoveAxesController> controller = panel.lock();
        platform::TextField* pField =
            row.bOffset ? controller->moveField(row.axis) : controller->rotateField(row.axis);
        pField->setStringValue(platform::String(row.text));
        const int beeps = platform::beepCount();
        controller->onMoveAxes(nullptr);
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        EXPECT_TRUE(controller->window()->isVisible());
        EXPECT_EQ(controller->window()->firstResponder(), pField);
        EXPECT_TRUE(Axes().GetOrigin().IsEqual(tavrel::geometry::CPoint3d(0, 0, 0), 1e-12));
        ExpectAxis(Axes(), 0, CVector3d(1, 0, 0));
        EXPECT_FALSE(m_pDocument->GetModel()->GetUndoManager()->CanUndo());
        controller->window()->performClose(nullptr);
        controller.reset();
        platform::RunLoop::main().runUntilIdle();
    }

    // Lengths read in any unit the formatter knows: two feet are 24 inches.
    std::weak_ptr<MoveAxesController> panel = Show(0, 0, 0, 0, 0, 0);
    panel.lock()->moveField(1)->setStringValue(platform::String(u"2'"));
    panel.lock()->onMoveAxes(nullptr);
    EXPECT_TRUE(Axes().GetOrigin().IsEqual(tavrel::geometry::CPoint3d(0, 24, 0), 1e-9));
}

} // namespace
