/*
 * Checks component drawing in two ways: through a view that logs its calls, and through a 96 by 96
 * GL pbuffer whose pixels are read back. A test builds geometry, sets rendering options and the
 * answers the view gives to the drawing code, draws, then checks. The log and the pixels carry
 * over from one draw to the next, so a test that draws again clears the log or begins a new frame
 * unless it builds on the earlier draw.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "geometry/geomfilter.h"
#include "model/components/sectionplane.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/relationship.h"
#include "model/topology/curve.h"
#include "tests/support/component_helpers.h"
#include "tests/support/glstate_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

// A filter that passes nothing.
struct RejectAll : public CGeomFilterSelectAll
{
    bool TestBoundingBox(const CBoundingBox3d&) const override { return false; }
    bool TestBoundingBox(const CBoundingBox3d&, bool& whole) const override { return whole = false; }
    IGeomFilter* Clone() const override { return new RejectAll; }
};

// Fixture for the logged draws. Its counters read the whole log, so calls from an earlier draw are
// included until ClearLog is called.
class ComponentDraw : public kvtest::ComponentViewTest
{
public:
    // Faces drawn: each face fills through a polygon or triangles.
    int FilledPrimitives() const
    {
        int count = 0;
        // Counts Begin calls, not faces: a face filled in several batches would add more than one.
        // An exact count therefore suits simple quads; elsewhere the tests ask for more than zero.
        for (const kvtest::ViewCall& call : view.log.CallsOf("Begin"))
            if (call.args == "GL_POLYGON" || call.args == "GL_TRIANGLES")
                ++count;
        return count;
    }
    int Lines() const { return view.Count("DrawLine"); }

    // A push without its pop during a draw leaves one of these stacks non-empty. Call it after the
    // test has popped its own filter, because the filter depth must be zero.
    void ExpectBalanced()
    {
        EXPECT_EQ(view.TransformDepth(), 0);
        EXPECT_EQ(view.FilterDepth(), 0);
        EXPECT_TRUE(view.state.layers.empty());
        EXPECT_TRUE(view.state.materials.empty());
        EXPECT_TRUE(view.state.polygonOffsets.empty());
        EXPECT_TRUE(view.state.sectionPlanes.empty());
        EXPECT_TRUE(view.state.instancePath.IsEmpty());
    }
};

// Draws the same definition with the filter and then without it, so the zero counts come from the
// filter and not from an empty definition.
TEST_F(ComponentDraw, OutsideTheFilterNothingIsDrawnNotEvenSectionPlanes)
{
    CComponentDefinition* pDefinition = Definition(u"Box");
    FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    {
        CUndoSuspend suspend(true);
        pDefinition->AddElement(new CSectionPlane(CPlane(P(0, 0, 0.5), CUnitVector3d(0, 0, 1))));
    }
    view.PushGeomFilter(new RejectAll);
    pDefinition->Draw(&view);
    EXPECT_EQ(FilledPrimitives(), 0);
    EXPECT_EQ(Lines(), 0);
    // Faces and section planes each push an offset when they draw, so zero shows that neither
    // stage was reached.
    EXPECT_EQ(view.Count("PushPolygonOffset"), 0);
    view.PopGeomFilter();
    view.ClearLog();
    pDefinition->Draw(&view);
    EXPECT_GT(FilledPrimitives(), 0);
    // The faces' offset, behind the edges drawn on them, and the section planes'.
    EXPECT_EQ(view.Count("PushPolygonOffset"), 2);
    ExpectBalanced();
}

// One quad goes through the five cases. Its edges are drawn in each of them, because the hidden
// flag and the layer are set on the face and not on the edges.
TEST_F(ComponentDraw, RenderModeHiddenAndLayerTable)
{
    CComponentDefinition* pDefinition = Definition(u"Plate");
    CFace* pFace = FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CLayer* pLayer = nullptr;
    {
        CUndoSuspend suspend(true);
        pLayer = Root()->GetLayerManager()->AddLayer(u"Walls");
    }
    struct Case
    {
        const char* name;
        int renderMode;
        bool bFaceHidden;
        bool bDrawHidden;
        bool bOnHiddenLayer;
        bool bFaceDrawn;
        bool bEdgesDrawn;
    };
    // Showing hidden elements brings back a face with its own hidden flag, but not one on a hidden
    // layer: the last case has bDrawHidden set and still expects no fill.
    const Case cases[] = {
        {"shaded", 2, false, false, false, true, true},
        {"wireframe", 0, false, false, false, false, true},
        {"hidden face", 2, true, false, false, false, true},
        {"hidden face shown", 2, true, true, false, true, true},
        {"face on a hidden layer", 2, false, true, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        options.SetEdgeDisplayMode(1);
        options.SetRenderMode(c.renderMode);
        options.SetDrawHidden(c.bDrawHidden);
        pFace->SetHidden(c.bFaceHidden);
        {
            CUndoSuspend suspend(true);
            pFace->SetLayer(c.bOnHiddenLayer ? pLayer : nullptr);
            pLayer->SetHidden(c.bOnHiddenLayer);
        }
        view.ClearLog();
        pDefinition->Draw(&view);
        EXPECT_EQ(FilledPrimitives() > 0, c.bFaceDrawn);
        EXPECT_EQ(Lines() > 0, c.bEdgesDrawn);
        ExpectBalanced();
    }
}

// The face has no layer of its own. Drawing starts at the root so that the definition is reached
// through the instance, which supplies the layer.
TEST_F(ComponentDraw, DefaultLayerElementsTakeTheInstancesLayer)
{
    CComponentDefinition* pDefinition = Definition(u"Door");
    FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CComponentInstance* pInstance = Place(pDefinition, Root());
    CLayer* pLayer = nullptr;
    {
        CUndoSuspend suspend(true);
        pLayer = Root()->GetLayerManager()->AddLayer(u"Doors");
        pInstance->SetLayer(pLayer);
    }
    Root()->Draw(&view);
    EXPECT_EQ(FilledPrimitives(), 1);
    EXPECT_EQ(view.Count("PushLayer"), 1);
    {
        CUndoSuspend suspend(true);
        pLayer->SetHidden(true);
    }
    // The instance itself sits on the hidden layer: it is not drawn at all.
    view.ClearLog();
    Root()->Draw(&view);
    EXPECT_EQ(FilledPrimitives(), 0);
    ExpectBalanced();
}

// Each pass must fill exactly one of the two faces: the green one in passes 0 and 1, the blue one
// in pass 2. Pass 0 therefore leaves the translucent face out too.
TEST_F(ComponentDraw, TranslucentFaceOnlyInTheTranslucentPass)
{
    CComponentDefinition* pDefinition = Definition(u"Panes");
    CFace* pClear = FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CFace* pSolid = FaceIn(pDefinition, {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}});
    {
        CUndoSuspend suspend(true);
        pClear->SetMaterial(Material(CColor(0, 0, 255, 255), 0.5));
        pSolid->SetMaterial(Material(CColor(0, 255, 0, 255)));
    }
    options.SetMaterialTransparency(true);
    for (int pass : {0, 1, 2})
    {
        SCOPED_TRACE(pass);
        view.answers.frameTransparencyPass = pass;
        view.ClearLog();
        pDefinition->Draw(&view);
        EXPECT_EQ(FilledPrimitives(), 1);
        // The search text stops before the alpha, so the blue matches whatever alpha it is logged
        // with.
        const bool bTranslucentDrawn = view.Log().find("rgba(0, 0, 255") != std::string::npos;
        EXPECT_EQ(bTranslucentDrawn, pass == 2);
        ExpectBalanced();
    }
}

// The stencil-shadow pass is the view's frame's, read through the view: the rendering options hold
// none. The darkened pass draws no section planes, the lit pass no edges (the darkened pass drew
// them), and outside the passes everything is drawn.
TEST_F(ComponentDraw, EachShadowPassDrawsWhatTheViewsFrameSays)
{
    CComponentDefinition* pDefinition = Definition(u"Box");
    FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    {
        CUndoSuspend suspend(true);
        pDefinition->AddElement(new CSectionPlane(CPlane(P(0, 0, 0.5), CUnitVector3d(0, 0, 1))));
    }
    options.SetEdgeDisplayMode(1);
    struct Case
    {
        const char* name;
        int shadowPass;
        bool bEdges;
        bool bSectionPlanes;
    };
    // Pass 0 comes back after the lit pass to show that skipping the edges was not remembered.
    // Faces are filled in each case; edges and section planes come and go.
    const Case cases[] = {
        {"no pass", 0, true, true},
        {"darkened", 1, true, false},
        {"lit", 2, false, true},
        {"no pass after the lit one", 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        view.answers.frameShadowPass = c.shadowPass;
        view.ClearLog();
        pDefinition->Draw(&view);
        EXPECT_GT(FilledPrimitives(), 0);
        EXPECT_EQ(Lines() > 0, c.bEdges);
        // The faces' offset behind their edges, and the section planes'.
        EXPECT_EQ(view.Count("PushPolygonOffset"), c.bSectionPlanes ? 2 : 1);
        ExpectBalanced();
    }
}

// In item buffer mode a colour stands for a turn in the definition's order. A curve is drawn whole
// at its first edge's turn, yet its other edges still use up theirs, so elements after it keep
// their numbers.
TEST_F(ComponentDraw, ItemBufferCurveTakesItsFirstEdgesTurn)
{
    CComponentDefinition* pDefinition = Definition(u"Arc");
    std::vector<CEdge*> edges;
    auto* pCurve = new CCurve;
    {
        CUndoSuspend suspend(true);
        pDefinition->AddElement(new CEdge(new CVertex(P(0, -1, 0)), new CVertex(P(0, -2, 0)), false));
        std::vector<CVertex*> vertices;
        for (int i = 0; i < 6; ++i)
            vertices.push_back(new CVertex(P(i, i * i * 0.1, 0)));
        for (int i = 0; i < 5; ++i)
        {
            edges.push_back(new CEdge(vertices[i], vertices[i + 1], false));
            edges.back()->SetCurve(pCurve);
            pDefinition->AddElement(edges.back());
        }
        pCurve->SetFirstEdge(edges.front());
        pCurve->SetLastEdge(edges.back());
        pDefinition->AddElement(new CEdge(new CVertex(P(9, -1, 0)), new CVertex(P(9, -2, 0)), false));
    }
    view.answers.drawMode = kDrawItemBuffer;
    view.answers.nextItemColor = 1;
    pDefinition->DrawItemBuffer(&view);
    // Seven turns: the loose edge 1, the curve's five (drawn in the first, 2), the loose edge 7.
    const std::vector<kvtest::ViewCall> colors = view.log.CallsOf("SetColor");
    ASSERT_EQ(colors.size(), 3u);
    // Seven colours are asked for but three are set: turns 3 to 6 belong to curve edges already
    // drawn in turn 2.
    EXPECT_EQ(view.Count("GetNextItemBufferColor"), 7);
    EXPECT_EQ(Lines(), 7);
    // Puts the turn number in the low bits under a full top byte, so turn 7 becomes 0xFF000007,
    // and formats it with the shared helper for a direct text comparison.
    auto identity = [](unsigned n)
    {
        CColor color;
        color.SetRGBA(n | 0xFF000000u);
        return kvtest::FormatColor(color);
    };
    EXPECT_EQ(colors[0].args, identity(1));
    EXPECT_EQ(colors[1].args, identity(2));
    EXPECT_EQ(colors[2].args, identity(7));
    // The curve's five lines follow its one colour.
    const std::string log = view.Commands({"SetColor", "DrawLine"});
    const size_t second = log.find("SetColor", log.find("SetColor") + 1);
    const size_t third = log.find("SetColor", second + 1);
    int linesBetween = 0;
    for (size_t at = log.find("DrawLine", second); at != std::string::npos && at < third;
         at = log.find("DrawLine", at + 1))
        ++linesBetween;
    EXPECT_EQ(linesBetween, 5);
    view.answers.drawMode = kDrawNormal;
    ExpectBalanced();
    // The curve was not added to the definition, so the test deletes it. Each edge is detached
    // first, or it would be left pointing at freed memory.
    CUndoSuspend suspend(true);
    for (CEdge* pEdge : edges)
        pEdge->SetCurve(nullptr);
    delete pCurve;
}

} // namespace

namespace
{

constexpr CColor kWhiteBackground(255, 255, 255, 255);

// The same scenes drawn into a real pbuffer, each pixel checked where the camera puts the geometry.
class ComponentPixels : public kvtest::ComponentViewTest
{
public:
    ComponentPixels() : gl(96, 96) {}

    // Gives the same eye, target and up to the GL camera and to the view definition, so that
    // elements turned by the view match the camera that renders them. The options are passed by
    // pointer, so changes made after this call still take effect.
    void Look(const P& eye, const P& target, const CVector3d& up = CVector3d(0, 1, 0))
    {
        gl.SetCamera(eye, target, up, 60.0);
        glDefinition.SetViewportSize(gl.Width(), gl.Height());
        glDefinition.SetEyeTargetUp(eye, target, up);
        gl.answers.pViewDefinition = &glDefinition;
        gl.answers.pModel = m_pModel;
        gl.answers.pRenderingOptions = &options;
    }
    // Projects a model point with the current camera and reads the pixel there, dropping the
    // fraction: 47.9 reads column 47. The pixel shows whatever ended up in front at that position.
    // A failed projection is reported but does not stop the test.
    CColor At(const P& model)
    {
        CPoint3d screen;
        EXPECT_TRUE(gl.ModelToScreen(model, &screen));
        return gl.ReadPixel(static_cast<int>(screen.m_x), static_cast<int>(screen.m_y));
    }

    kvtest::GLTestView gl;
    CViewDefinition glDefinition;
};

TEST_F(ComponentPixels, WallWithAWindowShowsThroughTheWindow)
{
    KV_REQUIRE_GL(gl);
    Look(P(5, 5, 20), P(5, 5, 0));
    options.SetEdgeDisplayMode(0);
    CFace* pWall = Square(0, 0, 10);
    {
        CUndoSuspend suspend(true);
        pWall->SetMaterial(Material(CColor(0, 160, 0, 255)));
    }
    CComponentDefinition* pWindow = Definition(u"Window");
    {
        CUndoSuspend suspend(true);
        // The window is an outline of four edges with no face, so nothing of its own covers the
        // background in the hole. The modulo joins corner 3 back to corner 0.
        std::vector<CVertex*> corners;
        for (const P& p : {P(0, 0, 0), P(2, 0, 0), P(2, 3, 0), P(0, 3, 0)})
            corners.push_back(new CVertex(p));
        for (int i = 0; i < 4; ++i)
            pWindow->AddElement(new CEdge(corners[i], corners[(i + 1) % 4], false));
        pWindow->GetBehavior()->SetCutOpening(true);
    }
    // Placed at (4, 3), the 2 by 3 outline covers x from 4 to 6 and y from 3 to 6. Its centre (5,
    // 4.5) is sampled as the hole and (5, 7) as wall just above it.
    CComponentInstance* pInstance = Place(pWindow, Root(), Move(4, 3, 0));
    {
        CUndoSuspend suspend(true);
        auto* pGlue = new CRelationship;
        pGlue->SetDriving(pWall);
        pGlue->SetDriven(pInstance);
        Root()->GetRelationships()->AddRelationship(pGlue);
    }
    gl.BeginFrame(kWhiteBackground);
    Root()->Draw(&gl);
    // Inside the window's outline the background shows; around it the wall.
    EXPECT_EQ(At(P(5, 4.5, 0)), kWhiteBackground);
    EXPECT_NE(At(P(2, 2, 0)), kWhiteBackground);
    EXPECT_NE(At(P(8, 8, 0)), kWhiteBackground);
    EXPECT_NE(At(P(5, 7, 0)), kWhiteBackground);
    // Hidden, the window cuts nothing.
    pInstance->SetHidden(true);
    gl.BeginFrame(kWhiteBackground);
    Root()->Draw(&gl);
    EXPECT_NE(At(P(5, 4.5, 0)), kWhiteBackground);
}

// The camera looks at the middle of the 4 by 2 image. Image and wall lie in the same plane, so
// depth alone would not put the image on top.
TEST_F(ComponentPixels, ImageGluedOverAFaceShowsAboveIt)
{
    KV_REQUIRE_GL(gl);
    Look(P(2, 1, 12), P(2, 1, 0));
    options.SetEdgeDisplayMode(0);
    CFace* pWall = Square(-4, -4, 12);
    {
        CUndoSuspend suspend(true);
        pWall->SetMaterial(Material(CColor(0, 0, 200, 255)));
    }
    CImage* pImage = Image(4, 2);
    {
        CUndoSuspend suspend(true);
        auto* pGlue = new CRelationship;
        pGlue->SetDriving(pWall);
        pGlue->SetDriven(pImage);
        Root()->GetRelationships()->AddRelationship(pGlue);
    }
    gl.BeginFrame(kWhiteBackground);
    Root()->Draw(&gl);
    const CColor inside = At(P(2, 1, 0));
    // Channels are compared with each other because shading may change the exact values. The
    // wall's material has no red, so a mainly red pixel belongs to the image.
    EXPECT_GT(inside.GetRed(), inside.GetBlue()) << kvtest::FormatColor(inside);
    const CColor outside = At(P(6, 6, 0));
    EXPECT_GT(outside.GetBlue(), outside.GetRed()) << kvtest::FormatColor(outside);
}

TEST_F(ComponentPixels, FaceCameraInstanceTurnsToTheEye)
{
    KV_REQUIRE_GL(gl);
    // A board in the x-z plane; the camera looks along -x, so unturned the board is edge-on.
    CComponentDefinition* pBoard = Definition(u"Board");
    // The board is 2 wide about the z axis. Turned to an eye on the x axis it spans y from -1 to
    // 1, so (0, 0.6, 1) lies on it and (0, 1.5, 1) beside it.
    CFace* pFace = FaceIn(pBoard, {{-1, 0, 0}, {1, 0, 0}, {1, 0, 2}, {-1, 0, 2}}, CPlane(0, -1, 0, 0));
    {
        CUndoSuspend suspend(true);
        pFace->SetMaterial(Material(CColor(200, 0, 0, 255)));
        pFace->SetBackMaterial(Material(CColor(200, 0, 0, 255)));
    }
    {
        CUndoSuspend suspend(true);
        pBoard->GetBehavior()->SetAlwaysFaceCamera(true);
    }
    Place(pBoard, Root());
    options.SetEdgeDisplayMode(0);
    Look(P(10, 0, 1), P(0, 0, 1), CVector3d(0, 0, 1));
    gl.BeginFrame(kWhiteBackground);
    Root()->Draw(&gl);
    // Beside the board's axis, where an edge-on board leaves the background.
    EXPECT_NE(At(P(0, 0.6, 1)), kWhiteBackground);
    EXPECT_EQ(At(P(0, 1.5, 1)), kWhiteBackground);

    {
        CUndoSuspend suspend(true);
        pBoard->GetBehavior()->SetAlwaysFaceCamera(false);
    }
    gl.BeginFrame(kWhiteBackground);
    Root()->Draw(&gl);
    EXPECT_EQ(At(P(0, 0.6, 1)), kWhiteBackground);
}

TEST_F(ComponentPixels, TranslucentCubeBlendsWithWhatIsBehind)
{
    KV_REQUIRE_GL(gl);
    Look(P(0.5, 0.5, 8), P(0.5, 0.5, 0));
    options.SetEdgeDisplayMode(0);
    options.SetMaterialTransparency(true);
    CComponentDefinition* pCube = Definition(u"Glass");
    std::vector<CFace*> faces = BoxIn(pCube, P(0, 0, 0), P(1, 1, 1));
    CMaterial* pGlass = Material(CColor(0, 0, 255, 255), 0.5);
    {
        CUndoSuspend suspend(true);
        for (CFace* pFace : faces)
        {
            pFace->SetMaterial(pGlass);
            pFace->SetBackMaterial(pGlass);
        }
    }
    Place(pCube, Root());
    // One frame serves both passes: the translucent pass blends over what the opaque pass left, so
    // the frame is not begun again between them.
    gl.BeginFrame(kWhiteBackground);
    gl.answers.frameTransparencyPass = 1;
    Root()->DrawWithNprEdges(&gl);
    // The opaque pass leaves the glass out.
    EXPECT_EQ(At(P(0.5, 0.5, 1)), kWhiteBackground);
    gl.answers.frameTransparencyPass = 2;
    Root()->DrawWithNprEdges(&gl);
    const CColor through = At(P(0.5, 0.5, 1));
    // Neither the background nor the glass's own colour: the two mixed.
    EXPECT_NE(through, kWhiteBackground);
    // The glass has no red, so red here comes from the white behind it; more blue than red shows
    // the glass's tint.
    EXPECT_GT(through.GetRed(), 0) << kvtest::FormatColor(through);
    EXPECT_GT(through.GetBlue(), through.GetRed()) << kvtest::FormatColor(through);
    // Blending has to be off again, or whatever is drawn after this pass would be blended too.
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

// The scene mixes a translucent selected face, a hidden instance shown through the draw-hidden
// option, and an image, so that one draw goes through several kinds of state change.
TEST_F(ComponentPixels, EveryPassLeavesTheGLStateAsItFoundIt)
{
    KV_REQUIRE_GL(gl);
    Look(P(0.5, 0.5, 8), P(0.5, 0.5, 0));
    options.SetMaterialTransparency(true);
    CComponentDefinition* pCube = Definition(u"Mixed");
    std::vector<CFace*> faces = BoxIn(pCube, P(0, 0, 0), P(1, 1, 1));
    {
        CUndoSuspend suspend(true);
        faces[1]->SetMaterial(Material(CColor(0, 0, 255, 255), 0.5));
        faces[1]->SetSelectedFlag(true);
    }
    CComponentInstance* pInstance = Place(pCube, Root(), Move(2, 0, 0));
    pInstance->SetHidden(true);
    options.SetDrawHidden(true);
    CImage* pImage = Image(2, 2, Move(-3, 0, 0));
    (void)pImage;
    gl.BeginFrame(kWhiteBackground);
    // Captured after BeginFrame so that the frame's own setup is not taken for a change. The
    // passes share this snapshot, so state left behind by one is not accepted as the next one's
    // start.
    const std::string before = kvtest::CaptureGLState();
    struct Pass
    {
        const char* name;
        int transparencyPass;
        int drawMode;
    };
    for (const Pass& pass : {Pass{"opaque", 1, kDrawNormal}, Pass{"translucent", 2, kDrawNormal},
                             Pass{"plain", 0, kDrawNormal}, Pass{"item buffer", 0, kDrawItemBuffer}})
    {
        SCOPED_TRACE(pass.name);
        gl.answers.frameTransparencyPass = pass.transparencyPass;
        gl.answers.drawMode = pass.drawMode;
        gl.answers.nextItemColor = pass.drawMode == kDrawItemBuffer ? 1 : 0;
        Root()->DrawWithNprEdges(&gl);
        CShadowDrawContext shadows;
        shadows.m_lightDirection = CUnitVector3d(0.2, 0.3, -1);
        shadows.m_bDrawGroundShadows = true;
        Root()->DrawShadows(&gl, shadows);
        EXPECT_EQ(kvtest::CaptureGLState(), before);
        EXPECT_EQ(gl.TransformDepth(), 0);
        EXPECT_TRUE(gl.state.polygonOffsets.empty());
        EXPECT_TRUE(gl.state.instancePath.IsEmpty());
    }
    gl.answers.drawMode = kDrawNormal;
}

} // namespace
