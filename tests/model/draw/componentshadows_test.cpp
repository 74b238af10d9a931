#include <gtest/gtest.h>

#include <string>

#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "tests/support/component_helpers.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

class ComponentShadows : public kvtest::ComponentViewTest
{
};

TEST_F(ComponentShadows, ClosedSolidTable)
{
    struct Case
    {
        const char* name;
        int setup; // 0 single face, 1 cube, 2 cube with glass, 3 cube across layers
        int solidState;
    };
    const Case cases[] = {
        {"a single face", 0, 1},
        {"an opaque cube on one layer", 1, 2},
        {"a cube with one glass face", 2, 1},
        {"faces across an edge on different layers", 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CComponentDefinition* pDefinition = Definition(u"Solid");
        if (c.setup == 0)
        {
            FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        }
        else
        {
            std::vector<CFace*> faces = BoxIn(pDefinition, P(0, 0, 0), P(1, 1, 1));
            CUndoSuspend suspend(true);
            if (c.setup == 2)
                faces[1]->SetMaterial(Material(CColor(200, 220, 255, 255), 0.6));
            if (c.setup == 3)
                faces[1]->SetLayer(Root()->GetLayerManager()->AddLayer(u"Roof"));
        }
        pDefinition->ClassifySolid();
        EXPECT_EQ(pDefinition->GetSolidState(), c.solidState);
        pDefinition->SetSolidState(0, false);
        EXPECT_EQ(pDefinition->GetSolidState(), 0);
    }
}

TEST_F(ComponentShadows, ActiveSectionPlaneOnTheViewDisablesTheShortcut)
{
    CComponentDefinition* pDefinition = Definition(u"Cube");
    BoxIn(pDefinition, P(0, 0, 0), P(1, 1, 1));
    CShadowDrawContext context;
    context.m_lightDirection = CUnitVector3d(0, 0, -1);
    context.m_bDrawFaceShadows = true;
    context.m_bDrawGroundShadows = true;
    pDefinition->DrawShadows(&view, context);
    EXPECT_EQ(pDefinition->GetSolidState(), 2);

    pDefinition->SetSolidState(0, false);
    CSectionPlane plane(CPlane(P(0, 0, 0.5), CUnitVector3d(0, 0, 1)));
    CActiveSectionPlaneStack stack;
    stack.Push(&plane, false);
    view.answers.pSectionPlaneStack = &stack;
    pDefinition->DrawShadows(&view, context);
    view.answers.pSectionPlaneStack = nullptr;
    // Not even classified: the shortcut was off for the pass.
    EXPECT_EQ(pDefinition->GetSolidState(), 0);
}

// The component's shadow pass classifies the faces of smooth surfaces across the light's terminator,
// and "Fix Smooth Edge Popping" is what it passes on: on, each class 2 the pass gives becomes 1, and
// nothing else changes.
TEST_F(ComponentShadows, TheSmoothEdgePoppingSwitchTurnsTheSmoothClassTwoIntoOne)
{
    // A roof of two slopes over a smooth ridge, seen from above and from below: the edges' pass marks
    // the ridge 2 where it is a profile against the light on the side of the eye.
    CEdge* pRidge = E({0, 0, 1}, {0, 2, 1});
    pRidge->SetSoftAndSmooth(true, true);
    CFace* slopes[2] = {
        Face({{0, 0, 1}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}}, CPlane(P(2, 0, 0), CUnitVector3d(0.5, 0, 1))),
        Face({{0, 0, 1}, {0, 2, 1}, {-2, 2, 0}, {-2, 0, 0}}, CPlane(P(-2, 0, 0), CUnitVector3d(-0.5, 0, 1)))};
    Root()->GetVertexNormals()->Calculate(Root());
    ASSERT_TRUE(slopes[0]->HasSmoothShading());
    const int saved = g_bShadowFixSmoothEdgePopping;
    int classTwos = 0;
    for (const CUnitVector3d& light : {CUnitVector3d(1, 0, -0.3), CUnitVector3d(-1, 0, -0.3),
                                       CUnitVector3d(1, 0, 0.3), CUnitVector3d(-1, 0, 0.3)})
        for (const double look : {-1.0, 1.0})
        {
            CShadowDrawContext context;
            context.m_lightDirection = light;
            context.m_bDrawFaceShadows = true;
            context.m_bPerspective = false;
            context.m_eyeRay = CRay3d(P(0, 1, -10 * look), CUnitVector3d(0, 0, look));
            int codes[2][2];
            for (int on = 0; on < 2; ++on)
            {
                g_bShadowFixSmoothEdgePopping = on;
                Root()->DrawShadows(&view, context);
                for (int i = 0; i < 2; ++i)
                    codes[on][i] = slopes[i]->GetShadowCode();
            }
            for (int i = 0; i < 2; ++i)
            {
                SCOPED_TRACE(std::to_string(light.m_x) + " " + std::to_string(light.m_z) + " slope " +
                             std::to_string(i));
                EXPECT_NE(codes[0][i], 1);
                EXPECT_EQ(codes[1][i], codes[0][i] == 2 ? 1 : codes[0][i]);
                classTwos += codes[0][i] == 2 ? 1 : 0;
            }
        }
    g_bShadowFixSmoothEdgePopping = saved;
    EXPECT_GT(classTwos, 0) << "no smooth face was classified";
}

} // namespace
