// The bump-map shader: its helper functions against values worked out by hand, the technique it
// picks for a context, its light switches, and the per-vertex light shares of both techniques.
#include <cmath>
#include <vector>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathList.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxBumpMapShader.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompositeMatrix.h"
#include "engine/sg/qxGeometry.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxVec2f;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
class qxBumpMapShaderTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        getSgMaxLightStateCount();
        savedDisable = disableBumpDotProduct;
    }
    void TearDown() override
    {
        disableBumpDotProduct = savedDisable;
        qxSgEngineTest::TearDown();
    }
    bool savedDisable = false;
};

TEST(qxBumpMapFunctions, RangeCompressAndDominantAxis)
{
    unsigned char out[3];
    range_compress(qxVec3f(-1, 0, 1), out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 127);
    EXPECT_EQ(out[2], 255);
    range_compress(qxVec3f(-2, 2, 0.5f), out); // outside [-1, 1]: the byte saturates
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 191);

    const struct
    {
        qxVec3f v;
        int axis;
    } cases[] = {{{1, -1, 0.5f}, 1}, {{0, 0, 0}, 2},  {{-3, 1, 2}, 0},
                 {{1, 1, 1}, 2},     {{0, 2, -2}, 2}, {{0, -2, 1}, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(dominantAxis(c.v), c.axis) << c.v.x << " " << c.v.y << " " << c.v.z;

    qxVec3f a(1, 2, 3);
    EXPECT_EQ(&modulate(a, qxVec3f(2, 0.5f, -1)), &a);
    EXPECT_EQ(a, qxVec3f(2, 1, -3));
}

TEST(qxBumpMapFunctions, NormalMapScaleAndPixels)
{
    // A zero component takes the aspect: 64 x 32 gives (2, 1, 1), 32 x 64 (1, 2, 1).
    std::vector<unsigned char> flat(64 * 32, 100);
    std::vector<unsigned char> rgb(64 * 32 * 3, 0);
    float scale[3] = {0, 5, 1};
    bumpmap_to_normalmap(flat.data(), 64, 32, rgb.data(), scale);
    EXPECT_FLOAT_EQ(scale[0], 2);
    EXPECT_FLOAT_EQ(scale[1], 1);
    EXPECT_FLOAT_EQ(scale[2], 1);
    float tall[3] = {1, 1, 0};
    std::vector<unsigned char> rgbTall(32 * 64 * 3, 0);
    bumpmap_to_normalmap(flat.data(), 32, 64, rgbTall.data(), tall);
    EXPECT_FLOAT_EQ(tall[0], 1);
    EXPECT_FLOAT_EQ(tall[1], 2);
    // A flat map faces straight up everywhere, border included: (127, 127, 255).
    for (size_t i = 0; i < rgb.size(); i += 3)
        ASSERT_TRUE(rgb[i] == 127 && rgb[i + 1] == 127 && rgb[i + 2] == 255) << "pixel " << i / 3;

    // A 3 x 3 map rising to the right by 255 over two pixels: dx = 1, n = (-2, 0, 4) / |..| at the
    // centre, which every border pixel copies.
    const unsigned char ramp[9] = {0, 0, 255, 0, 0, 255, 0, 0, 255};
    unsigned char out[27] = {};
    float one[3] = {1, 1, 1};
    bumpmap_to_normalmap(ramp, 3, 3, out, one);
    const float len = std::sqrt(4.0f + 16.0f);
    const unsigned char x = (unsigned char)((-2 / len + 1) * 127.5f);
    const unsigned char z = (unsigned char)((4 / len + 1) * 127.5f);
    for (int p = 0; p < 9; ++p)
    {
        EXPECT_EQ(out[p * 3], x) << p;
        EXPECT_EQ(out[p * 3 + 1], 127) << p;
        EXPECT_EQ(out[p * 3 + 2], z) << p;
    }
}

TEST(qxBumpMapFunctions, TinyMapsHaveNoInnerPixelAndStayInside)
{
    // 1 x 1: nothing to compute and nothing to copy; the output keeps what it had.
    const unsigned char one[1] = {200};
    unsigned char out1[3 + 3] = {9, 9, 9, 42, 42, 42};
    float scale[3] = {1, 1, 1};
    bumpmap_to_normalmap(one, 1, 1, out1, scale);
    EXPECT_EQ(out1[0], 9);
    EXPECT_EQ(out1[3], 42) << "nothing written past the map";
    // 2 x 2: the columns copy each other, the rows have no inner pixel to copy.
    const unsigned char four[4] = {0, 255, 255, 0};
    unsigned char out2[12 + 3] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 42, 42, 42};
    bumpmap_to_normalmap(four, 2, 2, out2, scale);
    EXPECT_EQ(out2[0], 2);
    EXPECT_EQ(out2[6], 4);
    EXPECT_EQ(out2[12], 42);
}

