// Environment maps: the face a direction points into, sphere images made from six faces (checked
// against the reflection each pixel stands for), and the drawing of the base class.
#include <vector>

#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/gfx/qxImage.h"
#include "engine/sg/qxEnvironmentMapShader2.h"
#include "engine/sg/qxOglEnvironmentMapShader.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxVec3f;

namespace
{
class qxEnvironmentMapShader2Test : public qxSgEngineTest
{
};

// A w x h RGB face whose pixel (c, r) holds (face, c, r); row r counted in buffer order.
qxSmartPointer<Gfx::qxImage> labelledFace(int face, int w, int h)
{
    std::vector<unsigned char> p((size_t)w * h * 3);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
        {
            unsigned char* px = &p[((size_t)r * w + c) * 3];
            px[0] = (unsigned char)(face * 40 + 10);
            px[1] = (unsigned char)c;
            px[2] = (unsigned char)r;
        }
    auto image = qxMake<Gfx::qxImage>();
    image->loadBuffer(p.data(), Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8, w, h);
    return image;
}

TEST(qxEnvironmentMapFunctions, FaceOfADirection)
{
    const struct
    {
        qxVec3f v;
        int face;
    } cases[] = {{{0.5f, -2, 1}, 2}, {{1, 1, 0}, -1}, {{0, 0, 3}, 5},  {{-3, 1, 2}, 0}, {{3, 1, 2}, 1},
                 {{0, 4, 1}, 3},     {{0, 0, -1}, 4}, {{0, 0, 0}, -1}, {{1, 0, 1}, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(qxEnvironmentMapShader2::GetFaceID(c.v), c.face) << c.v.x << " " << c.v.y << " " << c.v.z;
}

TEST_F(qxEnvironmentMapShader2Test, FacePixelOfEdgeDirectionsStaysInsideTheImage)
{
    auto face = labelledFace(5, 4, 4);
    unsigned char out[3];
    // Scaled so that z is -1, (-1, 1, 1) becomes (1, -1, -1): column (1 - 1) / 2 x 4 = 0, row
    // (1 - 1) / 2 x 4 = 0. (1, -1, 1) becomes (-1, 1, -1): column and row 4, one past the image,
    // and take the last ones.
    qxEnvironmentMapShader2::GetSpherePixel(qxVec3f(-1, 1, 1), face, 5, out);
    EXPECT_EQ(out[0], 5 * 40 + 10);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    qxEnvironmentMapShader2::GetSpherePixel(qxVec3f(1, -1, 1), face, 5, out);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 3);
    // Straight along +Z: the face centre.
    qxEnvironmentMapShader2::GetSpherePixel(qxVec3f(0, 0, 1), face, 5, out);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 2);
}

TEST_F(qxEnvironmentMapShader2Test, SphereImageSamplesTheReflectedFaces)
{
    auto cube = qxMake<Attrs::qxTextureCubeAttr>();
    for (int f = 0; f < 6; ++f)
        cube->setFace(Attrs::qxTextureCubeAttr::CubeFaceID(f), labelledFace(f, 5, 5));
    qxCreateSphereMap(cube);
    Gfx::qxImage* sphere = cube->getImage(0);
    ASSERT_NE(sphere, nullptr);
    EXPECT_STREQ(sphere->getName(), "SphereImage");
    ASSERT_EQ(sphere->getWidth(), 5);
    const unsigned char* p = sphere->getPixels();
    auto at = [&](int c, int r) { return p + ((size_t)r * 5 + c) * 3; };
    // The centre pixel: n = (0, 0, 1), R = (0, 0, 1), the centre of the +Z face.
    EXPECT_EQ(at(2, 2)[0], 5 * 40 + 10);
    EXPECT_EQ(at(2, 2)[1], 2);
    EXPECT_EQ(at(2, 2)[2], 2);
    // Corners lie outside the unit disk and stay zero.
    for (int c : {0, 4})
        for (int r : {0, 4})
            EXPECT_TRUE(at(c, r)[0] == 0 && at(c, r)[1] == 0 && at(c, r)[2] == 0) << c << "," << r;
    // Pixel (3, 2): n = (0.5, 0, 0.866), R = (0.866, 0, 0.5): the +X face.
    EXPECT_EQ(at(3, 2)[0], 1 * 40 + 10);
    // Pixel (4, 2): n = (1, 0, 0), R = (0, 0, -1): the -Z face behind.
    EXPECT_EQ(at(4, 2)[0], 4 * 40 + 10);
    // A shader given a cube that has its sphere image keeps that image.
    auto shader = qxMake<qxOglEnvironmentMapShader>();
    shader->setEnvironmentMapTexture(cube);
    EXPECT_EQ(cube->getImage(0), sphere);
}

TEST_F(qxEnvironmentMapShader2Test, MissingFaceGivesNoImageAndTiesTakeTheirNeighbours)
{
    auto cube = qxMake<Attrs::qxTextureCubeAttr>();
    for (int f = 0; f < 5; ++f)
        cube->setFace(Attrs::qxTextureCubeAttr::CubeFaceID(f), labelledFace(f, 5, 5));
    qxCreateSphereMap(cube);
    EXPECT_EQ(cube->getImage(0), nullptr);

    // Given to the generator directly, a missing +Z face leaves the centre to its neighbours;
    // with only the +Z face, every other pixel inside the disk is filled from it or stays zero.
    std::vector<qxSmartPointer<Gfx::qxImage>> faces;
    for (int f = 0; f < 6; ++f)
        faces.push_back(labelledFace(f, 5, 5));
    std::vector<unsigned char> out(5 * 5 * 3, 0);
    qxEnvironmentMapShader2::GenerateSphereMapData(5, 5, 3, faces[1], faces[0], faces[3], faces[2], nullptr,
                                                   faces[4], out.data());
    const unsigned char* centre = &out[(2 * 5 + 2) * 3];
    const unsigned char* left = &out[(2 * 5 + 1) * 3];
    const unsigned char* right = &out[(2 * 5 + 3) * 3];
    const unsigned char* below = &out[(1 * 5 + 2) * 3];
    const unsigned char* above = &out[(3 * 5 + 2) * 3];
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(centre[b], (left[b] + right[b] + below[b] + above[b]) / 4) << "byte " << b;
}

TEST_F(qxEnvironmentMapShader2Test, FaceOfAnotherPixelSizeCountsAsMissing)
{
    // A four-byte face among three-byte ones would write past each three-byte output pixel.
    std::vector<qxSmartPointer<Gfx::qxImage>> faces;
    for (int f = 0; f < 6; ++f)
        faces.push_back(labelledFace(f, 5, 5));
    std::vector<unsigned char> rgba(5 * 5 * 4, 77);
    faces[5] = qxMake<Gfx::qxImage>();
    faces[5]->loadBuffer(rgba.data(), Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8A8, 5, 5);
    std::vector<unsigned char> out(5 * 5 * 3 + 1, 0);
    out.back() = 42;
    qxEnvironmentMapShader2::GenerateSphereMapData(5, 5, 3, faces[1], faces[0], faces[3], faces[2], faces[5],
                                                   faces[4], out.data());
    EXPECT_EQ(out.back(), 42) << "nothing written past the image";
    EXPECT_NE(out[(2 * 5 + 2) * 3], 77) << "the centre came from its neighbours, not the other face";
}

TEST_F(qxEnvironmentMapShader2Test, CreatingTheAbstractClassMakesTheOpenGLOne)
{
    qxSmartPointer<Core::qxObject> made = qxEnvironmentMapShader2::getClassTypeSafe()->createInstanceRef();
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made->getMeta(), qxOglEnvironmentMapShader::getClassTypeSafe());
    EXPECT_EQ(made->getWriteClass(), qxEnvironmentMapShader2::getClassTypeSafe());
}

