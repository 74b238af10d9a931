// The OpenGL environment-map shader's configuration: reflection scale, cube map or sphere map, and
// the six pass arrangements, each checked against the attribute sequence it must push and pop.
#include <string>
#include <vector>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxColorMaskAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxRegistry.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxImage.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxEnvironmentMapStates.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxOglEnvironmentMapShader.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Attrs::qxAttr;

namespace
{
// The pixels are packed without row padding, three bytes each, so a 3 x 3 image takes 27 bytes.
qxSmartPointer<Gfx::qxImage> greyImage(int w, int h)
{
    std::vector<unsigned char> p((size_t)w * h * 3, 90);
    auto image = qxMake<Gfx::qxImage>();
    image->loadBuffer(p.data(), Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8, w, h);
    return image;
}

// Runs configure against capabilities chosen by the test and inspects the resulting fields and
// attribute lists; nothing is drawn. The pass lists are compared as strings of short names, which
// keeps the expected sequences readable and makes a wrong order visible in the failure text.
class qxOglEnvironmentMapShaderTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        // The capability values are set through a static function, so a test can still change them
        // after the capabilities object exists, as long as it does so before calling configure.
        qxTestCapabilities::set(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS, 4);
        capabilities = qxMake<qxTestCapabilities>();
        shader = qxMake<qxOglEnvironmentMapShader>();
        cube = qxMake<Attrs::qxTextureCubeAttr>();
        // All six faces are filled because a single missing one rules out the true cube map.
        for (int f = 0; f < 6; ++f)
            cube->setFace(Attrs::qxTextureCubeAttr::CubeFaceID(f), greyImage(3, 3));
        shader->setEnvironmentMapTexture(cube);
        auto diffuseTexture = qxMake<Attrs::qxTextureAttr>();
        diffuseTexture->setImage(greyImage(2, 2), 0);
        diffuse = qxMake<Attrs::qxTextureBindAttr>();
        diffuse->setTexture(diffuseTexture);
        gloss = qxMake<Attrs::qxTextureAttr>();
        gloss->setImage(greyImage(2, 2), 0);
    }
    void TearDown() override
    {
        // The registry is not part of the fixture, so a value left by the three-pass case would
        // reach later tests. It is put back before the base class tears down, since setIni
        // silently does nothing once the core or its registry is gone.
        setIni("use3PassGlossMap", false);
        shader = nullptr;
        cube = nullptr;
        diffuse = nullptr;
        gloss = nullptr;
        capabilities = nullptr;
        qxSgEngineTest::TearDown();
    }
    static void setIni(const char* key, bool value)
    {
        if (Core::DazCore && Core::DazCore->_registry)
            Core::DazCore->_registry->setValue(7, key, value);
    }
    // The names of a pass list's entries, as the test's abbreviations.
    std::string names(Attrs::qxAttrList* list) const
    {
        // Attributes are recognised by address, not by type or value. The table is built on each
        // call from the shader's current fields, so it has to be read after configure. If one
        // object stood in the table twice, the later name would win, as the search does not stop
        // at the first match.
        const qxEnvironmentMapStates& s = g_envMapStates;
        const std::pair<const qxAttr*, const char*> known[] = {
            {s._texEnableStage0, "T0"},           {s._texDisableStage0, "T0off"},
            {s._texEnableStage1, "T1"},           {s._textureMatrixEnableStage0, "M0"},
            {s._textureMatrixEnableStage1, "M1"}, {s._blendingEnable, "BE"},
            {s._blendingDisable, "BD"},           {s._alphaTestDisable, "AT"},
            {s._lightingDisable, "LD"},           {s._alphaColorMask, "CM"},
            {shader->_diffuseTextureBind, "D"},   {shader->_diffuseCoordSource, "DC"},
            {shader->_diffuseTextureFunc, "DF"},  {shader->_glossMapTextureBind, "G"},
            {shader->_glossMapCoordSource, "GC"}, {shader->_glossMapTextureFunc, "GF"},
            {shader->_envMapTextureBind, "E"},    {shader->_envMapCoordSource, "EC"},
            {shader->_envMapTextureFunc, "EF"},   {shader->_envMapBlendFunc, "BF"},
            {shader->_envMapTextureMatrix, "TM"}, {shader->_scaleTextureBind, "S"},
            {shader->_scaleTextureFunc, "SF"},
        };
        // The diffuse blend state is one of the class-wide blend states and shows as BE or BD.
        std::string out;
        // A null list gives the same empty string as a list without entries. An attribute that is
        // not in the table shows as a question mark, so an unexpected entry fails the comparison
        // instead of vanishing.
        for (int i = 0; list && i < list->getCount(); ++i)
        {
            const qxAttr* a = list->get(i);
            const char* name = "?";
            for (const auto& k : known)
                if (k.first == a)
                    name = k.second;
            out += (out.empty() ? "" : " ") + std::string(name);
        }
        return out;
    }
    // The pass must be below getPassCount, which the callers check first.
    std::string push(int pass) const { return names(shader->_attrPushLists->get(pass)); }
    std::string pop(int pass) const { return names(shader->_attrPopLists->get(pass)); }

    qxSmartPointer<qxTestCapabilities> capabilities;
    qxSmartPointer<qxOglEnvironmentMapShader> shader;
    qxSmartPointer<Attrs::qxTextureCubeAttr> cube;
    qxSmartPointer<Attrs::qxTextureBindAttr> diffuse;
    qxSmartPointer<Attrs::qxTextureAttr> gloss;
};

