#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/undo/undomanager.h"
#include "platform/text/fonts.h"
#include "tests/support/exportsink_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"
#include "tests/support/model_helpers.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// Texts seen by a camera at (0, -10, 0) looking along +y with z up: the screen's right is +x and its up
// +z. A 14-point font shows 14 pixels high, and the recording view makes a pixel 0.01 long.
class TextDrawTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        g_bUndoRecording = false;
        m_definition.SetViewportSize(800, 600);
        m_definition.SetEyeTargetUp(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
        m_view.answers.pViewDefinition = &m_definition;
        m_view.answers.pModel = m_pModel;
        m_pFont =
            m_pModel->m_pFontManager->GetFont(u"DejaVu Sans", false, false, 14, kTextCacheImage, false, 1.0);
    }
    void TearDown() override
    {
        SetActiveView(nullptr);
        for (CText* pText : m_texts)
            pText->Erase();
        ModelTest::TearDown();
    }

    CText* Pushpin(const CPoint3d& attached, const CVector3d& leader)
    {
        return Keep(new CText(CString(u"Note"), kALeaderPushpin, CPointRef(attached), leader, true));
    }
    CText* ViewBased(const CPoint3d& attached, const CVector3d& leader)
    {
        return Keep(new CText(CString(u"Note"), kALeaderView, CPointRef(attached), leader, true));
    }
    CText* Keep(CText* pText)
    {
        pText->SetFont(m_pFont, false);
        m_texts.push_back(pText);
        return pText;
    }

    CViewDefinition m_definition;
    kvtest::RecordingView m_view;
    CKvFont* m_pFont = nullptr;
    std::vector<CText*> m_texts;
};

void ExpectNear(const CPoint3d& actual, const CPoint3d& expected, const std::string& what)
{
    EXPECT_NEAR(actual.m_x, expected.m_x, 1e-9) << what;
    EXPECT_NEAR(actual.m_y, expected.m_y, 1e-9) << what;
    EXPECT_NEAR(actual.m_z, expected.m_z, 1e-9) << what;
}

} // namespace

// The shoulder of a leader runs one text height (14 pixels of 0.01) along the screen towards the side
// the text stands on, and the text's anchor half a height further.
TEST_F(TextDrawTest, LeaderPointsFollowTheLeaderOnScreen)
{
    const CPoint3d attached(0, 0, 0);
    struct Case
    {
        const char* name;
        int leaderType;
        CVector3d leader;
        int side;
        CPoint3d end;
        double shoulder; // signed along +x; 0 without a shoulder
        int alignment;
        int justification;
    } cases[] = {
        {"pushpin to the right", kALeaderPushpin, {2, 0, 1}, 0, {2, 0, 1}, 0.14, 9, 0},
        {"pushpin to the left", kALeaderPushpin, {-2, 0, 1}, 0, {-2, 0, 1}, -0.14, 10, 2},
        {"left, text fixed right", kALeaderPushpin, {-2, 0, 1}, 1, {-2, 0, 1}, 0.14, 9, 0},
        {"right, text fixed left", kALeaderPushpin, {2, 0, 1}, 2, {2, 0, 1}, -0.14, 10, 2},
        {"view-based, left and up", kALeaderView, {-3, 1, 0}, 0, {-3, 0, 1}, -0.14, 10, 2},
        {"straight at the camera", kALeaderPushpin, {0, 5, 0}, 0, {0, 5, 0}, 0.0, 9, 0},
        {"shorter than the tolerance", kALeaderPushpin, {0.0005, 0, 0}, 0, {0, 0, 0}, 0.0, 9, 0},
    };
    for (const Case& c : cases)
    {
        CText* pText =
            c.leaderType == kALeaderView ? ViewBased(attached, c.leader) : Pushpin(attached, c.leader);
        CPoint3d points[4];
        int alignment = -1, justification = -1;
        if (c.side != 0)
        {
            // Hiding the leader fixes the side it points to on screen, and only with an active view.
            const CVector3d kept = pText->GetLeaderVector();
            pText->SetLeaderVector(CVector3d(c.side == 1 ? 1 : -1, 0, 0));
            pText->SetLeaderShown(false);
            EXPECT_EQ(pText->GetTextSide(), 0) << c.name;
            pText->SetLeaderShown(true);
            SetActiveView(&m_view);
            pText->SetLeaderShown(false);
            SetActiveView(nullptr);
            EXPECT_EQ(pText->GetTextSide(), c.side) << c.name;
            pText->SetLeaderVector(kept);
        }
        pText->ComputeLeaderPoints(&m_view, points, alignment, justification);
        ExpectNear(points[0], attached, c.name);
        ExpectNear(points[1], c.end, c.name);
        ExpectNear(points[2], c.end + CVector3d(c.shoulder, 0, 0), c.name);
        ExpectNear(points[3], c.end + CVector3d(1.5 * c.shoulder, 0, 0), c.name);
        EXPECT_EQ(alignment, c.alignment) << c.name;
        EXPECT_EQ(justification, c.justification) << c.name;
        ExpectNear(pText->GetTextAnchor(&m_view), points[3], c.name);
    }

    // Without a view there is no shoulder.
    CText* pText = Pushpin(attached, CVector3d(2, 0, 1));
    CPoint3d points[4];
    int alignment = -1, justification = -1;
    pText->ComputeLeaderPoints(nullptr, points, alignment, justification);
    ExpectNear(points[2], CPoint3d(2, 0, 1), "no view");
    ExpectNear(points[3], CPoint3d(2, 0, 1), "no view");
    EXPECT_EQ(alignment, 9);
}

