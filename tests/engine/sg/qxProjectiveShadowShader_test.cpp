// The projective shadow shader: its defaults and blur geometry against the layout worked out by
// hand, the projection of a point into the shadow map, and on a headless context the shadow that
// a small caster throws where the light predicts, following the light, without leaking targets.
#include <cmath>
#include <vector>

#include <GL/gl.h>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxRenderDestinationAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxProjectiveShadowShader.h"
#include "engine/sg/qxTransform.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxMatrix44f;
using Math::qxVec2f;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
class qxProjectiveShadowShaderTest : public qxSgEngineTest
{
};

TEST_F(qxProjectiveShadowShaderTest, DefaultsAndTheInnerViewport)
{
    auto shader = qxMake<qxProjectiveShadowShader>();
    EXPECT_EQ(shader->_lightPos, qxVec3f(0, 4, 0));
    EXPECT_EQ(shader->_lightDir, qxVec3f(0, -1, 0));
    EXPECT_FLOAT_EQ(shader->_cutoff, 30);
    EXPECT_FLOAT_EQ(shader->_zNear, 0.1f);
    EXPECT_FLOAT_EQ(shader->_zFar, 1000);
    EXPECT_FLOAT_EQ(shader->_shadowFactor, 0.3f);
    EXPECT_EQ(shader->_shadowTexW, 128);
    EXPECT_EQ(shader->_shadowTexH, 128);
    EXPECT_TRUE(shader->_blurState);
    EXPECT_TRUE(shader->_drawReceiver);
    EXPECT_TRUE(shader->_updateShadowMap);
    EXPECT_FALSE(shader->_useOrthographic);
    EXPECT_EQ(shader->_upVector, qxVec3f(1, 0, 0));
    ASSERT_NE(shader->_shadowCasters, nullptr);
    EXPECT_EQ(shader->_shadowReceivers, nullptr);

    // The jitter needs a border of 7: ceil(6 x 0.9375) + 1.
    int border = 1;
    qxSmartPointer<Attrs::qxGeometryAttr> quads =
        qxProjectiveShadowShader::createJitterQuad(128, 128, border);
    EXPECT_EQ(border, 7);
    ASSERT_FALSE(quads.isNull());
    EXPECT_EQ(quads->getVertexCount(), 48u);
    EXPECT_EQ(quads->_numPrims, 16u);
    EXPECT_EQ((unsigned int)quads->getVertexFormat(), 0x10005u);
    // Pair 1 (0.5625, 0.4375), vertex 1: position (1, -1), base (1, 0), texture coordinate
    // (1 + 6 x 0.5625 / 128, 1 - (0 + 6 x 0.4375 / 128)).
    qxVec3f p;
    qxVec2f uv;
    quads->getVertexArray()->getPosition(1, p);
    quads->getVertexArray()->getTextureCoord(1, 0, uv);
    EXPECT_EQ(p, qxVec3f(1, -1, 0));
    EXPECT_NEAR(uv.x, 1 + 3.375f / 128, 1e-6f);
    EXPECT_NEAR(uv.y, 1 - 2.625f / 128, 1e-6f);
    unsigned int colour = 0;
    quads->getVertexArray()->getColor(47, colour);
    EXPECT_EQ(colour & 0xFF, (unsigned int)(0.12625f * 255));

    qxSmartPointer<Attrs::qxGeometryAttr> quad = qxProjectiveShadowShader::createQuad();
    EXPECT_EQ(quad->getVertexCount(), 6u);
    EXPECT_EQ((unsigned int)quad->getVertexFormat(), 1u);
}

TEST_F(qxProjectiveShadowShaderTest, PointInTheMiddleOfTheLightProjectsToTheMapCentre)
{
    auto shader = qxMake<qxProjectiveShadowShader>();
    qxMatrix44f view;
    view.makeLookAt(qxVec3f(3, 2, 5), qxVec3f(0, 0, 0), qxVec3f(0, 1, 0));
    qxMatrix44f inverseView;
    ASSERT_EQ(inverseView.invert(view), kSuccess);
    shader->updateMatrices(inverseView);
    // A point 2 below the light, in camera space, carried by the texture matrix.
    const Math::qxVec4f world(0, 2, 0, 1);
    Math::qxVec4f camera;
    camera.transformPoint(world, view);
    Math::qxVec4f t;
    t.transformPoint(camera, shader->_viewToProjectedLightTextureMatrix->_m);
    EXPECT_NEAR(t.x / t.w, 0.5f, 1e-5f);
    EXPECT_NEAR(t.y / t.w, 0.5f, 1e-5f);
    EXPECT_NEAR(t.z / t.w, 1.0f, 1e-5f);
    // Off-centre along the light's up axis (world x): u grows with x; the blurred map is turned
    // upside down by its copies, so the projection turns v back.
    Math::qxVec4f side;
    side.transformPoint(Math::qxVec4f(0.5f, 2, 0, 1), view);
    t.transformPoint(side, shader->_viewToProjectedLightTextureMatrix->_m);
    EXPECT_LT(t.y / t.w, 0.5f);
}

