/*
 * Checks the GL context that stands in front of a KorvantaGLView: making it current makes the
 * view's own context current, requests for size or pixels are refused with an assertion, and
 * Destroy only drops the view. The first test is skipped where the view gets no OpenGL context;
 * the second needs none.
 */
#include "app/modelview/baseglcontextmac.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <string>

#include "app/modelview/korvantaglview.h"

namespace
{

std::string Printed(const std::function<void()>& action)
{
    // Works only as long as a failed assertion prints to stderr and returns; one that aborted
    // would end the whole test program.
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

TEST(ViewGLContext, ForwardsToTheWindowsGLView)
{
    KorvantaGLView glView(platform::Rect{0, 0, 32, 24});
    if (glView.openGLContext() == nullptr)
        GTEST_SKIP() << "no OpenGL context on this system";
    std::unique_ptr<IGLContext> context(CreateViewGLContext(&glView));
    EXPECT_TRUE(context->Create());
    ASSERT_TRUE(context->MakeCurrent());
    EXPECT_TRUE(glView.openGLContext()->context().isCurrent());
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(context->GetStencilBits(), 8);
    EXPECT_TRUE(context->CanUseStencil());
    // Mesa's software renderer, whose depth is no finer than the hardware's: offsets stay whole.
    EXPECT_FALSE(context->IsAccelerated());
    EXPECT_EQ(context->IsAccelerated(), glView.isAccelerated());
    EXPECT_DOUBLE_EQ(context->GetPolygonOffsetScale(), 1.0);
    EXPECT_EQ(context->ReservedQuery1() + context->ReservedQuery2() + context->ReservedQuery3() +
                  context->ReservedQuery4(),
              0);

    // Sizes belong to the window: each asks asserts and changes nothing.
    int width = 7, height = 7;
    const std::string output = Printed(
        [&]
        {
            EXPECT_FALSE(context->GetMaxViewportSize(width, height));
            EXPECT_FALSE(context->SetViewport(64, 64));
            context->GetSize(width, height);
            EXPECT_EQ(context->ReadPixels(), nullptr);
        });
    // Both started at 7, so the zeros were written by the calls above.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    size_t asserts = 0;
    for (size_t at = output.find("failed assertion `0'"); at != std::string::npos;
         at = output.find("failed assertion `0'", at + 1))
        ++asserts;
    // One assertion for each of the four calls.
    EXPECT_EQ(asserts, 4u);

    // Destroy only lets the view go; the view's context stays its own.
    EXPECT_TRUE(context->Destroy());
    EXPECT_FALSE(context->MakeCurrent());
    EXPECT_FALSE(context->IsAccelerated());
    EXPECT_TRUE(glView.openGLContext()->context().isCurrent());
    // Destroy left the view's context current, so the test releases it before glView goes out of
    // scope.
    platform::OpenGLContext::clearCurrentContext();
}

// Create succeeds even without a view; only MakeCurrent reports that there is nothing to use. The
// offset scale stays at its neutral 1.
TEST(ViewGLContext, WithoutAViewNothingIsCurrent)
{
    CBaseGlContextMac context(nullptr);
    EXPECT_TRUE(context.Create());
    EXPECT_FALSE(context.MakeCurrent());
    EXPECT_FALSE(context.IsAccelerated());
    EXPECT_DOUBLE_EQ(context.GetPolygonOffsetScale(), 1.0);
}

} // namespace
