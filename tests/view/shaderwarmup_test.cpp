#include "view/shaderwarmup.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gl/glcontext.h"
#include "tests/support/boxscene.h"

namespace
{

std::vector<unsigned char> DrawAndRead(kvtest::BoxScene& scene)
{
    scene.view.Refresh(0, true);
    scene.view.MakeCurrent();
    glFinish();
    std::vector<unsigned char> pixels(static_cast<size_t>(kvtest::BoxSceneView::kWidth) *
                                      kvtest::BoxSceneView::kHeight * 4);
    glReadPixels(0, 0, kvtest::BoxSceneView::kWidth, kvtest::BoxSceneView::kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    return pixels;
}

// The warm-up draws on a context of its own while the model's picture is drawn on another thread: the
// picture must not see its states, and neither thread may be left with the other's context.
TEST(ShaderWarmUpTest, APictureDrawnBesideTheWarmUpIsThePictureDrawnAlone)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    const std::vector<unsigned char> alone = DrawAndRead(scene);
    void* const pictureContext = platform::gl::currentContext();
    ASSERT_NE(pictureContext, nullptr);

    std::atomic<bool> bStarted{false};
    bool bLeftCurrent = true;
    std::thread helper(
        [&]
        {
            bStarted = true;
            const std::atomic<bool> never{false};
            WarmUpPictureShaders(never);
            bLeftCurrent = platform::gl::currentContext() != nullptr;
        });
    while (!bStarted)
        std::this_thread::yield();
    // Frames for as long as the warm-up draws, and one more after it.
    std::vector<std::vector<unsigned char>> beside;
    for (int i = 0; i < 3; ++i)
        beside.push_back(DrawAndRead(scene));
    helper.join();
    beside.push_back(DrawAndRead(scene));

    EXPECT_FALSE(bLeftCurrent);
    EXPECT_EQ(platform::gl::currentContext(), pictureContext);
    for (const std::vector<unsigned char>& pixels : beside)
        EXPECT_TRUE(pixels == alone);
}

} // namespace