// A view-based leader keeps its look on screen: its vector is along the camera's axes; converting it to
// a pushpin leader and back gives it again, in both projections, and the conversion needs an active view.
TEST_F(TextDrawTest, ViewAndPushpinLeadersConvertThroughTheActiveView)
{
    for (bool bPerspective : {true, false})
    {
        SCOPED_TRACE(bPerspective ? "perspective" : "parallel");
        m_definition.SetPerspective(bPerspective);
        CText* pText = ViewBased(CPoint3d(1, 2, 3), CVector3d(2, -1, 0));
        ExpectNear(CPoint3d(0, 0, 0) + pText->GetModelLeaderVector(&m_view), CPoint3d(2, 0, -1),
                   "model terms");
        ExpectNear(CPoint3d(0, 0, 0) + pText->GetViewLeaderVector(&m_view), CPoint3d(2, -1, 0), "view terms");

        pText->SetLeaderType(kALeaderPushpin);
        EXPECT_EQ(pText->GetLeaderType(), kALeaderView) << "nothing changes without an active view";

        SetActiveView(&m_view);
        pText->SetLeaderType(kALeaderPushpin);
        EXPECT_EQ(pText->GetLeaderType(), kALeaderPushpin);
        ExpectNear(CPoint3d(0, 0, 0) + pText->GetLeaderVector(), CPoint3d(2, 0, -1), "pushpin");
        EXPECT_EQ(pText->GetPlaneNormal(), CUnitVector3d(0, 1, 0));
        pText->SetLeaderType(kALeaderView);
        ExpectNear(CPoint3d(0, 0, 0) + pText->GetLeaderVector(), CPoint3d(2, -1, 0), "back to view terms");
        SetActiveView(nullptr);

        // A pushpin leader reaching behind the attached point is seen where the camera sees its end.
        CText* pDeep = Pushpin(CPoint3d(0, 0, 0), CVector3d(1, 10, 0));
        const CVector3d seen = pDeep->GetViewLeaderVector(&m_view);
        EXPECT_NEAR(seen.m_x, bPerspective ? 0.5 : 1.0, 1e-9);
        EXPECT_NEAR(seen.m_y, 0.0, 1e-9);
        EXPECT_EQ(seen.m_z, 0.0);
    }
}

