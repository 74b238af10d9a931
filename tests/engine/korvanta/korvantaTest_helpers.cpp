#include "tests/engine/korvanta/korvantaTest_helpers.h"

#include <cstdlib>

#include <GL/gl.h>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/RunTimeField.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/korvanta/VorthexExtLibrary.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSgLibrary.h"
#include "platform/gl/glcontext.h"

namespace Qon::korvanta
{

void KorvantaEngineTest::SetUp()
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    Qon::libQXSg_dazRegister();
    korvanta_vorthexext_dazRegister();
}

void KorvantaEngineTest::TearDown()
{
    if (Core::DazCore)
        Qon::qxReleaseVorthex();
}

void KorvantaEngineTest::registerTraversalFields()
{
    FrameInfo::Register();
    ShaderLibrary::Register();
    ComponentIDField::Register();
}

void KorvantaGLTest::SetUp()
{
    std::string why;
    // The software renderer draws on the calling thread: the surfaces here are small.
    setenv("LP_NUM_THREADS", "0", 0);
    if (!platform::gl::displayAvailable(&why))
        GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
    KorvantaEngineTest::SetUp();
    context.adopt(Gfx::qxVisualContext::_instantiateFromPool(nullptr));
    ASSERT_FALSE(context.isNull());
    Gfx::qxRenderDestinationFormat format;
    format._width = kSize;
    format._height = kSize;
    ASSERT_GT(context->createRenderDestination(&format), 0);
    ASSERT_EQ(context->realize(), Qon::kSuccess);
}

void KorvantaGLTest::TearDown()
{
    context = nullptr;
    KorvantaEngineTest::TearDown();
}

void KorvantaGLTest::clear(float red, float green, float blue)
{
    glClearColor(red, green, blue, 1);
    glClearDepth(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<unsigned char> KorvantaGLTest::readPixels() const
{
    std::vector<unsigned char> image(kSize * kSize * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    return image;
}

Math::qxVec4f KorvantaGLTest::pixel(const std::vector<unsigned char>& image, int x, int y) const
{
    const unsigned char* p = &image[(size_t)(y * kSize + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

int KorvantaGLTest::litPixels(const std::vector<unsigned char>& image, int threshold)
{
    int lit = 0;
    for (size_t i = 0; i + 3 < image.size(); i += 4)
        lit += image[i] > threshold || image[i + 1] > threshold || image[i + 2] > threshold;
    return lit;
}

qxSmartPointer<Sg::qxGeometry> makeTriangles(const std::vector<Math::qxVec3f>& positions)
{
    auto node = make<Sg::qxGeometry>();
    auto attr = make<Attrs::qxGeometryAttr1_5>();
    unsigned int n = (unsigned int)positions.size();
    attr->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), n, 0, nullptr);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, n / 3, 0, 0);
    for (unsigned int i = 0; i < n; ++i)
        attr->getVertexArray()->setPosition(i, positions[i]);
    attr->getVertexArray()->commit();
    node->addGeometryAttr(attr);
    return node;
}

} // namespace Qon::korvanta
