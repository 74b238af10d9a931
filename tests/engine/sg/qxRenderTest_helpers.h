#pragma once

#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

namespace Qon::Attrs
{
class qxAttr;
class qxGeometryAttr1_5;
class qxTextureAttr;
} // namespace Qon::Attrs

namespace Qon::Sg
{

class qxAttrSet;
class qxCommonTraversal;
class qxGeometry;
class qxNode;

// A realised OpenGL context drawing into a 64 x 64 surface; skips without an EGL display.
class qxRenderGLTest : public qxSgEngineTest
{
protected:
    static constexpr int kSize = 64;
    void SetUp() override;
    void TearDown() override;
    // Clears colour and depth to black and the far plane.
    void clear();
    // The surface as RGBA bytes, row 0 at the bottom.
    std::vector<unsigned char> readPixels() const;
    // The colour at pixel (x, y), y counted from the bottom.
    Math::qxVec4f pixel(const std::vector<unsigned char>& image, int x, int y) const;
    qxSmartPointer<Gfx::qxVisualContext> context;
};

// The same with a traversal seeing the plane z = 0 from (0, 0, 5) through a 60-degree field, and
// a root attribute set holding its projection and depth test, to which a test adds its attributes
// and nodes.
class qxCameraGLTest : public qxRenderGLTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // One frame of node: clear, walk, apply the output, read back.
    std::vector<unsigned char> frame(qxNode* node);
    // The pixel column or row of a point of the plane z = 0.
    static int screen(float v);
    // Plane coordinate of the centre of pixel column or row p.
    static float plane(int p);
    qxSmartPointer<qxCommonTraversal> traversal;
    Math::qxMatrix44f view;
    qxSmartPointer<qxAttrSet> root;
};

// A geometry node drawing an axis-aligned box of the given half sizes around the origin as 12
// triangles with positions and outward normals.
qxSmartPointer<qxGeometry> qxMakeBox(float hx, float hy, float hz);
// A geometry node drawing the square [-h, h]^2 at z = 0 as two triangles facing +z.
qxSmartPointer<qxGeometry> qxMakeQuad(float h);
// A white square of half size h around (cx, cy) at z = 0 facing +z, whose vertices carry two blend
// weights w0 and w1 (for skinned drawing).
qxSmartPointer<qxGeometry> qxMakeWeightedSquare(float cx, float cy, float h, float w0, float w1);
// A white square [-h, h]^2 at z = 0 facing +z as two triangles, with normals and texture
// coordinate sets 0 and 1 both running from (0, 0) to (1, 1) across it.
qxSmartPointer<qxGeometry> qxMakeTexturedQuad(float h);
// A texture of w x h RGB texels (rows from the bottom), sampled at the nearest texel.
qxSmartPointer<Attrs::qxTextureAttr> qxMakeNearestTexture(const std::vector<unsigned char>& rgb, int w,
                                                          int h);
// An attribute set over the node that lets later passes draw over the same depth, as a scene
// drawing multi-pass shaders sets it.
qxSmartPointer<qxAttrSet> qxMakeEqualDepthSet(qxNode* node);
// An attribute set holding the attributes, in order.
qxSmartPointer<qxAttrSet> qxMakeAttrSet(std::initializer_list<Attrs::qxAttr*> attrs);

} // namespace Qon::Sg
