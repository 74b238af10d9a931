/*
 * Tests the cartoon shader at three levels: how often it walks its children, how its processor
 * prepares the ramp image and the lookup matrix, and which colours end up on screen. The first two
 * use a traversal whose capability object answers with values the test sets, and a camera child
 * acts as a counter of passes. The last renders a quad and compares pixels with the product of one
 * shade texel and one outline texel, on one texture unit and on two. Capability values are set
 * through static calls, so both fixtures clear them at teardown.
 */
#include "engine/sg/qxCartoonShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/gfx/qxImage.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

namespace Qon::Sg
{
namespace
{

using namespace Qon::Attrs;
using Math::qxVec3f;

// A plain global that keeps adding up across dispatches, so it has to be zeroed before each one
// that is measured.
int visits = 0;
QX_TRAVERSAL_RETURN countVisit(qxTraversal*, Core::qxObject*)
{
    ++visits;
    return QX_TRAVERSAL_CONTINUE;
}

class qxCartoonShaderTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        traversal = qxMake<qxCommonTraversal>();
        traversal->setVisualContext(nullptr);
        capabilities = qxMake<qxTestCapabilities>();
        Utils::qxSetReference(traversal, qxCommonTraversal::k_capabilityManager, capabilities);
        // Registered for the camera's type, so a camera placed under the shader reports each pass
        // over the children as one visit.
        traversal->setFunction(qxCamera::_Meta, &countVisit);
    }
    void TearDown() override
    {
        qxTestCapabilities::clear();
        capabilities = nullptr;
        traversal = nullptr;
        qxSgEngineTest::TearDown();
    }
    qxSmartPointer<qxCommonTraversal> traversal;
    qxSmartPointer<qxTestCapabilities> capabilities;
};

TEST_F(qxCartoonShaderTest, DrawsTwiceOnOneUnitOnceOnTwoAndNothingWithOneRamp)
{
    struct Case
    {
        const char* what;
        bool bothRamps;
        int units;
        int draws; // passes over the children after the collecting one
    };
    const Case cases[] = {
        {"one unit: two passes", true, 1, 2},
        {"two units: one pass", true, 2, 1},
        {"one ramp: nothing, children included", false, 2, -1},
    };
    for (const Case& c : cases)
    {
        qxTestCapabilities::set(8, c.units);
        auto shader = qxMake<qxCartoonShader>();
        shader->appendChild(qxMake<qxCamera>());
        shader->setShadeTexture(qxMake<qxTextureBindAttr>());
        if (c.bothRamps)
            shader->setOutlineTexture(qxMake<qxTextureBindAttr>());
        visits = 0;
        EXPECT_EQ(traversal->dispatch(shader), QX_TRAVERSAL_CONTINUE);
        // The collecting pass visits the camera too: one unit gives 2 + 1 = 3 visits, two units 1
        // + 1 = 2. The -1 of the one-ramp case cancels that pass, so 0 visits are expected.
        EXPECT_EQ(visits, c.draws + 1) << c.what;
        if (c.units >= 2 && c.bothRamps)
        {
            EXPECT_EQ(shader->_oTex->_unitID, 1) << c.what;
            EXPECT_EQ(shader->_tcs1->_unitID, 1) << c.what;
        }
        // No texture state may stay on the stack after the dispatch, or it would apply to whatever
        // is drawn next.
        EXPECT_EQ(traversal->getAttrStackManager()->getTop(qxTextureStateAttr::getClassTypeSafe()), nullptr);
    }
    auto compile = qxMake<qxCompileTraversal>();
    auto shader = qxMake<qxCartoonShader>();
    EXPECT_EQ(compile->dispatch(shader), QX_TRAVERSAL_STOP);
}

// The obstacles are removed one at a time, so each refusal of configure has a single new cause.
// The order matters because the processor and image are reused throughout.
TEST_F(qxCartoonShaderTest, ProcessorChecksItsRampAndFillsTheLookupMatrix)
{
    auto processor = qxMake<qxCartoonShaderProcessor>();
    auto shader = qxMake<qxSimpleShader>();
    EXPECT_FALSE(processor->configure(shader, nullptr)); // no ramp
    auto ramp = qxMake<qxTextureAttr>();
    Utils::qxSetReference(processor, qxCartoonShaderProcessor::k_cartoonTexture, ramp);
    EXPECT_FALSE(processor->configure(shader, nullptr)); // no image
    qxSmartPointer<Gfx::qxImage> image;
    image.adopt(Gfx::qxImage::_instantiateFromPool(nullptr));
    ASSERT_EQ(image->allocateImageMemory(4, 1, Gfx::QX_GFX_TEXTURE_FORMAT_L8A8), kSuccess);
    ramp->setImage(image, 0);
    EXPECT_FALSE(processor->configure(shader, nullptr)); // two bytes a pixel
    ASSERT_EQ(image->allocateImageMemory(4, 1, Gfx::QX_GFX_TEXTURE_FORMAT_L8), kSuccess);
    EXPECT_FALSE(processor->configure(shader, nullptr));               // converted, but no matrix to fill
    EXPECT_EQ(image->getPixelFormat(), Gfx::QX_GFX_TEXTURE_FORMAT(1)); // no single pass: format 1
    auto matrix = qxMake<qxTextureMatrixAttr>();
    Utils::qxSetReference(processor, qxCartoonShaderProcessor::k_cartoonTextureMatrix, matrix);
    // The image is already in format 1 from the refused call before, so configure must also accept
    // a ramp it has converted earlier.
    EXPECT_TRUE(processor->configure(shader, nullptr));

    // No light, no bound: the default directions, toward the light (0, 0, -1) in eye space.
    processor->update(shader, traversal);
    const float* m = matrix->_m.m;
    // In OpenGL's column order this maps a coordinate (x, y, z, 1) to s = 0.5 - 0.5z and t = z. A
    // normal (0, 0, 1), facing away from the default light, gives s = 0 and t = 1; (0, 0, -1)
    // gives s = 1.
    const float want[16] = {0, 0, 0, 0, 0, 0, 0, 0, -0.5f, 1, 0, 0, 0.5f, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], want[i]) << i;
    EXPECT_EQ(processor->_eyeDirection, qxVec3f(0, 0, 1));
}

