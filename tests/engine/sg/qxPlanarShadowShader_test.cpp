/*
 * Checks planar shadows from the flattening matrix up to the pixels on the ground. The first tests
 * need no drawing: they project single points by hand and compare them with the matrix and with
 * what the processor writes into its model-view and projection attributes. The drawing tests look
 * straight down on a white ground and read pixels at known world positions. There, a light has to
 * be known to the scene, switched on and given to the shader, and the shadow's place follows from
 * the box and the light direction.
 */
#include "engine/sg/qxPlanarShadowShader.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxTransform.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

namespace Qon::Sg
{
namespace
{

using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec4f;

// Multiplies a row vector by the matrix, so element r * 4 + k takes input r to output k. A
// translation has to sit in elements 12 to 14, where w = 1 picks it up: moving by (0, 0, -5) takes
// (1, 5, 0, 1) to (1, 5, -5, 1).
qxVec4f apply(const qxMatrix44f& m, const qxVec4f& v)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 4; ++r)
            out[k] += in[r] * m.m[r * 4 + k];
    return {out[0], out[1], out[2], out[3]};
}

class qxPlanarShadowTest : public qxSgEngineTest
{
};

TEST_F(qxPlanarShadowTest, PlaneAndFlatteningMatrix)
{
    auto shader = qxMake<qxPlanarShadowShader>();
    EXPECT_EQ(shader->_shadowPlane, qxVec4f(0, 1, 0, 0));
    EXPECT_EQ(shader->_shadowColor, qxVec4f(0, 0, 0, 1));
    // The distance counts in lengths of the normal, which is not normalised: 1 * (0, 2, 0) is the
    // point on the plane, and the last component is -(2 * 2) = -4. The plane is thus y = 2.
    shader->setShadowPlane(qxVec3f(0, 2, 0), 1);
    EXPECT_EQ(shader->_shadowPlane, qxVec4f(0, 2, 0, -4));
    shader->setShadowPlane(qxVec3f(0, 1, 0), 0);
    EXPECT_EQ(shader->_shadowPlane, qxVec4f(0, 1, 0, 0));

    struct Case
    {
        // A light with w = 0 is a direction towards the light, one with w = 1 a position.
        qxVec4f light, point, want; // want after division by w
    };
    // The wanted points follow from the rays. From (0, 10, 0) through (1, 5, 0) the ray moves 1 in
    // x for every 5 down and meets the ground at x = 2. The slanted one falls 3 units from (0, 3,
    // 1) and so also moves 3 in x, to -3.
    const Case cases[] = {
        {{0, 1, 0, 0}, {3, 7, -2, 1}, {3, 0, -2, 1}}, // straight down
        {{0, 10, 0, 1}, {1, 5, 0, 1}, {2, 0, 0, 1}},  // positional above
        {{1, 1, 0, 0}, {0, 3, 1, 1}, {-3, 0, 1, 1}},  // slanted: along (-1, -1, 0)
    };
    for (const Case& c : cases)
    {
        qxVec4f p = apply(qxPlanarShadowMatrix(c.light, qxVec4f(0, 1, 0, 0)), c.point);
        // A w of 0 would mean that the ray never meets the plane, and the divisions below would be
        // meaningless.
        ASSERT_NE(p.w, 0.0f);
        EXPECT_NEAR(p.x / p.w, c.want.x, 1e-5f);
        EXPECT_NEAR(p.y / p.w, c.want.y, 1e-5f);
        EXPECT_NEAR(p.z / p.w, c.want.z, 1e-5f);
    }
    // The positional case before division: dot 10, (10, 0, 0, 5).
    EXPECT_EQ(apply(qxPlanarShadowMatrix({0, 10, 0, 1}, {0, 1, 0, 0}), {1, 5, 0, 1}), qxVec4f(10, 0, 0, 5));
}

