#include "engine/sg/qxMultiTextureShader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/sg/qxCompileTraversal.h"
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
        if (auto* blend = qxBlendFunctionAttr::dynamicCast(a))
            out += "b" + std::to_string(blend->_src) + std::to_string(blend->_dst) + " ";
        if (auto* bind = qxTextureBindAttr::dynamicCast(a))
            for (size_t s = 0; s < textures.size(); ++s)
                if (bind->_texture == textures[s].get())
                    out += "s" + std::to_string(s) + "@" + std::to_string(bind->_unitID) + " ";
    }
    return out;
}

TEST_F(qxMultiTextureShaderTest, StagesPackIntoAsFewPassesAsTheUnitsAllow)
{
    const int REPLACE = 0, MODULATE = 1, ADD = 2, OTHER = 4;
    struct Case
    {
        const char* what;
        std::vector<int> modes;
        int units;
        std::vector<std::string> passes;
    };
    const Case cases[] = {
        {"one unit: a pass per stage", {MODULATE, ADD, MODULATE}, 1, {"s0@0 ", "b11 s1@0 ", "b60 s2@0 "}},
        {"two units", {MODULATE, ADD, ADD}, 2, {"s0@0 s1@1 ", "b11 s2@0 "}},
        {"additive stages share a pass", {MODULATE, MODULATE, ADD, ADD}, 2, {"s0@0 s1@1 ", "b11 s2@0 s3@1 "}},
        {"add then modulate split",
         {MODULATE, MODULATE, ADD, MODULATE},
         2,
         {"s0@0 s1@1 ", "b11 s2@0 ", "b60 s3@0 "}},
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
            shader->setTexture((int)s, textures.back(), nullptr);
            shader->setTextureFunction((int)s, c.modes[s]);
        }
        ASSERT_EQ(shader->getPassCount(), (int)c.modes.size());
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
    auto* copy = qxMipMapAttr::dynamicCast(shader->getAttr(0, 4));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mip.get());
    EXPECT_EQ(copy->_l, 3);
    auto* source = qxTextureCoordSourceAttr::dynamicCast(shader->getAttr(0, 1));
    shader->setTexture(0, b, nullptr); // an existing stage takes the texture
    EXPECT_EQ(qxTextureBindAttr::dynamicCast(shader->getAttr(0, 2))->_texture, b.get());
    shader->setTextureCoordSource(0, 2);
    EXPECT_EQ(source->_mode, 0);
    shader->_numTextureStages = 2;
    shader->optimizePasses();
    shader->reset();
    EXPECT_FALSE(shader->_isOptimized);
    EXPECT_EQ(shader->_numTextureStages, 1);
    EXPECT_EQ(shader->getPlatformPassCount(), 0);

    auto compile = qxMake<qxCompileTraversal>();
    EXPECT_EQ(compile->dispatch(shader), QX_TRAVERSAL_STOP);
    EXPECT_TRUE(compile->_containsShader);
}

} // namespace
} // namespace Qon::Sg