TEST_F(qxBumpMapShaderTest, NormalImageNeedsAnImageWithPixels)
{
    EXPECT_TRUE(qxBumpMapShader::createNormalImage(nullptr, 1).isNull());
    auto empty = qxMake<Gfx::qxImage>();
    EXPECT_TRUE(qxBumpMapShader::createNormalImage(empty, 1).isNull());
    auto rgb = qxMake<Gfx::qxImage>();
    const unsigned char pixel[3] = {1, 2, 3};
    rgb->loadBuffer(pixel, Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8, 1, 1);
    EXPECT_TRUE(qxBumpMapShader::createNormalImage(rgb, 1).isNull()) << "more than one byte per pixel";
    auto height = qxMake<Gfx::qxImage>();
    std::vector<unsigned char> flat(4 * 4, 7);
    height->loadBuffer(flat.data(), Gfx::QX_GFX_TEXTURE_FORMAT_L8, 4, 4);
    qxSmartPointer<Gfx::qxImage> normal = qxBumpMapShader::createNormalImage(height, 2);
    ASSERT_FALSE(normal.isNull());
    EXPECT_EQ(normal->getWidth(), 4);
    EXPECT_EQ(normal->getPixelFormat(), Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8);
    EXPECT_EQ(normal->getPixels()[5 * 3 + 2], 255);
}

TEST_F(qxBumpMapShaderTest, TechniqueFollowsTheContext)
{
    auto capabilities = qxMake<qxTestCapabilities>();
    const struct
    {
        int dot3;
        int units;
        bool disable;
        qxBumpMapShader::Technique technique;
    } cases[] = {
        {1, 4, false, qxBumpMapShader::kDotProduct},       {1, 4, true, qxBumpMapShader::kTwoTextureEmboss},
        {0, 2, false, qxBumpMapShader::kTwoTextureEmboss}, {0, 1, false, qxBumpMapShader::kOneTextureEmboss},
        {1, 1, true, qxBumpMapShader::kOneTextureEmboss},
    };
    for (const auto& c : cases)
    {
        qxTestCapabilities::set(Gfx::QX_GFX_CAPABILITY_DOT3_COMBINE, c.dot3);
        qxTestCapabilities::set(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS, c.units);
        disableBumpDotProduct = c.disable;
        EXPECT_EQ(qxBumpMapShader::chooseTechnique(capabilities), c.technique)
            << c.dot3 << " " << c.units << " " << c.disable;
    }
}