TEST_F(qxEnvironmentMapShader2Test, SettersAskForANewConfiguration)
{
    auto shader = qxMake<qxOglEnvironmentMapShader>();
    auto base = static_cast<qxEnvironmentMapShader2*>(shader.get());
    const struct
    {
        const char* what;
        void (*change)(qxEnvironmentMapShader2*);
    } setters[] = {
        {"diffuse index", [](qxEnvironmentMapShader2* s) { s->setDiffuseTextureCoordIndex(1); }},
        {"gloss index", [](qxEnvironmentMapShader2* s) { s->setGlossTextureCoordIndex(1); }},
        {"transparency", [](qxEnvironmentMapShader2* s) { s->setTransparencyState(true); }},
        {"reflection", [](qxEnvironmentMapShader2* s) { s->setReflectionAmount(0.5f); }},
        {"reset", [](qxEnvironmentMapShader2* s) { s->reset(); }},
        {"environment", [](qxEnvironmentMapShader2* s) { s->setEnvironmentMapTexture(nullptr); }},
    };
    for (const auto& s : setters)
    {
        base->_configured = true;
        s.change(base);
        EXPECT_FALSE(base->_configured) << s.what;
    }
    EXPECT_FALSE(base->getSelfShadowState());
    base->setSelfShadowState(true);
    EXPECT_FALSE(base->getSelfShadowState());
}
} // namespace