// A text that hides out of plane is not drawn while its plane is seen nearly edge-on (|direction .
// normal| below 0.6), unless hidden geometry is shown, and then it is drawn dimmed: frame only, stippled.
TEST_F(TextDrawTest, OutOfPlaneTextsHideOrDim)
{
    CRenderingOptions options;
    m_view.answers.pRenderingOptions = &options;
    struct Case
    {
        double dot;
        bool bDrawHidden;
        int drawn; // 0 not drawn, 1 drawn, 2 drawn dimmed
    } cases[] = {{0.59, false, 0}, {0.59, true, 2}, {0.6, false, 1}, {0.6, true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.dot << (c.bDrawHidden ? " showing hidden" : ""));
        CText* pText = Pushpin(CPoint3d(0, 0, 0), CVector3d(1, 0, 1));
        pText->SetHideOutOfPlane(true);
        pText->SetPlaneNormal(CUnitVector3d(std::sqrt(1 - c.dot * c.dot), c.dot, 0));
        options.SetDrawHidden(c.bDrawHidden);
        m_view.log.Clear();
        pText->Draw(&m_view);
        const auto texts = m_view.log.CallsOf("DrawText");
        ASSERT_EQ(texts.size(), c.drawn == 0 ? 0u : 1u);
        if (c.drawn == 0)
            continue;
        // Frame flag, then text flag.
        const bool bDimmed = c.drawn == 2;
        EXPECT_NE(texts[0].args.find(bDimmed ? "true, false, true" : "false, true, true"), std::string::npos)
            << texts[0].args;
        EXPECT_EQ(m_view.log.Count("SetLineStipple"), bDimmed ? 2 : 0);
    }
}

// Screen texts stand at fractions of the viewport, always on top of a view-based leader's depth rules,
// and both kinds draw nothing without text detail.
TEST_F(TextDrawTest, DrawingFollowsDetailDepthAndSectionRules)
{
    CText* pLeader = ViewBased(CPoint3d(0, 0, 0), CVector3d(1, 1, 0));
    m_view.answers.levelOfDetail = LOD_FULL & ~LOD_TEXT;
    pLeader->Draw(&m_view);
    EXPECT_EQ(m_view.log.Count("DrawText"), 0);
    m_view.answers.levelOfDetail = LOD_FULL;
    m_view.log.Clear();
    pLeader->Draw(&m_view);
    EXPECT_EQ(m_view.log.Commands({"DepthFunc"}), "DepthFunc(GL_ALWAYS)\nDepthFunc(GL_LESS)");
    EXPECT_EQ(m_view.log.Count("DrawText"), 1);
    // The leader: a strip from the attached point to the end of the shoulder, in world coordinates.
    EXPECT_EQ(m_view.log.Commands({"Begin", "Vertex"}).substr(0, 22), "Begin(GL_LINE_STRIP)\nV");

    CText* pPushpin = Pushpin(CPoint3d(0, 0, 0), CVector3d(1, 0, 1));
    m_view.log.Clear();
    pPushpin->Draw(&m_view);
    EXPECT_EQ(m_view.log.Count("DepthFunc"), 0) << "a pushpin text with its leader is depth-tested";

    CText* pScreen = Keep(new CText(CString(u"Title"), 0.25, 0.5));
    int x = 0, y = 0;
    pScreen->GetScreenPosition(&m_view, x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 300);
    EXPECT_TRUE(pScreen->GetExtents(&m_view).IsEmpty()) << "screen texts have no model extents";
    m_view.log.Clear();
    pScreen->Draw(&m_view);
    EXPECT_EQ(m_view.log.Count("Begin"), 0);
    EXPECT_EQ(m_view.log.Count("DrawText"), 1);

    // Texts switched off in the rendering options draw nothing.
    CRenderingOptions options;
    options.SetDisplayText(false);
    m_view.answers.pRenderingOptions = &options;
    m_view.log.Clear();
    pScreen->Draw(&m_view);
    pPushpin->Draw(&m_view);
    EXPECT_EQ(m_view.log.Count("DrawText"), 0);
}

// A leader text whose attached point lies beyond any pixel of the screen (or projects to no number) is
// off the screen, not a pixel position that overflows.
TEST_F(TextDrawTest, APointBeyondEveryPixelIsOffTheScreen)
{
    CText* pPushpin = Pushpin(CPoint3d(0, 0, 0), CVector3d(1, 0, 1));
    for (double far : {4.4e12, -4.4e12, std::nan("")})
    {
        m_view.answers.project = [far](const CPoint3d&, CPoint3d* pScreen)
        {
            *pScreen = CPoint3d(far, 10, 0.5);
            return true;
        };
        EXPECT_FALSE(pPushpin->IsUnoccluded(&m_view)) << far;
        EXPECT_FALSE(pPushpin->IsVisible(&m_view)) << far;
    }
}