TEST_F(qxBumpMapShaderTest, LightSwitchesAndCountsStayWithinEight)
{
    auto shader = qxMake<qxBumpMapShader>();
    EXPECT_EQ(shader->getLightStates(), 255);
    shader->setLightState(3, false);
    EXPECT_FALSE(shader->getLightState(3));
    const unsigned char mask = shader->getLightStates();
    shader->setLightState(9, true);
    shader->setLightState(8, false);
    shader->setLightState(-1, false);
    EXPECT_EQ(shader->getLightStates(), mask);
    EXPECT_FALSE(shader->getLightState(9));

    shader->setLightCount(2);
    EXPECT_EQ(shader->getLightCount(), 2);
    shader->_lightPositions->get(1) = qxVec3f(1, 2, 3);
    shader->setLightCount(9);
    EXPECT_EQ(shader->getLightCount(), 2);
    shader->setLightCount(3);
    EXPECT_EQ(shader->_lightPositions->get(1), qxVec3f(1, 2, 3)) << "existing lights are kept";
    EXPECT_EQ(shader->_lightIntensities->getCount(), 3);
}

TEST_F(qxBumpMapShaderTest, ValidOnlyWithHeightTextureLightAndOneBytePixels)
{
    auto shader = qxMake<qxBumpMapShader>();
    EXPECT_FALSE(shader->isValid());
    auto height = qxMake<Gfx::qxImage>();
    std::vector<unsigned char> bytes(8 * 8, 3);
    height->loadBuffer(bytes.data(), Gfx::QX_GFX_TEXTURE_FORMAT_L8, 8, 8);
    auto texture = qxMake<Attrs::qxTextureAttr>();
    texture->setImage(height, 0);
    auto bind = qxMake<Attrs::qxTextureBindAttr>();
    bind->setTexture(texture);
    shader->setBumpTexture(bind);
    EXPECT_EQ(shader->_bumpTexImage, height.get());
    EXPECT_FALSE(shader->isValid()) << "no light position";
    shader->setLightCount(1);
    EXPECT_TRUE(shader->isValid());
    shader->_lightMask = 0;
    EXPECT_FALSE(shader->isValid()) << "no light takes part";
    shader->_lightMask = 1;
    auto rgb = qxMake<Gfx::qxImage>();
    std::vector<unsigned char> three(8 * 8 * 3, 3);
    rgb->loadBuffer(three.data(), Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8, 8, 8);
    Utils::qxSetReference(shader, qxBumpMapShader::k_bumpTexImage, rgb);
    EXPECT_FALSE(shader->isValid()) << "three bytes per pixel";
}

TEST(qxBumpMapFunctions, EmbossShareOfOneLight)
{
    const qxVec3f n(0, 0, 1);
    const qxVec3f t(1, 0, 0);
    const qxVec3f b(0, 1, 0);
    const qxVec4f base(1, 0.5f, 0.25f, 1);
    const float s0 = 0.1f;
    struct Case
    {
        const char* what;
        qxVec3f light;
        bool lit;
        float du;
        float brightness; // added to the red channel
    } cases[] = {
        {"in the surface plane", {1, 0, 0}, true, 0.0f, 0.0f},
        {"behind the surface", {0.6f, 0, -0.8f}, false, 0.0f, 0.0f},
        // d = 0.25: half the full shift of the in-plane part (0.968...).
        {"low", {std::sqrt(1 - 0.0625f), 0, 0.25f}, true, std::sqrt(1 - 0.0625f) * 0.5f * s0, 0.25f},
        // d = 0.8 >= 0.5: the full shift.
        {"high", {0.6f, 0, 0.8f}, true, 0.6f * s0, 0.8f},
    };
    for (const Case& c : cases)
    {
        qxVec2f uv(0.5f, 0.5f);
        qxVec4f colour(0.1f, 0.1f, 0.1f, 1);
        EXPECT_EQ(qxBumpMapShader::embossLight(c.light, n, t, b, s0, 1.0f, base, uv, colour), c.lit)
            << c.what;
        EXPECT_NEAR(uv.x - 0.5f, c.du, 1e-6f) << c.what;
        EXPECT_NEAR(uv.y, 0.5f, 1e-6f) << c.what;
        EXPECT_NEAR(colour.x, 0.1f + c.brightness, 1e-6f) << c.what;
        EXPECT_NEAR(colour.y, 0.1f + c.brightness * 0.5f, 1e-6f) << c.what;
        EXPECT_LE(colour.w, 1.0f) << c.what;
    }
}

