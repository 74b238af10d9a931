/*
 * Checks the point sprite attributes by drawing into a real context and counting lit pixels. Both
 * classes keep a class-wide pointer to the sprite extension, which synchronizeDefault fetches from
 * the context and which apply needs, so a test synchronises first and applies afterwards.
 * Resetting a sprite attribute, or losing its last instance, clears that pointer again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxSpriteAttr.h"
#include "engine/gfx/qxVertexArray.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Math::qxVec3f;

namespace
{

template <class T> qxSmartPointer<T> make()
{
    qxSmartPointer<T> object;
    object.adopt(T::_instantiateFromPool(nullptr));
    return object;
}

constexpr unsigned int kWhite = 0xFFFFFFFFu;
constexpr unsigned int kBlack = 0xFF000000u;

} // namespace

class qxSpriteAttrTest : public qxAttrsGfxTest
{
protected:
    size_t litPixels()
    {
        std::vector<unsigned int> pixels = readPixels();
        // Only pixels that are exactly white count, so a blended or smoothed edge would lower the
        // number.
        return (size_t)std::count(pixels.begin(), pixels.end(), kWhite);
    }
};

TEST_F(qxSpriteAttrTest, SizeIsSentOnlyOnceTheExtensionIsKnown)
{
    auto size = make<qxPointSpriteSizeAttr>();
    EXPECT_EQ(size->_size, 0.1f);
    // Set before synchronising, so that a size read back from the extension would replace 6 and be
    // noticed.
    size->set(6.0f);
    size->apply(context);
    EXPECT_EQ(qxPointSpriteSizeAttr::_extension, nullptr);
    EXPECT_TRUE(calls.empty()) << "nothing sent before a default was made";

    size->synchronizeDefault(context);
    ASSERT_NE(qxPointSpriteSizeAttr::_extension, nullptr);
    EXPECT_EQ(qxPointSpriteSizeAttr::_extension, context->getExtension("qxPointSpriteExt"));
    EXPECT_EQ(size->_size, 6.0f) << "the size is not read back";
    size->apply(context);
    EXPECT_EQ(qxPointSpriteSizeAttr::_extension->getSpriteSize(), 6.0f);
}

TEST_F(qxSpriteAttrTest, SpritesCoverSquaresOfTheirSize)
{
    auto vertices = make<Gfx::qxVertexArray>();
    vertices->configure(Gfx::qxVertexFormat::kPositions, 4, 0, nullptr);
    vertices->setPosition(0, qxVec3f(5, 5, 5)); // outside the view
    vertices->setPosition(1, qxVec3f(-0.5f, 0, 0));
    vertices->setPosition(2, qxVec3f(0.5f, 0, 0));
    // Maps to (x + 1) * 16 = 8.5 and (y + 1) * 12 = 12.5, the centre of pixel (8, 12) on a surface
    // of 32 by 24.
    vertices->setPosition(3, qxVec3f(8.5f / 16 - 1, 12.5f / 12 - 1, 0)); // a pixel centre
    auto sprites = make<qxSpriteAttr>();
    qxSetReference(sprites, qxSpriteAttr::k_vertexArray, vertices);
    // Two sprites starting at vertex 1, so vertices 0 and 3 stay undrawn and 2 * 4 * 4 = 32 pixels
    // light up.
    sprites->configurePointSprite(Gfx::QX_GFX_SPRITE_TYPE_POINT, 2, 1);
    auto size = make<qxPointSpriteSizeAttr>();
    size->set(4.0f);

    sprites->synchronizeDefault(context);
    size->synchronizeDefault(context);
    ASSERT_NE(qxSpriteAttr::_extension, nullptr);
    context->setClearColor(kBlack);
    context->clearRenderDestination(Gfx::QX_GFX_CLEAR_COLOR | Gfx::QX_GFX_CLEAR_DEPTH);
    context->setColor(kWhite);
    calls.clear();
    size->apply(context);
    sprites->apply(context);
    EXPECT_EQ(recorded("draw"), std::vector<std::string>{"draw(0, 2, 1)"});
    EXPECT_EQ(litPixels(), 32u) << "two 4 x 4 sprites";

    // Sprites end with the ordinary point size.
    Gfx::qxVertexArray* one = vertices;
    context->clearRenderDestination(Gfx::QX_GFX_CLEAR_COLOR | Gfx::QX_GFX_CLEAR_DEPTH);
    context->setVertexArray(one);
    context->draw(Gfx::QX_GFX_DRAW_POINTS, 1, 3);
    // A sprite size left behind would light 16 pixels here.
    EXPECT_EQ(litPixels(), 1u);

    sprites->reset();
    EXPECT_EQ(qxSpriteAttr::_extension, nullptr);
}

TEST_F(qxSpriteAttrTest, LastInstanceForgetsTheExtension)
{
    {
        auto a = make<qxSpriteAttr>();
        auto b = make<qxSpriteAttr>();
        a->synchronizeDefault(context);
        ASSERT_NE(qxSpriteAttr::_extension, nullptr);
        // `b` was never synchronised but still counts as an instance; the pointer goes only with
        // `a`.
        b = nullptr;
        EXPECT_NE(qxSpriteAttr::_extension, nullptr);
    }
    EXPECT_EQ(qxSpriteAttr::_extension, nullptr);
}

} // namespace Qon::Attrs
