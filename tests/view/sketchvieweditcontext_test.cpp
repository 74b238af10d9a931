/*
 * Checks how the view colours, fades and hides parts of a model while one component is being
 * edited. The fixture adds a second instance of the cube; a test then walks the model by hand,
 * beginning a context, pushing and popping instances and ending it, or pushes a colour mode
 * directly, and reads back the mode and the path depth. Pushes and pops have to pair up, since the
 * view keeps both the mode and the path between calls. Misuse goes to stderr, which Printed
 * captures. The last two tests draw whole frames and look at messages and pixels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "tests/support/boxscene.h"
#include "view/sketchview.h"

using tavrel::utils::CColor;

namespace
{

// Collects whatever the action writes to stderr. GoogleTest allows one stderr capture at a time,
// so the action must not call Printed itself.
std::string Printed(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// The scene's cube is edited through its instance; a second instance of the cube is its sibling.
class EditContextTest : public ::testing::Test
{
protected:
    EditContextTest()
    {
        CUndoSuspend suspend(true);
        pSibling = scene.m_pDefinition->CreateInstance();
        scene.m_pModel->GetRootComponent()->AddEntity(pSibling);
        pOptions = scene.m_pModel->GetRenderingOptions();
    }
    // This body runs before the scene member is destroyed, so the path no longer refers to
    // m_pInstance when the scene goes.
    ~EditContextTest() override { scene.m_pModel->ClearEditingPath(); }

    void Edit() { scene.m_pModel->PushEditingPath(scene.m_pInstance); }
    CSketchView& View() { return scene.view; }

    kvtest::BoxScene scene;
    CComponentInstance* pSibling = nullptr;
    CRenderingOptions* pOptions = nullptr;
};

TEST_F(EditContextTest, InstancesTakeTheirModeFromWhatIsEdited)
{
    struct Case
    {
        bool bEditing;
        EComponentColorMode context, edited, sibling;
    };
    const Case cases[] = {{false, kCCNormal, kCCNormal, kCCNormal},
                          {true, kCCInactive, kCCActive, kCCSibling}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bEditing);
        scene.m_pModel->ClearEditingPath();
        if (c.bEditing)
            Edit();
        // While the cube is edited the root's own context is inactive; entering m_pInstance turns
        // it active, entering the sibling turns it kCCSibling, and each pop brings the context's
        // mode back.
        View().BeginComponentContext(scene.m_pModel);
        EXPECT_EQ(View().GetComponentColorMode(), c.context);
        View().PushInstance(scene.m_pInstance);
        EXPECT_EQ(View().GetComponentColorMode(), c.edited);
        EXPECT_EQ(View().GetInstancePathDepth(), 1);
        View().PopInstance();
        View().PushInstance(pSibling);
        EXPECT_EQ(View().GetComponentColorMode(), c.sibling);
        EXPECT_EQ(View().IsComponentFaded(), c.sibling != kCCNormal);
        View().PopInstance();
        EXPECT_EQ(View().GetComponentColorMode(), c.context);
        View().EndComponentContext();
        EXPECT_EQ(View().GetComponentColorMode(), kCCNormal);
        EXPECT_EQ(View().GetInstancePathDepth(), 0);
    }
}

TEST_F(EditContextTest, FadedColoursBlendTowardsTheBackground)
{
    CUndoSuspend suspend(true);
    // The fade is the share of its own colour a part keeps. For red on white, 0.75 leaves green at
    // 255 * 0.25 = 63.75, cut to 63, and 0.5 gives 127.5, cut to 127; red is 255 on both sides and
    // stays.
    pOptions->SetInactiveFade(0.75);
    pOptions->SetInstanceFade(0.5);
    pOptions->SetBackgroundColor(CColor(255, 255, 255, 255));
    struct Case
    {
        EComponentColorMode mode;
        CColor expected;
    };
    const Case cases[] = {{kCCNormal, CColor(255, 0, 0, 255)},
                          {kCCActive, CColor(255, 0, 0, 255)},
                          {kCCInactive, CColor(255, 63, 63, 255)},
                          {kCCSibling, CColor(255, 127, 127, 255)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        View().PushComponentColorMode(c.mode);
        View().SetColor(CColor(255, 0, 0, 255));
        EXPECT_EQ(View().GetColor(), c.expected);
        // Item-buffer identities are never faded.
        View().SetDrawMode(kDrawItemBuffer);
        View().SetColor(CColor(255, 0, 0, 255));
        EXPECT_EQ(View().GetColor(), CColor(255, 0, 0, 255));
        // One view serves all the cases, so the draw mode goes back before the next one expects
        // fading.
        View().SetDrawMode(kDrawNormal);
        View().PopComponentColorMode();
    }
}

TEST_F(EditContextTest, HiddenPartsHideTheirElementsButNotTheirInstances)
{
    CUndoSuspend suspend(true);
    CFace* pFace = scene.m_boxFaces[0];
    struct Case
    {
        EComponentColorMode mode;
        bool bInactiveHidden, bInstanceHidden;
        bool bFaceHidden;
    };
    // Each option acts on one mode only: the inactive one on kCCInactive, the instance one on
    // kCCSibling. The cases also pair each of these modes with just the other option switched on,
    // to show that it has no effect there.
    const Case cases[] = {
        {kCCNormal, true, true, false},    {kCCActive, true, true, false},  {kCCInactive, true, false, true},
        {kCCInactive, false, true, false}, {kCCSibling, false, true, true}, {kCCSibling, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << c.bInactiveHidden << c.bInstanceHidden);
        pOptions->SetInactiveHidden(c.bInactiveHidden);
        pOptions->SetInstanceHidden(c.bInstanceHidden);
        View().PushComponentColorMode(c.mode);
        EXPECT_EQ(View().IsHiddenByComponentContext(pFace), c.bFaceHidden);
        EXPECT_EQ(View().IsHiddenByComponentContext(nullptr), c.bFaceHidden);
        EXPECT_FALSE(View().IsHiddenByComponentContext(scene.m_pInstance));
        View().PopComponentColorMode();
    }
}

TEST_F(EditContextTest, WithoutFadingInstancesLeaveTheContextAlone)
{
    pOptions->SetComponentFading(false);
    Edit();
    View().BeginComponentContext(scene.m_pModel);
    View().PushInstance(scene.m_pInstance);
    EXPECT_EQ(View().GetInstancePathDepth(), 0);
    EXPECT_EQ(View().GetComponentColorMode(), kCCInactive);
    // Its push entered nothing, so this pop must remove nothing either; otherwise it would take
    // away the mode BeginComponentContext set.
    View().PopInstance();
    EXPECT_EQ(View().GetComponentColorMode(), kCCInactive);
    // Nothing to mark either.
    EXPECT_EQ(Printed([&] { View().DrawComponentEditContext(); }), "");
    View().EndComponentContext();
}

TEST_F(EditContextTest, InstanceLayerEntersTheEditedPath)
{
    Edit();
    View().SetSelectionDisplayMode(1);
    // No context is begun by hand here: the push itself walks the edited path, one instance deep,
    // and changes the display mode from 1 to 3 until the pop restores it. Push and pop get the
    // same flag.
    View().PushInstanceLayer(false);
    EXPECT_EQ(View().GetSelectionDisplayMode(), 3);
    EXPECT_EQ(View().GetInstancePathDepth(), 1);
    EXPECT_EQ(View().GetComponentColorMode(), kCCActive);
    EXPECT_NE(View().GetCurrentLayer(), nullptr);
    View().PopInstanceLayer(false);
    EXPECT_EQ(View().GetSelectionDisplayMode(), 1);
    EXPECT_EQ(View().GetInstancePathDepth(), 0);
    EXPECT_EQ(View().GetComponentColorMode(), kCCNormal);
    EXPECT_EQ(View().GetCurrentLayer(), nullptr);

    // Skipping the path leaves the walk outside the edited component.
    View().PushInstanceLayer(true);
    EXPECT_EQ(View().GetComponentColorMode(), kCCInactive);
    EXPECT_EQ(View().GetInstancePathDepth(), 0);
    View().PopInstanceLayer(true);
}

TEST_F(EditContextTest, MisuseIsReportedAndTheWalkGoesOn)
{
    Edit();
    // The edit markers expect the frame to have begun the context of the edited component.
    EXPECT_EQ(Printed([&] { View().DrawComponentEditContext(); }),
              "baseapp/sketchview:2160: failed assertion `ccMode == kCCInactive'\n");
    // Pushing the mode by hand meets the condition that the markers check, so this time they print
    // nothing.
    View().PushComponentColorMode(kCCInactive);
    EXPECT_EQ(Printed([&] { View().DrawComponentEditContext(); }), "");
    View().PopComponentColorMode();

    // A context begun while an instance is still entered.
    View().BeginComponentContext(scene.m_pModel);
    View().PushInstance(scene.m_pInstance);
    EXPECT_EQ(Printed([&] { View().BeginComponentContext(scene.m_pModel); }),
              "baseapp/sketchview:1567: failed assertion `m_ccPath.GetDepth() == 0'\n");
    // That this reports as well shows the nested begin did not clear the path: the instance is
    // still on it.
    EXPECT_EQ(Printed([&] { View().EndComponentContext(); }),
              "baseapp/sketchview:1578: failed assertion `m_ccPath.GetDepth() == 0'\n");
    View().PopInstance();
    View().EndComponentContext();
    EXPECT_EQ(View().GetInstancePathDepth(), 0);
    // Popping an empty stack leaves it empty.
    View().PopComponentColorMode();
    EXPECT_EQ(View().GetComponentColorMode(), kCCNormal);
}

TEST_F(EditContextTest, AFrameLeavesNoContextBehind)
{
    KV_REQUIRE_BOX_SCENE(scene);
    Edit();
    // Balanced: the frame reports no misuse of the context.
    const std::string printed = Printed([&] { View().Refresh(0, true); });
    // Only the view's own prefix is searched for, so other output during the frame does not fail
    // the test.
    EXPECT_EQ(printed.find("baseapp/sketchview"), std::string::npos) << printed;
    EXPECT_EQ(View().GetComponentColorMode(), kCCNormal);
    EXPECT_EQ(View().GetInstancePathDepth(), 0);
}

} // namespace

namespace
{

// Editing the cube: its edit box is drawn, in its own colours.
TEST_F(EditContextTest, EditedInstanceIsMarked)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const CColor boxFront(64, 64, 64, 255);
    auto marks = [&] { return scene.view.CountPixels([&](CColor c) { return c == boxFront; }); };
    View().Refresh(0, true);
    // With nothing edited the colour is absent, so the pixels counted after Edit come from what
    // editing adds to the frame.
    EXPECT_EQ(marks(), 0);
    Edit();
    View().Refresh(0, true);
    EXPECT_GT(marks(), 0);
    EXPECT_EQ(View().GetComponentColorMode(), kCCNormal);
}

} // namespace