// Through a real pbuffer: the ink of a screen text and of a leader text's text is the projected box of
// GetTextBounds at the text's anchor, the leader's arrow sits on the attached point, and a pick inside
// the text's rectangle hits while one 2 pixels outside misses.
TEST_F(TextDrawTest, DrawnTextsCoverTheirBoundsAndPickInside)
{
    kvtest::GLTestView view(160, 120);
    KV_REQUIRE_GL(view);
    const CPoint3d eye(0, -10, 0), target(0, 0, 0);
    view.SetCamera(eye, target, CVector3d(0, 0, 1), 45.0);
    CViewDefinition definition;
    definition.SetViewportSize(160, 120);
    definition.SetEyeTargetUp(eye, target, CVector3d(0, 0, 1));
    definition.SetFOV(45.0);
    CBoundingBox3d box;
    box.Add(CPoint3d(-2, -2, -2));
    box.Add(CPoint3d(2, 2, 2));
    definition.SetDepthRange(box);
    view.answers.pViewDefinition = &definition;
    view.answers.pModel = m_pModel;
    const CColor white(255, 255, 255, 255), black(0, 0, 0, 255);

    CText* pScreen = Keep(new CText(CString(u"Text\nlines"), 0.25, 0.3));
    CText* pLeader = Pushpin(CPoint3d(-1.5, 0, -1), CVector3d(1, 0, 1));
    pLeader->SetArrowType(kAArrowClosed);
    pLeader->SetText(u"Text\nlines");
    CRenderingOptions options;
    options.SetDrawHidden(true);
    view.answers.pRenderingOptions = &options;
    for (CText* pText : {pScreen, pLeader})
    {
        SCOPED_TRACE(pText == pScreen ? "screen text" : "leader text");
        pText->SetColor(black, false);
        CPoint3d points[4];
        int alignment = 0, justification = 0;
        pText->ComputeLeaderPoints(&view, points, alignment, justification);
        CPoint3d anchor;
        ASSERT_TRUE(view.ModelToScreen(points[3], &anchor));
        if (pText == pScreen)
        {
            EXPECT_NEAR(anchor.m_x, 40, 1.0);
            EXPECT_NEAR(anchor.m_y, 36, 1.0);
        }
        const CBoundingBox3d bounds = m_pFont->GetTextBounds(&view, pText->GetText(), points[3], alignment);
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        ASSERT_TRUE(view.ProjectedBox(bounds, minX, minY, maxX, maxY));
        // The text's ink only: the leader is hidden while the text is looked at.
        pText->SetLeaderShown(false);
        int left = 0, top = 0, right = 0, bottom = 0;
        const auto inkBox = [&] { return view.InkBox(white, left, top, right, bottom); };
        // Hidden and shown dimmed, the text is its frame: the projected box exactly.
        pText->SetHidden(true);
        view.BeginFrame(white);
        pText->Draw(&view);
        glFinish();
        ASSERT_TRUE(inkBox());
        // A frame line on a pixel border may fill the pixel on either side of it.
        const double onePixel = 1.01;
        EXPECT_NEAR(left, minX, onePixel);
        EXPECT_NEAR(right + 1, maxX, onePixel);
        EXPECT_NEAR(top, minY, onePixel);
        EXPECT_NEAR(bottom + 1, maxY, onePixel);
        // Shown, its glyphs fill the box from its left edge, inside the ascent and descent.
        pText->SetHidden(false);
        view.BeginFrame(white);
        pText->Draw(&view);
        glFinish();
        ASSERT_TRUE(inkBox());
        EXPECT_NEAR(left, minX, 1.5);
        EXPECT_LE(right + 1, maxX + 1.0);
        EXPECT_GE(top, minY - 1.0);
        EXPECT_LE(bottom + 1, maxY + 1.0);
        EXPECT_GT(bottom - top, (maxY - minY) * 0.6);
        pText->SetLeaderShown(true);

        if (pText == pLeader)
        {
            view.BeginFrame(white);
            pText->Draw(&view);
            glFinish();
            // The closed arrow fills the pixels just beside the attached point, towards the leader end.
            CPoint3d tip, end;
            ASSERT_TRUE(view.ModelToScreen(points[0], &tip));
            ASSERT_TRUE(view.ModelToScreen(points[1], &end));
            const CVector3d along = CVector3d(end.m_x - tip.m_x, end.m_y - tip.m_y, 0) /
                                    std::hypot(end.m_x - tip.m_x, end.m_y - tip.m_y);
            const int ax = static_cast<int>(tip.m_x + 3 * along.m_x),
                      ay = static_cast<int>(tip.m_y + 3 * along.m_y);
            EXPECT_NE(view.ReadPixel(ax, ay), white);
            const int bx = static_cast<int>(tip.m_x - 3 * along.m_x),
                      by = static_cast<int>(tip.m_y - 3 * along.m_y);
            EXPECT_EQ(view.ReadPixel(bx, by), white) << "nothing beyond the attached point";
            const CBoundingBox3d extents = pText->GetExtents(&view);
            EXPECT_TRUE(extents.Contains(points[0]));
            EXPECT_TRUE(extents.Contains(points[1]));
            EXPECT_TRUE(extents.Contains(bounds.GetCorner(0)) && extents.Contains(bounds.GetCorner(7)));
        }

        kvtest::RecordingPickHelper helper(&view);
        const auto pickAt = [&](int x, int y)
        {
            helper.answers.worldRay = view.GetPickRay(POINT{x, y});
            helper.answers.testPoint = [&, x, y](const CPoint3d& point)
            {
                CPoint3d screen;
                view.ModelToScreen(point, &screen);
                return std::fabs(screen.m_x - x) < 0.75 && std::fabs(screen.m_y - y) < 0.75 ? 1 : 0;
            };
            helper.answers.testSegment = [](const CPoint3d&, const CPoint3d&) { return 0; };
            return pText->Pick(helper);
        };
        const int midY = (top + bottom) / 2;
        EXPECT_EQ(pickAt((left + right) / 2, midY), 1);
        EXPECT_EQ(pickAt(left + 2, midY), 1);
        EXPECT_EQ(pickAt(left - 2, midY), 0);
        EXPECT_EQ(pickAt(right + 3, midY), 0);
        EXPECT_EQ(view.CurrentTransformation(), tavrel::geometry::CTransformation());
    }
}