TEST_F(qxOglEnvironmentMapShaderTest, ReflectionAmountBecomesAScaleByte)
{
    // The amount is multiplied by 255 and cut to a whole number: 0.5 gives 127.5 and so 127. Full
    // reflection needs no scaling and therefore no texture, while 0 still gets one, filled with 0.
    const struct
    {
        float amount;
        int scale;
        bool texture;
    } cases[] = {{1.0f, 255, false}, {0.5f, 127, true}, {0.0f, 0, true}};
    for (const auto& c : cases)
    {
        // One shader goes through all the cases, so each configure starts from what the case
        // before it left.
        shader->setReflectionAmount(c.amount);
        shader->configure(capabilities);
        EXPECT_EQ(shader->_reflectionScale, c.scale) << c.amount;
        EXPECT_EQ(shader->_scaleTexture != nullptr, c.texture) << c.amount;
        if (c.texture)
        {
            Gfx::qxImage* image = shader->_scaleTexture->getImage(0);
            ASSERT_NE(image, nullptr);
            EXPECT_STREQ(image->getName(), "envMapShaderScaleImage");
            EXPECT_EQ(image->getPixels()[0], c.scale);
        }
    }
    // A configured scale texture is refreshed in place.
    shader->setReflectionAmount(0.25f);
    // There is no configure call after the new amount: the setter itself has to write the byte,
    // 0.25 * 255 = 63.75 cut to 63. This relies on the last case above having left a scale texture
    // behind.
    EXPECT_TRUE(shader->_configured);
    EXPECT_EQ(shader->_scaleTexture->getImage(0)->getPixels()[0], 63);
}

TEST_F(qxOglEnvironmentMapShaderTest, CubeMapOnlyWithSupportAndAllSixFaces)
{
    qxTestCapabilities::set(Gfx::QX_GFX_CAPABILITY_CUBE_MAPS, 1);
    shader->configure(capabilities);
    EXPECT_TRUE(shader->_useCubeMap);
    EXPECT_EQ(cube->_applyType, Attrs::qxTextureCubeAttr::CUBE_MAP);
    EXPECT_EQ(shader->_envMapCoordSource->_mode, Gfx::QX_GFX_TEXTURE_COORD_SOURCE_REFLECTION_MAP);
    ASSERT_NE(shader->_envMapTextureMatrix, nullptr);

    // The capability stays on, so the missing face alone must turn the choice to the sphere map.
    // The changed cube is handed over again and configure is run anew before the result is read.
    cube->setFace(Attrs::qxTextureCubeAttr::FACE_POS_Y, nullptr);
    cube->setSpheremapImage(nullptr);
    shader->setEnvironmentMapTexture(cube);
    shader->configure(capabilities);
    EXPECT_FALSE(shader->_useCubeMap);
    EXPECT_EQ(cube->_applyType, Attrs::qxTextureCubeAttr::SPHERE_MAP);
    EXPECT_EQ(shader->_envMapCoordSource->_mode, Gfx::QX_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP);
}

