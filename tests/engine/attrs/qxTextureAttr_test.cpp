/*
 * Exercises texture attributes on two levels: the text keys that identify them, and the graphics
 * calls they make when applied. Small helpers build a 2 x 2 image and a texture, and turn the key
 * into a std::string. The first group of tests needs no context: keys are compared, used to share
 * textures through an info record, written as references in a directory, and checked again after a
 * file round trip. The second group applies attributes to a context and compares the recorded
 * calls, or the pixels read back, with exact expectations. There the recorded list is cleared
 * between steps, so each expectation covers just the latest step.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/attrs/qxAttrPool.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxDirectory.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxVertexArray.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Gfx::qxImage;
using Gfx::qxVertexFormat;

namespace
{

qxSmartPointer<qxTextureAttr> makeTexture()
{
    // adopt takes over the reference that the pool call hands out, so the returned pointer is the
    // sole owner. The later test that drops a texture with adopt(nullptr) and expects an immediate
    // delete call depends on this.
    qxSmartPointer<qxTextureAttr> texture;
    texture.adopt(qxTextureAttr::_instantiateFromPool(nullptr));
    return texture;
}

// A 2 x 2 RGBA image (rows from the bottom up) with a file name.
qxSmartPointer<qxImage> makeImage(const char* name, const unsigned int texels[4])
{
    qxSmartPointer<qxImage> image;
    image.adopt(qxImage::_instantiateFromPool(nullptr));
    image->loadBuffer(texels, Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 2, 2);
    // A null name leaves the image's name untouched, whereas an empty string is set like any other
    // name.
    if (name)
        image->setName(name);
    return image;
}

// The four values differ in their low 24 bits and none of them is black there, so a swapped row, a
// swapped column or an undrawn pixel shows up when the quad test compares colours.
const unsigned int kTexels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};

std::string keyOf(qxTextureAttr* texture)
{
    // The key is a buffer from the current memory pool that the caller has to give back. It is
    // copied into the string before the free, and a null key becomes an empty string.
    char* key = texture->generateKey(true, nullptr);
    std::string text = key ? key : "";
    if (key)
        Core::qxMemoryPool::getCurrentMemoryPool()->free(key);
    return text;
}

} // namespace

using qxTextureAttrTest = qxAttrsEngineTest;
using qxTextureDrawTest = qxAttrsGfxTest;

// Fixes the exact text of a key: the image's file name without its directories, then nine numbers.
// Among these, the first is the colour, the fourth and fifth are the two wrap modes, the eighth is
// the paging flag and the ninth is the anisotropy.
TEST_F(qxTextureAttrTest, KeysNameTheImageFileAndEveryParameter)
{
    struct Case
    {
        const char* what;
        const char* imageName; // null: no image
        unsigned int color;
        float anisotropy;
        bool paging;
        const char* key;
    };
    // Numbers are printed as signed integers, so colour 0x80000001 appears as -2147483647.
    // Anisotropy loses its fraction (2.7 gives 2), a negative value gives 0, and 1e10, which is
    // too large for 32 bits, gives -1. Both slash kinds end a directory, so "c:\tex/x\stone.bmp"
    // leaves "stone.bmp".
    const Case cases[] = {
        {"no image, defaults", nullptr, 0, 1.0f, false, "NO_IMAGE 0 0 0 1 1 0 0 0 1"},
        {"unnamed image", "", 0, 1.0f, false, "NO_IMAGE 0 0 0 1 1 0 0 0 1"},
        {"slash path", "/a/b/wood.png", 0, 1.0f, false, "wood.png 0 0 0 1 1 0 0 0 1"},
        {"backslash path", "c:\\tex/x\\stone.bmp", 0, 1.0f, false, "stone.bmp 0 0 0 1 1 0 0 0 1"},
        {"bare name", "plain.tga", 0, 1.0f, false, "plain.tga 0 0 0 1 1 0 0 0 1"},
        {"fractional anisotropy", "a.png", 0, 2.7f, false, "a.png 0 0 0 1 1 0 0 0 2"},
        {"negative anisotropy", "a.png", 0, -3.0f, false, "a.png 0 0 0 1 1 0 0 0 0"},
        {"huge anisotropy", "a.png", 0, 1e10f, false, "a.png 0 0 0 1 1 0 0 0 -1"},
        {"high colour bit and paging", "a.png", 0x80000001u, 1.0f, true, "a.png -2147483647 0 0 1 1 0 0 1 1"},
    };
    for (const Case& c : cases)
    {
        qxSmartPointer<qxTextureAttr> texture = makeTexture();
        // Skipping setImage and setting an image with an empty name are separate cases, yet both
        // must produce NO_IMAGE.
        if (c.imageName)
            texture->setImage(makeImage(c.imageName, kTexels), 0);
        texture->_bColor = c.color;
        texture->setMaxAnisotropy(c.anisotropy);
        texture->_paging = c.paging;
        EXPECT_EQ(keyOf(texture), c.key) << c.what;
        // A texture always accepts its own key.
        EXPECT_TRUE(texture->isKeyForAttr(c.key)) << c.what;
    }
}

TEST_F(qxTextureAttrTest, KeysOfOtherTexturesAreRefused)
{
    qxSmartPointer<qxTextureAttr> texture = makeTexture();
    texture->setImage(makeImage("/x/wood.png", kTexels), 0);
    // The comparison uses the truncated value: 2.7 matches a key ending in 2 and refuses one
    // ending in 3.
    texture->setMaxAnisotropy(2.7f);
    texture->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
    EXPECT_TRUE(texture->isKeyForAttr("wood.png 0 0 0 0 1 0 0 0 2"));
    // Each entry departs from the accepted key above in one respect, except the empty string,
    // which has no fields to match.
    const char* refused[] = {
        "wood.png 0 0 0 0 1 0 0 0",   // nine numbers
        "wood.png 0 0 0 1 1 0 0 0 2", // another wrap mode
        "wood.png 0 0 0 0 1 0 0 0 3", // another anisotropy
        "stone.png 0 0 0 0 1 0 0 0 2", "",
    };
    for (const char* key : refused)
        EXPECT_FALSE(texture->isKeyForAttr(key)) << key;
    // Null is a permitted argument and simply does not match. The path helper likewise passes null
    // through.
    EXPECT_FALSE(texture->isKeyForAttr(nullptr));
    EXPECT_EQ(getStrippedPath(nullptr), nullptr);
}

// appendShared returns the texture already in the list when the keys agree, and otherwise adds the
// given one. Three calls with two distinct keys therefore leave two entries.
TEST_F(qxTextureAttrTest, InfoRecordSharesTexturesAndImagesByKey)
{
    qxSmartPointer<qxTextureInfo> info;
    info.adopt(qxTextureInfo::_instantiateFromPool(nullptr));
    ASSERT_TRUE(info && info->getTextureList());
    qxSmartPointer<qxTextureAttr> first = makeTexture(), second = makeTexture(), other = makeTexture();
    qxSmartPointer<qxImage> image = makeImage("/maps/wood.png", kTexels);
    first->setImage(image, 0);
    // The directory differs from the first image's, but both names reduce to wood.png. The
    // textures count as equal although they hold different image objects.
    second->setImage(makeImage("other/dir/wood.png", kTexels), 0);
    other->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_LINEAR);

    EXPECT_EQ(info->appendShared(first).get(), first.get());
    EXPECT_EQ(info->appendShared(second).get(), first.get());
    EXPECT_EQ(info->appendShared(other).get(), other.get());
    EXPECT_EQ(info->getTextureList()->getCount(), 2);

    const std::string key = keyOf(first);
    EXPECT_EQ(info->resolve(key.c_str()), first.get());
    // With the "__T_IMG " prefix the rest of the string is still a texture key, but the answer is
    // that texture's image rather than the texture itself.
    EXPECT_EQ(info->resolve(("__T_IMG " + key).c_str()), image.get());
    // A texture without an image names no image.
    EXPECT_EQ(info->resolve(("__T_IMG " + keyOf(other)).c_str()), nullptr);
    EXPECT_EQ(info->resolve("nothing 1 2"), nullptr);
}

TEST_F(qxTextureAttrTest, DirectoriesReferToSharedTexturesAndImagesByKey)
{
    qxSmartPointer<qxTextureInfo> info;
    info.adopt(qxTextureInfo::_instantiateFromPool(nullptr));
    qxSmartPointer<qxTextureAttr> shared = makeTexture();
    qxSmartPointer<qxImage> image = makeImage("/maps/wood.png", kTexels);
    shared->setImage(image, 0);
    info->appendShared(shared);

    qxSmartPointer<Core::qxDirectory> external, dir;
    external.adopt(Core::qxDirectory::_instantiateFromPool(nullptr));
    dir.adopt(Core::qxDirectory::_instantiateFromPool(nullptr));
    // The info record belongs to the external directory, and dir reaches it through the
    // dependency. Both links are made before any object is added, because adding is when an entry
    // is chosen to be a reference or a stored object.
    external->appendInfo(info.get());
    dir->addExternalDependency(external.get());

    // A binding of the shared texture, and a texture of its own that uses the same image.
    qxSmartPointer<qxTextureBindAttr> bind;
    bind.adopt(qxTextureBindAttr::_instantiateFromPool(nullptr));
    bind->setTexture(shared);
    qxSmartPointer<qxTextureAttr> own = makeTexture();
    own->setImage(image, 0);
    // The filter makes this texture's key differ from the shared one. Without it the record would
    // match, and the texture would be written as a reference instead of being stored.
    own->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_LINEAR);
    dir->addObject(bind.get(), "bind", 0);
    dir->addObject(own.get(), "own", 0);

    const std::string key = keyOf(shared);
    // Looking up by object pointer gives the entry made for it. An entry of the external info type
    // carries just a key, so the cast tells a reference from a stored object.
    auto* textureEntry = dynamic_cast<Core::qxExternalInfoEntry*>(dir->findEntryByEntryRef(shared.get()));
    ASSERT_NE(textureEntry, nullptr);
    EXPECT_EQ(textureEntry->_key.c_str(), key);
    auto* imageEntry = dynamic_cast<Core::qxExternalInfoEntry*>(dir->findEntryByEntryRef(image.get()));
    ASSERT_NE(imageEntry, nullptr);
    // An image has no key of its own here; it is found through the key of the shared texture that
    // uses it.
    EXPECT_EQ(imageEntry->_key.c_str(), "__T_IMG " + key);
    // The texture of its own is stored here.
    EXPECT_EQ(dynamic_cast<Core::qxExternalInfoEntry*>(dir->findEntryByEntryRef(own.get())), nullptr);
    EXPECT_TRUE(dir->contains(own.get()));
    // Resolving the stored keys gives the shared objects back.
    EXPECT_EQ(info->resolve(textureEntry->_key.c_str()), shared.get());
    EXPECT_EQ(info->resolve(imageEntry->_key.c_str()), image.get());
}

TEST_F(qxTextureAttrTest, SceneFileKeepsTheTextureButNotItsContextState)
{
    Core::qxQXBFile::dazRegister();
    // The process id keeps test runs that execute at the same time from writing to the same file.
    const std::string file = ::testing::TempDir() + "kv_texture_" + std::to_string(getpid()) + ".qxb";
    {
        qxSmartPointer<qxTextureAttr> texture = makeTexture();
        texture->setImage(makeImage("/maps/wood.png", kTexels), 0);
        texture->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP_MIRRORED_REPEAT);
        texture->setMaxAnisotropy(4.0f);
        texture->_texId = 12; // a context's identifier never reaches a file
        // A zero count is written on purpose: after reading, the count must be 1 again.
        texture->_imageCount = 0;
        qxSmartPointer<qxTextureBindAttr> bind;
        bind.adopt(qxTextureBindAttr::_instantiateFromPool(nullptr));
        bind->setTexture(texture);
        bind->setUnitID(2);
        qxSmartPointer<Core::qxQXBFile> out;
        out.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
        out->addObject(bind, "bind", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
        // Back to the value for "not created" before the block ends and the texture is destroyed,
        // so that its release has no made-up identifier to act on.
        texture->_texId = -1;
    }
    qxSmartPointer<Core::qxQXBFile> in;
    in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
    ASSERT_GT(in->readFile(file.c_str()), 0);
    std::remove(file.c_str());
    // The result is a plain pointer to an object reached through the file object, so "in" stays
    // alive for the rest of the test.
    auto* bind = qxTextureBindAttr::dynamicCast(in->findObjectRefByEntryName("bind"));
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind->getUnitID(), 2);
    qxTextureAttr* texture = bind->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->_texId, -1);
    EXPECT_EQ(texture->_imageCount, 1);
    EXPECT_EQ(texture->_wrapS, Gfx::QX_GFX_TEXTURE_WRAP_MIRRORED_REPEAT);
    // The 3 is the mirrored wrap mode and the 4 the anisotropy set before writing. The remaining
    // numbers are the defaults.
    EXPECT_EQ(keyOf(texture), "wood.png 0 0 0 3 1 0 0 0 4");
    ASSERT_NE(texture->getImage(0), nullptr);
    EXPECT_EQ(texture->getImage(0)->getWidth(), 2);
}

// Level 0 is kept apart from the mipmap list, so level n sits at index n - 1. Setting level 2
// alone gives a list of two: an empty slot for level 1, then the image. A level past the end reads
// as null.
TEST_F(qxTextureAttrTest, MipmapLevelsAndStoredCounts)
{
    qxSmartPointer<qxTextureAttr> texture = makeTexture();
    EXPECT_EQ(texture->_imageCount, 1);
    EXPECT_EQ(texture->_texId, -1);
    EXPECT_EQ(texture->_wrapS, 1);
    EXPECT_FLOAT_EQ(texture->_maxAnisotropy, 1.0f);
    texture->_imageCount = 3;
    qxSmartPointer<qxImage> level2 = makeImage("l2", kTexels);
    texture->setImage(level2, 2);
    ASSERT_EQ(texture->_imageMipMaps->getCount(), 2);
    EXPECT_EQ(texture->_imageMipMaps->get(0), nullptr);
    EXPECT_EQ(texture->getImage(2), level2.get());
    EXPECT_EQ(texture->getImage(3), nullptr);

    // Reading a file ends with postFileRead, which turns a stored count of 0 into 1.
    texture->_imageCount = 0;
    texture->postFileRead();
    EXPECT_EQ(texture->_imageCount, 1);
}

// Textures a and b have equal settings and still come back as themselves, since each stands for
// its own context texture. Merging them would tie two owners to one identifier.
TEST_F(qxTextureAttrTest, PoolNeverMergesTexturesOrTheirBindings)
{
    qxAttrPool* pool = qxAttrPool::getStaticAttrPool();
    qxSmartPointer<qxTextureAttr> a = makeTexture(), b = makeTexture();
    EXPECT_EQ(pool->getSharedAttr(qxSmartPointer<qxAttr>(a.get())).get(), a.get());
    EXPECT_EQ(pool->getSharedAttr(qxSmartPointer<qxAttr>(b.get())).get(), b.get());
    qxSmartPointer<qxTextureBindAttr> bind;
    bind.adopt(qxTextureBindAttr::_instantiateFromPool(nullptr));
    EXPECT_EQ(pool->getSharedAttr(qxSmartPointer<qxAttr>(bind.get())).get(), bind.get());
    // Alike texture functions are shared as usual.
    qxSmartPointer<qxTextureFunctionAttr> f, g;
    f.adopt(qxTextureFunctionAttr::_instantiateFromPool(nullptr));
    g.adopt(qxTextureFunctionAttr::_instantiateFromPool(nullptr));
    // For a sharable attribute the pool hands back an object of its own, not the one passed in. A
    // second attribute with equal settings then gets that same object.
    qxSmartPointer<qxAttr> sharedF = pool->getSharedAttr(qxSmartPointer<qxAttr>(f.get()));
    EXPECT_NE(sharedF.get(), f.get());
    EXPECT_EQ(pool->getSharedAttr(qxSmartPointer<qxAttr>(g.get())).get(), sharedF.get());
}

// Adds a textured quad to the drawing fixture. Its corners span -1 to 1 in x and y, and its
// texture coordinates run from 0 to 1 in the same directions, so each texel covers one quarter of
// the picture.
class qxTexturedQuadTest : public qxTextureDrawTest
{
protected:
    void SetUp() override
    {
        qxTextureDrawTest::SetUp();
        // Without a context there is nothing to draw with, and the quad stays null.
        if (!context)
            return;
        quad.adopt(qxGeometryAttr1_5::_instantiateFromPool(nullptr));
        qxVertexFormat format(qxVertexFormat::kPositions);
        format.setTextureCoordSetCount(1);
        quad->configureVertexArray(format, 4, 0, nullptr);
        // The corners are listed in strip order: bottom left, bottom right, top left, top right.
        // Swapping the last two would make the strip's triangles overlap and leave part of the
        // square empty.
        const Math::qxVec3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
        const Math::qxVec2f uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (unsigned int i = 0; i < 4; ++i)
        {
            quad->setPosition(i, corners[i]);
            quad->setTextureCoord(i, 0, uv[i]);
        }
        quad->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, 1, 0, 0);
        quad->setPrimitiveLength(0, 4);
    }
    void TearDown() override
    {
        // The quad is released first, while everything the base fixture set up still exists.
        quad.adopt(nullptr);
        qxTextureDrawTest::TearDown();
    }

    qxSmartPointer<qxGeometryAttr1_5> quad;
};

TEST_F(qxTexturedQuadTest, TwoByTwoTextureSamplesToItsTexels)
{
    qxSmartPointer<qxTextureAttr> texture = makeTexture();
    texture->setImage(makeImage("/t/checker.png", kTexels), 0);
    qxSmartPointer<qxTextureBindAttr> bind;
    bind.adopt(qxTextureBindAttr::_instantiateFromPool(nullptr));
    bind->setTexture(texture);
    qxSmartPointer<qxTextureStateAttr> state;
    state.adopt(qxTextureStateAttr::_instantiateFromPool(nullptr));
    state->setState(true);
    qxSmartPointer<qxTextureFunctionAttr> function;
    function.adopt(qxTextureFunctionAttr::_instantiateFromPool(nullptr));
    // Replace mode puts out the texel's colour as it is, which the exact comparison below needs.
    function->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE);

    context->setClearColor(0xFF000000u);
    context->clearRenderDestination(Gfx::QX_GFX_CLEAR_COLOR | Gfx::QX_GFX_CLEAR_DEPTH);
    // The order matters: the quad draws when applied, so the binding, the enabled state and the
    // function must be in place before it.
    for (qxAttr* attr : std::initializer_list<qxAttr*>{bind.get(), state.get(), function.get(), quad.get()})
        attr->apply(context);
    ASSERT_GE(texture->_texId, 0);
    EXPECT_EQ(texture->_vc, context);
    EXPECT_EQ(context->getTexture(0), texture->_texId);

    std::vector<unsigned int> pixels = readPixels();
    ASSERT_EQ(pixels.size(), (size_t)(kWidth * kHeight));
    // Mismatches are counted and checked once, so a wrong picture gives one failure instead of one
    // per pixel.
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // Rows count from the bottom. A pixel in the upper left quarter gives 2 + 0, so it
            // must show kTexels[2]. Alpha is masked out of the comparison.
            const unsigned int texel = kTexels[(y < kHeight / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1)];
            wrong += (pixels[y * kWidth + x] & 0xFFFFFFu) != (texel & 0xFFFFFFu);
        }
    EXPECT_EQ(wrong, 0);
}

// Follows the identifier through its life: -1 until an image is there to upload, then kept across
// applies, and back to -1 after a reset. Sampling parameters are sent on each apply, which is why
// a changed wrap mode needs no new texture.
TEST_F(qxTextureDrawTest, CreatedOnceParametersEveryTimeAndRecreatedAfterReset)
{
    qxSmartPointer<qxTextureAttr> texture = makeTexture();
    texture->apply(context); // no image: nothing at all
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(texture->_texId, -1);

    texture->setImage(makeImage("a.png", kTexels), 0);
    texture->apply(context);
    const int id = texture->_texId;
    ASSERT_GE(id, 0);
    const std::string n = std::to_string(id);
    // The whole list is compared, so order counts too: creation, then the pixel source, then the
    // parameters.
    EXPECT_EQ(calls,
              (std::vector<std::string>{
                  "createTexture(2, 2, 7, 0, 0, 1)", "setTextureSource(" + n + ", object, 0)",
                  "setTextureAddressingMode(" + n + ", 1, 1)", "setTextureMinificationFilter(" + n + ", 0)",
                  "setTextureMagnificationFilter(" + n + ", 0)", "setTextureMaxAnisotropy(" + n + ", 1)"}));
    calls.clear();
    texture->setWrapT(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
    texture->apply(context);
    EXPECT_TRUE(recorded("createTexture").empty());
    EXPECT_EQ(recorded("setTextureAddressingMode"),
              std::vector<std::string>{"setTextureAddressingMode(" + n + ", 1, 0)"});

    calls.clear();
    texture->reset();
    EXPECT_EQ(calls, std::vector<std::string>{"deleteTexture(" + n + ")"});
    EXPECT_EQ(texture->_texId, -1);
    EXPECT_EQ(texture->_vc, nullptr);
    texture->apply(context);
    EXPECT_EQ(recorded("createTexture").size(), 1u);
    calls.clear();
    const int again = texture->_texId;
    texture.adopt(nullptr); // a texture that goes away deletes its context texture
    EXPECT_EQ(calls, std::vector<std::string>{"deleteTexture(" + std::to_string(again) + ")"});
}

TEST_F(qxTextureDrawTest, UploadedImagesMayDropTheirPixelsButKeepTheirName)
{
    // Must be set before the apply, because the upload is the moment at which pixels may be
    // dropped.
    context->setDropImageDataAfterUpload(true);
    qxSmartPointer<qxTextureAttr> texture = makeTexture();
    qxSmartPointer<qxImage> image = makeImage("/d/kept.png", kTexels);
    texture->setImage(image, 0);
    const std::string key = keyOf(texture);
    texture->apply(context);
    ASSERT_GE(texture->_texId, 0);
    // The texture now holds a different image object without pixels, while the caller's image is
    // not the one it refers to. The name is carried over, so the key is the same as before the
    // upload.
    ASSERT_NE(texture->getImage(0), image.get());
    EXPECT_FALSE(texture->getImage(0)->hasPixels());
    EXPECT_EQ(keyOf(texture), key);
}

// The two binding kinds differ in what they do with a texture that already exists: the plain one
// applies it in full, parameters included, while the sub-texture one just binds it.
TEST_F(qxTextureDrawTest, BindingsApplyTheirTextureAsTheirKindSays)
{
    qxSmartPointer<qxTextureAttr> texture = makeTexture();
    texture->setImage(makeImage("a.png", kTexels), 0);
    qxSmartPointer<qxTextureBindAttr> bind;
    bind.adopt(qxTextureBindAttr::_instantiateFromPool(nullptr));
    qxSmartPointer<qxSubTextureBindAttr> sub;
    sub.adopt(qxSubTextureBindAttr::_instantiateFromPool(nullptr));
    bind->apply(context); // no texture: nothing
    EXPECT_TRUE(calls.empty());
    sub->setTexture(texture);
    sub->setUnitID(1);
    sub->apply(context); // creates the texture, then binds it
    const std::string n = std::to_string(texture->_texId);
    EXPECT_EQ(recorded("createTexture").size(), 1u);
    // The open parenthesis in the search text keeps calls such as setTextureAddressingMode out of
    // the result.
    EXPECT_EQ(recorded("setTexture("), std::vector<std::string>{"setTexture(" + n + ", 1)"});
    calls.clear();
    texture->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
    sub->apply(context); // already created: the wrap change is not sent
    EXPECT_EQ(calls, std::vector<std::string>{"setTexture(" + n + ", 1)"});
    calls.clear();
    bind->setTexture(texture);
    bind->apply(context);
    // The clamp set earlier, which the sub-texture binding left unsent, reaches the context now.
    EXPECT_EQ(recorded("setTextureAddressingMode"),
              std::vector<std::string>{"setTextureAddressingMode(" + n + ", 0, 1)"});
    EXPECT_EQ(recorded("setTexture("), std::vector<std::string>{"setTexture(" + n + ", 0)"});

    // Unloading leaves the identifier; resetting the binding deletes the texture.
    qxSmartPointer<qxTextureUnloadAttr> unload;
    unload.adopt(qxTextureUnloadAttr::_instantiateFromPool(nullptr));
    unload->setTexture(texture);
    const unsigned int refs = texture->getRefCount();
    calls.clear();
    unload->apply(context);
    EXPECT_EQ(calls, std::vector<std::string>{"unloadTexture(" + n + ")"});
    EXPECT_EQ(std::to_string(texture->_texId), n);
    EXPECT_EQ(texture->getRefCount(), refs); // the unload attribute holds no reference
    calls.clear();
    // Resetting the binding passes on to its texture and clears the identifier, so the unload
    // below finds nothing to act on.
    bind->reset();
    EXPECT_EQ(calls, std::vector<std::string>{"deleteTexture(" + n + ")"});
    calls.clear();
    unload->apply(context); // not created any more: nothing
    EXPECT_TRUE(calls.empty());
}

// Cube mapping needs all six faces and a context that supports it. With 0 or 5 faces, or without
// the capability, the sphere image is uploaded as an ordinary 2D texture and _applyType records
// that choice.
TEST_F(qxTextureDrawTest, CubeTexturesWithoutAllFacesBecomeSphereMaps)
{
    for (int faces : {0, 5, 6})
    {
        qxSmartPointer<qxTextureCubeAttr> cube;
        cube.adopt(qxTextureCubeAttr::_instantiateFromPool(nullptr));
        cube->setSpheremapImage(makeImage("sphere.png", kTexels));
        // Faces are filled from number 0 upwards, so a count of 5 leaves exactly the last one
        // missing.
        for (int f = 0; f < faces; ++f)
            cube->setFace((qxTextureCubeAttr::CubeFaceID)f, makeImage("face.png", kTexels));
        // Also discards whatever was recorded when the previous round's cube was destroyed.
        calls.clear();
        cube->apply(context);
        ASSERT_GE(cube->_texId, 0) << faces;
        if (faces == 6 && context->getCapability(Gfx::QX_GFX_CAPABILITY_CUBE_MAPS))
        {
            EXPECT_EQ(cube->_applyType, qxTextureCubeAttr::CUBE_MAP);
            EXPECT_EQ(recorded("createTextureCubeEnvMap").size(), 1u);
            EXPECT_EQ(recorded("setTextureSourceCubeEnvMap").size(), 1u);
        }
        else
        {
            EXPECT_EQ(cube->_applyType, qxTextureCubeAttr::SPHERE_MAP) << faces;
            EXPECT_EQ(recorded("createTexture(").size(), 1u);
        }
        EXPECT_EQ(recorded("setTextureMaxAnisotropy").size(), 1u) << faces;
        // Releasing by kind drops the face images, whichever kind was applied.
        cube->releaseImage(qxTextureCubeAttr::CUBE_MAP);
        EXPECT_EQ(cube->getFace(qxTextureCubeAttr::FACE_NEG_X), nullptr);
    }
}

} // namespace Qon::Attrs
