/*
 * Gives each graphics test a headless OpenGL context with a small surface, a record of the
 * context's calls, and ways to read pixels back. SetUp starts the engine core before the context,
 * and TearDown releases them in the opposite order.
 */
#include "tests/engine/gfx/qxGfxTest_helpers.h"

#include <cstdlib>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/gfx/qxGfxRegister.h"
#include "platform/gl/glcontext.h"

namespace Qon::Gfx
{

namespace
{
// The software renderer starts a pool of drawing threads with every context; surfaces in these
// tests are tiny, so drawing on the calling thread keeps each test process quick.
const bool kDrawOnCallingThread = setenv("LP_NUM_THREADS", "0", 0) == 0;
} // namespace

void qxGfxTest::SetUp()
{
    std::string why;
    // Skipping leaves before the core and context exist, which is why TearDown tests for both.
    if (!platform::gl::displayAvailable(&why))
        GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
    ::qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    context = qxVisualContext::_instantiateFromPool(nullptr);
    ASSERT_NE(context, nullptr);
    // The lambda captures nothing and reaches the record through the user pointer, so calls has to
    // stay valid while the context can trace.
    context->setCallTrace([](void* user, const char* call)
                          { static_cast<std::vector<std::string>*>(user)->push_back(call); },
                          &calls);
    qxRenderDestinationFormat format;
    format._width = kWidth;
    format._height = kHeight;
    surface = context->createRenderDestination(&format);
    ASSERT_GT(surface, 0);
    ASSERT_EQ(context->realize(), Qon::kSuccess);
    // Drops what setup itself recorded, so a test sees only its own calls.
    calls.clear();
}

void qxGfxTest::TearDown()
{
    if (context)
        context->release();
    context = nullptr;
    if (Core::DazCore)
        Qon::qxReleaseVorthex();
}

std::vector<unsigned char> qxGfxTest::readPixels()
{
    qxImage* image = qxImage::_instantiateFromPool(nullptr);
    std::vector<unsigned char> pixels;
    // A failed copy yields an empty vector, which pixel must not be given since it checks no
    // bounds.
    if (context->copyRenderDestinationToMemory(-1, image, 0, 0, kWidth, kHeight) == Qon::kSuccess)
        pixels.assign(image->getPixels(), image->getPixels() + image->getImageSize());
    image->release();
    return pixels;
}

unsigned int qxGfxTest::pixel(const std::vector<unsigned char>& pixels, int x, int y)
{
    const unsigned char* p = pixels.data() + 4 * ((size_t)y * kWidth + x);
    // The first byte lands lowest: bytes 255, 0, 0, 255 give 0xFF0000FF. The cast keeps the top
    // byte from shifting into a sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24;
}

std::vector<std::string> qxGfxTest::recorded(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            out.push_back(call);
    return out;
}

} // namespace Qon::Gfx
