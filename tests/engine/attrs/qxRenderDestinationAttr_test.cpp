/*
 * Creates, selects and copies render destinations through their attributes and checks the handles,
 * the recorded context calls and the pixels. qxRenderDestinationAttr describes a destination and
 * creates it on apply without making it current; qxSetRenderDestinationAttr has it created when
 * needed and then selects it, and qxCopyRenderDestinationAttr reads pixels from it into an image
 * or texture. A handle of -1 in the attribute stands for no destination. The context has one
 * current destination, so tests that select another go back before they rely on the first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxRenderDestinationAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/gfx/qxImage.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

namespace
{

template <class T> qxSmartPointer<T> make()
{
    qxSmartPointer<T> object;
    object.adopt(T::_instantiateFromPool(nullptr));
    return object;
}

// Every texel of an RGBA image, packed red from the lowest byte up.
std::vector<unsigned int> texelsOf(Gfx::qxImage* image)
{
    std::vector<unsigned int> out;
    const unsigned char* p = image->getPixels();
    // The loop stops before an incomplete last texel and gives an empty list without pixels. The
    // alpha byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
    // overflow a signed int.
    for (unsigned long long i = 0; p && i + 3 < image->getImageSize(); i += 4)
        out.push_back(p[i] | p[i + 1] << 8 | p[i + 2] << 16 | (unsigned)p[i + 3] << 24);
    return out;
}

constexpr unsigned int kRed = 0xFF0000FFu;
constexpr unsigned int kBlack = 0xFF000000u;

} // namespace

class qxRenderDestinationAttrTest : public qxAttrsGfxTest
{
protected:
    // An enabled texture destination of w x h pixels, with a texture attribute without texture.
    qxSmartPointer<qxRenderDestinationAttr> textureDestination(int w, int h)
    {
        auto rd = make<qxRenderDestinationAttr>();
        // Destinations start disabled, and apply does nothing until this is set.
        rd->_bEnabled = true;
        // In this mode the sizes below are used as given instead of being taken from the current
        // destination.
        rd->_iCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_CREATE_MODE_AUTONOMOUS;
        rd->_iType = Gfx::QX_GFX_RENDERDESTINATION_TYPE_TEXTURE;
        rd->_iSizeX = w;
        rd->_iSizeY = h;
        auto texture = make<qxTextureAttr>();
        qxSetReference(rd, qxRenderDestinationAttr::k_pTex, texture);
        return rd;
    }

    // Clears whichever destination is current, so the caller first selects the one it means.
    void clearTo(unsigned int packed)
    {
        context->setClearColor(packed);
        context->clearRenderDestination(Gfx::QX_GFX_CLEAR_COLOR);
    }
};

TEST_F(qxRenderDestinationAttrTest, InheritedDestinationTakesTheCurrentSizeAndDepths)
{
    const int primary = context->getCurrentRenderDestination();
    // The create mode keeps its default, under which the size and bit depths come from the current
    // destination.
    auto rd = make<qxRenderDestinationAttr>();
    rd->_iType = Gfx::QX_GFX_RENDERDESTINATION_TYPE_OFFSCREEN;
    rd->apply(context);
    EXPECT_TRUE(calls.empty()) << "a disabled destination does nothing";
    EXPECT_EQ(rd->_iRDHandle, -1);

    rd->_bEnabled = true;
    rd->apply(context);
    EXPECT_EQ(rd->_iPrevRDHandle, primary);
    EXPECT_EQ(rd->_iSizeX, kWidth);
    EXPECT_EQ(rd->_iSizeY, kHeight);
    EXPECT_EQ(rd->_iColorBitCount, context->getColorBitsPerPixel(primary));
    EXPECT_EQ(rd->_iDepthBitCount, context->getDepthBitsPerPixel(primary));
    EXPECT_GT(rd->_iRDHandle, 0);
    EXPECT_NE(rd->_iRDHandle, primary);
    // The context is kept because reset takes none, yet has to destroy the handle on it.
    EXPECT_EQ(rd->_vc, context);
    EXPECT_EQ(recorded("createRenderDestination"),
              std::vector<std::string>{"createRenderDestination(3, 32, 24)"});
    EXPECT_EQ(context->getCurrentRenderDestination(), primary) << "apply does not make it current";

    calls.clear();
    rd->apply(context);
    EXPECT_TRUE(recorded("createRenderDestination").empty()) << "created once";

    const int handle = rd->_iRDHandle;
    rd->reset();
    EXPECT_EQ(recorded("destroyRenderDestination"),
              std::vector<std::string>{"destroyRenderDestination(" + std::to_string(handle) + ")"});
    EXPECT_EQ(rd->_iRDHandle, -1);
    EXPECT_EQ(rd->_vc, nullptr);
}

TEST_F(qxRenderDestinationAttrTest, BorrowedDefaultDestinationIsNeverReleased)
{
    const int primary = context->getCurrentRenderDestination();
    auto rd = make<qxRenderDestinationAttr>();
    rd->_bEnabled = true;
    rd->_iCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_CREATE_MODE_USE_DEFAULT;
    rd->apply(context);
    EXPECT_EQ(rd->_iRDHandle, primary);
    // The handle belongs to the context and not to the attribute, so reset neither destroys nor
    // forgets it.
    rd->reset();
    EXPECT_EQ(rd->_iRDHandle, primary);
    EXPECT_TRUE(recorded("createRenderDestination").empty());
    EXPECT_TRUE(recorded("destroyRenderDestination").empty());
}

TEST_F(qxRenderDestinationAttrTest, DestinationTheContextCannotMakeIsTriedAgain)
{
    auto rd = make<qxRenderDestinationAttr>();
    rd->_bEnabled = true;
    rd->_iCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_CREATE_MODE_AUTONOMOUS; // sizes stay -1
    rd->apply(context);
    EXPECT_EQ(rd->_iRDHandle, -1);
    // A failed creation leaves the handle at -1, which is also the state before the first try, so
    // the next apply asks the context again.
    rd->apply(context);
    EXPECT_EQ(recorded("createRenderDestination").size(), 2u);
}

TEST_F(qxRenderDestinationAttrTest, DefaultSetDestinationDescribesTheCurrentOne)
{
    auto set = make<qxSetRenderDestinationAttr>();
    set->synchronizeDefault(context);
    ASSERT_NE(set->_pRDAttr, nullptr);
    EXPECT_EQ(set->_pRDAttr->_iRDHandle, context->getCurrentRenderDestination());
    EXPECT_EQ(set->_pRDAttr->_iSizeX, kWidth);
    EXPECT_EQ(set->_pRDAttr->_iSizeY, kHeight);
}

TEST_F(qxRenderDestinationAttrTest, SharedCopyOfTheDefaultStillSelectsTheCurrentDestination)
{
    // The attribute pool keeps a shallow copy of each default and lets the original go: the copy
    // selects the same destination object, which must keep its handle.
    auto original = make<qxSetRenderDestinationAttr>();
    original->synchronizeDefault(context);
    qxSmartPointer<Core::qxObject> copy = original->createCopyRef(Core::qxObject::kCopyShallow);
    auto* shared = static_cast<qxSetRenderDestinationAttr*>(copy.get());
    ASSERT_EQ(shared->_pRDAttr, original->_pRDAttr);
    // Letting the original go must not reset the destination object, which the copy still refers
    // to.
    original = nullptr;
    EXPECT_EQ(shared->_pRDAttr->_iRDHandle, context->getCurrentRenderDestination());
}

TEST_F(qxRenderDestinationAttrTest, SurfaceDestinationIsSelectedWithoutTexture)
{
    auto rd = make<qxRenderDestinationAttr>();
    rd->_bEnabled = true;
    rd->_iType = Gfx::QX_GFX_RENDERDESTINATION_TYPE_OFFSCREEN;
    auto set = make<qxSetRenderDestinationAttr>();
    qxSetReference(set, qxSetRenderDestinationAttr::k_pRDAttr, rd);
    // rd has not been applied before, so the set attribute has to get the destination created
    // before it can select it.
    set->apply(context);
    ASSERT_GT(rd->_iRDHandle, 0) << "created on the way";
    EXPECT_EQ(recorded("setRenderDestination"),
              std::vector<std::string>{"setRenderDestination(" + std::to_string(rd->_iRDHandle) + ", 0)"});
}

TEST_F(qxRenderDestinationAttrTest, TextureDestinationWithoutTextureFollowsTheTextureMode)
{
    struct Case
    {
        int mode;
        bool selected;
    };
    // Auto creation makes the missing texture, so the destination can be selected; a specified
    // texture that is absent leaves nothing to draw into, and no selection is made.
    const Case cases[] = {
        {qxRenderDestinationAttr::RENDERDESTINATION_TEXTURE_CREATE_MODE_AUTO_CREATE, true},
        {qxRenderDestinationAttr::RENDERDESTINATION_TEXTURE_CREATE_MODE_USE_SPECIFIED, false},
    };
    for (const Case& c : cases)
    {
        calls.clear();
        auto rd = textureDestination(8, 8);
        rd->_iTexCreateMode = c.mode;
        auto set = make<qxSetRenderDestinationAttr>();
        qxSetReference(set, qxSetRenderDestinationAttr::k_pRDAttr, rd);
        set->apply(context);
        EXPECT_EQ(rd->_pTex->_source, 3) << c.mode;
        EXPECT_EQ(recorded("setRenderDestination").size(), c.selected ? 1u : 0u) << c.mode;
        EXPECT_EQ(rd->_pTex->_texId >= 0, c.selected) << c.mode;
        if (c.selected)
        {
            EXPECT_EQ(context->getCurrentRenderDestination(), rd->_iRDHandle);
        }
        // Leaves the destination before its texture is reset and rd goes out of scope. This call
        // is recorded too, but calls is cleared at the start of the next case.
        context->setRenderDestination(-1, Gfx::QX_GFX_BUFFER_SELECT(0));
        rd->_pTex->reset();
    }
}

TEST_F(qxRenderDestinationAttrTest, TextureDestinationCopiedToMemoryHoldsWhatWasDrawn)
{
    const int primary = context->getCurrentRenderDestination();
    // The surface is black and the texture gets red, so the later reads show which one was drawn
    // to or copied.
    clearTo(kBlack);
    auto rd = textureDestination(8, 4);
    auto set = make<qxSetRenderDestinationAttr>();
    qxSetReference(set, qxSetRenderDestinationAttr::k_pRDAttr, rd);
    set->apply(context);
    ASSERT_EQ(context->getCurrentRenderDestination(), rd->_iRDHandle);
    ASSERT_GE(rd->_pTex->_texId, 0);
    clearTo(kRed);
    // Goes back to the surface, so the copy has to reach the texture destination through its
    // attribute and not as the current one.
    context->setRenderDestination(primary, Gfx::QX_GFX_BUFFER_SELECT(0));

    auto image = make<Gfx::qxImage>();
    auto copy = make<qxCopyRenderDestinationAttr>();
    copy->_copyType = qxCopyRenderDestinationAttr::FROM_RENDERDESTINATION_TO_MEMORY;
    qxSetReference(copy, qxCopyRenderDestinationAttr::k_pRDAttr, rd);
    qxSetReference(copy, qxCopyRenderDestinationAttr::k_pImage, image);
    // The copy gives the image its size: 8 x 4 makes the 32 texels expected below, and the 2 x 2
    // copy later on makes 4.
    copy->_sizeW = 8;
    copy->_sizeH = 4;
    copy->apply(context);
    EXPECT_EQ(image->getWidth(), 8);
    EXPECT_EQ(texelsOf(image), std::vector<unsigned int>(32, kRed));
    EXPECT_EQ(context->getCurrentRenderDestination(), primary) << "the copy leaves the current destination";
    for (unsigned int pixel : readPixels())
        ASSERT_EQ(pixel, kBlack) << "drawing went to the texture, not the surface";

    // Without a source destination the copy reads the current one.
    qxSetReference(copy, qxCopyRenderDestinationAttr::k_pRDAttr, nullptr);
    copy->_sizeW = 2;
    copy->_sizeH = 2;
    calls.clear();
    copy->apply(context);
    ASSERT_EQ(recorded("copyRenderDestinationToMemory").size(), 1u);
    // rfind with position 0 finds the text at the very start or not at all, so this compares the
    // handle and leaves the later arguments open.
    EXPECT_EQ(recorded("copyRenderDestinationToMemory")[0].rfind(
                  "copyRenderDestinationToMemory(" + std::to_string(primary) + ", ", 0),
              0u);
    EXPECT_EQ(texelsOf(image), std::vector<unsigned int>(4, kBlack));
}

TEST_F(qxRenderDestinationAttrTest, CopyToTextureCreatesTheTargetFirstAndDepthCopiesDoNothing)
{
    clearTo(kRed);
    auto target = make<qxTextureAttr>();
    auto image = make<Gfx::qxImage>();
    const unsigned int texels[16] = {};
    image->loadBuffer(texels, Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 4, 4);
    target->setImage(image, 0);

    auto copy = make<qxCopyRenderDestinationAttr>();
    copy->_sizeW = 2;
    copy->_sizeH = 2;
    copy->_destinationX = 1;
    copy->_destinationY = 1;
    // The last type must stay last: the copy after the loop still uses it and needs one that
    // copies colour to a texture.
    for (int type : {qxCopyRenderDestinationAttr::NOT_SET,
                     qxCopyRenderDestinationAttr::FROM_RENDERDESTINATION_DEPTH_TO_TEXTURE,
                     qxCopyRenderDestinationAttr::FROM_RENDERDESTINATION_DEPTH_TO_MEMORY,
                     qxCopyRenderDestinationAttr::FROM_RENDERDESTINATION_TO_TEXTURE})
    {
        copy->_copyType = type;
        copy->apply(context);
        EXPECT_TRUE(recorded("copyRenderDestination").empty()) << type << ": no target texture";
    }
    qxSetReference(copy, qxCopyRenderDestinationAttr::k_pTextureAttr, target);
    copy->apply(context);
    ASSERT_GE(target->_texId, 0);
    // The arguments after the two handles are the source corner (0, 0), the size 2 x 2 and the
    // target corner (1, 1); the block covers texels 1 to 2 each way and fits the 4 x 4 image.
    EXPECT_EQ(recorded("copyRenderDestinationToTexture"),
              std::vector<std::string>{"copyRenderDestinationToTexture(" +
                                       std::to_string(context->getCurrentRenderDestination()) + ", " +
                                       std::to_string(target->_texId) + ", 0, 0, 2, 2, 1, 1)"});
}

} // namespace Qon::Attrs
