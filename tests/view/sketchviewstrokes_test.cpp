/*
 * Draws edges as strokes off screen and reads pixels back to check where a stroke appears and how
 * wide, long and strong it is. DrawChain, used by every test but the last, fills an item buffer by
 * hand with one identity, installs it in the fixture's own view and lets DrawStrokeEdge work out
 * from it which stretches are visible. In those tests pixel reads must follow DrawChain, which
 * makes the context current and clears it to white. The last test renders a whole frame of the box
 * scene instead, so its identities come from the frame's own item buffer.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/components/component.h"
#include "model/draw/npredgesettings.h"
#include "model/draw/offscreenglcontext.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/boxscene.h"
#include "view/itembuffer.h"
#include "view/sketchview.h"
#include "xml/Variant.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::utils::CColor;

namespace
{

// An item buffer whose identities the test paints by hand, one buffer pixel per device pixel.
class PaintedItemBuffer : public CItemBuffer
{
public:
    PaintedItemBuffer(IModelView* pView, int width, int height) : CItemBuffer(pView, false)
    {
        m_width = width;
        m_height = height;
        m_scale = 1.0;
        m_capacity = static_cast<unsigned>(width * height * 4);
        // The trailing parentheses zero the array, so a pixel that is not painted holds four zero
        // bytes and cannot match the identity a test looks for.
        m_pPixels = new unsigned char[m_capacity]();
    }
    // Device pixel (x, y), y downwards.
    void Paint(int x, int y, CColor color)
    {
        // Rows are stored bottom up: y = m_height lands in row 0 and y = 1 in the top row,
        // m_height - 1. y = 0 gives row m_height, which the bounds check drops together with
        // anything off the sides.
        const int row = m_height - y;
        if (x < 0 || x >= m_width || row < 0 || row >= m_height)
            return;
        unsigned char* p = m_pPixels + (static_cast<size_t>(row) * m_width + x) * 4;
        p[0] = color.GetRed();
        p[1] = color.GetGreen();
        p[2] = color.GetBlue();
        p[3] = 255;
    }
};

// A view of the box scene's model with its own pbuffer, whose identity counter and item buffer a
// test sets.
class StrokeView : public CSketchView
{
public:
    static constexpr int kWidth = kvtest::BoxSceneView::kWidth;
    static constexpr int kHeight = kvtest::BoxSceneView::kHeight;

    StrokeView()
    {
        IGLContext* pContext = CreateOffscreenGLContext(0, 0, false, kWidth, kHeight, 24, 8, 0, 0, 0);
        // A constructor cannot skip a test, so a failed context creation is only recorded here and
        // SetUp turns it into a skip.
        m_bReady = pContext != nullptr;
        SetGLContext(pContext);
        OnSize(kWidth, kHeight);
        SetFastStrokeSampling(false);
    }
    bool IsReady() const { return m_bReady; }
    // These overrides do nothing, so the view asks for no redraw through them and the pixels stay
    // as the test's own drawing left them.
    void Invalidate(bool) override {}
    void ScheduleNextFrame() override {}
    void CancelNextFrame() override {}
    bool UsesSceneGraph() override { return false; }
    void SetCounter(unsigned counter) { m_nextItemColor = counter; }
    unsigned GetCounter() const { return m_nextItemColor; }
    // Takes ownership: the buffer held before is deleted, and the new one stays until the next
    // call or the view's end. DrawChain can therefore pass a fresh buffer each time, and the
    // caller must not delete it.
    void UseItemBuffer(CItemBuffer* pBuffer)
    {
        delete m_pItemBuffer;
        m_pItemBuffer = pBuffer;
    }
    // Whether the window pixel (y from the top) holds anything but the white it was cleared to.
    bool IsInked(double x, double y)
    {
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(static_cast<int>(x), kHeight - 1 - static_cast<int>(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba);
        // White sums to 765 and pure red to 255, so a limit of 600 separates them. Red blended
        // over white at strength alpha sums to 765 - 510 * alpha, so a stroke fainter than about a
        // third does not count as ink.
        return rgba[0] + rgba[1] + rgba[2] < 3 * 200;
    }

private:
    bool m_bReady = false;
};

// Holds two views of one model: scene.view, which renders whole frames, and view, on which single
// chains are drawn. SetUp copies the view definition from the first to the second, and both have
// the same size, so a screen position computed for one fits the other.
class StrokeEdgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!scene.view.IsReady() || !view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
        m_pStroke = UseStrokeStyle(scene.m_pModel, 4, true, 6, 0.02);
        view.SetModel(scene.m_pModel);
        view.CopyViewDefinition(*scene.view.GetViewDefinition());
        CUndoSuspend suspend(true);
        CRenderingOptions* pOptions = scene.m_pModel->GetRenderingOptions();
        pOptions->SetExtendLines(false);
        pOptions->SetDrawDepthQue(false);
    }
    // Runs after a skipped SetUp as well. It detaches the model while the scene that supplies it
    // is still alive.
    void TearDown() override { view.SetModel(nullptr); }

    // Gives the model an active style that draws strokes of that width, halo and dropout.
    static tavrel::NPREdge* UseStrokeStyle(CKorvantaModel* pModel, int width, bool bHalo, int halo,
                                           double dropout)
    {
        CUndoSuspend suspend(true);
        auto* pEdge = new tavrel::NPREdge;
        pEdge->SetWidth(width);
        pEdge->SetUseHalo(bHalo);
        pEdge->SetHaloLength(halo);
        pEdge->SetDropoutLength(dropout);
        pEdge->SetFadeFactor(1.0);
        auto* pStyle = new CKvrStyle;
        pStyle->GetStyle().SetItem(tavrel::kStyleNPREdge, tavrel::Variant(pEdge));
        pModel->GetStyleManager()->SelectStyle(pStyle, false);
        // The edge is read back from the active style rather than returned as pEdge, so that a
        // test changing it through m_pStroke changes the settings the next stroke is drawn with.
        return tavrel::GetStyleNPREdge(&pModel->GetStyleManager()->GetActiveStyle()->GetStyle());
    }

    CPoint3d Screen(const CPoint3d& model)
    {
        CPoint3d screen;
        view.ModelToScreen(model, &screen);
        return screen;
    }

    // Draws the chain as strokes over white, its identity painted into the item buffer along the
    // screen path except where gapFrom < t < gapTo.
    void DrawChain(const std::vector<CPoint3d>& points, double gapFrom, double gapTo)
    {
        // The vertices are owned here while the chain holds bare pointers to them, so this vector
        // has to outlive the DrawStrokeEdge call.
        std::vector<std::unique_ptr<CVertex>> vertices;
        std::vector<CVertex*> chain;
        CUndoSuspend suspend(true);
        for (const CPoint3d& p : points)
        {
            vertices.push_back(std::make_unique<CVertex>(p));
            chain.push_back(vertices.back().get());
        }
        // Red is the low byte of an identity: 44 + 1 * 256 = 300, one less than the counter set
        // below. The two must change together, or the stroke would look for a colour that was
        // never painted.
        const CColor identity(44, 1, 0, 255);
        auto* pBuffer = new PaintedItemBuffer(&view, StrokeView::kWidth, StrokeView::kHeight);
        double total = 0;
        // Neighbouring points must project to different screen positions, because the loops below
        // divide by the total and by each segment's length.
        for (size_t k = 1; k < points.size(); ++k)
            total += Length(Screen(points[k - 1]), Screen(points[k]));
        double before = 0;
        for (size_t k = 1; k < points.size(); ++k)
        {
            const CPoint3d a = Screen(points[k - 1]), b = Screen(points[k]);
            const double length = Length(a, b);
            // Quarter-pixel steps are finer than the pixel grid, so the painted path has no
            // accidental holes that could pass for a hidden stretch.
            for (double s = 0; s <= length; s += 0.25)
            {
                // The parameter t runs from 0 to 1 over the whole chain, not over one segment.
                // With segments of 100 and 300 pixels, 50 pixels into the second gives (100 + 50)
                // / 400 = 0.375.
                const double t = (before + s) / total;
                // Both comparisons are strict, which gives callers two special cases: equal
                // limits, such as 2 and 2 or -1 and -1, leave no gap, while -1 and 2 enclose every
                // t and leave the buffer empty.
                if (t > gapFrom && t < gapTo)
                    continue;
                const double x = a.m_x + (b.m_x - a.m_x) * s / length,
                             y = a.m_y + (b.m_y - a.m_y) * s / length;
                pBuffer->Paint(static_cast<int>(x + 0.49), static_cast<int>(y + 0.49), identity);
            }
            before += length;
        }
        view.UseItemBuffer(pBuffer);

        view.MakeCurrent();
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view.ResetDrawState();
        {
            // The settings object is built before BeginDraw and outlives EndDraw; the inner block
            // ends its life before the pixels are read.
            tavrel::NPREdgeSettings settings(&view);
            tavrel::NPREdgeSettings::BeginDraw();
            view.SetColor(CColor(255, 0, 0, 255));
            // The caller has just taken identity 300.
            view.SetCounter(301);
            view.DrawStrokeEdge(chain, m_bEmphasis);
            tavrel::NPREdgeSettings::EndDraw();
        }
        glFinish();
    }

    static double Length(const CPoint3d& a, const CPoint3d& b)
    {
        return std::hypot(b.m_x - a.m_x, b.m_y - a.m_y);
    }

    // Whether the stroke covers the chain's screen path at the given distance in pixels from the
    // first point (one segment).
    bool InkedAt(const CPoint3d& a, const CPoint3d& b, double pixels)
    {
        // Both points are screen positions already and must differ, since the offset is divided by
        // their distance.
        const double length = Length(a, b);
        return view.IsInked(a.m_x + (b.m_x - a.m_x) * pixels / length,
                            a.m_y + (b.m_y - a.m_y) * pixels / length);
    }

    kvtest::BoxScene scene;
    StrokeView view;
    tavrel::NPREdge* m_pStroke = nullptr;
    bool m_bEmphasis = false;
};

TEST_F(StrokeEdgeTest, AChainBehindAFaceDrawsTwoRunsWithHalosAtTheGap)
{
    const CPoint3d p0(-3, 3, 1), p1(6, 3, 1);
    const CPoint3d a = Screen(p0), b = Screen(p1);
    const double length = Length(a, b);
    ASSERT_GT(length, 100.0);
    // On a chain of 250 pixels the identity is missing from 100 to 150. With the halo the stroke
    // stops near 96, so 98 is blank and 93 is inked; without it 98 is inked too.
    const double gapStart = 0.4 * length, gapEnd = 0.6 * length;
    struct Case
    {
        bool bHalo;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bHalo);
        m_pStroke->SetUseHalo(c.bHalo);
        DrawChain({p0, p1}, 0.4, 0.6);
        // Both runs are drawn, the gap is not.
        EXPECT_TRUE(InkedAt(a, b, 0.2 * length));
        EXPECT_TRUE(InkedAt(a, b, 0.8 * length));
        EXPECT_FALSE(InkedAt(a, b, 0.5 * length));
        // The search square finds the identity two pixels into the gap; a halo of 6 pixels then opens
        // the gap 4 pixels wider on each side.
        EXPECT_EQ(InkedAt(a, b, gapStart - 2), !c.bHalo);
        EXPECT_EQ(InkedAt(a, b, gapEnd + 2), !c.bHalo);
        EXPECT_TRUE(InkedAt(a, b, gapStart - 7));
        EXPECT_TRUE(InkedAt(a, b, gapEnd + 7));
    }
}

TEST_F(StrokeEdgeTest, AFullyVisibleChainIsOneUnbrokenRun)
{
    const std::vector<CPoint3d> points = {{-3, 3, 1}, {1, 3, 3}, {6, 3, 1}};
    DrawChain(points, 2.0, 2.0);
    for (size_t k = 1; k < points.size(); ++k)
    {
        const CPoint3d a = Screen(points[k - 1]), b = Screen(points[k]);
        // The first and last pixel of each segment are left out because rounding at the ends may
        // miss the stroke. The bend at the middle point is still tested to within a pixel on both
        // sides.
        for (double s = 1; s < Length(a, b) - 1; s += 1)
            ASSERT_TRUE(InkedAt(a, b, s)) << k << " at " << s;
    }
}

// A dense screen's pixels widen the stroke as the line-width scale does.
TEST_F(StrokeEdgeTest, StrokeWidthFollowsTheStyleEmphasisAndTheLineWidthScale)
{
    // The chain runs along x, which this camera shows as a horizontal line.
    const CPoint3d p0(-3, 3, 1), p1(6, 3, 1);
    const CPoint3d a = Screen(p0), b = Screen(p1);
    // Only on a horizontal line does counting inked pixels down a column give the stroke's
    // thickness.
    ASSERT_NEAR(a.m_y, b.m_y, 1e-6);
    struct Case
    {
        int width;
        bool bEmphasis;
        double lineScale;
        double density;
        // The expected value is width * lineScale * density, plus 2 with emphasis. The 2 is added
        // after scaling: width 4 at scale 2 with emphasis gives 4 * 2 + 2 = 10, not (4 + 2) * 2 =
        // 12.
        int thickness;
    } cases[] = {{8, false, 1.0, 1.0, 8}, {8, true, 1.0, 1.0, 10}, {8, false, 2.0, 1.0, 16},
                 {4, true, 2.0, 1.0, 10}, {4, false, 1.0, 2.0, 8}, {4, true, 1.0, 2.0, 10},
                 {4, false, 2.0, 1.5, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.thickness);
        m_pStroke->SetWidth(c.width);
        view.SetLineWidthScale(c.lineScale);
        view.SetPixelDensity(c.density);
        m_bEmphasis = c.bEmphasis;
        DrawChain({p0, p1}, 2.0, 2.0);
        const double x = (a.m_x + b.m_x) / 2;
        int inked = 0;
        // The column reaches 20 pixels either way, enough for the thickest case, whose 16 pixels
        // extend about 8 to each side.
        for (int dy = -20; dy <= 20; ++dy)
            inked += view.IsInked(x, a.m_y + dy);
        EXPECT_NEAR(inked, c.thickness, 1);
    }
    view.SetLineWidthScale(1.0);
    view.SetPixelDensity(1.0);
}

TEST_F(StrokeEdgeTest, ExtensionsOvershootTheChainsEndsTheFirstByAtMostHalfItsSegment)
{
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->GetRenderingOptions()->SetExtendLines(true);
        scene.m_pModel->GetRenderingOptions()->SetLineExtension(10);
    }
    struct Case
    {
        const char* what;
        std::vector<CPoint3d> points;
        double startReach; // how far the stroke reaches back past the first point
    } cases[] = {
        {"a long first segment", {{-3, 3, 1}, {6, 3, 1}}, 10.0},
        {"a first segment of 12 pixels", {{-3, 3, 1}, {-2.4, 3, 1}, {6, 3, 1}}, -1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DrawChain(c.points, 2.0, 2.0);
        const CPoint3d a = Screen(c.points.front()), second = Screen(c.points[1]),
                       b = Screen(c.points.back());
        // A negative startReach asks for half the first segment's screen length. For 12 pixels
        // that is 6, less than the extension of 10, so the probes 2 pixels either side of the end
        // fall at 4 and 8.
        const double reach = c.startReach > 0 ? c.startReach : Length(a, second) / 2;
        EXPECT_TRUE(view.IsInked(a.m_x - (reach - 2), a.m_y));
        EXPECT_FALSE(view.IsInked(a.m_x - (reach + 2), a.m_y));
        // The last point moves out by the whole extension.
        EXPECT_TRUE(view.IsInked(b.m_x + 8, b.m_y));
        EXPECT_FALSE(view.IsInked(b.m_x + 12, b.m_y));
    }
}

TEST_F(StrokeEdgeTest, AStrokeBetweenDropoutAndFadeLengthsFadesInProportion)
{
    const CPoint3d p0(-3, 3, 1), p1(6, 3, 1);
    const CPoint3d a = Screen(p0), b = Screen(p1);
    const double length = Length(a, b);
    // Dropout 100 pixels of the 400-pixel diagonal, full strength from 200.
    m_pStroke->SetDropoutLength(0.25);
    m_pStroke->SetFadeFactor(2.0);
    DrawChain({p0, p1}, 2.0, 2.0);
    // Strength rises linearly from 0 at 100 pixels to 1 at 200, so 150 pixels would give 0.5 and a
    // green value near 127. The two asserts keep the length between 120 and 190, where the fade is
    // really partial.
    const double alpha = (length - 100.0) / 100.0;
    ASSERT_GT(alpha, 0.2);
    ASSERT_LT(alpha, 0.9);
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(static_cast<int>((a.m_x + b.m_x) / 2), StrokeView::kHeight - 1 - static_cast<int>(a.m_y), 1,
                 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Red at that alpha over white.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_NEAR(rgba[1], 255.0 * (1.0 - alpha), 4.0);
}

TEST_F(StrokeEdgeTest, WithDepthCueStrokesNarrowWithDistanceFromTheEye)
{
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->GetRenderingOptions()->SetDrawDepthQue(true);
    }
    view.GetViewDefinition()->SetUseForcedNearFar(true, 10.0, 50.0);
    m_pStroke->SetWidth(8);
    // Straight away from the eye at (3, -16, 6): the centre column of the picture.
    const CPoint3d p0(3, -2, 1), p1(3, 30, 1);
    const CPoint3d eye(3, -16, 6);
    auto fade = [&](const CPoint3d& p) { return 1.0 - ((p - eye).Length() - 10.0) / 40.0; };
    // The fade is 1 at distance 10 and 0 at 50, so the width runs from 8 * 1.25 = 10 down to 8 *
    // 0.1 = 0.8. Here p0 lies about 14.9 from the eye and gets 8.9 pixels; p1 lies about 46.3 away
    // and gets 1.7.
    const double w0 = 8 * (fade(p0) * 1.15 + 0.1), w1 = 8 * (fade(p1) * 1.15 + 0.1);
    DrawChain({p0, p1}, 2.0, 2.0);
    const CPoint3d a = Screen(p0), b = Screen(p1);
    for (double s : {0.15, 0.5, 0.85})
    {
        SCOPED_TRACE(s);
        const double x = a.m_x + (b.m_x - a.m_x) * s, y = a.m_y + (b.m_y - a.m_y) * s;
        int inked = 0;
        for (int dx = -20; dx <= 20; ++dx)
            inked += view.IsInked(x + dx, y);
        // Between the ends the width is expected to change linearly along the screen path, not
        // with depth: halfway it is about 5.3 pixels.
        EXPECT_NEAR(inked, w0 + (w1 - w0) * s, 1.5);
    }
}

TEST_F(StrokeEdgeTest, NothingIsDrawnWithoutTheIdentityOrBelowTheDropoutLength)
{
    const CPoint3d p0(-3, 3, 1), p1(6, 3, 1);
    const CPoint3d a = Screen(p0), b = Screen(p1);
    const double length = Length(a, b);
    // Dropout as a fraction of the 400-pixel diagonal: just above the chain's screen length.
    m_pStroke->SetDropoutLength((length + 2) / 400.0);
    // The identity is painted along the entire chain here, so the length alone can keep the stroke
    // from being drawn.
    DrawChain({p0, p1}, -1.0, -1.0);
    for (double s = 0; s < length; s += 1)
        ASSERT_FALSE(InkedAt(a, b, s)) << s;

    // An identity found nowhere draws nothing either.
    m_pStroke->SetDropoutLength(0.02);
    DrawChain({p0, p1}, -1.0, 2.0);
    for (double s = 0; s < length; s += 1)
        ASSERT_FALSE(InkedAt(a, b, s)) << s;
}

TEST_F(StrokeEdgeTest, AFrameOfStrokesHidesEdgesBehindFacesThroughItsItemBuffer)
{
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->GetRenderingOptions()->SetEdgeType(1);
    }
    UseStrokeStyle(scene.m_pModel, 3, true, 6, 0.01);
    scene.view.SetLevelOfDetailEnabled(false);
    // Everything below depends on the frame taking the stroke path, so this stops the test early
    // if the style and edge type did not select it.
    ASSERT_TRUE(scene.view.UseStrokeEdges());
    scene.view.Refresh(0, true);
    ASSERT_NE(scene.view.GetItemBuffer(), nullptr);
    EXPECT_EQ(scene.view.GetDrawMode(), kDrawNormal);
    EXPECT_FALSE(scene.view.NeedsItemBuffer() && scene.view.GetDrawMode() != kDrawNormal);

    // Identities follow the root's element order from 128.
    CComponent* pRoot = scene.m_pModel->GetRootComponent();
    auto identityOf = [pRoot](const CEdge* pEdge)
    {
        // The counter advances only past edges, so the root's first edge has 128 and its third
        // 130, whatever other elements or null entries lie between. An edge that is not in the
        // root gives a default colour.
        unsigned counter = 128;
        for (CDrawingElement* pElement : pRoot->GetElements())
        {
            if (pElement == pEdge)
                return CColor(static_cast<uint32_t>(counter));
            if (pElement != nullptr && pElement->GetEntityType() == KVR_Edge)
                ++counter;
        }
        return CColor();
    };
    auto edgeBetween = [this](const CPoint3d& p, const CPoint3d& q) -> CEdge*
    {
        for (CEdge* pEdge : scene.m_boxEdges)
        {
            const CPoint3d s = pEdge->GetStart()->GetPosition(), e = pEdge->GetEnd()->GetPosition();
            // An edge may run either way, so both orders of its ends are accepted. The coordinates
            // are compared exactly and must be given as the box defines them.
            if ((s == p && e == q) || (s == q && e == p))
                return pEdge;
        }
        return nullptr;
    };
    CEdge* pFrontTop = edgeBetween(CPoint3d(0, 0, 2), CPoint3d(2, 0, 2));
    CEdge* pBackBottom = edgeBetween(CPoint3d(0, 2, 0), CPoint3d(2, 2, 0));
    ASSERT_NE(pFrontTop, nullptr);
    ASSERT_NE(pBackBottom, nullptr);
    const CItemBuffer* pBuffer = scene.view.GetItemBuffer();
    const CPoint3d frontTop = Screen(CPoint3d(1, 0, 2)), backBottom = Screen(CPoint3d(1, 2, 0));
    EXPECT_TRUE(pBuffer->HasColorNear(CPoint2d(frontTop.m_x, frontTop.m_y), identityOf(pFrontTop)));
    EXPECT_FALSE(pBuffer->HasColorNear(CPoint2d(backBottom.m_x, backBottom.m_y), identityOf(pBackBottom)));

    // The visible edge is stroked; the hidden one, which strokes would draw over the front face
    // (they are drawn without a depth test), is not.
    const CColor atFrontTop =
        scene.view.ReadPixel(static_cast<int>(frontTop.m_x), static_cast<int>(frontTop.m_y));
    EXPECT_LT(atFrontTop.GetRed() + atFrontTop.GetGreen() + atFrontTop.GetBlue(), 200);
    // An exact match with the front face's colour rules out both a stroke and bare background at
    // this spot.
    EXPECT_EQ(scene.view.ReadPixel(static_cast<int>(backBottom.m_x), static_cast<int>(backBottom.m_y)),
              kvtest::BoxScene::kFrontColor);
}

} // namespace
