/*
 * Draws faces into views and checks both the calls the view receives and the GL state left behind.
 * The first fixture uses a view that logs its calls as text, which suits questions of primitive
 * type, order and colour; the second renders into a 64 x 64 picture and reads pixels back.
 * Options, face flags and the view's answers are set before a draw, and the drawing has to follow
 * them. The log grows from draw to draw, so tests clear it wherever an earlier count would disturb
 * the next one.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "model/activesectionplanestack.h"
#include "model/dib.h"
#include "model/facedisplay.h"
#include "model/relationship.h"
#include "model/sectionplane.h"
#include "model/texture.h"
#include "tests/model/face_helpers.h"
#include "tests/model/gltesting.h"
#include "tests/support/glstate_helpers.h"
#include "tests/support/gltestview_helpers.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

constexpr CColor kWhite(255, 255, 255, 255);
constexpr CColor kRed(255, 0, 0, 255);
constexpr CColor kGreen(0, 255, 0, 255);
constexpr CColor kYellow(255, 255, 0, 255);

class FaceDraw : public kvtest::FaceViewTest
{
protected:
    // Gives the primitive type of each logged Begin in call order, so one comparison with a list
    // checks both how many primitives were opened and of what kind.
    std::vector<std::string> BeginArgs() const
    {
        std::vector<std::string> args;
        for (const kvtest::ViewCall& call : view.log.CallsOf("Begin"))
            args.push_back(call.args);
        return args;
    }

    // The base colour is red while the texture is grey, so the colour passed to SetGLMaterial
    // tells whether the texture was used: white with it, red without it.
    CMaterial* Textured()
    {
        CMaterial* pMaterial = Material(kRed);
        auto* pDib = new CDib;
        // 4 x 4 pixels of 3 bytes are 48 bytes. A row takes 12, a multiple of four, so rows need
        // no padding.
        std::vector<unsigned char> pixels(4 * 4 * 3, 90);
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        CUndoSuspend suspend(true);
        pMaterial->SetTexture(new CTexture(u"wall.png", pDib, 2.0, 2.0));
        return pMaterial;
    }

    // As a member of the derived fixture it exists before the test body runs and is destroyed
    // before the base fixture's members are.
    kvtest::GLScope gl;
};

TEST_F(FaceDraw, ConvexQuadIsOnePolygonHolesAndGluedFacesGoThroughTheTessellator)
{
    KV_REQUIRE_GL(gl);
    CFace* pQuad = Square(0, 0, 1);
    // Convexity is the precondition of the single polygon below; without it the next expectation
    // would test another path.
    ASSERT_TRUE(pQuad->GetOuterLoop()->IsConvex());
    pQuad->Draw(&view);
    EXPECT_EQ(BeginArgs(), std::vector<std::string>{"GL_POLYGON"});
    EXPECT_EQ(view.Commands({"Vertex"}),
              "Vertex(0, 0, 0)\nVertex(1, 0, 0)\nVertex(1, 1, 0)\nVertex(0, 1, 0)");

    // A square with a square hole: eight triangles around the hole.
    CFace* pHoled = Square(10, 0, 3);
    // The hole runs clockwise seen from +z, against the counter-clockwise outer square.
    Hole(pHoled, {{11, 1, 0}, {11, 2, 0}, {12, 2, 0}, {12, 1, 0}});
    view.ClearLog();
    pHoled->Draw(&view);
    for (const std::string& args : BeginArgs())
        EXPECT_EQ(args, "GL_TRIANGLES");
    // Eight corners and one hole give 8 + 2 - 2 = 8 triangles, and separate triangles send three
    // vertices each: 8 * 3 = 24. Strips or fans would send fewer.
    EXPECT_EQ(view.Count("Vertex"), 24);
    for (const kvtest::ViewCall& call : view.log.CallsOf("Vertex"))
        EXPECT_NE(call.args, "Vertex(11.5, 1.5, 0)");

    // The same convex quad with something glued to it: openings may cut it, so it is tessellated.
    CFace* pGlued = Square(20, 0, 1);
    CFace* pThing = Square(20.25, 0.25, 0.5, 0.5);
    auto* pGlue = new CRelationship;
    // The face under test is the driving side, the one that the other is glued to.
    pGlue->SetDriving(pGlued);
    pGlue->SetDriven(pThing);
    m_pModel->GetRootComponent()->GetRelationships()->AddRelationship(pGlue);
    view.ClearLog();
    pGlued->Draw(&view);
    EXPECT_EQ(BeginArgs(), std::vector<std::string>{"GL_TRIANGLES"});
    // Two triangles of three vertices cover the whole quad: the glued square changes the path
    // taken but cuts nothing out here.
    EXPECT_EQ(view.Count("Vertex"), 6);
}

TEST_F(FaceDraw, FacesInAnActiveSectionPlaneOrHiddenAreNotDrawnUnlessRecorded)
{
    KV_REQUIRE_GL(gl);
    CFace* pFace = Square(0, 0, 1);
    // These coefficients describe z = 0, the plane the square lies in, with the normal turned the
    // other way.
    CSectionPlane plane(CPlane(0, 0, -1, 0));
    CActiveSectionPlaneStack stack;
    stack.Push(&plane, false);
    view.answers.pSectionPlaneStack = &stack;
    pFace->Draw(&view);
    EXPECT_EQ(view.Count("Begin"), 0);
    // The view still points at the stack, which is now empty, so the next draw is held back by the
    // hidden flag alone.
    stack.Pop(false);

    pFace->SetHidden(true);
    view.ClearLog();
    pFace->Draw(&view);
    EXPECT_EQ(view.Count("Begin"), 0);
    // A display list being recorded keeps everything, visible now or not.
    view.state.currentDisplayList = 7;
    // The log is not cleared first: the draw before it added no Begin, so the single one counted
    // here belongs to this call.
    pFace->Draw(&view);
    EXPECT_EQ(view.Count("Begin"), 1);
    view.state.currentDisplayList = 0;

    // The view's level of detail may leave faces out.
    pFace->SetHidden(false);
    view.answers.levelOfDetail = LOD_EDGES;
    view.ClearLog();
    pFace->Draw(&view);
    EXPECT_EQ(view.Count("Begin"), 0);
}

TEST_F(FaceDraw, SelectedFaceIsDrawnAgainDottedInTheHighlightColour)
{
    KV_REQUIRE_GL(gl);
    CFace* pFace = Square(0, 0, 1);
    pFace->SetMaterial(Material(kRed));
    pFace->SetSelectedFlag(true);
    options.SetHighlightColor(kGreen);
    pFace->Draw(&view);
    EXPECT_EQ(BeginArgs(), (std::vector<std::string>{"GL_POLYGON", "GL_POLYGON"}));
    // Commands gives the calls in the order they were logged, whatever the order of the names
    // asked for. The lit pass in the material comes first; the highlight then pushes a polygon
    // offset, turns lighting off, sets its colour and pops the offset again.
    EXPECT_EQ(
        view.Commands({"SetGLMaterial", "PushPolygonOffset", "SetLighting", "SetColor", "PopPolygonOffset"}),
        "SetLighting(true)\nSetGLMaterial(0, rgba(255, 0, 0, 255), GL_FRONT, 0)\n"
        "PushPolygonOffset(true, 0, 0)\nSetLighting(false)\nSetColor(rgba(0, 255, 0, 255))\n"
        "PopPolygonOffset()");
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));

    // Rows 0, 8, 16, 24 are 0x11, rows 4, 12, 20, 28 are 0x44, the rest empty.
    const unsigned char* pStipple = GetSelectionStipple();
    // 32 rows of 4 bytes. Row 8 gives 8 % 8 = 0 and so 0x11, row 12 gives 4 and so 0x44, row 9
    // gives 1 and so nothing. Eight rows with 8 dots each make 64 dots in 1024 pixels, one in
    // sixteen.
    for (int row = 0; row < 32; ++row)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pStipple[row * 4 + k], row % 8 == 0 ? 0x11 : row % 8 == 4 ? 0x44 : 0x00) << row;
}

TEST_F(FaceDraw, TexturesOnlyInShadedModesWithTexturesOn)
{
    KV_REQUIRE_GL(gl);
    CFace* pFace = Square(0, 0, 1);
    pFace->SetMaterial(Textured());
    struct Case
    {
        const char* name;
        int mode;
        bool bTexture;
        unsigned lod;
        const char* material;
    };
    // The face and its material stay the same throughout, so the options and the level of detail
    // alone decide the colour. In the last case not even the material's red is used.
    const Case cases[] = {
        {"shaded, textures on", 2, true, LOD_FULL, "SetGLMaterial(0, rgba(255, 255, 255, 255), GL_FRONT, 0)"},
        {"texture off: its colour", 2, false, LOD_FULL,
         "SetGLMaterial(0, rgba(255, 0, 0, 255), GL_FRONT, 0)"},
        {"level of detail without textures", 2, true, LOD_LOWEST,
         "SetGLMaterial(0, rgba(255, 0, 0, 255), GL_FRONT, 0)"},
        {"render mode 5: the options' front colour", 5, true, LOD_FULL,
         "SetGLMaterial(0, rgba(225, 225, 200, 255), GL_FRONT, 0)"},
    };
    for (const Case& c : cases)
    {
        options.SetRenderMode(c.mode);
        options.SetTexture(c.bTexture);
        view.answers.levelOfDetail = c.lod;
        view.ClearLog();
        // Captured anew for each case, so that a state leaked by one case is not reported against
        // the next.
        const std::string before = kvtest::CaptureGLState();
        pFace->Draw(&view);
        EXPECT_EQ(view.Commands({"SetGLMaterial"}), c.material) << c.name;
        EXPECT_EQ(kvtest::CaptureGLState(), before) << c.name;
    }
}

TEST_F(FaceDraw, EverySideStateIsUndone)
{
    KV_REQUIRE_GL(gl);
    CFace* pFace = Square(0, 0, 1);
    CMaterial* pClear = Material(kRed, 1.0);
    struct Case
    {
        const char* name;
        bool bHidden;
        CMaterial* pMaterial;
        int sort;
        bool bModelTransparency;
        bool bSelected;
    };
    // The fourth case switches several states on together, so undoing one must not bring back or
    // lose another.
    const Case cases[] = {
        {"hidden face shown stippled", true, nullptr, 0, false, false},
        {"clear parts: alpha test", false, pClear, 0, false, false},
        {"sorted transparency: depth writes off", false, nullptr, 2, true, false},
        {"all of them, selected", true, pClear, 2, true, true},
        {"textured and selected", false, Textured(), 0, false, true},
    };
    for (const Case& c : cases)
    {
        // Without this the hidden cases would draw nothing, and comparing the state would then
        // prove nothing. The count of Begin below guards against the same thing.
        options.SetDrawHidden(true);
        options.SetTransparencySort(c.sort);
        options.SetModelTransparency(c.bModelTransparency);
        pFace->SetHidden(c.bHidden);
        pFace->SetMaterial(c.pMaterial);
        pFace->SetSelectedFlag(c.bSelected);
        view.ClearLog();
        const std::string before = kvtest::CaptureGLState();
        pFace->Draw(&view);
        EXPECT_EQ(kvtest::CaptureGLState(), before) << c.name;
        EXPECT_GE(view.Count("Begin"), 1) << c.name;
        // The highlight pushes an offset, so an entry left here would mean a push without its pop.
        EXPECT_TRUE(view.state.polygonOffsets.empty()) << c.name;
    }
}

// A 64 x 64 view looking down -z from 32 units with a 90 degree field of view: z = 0 shows 64 x 64
// units, one unit a pixel; (x, y, 0) lands at window (32 + x, 32 - y), y counted from the top.
class FaceDrawPixels : public kvtest::FaceViewTest
{
protected:
    FaceDrawPixels() : glView(64, 64)
    {
        // At a distance of 32, half the visible height is 32 * tan(45 degrees) = 32 units, which
        // is where the scale of one unit a pixel comes from.
        glView.SetCamera(CPoint3d(0, 0, 32), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 90.0);
    }
    void SetUp() override
    {
        // The base runs first because the model pointer is copied below. The options are passed by
        // address, so tests can still change them later.
        kvtest::FaceViewTest::SetUp();
        glView.answers.pRenderingOptions = &options;
        glView.answers.pModel = m_pModel;
    }

    kvtest::GLTestView glView;
};

TEST_F(FaceDrawPixels, CoverageMatchesTheProjectedOutlineAndTheHoleStaysOpen)
{
    KV_REQUIRE_GL(glView);
    // Wireframe shows only selected faces, unlit in the background colour of the options.
    options.SetRenderMode(0);
    options.SetBackgroundColor(kRed);
    options.SetHighlightColor(kYellow);
    // The square is off centre in y, so an upside-down picture would show: its rows would be
    // 24..43 instead of 20..39.
    CFace* pFace = Square(-10, -8, 20);
    Hole(pFace, {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}});
    pFace->SetSelectedFlag(true);
    glView.BeginFrame(kWhite);
    // Taken after BeginFrame, so that what the frame itself sets up is not held against Draw.
    const std::string before = kvtest::CaptureGLState();
    pFace->Draw(&glView);
    glView.End();
    EXPECT_EQ(kvtest::CaptureGLState(), before);

    int left = 0, top = 0, right = 0, bottom = 0;
    // The box bounds the pixels that differ from white, and its limits are inclusive: x = 10 maps
    // to 42, so the last column is 41.
    ASSERT_TRUE(glView.InkBox(kWhite, left, top, right, bottom));
    // x -10..10 covers columns 22..41, y -8..12 rows 20..39.
    EXPECT_EQ(left, 22);
    EXPECT_EQ(right, 41);
    EXPECT_EQ(top, 20);
    EXPECT_EQ(bottom, 39);
    // The hole, x and y -2..2, covers columns and rows 30..33.
    EXPECT_EQ(glView.ReadPixel(30, 30), kWhite);
    EXPECT_EQ(glView.ReadPixel(33, 33), kWhite);
    // This pixel lies just past the hole's corner. Its window row is 63 - 34 = 29, an empty
    // stipple row, so no dot hides the red.
    EXPECT_EQ(glView.ReadPixel(34, 34), kRed);

    // The highlight's dots: window row 63 - r holds stipple row r; 0x11 sets columns 3 and 7 of each
    // byte, 0x44 columns 1 and 5.
    EXPECT_EQ(glView.ReadPixel(27, 63 - 32), kYellow); // stipple row 0
    // Window row 32 repeats stipple row 0. Column 27 is 24 + 3, a set bit of 0x11, while column 26
    // is bit 2 of the same byte and stays red.
    EXPECT_EQ(glView.ReadPixel(26, 63 - 32), kRed);
    EXPECT_EQ(glView.ReadPixel(25, 63 - 36), kYellow); // stipple row 4
    EXPECT_EQ(glView.ReadPixel(27, 63 - 36), kRed);
    EXPECT_EQ(glView.ReadPixel(27, 63 - 34), kRed); // an empty row
}

TEST_F(FaceDrawPixels, SoftwareSectionClippingDrawsOnlyTheKeptPart)
{
    KV_REQUIRE_GL(glView);
    options.SetRenderMode(0);
    options.SetBackgroundColor(kRed);
    CFace* pFace = Square(-10, -10, 20);
    pFace->SetSelectedFlag(true);
    // The highlight pass uses the same red, so the dots do not matter to the ink box.
    options.SetHighlightColor(kRed);
    // Keeps x > 0.
    CSectionPlane plane(CPlane(1, 0, 0, 0));
    CActiveSectionPlaneStack stack;
    stack.Push(&plane, false);
    glView.answers.pSectionPlaneStack = &stack;
    // The switch is global, so its old value is kept and put back before the first ASSERT, which
    // would leave the test body on failure and skip the restoring.
    const bool bWasSoftware = IsSoftwareSectionClipping();
    SetSoftwareSectionClipping(true);
    glView.BeginFrame(kWhite);
    pFace->Draw(&glView);
    glView.End();
    SetSoftwareSectionClipping(bWasSoftware);
    stack.Pop(false);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(glView.InkBox(kWhite, left, top, right, bottom));
    // Columns start at x = 0 instead of 22, where the whole square would begin. The rows keep the
    // full height from y = 10 down to y = -10.
    EXPECT_EQ(left, 32);
    EXPECT_EQ(right, 41);
    EXPECT_EQ(top, 22);
    EXPECT_EQ(bottom, 41);
}

} // namespace
