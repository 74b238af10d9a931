/*
 * Checks how a shader packs its texture stages into as few platform passes as the texture units
 * allow, and that the packing does not change the picture. Stages are set first, one pass each;
 * optimizePasses() derives the platform passes from them, and reset() discards those so that
 * packing can run again. The packing tests set the unit count by hand and compare the passes as
 * text or by count. The rendering test reports the unit count through a capability manager instead
 * and compares pixels for one and two units.
 */
#include "engine/sg/qxMultiTextureShader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/sg/qxAttrSet.h"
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

class qxMultiTextureShaderTest : public qxSgEngineTest
{
};

// A pass as text: "b" for a blend function (with its factors), then per bound stage "s<stage>@<unit>".
std::string describe(qxMultiTextureShader* shader, const std::vector<qxSmartPointer<qxTextureAttr>>& textures,
                     int pass)
{
    std::string out;
    qxAttrList* list = shader->getPlatformPassAttrs(pass);
    for (int k = 0; k < list->getCount(); ++k)
    {
        qxAttr* a = list->get(k);
        // The two blend factors are printed as bare numbers side by side, so "b11 " means source 1
        // and destination 1. A pass without this part does not set a blend function.
        if (auto* blend = qxBlendFunctionAttr::dynamicCast(a))
            out += "b" + std::to_string(blend->_src) + std::to_string(blend->_dst) + " ";
        // Stages are recognised by comparing texture pointers, so each stage under test needs a
        // texture object of its own; a shared one would be listed under every stage that uses it.
        if (auto* bind = qxTextureBindAttr::dynamicCast(a))
            for (size_t s = 0; s < textures.size(); ++s)
                if (bind->_texture == textures[s].get())
                    out += "s" + std::to_string(s) + "@" + std::to_string(bind->_unitID) + " ";
    }
    return out;
}

TEST_F(qxMultiTextureShaderTest, StagesPackIntoAsFewPassesAsTheUnitsAllow)
{
    const int REPLACE = Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE;
    const int MODULATE = Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE;
    const int ADD = Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_ADD, OTHER = Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_DECAL;
    struct Case
    {
        const char* what;
        std::vector<int> modes;
        int units;
        std::vector<std::string> passes;
    };
    // Stages after the first pass blend with what is already drawn, so they can share a pass only
    // if combining them first gives the same result. Sums can be grouped, but an add followed by a
    // modulate cannot: (0.5 + 0.25) * 0.5 is 0.375, while 0.5 + 0.25 * 0.5 is 0.625. Hence the
    // split, even with a unit to spare.
    const Case cases[] = {
        {"one unit: a pass per stage", {MODULATE, ADD, MODULATE}, 1, {"s0@0 ", "b11 s1@0 ", "b80 s2@0 "}},
        {"two units", {MODULATE, ADD, ADD}, 2, {"s0@0 s1@1 ", "b11 s2@0 "}},
        {"additive stages share a pass", {MODULATE, MODULATE, ADD, ADD}, 2, {"s0@0 s1@1 ", "b11 s2@0 s3@1 "}},
        {"add then modulate split",
         {MODULATE, MODULATE, ADD, MODULATE},
         2,
         {"s0@0 s1@1 ", "b11 s2@0 ", "b80 s3@0 "}},
        {"other functions never merge",
         {MODULATE, MODULATE, OTHER, OTHER},
         2,
         {"s0@0 s1@1 ", "b45 s2@0 ", "b45 s3@0 "}},
        {"a replacing stage hides those before", {MODULATE, ADD, REPLACE, ADD}, 1, {"s2@0 ", "b11 s3@0 "}},
    };
    for (const Case& c : cases)
    {
        auto shader = qxMake<qxMultiTextureShader>();
        std::vector<qxSmartPointer<qxTextureAttr>> textures;
        for (size_t s = 0; s < c.modes.size(); ++s)
        {
            textures.push_back(qxMake<qxTextureAttr>());
            // A stage can be added only as the next in line, so the loop goes up from 0, and the
            // function is set after its stage exists.
            shader->setTexture((int)s, textures.back(), nullptr);
            shader->setTextureFunction((int)s, c.modes[s]);
        }
        ASSERT_EQ(shader->getPassCount(), (int)c.modes.size());
        // Setting the unit count directly lets the packing run without a graphics context. It has
        // to come before optimizePasses(), which packs for this number.
        shader->_numTextureStages = (unsigned short)c.units;
        shader->optimizePasses();
        EXPECT_TRUE(shader->_isOptimized);
        std::vector<std::string> got;
        for (int p = 0; p < shader->getPlatformPassCount(); ++p)
            got.push_back(describe(shader, textures, p));
        EXPECT_EQ(got, c.passes) << c.what;
    }
}