TEST_F(qxPlanarShadowTest, ProcessorNeedsAMatrixAndFollowsItsLight)
{
    auto processor = qxMake<qxPlanarShadowProcessor>();
    auto shader = qxMake<qxSimpleShader>();
    EXPECT_FALSE(processor->configure(shader, nullptr));

    auto mv = qxMake<Attrs::qxModelViewMatrixAttr>();
    auto projection = qxMake<Attrs::qxProjectionMatrixAttr>();
    // The field is a plain pointer set directly, so ref() adds the reference that the processor's
    // hold on the object stands for. The projection and the light below are handled in the same
    // way.
    processor->_modelViewMatrix = mv.get();
    mv->ref();
    processor->_projectionMatrix = projection.get();
    projection->ref();
    EXPECT_TRUE(processor->configure(shader, nullptr));

    auto light = qxMake<Attrs::qxLightAttr>();
    light->_lightType = 1;
    light->_cachedPosition = qxVec3f(0, 10, 0);
    processor->_light = light.get();
    light->ref();
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    qxMatrix44f view;
    view.makeIdentity().setTranslation(0, 0, -5);
    traversal->setViewMatrix(&view);
    processor->update(shader, traversal);
    EXPECT_TRUE(processor->_isPerspective);
    // The position stays in world space: the view's shift by -5 in z must not show up here.
    EXPECT_EQ(processor->_lightPosition, qxVec3f(0, 10, 0));
    // Eye space in, eye space out: the point (1, 5, 0) of the world lands at (2, 0, 0) of the world.
    qxVec4f eye = apply(view, {1, 5, 0, 1});
    // The matrix has to undo the view, flatten in the world and apply the view again. In numbers,
    // (1, 5, -5) in eye space must land on (2, 0, -5).
    qxVec4f p = apply(mv->_m, eye);
    qxVec4f want = apply(view, {2, 0, 0, 1});
    EXPECT_NEAR(p.x / p.w, want.x, 1e-4f);
    EXPECT_NEAR(p.y / p.w, want.y, 1e-4f);
    EXPECT_NEAR(p.z / p.w, want.z, 1e-4f);
    EXPECT_EQ(projection->_m, mv->_m); // identity model-view and projection below
}

// ---- drawing

class qxPlanarShadowGLTest : public qxRenderGLTest
{
protected:
    // Blending with zero factors clears alpha too: only the colour is compared.
    qxVec3f rgb(const std::vector<unsigned char>& image, int x, int y) const
    {
        qxVec4f p = pixel(image, x, y);
        return {p.x, p.y, p.z};
    }
    void SetUp() override
    {
        qxRenderGLTest::SetUp();
        if (IsSkipped())
            return;
        traversal = qxMake<qxFrustCullTraversal>();
        ASSERT_NE(traversal->setVisualContext(context), 0);
        // Looking straight down from 10 units above the ground; world x to the right, -z up the image.
        traversal->setPerspective(60, 0, 1, 1, 100);
        // The up vector is -z because the camera looks along -y; an up vector along y would be
        // parallel to the view direction and define no orientation.
        view.makeLookAt(qxVec3f(0, 10, 0), qxVec3f(0, 0, 0), qxVec3f(0, 0, -1));
        traversal->setViewMatrix(&view);
        auto projection = qxMake<Attrs::qxProjectionMatrixAttr>();
        projection->setMatrix(traversal->getProjectionMatrix());
        root = qxMakeAttrSet({projection});
        lights = qxMake<qxLightSet>();
        root->appendChild(lights);
        lit = qxMake<qxLightStateSet>();
        root->appendChild(lit);
        shader = qxMake<qxPlanarShadowShader>();
        lit->appendChild(shader);
        // A 4 x 2 x 4 box floating between heights 3 and 5.
        auto lift = qxMake<qxTransform>();
        // The box is built from half sizes 2, 1, 2 around the origin, so lifting it by 4 puts it
        // between 3 and 5.
        qxMatrix44f m;
        m.makeIdentity().setTranslation(0, 4, 0);
        lift->setMatrix(&m);
        lift->appendChild(qxMakeBox(2, 1, 2));
        shader->appendChild(lift);
    }
    void TearDown() override
    {
        shader = nullptr;
        lit = nullptr;
        lights = nullptr;
        root = nullptr;
        traversal = nullptr;
        qxRenderGLTest::TearDown();
    }
    void addLight(const qxVec3f& direction)
    {
        auto light = qxMake<Attrs::qxLightAttr>();
        light->_lightType = 0;
        light->setDirection(direction);
        lights->appendLight(light);
        // Adding the light to the set and to the shader is not enough, as a light that is off
        // casts no shadow. The state attributes are kept in the order of the calls, so the second
        // light has index 1.
        auto on = qxMake<Attrs::qxLightStateAttr>();
        on->setLight(light);
        on->setState(true);
        lit->appendLightStateAttr(on);
        shader->addLight(light);
    }
    // One frame over a white ground with a cleared stencil.
    std::vector<unsigned char> frame()
    {
        clear();
        glClearColor(1, 1, 1, 1);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // The traversal only collects its output; drawing happens when that output is applied to
        // the context. Resetting first matters to the tests that draw two frames.
        traversal->reset();
        traversal->apply(root);
        traversal->getOutput()->apply(context.get());
        return readPixels();
    }
    // The pixel column where the ground point (x, 0, 0) appears.
    int column(float x) const
    {
        // The ground is 10 units away and half the view angle is 30 degrees, so 10 * tan(30) =
        // 5.77 units are visible to each side. Larger values of x fall outside the image.
        float half = 10 * std::tan(30 * 3.14159265f / 180);
        return (int)std::floor(kSize / 2 + x / half * kSize / 2);
    }
    qxSmartPointer<qxFrustCullTraversal> traversal;
    qxMatrix44f view;
    qxSmartPointer<qxAttrSet> root;
    qxSmartPointer<qxLightSet> lights;
    qxSmartPointer<qxLightStateSet> lit;
    qxSmartPointer<qxPlanarShadowShader> shader;
};

