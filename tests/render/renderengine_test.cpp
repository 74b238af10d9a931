/*
 * Tests the start and stop of the render engine and the life of a render surface. The first
 * fixture works without a display and watches the Vorthex reference count, the registered classes
 * and the text of failed assertions. The second starts the engine around each test and skips where
 * no EGL display is found. Its tests mostly hook a call trace onto the surface's context, so that
 * they can compare the order of graphics calls as strings, and some read pixels back to confirm
 * what was drawn. The trace writes into a vector owned by the test, which must outlive the hook.
 */
#include "render/renderengine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/RunTimeField.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "platform/gl/glcontext.h"

namespace korvanta::graphics
{

namespace
{
// What a call printed on standard output.
template <class F> std::string printed(F call)
{
    // Captures stderr, where the assertion reports are expected. GoogleTest allows one stderr
    // capture at a time, so the call passed in must not use printed itself.
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

class RenderEngineTest : public ::testing::Test
{
protected:
    // Runs after each test, even one that failed halfway, so that a leftover reference cannot
    // upset the counts the next test starts from.
    void TearDown() override
    {
        // Whatever a test left running goes.
        while (Qon::qxGetVorthexRefCount() > 0)
            Qon::qxReleaseVorthex();
        // Captured and dropped: after a test that has already stopped the engine, this call only
        // produces the assertion report.
        printed([] { RenderEngine::Shutdown(); });
    }
};

// Adds a running engine to the base fixture, for tests that need a real OpenGL context.
class RenderSurfaceTest : public RenderEngineTest
{
protected:
    void SetUp() override
    {
        std::string why;
        // The last argument 0 keeps a value already set in the environment. It comes before the
        // display check so that it is in place before OpenGL is first used.
        setenv("LP_NUM_THREADS", "0", 0);
        if (!platform::gl::displayAvailable(&why))
            GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
        RenderEngine::Initialize();
    }
    // GoogleTest calls this for a skipped test too. SetUp returned before Initialize in that case,
    // so Shutdown is left out.
    void TearDown() override
    {
        if (!IsSkipped())
            RenderEngine::Shutdown();
        RenderEngineTest::TearDown();
    }
    // Appends the text of each traced call to the vector. The context holds its raw address:
    // either the vector outlives the surface, or the test unhooks the trace with
    // setCallTrace(nullptr, nullptr) first.
    static void record(Qon::Gfx::qxVisualContext* context, std::vector<std::string>& calls)
    {
        context->setCallTrace([](void* user, const char* call)
                              { static_cast<std::vector<std::string>*>(user)->push_back(call); },
                              &calls);
    }
};
} // namespace

TEST_F(RenderEngineTest, StartsOnceWithTheClassesAndTraversalFieldsThePipelineNeeds)
{
    EXPECT_EQ(Qon::qxGetVorthexRefCount(), 0);
    // Only the absence of a failed assertion is checked, so other output on stderr does not fail
    // the test.
    EXPECT_EQ(printed([] { RenderEngine::Initialize(); }).find("failed assertion"), std::string::npos);
    EXPECT_EQ(Qon::qxGetVorthexRefCount(), 1);
    EXPECT_STREQ(Qon::Core::qxMemoryPool::getDefaultMemoryPool()->getMeta()->getName(), "qxMallocMemoryPool");
    for (const char* name :
         {"qxAlphaFunctionAttr", "qxClipPlaneStateAttr", "qxLineStippleStateAttr", "qxPolygonOffsetStateAttr",
          "qxTextureStateAttr", "qxFrustCullTraversal", "ComponentInstanceAttr", "FaceGeometryAttr",
          "GeometryStateAttr", "LayerAttr", "MaterialAttr", "Ray"})
        EXPECT_NE(Qon::Core::qxMetaObject::findType(name), nullptr) << name;
    Qon::Core::qxMetaObject* culling = Qon::Sg::qxFrustCullTraversal::_Meta;
    for (const char* field : {"_frameInfo", "_shaderLibrary", "_componentID"})
        EXPECT_NE(culling->getMetaField(field), nullptr) << field;
    // Traversals made now carry the fields.
    Qon::qxSmartPointer<Qon::Sg::qxFrustCullTraversal> traversal;
    traversal.adopt(Qon::Sg::qxFrustCullTraversal::_instantiateFromPool(nullptr));
    Qon::korvanta::ShaderLibrary library;
    Qon::korvanta::ShaderLibrary::SetShaderLibrary(&library, traversal);
    EXPECT_EQ(Qon::korvanta::ShaderLibrary::GetShaderLibrary(traversal), &library);
    // The library is declared after the traversal and would be destroyed first. Dropping the
    // reference here lets the traversal go while the library it points to still exists.
    traversal = static_cast<Qon::Sg::qxFrustCullTraversal*>(nullptr);

    // A second start is reported and changes nothing.
    int classes = Qon::Core::qxMetaObject::getTypeCount();
    // The whole report is compared, including the source line of the assertion, so moving that
    // line in renderengine.cpp means changing this text.
    EXPECT_EQ(printed([] { RenderEngine::Initialize(); }),
              "render/renderengine.cpp:24: failed assertion `!initialized_'\n");
    EXPECT_EQ(Qon::qxGetVorthexRefCount(), 1);
    EXPECT_EQ(Qon::Core::qxMetaObject::getTypeCount(), classes);
    EXPECT_EQ(culling->getMetaFieldCount(), Qon::Sg::qxFrustCullTraversal::_Meta->getMetaFieldCount());

    EXPECT_EQ(printed([] { RenderEngine::Shutdown(); }).find("failed assertion"), std::string::npos);
    EXPECT_EQ(Qon::qxGetVorthexRefCount(), 0);
}

TEST_F(RenderEngineTest, ShutdownWithoutStartIsReportedAndReleasesNothing)
{
    Qon::qxRefVorthex(3200); // someone else's reference
    EXPECT_EQ(printed([] { RenderEngine::Shutdown(); }),
              "render/renderengine.cpp:47: failed assertion `initialized_'\n");
    EXPECT_EQ(Qon::qxGetVorthexRefCount(), 1);
    // Back to zero, so that the count of 1 checked below comes from Initialize alone.
    Qon::qxReleaseVorthex();
    // A start after a stop is a new start.
    RenderEngine::Initialize();
    RenderEngine::Shutdown();
    RenderEngine::Initialize();
    EXPECT_EQ(Qon::qxGetVorthexRefCount(), 1);
    RenderEngine::Shutdown();
}

TEST_F(RenderSurfaceTest, NullHandlesGiveAPbufferDestinationThatSetViewportSizes)
{
    std::vector<std::string> calls;
    RenderSurface surface;
    EXPECT_EQ(surface.GetVisualContext(), nullptr);
    EXPECT_FALSE(surface.IsDestinationStatus8());
    RenderSurface::Description description;
    description.width = 64;
    description.height = 48;
    ASSERT_TRUE(surface.Create(description));
    Qon::Gfx::qxVisualContext* context = surface.GetVisualContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->isRealized());
    EXPECT_TRUE(surface.IsDestinationStatus8());