TEST_F(qxMultiTextureShaderTest, StagesAreMadeInOrderAndResetPacksAgain)
{
    auto shader = qxMake<qxMultiTextureShader>();
    auto a = qxMake<qxTextureAttr>();
    auto b = qxMake<qxTextureAttr>();
    shader->setTexture(1, a, nullptr); // not the next stage: refused
    EXPECT_EQ(shader->getPassCount(), 0);
    auto mip = qxMake<qxMipMapAttr>();
    mip->_l = 3;
    shader->setTexture(0, a, mip);
    ASSERT_EQ(shader->getPassAttrs(0)->getCount(), 5);
    // The shader takes its own copy of the mipmap attribute: another object with the same value,
    // so later changes to the caller's attribute do not reach the stage.
    auto* copy = qxMipMapAttr::dynamicCast(shader->getAttr(0, 4));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mip.get());
    EXPECT_EQ(copy->_l, 3);
    auto* source = qxTextureCoordSourceAttr::dynamicCast(shader->getAttr(0, 1));
    shader->setTexture(0, b, nullptr); // an existing stage takes the texture
    EXPECT_EQ(qxTextureBindAttr::dynamicCast(shader->getAttr(0, 2))->_texture, b.get());
    shader->setTextureCoordSource(0, 2);
    // The pointer was taken before the texture was exchanged, so this check relies on both calls
    // keeping the stage's coordinate source attribute and not replacing it.
    EXPECT_EQ(source->_mode, 0);
    shader->_numTextureStages = 2;
    shader->optimizePasses();
    shader->reset();
    EXPECT_FALSE(shader->_isOptimized);
    // reset() also returns the unit count to 1, so a later packing without a new count would give
    // every stage a pass of its own.
    EXPECT_EQ(shader->_numTextureStages, 1);
    EXPECT_EQ(shader->getPlatformPassCount(), 0);

    auto compile = qxMake<qxCompileTraversal>();
    // Meeting a shader ends the compile walk: the traversal records that it found one and answers
    // stop.
    EXPECT_EQ(compile->dispatch(shader), QX_TRAVERSAL_STOP);
    EXPECT_TRUE(compile->_containsShader);
}

class qxMultiTextureShaderGLTest : public qxCameraGLTest
{
protected:
    void TearDown() override
    {
        // The capability values are static and outlive the test, so they are cleared here;
        // otherwise the last unit count would carry over into other tests.
        qxTestCapabilities::clear();
        qxCameraGLTest::TearDown();
    }
};

TEST_F(qxMultiTextureShaderGLTest, OneAndTwoUnitsGiveTheSamePixels)
{
    const int MODULATE = Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE,
              ADD = Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_ADD;
    const unsigned char a[3] = {200, 100, 50};
    const unsigned char b[3] = {128, 255, 64};
    struct Case
    {
        const char* what;
        int second;
        float expect[3];
    };
    // Products of two bytes are divided by 255 * 255 = 65025: red gives 200 * 128 / 65025, about
    // 0.39. Sums saturate: red 328 and green 355 both clamp to 1.0, while blue stays below at 114
    // / 255.
    const Case cases[] = {
        {"modulated", MODULATE, {a[0] * b[0] / 65025.0f, a[1] * b[1] / 65025.0f, a[2] * b[2] / 65025.0f}},
        {"added", ADD, {1.0f, 1.0f, (a[2] + b[2]) / 255.0f}},
    };
    auto capabilities = qxMake<qxTestCapabilities>();
    for (const Case& c : cases)
        for (int units : {1, 2})
        {
            SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(units) + " unit(s)");
            auto shader = qxMake<qxMultiTextureShader>();
            shader->setTexture(0, qxMakeNearestTexture(std::vector<unsigned char>(a, a + 3), 1, 1), nullptr);
            shader->setTextureFunction(0, MODULATE);
            shader->setTexture(1, qxMakeNearestTexture(std::vector<unsigned char>(b, b + 3), 1, 1), nullptr);
            shader->setTextureFunction(1, c.second);
            shader->appendChild(qxMakeTexturedQuad(2));
            // With one unit the quad is drawn twice at the same depth, and a strict less-than
            // depth test would throw away the second pass.
            auto layers = qxMakeEqualDepthSet(shader);
            root->appendChild(layers);
            // The unit count must be in place and the manager attached before the frame is drawn,
            // since the shader packs its passes during that frame.
            qxTestCapabilities::set(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS, units);
            Utils::qxSetReference(traversal, qxCommonTraversal::k_capabilityManager, capabilities);
            const std::vector<unsigned char> image = frame(root);
            // Two passes against one shows that the equal pixels below were reached by different
            // routes: blending in the framebuffer and combining in the texture units.
            EXPECT_EQ(shader->getPlatformPassCount(), units == 1 ? 2 : 1);
            const Math::qxVec4f got = pixel(image, kSize / 2, kSize / 2);
            // The tolerance of two steps in 255 allows for rounding to 8 bits, which happens once
            // more when the result goes through the framebuffer between passes.
            EXPECT_NEAR(got.x, c.expect[0], 2.0f / 255);
            EXPECT_NEAR(got.y, c.expect[1], 2.0f / 255);
            EXPECT_NEAR(got.z, c.expect[2], 2.0f / 255);
            // Outside the quad nothing is drawn.
            EXPECT_EQ(pixel(image, 1, 1), Math::qxVec4f(0, 0, 0, pixel(image, 1, 1).w));
            // The root is shared by all the rounds, so this round's quad has to go before the next
            // one is added.
            root->removeChild(layers);
        }
}

} // namespace
} // namespace Qon::Sg
