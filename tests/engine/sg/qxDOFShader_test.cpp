// The depth-of-field shader on a platform without its set-up: children drawn once, plainly, in one
// compound package; its projections; and the camera that drives it.
#include <vector>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxDOFShader.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSorter.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
// Traversal functions are plain function pointers and can't carry a test's own data, so the
// handler finds the running test's vector here. Null outside a test.
std::vector<Core::qxObject*>* g_visits = nullptr;

// Stands in for the geometry handler: it notes the node and draws nothing. Returning continue lets
// the walk go on to the next sibling.
QX_TRAVERSAL_RETURN recordVisit(qxTraversal*, Core::qxObject* node)
{
    if (g_visits)
        g_visits->push_back(node);
    return QX_TRAVERSAL_CONTINUE;
}

class qxDOFShaderTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        traversal = qxMake<qxCommonTraversal>();
        traversal->setVisualContext(nullptr);
        g_visits = &visits;
        // Read the old handler before overwriting it, since TearDown has to put it back.
        saved = traversal->getFunction(qxGeometry::getClassTypeSafe());
        traversal->setFunction(qxGeometry::getClassTypeSafe(), &recordVisit);
    }
    // The handler is restored while the traversal still exists, and the global pointer is cleared
    // before the vector it points to is destroyed with the fixture.
    void TearDown() override
    {
        traversal->setFunction(qxGeometry::getClassTypeSafe(), saved);
        g_visits = nullptr;
        traversal = nullptr;
        qxSgEngineTest::TearDown();
    }
    // Clears earlier visits first, so the vector describes this walk alone.
    void walk(qxNode* root)
    {
        visits.clear();
        traversal->reset();
        traversal->apply(root);
    }
    qxSmartPointer<qxCommonTraversal> traversal;
    std::vector<Core::qxObject*> visits;
    qxTraversalFunction saved = nullptr;
};

TEST_F(qxDOFShaderTest, ChildrenAreDrawnOncePlainlyWhateverTheSettings)
{
    auto shader = qxMake<qxDOFShader>();
    // With no children the walk must still finish, and visit nothing.
    walk(shader);
    EXPECT_TRUE(visits.empty());
    auto a = qxMake<qxGeometry>();
    auto b = qxMake<qxGeometry>();
    shader->appendChild(a);
    shader->appendChild(b);
    // Covers the switch turned off, and blurriness above, at and below 1 with it turned on.
    const struct
    {
        bool enabled;
        float blurriness;
    } cases[] = {{false, 2}, {true, 2}, {true, 1}, {true, 0.5f}};
    for (const auto& c : cases)
    {
        shader->_bEnabled = c.enabled;
        shader->_fBlurriness = c.blurriness;
        walk(shader);
        // Comparing whole vectors checks identity, order and count together, so a second pass over
        // the children would fail here.
        EXPECT_EQ(visits, (std::vector<Core::qxObject*>{a.get(), b.get()}))
            << c.enabled << " " << c.blurriness;
    }
    // Both flags are static and so shared by all shaders; they are read after every case has been
    // walked.
    EXPECT_FALSE(qxDOFShader::_bNotSetup) << "the set-up was tried";
    EXPECT_FALSE(qxDOFShader::_bSetupOK);
}

TEST_F(qxDOFShaderTest, ProjectionsDeriveTheMissingFieldOfView)
{
    auto shader = qxMake<qxDOFShader>();
    EXPECT_TRUE(shader->_bChanged);
    EXPECT_FLOAT_EQ(shader->_fFocusRange, 100);
    shader->_fVFOV = 45;
    shader->_fAspectRatio = 1.5f;
    shader->_fNearClip = 1;
    shader->_fFarClip = 500;
    // Only the vertical angle was given, so the horizontal one is that angle times the aspect
    // ratio: 45 x 1.5 = 67.5.
    shader->setupProjMats();
    EXPECT_FLOAT_EQ(shader->_fHFOV, 67.5f);
    // The sharp pass ends at focus + (focus - near) x 0.01 x blurriness = 100 + 99 x 0.02.
    const float sharpFar = shader->_fFocusRange + (shader->_fFocusRange - shader->_fNearClip) * 0.01f * 2;
    EXPECT_NEAR(sharpFar, 101.98f, 1e-4f);
    auto other = qxMake<qxDOFShader>();
    other->_fHFOV = 60;
    other->_fAspectRatio = 2;
    other->setupProjMats();
    // The other direction divides: 60 / 2 = 30.
    EXPECT_FLOAT_EQ(other->_fVFOV, 30);
}

TEST_F(qxDOFShaderTest, CameraActivationCopiesItsParameters)
{
    auto camera = qxMake<qxDOFCamera>();
    EXPECT_FLOAT_EQ(camera->_focusDistance, 5);
    EXPECT_FLOAT_EQ(camera->_blurriness, 2);
    camera->activate(); // no shader: nothing happens
    auto shader = qxMake<qxDOFShader>();
    // A new shader starts with this flag set. Clearing it lets the later check show that
    // activation set it again.
    shader->_bChanged = false;
    camera->_shader = shader.get();
    camera->_focusDistance = 12;
    camera->_blurriness = 3;
    camera->_horizontalFieldOfView = 50;
    camera->_nearPlane = 0.5f;
    camera->_farPlane = 800;
    camera->activate();
    EXPECT_TRUE(shader->_bEnabled);
    EXPECT_FLOAT_EQ(shader->_fBlurriness, 3);
    EXPECT_FLOAT_EQ(shader->_fFocusRange, 12);
    EXPECT_FLOAT_EQ(shader->_fHFOV, 50);
    // The camera supplies only a horizontal angle; the vertical one stays at -1, the value it has
    // when not given.
    EXPECT_FLOAT_EQ(shader->_fVFOV, -1);
    EXPECT_FLOAT_EQ(shader->_fNearClip, 0.5f);
    EXPECT_FLOAT_EQ(shader->_fFarClip, 800);
    EXPECT_EQ(shader->_fAspectRatio, 1.3333334f);
    EXPECT_TRUE(shader->_bChanged);
    camera->deactivate();
    EXPECT_FALSE(shader->_bEnabled);
    EXPECT_EQ(shader->getRefCount(), 1u) << "the camera holds no reference";
    // Locals are destroyed in reverse order, so the shader goes before the camera. Clearing the
    // plain pointer keeps the camera from holding the address of a destroyed shader.
    camera->_shader = nullptr;
}
} // namespace