class qxCartoonShaderGLTest : public qxCameraGLTest
{
protected:
    void TearDown() override
    {
        qxTestCapabilities::clear();
        qxCameraGLTest::TearDown();
    }
};

TEST_F(qxCartoonShaderGLTest, RampColourFollowsTheLightDirection)
{
    // The shade coordinate n.l picks texel floor(4 n.l) of a four-texel ramp.
    const std::vector<unsigned char> shadeRamp = {40, 0, 0, 0, 90, 0, 0, 0, 160, 250, 200, 100};
    // Every corner of the quad sees the eye at (0, 0, 5) under n.e = 5 / sqrt(33) = 0.87: the last
    // texel of the outline ramp, dark only toward the silhouette.
    const std::vector<unsigned char> outlineRamp = {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 128, 200};
    // At a corner 4 * 0.87 = 3.48, hence index 3. At the centre n.e is 1, the very end of the
    // ramp, and the same texel is still expected.
    const int outlineTexel = 3;
    struct Case
    {
        float cosine; // n.l for the quad's normal (0, 0, 1)
        int texel;
    };
    // A cosine of 0.6 gives floor(2.4) = texel 2 and the light vector (0, -0.8, -0.6, 0), which
    // has unit length. The cosines keep clear of the texel borders at 0.25, 0.5 and 0.75, so
    // rounding cannot pick a neighbour.
    const Case cases[] = {{0.1f, 0}, {0.35f, 1}, {0.6f, 2}, {0.9f, 3}};
    auto capabilities = qxMake<qxTestCapabilities>();
    for (const Case& c : cases)
        for (int units : {1, 2})
        {
            SCOPED_TRACE("n.l " + std::to_string(c.cosine) + " on " + std::to_string(units) + " unit(s)");
            auto shade = qxMake<qxTextureBindAttr>();
            shade->setTexture(qxMakeNearestTexture(shadeRamp, 4, 1));
            auto outline = qxMake<qxTextureBindAttr>();
            outline->setTexture(qxMakeNearestTexture(outlineRamp, 4, 1));
            auto shader = qxMake<qxCartoonShader>();
            shader->setShadeTexture(shade);
            shader->setOutlineTexture(outline);
            shader->setShadeTextureCoordIndex(0);
            shader->setOutlineTextureCoordIndex(1);
            // A directional light shining along -(0, sin a, cos a).
            shader->_lightPosition = Math::qxVec4f(0, -std::sqrt(1 - c.cosine * c.cosine), -c.cosine, 0);
            shader->appendChild(qxMakeTexturedQuad(2));
            // On one unit the quad is drawn twice at the same depth; a strict less-than depth test
            // would reject the second pass.
            auto layers = qxMakeEqualDepthSet(shader);
            root->appendChild(layers);
            qxTestCapabilities::set(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS, units);
            // With the test's object in place the shader sees the chosen unit count instead of the
            // context's own.
            Utils::qxSetReference(traversal, qxCommonTraversal::k_capabilityManager, capabilities);
            std::vector<unsigned char> image = frame(root);
            for (float at : {0.0f, 1.5f, -1.5f})
            {
                const Math::qxVec4f got = pixel(image, screen(at), screen(at));
                // 65025 is 255 * 255, which brings the product of two bytes back to 0..1. For
                // texel 2 the blue channel is 160 * 200 / 65025 = 0.49, while red and green are 0.
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR((&got.x)[k],
                                shadeRamp[3 * c.texel + k] * outlineRamp[3 * outlineTexel + k] / 65025.0f,
                                2.0f / 255)
                        << "channel " << k << " at " << at;
            }
            root->removeChild(layers);

            // The geometry below draws plainly again once the shader has gathered it.
            auto plain = qxMakeTexturedQuad(2);
            root->appendChild(plain);
            image = frame(root);
            EXPECT_EQ(pixel(image, kSize / 2, kSize / 2), Math::qxVec4f(1, 1, 1, 1));
            root->removeChild(plain);
        }
}

} // namespace
} // namespace Qon::Sg
