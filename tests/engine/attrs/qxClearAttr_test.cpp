/*
 * Checks the clear attribute from both ends: the calls it sends and the pixels that result. apply
 * works with the packed form of the colour, so the tests also cover how that form follows _color,
 * through setColor and after a file read. The clear mode bits decide whether anything is cleared,
 * while the clear values are sent even when no bit is set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attrs/qxClearAttr.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Math::qxVec4f;
using Strings = std::vector<std::string>;
using qxClearAttrTest = qxAttrsGfxTest;

TEST_F(qxClearAttrTest, ClearColourReadsBackOnEveryPixel)
{
    qxSmartPointer<qxClearAttr> clear;
    clear.adopt(qxClearAttr::_instantiateFromPool(nullptr));
    const qxVec4f colors[] = {{0.2f, 0.4f, 0.6f, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    for (const qxVec4f& color : colors)
    {
        clear->setColor(color);
        clear->_clearMode = Gfx::QX_GFX_CLEAR_COLOR | Gfx::QX_GFX_CLEAR_DEPTH;
        clear->apply(context);
        std::vector<unsigned int> pixels = readPixels();
        // 32 x 24 gives 768 pixels. The assertion also covers a failed read-back, where the vector
        // is empty and pixels[0] below would be invalid.
        ASSERT_EQ(pixels.size(), (size_t)(kWidth * kHeight));
        // packColor and readPixels both put red in the lowest byte, so opaque red is 0xFF0000FF on
        // both sides and whole pixels can be compared.
        unsigned int expected = color.packColor(1);
        int wrong = 0;
        for (unsigned int p : pixels)
            wrong += p != expected;
        EXPECT_EQ(wrong, 0) << std::hex << "expected " << expected << ", first pixel " << pixels[0];
    }
}

TEST_F(qxClearAttrTest, NewAttributeSetsTheClearValuesAndClearsNothing)
{
    qxSmartPointer<qxClearAttr> clear;
    clear.adopt(qxClearAttr::_instantiateFromPool(nullptr));
    clear->apply(context);
    // 0xFF000000 is opaque black, with alpha in the top byte. No clearRenderDestination follows,
    // because a new attribute has no mode bit set.
    EXPECT_EQ(calls, (Strings{"setClearDepth(1)", "setClearColor(" + std::to_string(0xFF000000u) + ")",
                              "setClearStencil(0)"}));
}

TEST_F(qxClearAttrTest, PackedColourFollowsTheColourWhenReadFromAFile)
{
    qxSmartPointer<qxClearAttr> clear;
    clear.adopt(qxClearAttr::_instantiateFromPool(nullptr));
    EXPECT_FALSE(qxClearAttr::k_colorPacked->isPersistent());
    EXPECT_TRUE(qxClearAttr::k_color->isPersistent());
    // As the scene-file reader leaves it: the colour read, the packed form stale.
    clear->_color = qxVec4f(1, 0, 0, 1);
    // Writing the field directly bypasses setColor, so the two forms disagree until postFileRead
    // packs the colour again.
    clear->_colorPacked = 0x12345678u;
    clear->postFileRead();
    EXPECT_EQ(clear->_colorPacked, 0xFF0000FFu);
    clear->_clearMode = Gfx::QX_GFX_CLEAR_COLOR;
    clear->apply(context);
    EXPECT_EQ(recorded("setClearColor"), (Strings{"setClearColor(" + std::to_string(0xFF0000FFu) + ")"}));
    // One mode bit leads to one clear, in contrast to the new attribute above.
    EXPECT_EQ(recorded("clearRenderDestination").size(), 1u);
}

} // namespace Qon::Attrs
