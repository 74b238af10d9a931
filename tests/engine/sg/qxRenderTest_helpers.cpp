/*
 * Prepares a headless OpenGL context for render tests and builds the small meshes, textures and
 * attribute sets they draw. The base fixture holds the context and its square surface, and the
 * camera fixture adds a traversal, a fixed view and a root attribute set. A frame runs from
 * clearing through the walk and the drawing to a byte image, which pixel() then samples, while
 * screen() and plane() convert between pixels and world units. The context, traversal and root
 * exist only once SetUp has run without a skip, so derived fixtures must check for one before
 * going on.
 */
#include "tests/engine/sg/qxRenderTest_helpers.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <GL/gl.h>

#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "platform/gl/glcontext.h"

namespace Qon::Sg
{

void qxRenderGLTest::SetUp()
{
    std::string why;
    // The last argument keeps a value already in the environment. Otherwise llvmpipe, Mesa's
    // software rasteriser, runs without worker threads. This comes before the display probe so
    // that a driver started there already sees it.
    setenv("LP_NUM_THREADS", "0", 0);
    // The skip returns from this function only, so a derived SetUp carries on unless it tests
    // IsSkipped() itself. GoogleTest still calls TearDown afterwards.
    if (!platform::gl::displayAvailable(&why))
        GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
    qxSgEngineTest::SetUp();
    context.adopt(Gfx::qxVisualContext::_instantiateFromPool(nullptr));
    ASSERT_FALSE(context.isNull());
    Gfx::qxRenderDestinationFormat format;
    format._width = kSize;
    format._height = kSize;
    ASSERT_GT(context->createRenderDestination(&format), 0);
    ASSERT_EQ(context->realize(), Qon::kSuccess);
}

void qxRenderGLTest::TearDown()
{
    // The context is released while the engine is still up. After a skip the engine's own SetUp
    // has not run, and the test on the core pointer then keeps its TearDown from running too.
    context = nullptr;
    if (Core::DazCore)
        qxSgEngineTest::TearDown();
}

void qxRenderGLTest::clear()
{
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    // glClear obeys the depth mask, so a previous frame that left depth writes off would otherwise
    // keep its old depth values.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<unsigned char> qxRenderGLTest::readPixels() const
{
    std::vector<unsigned char> image(kSize * kSize * 4);
    glFinish();
    // Alignment 1 means rows follow each other without padding, which the index arithmetic in
    // pixel() relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    return image;
}

Math::qxVec4f qxRenderGLTest::pixel(const std::vector<unsigned char>& image, int x, int y) const
{
    // Pixel (32, 32) starts at byte (32 x 64 + 32) x 4 = 8320. Nothing checks the range, so x and
    // y must lie in 0 to 63.
    const unsigned char* p = &image[(y * kSize + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void qxCameraGLTest::SetUp()
{
    qxRenderGLTest::SetUp();
    if (IsSkipped())
        return;
    traversal = qxMake<qxCommonTraversal>();
    ASSERT_NE(traversal->setVisualContext(context), 0);
    traversal->setPerspective(60, 0, 1, 1, 100);
    view.makeLookAt(Math::qxVec3f(0, 0, 5), Math::qxVec3f(0, 0, 0), Math::qxVec3f(0, 1, 0));
    traversal->setViewMatrix(&view);
    auto projection = qxMake<Attrs::qxProjectionMatrixAttr>();
    // Read after setPerspective, so that the matrix used for drawing is the one the traversal was
    // given.
    projection->setMatrix(traversal->getProjectionMatrix());
    auto depth = qxMake<Attrs::qxDepthStateAttr>();
    depth->setState(true);
    // The order counts: tests fetch the projection as attribute 0 and the depth state as attribute
    // 1.
    root = qxMakeAttrSet({projection, depth});
}

void qxCameraGLTest::TearDown()
{
    root = nullptr;
    traversal = nullptr;
    qxRenderGLTest::TearDown();
}

std::vector<unsigned char> qxCameraGLTest::frame(qxNode* node)
{
    clear();
    traversal->reset();
    traversal->apply(node);
    // The walk collects into the traversal's output, and applying that output draws it, so the
    // read-back has to come last.
    traversal->getOutput()->apply(context.get());
    return readPixels();
}

// Plane units per pixel: the half-height 5 tan 30 spans half the surface.
int qxCameraGLTest::screen(float v)
{
    const float unitsPerPixel = 5 * std::tan(3.14159265f / 6) / (kSize / 2);
    // One pixel is 2.887 / 32 = 0.0902 units, so v = -1 gives floor(32 - 11.09) = 20. Floor
    // matters left of the surface: v = -2.9 gives -0.15 and so -1, where a plain cast would return
    // column 0.
    return (int)std::floor(kSize / 2 + v / unitsPerPixel);
}

float qxCameraGLTest::plane(int p)
{
    const float unitsPerPixel = 5 * std::tan(3.14159265f / 6) / (kSize / 2);
    // The half moves from the pixel's edge to its centre. Columns 31 and 32 give -0.045 and 0.045,
    // so no pixel centre lies exactly on 0.
    return (p + 0.5f - kSize / 2) * unitsPerPixel;
}

namespace
{
// Takes an unindexed list, three positions per triangle, with one normal for each position.
qxSmartPointer<qxGeometry> makeTriangles(const std::vector<Math::qxVec3f>& positions,
                                         const std::vector<Math::qxVec3f>& normals)
{
    auto g = qxMake<qxGeometry>();
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    unsigned int n = (unsigned int)positions.size();
    attr->configureVertexArray(
        Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions | Gfx::qxVertexFormat::kNormals), n, 0, nullptr);
    attr->configurePrimitive((Gfx::QX_GFX_DRAW)3, n / 3, 0, 0);
    for (unsigned int i = 0; i < n; ++i)
    {
        attr->getVertexArray()->setPosition(i, positions[i]);
        attr->getVertexArray()->setNormal(i, normals[i]);
    }
    attr->getVertexArray()->commit();
    g->addGeometryAttr(attr);
    return g;
}
} // namespace

qxSmartPointer<qxGeometry> qxMakeBox(float hx, float hy, float hz)
{
    std::vector<Math::qxVec3f> p;
    std::vector<Math::qxVec3f> n;
    // Each face: its normal axis, and two in-plane axes giving a counter-clockwise order from outside.
    const float h[3] = {hx, hy, hz};
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            int u = (axis + 1) % 3;
            int v = (axis + 2) % 3;
            // With u and v in cyclic order, u x v points along +axis: for axis 0, y x z = +x.
            // Swapping them on the negative side gives z x y = -x, so that face is also wound to
            // face outwards.
            if (sign < 0)
                std::swap(u, v);
            auto corner = [&](float a, float b)
            {
                float c[3];
                c[axis] = sign * h[axis];
                c[u] = a * h[u];
                c[v] = b * h[v];
                return Math::qxVec3f(c[0], c[1], c[2]);
            };
            Math::qxVec3f q[4] = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
            float nn[3] = {0, 0, 0};
            nn[axis] = (float)sign;
            // Splits the face along the diagonal from corner 0 to corner 2, both halves keeping
            // its winding. Corners are repeated, not shared, so each face has its own normals: 6
            // faces x 6 = 36 vertices.
            for (int k : {0, 1, 2, 0, 2, 3})
            {
                p.push_back(q[k]);
                n.push_back(Math::qxVec3f(nn[0], nn[1], nn[2]));
            }
        }
    return makeTriangles(p, n);
}

qxSmartPointer<qxGeometry> qxMakeQuad(float h)
{
    Math::qxVec3f q[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    std::vector<Math::qxVec3f> p;
    for (int k : {0, 1, 2, 0, 2, 3})
        p.push_back(q[k]);
    return makeTriangles(p, std::vector<Math::qxVec3f>(6, Math::qxVec3f(0, 0, 1)));
}

qxSmartPointer<qxGeometry> qxMakeWeightedSquare(float cx, float cy, float h, float w0, float w1)
{
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    Gfx::qxVertexFormat format(Gfx::qxVertexFormat::kPositions | Gfx::qxVertexFormat::kNormals |
                               Gfx::qxVertexFormat::kColors);
    // Set before configureVertexArray, which receives the format and has to make room for both
    // weights.
    format.setBlendWeightCount(2);
    attr->configureVertexArray(format, 6, 0, nullptr);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2, 0, 0);
    Gfx::qxVertexArray* va = attr->getVertexArray();
    const Math::qxVec3f q[4] = {
        {cx - h, cy - h, 0}, {cx + h, cy - h, 0}, {cx + h, cy + h, 0}, {cx - h, cy + h, 0}};
    unsigned int v = 0;
    for (int k : {0, 1, 2, 0, 2, 3})
    {
        va->setPosition(v, q[k]);
        va->setNormal(v, Math::qxVec3f(0, 0, 1));
        va->setColor(v, 0xFFFFFFFFu);
        // The weights go in exactly as given. Nothing here scales them to a sum of 1, so that is
        // the caller's choice.
        va->setBlendWeight(v, 0, w0);
        va->setBlendWeight(v, 1, w1);
        ++v;
    }
    va->commit();
    auto g = qxMake<qxGeometry>();
    g->addGeometryAttr(attr);
    return g;
}

qxSmartPointer<qxGeometry> qxMakeTexturedQuad(float h)
{
    const Math::qxVec3f q[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    const Math::qxVec2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    // The 2u << 16 term asks for two texture coordinate sets, matching sets 0 and 1 written in the
    // loop.
    attr->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions |
                                                   Gfx::qxVertexFormat::kNormals |
                                                   Gfx::qxVertexFormat::kColors | (2u << 16)),
                               6, 0, nullptr);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2, 0, 0);
    Gfx::qxVertexArray* va = attr->getVertexArray();
    int v = 0;
    for (int k : {0, 1, 2, 0, 2, 3})
    {
        va->setPosition(v, q[k]);
        va->setNormal(v, Math::qxVec3f(0, 0, 1));
        va->setColor(v, 0xFFFFFFFFu);
        va->setTextureCoord(v, 0, uv[k]);
        va->setTextureCoord(v, 1, uv[k]);
        ++v;
    }
    va->commit();
    auto g = qxMake<qxGeometry>();
    g->addGeometryAttr(attr);
    return g;
}

qxSmartPointer<Attrs::qxTextureAttr> qxMakeNearestTexture(const std::vector<unsigned char>& rgb, int w, int h)
{
    auto image = qxMake<Gfx::qxImage>();
    // The buffer must hold w x h x 3 bytes, so 12 for a 2 x 2 image; its size is not checked
    // against w and h.
    image->loadBuffer(rgb.data(), Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8, w, h);
    auto texture = qxMake<Attrs::qxTextureAttr>();
    texture->setImage(image, 0);
    // Nearest filtering both ways keeps neighbouring texels from mixing, so a drawn pixel shows
    // one texel's colour. Only level 0 is supplied, hence no further levels are asked for below.
    texture->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
    texture->setMinificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
    texture->_mipmapMode = Gfx::QX_GFX_TEXTURE_MODE_LEVELS_GIVEN;
    return texture;
}

qxSmartPointer<qxAttrSet> qxMakeEqualDepthSet(qxNode* node)
{
    auto equalDepth = qxMake<Attrs::qxDepthFunctionAttr>();
    // A later pass over the same geometry produces equal depths, which OpenGL's default test,
    // strictly less, would reject.
    equalDepth->setFunc(Gfx::QX_GFX_DEPTH_TEST_FUNCTION_LEQUAL);
    auto set = qxMakeAttrSet({equalDepth});
    set->appendChild(node);
    return set;
}

qxSmartPointer<qxAttrSet> qxMakeAttrSet(std::initializer_list<Attrs::qxAttr*> attrs)
{
    auto set = qxMake<qxAttrSet>();
    for (Attrs::qxAttr* a : attrs)
        set->appendAttr(a);
    return set;
}

} // namespace Qon::Sg
