#include "view/itembuffer.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "model/draw/iglcontext.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tests/support/boxscene.h"
#include "view/renderitembufferview.h"
#include "view/sketchview.h"

using tavrel::geometry::CPoint2d;
using tavrel::utils::CColor;

namespace
{

// A view without a context whose identity counter a test sets.
class CounterView : public CSketchView
{
public:
    void SetCounter(unsigned counter) { m_nextItemColor = counter; }
    unsigned GetCounter() const { return m_nextItemColor; }
    void Invalidate(bool) override {}
};

// An item buffer with pixels painted by the test, rows from the bottom as read back from GL.
class PaintedBuffer : public CItemBuffer
{
public:
    PaintedBuffer(int width, int height, double scale) : CItemBuffer(nullptr, false)
    {
        m_width = width;
        m_height = height;
        m_scale = scale;
        m_capacity = static_cast<unsigned>(width * height * 4);
        m_pPixels = new unsigned char[m_capacity]();
    }
    void Paint(int column, int row, CColor color)
    {
        unsigned char* p = m_pPixels + (static_cast<size_t>(row) * m_width + column) * 4;
        p[0] = color.GetRed();
        p[1] = color.GetGreen();
        p[2] = color.GetBlue();
        p[3] = color.GetAlpha();
    }
};

TEST(ItemBufferIdentity, CountersBecomeOpaqueColoursUntil24BitsRunOut)
{
    struct Case
    {
        unsigned counter;
        CColor identity;
        unsigned next;
    } cases[] = {
        {300, CColor(44, 1, 0, 255), 301},
        {128, CColor(128, 0, 0, 255), 129},
        {0x123456, CColor(0x56, 0x34, 0x12, 255), 0x123457},
        {0xFFFFFF, CColor(255, 255, 255, 255), 0x1000000},
        // 0 hands out nothing; past 2^24 - 1 an identity would alias counter - 2^24: none either.
        {0, CColor(), 0},
        {0x1000000, CColor(), 0},
        {0x1000080, CColor(), 0},
    };
    CounterView view;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.counter);
        view.SetCounter(c.counter);
        EXPECT_EQ(view.GetNextItemBufferColor(), c.identity);
        EXPECT_EQ(view.GetCounter(), c.next);
    }
    // Once out of identities, the counter stays at the empty colour.
    view.SetCounter(0xFFFFFF);
    view.GetNextItemBufferColor();
    EXPECT_EQ(view.GetNextItemBufferColor().GetRGBA(), 0u);
    EXPECT_EQ(view.GetNextItemBufferColor().GetRGBA(), 0u);
}

TEST(ItemBufferSize, HalfTheViewportAtMost800OnTheLongerSide)
{
    struct Case
    {
        int viewportWidth, viewportHeight;
        double scale;
        int width, height;
    } cases[] = {
        {1000, 600, 0.5, 500, 300},  {2000, 1000, 0.4, 800, 400}, {600, 1000, 0.5, 300, 500},
        {1000, 2000, 0.4, 400, 800}, {321, 241, 0.5, 160, 120},
    };
    CounterView view;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.viewportWidth);
        view.OnSize(c.viewportWidth, c.viewportHeight);
        CItemBuffer buffer(&view, false);
        EXPECT_EQ(buffer.GetScale(), 0.5);
        buffer.UpdateSize();
        EXPECT_DOUBLE_EQ(buffer.GetScale(), c.scale);
        EXPECT_EQ(buffer.GetWidth(), c.width);
        EXPECT_EQ(buffer.GetHeight(), c.height);
    }
    // Without a source view nothing changes.
    CItemBuffer lone(nullptr, false);
    lone.UpdateSize();
    EXPECT_EQ(lone.GetWidth(), 0);
    EXPECT_EQ(lone.GetScale(), 0.5);
}

TEST(ItemBufferQuery, LooksInASquareAroundTheScaledPointCountingRowsFromTheBottom)
{
    const CColor identity(44, 1, 0, 255);
    PaintedBuffer buffer(20, 20, 0.5);
    // (10.4, 10.4) at scale 0.5: column 5, row 20 - 5.
    buffer.Paint(5, 15, identity);
    struct Case
    {
        double x, y;
        bool bFound;
    } cases[] = {
        {10.4, 10.4, true},   {14.4, 14.4, true}, // column 7, row 13: two away
        {16.4, 10.4, false},                      // column 8: three away
        {2.4, 10.4, false},                       // column 1: the square would leave the buffer
        {10.4, 36.4, false},                      // row 2
        {-50.0, 10.4, false}, {1e300, 1e300, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buffer.HasColorNear(CPoint2d(c.x, c.y), identity), c.bFound) << c.x << ", " << c.y;
    // Compared on red, green and blue only.
    EXPECT_TRUE(buffer.HasColorNear(CPoint2d(10.4, 10.4), CColor(44, 1, 0, 7)));
    EXPECT_FALSE(buffer.HasColorNear(CPoint2d(10.4, 10.4), CColor(45, 1, 0, 255)));
    // The empty colour is never found, not even on the black of no entity.
    EXPECT_FALSE(buffer.HasColorNear(CPoint2d(20.0, 20.0), CColor()));
    EXPECT_FALSE(CItemBuffer(nullptr, false).HasColorNear(CPoint2d(0, 0), identity));
}

TEST(ItemBufferRender, DrawsTheSourceModelAndGivesTheSourceItsContextBack)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->GetRenderingOptions()->SetEdgeType(1);
    }
    scene.view.SetLevelOfDetailEnabled(false);
    scene.view.MakeCurrent();
    glViewport(0, 0, 17, 13);

    CItemBuffer buffer(&scene.view, false);
    ASSERT_TRUE(buffer.Render());
    EXPECT_EQ(buffer.GetWidth(), 160);
    EXPECT_EQ(buffer.GetHeight(), 120);
    EXPECT_EQ(buffer.GetCapacity(), 160u * 120u * 4u);
    ASSERT_NE(buffer.GetRenderView(), nullptr);
    EXPECT_EQ(buffer.GetRenderView()->GetDrawMode(), kDrawItemBuffer);
    // The item-buffer context asks for the same depth as every off-screen one.
    buffer.GetRenderView()->GetGLContext()->MakeCurrent();
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_EQ(depth, 24);
    scene.view.MakeCurrent();

    ASSERT_TRUE(buffer.Render());
    // The source's context is current again, with its own state.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 17);
    EXPECT_EQ(viewport[3], 13);

    // The background is the black of no entity; the box's front edges carry identities.
    const unsigned char* corner = buffer.GetPixels();
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
    int identities = 0;
    for (unsigned i = 0; i < buffer.GetCapacity(); i += 4)
    {
        const unsigned value =
            buffer.GetPixels()[i] | buffer.GetPixels()[i + 1] << 8 | buffer.GetPixels()[i + 2] << 16;
        identities += value >= 128 && value < 128 + 64;
    }
    EXPECT_GT(identities, 50);

    // A smaller viewport keeps the array; a larger one grows it.
    scene.view.OnSize(200, 100);
    ASSERT_TRUE(buffer.Render());
    EXPECT_EQ(buffer.GetWidth(), 100);
    EXPECT_EQ(buffer.GetCapacity(), 160u * 120u * 4u);
    scene.view.OnSize(400, 300);
    ASSERT_TRUE(buffer.Render());
    EXPECT_EQ(buffer.GetCapacity(), 200u * 150u * 4u);
}

} // namespace