    record(context, calls);
    surface.SetViewport(10, 20, 300, 200);
    // Destination, rectangle, viewport: in this order.
    ASSERT_EQ(calls.size(), 3u);
    // rfind with position 0 tests for a prefix. The arguments before the size are not compared,
    // only the ending ", 300, 200)".
    EXPECT_EQ(calls[0].rfind("resizeRenderDestination(", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find(", 300, 200)"), std::string::npos) << calls[0];
    // The offset 10, 20 goes into the surface rectangle only; the viewport starts at 0, 0 within
    // it.
    EXPECT_EQ(calls[1], "setSurfaceRect(10, 20, 300, 200)");
    EXPECT_EQ(calls[2], "setViewport(0, 0, 300, 200, 0, 1)");
    int x, y, width, height;
    float nearZ, farZ;
    context->getViewport(&x, &y, &width, &height, &nearZ, &farZ);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(nearZ, 0.0f);
    EXPECT_EQ(farZ, 1.0f);
    context->getSurfaceRect(&x, &y, &width, &height);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);

    // The destination really is 300 x 200: cleared, its far corner reads back.
    surface.MakeCurrent();
    surface.SetClearColor(1, 0, 0, 1);
    context->clearRenderDestination(Qon::Gfx::QX_GFX_CLEAR_COLOR);
    Qon::qxSmartPointer<Qon::Gfx::qxImage> image;
    image.adopt(Qon::Gfx::qxImage::_instantiateFromPool(nullptr));
    ASSERT_EQ(context->copyRenderDestinationToMemory(-1, image, 0, 0, 300, 200), Qon::kSuccess);
    ASSERT_EQ(image->getWidth(), 300);
    ASSERT_EQ(image->getHeight(), 200);
    // Last pixel of the last row: (199 * 300 + 299) * 4 = 239996, the final four bytes of a
    // 240000-byte image.
    const unsigned char* corner = image->getPixels() + ((size_t)199 * 300 + 299) * 4;
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 0);
    int destinationWidth = 0, destinationHeight = 0;
    EXPECT_TRUE(context->getRenderDestinationSize(-1, &destinationWidth, &destinationHeight));
    EXPECT_EQ(destinationWidth, 300);
    EXPECT_EQ(destinationHeight, 200);
    context->setCallTrace(nullptr, nullptr);
}

