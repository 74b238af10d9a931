/*
 * Checks what a face decides about its appearance before anything is drawn: the material and
 * colour of each side, its alpha, whether it is visible or blocks picking, and the colour it
 * exports. Most tests set the shared options and view, change the face's own flags or material,
 * and then query the face, so each table row has to set the state it depends on. The remaining
 * tests cover picking distances, the line where two faces' planes meet, and the projection of a
 * point to texture coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/ray3d.h"
#include "model/draw/facedisplay.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "tests/support/face_helpers.h"
#include "viewapi/igeometryexportsink.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

constexpr CColor kRed(255, 0, 0, 255);
constexpr CColor kGreen(0, 255, 0, 255);
constexpr CColor kBlue(0, 0, 255, 255);
constexpr CColor kWhite(255, 255, 255, 255);
constexpr CColor kBlack(0, 0, 0, 255);

class FaceDisplay : public kvtest::FaceViewTest
{
};

TEST_F(FaceDisplay, SideMaterialsAndColours)
{
    CFace* pFace = Square(0, 0, 1);
    CMaterial* pRed = Material(kRed);
    CMaterial* pPushed = Material(kGreen);
    CMaterial* pLayerBlue = Material(kBlue);
    CLayer* pWalls = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"Walls");
    pWalls->SetColor(kBlue);
    // Read back from the layer's material after SetColor, so the expected value is whatever the
    // layer really shows.
    const CColor wallColour = pWalls->GetMaterial()->GetDisplayColor();
    static_cast<void>(pLayerBlue);
    pFace->SetMaterial(pRed);

    struct Case
    {
        const char* name;
        int renderMode;
        bool bByLayer;
        bool bPushLayer;
        bool bPushMaterial;
        bool bFront;
        int source;
        CColor colour;
    };
    // Without colour by layer, a face's own material wins over a pushed one, a pushed one over the
    // options' colour. Render mode 5 skips both materials, and colour by layer takes the pushed
    // layer or, without one, the default layer.
    const Case cases[] = {
        {"own front", 2, false, false, false, true, kSideMaterialOwn, kRed},
        {"back without material: options' back colour", 2, false, false, false, false, kSideMaterialInherited,
         CColor(128, 128, 200, 255)},
        {"back takes the pushed material", 2, false, false, true, false, kSideMaterialInherited, kGreen},
        {"front keeps its own over the pushed one", 2, false, false, true, true, kSideMaterialOwn, kRed},
        {"render mode 5: options' front colour", 5, false, false, true, true, kSideMaterialNone,
         CColor(225, 225, 200, 255)},
        {"render mode 5: options' back colour", 5, false, false, false, false, kSideMaterialNone,
         CColor(128, 128, 200, 255)},
        {"by layer: the default layer's", 2, true, false, false, true, kSideMaterialLayer, CColor()},
        {"by layer: the pushed layer on both sides", 2, true, true, false, true, kSideMaterialLayer,
         wallColour},
        {"by layer, back", 2, true, true, false, false, kSideMaterialLayer, wallColour},
    };
    for (const Case& c : cases)
    {
        options.SetRenderMode(c.renderMode);
        options.SetDisplayColorByLayer(c.bByLayer);
        // The stacks outlive a loop pass, so they are emptied or a push from an earlier row would
        // decide this one.
        view.state.layers.clear();
        view.state.materials.clear();
        if (c.bPushLayer)
            view.PushLayer(pWalls);
        if (c.bPushMaterial)
            view.PushMaterial(pPushed);
        // Starts at -1 so that a call which leaves the source unset is noticed.
        int source = -1;
        CMaterial* pMaterial = pFace->GetSideMaterial(&view, c.bFront, &source);
        EXPECT_EQ(source, c.source) << c.name;
        if (c.bByLayer)
        {
            CLayer* pExpected =
                c.bPushLayer ? pWalls : m_pModel->GetRootComponent()->GetLayerManager()->GetDefaultLayer();
            EXPECT_EQ(pMaterial, pExpected->GetMaterial()) << c.name;
            continue;
        }
        EXPECT_EQ(pFace->GetSideColor(&view, c.bFront), c.colour) << c.name;
    }
}

TEST_F(FaceDisplay, AlphaOfModelAndMaterialTransparency)
{
    CFace* pFace = Square(0, 0, 1);
    CMaterial* pOpaque = Material(kRed);
    CMaterial* pGlass = Material(kRed, 0.5);
    struct Case
    {
        const char* name;
        CMaterial* pMaterial;
        bool bModel;
        bool bMaterial;
        int alpha;
        int drawingAlpha;
    };
    // The factors multiply and the result is cut to a whole number: 255 * 0.5 gives 127, and glass
    // under model transparency gives 255 * 0.25 = 63.75, so 63. Model transparency brings in the
    // material's own transparency even when that option is off.
    const Case cases[] = {
        {"opaque, nothing on", pOpaque, false, false, 255, 255},
        {"opaque under model transparency", pOpaque, true, false, 127, 127},
        {"glass under model transparency", pGlass, true, false, 63, 63},
        {"glass shown transparent", pGlass, false, true, 127, 127},
        {"glass shown opaque", pGlass, false, false, 255, 255},
        {"no material under model transparency", nullptr, true, true, 127, 127},
    };
    for (const Case& c : cases)
    {
        pFace->SetMaterial(c.pMaterial);
        options.SetModelTransparency(c.bModel);
        options.SetMaterialTransparency(c.bMaterial);
        // At 0.5 the options' amount equals the fixed half used outside the drawing loop, so both
        // alpha columns agree here; the check after the loop tells them apart.
        options.SetModelTransparencyAlpha(0.5);
        EXPECT_EQ(pFace->GetSideColor(&view, true).GetAlpha(), c.alpha) << c.name;
        EXPECT_EQ(pFace->GetSideColor(&view, true, true).GetAlpha(), c.drawingAlpha) << c.name;
        EXPECT_EQ(pFace->UsesTransparency(&view, true), c.bModel || (c.bMaterial && c.pMaterial == pGlass))
            << c.name;
    }
    // The drawing loop takes the options' amount: 0.8 of 255.
    options.SetModelTransparency(true);
    options.SetModelTransparencyAlpha(0.8);
    pFace->SetMaterial(pOpaque);
    EXPECT_EQ(pFace->GetSideColor(&view, true, true).GetAlpha(), 204);
    // Without the drawing argument the 0.8 is ignored and half of 255 is used.
    EXPECT_EQ(pFace->GetSideColor(&view, true).GetAlpha(), 127);
}

TEST_F(FaceDisplay, HiddenLineAndSelectedColoursFollowTheBackground)
{
    CFace* pFace = Square(0, 0, 1);
    pFace->SetMaterial(Material(kRed));
    options.SetBackgroundColor(CColor(10, 20, 30, 255));
    struct Case
    {
        const char* name;
        int mode;
        bool bHidden;
        bool bSelected;
        CColor viewBackground;
        CColor colour;
    };
    // Two backgrounds are involved: the fill comes from the options' background, while the grey of
    // a hidden face depends on the view's, 64 on black and 192 on white. In shaded mode the hidden
    // flag does not change the colour.
    const Case cases[] = {
        {"hidden line: the background", 1, false, false, kWhite, CColor(10, 20, 30, 255)},
        {"hidden line, hidden face on black", 1, true, false, kBlack, CColor(64, 64, 64, 255)},
        {"hidden line, hidden face on white", 1, true, false, kWhite, CColor(192, 192, 192, 255)},
        {"wireframe, selected", 0, false, true, kWhite, CColor(10, 20, 30, 255)},
        {"wireframe, unselected: the material", 0, false, false, kWhite, kRed},
        {"shaded: the material", 2, true, false, kBlack, kRed},
    };
    for (const Case& c : cases)
    {
        options.SetRenderMode(c.mode);
        pFace->SetHidden(c.bHidden);
        pFace->SetSelectedFlag(c.bSelected);
        view.answers.backgroundColor = c.viewBackground;
        EXPECT_EQ(pFace->GetSideColor(&view, true), c.colour) << c.name;
    }
}

TEST_F(FaceDisplay, VisibilityInWireframeNeedsSelection)
{
    CFace* pFace = Square(0, 0, 1);
    options.SetRenderMode(0);
    EXPECT_FALSE(pFace->IsVisible(&view));
    pFace->SetSelectedFlag(true);
    EXPECT_TRUE(pFace->IsVisible(&view));
    options.SetRenderMode(2);
    pFace->SetSelectedFlag(false);
    EXPECT_TRUE(pFace->IsVisible(&view));
    pFace->SetHidden(true);
    EXPECT_FALSE(pFace->IsVisible(&view));

    // Blocking picks is off unless switched on, and never under model transparency.
    pFace->SetHidden(false);
    // Relies on the switch being off, which is why it is turned off again at the end. The checks
    // in between are EXPECTs, so a failure does not skip that reset.
    EXPECT_FALSE(pFace->BlocksPicking(&view));
    SetFacesBlockPicking(true);
    EXPECT_TRUE(pFace->BlocksPicking(&view));
    options.SetModelTransparency(true);
    EXPECT_FALSE(pFace->BlocksPicking(&view));
    SetFacesBlockPicking(false);
}

// A sink whose answers a test sets through its public fields. A default-constructed override
// colour means that there is no override.
class ColourSink : public IGeometryExportSink
{
public:
    bool WantsFaces() override { return true; }
    void AddFaceMesh(std::vector<CPoint3d>&, int, std::vector<short>&, CColor*, CLayer*) override {}
    CMaterial* GetInheritedMaterial() override { return pInherited; }
    CColor GetColorOverride() override { return override; }
    CColor GetDefaultColor() override { return CColor(1, 2, 3, 255); }

    CMaterial* pInherited = nullptr;
    // The word override is special only after a member function's declarator, so it is a valid
    // field name.
    CColor override;
};

TEST_F(FaceDisplay, ExportColourFromOwnInheritedOrOverride)
{
    CFace* pFace = Square(0, 0, 1);
    ColourSink sink;
    // Nothing is set yet, so the sink's default colour comes out. The steps below climb the order
    // of precedence: inherited material, the face's own material, then the override.
    EXPECT_EQ(pFace->GetColor(&sink), CColor(1, 2, 3, 255));
    sink.pInherited = Material(kGreen);
    EXPECT_EQ(pFace->GetExportMaterial(&sink), sink.pInherited);
    EXPECT_EQ(pFace->GetColor(&sink), kGreen);
    pFace->SetMaterial(Material(kRed, 0.5));
    // The alpha carries the material's transparency: 255 * 0.5 cut to 127.
    EXPECT_EQ(pFace->GetColor(&sink), CColor(255, 0, 0, 127));
    sink.override = kBlue;
    EXPECT_EQ(pFace->GetColor(&sink), kBlue);
}

TEST_F(FaceDisplay, PickedDistancesAndPlaneIntersections)
{
    CFace* pFace = Square(0, 0, 2);
    // The ray runs straight down at x = 1, y = -3. Distances are measured from its origin to the
    // picked point, not from its line, hence the 16 for the height of 4.
    const CRay3d ray(CPoint3d(1, -3, 4), CUnitVector3d(0, 0, -1));
    CEdge* pBottom = E({0, 0, 0}, {2, 0, 0});
    EXPECT_DOUBLE_EQ(pFace->DistanceToPicked(ray, V({0, 0, 0})), std::sqrt(1.0 + 9.0 + 16.0));
    // The closest point of the edge to the ray's line is (1, 0, 0).
    EXPECT_DOUBLE_EQ(pFace->DistanceToPicked(ray, pBottom), 5.0);

    CFace* pWall = Face({{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, CPlane(1, 0, 0, -0.0));
    CRay3d line;
    ASSERT_TRUE(pFace->IntersectPlanes(pWall, line));
    // The planes z = 0 and x = 0 meet in the y axis. The line may run either way and start
    // anywhere on it, so the sign and the origin's y are left open.
    EXPECT_NEAR(std::fabs(line.GetDirection().m_y), 1.0, 1e-12);
    EXPECT_NEAR(line.GetOrigin().m_x, 0.0, 1e-12);
    EXPECT_NEAR(line.GetOrigin().m_z, 0.0, 1e-12);
    CFace* pHigher = Square(5, 5, 1, 3);
    // Two planes of constant z are parallel and have no common line.
    EXPECT_FALSE(pFace->IntersectPlanes(pHigher, line));
}

TEST(TextureProjection, RowsThenTheTwoDimensionalTransformation)
{
    TextureProjection projection;
    const double u[4] = {1, 2, 3, 4};
    const double v[4] = {0, 0, 2, -1};
    std::copy(u, u + 4, projection.u);
    std::copy(v, v + 4, projection.v);
    CPoint3d uvq;
    ProjectToTextureUV(CPoint3d(1, 1, 1), projection, uvq);
    // u is 1 + 2 + 3 + 4 = 10 and v is 2 - 1 = 1, the fourth number of each row being added as it
    // is; q starts as 1.
    EXPECT_TRUE(uvq.IsEqual(CPoint3d(10, 1, 1), 1e-12));
    // Swapping u and v and doubling q.
    const double swap[9] = {0, 1, 0, 1, 0, 0, 0, 0, 2};
    projection.transform = CMatrix3x3(swap);
    // The matrix is used only with this flag set. (10, 1, 1) becomes (1, 10, 2), and u and v are
    // not divided by q.
    projection.bTransform = true;
    ProjectToTextureUV(CPoint3d(1, 1, 1), projection, uvq);
    EXPECT_TRUE(uvq.IsEqual(CPoint3d(1, 10, 2), 1e-12));
}

} // namespace
