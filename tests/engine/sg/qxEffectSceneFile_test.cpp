// The effect shaders in scene files: a graph holding each of them is written and read back with
// its fields; the OpenGL environment map travels under the platform-neutral class name and comes
// back as itself; receivers stored in the older separate list become children. The stored fixture
// (a seed of the scene-file fuzz target) still reads as it was made.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/attrs/qxTextureAttr.h"
#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxImage.h"
#include "engine/math/qxMathList.h"
#include "engine/sg/qxBumpMapShader.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxDOFShader.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxOglEnvironmentMapShader.h"
#include "engine/sg/qxProjectiveShadowShader.h"
#include "engine/sg/qxSelfShadowShader.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
class qxEffectSceneFileTest : public qxSgEngineTest
{
protected:
    // Both registrations run after the engine set-up and before any test writes or reads a scene.
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        Core::qxQXBFile::dazRegister();
        qxDazRegisterForQXBFiles();
    }
};

// The name is what the checks use to recognise a node once it has been read back as a new object.
qxSmartPointer<qxGeometry> named(const char* name)
{
    auto g = qxMake<qxGeometry>();
    g->setName(name);
    return g;
}

// Builds the scene that checkScene expects, so a value changed in one must be changed in the
// other. Some fields, such as the bump shader's _diffuse and the projective shader's _shadowTexH,
// are left alone on purpose, because checkScene also looks at their defaults.
void writeScene(const std::string& path)
{
    auto root = qxMake<qxGroup>();

    auto bump = qxMake<qxBumpMapShader>();
    bump->setName("bump");
    bump->_strength = 2.5f;
    bump->_ambient = 40;
    bump->setBumpTextureCoordIndex(1);
    bump->setReservedTextureCoordIndex(2);
    // The count comes first, so that the position and intensity lists have an entry at index 1 to
    // write to.
    bump->setLightCount(2);
    bump->_lightPositions->get(1) = qxVec3f(1, 2, 3);
    bump->_lightIntensities->get(1) = 0.75f;
    // Turns off the second light only. With all bits set at first, clearing bit 1 turns 0xFF into
    // the 0xFD that checkScene expects.
    bump->setLightState(1, false);
    bump->setDiffuseMaterial(qxVec3f(0.5f, 0.25f, 1));
    bump->_m.setTranslation(4, 5, 6);
    bump->appendChild(named("bumped"));
    root->appendChild(bump);

    // Receivers in the separate list of older files, no children.
    auto projective = qxMake<qxProjectiveShadowShader>();
    projective->setName("projective");
    projective->_lightPos = qxVec3f(1, 8, 2);
    projective->_shadowFactor = 0.5f;
    projective->_shadowTexW = 64;
    projective->_blurState = false;
    projective->_shadowCasters->append(named("caster"));
    auto receivers = qxMake<qxNodeList>();
    for (const char* n : {"r0", "r1", "r2"})
        receivers->append(named(n));
    // Sets the field directly, which leaves the receivers outside the child list until the file is
    // read.
    Utils::qxSetReference(projective, qxProjectiveShadowShader::k_shadowReceivers, receivers);
    root->appendChild(projective);

    auto self = qxMake<qxSelfShadowShader>();
    self->setName("self");
    self->_zBias = -0.25f;
    self->_shadowColor = qxVec4f(0.1f, 0.2f, 0.3f, 0.4f);
    self->setDepthByteCount(3);
    self->_useOrthographic = true;
    // The very same list object as the projective shader's, so the file has to keep the sharing
    // and not write two independent copies.
    Utils::qxSetReference(self, qxSelfShadowShader::k_shadowReceivers, receivers);
    root->appendChild(self);

    auto dof = qxMake<qxDOFShader>();
    dof->setName("dof");
    dof->_bEnabled = true;
    dof->_fBlurriness = 3;
    dof->_fFocusRange = 50;
    // Only the horizontal angle is set; the vertical one must come back as -1.
    dof->_fHFOV = 40;
    dof->appendChild(named("blurred"));
    root->appendChild(dof);
    auto camera = qxMake<qxDOFCamera>();
    camera->setName("camera");
    camera->_focusDistance = 7;
    camera->_blurriness = 4;
    // A plain pointer to another node of the same graph. Reading must point it at the loaded
    // shader.
    camera->_shader = dof.get();
    root->appendChild(camera);

    auto env = qxMake<qxOglEnvironmentMapShader>();
    env->setName("env");
    env->setReflectionAmount(0.5f);
    env->setTransparencyState(true);
    env->setDiffuseTextureCoordIndex(2);
    env->setGlossTextureCoordIndex(1);
    auto cube = qxMake<Attrs::qxTextureCubeAttr>();
    // Gives each face a single pixel with its own red value, so swapped faces can be told apart.
    // Red is the index times 40: 0, 40, 80 and so on up to 200, which still fits in a byte.
    for (int f = 0; f < 6; ++f)
    {
        const unsigned char rgb[3] = {(unsigned char)(f * 40), 1, 2};
        auto face = qxMake<Gfx::qxImage>();
        face->loadBuffer(rgb, Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8, 1, 1);
        cube->setFace(Attrs::qxTextureCubeAttr::CubeFaceID(f), face);
    }
    env->setEnvironmentMapTexture(cube);
    env->appendChild(named("shiny"));
    root->appendChild(env);

    auto out = qxMake<Core::qxQXBFile>();
    // checkScene looks the graph up by this entry name.
    out->addObject(root, "root", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

// Looks through direct children only and takes the first with that name. Null means either that no
// child has the name or that the one found is not a T, so a null check on the result covers both.
template <class T> T* child(qxGroup* root, const char* name)
{
    for (int i = 0; i < root->getChildCount(); ++i)
        if (qxNode* n = root->getChild(i); n && std::string(n->getName()) == name)
            return T::dynamicCast(n);
    return nullptr;
}

// Keeps child order, so comparing the result also checks that the order survived.
std::vector<std::string> childNames(qxGroup* g)
{
    std::vector<std::string> out;
    for (int i = 0; i < g->getChildCount(); ++i)
        out.push_back(g->getChild(i)->getName());
    return out;
}

// Serves both the freshly written scene and the stored fixture. A change to the expected values
// therefore needs a new fixture as well as a change to writeScene.
void checkScene(Core::qxQXBFile* in)
{
    auto* root = qxGroup::dynamicCast(in->findObjectRefByEntryName("root"));
    ASSERT_NE(root, nullptr);

    auto* bump = child<qxBumpMapShader>(root, "bump");
    ASSERT_NE(bump, nullptr);
    EXPECT_FLOAT_EQ(bump->_strength, 2.5f);
    EXPECT_EQ(bump->_ambient, 40);
    EXPECT_EQ(bump->_bumpTexCoordIndex, 1);
    EXPECT_EQ(bump->_reservedTexCoordIndex, 2);
    ASSERT_EQ(bump->getLightCount(), 2);
    EXPECT_EQ(bump->_lightPositions->get(1), qxVec3f(1, 2, 3));
    EXPECT_FLOAT_EQ(bump->_lightIntensities->get(1), 0.75f);
    // Bit 1 is clear for the light that was switched off; the other bits stay set, including those
    // beyond the two lights in use.
    EXPECT_EQ(bump->getLightStates(), 0xFD);
    EXPECT_EQ(bump->_diffuseMaterial, qxVec3f(0.5f, 0.25f, 1));
    EXPECT_EQ(bump->_m.getTranslation(), qxVec3f(4, 5, 6));
    EXPECT_FLOAT_EQ(bump->_diffuse, 0.2f);
    EXPECT_EQ(childNames(bump), std::vector<std::string>{"bumped"});

    auto* projective = child<qxProjectiveShadowShader>(root, "projective");
    ASSERT_NE(projective, nullptr);
    EXPECT_EQ(projective->_lightPos, qxVec3f(1, 8, 2));
    EXPECT_FLOAT_EQ(projective->_shadowFactor, 0.5f);
    EXPECT_EQ(projective->_shadowTexW, 64);
    EXPECT_EQ(projective->_shadowTexH, 128);
    EXPECT_FALSE(projective->_blurState);
    ASSERT_EQ(projective->_shadowCasters->getCount(), 1);
    EXPECT_STREQ(projective->_shadowCasters->get(0)->getName(), "caster");
    // Reading moves the receivers into the children and clears the old field, so the next line
    // finds them as children in their stored order.
    EXPECT_EQ(projective->_shadowReceivers, nullptr);
    EXPECT_EQ(childNames(projective), (std::vector<std::string>{"r0", "r1", "r2"}));
    EXPECT_NE(projective->_pShadowTexRD, nullptr) << "run-time states are made with the node";

    auto* self = child<qxSelfShadowShader>(root, "self");
    ASSERT_NE(self, nullptr);
    EXPECT_FLOAT_EQ(self->_zBias, -0.25f);
    EXPECT_EQ(self->_shadowColor, qxVec4f(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(self->getDepthByteCount(), 3);
    EXPECT_TRUE(self->_useOrthographic);
    EXPECT_EQ(self->_shadowReceivers, nullptr);
    EXPECT_EQ(childNames(self), (std::vector<std::string>{"r0", "r1", "r2"}));
    // Compares addresses, not names: both shaders must reach the same loaded node.
    EXPECT_EQ(self->getChild(0), projective->getChild(0)) << "one receiver list, shared";

    auto* dof = child<qxDOFShader>(root, "dof");
    ASSERT_NE(dof, nullptr);
    EXPECT_TRUE(dof->_bEnabled);
    EXPECT_FLOAT_EQ(dof->_fBlurriness, 3);
    EXPECT_FLOAT_EQ(dof->_fFocusRange, 50);
    EXPECT_FLOAT_EQ(dof->_fHFOV, 40);
    EXPECT_FLOAT_EQ(dof->_fVFOV, -1);
    // The flag is set after reading, just as on a newly made shader.
    EXPECT_TRUE(dof->_bChanged);
    auto* camera = child<qxDOFCamera>(root, "camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->_focusDistance, 7);
    EXPECT_FLOAT_EQ(camera->_blurriness, 4);
    // Must be the node found in this graph, not a second copy of it.
    EXPECT_EQ(camera->_shader, dof);

    qxNode* envNode = nullptr;
    // Found without the child helper, because the exact class is checked before the cast.
    for (int i = 0; i < root->getChildCount(); ++i)
        if (std::string(root->getChild(i)->getName()) == "env")
            envNode = root->getChild(i);
    ASSERT_NE(envNode, nullptr);
    // The file holds the platform-neutral name, so this proves that the reader turned it back into
    // the OpenGL class. A cast alone would also accept a class derived from it.
    EXPECT_EQ(envNode->getMeta(), qxOglEnvironmentMapShader::getClassTypeSafe());
    auto* env = qxOglEnvironmentMapShader::dynamicCast(envNode);
    ASSERT_NE(env, nullptr);
    EXPECT_FLOAT_EQ(env->_reflectionAmount, 0.5f);
    EXPECT_TRUE(env->_isTransparent);
    EXPECT_EQ(env->_diffuseTextureCoordIndex, 2);
    EXPECT_EQ(env->_glossTextureCoordIndex, 1);
    // This and the scale below were never set by writeScene, so they show the state of a newly
    // made node.
    EXPECT_FALSE(env->_configured);
    EXPECT_EQ(env->_reflectionScale, 255);
    ASSERT_NE(env->_envMapTexture, nullptr);
    ASSERT_NE(env->_envMapTexture->getFace(Attrs::qxTextureCubeAttr::FACE_POS_Z), nullptr);
    // The last face written, index 5: 5 x 40 = 200.
    EXPECT_EQ(env->_envMapTexture->getFace(Attrs::qxTextureCubeAttr::FACE_POS_Z)->getPixels()[0], 200);
    EXPECT_EQ(childNames(env), std::vector<std::string>{"shiny"});
}

TEST_F(qxEffectSceneFileTest, EveryClassComesBack)
{
    // The process id keeps test runs going on at the same time from overwriting each other's file.
    const std::string path = ::testing::TempDir() + "kv_effects_" + std::to_string(getpid()) + ".qxb";
    writeScene(path);
    // Setting this variable to a path writes the same scene there too, which is how the stored
    // fixture can be made again.
    if (const char* keep = std::getenv("KV_WRITE_FIXTURE"))
        writeScene(keep);
    // The environment map is stored under the platform-neutral name.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string bytes;
    char buffer[4096];
    // The file is binary and may hold zero bytes, so each block is appended with its length and
    // not as a C string.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    std::fclose(f);
    // Searching the raw bytes shows what was really stored; reading the file back would not, since
    // the reader restores the OpenGL class.
    EXPECT_NE(bytes.find("qxEnvironmentMapShader2"), std::string::npos);
    EXPECT_EQ(bytes.find("qxOglEnvironmentMapShader"), std::string::npos);

    auto in = qxMake<Core::qxQXBFile>();
    ASSERT_GT(in->readFile(path.c_str()), 0);
    // Everything needed is in memory by now, and deleting the file before the checks means a
    // failed check leaves nothing behind.
    std::remove(path.c_str());
    checkScene(in);
}

// Here the bytes don't come from the current writer. If writer and reader changed together, the
// round trip above would still pass, but this test would notice that older files no longer read.
TEST_F(qxEffectSceneFileTest, TheStoredFixtureStillReads)
{
    auto in = qxMake<Core::qxQXBFile>();
    ASSERT_GT(in->readFile((std::string(KV_TEST_DATA) + "/engine/qxb_effects.qxb").c_str()), 0);
    checkScene(in);
}
} // namespace
