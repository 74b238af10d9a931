/*
 * Compares cached matrix results with ones worked out directly, then runs an attribute stack
 * against a live OpenGL context. The cached objects recompute only when they are handed different
 * attribute objects, so the first test edits matrices in place to prove the old result stays and
 * swaps objects to prove it goes. The in-place product is checked against the same product written
 * to a separate matrix. The context test repeats one cycle, which is to change the stacks, flush
 * them to a list, apply the list and read the state back from OpenGL.
 */
#include "engine/sg/qxCompositeMatrix.h"

#include <GL/gl.h>

#include <functional>
#include <string>

#include "engine/attrs/qxAttrDefaultManager.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/sg/qxAttrStackManager.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Qon::Math::qxMatrix44f;

namespace
{
class qxCompositeMatrixTest : public qxSgEngineTest
{
};

qxMatrix44f translation(float x, float y, float z)
{
    qxMatrix44f m;
    m.setTranslation(x, y, z);
    return m;
}
} // namespace

TEST_F(qxCompositeMatrixTest, ProductIsCachedByAttributeIdentity)
{
    // Both attributes stay alive for the whole test. The cache keeps their plain addresses, as the
    // get() comparisons below show, so a matching address has to mean the same object.
    auto mv = qxMake<Attrs::qxModelViewMatrixAttr>();
    auto p = qxMake<Attrs::qxProjectionMatrixAttr>();
    mv->_m = translation(1, 0, 0);
    p->_m.makeScale(2, 2, 2);
    qxCompositeMatrix c;
    c.compute(mv, p);
    // Model-view first: the translation is scaled by the projection.
    EXPECT_EQ(c._matrix.getTranslation(), Math::qxVec3f(2, 0, 0));
    // Changing the matrix in place does not refresh the cache; another object with it does.
    mv->_m = translation(3, 0, 0);
    EXPECT_EQ(c.compute(mv, p)._matrix.getTranslation(), Math::qxVec3f(2, 0, 0));
    auto other = qxMake<Attrs::qxModelViewMatrixAttr>();
    // Same matrix as mv, but at a new address, so the product is computed again: 3 scaled by 2
    // gives 6.
    other->_m = mv->_m;
    EXPECT_EQ(c.compute(other, p)._matrix.getTranslation(), Math::qxVec3f(6, 0, 0));
    EXPECT_EQ(c._modelView, other.get());
    EXPECT_EQ(c._projection, p.get());

    auto vp = qxMake<Attrs::qxViewportAttr>();
    vp->_w = 200;
    vp->_h = 100;
    // Both matrices change in place here. That does no harm, because s is new and has nothing
    // cached yet.
    p->_m.makePerspectiveProjection(90.0f, 0.0f, 2.0f, 1.0f, 100.0f);
    mv->_m.makeIdentity();
    qxPixelToModelScale s;
    s.compute(mv, p, vp);
    Math::qxVec4f expected;
    // Worked out from the same matrices and the 200 x 100 size, so it stays the right answer for
    // the cached value even after the width changes.
    expected.makePixelToModelScale(mv->_m, p->_m, 200, 100);
    EXPECT_EQ(s._scale, expected);
    vp->_w = 400; // in place: kept
    EXPECT_EQ(s.compute(mv, p, vp)._scale, expected);
}

TEST_F(qxCompositeMatrixTest, ProductInPlaceEqualsProductElsewhere)
{
    qxMatrix44f a;
    a.setRotationRadians(0.3f, 0.2f, 0.1f);
    a.setTranslation(1, 2, 3);
    qxMatrix44f b;
    b.makeScale(2, 3, 4);
    b.setTranslation(-1, 0, 5);
    qxMatrix44f separate;
    cmultiply(&separate, a, b);
    qxMatrix44f reference;
    reference.multiply(a, b);
    // Two separate routines may round differently, hence the tolerance. The aliased products below
    // go through cmultiply again and are compared with no tolerance of their own.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(separate.m[i], reference.m[i], 1e-5f) << i;
    qxMatrix44f left = a;
    // The output is also the left factor. Storing an element before every read of its old value is
    // done would spoil later elements; the second case does the same with the right factor.
    cmultiply(&left, left, b);
    EXPECT_EQ(left, separate);
    qxMatrix44f right = b;
    cmultiply(&right, a, right);
    EXPECT_EQ(right, separate);
}

// The state the stacks flush, applied to a real OpenGL context.
class qxFlushToGLTest : public qxSgGLTest
{
};

TEST_F(qxFlushToGLTest, PushedStateReachesTheContextAndPoppingRestoresTheDefault)
{
    auto defaults = qxMake<Attrs::qxVisualContextAttrDefaultManager>();
    // Defaults and capabilities both get the context before the manager is set up with them.
    defaults->setVisualContext(context);
    auto capabilities = qxMake<Gfx::qxVisualContextCapabilityManager>();
    capabilities->setVisualContext(context);
    auto manager = qxMake<qxAttrStackManager>();
    manager->setup(nullptr, defaults, capabilities);
    auto list = qxMake<Attrs::qxNonRefCountedAttrList>();
    // Returns how many attributes the flush listed. The list is reused and not cleared here, so
    // the step expecting 0 also proves that a flush drops the entries of the one before.
    auto applyFlush = [&]
    {
        manager->flushUpdateAttrs(list);
        for (int i = 0; i < list->getCount(); ++i)
            static_cast<Attrs::qxAttr*>(list->get(i))->apply(context.get());
        return list->getCount();
    };

    // The steps rely on culling being off at the start, because popping the last attribute has to
    // bring back exactly that value.
    ASSERT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);
    auto cull = qxMake<Attrs::qxCullFaceAttr>();
    cull->setState(true);
    // Front differs from OpenGL's initial mode, back, so the mode checks at the end can tell a
    // pushed value from the default.
    cull->setMode(Gfx::QX_GFX_CULL_FACE_MODE_FRONT);
    auto noCull = qxMake<Attrs::qxCullFaceAttr>();
    noCull->setState(false);

    // The steps build on each other: each one starts from the stack the previous one left, so they
    // can't be reordered or run alone.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int listed;
        GLboolean enabled;
    };
    // After the first step the stack holds cull. The second adds an override and another cull, the
    // third removes both, the fourth removes the first cull, and the last leaves the stack as it
    // found it.
    const Step steps[] = {
        {"push culling", [&] { manager->pushAttr(cull); }, 1, GL_TRUE},
        {"an override off wins over a push inside it",
         [&]
         {
             manager->pushOverride(noCull);
             manager->pushAttr(cull);
         },
         1, GL_FALSE},
        {"pop both: culling again",
         [&]
         {
             manager->popAttr(cull);
             manager->popOverride(noCull);
         },
         1, GL_TRUE},
        {"pop culling: the default read from the context", [&] { manager->popAttr(cull); }, 1, GL_FALSE},
        {"push and pop between flushes: nothing sent",
         [&]
         {
             manager->pushAttr(cull);
             manager->popAttr(cull);
         },
         0, GL_FALSE},
    };
    for (const Step& s : steps)
    {
        s.act();
        EXPECT_EQ(applyFlush(), s.listed) << s.what;
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), s.enabled) << s.what;
    }
    // The steps ended with an empty stack, so this push starts from the default and the pop below
    // returns to it, this time checking the mode and not the enable flag.
    manager->pushAttr(cull);
    applyFlush();
    GLint mode = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &mode);
    EXPECT_EQ(mode, GL_FRONT);
    manager->popAttr(cull);
    applyFlush();
    glGetIntegerv(GL_CULL_FACE_MODE, &mode);
    EXPECT_EQ(mode, GL_BACK);
}
