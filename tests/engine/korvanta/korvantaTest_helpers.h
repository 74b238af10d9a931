#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxVec.h"

namespace Qon::Sg
{
class qxGeometry;
}

namespace Qon::korvanta
{

// A fresh engine around each test with the scene-graph library and this library registered; the
// traversal fields are added only where a test says so.
class KorvantaEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The three run-time traversal fields, as the render engine adds them at start-up.
    static void registerTraversalFields();
};

// The same with a realised OpenGL context drawing into a kSize x kSize pbuffer; skips without an
// EGL display.
class KorvantaGLTest : public KorvantaEngineTest
{
protected:
    static constexpr int kSize = 64;
    void SetUp() override;
    void TearDown() override;
    void clear(float red = 0, float green = 0, float blue = 0);
    // RGBA bytes, row 0 at the bottom.
    std::vector<unsigned char> readPixels() const;
    Math::qxVec4f pixel(const std::vector<unsigned char>& image, int x, int y) const;
    // Pixels whose red, green or blue exceed the threshold (0..255).
    static int litPixels(const std::vector<unsigned char>& image, int threshold = 40);
    qxSmartPointer<Gfx::qxVisualContext> context;
};

template <class C> qxSmartPointer<C> make()
{
    qxSmartPointer<C> object;
    object.adopt(C::_instantiateFromPool(nullptr));
    return object;
}

// A geometry node of triangles (positions only), three vertices per triangle.
qxSmartPointer<Sg::qxGeometry> makeTriangles(const std::vector<Math::qxVec3f>& positions);

} // namespace Qon::korvanta
