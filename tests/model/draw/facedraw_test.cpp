/*
 * Draws faces and checks what reaches the view, OpenGL and the screen. The FaceDraw tests send a
 * face to a recording view and compare its logged calls, clearing the log between draws because it
 * accumulates; several also compare the GL state before and after, as a draw has to leave it
 * unchanged. The FaceDrawPixels tests render into a 64 x 64 view and read pixels back, which shows
 * clipping, holes and the selection pattern as painted. Both kinds begin by requiring a GL
 * context.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdio>

#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/facedisplay.h"
#include "model/entity/relationship.h"
#include "model/materials/dib.h"
#include "model/materials/texture.h"
#include "model/topology/edgeuse.h"
#include "tests/support/face_helpers.h"
#include "tests/support/glstate_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

constexpr CColor kWhite(255, 255, 255, 255);
constexpr CColor kRed(255, 0, 0, 255);
constexpr CColor kGreen(0, 255, 0, 255);
constexpr CColor kYellow(255, 255, 0, 255);

// The smooth-shading flag is the normal calculator's to set; the test sets it by hand.
struct FlagSetter : CDrawingElement
{
    // Naming the member through the derived class is what allows the address of a protected member
    // to be taken. The pointer's type stays that of the base, so it can be called on a CFace.
    static constexpr void (CDrawingElement::*kSetFlag)(DWORD, bool) = &FlagSetter::SetFlag;
};

// Records the GL normal current at each vertex the face sends.
class NormalRecordingView : public kvtest::RecordingView
{
public:
    // The normal is read before the call is passed on, so normals[i] belongs to the i-th vertex
    // sent.
    void Vertex(const CPoint3d& point) override
    {
        double n[4] = {0, 0, 0, 0};
        glGetDoublev(GL_CURRENT_NORMAL, n);
        normals.emplace_back(n[0], n[1], n[2]);
        kvtest::RecordingView::Vertex(point);
    }
    std::vector<CVector3d> normals;
};

class FaceDraw : public kvtest::FaceViewTest
{
protected:
    // The triangles the face sent, with their total area.
    std::vector<std::array<CPoint3d, 3>> Triangles(double& area) const
    {
        std::vector<std::array<CPoint3d, 3>> triangles;
        std::vector<CPoint3d> points;
        // The points are parsed back from the logged text. Three in a row are taken as one
        // triangle, so the log may hold only GL_TRIANGLES output, which the caller checks through
        // BeginArgs.
        for (const kvtest::ViewCall& call : view.log.CallsOf("Vertex"))
        {
            double x = 0, y = 0, z = 0;
            EXPECT_EQ(std::sscanf(call.args.c_str(), "%lf, %lf, %lf", &x, &y, &z), 3);
            points.emplace_back(x, y, z);
        }
        area = 0.0;
        // Adding 2 to i, instead of subtracting it from the unsigned size, keeps an empty list
        // from wrapping round.
        for (size_t i = 0; i + 2 < points.size(); i += 3)
        {
            triangles.push_back({points[i], points[i + 1], points[i + 2]});
            // Half the length of the cross product is positive for either winding, so triangles
            // that overlap would raise the sum instead of cancelling out.
            area += 0.5 * (points[i + 1] - points[i]).Cross(points[i + 2] - points[i]).Length();
        }
        return triangles;
    }

    std::vector<std::string> BeginArgs() const
    {
        std::vector<std::string> args;
        for (const kvtest::ViewCall& call : view.log.CallsOf("Begin"))
            args.push_back(call.args);
        return args;
    }

    CMaterial* Textured()
    {
        CMaterial* pMaterial = Material(kRed);
        auto* pDib = new CDib;
        // Three bytes a pixel; a row of 4 pixels takes 12 bytes, a multiple of four, so the rows
        // need no padding.
        std::vector<unsigned char> pixels(4 * 4 * 3, 90);
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        // Lives until the function returns, so it covers the SetTexture call.
        CUndoSuspend suspend(true);
        pMaterial->SetTexture(new CTexture(u"wall.png", pDib, 2.0, 2.0));
        return pMaterial;
    }

    kvtest::GLScope gl;
};

// A broken file can leave an edge of a face's loop without its start vertex: the corner, or the loop
// where the face is tessellated, is left out.
TEST_F(FaceDraw, AnEdgeWithoutItsVertexLeavesItsCornerOrLoopOut)
{
    KV_REQUIRE_GL(gl);
    CFace* pQuad = Square(0, 0, 1);
    ASSERT_TRUE(pQuad->GetOuterLoop()->IsConvex());
    // E returns the edge the quad already uses, so taking away its start vertex damages the face
    // itself. The vertex is kept and put back once the draw has been checked.
    CEdge* pBroken = E({1, 0, 0}, {1, 1, 0});
    CVertex* pStart = pBroken->GetStart();
    pBroken->SetStart(nullptr, false);
    pQuad->Draw(&view);
    // The polygon is still sent, with three of its four corners.
    EXPECT_EQ(view.Count("Vertex"), 3);
    pBroken->SetStart(pStart, false);

    // A holed face goes through the tessellator, which leaves such a loop out.
    CFace* pHoled = Square(10, 0, 3);
    Hole(pHoled, {{11, 1, 0}, {11, 2, 0}, {12, 2, 0}, {12, 1, 0}});
    CEdge* pHoleEdge = E({11, 1, 0}, {11, 2, 0});
    CVertex* pHoleStart = pHoleEdge->GetStart();
    pHoleEdge->SetStart(nullptr, false);
    view.ClearLog();
    pHoled->Draw(&view);
    EXPECT_EQ(view.Count("Vertex"), 6) << "the outer square alone, in two triangles";
    pHoleEdge->SetStart(pHoleStart, false);
}

TEST_F(FaceDraw, ConvexQuadIsOnePolygonHolesAndGluedFacesGoThroughTheTessellator)
{
    KV_REQUIRE_GL(gl);
    CFace* pQuad = Square(0, 0, 1);
    ASSERT_TRUE(pQuad->GetOuterLoop()->IsConvex());
    pQuad->Draw(&view);
    EXPECT_EQ(BeginArgs(), std::vector<std::string>{"GL_POLYGON"});
    EXPECT_EQ(view.Commands({"Vertex"}),
              "Vertex(0, 0, 0)\nVertex(1, 0, 0)\nVertex(1, 1, 0)\nVertex(0, 1, 0)");

    // A square with a square hole: eight triangles around the hole.
    CFace* pHoled = Square(10, 0, 3);
    Hole(pHoled, {{11, 1, 0}, {11, 2, 0}, {12, 2, 0}, {12, 1, 0}});
    view.ClearLog();
    pHoled->Draw(&view);
    for (const std::string& args : BeginArgs())
        EXPECT_EQ(args, "GL_TRIANGLES");
    // Eight corners with one hole give 8 + 2 - 2 = 8 triangles of three vertices each.
    EXPECT_EQ(view.Count("Vertex"), 24);
    for (const kvtest::ViewCall& call : view.log.CallsOf("Vertex"))
        EXPECT_NE(call.args, "Vertex(11.5, 1.5, 0)");

    // The same convex quad with something glued to it: openings may cut it, so it is tessellated.
    CFace* pGlued = Square(20, 0, 1);
    CFace* pThing = Square(20.25, 0.25, 0.5, 0.5);
    auto* pGlue = new CRelationship;
    // The face that carries the glued thing is the driving side of the relationship.
    pGlue->SetDriving(pGlued);
    pGlue->SetDriven(pThing);
    m_pModel->GetRootComponent()->GetRelationships()->AddRelationship(pGlue);
    view.ClearLog();
    pGlued->Draw(&view);
    EXPECT_EQ(BeginArgs(), std::vector<std::string>{"GL_TRIANGLES"});
    // The glued face here makes no opening, so the whole quad comes out as two triangles; the
    // relationship alone is enough to rule out the single polygon.
    EXPECT_EQ(view.Count("Vertex"), 6);
}

TEST_F(FaceDraw, GluedWindowCutsItsOpeningWhereTheViewShowsIt)
{
    KV_REQUIRE_GL(gl);
    CFace* pWall = Square(0, 0, 4);
    // Makes an opening from (1, 1) to (2, 2), so one unit of the wall's 16 is missing when the
    // window cuts.
    CComponentInstance* pWindow = GlueWindow(pWall, 1, 1);
    // Inside the opening, or not, by the winding of the triangle around the point.
    auto covers = [](const std::array<CPoint3d, 3>& t, double x, double y)
    {
        auto side = [&](const CPoint3d& a, const CPoint3d& b)
        { return (b.m_x - a.m_x) * (y - a.m_y) - (b.m_y - a.m_y) * (x - a.m_x); };
        // The point is inside when it lies on the same side of all three edges, whichever way the
        // triangle winds. A point exactly on an edge does not count as covered.
        const double s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
        return (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
    };
    struct Case
    {
        const char* name;
        bool bHidden;
        bool bDrawHidden;
        double area;
    };
    const Case cases[] = {
        {"shown", false, false, 15.0},
        // A hidden window shown by "DrawHidden" still cuts; hidden and not shown it does not.
        {"hidden but drawn", true, true, 15.0},
        {"hidden", true, false, 16.0},
    };
    for (const Case& c : cases)
    {
        pWindow->SetHidden(c.bHidden);
        options.SetDrawHidden(c.bDrawHidden);
        view.ClearLog();
        pWall->Draw(&view);
        for (const std::string& args : BeginArgs())
            EXPECT_EQ(args, "GL_TRIANGLES") << c.name;
        double area = 0.0;
        const auto triangles = Triangles(area);
        EXPECT_NEAR(area, c.area, 1e-9) << c.name;
        bool bCovered = false;
        for (const auto& t : triangles)
            bCovered = bCovered || covers(t, 1.5, 1.5);
        // The centre of the opening may be covered only in the row where the full area of 16 is
        // expected.
        EXPECT_EQ(bCovered, c.area == 16.0) << c.name;
    }
}

TEST_F(FaceDraw, SmoothConvexFaceSendsEachCornersNormal)
{
    KV_REQUIRE_GL(gl);
    NormalRecordingView normalView;
    // Gives the second view the same options and model answers as the fixture's view.
    normalView.answers = view.answers;
    CFace* pFace = Square(0, 0, 1);
    // Each corner leans outwards, as the vertex normals of a rounded surface would.
    CVertexNormalCalculator* pNormals = m_pModel->GetRootComponent()->GetVertexNormals();
    std::vector<CVector3d> expected;
    // The corners are visited in loop order, the order in which the vertices are sent, so
    // expected[i] can be compared with normals[i].
    CEdgeUse* pUse = pFace->GetOuterLoop()->GetFirstEdgeUse();
    for (int k = 0; k < 4; ++k, pUse = pUse->GetNext())
    {
        const CPoint3d& p = pUse->GetStart()->GetPosition();
        const CUnitVector3d n(p.m_x - 0.5, p.m_y - 0.5, 2.0);
        // The index is kept on the edge use, not on the vertex, so it applies to this face's
        // corner alone.
        pUse->SetNormalIndex(pNormals->AddNormal(n));
        expected.emplace_back(n.m_x, n.m_y, n.m_z);
    }
    struct Case
    {
        const char* name;
        bool bSmooth;
        int drawMode;
        bool bCorners;
    };
    const Case cases[] = {
        {"smooth", true, kDrawNormal, true},
        {"flat", false, kDrawNormal, false},
        // The instance-layer pass draws flat.
        {"smooth in pass 3", true, 3, false},
    };
    for (const Case& c : cases)
    {
        (pFace->*FlagSetter::kSetFlag)(kFaceSmoothShading, c.bSmooth);
        // Both the flag and the draw mode have to allow smooth shading; if either does not, all
        // corners get the face normal (0, 0, 1).
        normalView.answers.drawMode = c.drawMode;
        normalView.normals.clear();
        normalView.ClearLog();
        pFace->DrawConvexPolygon(&normalView);
        // Has to stop the test on a wrong count, as four entries are indexed below.
        ASSERT_EQ(normalView.normals.size(), 4u) << c.name;
        for (size_t i = 0; i < 4; ++i)
        {
            const CVector3d want = c.bCorners ? expected[i] : CVector3d(0, 0, 1);
            EXPECT_NEAR((normalView.normals[i] - want).Length(), 0.0, 1e-6) << c.name << " corner " << i;
        }
        // The face's own normal is current again for later flat drawing.
        double n[4] = {0, 0, 0, 0};
        glGetDoublev(GL_CURRENT_NORMAL, n);
        // Tells the face normal from a leftover corner normal: a unit vector along (0.5, 0.5, 2)
        // has a z of about 0.94.
        EXPECT_NEAR(n[2], 1.0, 1e-6) << c.name;
    }
}

TEST_F(FaceDraw, FacesInAnActiveSectionPlaneOrHiddenAreNotDrawnUnlessRecorded)
{
    KV_REQUIRE_GL(gl);
    CFace* pFace = Square(0, 0, 1);
    // This is the plane z = 0 in which the face lies, with its normal turned the other way; the
    // face is still left out.
    CSectionPlane plane(CPlane(0, 0, -1, 0));
    CActiveSectionPlaneStack stack;
    stack.Push(&plane, false);
    view.answers.pSectionPlaneStack = &stack;
    pFace->Draw(&view);
    EXPECT_EQ(view.Count("Begin"), 0);
    stack.Pop(false);

    pFace->SetHidden(true);
    view.ClearLog();
    pFace->Draw(&view);
    EXPECT_EQ(view.Count("Begin"), 0);
    // A display list being recorded keeps everything, visible now or not.
    view.state.currentDisplayList = 7;
    pFace->Draw(&view);
    EXPECT_EQ(view.Count("Begin"), 1);
    // Set back to 0 so that the ordinary visibility rules apply again to the draw below.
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
    // The highlight pass is unlit and in a flat colour, drawn between a push and a pop of the
    // polygon offset so that the offset does not reach later drawing.
    EXPECT_EQ(
        view.Commands({"SetGLMaterial", "PushPolygonOffset", "SetLighting", "SetColor", "PopPolygonOffset"}),
        "SetLighting(true)\nSetGLMaterial(0, rgba(255, 0, 0, 255), GL_FRONT, 0)\n"
        "PushPolygonOffset(true, 0, 0)\nSetLighting(false)\nSetColor(rgba(0, 255, 0, 255))\n"
        "PopPolygonOffset()");
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));

    // Rows 0, 8, 16, 24 are 0x11, rows 4, 12, 20, 28 are 0x44, the rest empty.
    const unsigned char* pStipple = GetSelectionStipple();
    // The pattern has 32 rows of 4 bytes, 128 in all, indexed as row * 4 + k. Row 12, for example,
    // has the remainder 4 and row 16 the remainder 0.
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
    // The last column is the complete list of SetGLMaterial calls, so each row also expects
    // exactly one. A textured side is sent white; without the texture the material's own red
    // returns.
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
        // Taken after the options are set and right before the draw, so any difference comes from
        // Draw alone.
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
    // Fully transparent, unlike the half-transparent materials used for alpha values.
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
    const Case cases[] = {
        {"hidden face shown stippled", true, nullptr, 0, false, false},
        {"clear parts: alpha test", false, pClear, 0, false, false},
        {"sorted transparency: depth writes off", false, nullptr, 2, true, false},
        {"all of them, selected", true, pClear, 2, true, true},
        {"textured and selected", false, Textured(), 0, false, true},
    };
    for (const Case& c : cases)
    {
        // Hidden faces have to be drawn here, otherwise the rows with a hidden face would change
        // no state at all.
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
        // Proves that something was drawn; an empty draw would pass the state comparison without
        // testing it.
        EXPECT_GE(view.Count("Begin"), 1) << c.name;
        // Each pushed polygon offset has to be popped again, with or without the selection pass.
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
        glView.SetCamera(CPoint3d(0, 0, 32), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 90.0);
    }
    void SetUp() override
    {
        // The base set-up comes first because the lines after it hand its model and options to
        // glView, the view these tests draw into instead of the recording one.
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
    // The square sits off centre in y on purpose of the row checks: y from -8 to 12 gives rows 20
    // to 39, while an upside-down image would give 24 to 43.
    CFace* pFace = Square(-10, -8, 20);
    Hole(pFace, {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}});
    // Selection does two things here: it makes the face visible in wireframe and adds the dotted
    // highlight pass.
    pFace->SetSelectedFlag(true);
    glView.BeginFrame(kWhite);
    const std::string before = kvtest::CaptureGLState();
    pFace->Draw(&glView);
    glView.End();
    EXPECT_EQ(kvtest::CaptureGLState(), before);

    int left = 0, top = 0, right = 0, bottom = 0;
    // The box encloses whatever is not white, so red fill and yellow dots both count.
    ASSERT_TRUE(glView.InkBox(kWhite, left, top, right, bottom));
    // x -10..10 covers columns 22..41, y -8..12 rows 20..39.
    EXPECT_EQ(left, 22);
    EXPECT_EQ(right, 41);
    EXPECT_EQ(top, 20);
    EXPECT_EQ(bottom, 39);
    // The hole, x and y -2..2, covers columns and rows 30..33.
    EXPECT_EQ(glView.ReadPixel(30, 30), kWhite);
    EXPECT_EQ(glView.ReadPixel(33, 33), kWhite);
    // The first pixel past the hole's corner. Its window row is 63 - 34 = 29, stipple row 29,
    // which is empty, so no dot can replace the red.
    EXPECT_EQ(glView.ReadPixel(34, 34), kRed);

    // The highlight's dots: window row 63 - r holds stipple row r; 0x11 sets columns 3 and 7 of each
    // byte, 0x44 columns 1 and 5.
    EXPECT_EQ(glView.ReadPixel(27, 63 - 32), kYellow); // stipple row 0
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
    // With the highlight in the fill colour, the selection dots cannot be told from the face, and
    // only its outline matters.
    options.SetHighlightColor(kRed);
    // Keeps x > 0.
    CSectionPlane plane(CPlane(1, 0, 0, 0));
    CActiveSectionPlaneStack stack;
    stack.Push(&plane, false);
    glView.answers.pSectionPlaneStack = &stack;
    // The setting is not part of the fixture, so its old value is kept and restored. That happens
    // before the ASSERT below, which would leave the function early on failure.
    const bool bWasSoftware = IsSoftwareSectionClipping();
    SetSoftwareSectionClipping(true);
    glView.BeginFrame(kWhite);
    pFace->Draw(&glView);
    glView.End();
    SetSoftwareSectionClipping(bWasSoftware);
    stack.Pop(false);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(glView.InkBox(kWhite, left, top, right, bottom));
    // Uncut, the face would start at column 22; with x > 0 kept it starts at 32 + 0. The rows stay
    // complete, 22 to 41 for y from 10 down to -10.
    EXPECT_EQ(left, 32);
    EXPECT_EQ(right, 41);
    EXPECT_EQ(top, 22);
    EXPECT_EQ(bottom, 41);
}

TEST_F(FaceDrawPixels, GluedWindowLeavesItsOpeningUnpainted)
{
    KV_REQUIRE_GL(glView);
    options.SetRenderMode(0);
    options.SetBackgroundColor(kRed);
    CFace* pWall = Square(-10, -10, 20);
    // The opening starts at -2 in both directions and is 4 units wide and high.
    GlueWindow(pWall, -2, 4);
    pWall->SetSelectedFlag(true);
    // Painted pixels then read red whether or not a selection dot falls on them.
    options.SetHighlightColor(kRed);
    glView.BeginFrame(kWhite);
    pWall->Draw(&glView);
    glView.End();
    // The opening, x and y -2..2, covers columns and rows 30..33; the wall around it is painted.
    EXPECT_EQ(glView.ReadPixel(30, 30), kWhite);
    EXPECT_EQ(glView.ReadPixel(33, 33), kWhite);
    EXPECT_EQ(glView.ReadPixel(29, 29), kRed);
    EXPECT_EQ(glView.ReadPixel(34, 34), kRed);
}

} // namespace
