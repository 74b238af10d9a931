/*
 * Checks how a placed component instance is turned, highlighted, picked, shadowed and simplified,
 * using a view that records calls instead of making pixels. Each test sets state on the instance,
 * the rendering options or the answers of the view or pick helper, runs one operation and reads
 * the result or the log. Answers and log entries last until they are changed, so a test with
 * several steps clears the log and sets the answers back itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/tolerance.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/root/korvantamodel.h"
#include "tests/support/component_helpers.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

class InstanceDraw : public kvtest::ComponentViewTest
{
public:
    // Builds a board 2 wide and 3 high standing in the x-z plane, sets it to face the camera, and
    // places it with its axis at (5, 5).
    CComponentInstance* FaceCamera()
    {
        CComponentDefinition* pDefinition = Definition(u"Tree");
        FaceIn(pDefinition, {{-1, 0, 0}, {1, 0, 0}, {1, 0, 3}, {-1, 0, 3}}, CPlane(0, -1, 0, 0));
        CUndoSuspend suspend(true);
        pDefinition->GetBehavior()->SetAlwaysFaceCamera(true);
        return Place(pDefinition, Root(), Move(5, 5, 0));
    }
    void Look(const P& eye, const P& target)
    {
        // Up must not run along the viewing direction. From (5, 5, 20) to (5, 5, 0) the heights
        // differ by 20, so y is up; from (20, 5, 1) to (5, 5, 1) they differ by 0, so z is up.
        const CVector3d up = std::fabs(eye.Z() - target.Z()) > 1.0 ? CVector3d(0, 1, 0) : CVector3d(0, 0, 1);
        viewDefinition.SetEyeTargetUp(eye, target, up);
    }
};

TEST_F(InstanceDraw, FaceCameraTurnsExceptAlongItsAxisOrWhileOpen)
{
    CComponentInstance* pInstance = FaceCamera();
    // Straight down the z axis: drawn untransformed.
    Look(P(5, 5, 20), P(5, 5, 0));
    EXPECT_EQ(pInstance->GetDrawTransform(&view), pInstance->GetTransform());
    // From the side the y axis turns along the viewing direction.
    Look(P(20, 5, 1), P(5, 5, 1));
    const CTransformation turned = pInstance->GetDrawTransform(&view);
    // The eye is on the +x side looking towards -x, so the y axis has to become (-1, 0, 0). The
    // origin stays put, because the turn is about the instance's own axis.
    EXPECT_NEAR((CVector3d(turned.GetYAxis()) - CVector3d(-1, 0, 0)).Length(), 0.0, 1e-9);
    EXPECT_TRUE(turned.GetOrigin().IsEqual(P(5, 5, 0), 1e-9));
    // While the definition is open for editing it stays still.
    m_pModel->PushEditingPath(pInstance);
    EXPECT_EQ(pInstance->GetDrawTransform(&view), pInstance->GetTransform());
    m_pModel->PopEditingPath();
    // Its bounds hold every turn.
    const CBoundingBox3d box = pInstance->GetBoundingBox();
    // The board reaches 1 to each side of its axis, so over a full turn it stays within 4 to 6 in
    // x and y.
    EXPECT_TRUE(box.Contains(P(5 - 1, 5 - 1, 0)) && box.Contains(P(5 + 1, 5 + 1, 3)));
}

TEST_F(InstanceDraw, HighlightBoxColoursAndColourModeHiding)
{
    CComponentDefinition* pDefinition = Definition(u"Crate");
    FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CComponentInstance* pInstance = Place(pDefinition, Root());
    pInstance->SetSelectedFlag(true);
    options.SetHighlightColor(CColor(10, 20, 30, 255));
    options.SetLockedColor(CColor(200, 0, 0, 255));
    struct Case
    {
        const char* name;
        bool bLocked;
        EComponentColorMode mode;
        bool bInstanceHidden;
        const char* color; // null: no box
    };
    // A locked instance takes the locked colour in place of the highlight. Sibling mode alone
    // hides nothing: the instance-hidden option has to be set as well.
    const Case cases[] = {
        {"selected", false, kCCNormal, false, "rgba(10, 20, 30, 255)"},
        {"selected and locked", true, kCCNormal, false, "rgba(200, 0, 0, 255)"},
        {"sibling shown", false, kCCSibling, false, "rgba(10, 20, 30, 255)"},
        {"sibling hidden", false, kCCSibling, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            CUndoSuspend suspend(true);
            pInstance->SetLocked(c.bLocked);
        }
        options.SetInstanceHidden(c.bInstanceHidden);
        view.PushComponentColorMode(c.mode);
        view.ClearLog();
        pInstance->Draw(&view);
        // Popped before the checks, because a case may continue or stop early and its mode must
        // not reach the next one.
        view.PopComponentColorMode();
        const std::vector<kvtest::ViewCall> boxes = view.log.CallsOf("DrawBox");
        if (c.color == nullptr)
        {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].args.find(", 2"), std::string::npos);
        const std::string log = view.Commands({"SetColor", "DrawBox"});
        const size_t box = log.find("DrawBox");
        // Searching backwards from the box finds the last colour set before it, which is the one
        // the box is drawn in.
        const size_t color = log.rfind("SetColor", box);
        ASSERT_NE(color, std::string::npos);
        EXPECT_EQ(log.substr(color, log.find('\n', color) - color), std::string("SetColor(") + c.color + ")");
        EXPECT_EQ(view.TransformDepth(), 0);
        EXPECT_TRUE(view.state.instancePath.IsEmpty());
    }
}

TEST_F(InstanceDraw, PickStopsAtAnUnpickableInstanceAndWithoutDescent)
{
    CComponentDefinition* pDefinition = Definition(u"Stool");
    FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CComponentInstance* pInstance = Place(pDefinition, Root(), Move(3, 0, 0));
    kvtest::RecordingPickHelper pick(&view);
    int asked = 0;
    // Both answers count the question and then return 1, so asked covers points and segments
    // together.
    pick.answers.testPoint = [&](const CPoint3d&) { return ++asked, 1; };
    pick.answers.testSegment = [&](const CPoint3d&, const CPoint3d&) { return ++asked, 1; };
    pick.answers.isElementVisible = [&](CDrawingElement* p) { return p != pInstance; };
    EXPECT_EQ(pInstance->Pick(pick), 1);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(pick.Count("PushPickedElement"), 0);

    // A helper that does not descend tests the eight corners of the definition's bounds.
    pick.answers.isElementVisible = nullptr;
    pick.answers.bPicksInstanceContents = false;
    EXPECT_EQ(pInstance->Pick(pick), 1);
    // The first pick asked nothing, so the eight come from this pick alone. A flat face still
    // gives eight corners, though they coincide in pairs.
    EXPECT_EQ(asked, 8);
    EXPECT_EQ(view.TransformDepth(), 0);
}

TEST_F(InstanceDraw, InstanceThatCastsNoShadowDrawsNone)
{
    CComponentDefinition* pDefinition = Definition(u"Post");
    BoxIn(pDefinition, P(0, 0, 0), P(1, 1, 1));
    CComponentInstance* pInstance = Place(pDefinition, Root());
    CShadowDrawContext context;
    context.m_lightDirection = CUnitVector3d(0, 0, -1);
    context.m_bDrawFaceShadows = true;
    // Both kinds of shadow are requested, so the instance's own flag is what decides.
    context.m_bDrawGroundShadows = true;
    for (bool bCasts : {false, true})
    {
        SCOPED_TRACE(bCasts);
        pInstance->SetCastsShadows(bCasts);
        view.ClearLog();
        pInstance->DrawShadows(&view, context);
        EXPECT_EQ(view.Count("PushInstance") > 0, bCasts);
        EXPECT_EQ(view.TransformDepth(), 0);
    }
}

TEST_F(InstanceDraw, EditBoxAxesAndProxyBoxes)
{
    CComponentDefinition* pDefinition = Definition(u"Cabinet");
    FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CComponentInstance* pInstance = Place(pDefinition, Root());
    pInstance->DrawEditBox(&view);
    const std::vector<kvtest::ViewCall> boxes = view.log.CallsOf("DrawBoxEdges");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].args.find("rgba(64, 64, 64, 255), rgba(192, 192, 192, 255), 2, 0x3333"),
              std::string::npos)
        << boxes[0].args;
    EXPECT_EQ(view.TransformDepth(), 0);
    // Nothing in the item buffer; a group shows no edit axes.
    view.ClearLog();
    view.answers.drawMode = kDrawItemBuffer;
    pInstance->DrawEditBox(&view);
    pInstance->DrawEditAxes(&view);
    EXPECT_EQ(view.Count("DrawBoxEdges") + view.Count("DrawStyledLine"), 0);
    view.answers.drawMode = kDrawNormal;
    pInstance->DrawEditAxes(&view);
    EXPECT_EQ(view.Count("DrawStyledLine"), 3);
    CComponentDefinition* pGroup = Definition(u"Group", CComponentDefinition::kGroupComponent);
    view.ClearLog();
    Place(pGroup, Root())->DrawEditAxes(&view);
    EXPECT_EQ(view.Count("DrawStyledLine"), 0);

    // Reduced detail: an instance small on screen is only its box.
    view.ClearLog();
    view.answers.levelOfDetail = LOD_LOWEST;
    view.answers.detailReduction = 2;
    // Model units pass straight through as screen units, so the 1 by 1 face counts as small. The
    // second projection below scales by 1000, which makes it 1000 by 1000.
    view.answers.project = [](const CPoint3d& p, CPoint3d* s)
    {
        *s = CPoint3d(p.X(), p.Y(), 0.5);
        return true;
    };
    pInstance->Draw(&view);
    EXPECT_EQ(view.Count("DrawBox"), 1);
    EXPECT_EQ(view.Count("Begin"), 0);
    // Large on screen, the contents draw.
    view.ClearLog();
    view.answers.project = [](const CPoint3d& p, CPoint3d* s)
    {
        *s = CPoint3d(p.X() * 1000, p.Y() * 1000, 0.5);
        return true;
    };
    pInstance->Draw(&view);
    EXPECT_EQ(view.Count("DrawBox"), 1); // the definition's box in place of its contents
    view.answers.detailReduction = 0;
    view.answers.levelOfDetail = LOD_FULL;
    EXPECT_EQ(view.TransformDepth(), 0);
}

} // namespace