TEST_F(qxPlanarShadowGLTest, ShadowLiesWhereTheMatrixProjectsItAndIsBlack)
{
    addLight(qxVec3f(0, -1, 0));
    shader->_shadowColor = qxVec4f(1, 0, 0, 1); // ignored without blending
    auto image = frame();
    const int mid = kSize / 2;
    EXPECT_EQ(rgb(image, mid, mid), qxVec3f(0, 0, 0));
    EXPECT_EQ(rgb(image, column(1.6f), mid), qxVec3f(0, 0, 0));
    // The light is vertical, so the footprint is x from -2 to 2. The box's own top edge, seen from
    // only 5 units away, would reach ground column 4; white at 2.5 shows that the shadow alone is
    // drawn.
    EXPECT_EQ(rgb(image, column(2.5f), mid), qxVec3f(1, 1, 1)); // beyond the footprint
    EXPECT_EQ(rgb(image, column(-2.5f), mid), qxVec3f(1, 1, 1));
}

TEST_F(qxPlanarShadowGLTest, TwoLightsCastTwoShadowsAndLightsThatAreOffNone)
{
    // Along (1, -1, 0) the box falls on x in [1, 7]; along (-1, -1, 0) on [-7, -1].
    addLight(qxVec3f(1, -1, 0));
    // Each point moves sideways by its height: for the first light the nearest edge is -2 + 3 = 1
    // and the farthest 2 + 5 = 7. Between the two shadows x = 0 stays white.
    addLight(qxVec3f(-1, -1, 0));
    auto image = frame();
    const int mid = kSize / 2;
    EXPECT_EQ(rgb(image, column(3), mid), qxVec3f(0, 0, 0));
    EXPECT_EQ(rgb(image, column(-3), mid), qxVec3f(0, 0, 0));
    EXPECT_EQ(rgb(image, mid, mid), qxVec3f(1, 1, 1));

    auto* second = static_cast<Attrs::qxLightStateAttr*>(lit->_lightEnables->get(1));
    // The light stays in the light set and in the shader; its state alone must remove the shadow.
    second->setState(false);
    image = frame();
    EXPECT_EQ(rgb(image, column(3), mid), qxVec3f(0, 0, 0));
    EXPECT_EQ(rgb(image, column(-3), mid), qxVec3f(1, 1, 1));
}

TEST_F(qxPlanarShadowGLTest, StencilBlendsOverlappingTrianglesOnce)
{
    addLight(qxVec3f(0, -1, 0));
    shader->_shadowColor = qxVec4f(0, 0, 0, 0.5f);
    shader->_shadowUseBlend = true;
    const int mid = kSize / 2;
    const float tolerance = 2.0f / 255;
    // Top and bottom faces overlap (at one depth, so the depth test is off): blended twice or more
    // without the stencil.
    auto depth = qxMake<Attrs::qxDepthStateAttr>();
    depth->setState(false);
    root->appendAttr(depth);
    auto image = frame();
    // Black at alpha 0.5 over white gives 0.5 after one blend and 0.25 after two, so a value
    // clearly below 0.5 proves the overlap.
    EXPECT_LT(pixel(image, mid, mid).x, 0.5f - tolerance);
    // The stencil now lets each pixel be blended only once. It relies on frame() clearing the
    // stencil to 0 before drawing.
    shader->_shadowUseStencil = true;
    image = frame();
    EXPECT_NEAR(pixel(image, mid, mid).x, 0.5f, tolerance);
    EXPECT_NEAR(pixel(image, column(1.6f), mid).y, 0.5f, tolerance);
}

} // namespace
} // namespace Qon::Sg