TEST_F(qxOglEnvironmentMapShaderTest, PassArrangements)
{
    // One set of inputs with the arrangement expected from it. Names within a pass are separated
    // by spaces and stand in list order, so the order is tested as well as the content.
    struct Case
    {
        const char* what;
        bool diffuse;
        bool gloss;
        // Below 1 the reflection needs the scale texture (S, SF) on unit 0 and the environment map
        // on unit 1, in a pass of its own that blends.
        float amount;
        // Transparency rules out the single pass. With a diffuse texture the first pass then
        // blends (BE instead of BD); without one, an untextured pass (T0off) comes before the
        // reflection.
        bool transparent;
        // Scaling and the two-pass gloss map each need two units at once. With one unit the shader
        // drops them and uses the plain arrangement: amount 0.5 then gives the same list as amount
        // 1.
        int units;
        bool threePass;
        // True in exactly those cases that have more than one pass.
        bool package;
        std::vector<std::pair<std::string, std::string>> passes; // push, pop
    };
    // A pop list need not mirror the push list of its own pass, because state can stay on for the
    // next one. In the transparent two-pass case T0 is pushed by pass 0, is missing from its pop
    // list and is popped by pass 1. Taken over all passes of a case, each pushed name is popped
    // exactly once; when changing a sequence, keep this balance or state leaks into whatever is
    // drawn afterwards.
    const std::vector<Case> cases = {
        {"one pass, no scale",
         true,
         false,
         1,
         false,
         4,
         false,
         false,
         {{"T0 D DF BD DC T1 E EF EC", "T0 D DF BD DC T1 E EF EC"}}},
        {"no diffuse texture, transparent",
         false,
         false,
         1,
         true,
         4,
         false,
         true,
         {{"T0off", "T0off"}, {"BF BE LD EC T0 E EF", "BF BE LD EC T0 E EF"}}},
        {"no diffuse texture, opaque",
         false,
         false,
         1,
         false,
         4,
         false,
         false,
         {{"EC T0 E EF", "EC T0 E EF"}}},
        {"no scale, two passes (transparent)",
         true,
         false,
         1,
         true,
         4,
         false,
         true,
         {{"T0 D DF BE DC", "D DF BE DC"}, {"BF BE E EF EC", "T0 BF BE E EF EC"}}},
        {"scale",
         true,
         false,
         0.5f,
         false,
         4,
         false,
         true,
         {{"T0 DC D DF BD", "D DF BD"}, {"BF BE LD S SF T1 E EF EC", "T0 DC BF BE LD S SF T1 E EF EC"}}},
        {"scale without diffuse",
         false,
         false,
         0.5f,
         false,
         4,
         false,
         true,
         {{"", ""}, {"T0 BF BE LD S SF T1 E EF EC", "T0 BF BE LD S SF T1 E EF EC"}}},
        {"scale below two units falls back",
         false,
         false,
         0.5f,
         false,
         1,
         false,
         false,
         {{"EC T0 E EF", "EC T0 E EF"}}},
        {"gloss map",
         true,
         true,
         1,
         false,
         4,
         false,
         true,
         {{"T0 DC D DF BD", "DC D DF BD"},
          {"GC BF BE AT LD G GF T1 E EF EC", "T0 GC BF BE AT LD G GF T1 E EF EC"}}},
        {"gloss map below two units falls back",
         true,
         true,
         1,
         false,
         1,
         false,
         true,
         {{"T0 D DF BD DC", "D DF BD DC"}, {"BF BE E EF EC", "T0 BF BE E EF EC"}}},
        {"gloss map, three passes",
         true,
         true,
         1,
         false,
         4,
         true,
         true,
         {{"T0 D DF BD DC", "D DF BD DC"},
          {"EF BD GC G CM AT", "BD GC G CM AT"},
          {"BE BF EC E", "T0 EF BE BF EC E"}}},
    };
    for (const Case& c : cases)
    {
        // The shader and the static capability values are shared by all cases, so each case sets
        // every input again, and all of them before configure.
        qxTestCapabilities::set(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS, c.units);
        setIni("use3PassGlossMap", c.threePass);
        shader->setDiffuseTexture(c.diffuse ? diffuse.get() : nullptr);
        shader->setGlossMapTexture(c.gloss ? gloss.get() : nullptr);
        shader->setGlossTextureCoordIndex(1); // its own coordinate source, told apart from the diffuse one
        shader->setReflectionAmount(c.amount);
        shader->setTransparencyState(c.transparent);
        shader->configure(capabilities);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shader->_useRenderPackage, c.package);
        // This has to stop the test on a mismatch, since the loop below uses the expected count to
        // index the shader's lists.
        ASSERT_EQ(shader->getPassCount(), (int)c.passes.size());
        for (size_t p = 0; p < c.passes.size(); ++p)
        {
            EXPECT_EQ(push((int)p), c.passes[p].first) << "push " << p;
            EXPECT_EQ(pop((int)p), c.passes[p].second) << "pop " << p;
        }
        if (c.gloss && c.threePass)
        {
            // The three passes work through the frame buffer's alpha: the second pass stores the
            // gloss value there without touching the colour, and the third multiplies the
            // reflection by it. Where the stored alpha is 0.5, half of the reflection is added.
            const auto* mask = g_envMapStates._alphaColorMask;
            EXPECT_TRUE(!mask->_red && !mask->_green && !mask->_blue && mask->_alpha)
                << "the second pass writes alpha only";
            EXPECT_EQ(shader->_envMapBlendFunc->_src, Gfx::QX_GFX_BLENDING_FUNCTION_DST_ALPHA);
        }
    }
}