TEST(qxBumpMapFunctions, DotProductLightIsWeightedAndDivided)
{
    const qxVec3f n(0, 0, 1);
    const qxVec3f up(0, 0, 1);
    const qxVec3f lights[2] = {up, up};
    const float ones[2] = {1, 1};
    // Two lights of intensity 1: summed (0, 0, 2), halved by S = 2.
    qxVec3f l = qxBumpMapShader::dot3LightVector(lights, ones, 2, 0xFF, n);
    EXPECT_NEAR(l.z, 1.0f, 1e-6f);
    // One light of intensity 3: its vector as it is, divided by 3.
    const float three[1] = {3};
    l = qxBumpMapShader::dot3LightVector(lights, three, 1, 0xFF, n);
    EXPECT_NEAR(l.z, 1.0f / 3, 1e-6f);
    // One light switched off: nothing.
    l = qxBumpMapShader::dot3LightVector(lights, three, 1, 0xFE, n);
    EXPECT_EQ(l, qxVec3f(0, 0, 0));
    // Two lights, one grazing at d = 0.25 (weight 0.5), one behind (weight 0).
    const qxVec3f mixed[2] = {qxVec3f(std::sqrt(1 - 0.0625f), 0, 0.25f), qxVec3f(0, 0, -1)};
    const float half[2] = {0.5f, 0.5f};
    l = qxBumpMapShader::dot3LightVector(mixed, half, 2, 0xFF, n);
    EXPECT_NEAR(l.z, 0.25f * 0.5f * 0.5f, 1e-6f) << "sum of intensities 1 divides nothing";
}

// A quad of half size 2 facing the camera, with a tangent frame and two coordinate sets: set 0
// runs u across the quad, set 1 is the shader's to overwrite.
qxSmartPointer<qxGeometry> framedQuad(unsigned int format)
{
    const qxVec3f q[4] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
    const qxVec2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    attr->configureVertexArray(Gfx::qxVertexFormat(format), 6, 0, nullptr);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2, 0, 0);
    Gfx::qxVertexArray* va = attr->getVertexArray();
    int v = 0;
    for (int k : {0, 1, 2, 0, 2, 3})
    {
        va->setPosition(v, q[k]);
        va->setNormal(v, qxVec3f(0, 0, 1));
        if (Gfx::qxVertexFormat(format).hasTangents())
            va->setTangent(v, qxVec3f(1, 0, 0));
        if (Gfx::qxVertexFormat(format).hasBinormals())
            va->setBinormal(v, qxVec3f(0, 1, 0));
        va->setColor(v, 0xFF808080u);
        va->setTextureCoord(v, 0, uv[k]);
        va->setTextureCoord(v, 1, uv[k]);
        ++v;
    }
    va->commit();
    auto g = qxMake<qxGeometry>();
    g->addGeometryAttr(attr);
    return g;
}

const unsigned int kFramed = Gfx::qxVertexFormat::kPositions | Gfx::qxVertexFormat::kNormals |
                             Gfx::qxVertexFormat::kColors | Gfx::qxVertexFormat::kTangents |
                             Gfx::qxVertexFormat::kBinormals | (2u << 16);

class qxBumpMapShaderGLTest : public qxCameraGLTest
{
protected:
    void SetUp() override
    {
        qxCameraGLTest::SetUp();
        if (IsSkipped())
            return;
        // A ridge across u: rising over the left half, falling over the right.
        std::vector<unsigned char> ridge(16 * 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                ridge[y * 16 + x] = (unsigned char)(x < 8 ? x * 32 : (15 - x) * 32);
        auto height = qxMake<Gfx::qxImage>();
        height->loadBuffer(ridge.data(), Gfx::QX_GFX_TEXTURE_FORMAT_L8, 16, 4);
        auto texture = qxMake<Attrs::qxTextureAttr>();
        texture->setImage(height, 0);
        texture->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_LINEAR);
        texture->setMinificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_LINEAR);
        texture->_mipmapMode = Gfx::QX_GFX_TEXTURE_MODE_LEVELS_GIVEN;
        auto bind = qxMake<Attrs::qxTextureBindAttr>();
        bind->setTexture(texture);