// A frame of a ground quad (the receiver) under a small box held up between it and the light.
class qxProjectiveShadowGLTest : public qxCameraGLTest
{
protected:
    void SetUp() override
    {
        qxCameraGLTest::SetUp();
        if (IsSkipped())
            return;
        auto lighting = qxMake<Attrs::qxLightingStateAttr>();
        lighting->setState(false);
        auto colour = qxMake<Attrs::qxColorAttr>();
        colour->set(qxVec4f(0.8f, 0.6f, 0.4f, 1));
        plain = qxMakeAttrSet({root->getAttr(0), root->getAttr(1), lighting, colour});
        root->appendAttr(lighting);
        root->appendAttr(colour);

        light = qxMake<Attrs::qxLightAttr>();
        light->_lightType = 2;
        light->setPosition(qxVec3f(0, 0, 4));
        light->setDirection(qxVec3f(0, 0, -1));
        light->setCutoffAngle(30);
        auto lights = qxMake<qxLightSet>();
        lights->appendLight(light);
        root->appendChild(lights);

        shader = qxMake<qxProjectiveShadowShader>();
        shader->_upVector = qxVec3f(0, 1, 0);
        shader->_light = light.get();
        light->ref();
        auto lift = qxMake<qxTransform>();
        qxMatrix44f m;
        m.makeIdentity().setTranslation(0, 0, 2);
        lift->setMatrix(&m);
        lift->appendChild(qxMakeBox(0.25f, 0.25f, 0.25f));
        shader->_shadowCasters->append(lift);
        ground = qxMakeQuad(2);
        shader->appendChild(ground);
        root->appendChild(shader);

        plain->appendChild(ground);
    }
    void TearDown() override
    {
        plain = nullptr;
        shader = nullptr;
        ground = nullptr;
        light = nullptr;
        qxCameraGLTest::TearDown();
    }

    qxSmartPointer<qxAttrSet> plain;
    qxSmartPointer<qxProjectiveShadowShader> shader;
    qxSmartPointer<qxGeometry> ground;
    qxSmartPointer<Attrs::qxLightAttr> light;
};

// The box (top face at 2.25) casts from the light at height 4 a square of half size
// 0.25 x 4 / 1.75 = 0.57 on the ground; the blur spreads it by at most 6 map pixels (0.22).
TEST_F(qxProjectiveShadowGLTest, ShadowDarkensOnlyWhatLiesUnderTheCasterAndFollowsTheLight)
{
    const std::vector<unsigned char> reference = frame(plain);
    const std::vector<unsigned char> shaded = frame(root);
    const float tolerance = 2.0f / 255;
    const qxVec4f lit = pixel(reference, 32, 32);
    ASSERT_NEAR(lit.x, 0.8f, 2.0f / 255);
    int darkened = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const float wx = plane(x);
            const float wy = plane(y);
            const qxVec4f a = pixel(reference, x, y);
            const qxVec4f b = pixel(shaded, x, y);
            const bool under = std::fabs(wx) < 0.57f && std::fabs(wy) < 0.57f;
            const bool near = std::fabs(wx) < 0.57f + 0.35f && std::fabs(wy) < 0.57f + 0.35f;
            if (!near)
            {
                ASSERT_TRUE(std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
                            std::fabs(a.z - b.z) <= tolerance)
                    << "pixel " << x << "," << y << " changed outside the shadow";
            }
            if (under && std::fabs(wx) < 0.3f && std::fabs(wy) < 0.3f)
            {
                // Deep inside: the colour times the shadow's grey (0.3 x 1.01).
                EXPECT_NEAR(b.x, a.x * 0.303f, 4.0f / 255) << x << "," << y;
                ++darkened;
            }
        }
    EXPECT_GT(darkened, 0);

    // The light moves to x = 1: the box's shadow centre goes to 1 + (0 - 1) x 2 = -1.
    light->setPosition(qxVec3f(1, 0, 4));
    const std::vector<unsigned char> moved = frame(root);
    EXPECT_NEAR(pixel(moved, 32, 32).x, lit.x, tolerance) << "the old shadow is gone";
    EXPECT_NEAR(pixel(moved, screen(-1), 32).x, lit.x * 0.303f, 4.0f / 255)
        << "the shadow moved with the light";
}

TEST_F(qxProjectiveShadowGLTest, TargetsAreMadeOnceAndReleasedWithTheShader)
{
    frame(root);
    // A 128-pixel map keeps the jitter's border of 7 free.
    const Attrs::qxViewportAttr* inner = shader->_shadowInnerViewport;
    EXPECT_TRUE(inner->_x == 7 && inner->_y == 7 && inner->_w == 114 && inner->_h == 114);
    const int handle = shader->_pShadowTexRD->_iRDHandle;
    const int blur = shader->_pBlurTexRD->_iRDHandle;
    const int texture = shader->_pShadowTex->_texId;
    ASSERT_GE(handle, 0);
    ASSERT_GE(texture, 0);
    for (int i = 0; i < 100; ++i)
    {
        traversal->reset();
        traversal->apply(root);
        traversal->getOutput()->apply(context.get());
    }
    EXPECT_EQ(shader->_pShadowTexRD->_iRDHandle, handle);
    EXPECT_EQ(shader->_pBlurTexRD->_iRDHandle, blur);
    EXPECT_EQ(shader->_pShadowTex->_texId, texture);
    root->removeChild(shader.get());
    shader = nullptr;
    traversal->reset();
    EXPECT_NE(context->getRenderDestinationStatus(handle), Gfx::QX_GFX_RENDERDESTINATION_STATUS_READY);
    EXPECT_NE(context->getRenderDestinationStatus(blur), Gfx::QX_GFX_RENDERDESTINATION_STATUS_READY);
}

TEST_F(qxProjectiveShadowGLTest, ATargetTheContextCannotMakeLeavesTheReceiversPlain)
{
    shader->_shadowTexW = 1 << 20;
    shader->_shadowTexH = 1 << 20;
    const std::vector<unsigned char> reference = frame(plain);
    const std::vector<unsigned char> shaded = frame(root);
    EXPECT_LT(shader->_pShadowTexRD->_iRDHandle, 0);
    for (int i = 0; i < kSize * kSize * 4; i += 4)
        ASSERT_NEAR(shaded[i], reference[i], 2) << "pixel " << i / 4;
}
} // namespace