TEST_F(qxOglEnvironmentMapShaderTest, OnePassMovesTheReflectionToUnitOne)
{
    shader->setDiffuseTexture(diffuse);
    shader->configure(capabilities);
    // The casts give the list one element type, as the three fields point to different attribute
    // classes.
    for (qxAttr* a :
         {static_cast<qxAttr*>(shader->_envMapTextureBind), static_cast<qxAttr*>(shader->_envMapTextureFunc),
          static_cast<qxAttr*>(shader->_envMapCoordSource)})
        EXPECT_EQ(a->getUnitID(), 1);
    // Unit 1 adds the reflection to what unit 0 produced, for example 0.3 + 0.4 = 0.7. The sum is
    // made while texturing, so this arrangement can leave frame buffer blending off.
    EXPECT_EQ(shader->_envMapTextureFunc->_mode, Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_ADD);
    EXPECT_EQ(diffuse->getUnitID(), 0);
}

TEST_F(qxOglEnvironmentMapShaderTest, NoEnvironmentTextureMeansNoPass)
{
    shader->setEnvironmentMapTexture(nullptr);
    // A missing texture is not an error: configure completes and leaves a shader with nothing to
    // draw.
    shader->configure(capabilities);
    EXPECT_TRUE(shader->_configured);
    EXPECT_EQ(shader->getPassCount(), 0);
}

