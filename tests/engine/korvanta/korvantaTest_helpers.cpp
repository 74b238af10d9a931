/*
 * Builds the fixtures and small scenes that the library's tests share. Each fixture's SetUp
 * extends the one below it: engine, then GL context, then a traversal with a default camera. A
 * frame clears the buffer, passes the projection to the context, lets the traversal collect the
 * graph into its output, applies that output to draw, and reads the pixels back. The members
 * `view` and `projection` serve both drawing and predicting pixel positions, so the two agree as
 * long as the camera is changed through the camera functions.
 */
#include "tests/engine/korvanta/korvantaTest_helpers.h"

#include <cstdlib>

#include <GL/gl.h>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/korvanta/RunTimeField.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/korvanta/VorthexExtLibrary.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSgLibrary.h"
#include "platform/gl/glcontext.h"

namespace Qon::korvanta
{

void registerTraversalFields()
{
    FrameInfo::Register();
    ShaderLibrary::Register();
    ComponentIDField::Register();
}

void KorvantaEngineTest::SetUp()
{
    // The base class starts the engine, which has to be running before classes can register.
    Sg::qxSgEngineTest::SetUp();
    korvanta_vorthexext_dazRegister();
}

void KorvantaGLTest::SetUp()
{
    Sg::qxRenderGLTest::SetUp();
    // Without a display the base class skips the test and there may be no engine to register with.
    if (!IsSkipped() && !HasFatalFailure())
        korvanta_vorthexext_dazRegister();
}

int KorvantaGLTest::litPixels(const std::vector<unsigned char>& image, int threshold)
{
    int lit = 0;
    // Steps over four bytes per pixel, and the bound i + 3 leaves out an incomplete last pixel. A
    // pixel counts once however many of its channels exceed the threshold; alpha is ignored.
    for (size_t i = 0; i + 3 < image.size(); i += 4)
        lit += image[i] > threshold || image[i + 1] > threshold || image[i + 2] > threshold;
    return lit;
}

void KorvantaRenderTest::SetUp()
{
    KorvantaGLTest::SetUp();
    // The derived SetUp still runs on after a skip in the base class, so this has to stop before
    // the context is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    registerTraversalFields();
    traversal = make<Sg::qxFrustCullTraversal>();
    // A fatal failure here leaves SetUp at once, so a derived fixture has to check
    // HasFatalFailure() before it uses the traversal.
    ASSERT_NE(traversal->setVisualContext(context), 0);
    perspective(Math::qxVec3f(0, 0, 5));
}

void KorvantaRenderTest::TearDown()
{
    // The traversal was given the context, so it is released before the base class tears that
    // context down.
    traversal = nullptr;
    KorvantaGLTest::TearDown();
}

qxSmartPointer<RootComponent> makeModelGraph()
{
    // Takes and returns the smart pointer, so a node can be named inside the call that appends it.
    auto named = [](auto node, const char* name)
    {
        node->setName(name);
        return node;
    };
    auto root = named(make<RootComponent>(), "root");
    auto definition = named(make<ComponentDefinition>(), "definition");
    auto instances = named(make<ComponentInstanceGroup>(), "instances");
    auto edges = named(make<EdgeGraph>(), "edges");
    auto faces = named(make<FaceGraph>(), "faces");
    root->appendChild(definition);
    definition->appendChild(instances);
    instances->appendChild(edges);
    edges->appendChild(named(make<EdgeGroup>(), "edgeGroup"));
    instances->appendChild(faces);
    faces->appendChild(named(make<FaceGroup>(), "faceGroup"));
    faces->appendChild(named(make<ImageFace>(), "image"));
    root->appendChild(named(make<ClipPlane>(), "clip"));
    return root;
}

void KorvantaRenderTest::perspective(const Math::qxVec3f& eye, float fovY, float nearZ, float farZ)
{
    view.makeLookAt(eye, Math::qxVec3f(0, 0, 0), Math::qxVec3f(0, 1, 0));
    projection.makePerspectiveProjection(0.0f, fovY, 1.0f, nearZ, farZ);
    // Only the view goes to the traversal here. The projection reaches the frame through scene()
    // and frame(), so a root built before a change of camera still carries the old projection.
    traversal->setViewMatrix(&view);
}

void KorvantaRenderTest::orthographic(float half, float distance, float nearZ, float farZ)
{
    // With the defaults the eye is at z = 10, so the near and far planes lie at z = 9 and z = -90.
    view.makeLookAt(Math::qxVec3f(0, 0, distance), Math::qxVec3f(0, 0, 0), Math::qxVec3f(0, 1, 0));
    projection.makeOrthographicProjection(-half, half, -half, half, nearZ, farZ);
    traversal->setViewMatrix(&view);
}

qxSmartPointer<Sg::qxAttrSet> KorvantaRenderTest::scene(std::initializer_list<Attrs::qxAttr*> attrs)
{
    auto root = make<Sg::qxAttrSet>();
    auto camera = make<Attrs::qxProjectionMatrixAttr>();
    camera->setMatrix(projection);
    root->appendAttr(camera);
    for (Attrs::qxAttr* a : attrs)
        root->appendAttr(a);
    return root;
}

std::vector<unsigned char> KorvantaRenderTest::frame(Sg::qxNode* root)
{
    clear();
    // As a render scene does: the context holds the frame's projection, which the traversal takes
    // as its default.
    context->setMatrix(Gfx::QX_GFX_MATRIX_STACK_PROJECTION, projection);
    // Clears the state of the previous frame, so that its packages are not drawn again with the
    // new ones.
    traversal->reset();
    traversal->apply(root);
    // Applying the traversal to the graph only fills its output; the drawing happens here, and so
    // must come before the pixels are read.
    traversal->getOutput()->apply(context.get());
    return readPixels();
}

Math::qxVec3f KorvantaRenderTest::project(const Math::qxVec3f& point) const
{
    Math::qxMatrix44f toClip;
    // Points are row vectors, so the view comes first in the product and the projection second.
    toClip.multiply(view, projection);
    Math::qxVec4f clip;
    clip.transformPoint(Math::qxVec4f(point, 1), toClip);
    // Division by w gives -1..1, which is mapped to 0..kSize: a point on the view axis lands at
    // kSize / 2. The depth is mapped to 0..1, to match the depth buffer.
    return Math::qxVec3f((clip.x / clip.w + 1) * 0.5f * kSize, (clip.y / clip.w + 1) * 0.5f * kSize,
                         (clip.z / clip.w + 1) * 0.5f);
}

float KorvantaRenderTest::depthAt(int x, int y) const
{
    // Stays at -1, outside the range of real depths, if the read delivers nothing.
    float depth = -1;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

bool KorvantaRenderTest::litNear(const std::vector<unsigned char>& image, float x, float y, int radius) const
{
    // Pixel centres lie at .5, so dropping the fraction gives the pixel that holds the point: 12.7
    // falls in pixel 12.
    int cx = (int)x, cy = (int)y;
    for (int j = cy - radius; j <= cy + radius; ++j)
        for (int i = cx - radius; i <= cx + radius; ++i)
        {
            // Near the border part of the square lies outside the image; those positions are
            // skipped so that the index below stays in range.
            if (i < 0 || j < 0 || i >= kSize || j >= kSize)
                continue;
            const unsigned char* p = &image[(size_t)(j * kSize + i) * 4];
            if (p[0] > 40 || p[1] > 40 || p[2] > 40)
                return true;
        }
    return false;
}

qxSmartPointer<Attrs::qxAttr> colorAttr(float red, float green, float blue, float alpha)
{
    auto color = make<Attrs::qxColorAttr>();
    color->set(Math::qxVec4f(red, green, blue, alpha));
    // The new pointer takes its own reference to the same object through the base type, so the
    // attribute outlives `color`.
    return qxSmartPointer<Attrs::qxAttr>(color.get());
}

qxSmartPointer<Sg::qxGeometry> makeTriangles(const std::vector<Math::qxVec3f>& positions)
{
    auto node = make<Sg::qxGeometry>();
    auto attr = make<Attrs::qxGeometryAttr1_5>();
    unsigned int n = (unsigned int)positions.size();
    attr->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), n, 0, nullptr);
    // Whole triangles only: 7 positions would give 2 triangles, with the last vertex unused, and
    // an empty list gives 0.
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, n / 3, 0, 0);
    for (unsigned int i = 0; i < n; ++i)
        attr->getVertexArray()->setPosition(i, positions[i]);
    // Follows the last setPosition, so that the complete data is what gets committed.
    attr->getVertexArray()->commit();
    node->addGeometryAttr(attr);
    return node;
}

} // namespace Qon::korvanta
