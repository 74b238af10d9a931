/*
 * Applies vertex blend attributes to an OpenGL context object and checks both the traced calls and
 * the matrices the attributes keep. A matrix list multiplies its skeleton transform with each
 * joint into a cache of its own when it is applied, while the blend matrices attribute holds its
 * block directly and can be filled from a palette by index. The fixture creates the context and
 * points its trace at `calls`. The last test writes both kinds to a file and reads them back,
 * which shows what is stored and what is rebuilt on the next apply.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Math::qxMatrix44f;

namespace
{

template <class T> qxSmartPointer<T> make()
{
    qxSmartPointer<T> object;
    object.adopt(T::_instantiateFromPool(nullptr));
    return object;
}

qxMatrix44f translation(float x, float y, float z)
{
    qxMatrix44f m;
    m.makeIdentity();
    // The offset sits in elements 12 to 14, so translation(1, 2, 3) puts 1 in element 12 and 3 in
    // element 14.
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

qxMatrix44f scaling(float s)
{
    qxMatrix44f m;
    m.makeIdentity();
    // Element 15 stays 1, so only the three axes are scaled.
    m[0] = m[5] = m[10] = s;
    return m;
}

} // namespace

// Blend attributes against an OpenGL context that records state without drawing.
class qxVertexBlendAttrTest : public qxAttrsEngineTest
{
protected:
    void SetUp() override
    {
        qxAttrsEngineTest::SetUp();
        ctx = make<Gfx::qxOglVisualContext>();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with a
        // null context.
        ASSERT_TRUE(ctx);
        // The lambda captures nothing; the vector reaches it through the user pointer given as the
        // last argument.
        ctx->setCallTrace([](void* user, const char* call)
                          { static_cast<std::vector<std::string>*>(user)->push_back(call); },
                          &calls);
    }
    void TearDown() override
    {
        // The trace holds the address of `calls`. Members are destroyed in reverse order, so
        // `calls` would go before `ctx`; dropping the context here releases it while the vector
        // still exists.
        ctx = nullptr;
        qxAttrsEngineTest::TearDown();
    }

    // A list attribute with one joint matrix object per matrix.
    qxSmartPointer<qxVertexBlendMatrixListAttr> jointList(const std::vector<qxMatrix44f>& joints)
    {
        auto list = make<qxVertexBlendMatrixListAttr>();
        for (size_t i = 0; i < joints.size(); ++i)
        {
            auto joint = make<Utils::qxMatrixObject>();
            joint->_m = joints[i];
            // Appends straight to the inner list, without `setMatrixCount`, so no cache exists
            // until the first apply. The local pointer ends with each pass, and the list keeps the
            // joint alive.
            list->_matrixList->append(joint);
        }
        return list;
    }

    qxSmartPointer<Gfx::qxOglVisualContext> ctx;
    std::vector<std::string> calls;
};

TEST_F(qxVertexBlendAttrTest, SkeletonTransformIsTheIdentityWithinTolerance)
{
    struct Case
    {
        int element;
        float value;
        bool identity;
    };
    // A deviation of about 5e-7 still counts as identity, while 2e-6 and 1e-5 do not, on the
    // diagonal and off it alike. The limit therefore lies between 5e-7 and 2e-6.
    const Case cases[] = {
        {0, 1.0000005f, true}, {10, 0.9999995f, true}, {5, 1.00001f, false}, {15, 0.99998f, false},
        {1, 2e-6f, false},     {12, -5e-7f, true},     {14, 0.5f, false},
    };
    auto list = make<qxVertexBlendMatrixListAttr>();
    for (const Case& c : cases)
    {
        qxMatrix44f t;
        t.makeIdentity();
        // One element is changed at a time, so a failure names the element that caused it.
        t[c.element] = c.value;
        list->setSkeletonTransform(t, qxMatrix44f::identityMatrix);
        EXPECT_EQ(list->_isSkeletonTransformIdentity, c.identity) << c.element << " = " << c.value;
        EXPECT_TRUE(list->_isSkeletonTransformSet);
        const qxMatrix44f *stored = nullptr, *inverse = nullptr;
        list->getSkeletonTransform(stored, inverse);
        // The matrix is kept exactly as given, even when the flag says identity: 1.0000005 is not
        // rounded to 1.
        EXPECT_EQ(*stored, t);
    }
}

TEST_F(qxVertexBlendAttrTest, ReadListSendsSkeletonTimesJointMatrices)
{
    const std::vector<qxMatrix44f> joints = {translation(1, 2, 3), scaling(2)};
    auto list = jointList(joints);
    // As read from a file: the transform is there, the identity test not yet made.
    list->_skeletonTransform = scaling(3);
    // The field was written directly, so `apply` has to make the identity test itself before it
    // fills the cache; the two flags below show the result.
    list->apply(ctx);
    EXPECT_TRUE(list->_isSkeletonTransformSet);
    EXPECT_FALSE(list->_isSkeletonTransformIdentity);
    ASSERT_NE(list->getMatrixCache(), nullptr);
    EXPECT_EQ(list->_currentMatrixCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        qxMatrix44f expected;
        // The skeleton is the first operand. Joint 0 shows the order, since a translation and a
        // scaling do not commute; joint 1 cannot, as 3 times 2 gives 6 on the diagonal either way.
        expected.multiply(scaling(3), joints[i]);
        EXPECT_EQ(list->getMatrixCache()[i], expected) << i;
    }
    EXPECT_EQ(calls, std::vector<std::string>{"setBlendingMatrices(2)"});
    EXPECT_EQ(ctx->getBlendingMatrixCount(), 2);

    // Identity skeleton: the joint matrices themselves.
    list->setSkeletonTransform(qxMatrix44f::identityMatrix, qxMatrix44f::identityMatrix);
    list->apply(ctx);
    EXPECT_EQ(list->getMatrixCache()[0], joints[0]);

    // A list that grew without setMatrixCount gets a larger cache before it is written.
    auto extra = make<Utils::qxMatrixObject>();
    list->_matrixList->append(extra);
    // The cache has room for two matrices and the list now has three, so `apply` must enlarge it
    // first or the third would be written past its end. The new joint was never set, and its
    // cached matrix is the identity.
    list->apply(ctx);
    EXPECT_EQ(list->_currentMatrixCount, 3);
    EXPECT_EQ(list->getMatrixCache()[2], qxMatrix44f::identityMatrix);
    EXPECT_EQ(ctx->getBlendingMatrixCount(), 3);

    // A copy makes its own cache.
    qxSmartPointer<qxVertexBlendMatrixListAttr> copy;
    copy.adopt(static_cast<qxVertexBlendMatrixListAttr*>(list->createCopy(Core::qxObject::kCopyDeep)));
    ASSERT_TRUE(copy);
    // The copy starts with no cache and count -1, the state of a list never applied. Sharing the
    // pointer would leave two owners for one block.
    EXPECT_EQ(copy->getMatrixCache(), nullptr);
    EXPECT_EQ(copy->_currentMatrixCount, -1);
    copy->apply(ctx);
    EXPECT_NE(copy->getMatrixCache(), list->getMatrixCache());
}

TEST_F(qxVertexBlendAttrTest, EmptyListAllocatesNothingAndSendsNone)
{
    auto list = make<qxVertexBlendMatrixListAttr>();
    list->apply(ctx);
    EXPECT_EQ(list->getMatrixCache(), nullptr);
    // -1 stands for no cache at all. The context is still told 0, so it learns that there are no
    // blending matrices.
    EXPECT_EQ(list->_currentMatrixCount, -1);
    EXPECT_EQ(calls, std::vector<std::string>{"setBlendingMatrices(0)"});
}

TEST_F(qxVertexBlendAttrTest, MatrixCountGrowsTheCacheButNeverShrinksIt)
{
    auto list = make<qxVertexBlendMatrixListAttr>();
    list->setMatrixCount(5);
    EXPECT_EQ(list->getMatrixCount(), 5);
    EXPECT_EQ(list->_currentMatrixCount, 5);
    EXPECT_EQ(list->_matrixList->getCapacity(), 5);
    const qxMatrix44f* five = list->getMatrixCache();
    ASSERT_NE(five, nullptr);
    // The cache must start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(five) % 16, 0u);

    list->setMatrixCount(3);
    EXPECT_EQ(list->getMatrixCount(), 3);
    EXPECT_EQ(list->_matrixList->getCapacity(), 3);
    // Shrinking changes the list but not the cache, so `_currentMatrixCount` tells how many
    // matrices the cache can hold, not how many joints are in use. Here the list has 3 and the
    // cache 5.
    EXPECT_EQ(list->_currentMatrixCount, 5);
    EXPECT_EQ(list->getMatrixCache(), five);

    // 8 exceeds the 5 the cache holds, so it has to grow. The old address in `five` may be stale
    // from here on and is not used again.
    list->setMatrixCount(8);
    EXPECT_EQ(list->_currentMatrixCount, 8);
    EXPECT_EQ(list->getMatrixCount(), 8);

    auto joint = make<Utils::qxMatrixObject>();
    list->setMatrixPointer(7, joint);
    EXPECT_EQ(list->getMatrixPointer(7), joint.get());
    // Index 8 is one past the last slot, 7, and gives null.
    EXPECT_EQ(list->getMatrixPointer(8), nullptr);
}

TEST_F(qxVertexBlendAttrTest, BlendMatricesKeepALargeEnoughBlock)
{
    auto matrices = make<qxBlendMatricesAttr>();
    matrices->configure(4);
    EXPECT_EQ(matrices->_matrixCacheCapacity, 4u);
    Math::qxMatrix44f* block = matrices->getMatrices();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    matrices->configure(2);
    // Two matrices fit in the block of four, so the address stays the same. Pointers from
    // `getMatrices` survive a smaller `configure`, and `block` is used on that basis below.
    EXPECT_EQ(matrices->getMatrices(), block);
    EXPECT_EQ(matrices->_matrixCacheCapacity, 4u);
    EXPECT_EQ(matrices->_currentMatrixCount, 2u);
    matrices->apply(ctx);
    // The number sent is the current count, 2, not the capacity, 4.
    EXPECT_EQ(calls, std::vector<std::string>{"setBlendingMatrices(2)"});

    // The palette picks matrices by index; indices outside the palette leave theirs.
    const qxMatrix44f palette[3] = {translation(1, 0, 0), translation(2, 0, 0), translation(3, 0, 0)};
    auto chooser = make<qxBlendMatrixPaletteAttr>();
    // Sets up the indices only: the capacity is 2, yet the matrix cache stays null.
    chooser->configureWithoutCache(2);
    EXPECT_EQ(chooser->_capacity, 2u);
    EXPECT_EQ(chooser->_matrixCache, nullptr);
    chooser->getMatrixIndices()[0] = 2;
    chooser->getMatrixIndices()[1] = 9;
    // A known value in slot 1 shows whether it is left alone. Index 2 is valid in a palette of
    // three, so slot 0 takes the third matrix; index 9 is outside, so slot 1 keeps this scaling.
    block[1] = scaling(5);
    chooser->setMatricesUsingPalette(palette, 3, matrices);
    EXPECT_EQ(block[0], palette[2]);
    EXPECT_EQ(block[1], scaling(5));

    auto joints = make<Utils::qxNonRefCountedMatrixObjectList>();
    auto joint = make<Utils::qxMatrixObject>();
    joint->_m = translation(0, 4, 0);
    // The list is given a bare pointer, and `joint` stays in scope until the matrices have been
    // read from it.
    joints->append(joint.get());
    // Slot 0 still has index 2, which lies outside this list of one joint, so only slot 1, now
    // with index 0, is checked.
    chooser->getMatrixIndices()[1] = 0;
    chooser->setMatricesUsingList(joints, matrices);
    EXPECT_EQ(block[1], translation(0, 4, 0));

    // Copies own their blocks.
    qxSmartPointer<qxBlendMatricesAttr> copy;
    copy.adopt(static_cast<qxBlendMatricesAttr*>(matrices->createCopy(Core::qxObject::kCopyDeep)));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->getMatrices(), block);
}

TEST_F(qxVertexBlendAttrTest, BlendMatrixUnitsLoadTheirStacks)
{
    auto attr = make<qxVertexBlendMatrixAttr>();
    EXPECT_EQ(attr->_m, qxMatrix44f::identityMatrix);
    attr->setUnitID(3);
    attr->setMatrix(translation(7, 8, 9));
    attr->apply(ctx);
    qxMatrix44f loaded;
    // Unit 3 is loaded on stack 13, which is 10 plus the unit; further down, unit 1 is on stack 11
    // by the same rule.
    ctx->getMatrix(13, loaded);
    EXPECT_EQ(loaded, translation(7, 8, 9));

    auto readBack = make<qxVertexBlendMatrixAttr>();
    readBack->setUnitID(3);
    readBack->synchronizeDefault(ctx);
    EXPECT_EQ(readBack->_m, translation(7, 8, 9));

    auto capabilities = make<Gfx::qxGenericCapabilityManager>();
    EXPECT_EQ(attr->getUnitCount(capabilities),
              capabilities->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_VERTEX_BLEND_MATRICES));

    // A shared matrix object is read at apply time.
    auto shared = make<Utils::qxMatrixObject>();
    auto byRef = make<qxRefVertexBlendMatrixAttr>();
    byRef->setUnitID(1);
    // Applying before a matrix object is set must be tolerated.
    byRef->apply(ctx);
    byRef->setMatrixObject(shared);
    // The object changes after it was attached, so the 4 seen below can only have been read during
    // `apply`.
    shared->_m = scaling(4);
    byRef->apply(ctx);
    ctx->getMatrix(11, loaded);
    EXPECT_EQ(loaded, scaling(4));

    auto state = make<qxVertexBlendStateAttr>();
    state->setState(true);
    state->apply(ctx);
    EXPECT_TRUE(ctx->getVertexBlendingState());
    auto stateBack = make<qxVertexBlendStateAttr>();
    stateBack->synchronizeDefault(ctx);
    EXPECT_TRUE(stateBack->_enabled);
}

TEST_F(qxVertexBlendAttrTest, ListAndMatricesComeBackFromASceneFile)
{
    Core::qxQXBFile::dazRegister();
    // The process number keeps test runs that share the temporary directory from overwriting each
    // other's file.
    const std::string file = ::testing::TempDir() + "kv_blend_" + std::to_string(getpid()) + ".qxb";
    {
        // The inner scope releases the writer and both attributes before the file is read, so the
        // checks below depend on what was stored.
        auto list = jointList({translation(1, 2, 3)});
        list->setSkeletonTransform(scaling(2), scaling(0.5f));
        list->apply(ctx); // a cache that must not reach the file
        auto matrices = make<qxBlendMatricesAttr>();
        matrices->configure(2);
        matrices->getMatrices()[1] = translation(4, 5, 6);
        qxSmartPointer<Core::qxQXBFile> out;
        out.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
        out->addObject(list, "list", 0);
        out->addObject(matrices, "matrices", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }
    qxSmartPointer<Core::qxQXBFile> in;
    in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
    ASSERT_GT(in->readFile(file.c_str()), 0);
    // Removed before the checks below, whose ASSERTs may leave the test early.
    std::remove(file.c_str());

    auto* list = qxVertexBlendMatrixListAttr::dynamicCast(in->findObjectRefByEntryName("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getMatrixCache(), nullptr);
    EXPECT_EQ(list->_currentMatrixCount, -1);
    // The flag does not come from the file, so the first apply must test the loaded transform. If
    // it skipped that, scaling(2) could be missing from the result.
    EXPECT_FALSE(list->_isSkeletonTransformSet);
    EXPECT_EQ(list->getMatrixCount(), 1);
    list->apply(ctx);
    qxMatrix44f expected;
    expected.multiply(scaling(2), translation(1, 2, 3));
    ASSERT_NE(list->getMatrixCache(), nullptr);
    EXPECT_EQ(list->getMatrixCache()[0], expected) << "skeleton times joint on the first apply";

    auto* matrices = qxBlendMatricesAttr::dynamicCast(in->findObjectRefByEntryName("matrices"));
    ASSERT_NE(matrices, nullptr);
    // Here the block is the data itself, so it is stored and comes back with its count. The matrix
    // list differs: its cache can be computed again from the joints.
    EXPECT_EQ(matrices->_currentMatrixCount, 2u);
    EXPECT_EQ(matrices->_matrixCacheCapacity, 2u);
    ASSERT_NE(matrices->getMatrices(), nullptr);
    EXPECT_EQ(matrices->getMatrices()[1], translation(4, 5, 6));
}

} // namespace Qon::Attrs
