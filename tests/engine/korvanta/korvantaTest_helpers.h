#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

namespace Qon::Attrs
{
class qxAttr;
}

namespace Qon::korvanta
{

// The three run-time traversal fields, as the render engine adds them at start-up.
void registerTraversalFields();

// A fresh engine around each test with the scene-graph library and this library registered; the
// traversal fields are added only where a test says so.
class KorvantaEngineTest : public Sg::qxSgEngineTest
{
protected:
    void SetUp() override;
};

// The same with a realised OpenGL context drawing into a kSize x kSize pbuffer; skips without an
// EGL display.
class KorvantaGLTest : public Sg::qxRenderGLTest
{
protected:
    void SetUp() override;
    // Pixels whose red, green or blue exceed the threshold (0..255).
    static int litPixels(const std::vector<unsigned char>& image, int threshold = 40);
};

// Frames of a scene graph through a frustum-culling traversal with the traversal fields, under a
// camera the test sets; pixel positions are predicted from the same camera.
class KorvantaRenderTest : public KorvantaGLTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Eye looking at the origin with y up; vertical field of view in degrees.
    void perspective(const Math::qxVec3f& eye, float fovY = 60, float nearZ = 1, float farZ = 100);
    // Eye at (0, 0, distance) looking along -z at [-half, half] squared.
    void orthographic(float half, float distance = 10, float nearZ = 1, float farZ = 100);
    // The root of a scene: the camera's projection and the given attributes.
    qxSmartPointer<Sg::qxAttrSet> scene(std::initializer_list<Attrs::qxAttr*> attrs = {});
    // Draws one frame of the graph and reads it back.
    std::vector<unsigned char> frame(Sg::qxNode* root);
    // Where a model point lands in window coordinates (x right, y up, pixel centres at .5).
    Math::qxVec3f project(const Math::qxVec3f& point) const;
    // The depth buffer at a pixel, 0 near to 1 far.
    float depthAt(int x, int y) const;
    // Whether a pixel within `radius` of (x, y) is lit.
    bool litNear(const std::vector<unsigned char>& image, float x, float y, int radius = 1) const;

    qxSmartPointer<Sg::qxFrustCullTraversal> traversal;
    Math::qxMatrix44f view;
    Math::qxMatrix44f projection;
};

// An opaque colour attribute.
qxSmartPointer<Attrs::qxAttr> colorAttr(float red, float green, float blue, float alpha = 1);

template <class C> qxSmartPointer<C> make()
{
    qxSmartPointer<C> object;
    object.adopt(C::_instantiateFromPool(nullptr));
    return object;
}

class RootComponent;

// The nine model node classes in one graph, each node named after its part: root -> definition
// -> instances -> (edges -> edgeGroup, faces -> (faceGroup, image)), and root -> clip.
qxSmartPointer<RootComponent> makeModelGraph();

// A geometry node of triangles (positions only), three vertices per triangle.
qxSmartPointer<Sg::qxGeometry> makeTriangles(const std::vector<Math::qxVec3f>& positions);

} // namespace Qon::korvanta