        shader = qxMake<qxBumpMapShader>();
        shader->setBumpTexture(bind);
        shader->setBumpTextureCoordIndex(0);
        shader->setReservedTextureCoordIndex(1);
        shader->setLightCount(1);
        // Far off to the right, a little in front: it grazes the quad from +x.
        shader->_lightPositions->get(0) = qxVec3f(100, 0, 10);
        shader->_lightIntensities->get(0) = 1;
        root->appendChild(shader);
    }
    void TearDown() override
    {
        shader = nullptr;
        qxCameraGLTest::TearDown();
    }
    // The mean red of the column under plane point x.
    float column(const std::vector<unsigned char>& image, float x) const
    {
        const int c = screen(x);
        float sum = 0;
        for (int y = 24; y < 40; ++y)
            sum += pixel(image, c, y).x;
        return sum / 16;
    }
    qxSmartPointer<qxBumpMapShader> shader;
};

// The dot-product technique, which this context offers; the embossing stages need a subtracting
// texture stage that the context's texture functions do not express.
TEST_F(qxBumpMapShaderGLTest, SlopesFacingTheLightReadBrighter)
{
    getSgMaxLightStateCount();
    const bool saved = disableBumpDotProduct;
    disableBumpDotProduct = false;
    shader->appendChild(framedQuad(kFramed));
    ASSERT_EQ(qxBumpMapShader::chooseTechnique(traversal->_capabilityManager), qxBumpMapShader::kDotProduct);
    const std::vector<unsigned char> image = frame(root);
    // Normal (0.124, 0, 0.99) on the falling side against the light (0.995, 0, 0.0995): at least
    // 0.22 once the second pass has multiplied in the white material; the rising side's dot
    // product is below zero.
    const float facing = column(image, 1.0f);
    const float away = column(image, -1.0f);
    EXPECT_GT(facing, 0.2f);
    EXPECT_LT(away, 0.05f);
    EXPECT_EQ(shader->_geoms->getCount(), 1);
    disableBumpDotProduct = saved;
}

TEST_F(qxBumpMapShaderGLTest, VerticesWithoutATangentFrameAreLeftAsTheyWere)
{
    getSgMaxLightStateCount();
    const bool saved = disableBumpDotProduct;
    // Tangents but no binormals: the per-vertex work stops with the array untouched; the passes
    // still draw.
    auto plain = framedQuad(kFramed & ~Gfx::qxVertexFormat::kBinormals);
    shader->appendChild(plain);
    Gfx::qxVertexArray* va = static_cast<Attrs::qxGeometryAttr*>(plain->getGeometryAttr(0))->getVertexArray();
    const std::vector<unsigned char> before(va->getData(),
                                            va->getData() + va->getStride() * va->getVertexCount());
    const unsigned int revision = va->getRevision();
    for (bool disable : {false, true})
    {
        disableBumpDotProduct = disable;
        frame(root);
        EXPECT_EQ(va->getRevision(), revision);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), va->getData())) << disable;
    }
    disableBumpDotProduct = saved;
}

TEST_F(qxBumpMapShaderGLTest, AnInvalidShaderDrawsItsChildrenPlainly)
{
    shader->appendChild(framedQuad(kFramed));
    shader->_lightMask = 0;
    const std::vector<unsigned char> image = frame(root);
    // Drawn unlit with its own grey vertex colour, once.
    EXPECT_NEAR(pixel(image, 32, 32).x, 128.0f / 255, 2.0f / 255);
    EXPECT_EQ(shader->_geoms->getCount(), 0) << "nothing was collected";
}
} // namespace