// Every frame sets its viewport: a drawable of the size asked for stays, with what was drawn in it;
// another size makes a new one.
TEST_F(RenderSurfaceTest, SetViewportKeepsADrawableOfTheSizeAskedFor)
{
    RenderSurface surface;
    RenderSurface::Description description;
    description.width = 64;
    description.height = 48;
    ASSERT_TRUE(surface.Create(description));
    Qon::Gfx::qxVisualContext* context = surface.GetVisualContext();
    ASSERT_NE(context, nullptr);
    // Differs from the 64 x 48 of Create, so the drawable is replaced here, before the trace
    // starts and before anything is drawn.
    surface.SetViewport(0, 0, 120, 80);
    surface.MakeCurrent();
    surface.SetClearColor(0, 1, 0, 1);
    context->clearRenderDestination(Qon::Gfx::QX_GFX_CLEAR_COLOR);

    std::vector<std::string> calls;
    record(context, calls);
    for (int frame = 0; frame < 3; ++frame)
        surface.SetViewport(0, 0, 120, 80);
    // Three frames with two calls each, rectangle and viewport; a resize would add a third call to
    // a frame.
    ASSERT_EQ(calls.size(), 6u);
    for (const std::string& call : calls)
        EXPECT_EQ(call.rfind("resizeRenderDestination(", 0), std::string::npos) << call;
    Qon::qxSmartPointer<Qon::Gfx::qxImage> image;
    image.adopt(Qon::Gfx::qxImage::_instantiateFromPool(nullptr));
    ASSERT_EQ(context->copyRenderDestinationToMemory(-1, image, 0, 0, 120, 80), Qon::kSuccess);
    // Offset (79 * 120 + 119) * 4 = 38396, the last pixel. It is still green from the clear before
    // the three frames, so the drawable was not replaced.
    const unsigned char* corner = image->getPixels() + ((size_t)79 * 120 + 119) * 4;
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 255);

    calls.clear();
    // Only the width changes, from 120 to 100, and that is enough for a new drawable.
    surface.SetViewport(0, 0, 100, 80);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("resizeRenderDestination(", 0), 0u) << calls[0];
    int width = 0, height = 0;
    EXPECT_TRUE(context->getRenderDestinationSize(-1, &width, &height));
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 80);
    // The vector was declared after the surface and is destroyed before it, so the trace has to be
    // unhooked here.
    context->setCallTrace(nullptr, nullptr);
}

TEST_F(RenderSurfaceTest, SurfaceWithNativeHandlesGivesItsDestinationBackWhenDeleted)
{
    // The integers serve only as distinct non-null addresses for the handles. The vector sits
    // outside the block below because the calls of interest are made while the surface is being
    // destroyed.
    int view = 0, other = 0, native = 0;
    std::vector<std::string> calls;
    {
        RenderSurface surface;
        RenderSurface::Description description;
        description.width = 16;
        description.height = 16;
        description.view = &view;
        description.window = &other;
        description.gl_context = &native;
        ASSERT_TRUE(surface.Create(description));
        record(surface.GetVisualContext(), calls);
    }
    // Deleting the surface gives its destination back and detaches the native context.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("destroyRenderDestination(", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "attachContext(null)");
}

TEST_F(RenderSurfaceTest, FailedCreateLeavesTheSurfaceAsItWas)
{
    std::vector<std::string> calls;
    RenderSurface surface;
    RenderSurface::Description bad;
    bad.width = 0; // no destination can be made
    bad.height = 10;
    EXPECT_FALSE(surface.Create(bad));
    EXPECT_EQ(surface.GetVisualContext(), nullptr);

    RenderSurface::Description good;
    good.width = 32;
    good.height = 32;
    ASSERT_TRUE(surface.Create(good));
    Qon::Gfx::qxVisualContext* context = surface.GetVisualContext();
    record(context, calls);
    // A failed Create on a working surface must keep the same context and make no call on it,
    // which the empty trace shows.
    EXPECT_FALSE(surface.Create(bad));
    EXPECT_EQ(surface.GetVisualContext(), context);
    EXPECT_TRUE(surface.IsDestinationStatus8());
    // GoogleTest evaluates the streamed message only on failure, so front() is not reached on an
    // empty vector.
    EXPECT_TRUE(calls.empty()) << calls.front();
    context->setCallTrace(nullptr, nullptr);

    // A second success replaces the context.
    ASSERT_TRUE(surface.Create(good));
    EXPECT_NE(surface.GetVisualContext(), nullptr);
}

TEST_F(RenderSurfaceTest, SurfaceThatNeverWorkedTouchesNothingWhenDeleted)
{
    // Held by pointer so that the deletion is an explicit step of the test, after the calls on a
    // surface that has no context.
    auto surface = std::make_unique<RenderSurface>();
    RenderSurface::Description bad;
    bad.width = -5;
    EXPECT_FALSE(surface->Create(bad));
    surface->SetViewport(0, 0, 10, 10);
    surface->MakeCurrent();
    surface->SetClearColor(0, 0, 0, 1);
    EXPECT_FALSE(surface->IsDestinationStatus8());
    surface.reset();
}

} // namespace korvanta::graphics
