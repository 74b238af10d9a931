#include "tools/glanimationwriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "foundation/color.h"
#include "model/scenes/viewdefinition.h"
#include "tests/support/boxscene.h"
#include "tests/support/renderengine_helpers.h"
#include "view/renderbitmapview.h"

using tavrel::geometry::CPoint3d;
using tavrel::utils::CColor;

namespace
{

// Counts the frames handed on.
class CountingGLWriter : public CGLAnimationWriter
{
public:
    using CGLAnimationWriter::CGLAnimationWriter;
    int OutputFrame(int, int, int) override
    {
        ++outputs;
        return 0;
    }
    int outputs = 0;
};

// A frame whose double-size buffer cannot be had (its four-fold size is past an int), with a small
// frame buffer standing in for the real one.
class NoLargeBufferWriter : public CGLAnimationWriter
{
public:
    NoLargeBufferWriter() : CGLAnimationWriter(nullptr, true, 16, 16) {}
    int GetBufferSize() override { return INT_MAX / 2; }
    bool AllocateFrameBuffer() override
    {
        DeleteFrameBuffer();
        m_pFrameBuffer = new unsigned char[4];
        return true;
    }
};

class GLAnimationWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!scene.view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
        kvtest::EnsureRenderEngine();
    }

    // Where the camera of a width x height view of the scene puts the front face's centre, top row 0.
    POINT Predicted(int width, int height)
    {
        CViewDefinition definition = *scene.view.GetViewDefinition();
        definition.SetViewportSize(width, height);
        CPoint3d screen;
        definition.Project(kvtest::BoxScene::FrontCentroid(), screen);
        return POINT{static_cast<int>(std::floor(screen.m_x)), static_cast<int>(std::floor(screen.m_y))};
    }

    kvtest::BoxScene scene;
};

void ExpectColorAt(const unsigned char* pixel, CColor color)
{
    EXPECT_NEAR(pixel[0], color.GetRed(), 8);
    EXPECT_NEAR(pixel[1], color.GetGreen(), 8);
    EXPECT_NEAR(pixel[2], color.GetBlue(), 8);
    EXPECT_EQ(pixel[3], 255);
}

TEST_F(GLAnimationWriterTest, BufferAndRowSizesOfAFrame)
{
    struct Case
    {
        int width, height, bufferSize, rowBytes;
    } cases[] = {
        {320, 240, 307200, 1280},
        {1, 1, 4, 4},
        {3, 2, 24, 12},
        // Too large for an int, or no pixels: no size, and nothing is allocated.
        {100000, 100000, 0, 400000},
        {0, 240, 0, 0},
        {320, -1, 0, 1280},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        CGLAnimationWriter writer(&scene.view, false, c.width, c.height);
        EXPECT_EQ(writer.GetBufferSize(), c.bufferSize);
        EXPECT_EQ(writer.GetRowBytes(false), c.rowBytes);
        EXPECT_EQ(writer.GetRowBytes(true), 2 * c.rowBytes);
        const AnimationFrameSize size = writer.GetSize();
        EXPECT_EQ(size.cx, c.width);
        EXPECT_EQ(size.cy, c.height);
        EXPECT_EQ(writer.AllocateBuffers(), c.bufferSize > 0);
        EXPECT_EQ(writer.GetFrameBuffer() != nullptr, c.bufferSize > 0);
    }
    // Anti-aliased, a frame of 320 x 240 renders from 640 x 480 rows of 2,560 bytes: 1,228,800.
    CGLAnimationWriter smooth(&scene.view, true, 320, 240);
    ASSERT_TRUE(smooth.AllocateBuffers());
    EXPECT_NE(smooth.GetLargeBuffer(), nullptr);
    EXPECT_EQ(4 * smooth.GetBufferSize(), 1228800);
    EXPECT_EQ(smooth.GetRowBytes(true) * 480, 1228800);
    // Without room for the double size it renders plainly.
    NoLargeBufferWriter crowded;
    EXPECT_FALSE(crowded.AllocateFrameBuffers());
    EXPECT_FALSE(crowded.IsAntiAliased());
    EXPECT_EQ(crowded.GetLargeBuffer(), nullptr);
    EXPECT_NE(crowded.GetFrameBuffer(), nullptr);
}

TEST_F(GLAnimationWriterTest, FramesShowWhatTheCameraSeesBottomRowFirst)
{
    for (bool bAntiAlias : {false, true})
    {
        SCOPED_TRACE(bAntiAlias);
        CountingGLWriter writer(&scene.view, bAntiAlias, 320, 240);
        // No bitmap view yet.
        EXPECT_EQ(writer.WriteFrame(0, 0, 1), -1);
        ASSERT_NE(writer.GetView(), nullptr);
        EXPECT_EQ(writer.GetView(), writer.GetBitmapView());
        // No buffers yet: nothing renders, and nothing goes to a tile file instead.
        EXPECT_EQ(writer.WriteFrame(0, 0, 1), -1);
        EXPECT_EQ(writer.outputs, 0);
        ASSERT_TRUE(writer.AllocateBuffers());
        ASSERT_EQ(writer.WriteFrame(0, 0, 1), 0);
        EXPECT_EQ(writer.outputs, 1);
        EXPECT_FLOAT_EQ(writer.GetLineScale(), bAntiAlias ? 2.0f : 1.0f);
        int renderedWidth = 0, renderedHeight = 0;
        writer.GetBitmapView()->GetStoredViewportSize(renderedWidth, renderedHeight);
        EXPECT_EQ(renderedWidth, bAntiAlias ? 640 : 320);
        EXPECT_EQ(renderedHeight, bAntiAlias ? 480 : 240);

        const POINT p = Predicted(320, 240);
        const unsigned char* pFrame = writer.GetFrameBuffer();
        const int rowBytes = writer.GetRowBytes(false);
        ExpectColorAt(pFrame + static_cast<size_t>(239 - p.y) * rowBytes + p.x * 4,
                      kvtest::BoxScene::kFrontColor);
        // The top left corner shows the background.
        ExpectColorAt(pFrame + static_cast<size_t>(239 - 5) * rowBytes + 5 * 4,
                      kvtest::BoxScene::kBackground);
        for (size_t i = 3; i < static_cast<size_t>(writer.GetBufferSize()); i += 4)
            ASSERT_EQ(pFrame[i], 255) << i;
    }
}

} // namespace