// A quad facing the camera under an environment map whose faces have their own colours; the
// reflection at the quad's centre runs straight back along +Z.
class qxEnvironmentMapGLTest : public qxCameraGLTest
{
protected:
    void SetUp() override
    {
        qxCameraGLTest::SetUp();
        // A skip in the base class only returns from the base SetUp, so this one has to stop by
        // itself before it uses the scene.
        if (IsSkipped())
            return;
        // Without lighting and with a black surface the quad adds nothing of its own, so a pixel
        // on it shows the reflected colour alone.
        auto lighting = qxMake<Attrs::qxLightingStateAttr>();
        lighting->setState(false);
        auto black = qxMake<Attrs::qxColorAttr>();
        black->set(Math::qxVec4f(0, 0, 0, 1));
        root->appendAttr(lighting);
        root->appendAttr(black);
        cube = qxMake<Attrs::qxTextureCubeAttr>();
        for (int f = 0; f < 6; ++f)
        {
            // Each face has one colour throughout, so texture filtering inside a face cannot
            // change the value read back.
            std::vector<unsigned char> p(8 * 8 * 3);
            for (size_t i = 0; i < p.size(); i += 3)
            {
                p[i] = kFaces[f][0];
                p[i + 1] = kFaces[f][1];
                p[i + 2] = kFaces[f][2];
            }
            auto face = qxMake<Gfx::qxImage>();
            face->loadBuffer(p.data(), Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8, 8, 8);
            cube->setFace(Attrs::qxTextureCubeAttr::CubeFaceID(f), face);
        }
        shader = qxMake<qxOglEnvironmentMapShader>();
        shader->appendChild(qxMakeQuad(1));
        root->appendChild(shader);
    }
    void TearDown() override
    {
        shader = nullptr;
        cube = nullptr;
        qxCameraGLTest::TearDown();
    }
    // Entry f colours the face CubeFaceID(f). Any two entries differ by 255 in at least one
    // channel, so a wrong face cannot slip through the tolerance of 3/255. The last entry is the
    // one the test expects for +Z.
    static constexpr unsigned char kFaces[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                                   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    qxSmartPointer<qxOglEnvironmentMapShader> shader;
    qxSmartPointer<Attrs::qxTextureCubeAttr> cube;
};

TEST_F(qxEnvironmentMapGLTest, QuadFacingTheCameraShowsThePlusZFaceAtItsCentre)
{
    const Math::qxVec4f plusZ(1, 0, 1, 1);
    // The context's own capabilities: a true cube map with a camera-to-world texture matrix.
    shader->setEnvironmentMapTexture(cube);
    std::vector<unsigned char> image = frame(root);
    EXPECT_TRUE(shader->_useCubeMap);
    Math::qxVec4f centre = pixel(image, 32, 32);
    EXPECT_NEAR(centre.x, plusZ.x, 3.0f / 255);
    EXPECT_NEAR(centre.y, plusZ.y, 3.0f / 255);
    EXPECT_NEAR(centre.z, plusZ.z, 3.0f / 255);

    // Without cube maps: the sphere image made from the faces.
    auto noCubes = qxMake<qxTestCapabilities>();
    qxTestCapabilities::set(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS, 4);
    // The shader takes its capabilities from the traversal that visits it, so replacing the
    // manager there is enough to change its choice in the next frame.
    Utils::qxSetReference(traversal, qxCommonTraversal::k_capabilityManager, noCubes);
    // The first frame used this cube as a true cube map. It is reset and set again so that the
    // second frame decides afresh.
    cube->reset();
    shader->setEnvironmentMapTexture(cube);
    image = frame(root);
    EXPECT_FALSE(shader->_useCubeMap);
    ASSERT_NE(cube->getImage(0), nullptr);
    // A sphere map finds the direction (0, 0, 1) at its middle: m = 2 * sqrt(0 + 0 + (1 + 1)^2) =
    // 4, so s = t = 0 / 4 + 0.5 = 0.5. The same colour is therefore expected as from the cube map.
    centre = pixel(image, 32, 32);
    EXPECT_NEAR(centre.x, plusZ.x, 3.0f / 255);
    EXPECT_NEAR(centre.y, plusZ.y, 3.0f / 255);
    EXPECT_NEAR(centre.z, plusZ.z, 3.0f / 255);
}
} // namespace
