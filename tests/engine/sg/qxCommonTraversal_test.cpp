/*
 * Checks how the scene graph walk keeps its state and what it hands to the sorter, once through
 * rendered pixels and once through its data alone. The rendering tests build a small graph, run
 * reset, walk and output in that order, and compare single pixels with colours worked out by hand.
 * The remaining tests give the traversal a null context and look at its stacks, time, overrides
 * and render packages directly. To see which nodes a walk reaches, several of them swap the
 * handler of the camera class for a recorder that works on two global lists. A recurring check is
 * that a state's stack is empty again after the walk, even when a child stops it early.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "engine/attrs/qxAttrDefaultManager.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxFrameStateAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/core/qxTimer.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBillboard.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxSwitch.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

namespace Qon::Sg
{
namespace
{

using Attrs::qxAttr;
using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec4f;

// ---- rendering a scene graph

struct Scene
{
    qxSmartPointer<qxAttrSet> root;
    qxSmartPointer<qxCamera> camera;
    qxSmartPointer<qxGeometry> box;
    qxMatrix44f view;
};

// A camera 5 units in front of the origin looking down -z with a 60 degree horizontal field; a
// white directional light shining along -z; a unit cube moved 0.25 to the right, drawn with a
// material that reflects (0.8, 0.4, 0.2) of diffuse light and nothing else.
Scene makeCubeScene(qxCommonTraversal* t)
{
    Scene s;
    s.camera = qxMake<qxCamera>();
    s.camera->_horizontalFieldOfView = 60;
    s.camera->_nearPlane = 1;
    s.camera->_farPlane = 100;
    // A vertical field of 0 leaves the vertical angle to be derived from the horizontal one and
    // the aspect of 1. This call has to come before the projection attribute below reads the
    // matrix back from the traversal.
    t->setPerspective(s.camera->_horizontalFieldOfView, 0, 1, s.camera->_nearPlane, s.camera->_farPlane);
    s.view.makeLookAt(qxVec3f(0, 0, 5), qxVec3f(0, 0, 0), qxVec3f(0, 1, 0));
    t->setViewMatrix(&s.view);

    auto projection = qxMake<Attrs::qxProjectionMatrixAttr>();
    projection->setMatrix(t->getProjectionMatrix());
    auto lighting = qxMake<Attrs::qxLightingStateAttr>();
    lighting->setState(true);
    auto depth = qxMake<Attrs::qxDepthStateAttr>();
    depth->setState(true);
    s.root = qxMakeAttrSet({projection, lighting, depth});
    s.root->appendChild(s.camera);

    auto light = qxMake<Attrs::qxLightAttr>();
    light->_lightType = 0;
    light->setDirection(qxVec3f(0, 0, -1));
    light->setDiffuse(qxVec4f(1, 1, 1, 1));
    light->setAmbient(qxVec4f(0, 0, 0, 1));
    light->setSpecular(qxVec4f(0, 0, 0, 1));
    auto lights = qxMake<qxLightSet>();
    lights->appendLight(light);
    // The set is the root's second child, after the camera, and the cube test fetches it again
    // with getChild(1) and an unchecked cast. Putting another node in front of it would break that
    // test. It also stands before the lit branch, so the walk updates the light before it reaches
    // the geometry.
    s.root->appendChild(lights);

    auto on = qxMake<Attrs::qxLightStateAttr>();
    on->setLight(light);
    on->setState(true);
    auto lit = qxMake<qxLightStateSet>();
    lit->appendLightStateAttr(on);
    // Only what hangs below this set is lit by the light, so the moving transform and the cube go
    // under it and not directly under the root.
    s.root->appendChild(lit);

    auto move = qxMake<qxTransform>();
    qxMatrix44f m;
    m.makeIdentity().setTranslation(0.25f, 0, 0);
    move->setMatrix(&m);
    lit->appendChild(move);

    auto material = qxMake<Attrs::qxMaterialAttr>();
    // The front face looks straight against the light, so the diffuse factor is 1 and the face
    // shows 0.8 * 1, 0.4 * 1, 0.2 * 1. The black ambient, specular and emissive terms keep
    // anything from being added to that.
    material->setDiffuse(qxVec4f(0.8f, 0.4f, 0.2f, 1));
    material->setAmbient(qxVec4f(0, 0, 0, 1));
    material->setSpecular(qxVec4f(0, 0, 0, 1));
    material->setEmissive(qxVec4f(0, 0, 0, 1));
    auto surface = qxMakeAttrSet({material});
    move->appendChild(surface);
    // The arguments are half sizes: 0.5 gives a cube of edge 1 whose front face lies at z = 0.5,
    // which is 4.5 units from the eye at z = 5.
    s.box = qxMakeBox(0.5f, 0.5f, 0.5f);
    surface->appendChild(s.box);
    return s;
}

class qxCommonTraversalGLTest : public qxRenderGLTest
{
protected:
    void SetUp() override
    {
        qxRenderGLTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so the derived one has to ask
        // for it and return before it touches the context.
        if (IsSkipped())
            return;
        traversal = qxMake<qxCommonTraversal>();
        ASSERT_NE(traversal->setVisualContext(context), 0);
    }
    void TearDown() override
    {
        // The traversal was given the context in SetUp, so it is released before the base fixture
        // takes its own parts down.
        traversal = nullptr;
        qxRenderGLTest::TearDown();
    }
    // One frame: reset, walk, apply the output.
    std::vector<unsigned char> frame(qxNode* root)
    {
        clear();
        traversal->reset();
        traversal->apply(root);
        // The walk leaves its result in the output object, and applying that to the context is
        // what draws it. Reading the pixels any earlier would miss the frame.
        traversal->getOutput()->apply(context.get());
        return readPixels();
    }
    qxSmartPointer<qxCommonTraversal> traversal;
};

void expectColor(const qxVec4f& got, const qxVec4f& want, const char* where)
{
    // Three steps of an 8-bit channel: 0.8 is stored as 204, and 201 to 207 are accepted. Alpha is
    // not compared, so the w of an expected colour has no effect.
    const float tolerance = 3.0f / 255;
    EXPECT_NEAR(got.x, want.x, tolerance) << where;
    EXPECT_NEAR(got.y, want.y, tolerance) << where;
    EXPECT_NEAR(got.z, want.z, tolerance) << where;
}

TEST_F(qxCommonTraversalGLTest, LitCubeLandsWhereTheCameraProjectsItInEverySorterMode)
{
    // Where the pixel bounds come from: at distance 4.5 half the field is 4.5 * tan 30 = 2.598
    // units wide and fills 32 pixels, so one unit is 12.3 pixels. The left edge is 32 - 0.25 *
    // 12.3 = 28.9 and the right edge 32 + 0.75 * 12.3 = 41.2. The view axis passes through the
    // face, so the cube's sides stay hidden behind it.
    Scene scene = makeCubeScene(traversal);
    // The front face spans x in [-0.25, 0.75], y in [-0.5, 0.5] at eye distance 4.5; with a 60
    // degree field on 64 pixels it covers x from 28.9 to 41.2 and y from 25.8 to 38.2 (pixel
    // centres at .5): pixels 29..40 and 26..37 are inside, 28, 41, 25 and 38 outside.
    const struct
    {
        const char* what;
        int mode;
        bool forceNoSeparate;
        bool renderList;
    } modes[] = {
        {"direct stream", 0, false, false},
        {"opaque packages by texture", qxSorter::PACKAGE_OPAQUE | qxSorter::SORT_OPAQUE_TEXTURE, false,
         false},
        {"opaque packages front to back", qxSorter::PACKAGE_OPAQUE | qxSorter::SORT_OPAQUE_DISTANCE_FTB,
         false, false},
        {"everything transparent", 0, true, false},
        {"recorded render list", qxSorter::PACKAGE_OPAQUE, false, true},
    };
    // Each mode must give the same picture, since sorting and packaging may change the order of
    // drawing but not the result for a single opaque cube.
    const qxVec4f lit(0.8f, 0.4f, 0.2f, 1);
    const qxVec4f black(0, 0, 0, 1);
    for (const auto& mode : modes)
    {
        // The three settings are written for each row, including the false and 0 ones, so that
        // nothing carries over from the row before on the shared traversal and box.
        traversal->getSorter()->setMode(mode.mode);
        traversal->getSorter()->setForceNoSeparate(mode.forceNoSeparate);
        scene.box->setFlags(qxNode::USE_RENDER_LIST, mode.renderList);
        for (int pass = 0; pass < 2; ++pass) // the second frame reuses pooled objects
        {
            SCOPED_TRACE(std::string(mode.what) + (pass ? ", second frame" : ", first frame"));
            std::vector<unsigned char> image = frame(scene.root);
            // The four corner pixels of the face and one in the middle. The corners catch a shift
            // or a wrong scale of a single pixel.
            const int inside[][2] = {{29, 26}, {40, 26}, {29, 37}, {40, 37}, {34, 32}};
            for (auto& p : inside)
                expectColor(pixel(image, p[0], p[1]), lit, "inside the front face");
            // The direct neighbours of the face on its four sides, two diagonal ones, and one far
            // away in the background.
            const int outside[][2] = {{28, 32}, {41, 32}, {34, 25}, {34, 38}, {28, 25}, {41, 38}, {5, 5}};
            for (auto& p : outside)
                expectColor(pixel(image, p[0], p[1]), black, "outside the cube");
        }
    }
    // The light followed the view: its eye-space direction is its own (the view has no rotation).
    auto* lights = static_cast<qxLightSet*>(scene.root->getChild(1));
    // Looking from (0, 0, 5) to the origin with y up, the view matrix only translates by -5 along
    // z. A direction ignores translation, so (0, 0, -1) must come out unchanged.
    EXPECT_FLOAT_EQ(lights->getLight(0)->_cachedDirection.z, -1);
    // Every pushed state was popped again.
    EXPECT_EQ(traversal->getAttrStackManager()->getTop(Attrs::qxModelViewMatrixAttr::_Meta), nullptr);
    EXPECT_EQ(traversal->getAttrStackManager()->getTop(Attrs::qxMaterialAttr::_Meta), nullptr);
    // The last row recorded a render list for this context, so it is deleted here while the
    // context still exists, before TearDown runs.
    scene.box->deleteRenderList(context);
}

// Two half-transparent quads, red nearer the eye than blue, overlapping on the whole surface.
TEST_F(qxCommonTraversalGLTest, TranslucentQuadsBlendBackToFrontInEitherOrder)
{
    qxMatrix44f view;
    view.makeIdentity();
    traversal->setViewMatrix(&view);
    // Sorting by distance is what the test depends on. Drawn in graph order, the case with the
    // near quad first would put blue over red and give (0.25, 0, 0.5).
    traversal->getSorter()->setMode(qxSorter::PACKAGE_TRANSPARENT | qxSorter::SORT_TRANSPARENT_DISTANCE);
    auto blend = qxMake<Attrs::qxBlendStateAttr>();
    blend->setState(true);
    auto function = qxMake<Attrs::qxBlendFunctionAttr>();
    // With these factors a new colour c of alpha a over d gives c * a + d * (1 - a). Blue over
    // black is (0, 0, 0.5), and red over that is (0.5, 0, 0.25).
    function->setSource(Gfx::QX_GFX_BLENDING_FUNCTION_SRC_ALPHA);
    function->setDestination(Gfx::QX_GFX_BLENDING_FUNCTION_ONE_MINUS_SRC_ALPHA);
    auto quadAt = [&](float z, const qxVec4f& color)
    {
        auto x = qxMake<qxTransform>();
        qxMatrix44f m;
        m.makeIdentity().setTranslation(0, 0, z);
        x->setMatrix(&m);
        auto c = qxMake<Attrs::qxColorAttr>();
        c->set(color);
        auto look = qxMakeAttrSet({c});
        // The half size of 0.5 matches the orthographic box used below, and that projection does
        // not shrink with distance. Both quads therefore cover the same pixels although one lies
        // at z = -2 and the other at -6.
        look->appendChild(qxMakeQuad(0.5f));
        x->appendChild(look);
        return x;
    };
    // An orthographic box from z = 0 to -10 in front of the eye shows both quads over the whole surface.
    auto projection = qxMake<Attrs::qxProjectionMatrixAttr>();
    qxMatrix44f ortho;
    ortho.makeOrthographicProjection(-0.5f, 0.5f, -0.5f, 0.5f, 0, 10);
    projection->setMatrix(ortho);
    // The two rounds swap only the order of the children, so an expected colour that holds in both
    // shows that depth decides and not the position in the graph.
    for (bool nearFirst : {true, false})
    {
        SCOPED_TRACE(nearFirst ? "near quad first in the graph" : "far quad first in the graph");
        auto root = qxMakeAttrSet({projection, blend, function});
        auto nearQuad = quadAt(-2, qxVec4f(1, 0, 0, 0.5f));
        auto farQuad = quadAt(-6, qxVec4f(0, 0, 1, 0.5f));
        root->appendChild(nearFirst ? nearQuad.get() : farQuad.get());
        root->appendChild(nearFirst ? farQuad.get() : nearQuad.get());
        std::vector<unsigned char> image = frame(root);
        // Blue over black, then red over that: (0.5, 0, 0.25).
        expectColor(pixel(image, 32, 32), qxVec4f(0.5f, 0, 0.25f, 1), "centre");
        // The packages can still be counted here because reset runs at the start of a frame, not
        // at its end. Two packages mean that each quad was kept as a separate one to sort.
        EXPECT_EQ(traversal->getSorter()->getTransparentRenderPackages()->getCount(), 2);
        EXPECT_EQ(traversal->getSorter()->getOpaqueRenderPackages()->getCount(), 0);
    }
}

// ---- the traversal without a context

class qxCommonTraversalTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        traversal = qxMake<qxCommonTraversal>();
        // A null context makes the traversal work without a device, so these tests can dispatch
        // nodes and look at packages but never apply the output.
        traversal->setVisualContext(nullptr);
    }
    void TearDown() override
    {
        traversal = nullptr;
        qxSgEngineTest::TearDown();
    }
    qxSmartPointer<qxCommonTraversal> traversal;
};

TEST_F(qxCommonTraversalTest, PerspectiveTakesTheDecidingAngle)
{
    // Degrees to radians, pi / 180.
    const float rad = 0.017453292f;
    struct Case
    {
        float fovX, fovY, aspect;
        float wantRx, wantRy;
    };
    // An angle of 0 or below is the one to be derived. First row: tan 30 / 2 = 0.289, which gives
    // a vertical field of about 32.2 degrees. Second row: tan 22.5 * 2 = 0.828, which gives a
    // horizontal field of about 79.3 degrees. A wantRx of 0 marks a row whose matrix is not
    // compared.
    const Case cases[] = {
        {60, 0, 2, 60 * rad, 2 * std::atan(std::tan(30 * rad) / 2)},
        {-1, 45, 2, 2 * std::atan(std::tan(22.5f * rad) * 2), 45 * rad},
        {0, 45, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        traversal->setPerspective(c.fovX, c.fovY, c.aspect, 1, 100);
        const qxMatrix44f& p = traversal->getProjectionMatrix();
        // A perspective matrix holds near/right and near/top on its diagonal.
        if (c.wantRx > 0)
        {
            // For a horizontal field of 60 degrees the first diagonal entry is 1 / tan 30 = 1.732.
            // The entry for y uses the vertical angle in the same way.
            EXPECT_NEAR(p(0, 0), 1 / std::tan(c.wantRx / 2), 1e-4) << c.fovX;
            EXPECT_NEAR(p(1, 1), 1 / std::tan(c.wantRy / 2), 1e-4) << c.fovX;
        }
    }
}

TEST_F(qxCommonTraversalTest, TimeIsFetchedOncePerFrameAndTheTopOfTheStackWins)
{
    traversal->setTimeAsLong(1000);
    traversal->setUserTimeState(true);
    EXPECT_EQ(traversal->getTimeAsLong(), 1000);
    traversal->_timeLong = 2000; // changed behind the buffer: one walk sees one time
    EXPECT_EQ(traversal->getTimeAsLong(), 1000);
    // Reset drops the buffered 1000, so the next query fetches the 2000 that was written to the
    // field.
    traversal->reset();
    EXPECT_EQ(traversal->getTimeAsLong(), 2000);
    traversal->pushTime(50);
    EXPECT_EQ(traversal->getTimeAsLong(), 50);
    // While a time is pushed, setting the time replaces the top entry, 50 by 70, and leaves the
    // base time alone. That is why 2000 is back after the pop.
    traversal->setTimeAsLong(70);
    EXPECT_EQ(traversal->getTimeAsLong(), 70);
    traversal->popTime();
    EXPECT_EQ(traversal->getTimeAsLong(), 2000);
}

TEST_F(qxCommonTraversalTest, SegmentOverridesAreFoundInAnyCaseAndVanishWithTheirLastNode)
{
    auto a = qxMake<qxGroup>();
    auto b = qxMake<qxGroup>();
    traversal->pushSegmentOverride("LeftArm", a);
    traversal->pushSegmentOverride("leftarm", b);
    // A null node is a valid override. Its lookup returns null just as an unknown name does, so
    // only the count of 1 tells the two apart.
    traversal->pushSegmentOverride("Head", nullptr);
    EXPECT_EQ(traversal->getSegmentOverride("LEFTARM"), b.get());
    EXPECT_EQ(traversal->getSegmentOverrideCount("leftArm"), 2);
    EXPECT_EQ(traversal->getSegmentOverride("head"), nullptr);
    EXPECT_EQ(traversal->getSegmentOverrideCount("head"), 1);
    EXPECT_EQ(traversal->getSegmentOverride(""), nullptr);
    EXPECT_EQ(traversal->getSegmentOverride(nullptr), nullptr);
    // Names match without regard to case, so \"LeftArm\" and \"leftarm\" share one stack. The pop
    // takes off b, the last one pushed, and uncovers a.
    traversal->popSegmentOverride("LEFTARM");
    EXPECT_EQ(traversal->getSegmentOverride("leftarm"), a.get());
    traversal->popSegmentOverride("leftarm");
    EXPECT_EQ(traversal->getSegmentOverrideCount("leftarm"), 0);
    // Popping a name that has no overrides must do nothing, in particular not touch the entry of
    // another name.
    traversal->popSegmentOverride("absent");
    EXPECT_EQ(traversal->getSegmentOverrideCount("head"), 1);
}

TEST_F(qxCommonTraversalTest, PalettesStackAndResetEmptiesThem)
{
    EXPECT_EQ(traversal->getCurrentBoneMatrixPalette(), nullptr);
    qxMatrix44f bones[2];
    qxMatrix44f blends[3];
    // The getters are expected to return the very address that was pushed, so a caller must keep
    // its array alive as long as the palette is on the stack.
    traversal->pushBoneMatrixPalette(bones);
    traversal->pushBlendMatrixPalette(blends, 3);
    EXPECT_EQ(traversal->getCurrentBoneMatrixPalette(), bones);
    EXPECT_EQ(traversal->getCurrentBlendMatrixPalette(), blends);
    // Bone and blend palettes have separate stacks: this pop empties the first, while the blend
    // palette is left for reset to clear.
    traversal->popBoneMatrixPalette();
    EXPECT_EQ(traversal->getCurrentBoneMatrixPalette(), nullptr);
    traversal->reset();
    EXPECT_EQ(traversal->getCurrentBlendMatrixPalette(), nullptr);
}

TEST_F(qxCommonTraversalTest, TopMatrixFallsBackToTheDefaultAndPushesStack)
{
    // With nothing pushed the top matrix is the default attribute's identity, so a caller can read
    // it without testing for an empty stack first.
    EXPECT_EQ(traversal->getTopMatrix(), qxMatrix44f::identityMatrix);
    qxMatrix44f m;
    m.makeIdentity().setTranslation(1, 2, 3);
    auto* pushed = traversal->pushMatrix(&m);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(traversal->getTopMatrix(), m);
    auto* second = traversal->pushMatrix(&m);
    EXPECT_NE(second, pushed); // every push takes its own pooled attribute
    // A pop may name the attribute it expects to remove or leave it out. Each form takes off one
    // entry, so the two calls balance the two pushes.
    traversal->popMatrix(second);
    traversal->popMatrix();
    EXPECT_EQ(traversal->getTopMatrix(), qxMatrix44f::identityMatrix);
}

// A node class whose visits are recorded and whose result is chosen per node.
std::vector<qxNode*> visited;
// The recorder is a plain function with no object of its own, so what it saw and what it shall
// answer live in these globals. They keep their contents until a test clears them, and their bare
// pointers do not keep a node alive.
std::vector<std::pair<qxNode*, QX_TRAVERSAL_RETURN>> results;
// Takes the place of a node class's handler. It notes the node, does not walk into children, and
// answers with the first entry in results for that node, or with CONTINUE if there is none.
QX_TRAVERSAL_RETURN recordVisit(qxTraversal*, Core::qxObject* node)
{
    visited.push_back(static_cast<qxNode*>(node));
    for (auto& [n, r] : results)
        if (n == node)
            return r;
    return QX_TRAVERSAL_CONTINUE;
}

TEST_F(qxCommonTraversalTest, SwitchesVisitActiveChildrenAndStopAtPruneOrStop)
{
    // special is the index of the child that answers with result, or -1 if each child just
    // continues. want lists the indices of the children expected to be visited, in order.
    struct Case
    {
        const char* what;
        int special;
        QX_TRAVERSAL_RETURN result;
        std::vector<int> want;
        QX_TRAVERSAL_RETURN switchResult;
    };
    // Child 2 is inactive in each row. PRUNE from child 1 ends the walk over its siblings, so
    // child 3 is missing, but the switch itself still reports CONTINUE. STOP from child 0 ends the
    // walk too and is passed on to the caller.
    const Case cases[] = {
        {"bit 2 cleared", -1, QX_TRAVERSAL_CONTINUE, {0, 1, 3}, QX_TRAVERSAL_CONTINUE},
        {"child 1 prunes", 1, QX_TRAVERSAL_PRUNE, {0, 1}, QX_TRAVERSAL_CONTINUE},
        {"child 0 stops", 0, QX_TRAVERSAL_STOP, {0}, QX_TRAVERSAL_STOP},
    };
    auto s = qxMake<qxSwitch>();
    std::vector<qxSmartPointer<qxNode>> children;
    for (int i = 0; i < 4; ++i)
    {
        // Cameras serve as leaves here because the recorder is installed per class: the switch
        // keeps its normal handler and only its children are recorded.
        children.push_back(qxSmartPointer<qxNode>(qxMake<qxCamera>().get()));
        s->appendChild(children.back());
    }
    s->activateAllChildren();
    s->deactivateChild(2);
    traversal->setFunction(qxCamera::_Meta, &recordVisit);
    for (const Case& c : cases)
    {
        visited.clear();
        results.clear();
        if (c.special >= 0)
            results.push_back({children[c.special], c.result});
        EXPECT_EQ(traversal->dispatch(s), c.switchResult) << c.what;
        std::vector<qxNode*> want;
        for (int i : c.want)
            want.push_back(children[i]);
        EXPECT_EQ(visited, want) << c.what;
    }
    // The fixture makes a new traversal for each test, yet the normal handler is put back, so no
    // later test depends on where setFunction keeps its table.
    traversal->setFunction(qxCamera::_Meta, &qxTraverseNode);
}

TEST_F(qxCommonTraversalTest, LevelOfDetailSelectsByTheSquaredEyeDistance)
{
    auto lod = qxMake<qxLod>();
    ASSERT_NE(lod->_rangeList, nullptr);
    // The centre is 3 units away, so its squared distance is 9 and lies between 8.9 and 9.1, which
    // selects child 1. Compared unsquared, 3 would fall between 0 and 8.9 and select child 0, so
    // the narrow band tells the two apart.
    for (float r : {0.0f, 8.9f, 9.1f})
        lod->_rangeList->append(r);
    std::vector<qxSmartPointer<qxNode>> children;
    for (int i = 0; i < 3; ++i)
    {
        children.push_back(qxSmartPointer<qxNode>(qxMake<qxCamera>().get()));
        lod->appendChild(children.back());
    }
    lod->_center = qxVec3f(0, 0, -3); // 3 units in front of the eye under the identity view
    traversal->setFunction(qxCamera::_Meta, &recordVisit);
    visited.clear();
    traversal->dispatch(lod);
    EXPECT_EQ(visited, std::vector<qxNode*>{children[1].get()});
    traversal->setFunction(qxCamera::_Meta, &qxTraverseNode);
}

TEST_F(qxCommonTraversalTest, LightSetsFollowTheCurrentMatrixIntoWorldSpace)
{
    qxMatrix44f view;
    view.makeIdentity().setTranslation(0, 0, -5);
    traversal->setViewMatrix(&view);
    qxMatrix44f model;
    model.makeIdentity().setTranslation(1, 0, 0);
    qxMatrix44f modelView;
    modelView.multiply(model, view);
    // The pushed matrix moves the light at (0, 2, 0) to (1, 2, -5) in eye space. Taking the view
    // out again brings it to (1, 2, 0) in world space, which is the expected position.
    traversal->pushMatrix(&modelView);
    auto point = qxMake<Attrs::qxLightAttr>();
    point->_lightType = 1;
    point->setPosition(qxVec3f(0, 2, 0));
    point->setDirection(qxVec3f(0, 0, -1));
    // A marker value that no calculation here would yield. If it is still there after the
    // dispatch, the direction was not written.
    point->_cachedDirection = qxVec3f(7, 7, 7);
    auto lights = qxMake<qxLightSet>();
    lights->appendLight(point);
    traversal->dispatch(lights);
    EXPECT_EQ(point->_cachedPosition, qxVec3f(1, 2, 0));
    EXPECT_EQ(point->_cachedDirection, qxVec3f(7, 7, 7)); // a point light has no direction to follow
    traversal->popMatrix();
}

TEST_F(qxCommonTraversalTest, SegmentOverridesReplaceTheSegmentOnceAndPassPruneOn)
{
    auto own = qxMake<qxCamera>();
    auto segment = qxMake<qxSegment>();
    segment->setName("Arm");
    segment->appendChild(own);
    // The replacement holds a segment of the same name, which draws its own children.
    auto innerChild = qxMake<qxCamera>();
    auto inner = qxMake<qxSegment>();
    inner->setName("ARM");
    inner->appendChild(innerChild);
    auto replacement = qxMake<qxGroup>();
    replacement->appendChild(inner);
    auto after = qxMake<qxCamera>();
    auto parent = qxMake<qxGroup>();
    parent->appendChild(segment);
    parent->appendChild(after);
    // The overrides hold groups and segments, which keep their handlers. Recording the cameras
    // alone shows which branch was drawn in the end.
    traversal->setFunction(qxCamera::_Meta, &recordVisit);

    visited.clear();
    traversal->pushSegmentOverride("arm", replacement);
    traversal->dispatch(parent);
    // own is missing because its segment was replaced. The inner segment has the overridden name
    // as well but draws innerChild: replacing it once more would enter the same replacement again
    // without end.
    EXPECT_EQ(visited, (std::vector<qxNode*>{innerChild.get(), after.get()}));
    // Whatever the walk does to keep the inner segment from being replaced, the override must be
    // in place again afterwards.
    EXPECT_EQ(traversal->getSegmentOverrideCount("arm"), 1);

    // A PRUNE from the replacement reaches the enclosing group, which skips the rest.
    visited.clear();
    results = {{innerChild.get(), QX_TRAVERSAL_PRUNE}};
    inner->removeChild(innerChild.get());
    replacement->removeChild(inner.get());
    replacement->appendChild(innerChild);
    traversal->popSegmentOverride("arm");
    // The camera itself is now the override, so its PRUNE is the direct result of the replaced
    // segment and no group in between can absorb it.
    traversal->pushSegmentOverride("arm", innerChild);
    traversal->dispatch(parent);
    EXPECT_EQ(visited, std::vector<qxNode*>{innerChild.get()});
    results.clear();

    visited.clear();
    // With its last override gone the segment draws its own child again. The results were cleared
    // first, so no node answers PRUNE and the sibling is reached too.
    traversal->popSegmentOverride("arm");
    traversal->dispatch(parent);
    EXPECT_EQ(visited, (std::vector<qxNode*>{own.get(), after.get()}));
    traversal->setFunction(qxCamera::_Meta, &qxTraverseNode);
}

TEST_F(qxCommonTraversalTest, StateIsPoppedWhenAChildStops)
{
    auto depth = qxMake<Attrs::qxDepthStateAttr>();
    auto set = qxMakeAttrSet({depth});
    auto leaf = qxMake<qxCamera>();
    set->appendChild(leaf);
    traversal->setFunction(qxCamera::_Meta, &recordVisit);
    results = {{leaf.get(), QX_TRAVERSAL_STOP}};
    visited.clear();
    // The early exit must still pass through the set's pop. A state left behind would apply to
    // whatever is walked next and spoil the balance of the stack.
    EXPECT_EQ(traversal->dispatch(set), QX_TRAVERSAL_STOP);
    EXPECT_EQ(traversal->getAttrStackManager()->getTop(Attrs::qxDepthStateAttr::_Meta), nullptr);
    results.clear();
    traversal->setFunction(qxCamera::_Meta, &qxTraverseNode);
}

TEST_F(qxCommonTraversalTest, TextureTransformCombinesWithTheTextureMatrixBelowAndLeavesTheModelView)
{
    // Generic capabilities give one texture unit: unit 0.
    qxMatrix44f outer;
    outer.makeIdentity().setTranslation(1, 0, 0);
    qxMatrix44f inner;
    inner.makeScale(2, 2, 2);
    auto a = qxMake<qxTransform>();
    a->setMatrix(&outer);
    a->setTarget(qxTransform::TEXTURE_MATRIX_0);
    auto b = qxMake<qxTransform>();
    b->setMatrix(&inner);
    b->setTarget(qxTransform::TEXTURE_MATRIX_0);
    a->appendChild(b);
    traversal->dispatch(a);
    // The stacks are empty after the walk, so the combined matrix is read from the attribute that
    // the inner transform still holds.
    auto* attr = static_cast<Attrs::qxTextureMatrixAttr*>(b->_mvm);
    ASSERT_NE(attr, nullptr);
    qxMatrix44f want;
    // A scale and a translation do not commute: the translation in the product is 1 in one order
    // and 2 in the other, so swapped operands would be noticed.
    want.multiply(inner, outer);
    EXPECT_EQ(attr->_m, want);
    EXPECT_EQ(attr->getUnitID(), 0);
    EXPECT_EQ(traversal->getAttrStackManager()->getTop(Attrs::qxModelViewMatrixAttr::_Meta), nullptr);
    EXPECT_EQ(traversal->getAttrStackManager()->getTop(Attrs::qxTextureMatrixAttr::_Meta, 0), nullptr);
}

TEST_F(qxCommonTraversalTest, VertexBlendTransformCombinesPerUnit)
{
    qxMatrix44f outer;
    outer.makeIdentity().setTranslation(0, 1, 0);
    qxMatrix44f inner;
    inner.makeScale(3, 3, 3);
    auto a = qxMake<qxTransform>();
    a->setMatrix(&outer);
    // Both transforms aim at unit 1, so they have to combine there. The unit is checked on the
    // attribute and again when the stack of unit 1 is queried.
    a->setTarget(qxTransform::VERTEX_BLEND_MATRIX_1);
    auto b = qxMake<qxTransform>();
    b->setMatrix(&inner);
    b->setTarget(qxTransform::VERTEX_BLEND_MATRIX_1);
    a->appendChild(b);
    traversal->dispatch(a);
    auto* attr = static_cast<Attrs::qxVertexBlendMatrixAttr*>(b->_mvm);
    ASSERT_NE(attr, nullptr);
    qxMatrix44f want;
    want.multiply(inner, outer);
    EXPECT_EQ(attr->_m, want);
    EXPECT_EQ(attr->getUnitID(), 1);
    EXPECT_EQ(traversal->getAttrStackManager()->getTop(Attrs::qxVertexBlendMatrixAttr::_Meta, 1), nullptr);
    EXPECT_EQ(traversal->getAttrStackManager()->getTop(Attrs::qxModelViewMatrixAttr::_Meta), nullptr);
}

// The state snapshot of the one package a geometry makes.
std::vector<qxAttr*> packageState(qxCommonTraversal* t)
{
    std::vector<qxAttr*> out;
    qxRenderPackageList* packages = t->getSorter()->getOpaqueRenderPackages();
    // Any count other than one gives an empty list. The caller's search then finds nothing and its
    // check fails, instead of quietly looking at the wrong package.
    if (packages->getCount() != 1)
        return out;
    for (int i = 0; i < packages->get(0)->_stateAttrs->getCount(); ++i)
        out.push_back(packages->get(0)->_stateAttrs->get(i));
    return out;
}

TEST_F(qxCommonTraversalTest, SkinnedGeometryKeepsTheBlendMatricesOfItsMoment)
{
    // Packaging must be on, since the state is examined through the snapshot that a package keeps.
    traversal->getSorter()->setMode(qxSorter::PACKAGE_OPAQUE);
    auto g = qxMakeBox(1, 1, 1);
    qxAttrStackManager* m = traversal->getAttrStackManager();

    // A bone palette under vertex blending: the first bone's matrix becomes the model-view.
    qxMatrix44f palette[2];
    // Only the first matrix is given a value because it is the only one compared. Its translation
    // sets it apart from the identity that would be seen without the palette.
    palette[0].makeIdentity().setTranslation(4, 5, 6);
    auto blending = qxMake<Attrs::qxVertexBlendStateAttr>();
    blending->setState(true);
    m->pushAttr(blending);
    traversal->pushBoneMatrixPalette(palette);
    traversal->dispatch(g);
    traversal->popBoneMatrixPalette();
    // The pops come before the package is examined, so what is found below belongs to the snapshot
    // and not to the live stacks.
    m->popAttr(blending);
    bool found = false;
    for (qxAttr* a : packageState(traversal))
        if (auto* mv = Attrs::qxModelViewMatrixAttr::dynamicCast(a))
            found = found || mv->_m == palette[0];
    EXPECT_TRUE(found);
    EXPECT_EQ(m->getTop(Attrs::qxModelViewMatrixAttr::_Meta), nullptr);

    // A joint-matrix list: the package holds a copy that later changes do not reach.
    traversal->reset();
    // The reset above also removes the package of the first half. Otherwise there would be two,
    // and packageState would return an empty list.
    auto list = qxMake<Attrs::qxVertexBlendMatrixListAttr>();
    list->setMatrixCount(2);
    std::vector<qxSmartPointer<Utils::qxMatrixObject>> joints;
    for (int i = 0; i < 2; ++i)
    {
        joints.push_back(qxMake<Utils::qxMatrixObject>());
        joints.back()->_m.makeIdentity().setTranslation((float)i, 0, 0);
        list->setMatrixPointer(i, joints.back());
    }
    m->pushAttr(list);
    traversal->dispatch(g);
    m->popAttr(list);
    // Changed after the walk on purpose: joint 1 was at x = 1 when the geometry was visited, and
    // the copy must still say so, while the original list now points to an identity.
    joints[1]->_m.makeIdentity();
    Attrs::qxVertexBlendMatrixListAttr* copy = nullptr;
    bool identity = false;
    for (qxAttr* a : packageState(traversal))
    {
        if (a->isOfType(Attrs::qxVertexBlendMatrixListAttr::_Meta))
            copy = static_cast<Attrs::qxVertexBlendMatrixListAttr*>(a);
        // Compared by address: with a joint list the snapshot is expected to hold the shared
        // identity attribute as its model-view, not just some matrix that equals it.
        identity = identity || a == Attrs::qxModelViewMatrixAttr::getIdentityAttr();
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, list.get());
    EXPECT_TRUE(identity);
    ASSERT_EQ(copy->getMatrixCount(), 2);
    EXPECT_EQ(copy->getMatrixPointer(1)->_m.getTranslation(), qxVec3f(1, 0, 0));
    EXPECT_EQ(m->getTop(Attrs::qxVertexBlendMatrixListAttr::_Meta), nullptr);
    EXPECT_EQ(m->getTop(Attrs::qxModelViewMatrixAttr::_Meta), nullptr);
}

TEST_F(qxCommonTraversalTest, HiddenOrSwitchedOffGeometryNeverReachesTheSorter)
{
    traversal->getSorter()->setMode(qxSorter::PACKAGE_OPAQUE);
    struct Case
    {
        const char* what;
        bool trigger;
        bool invisible;
        int packages;
    };
    const Case cases[] = {
        {"drawn", true, false, 1}, {"trigger off", false, false, 0}, {"invisible", true, true, 0}};
    for (const Case& c : cases)
    {
        auto g = qxMakeBox(1, 1, 1);
        g->setTriggerState(c.trigger);
        g->setFlags(qxNode::IS_INVISIBLE, c.invisible);
        // Clears the packages of the previous row. Without it the one from \"drawn\" would still
        // be counted in the rows that expect 0.
        traversal->reset();
        traversal->apply(g);
        EXPECT_EQ(traversal->getSorter()->getOpaqueRenderPackages()->getCount(), c.packages) << c.what;
    }
}

} // namespace
} // namespace Qon::Sg