// Every kind of text, hidden or not, goes to the sink's text entry as itself and to no other entry, even
// for a sink that takes all geometry; the sink's answer is the text's, and a sink without a text entry
// lets the export go on.
TEST_F(TextDrawTest, ExportHandsTheTextItselfToTheTextEntry)
{
    auto* pScreen = Keep(new CText(CString(u"Title"), 0.25, 0.75));
    CText* pHidden = Pushpin(CPoint3d(1, 2, 3), CVector3d(1, 0, 1));
    pHidden->SetHidden(true);
    const struct
    {
        const char* name;
        CText* pText;
    } cases[] = {
        {"screen text", pScreen},
        {"pushpin leader", Pushpin(CPoint3d(1, 2, 3), CVector3d(1, 0, 1))},
        {"view-based leader", ViewBased(CPoint3d(1, 2, 3), CVector3d(-1, 1, 0))},
        {"hidden", pHidden},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (bool bGoOn : {true, false})
        {
            kvtest::RecordingExportSink sink;
            sink.bAnswer = bGoOn;
            EXPECT_EQ(c.pText->ExportGeometry(sink), bGoOn);
            ASSERT_EQ(sink.entries.size(), 1u);
            EXPECT_EQ(sink.entries[0].kind, "text");
            EXPECT_EQ(sink.entries[0].pElement, c.pText);
        }
        kvtest::FacesOnlyExportSink facesOnly;
        EXPECT_TRUE(c.pText->ExportGeometry(facesOnly));
    }
}
