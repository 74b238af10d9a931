/*
 * Checks how transform nodes fold, reset and update their matrix, and how time transforms map a
 * time in nanoseconds. The small source class turns a time into a translation and counts the calls
 * that reach it, so a test can tell whether a transform changed its own matrix or handed the work
 * on. Further tests cover the conversion of an older time transform's stored fields and the
 * defaults of a compiled transform record. The tests build their own objects and pass no state to
 * one another.
 */
#include "engine/sg/qxTransform.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxStringObj.h"
#include "tests/engine/sg/qxSgTest_helpers.h"
#include <vector>

using namespace Qon;
using namespace Qon::Sg;
using Qon::Math::qxMatrix44f;

namespace Qon::Sg
{
// A source whose matrix is a translation by the time in seconds along x.
class qxTestSource : public qxTransformSource
{
    QX_DECLARE_CLASS(qxTestSource)
public:
    qxTestSource() {}
    bool getMatrix(qxMatrix44f& m, long long time) override
    {
        m.makeIdentity();
        // Integer division drops the fraction, so a time of 3999999999 still gives x = 3. The
        // makeIdentity call before it clears whatever the caller left in m.
        m.setTranslation((float)(time / 1000000000), 0, 0);
        return true;
    }
    bool isTransformable() const override { return true; }
    void transform(const qxMatrix44f&) override { ++folded; }
    void reset() override { ++resets; }
    int folded = 0;
    int resets = 0;
};
QX_IMPLEMENT_CLASS(qxTestSource, qxTransformSource, nullptr, nullptr, nullptr)
} // namespace Qon::Sg

namespace
{
class qxTransformTest : public qxSgEngineTest
{
};

qxMatrix44f translation(float x, float y, float z)
{
    qxMatrix44f m;
    m.setTranslation(x, y, z);
    return m;
}
} // namespace

TEST_F(qxTransformTest, TransformabilityByParentsTargetAndSource)
{
    auto source = qxMake<qxTestSource>();
    struct Case
    {
        const char* what;
        int parents;
        int target;
        bool withSource;
        bool transformable;
    };
    const Case cases[] = {
        {"static, one parent", 1, qxTransform::MODEL_VIEW_MATRIX, false, true},
        {"static, no parent", 0, qxTransform::MODEL_VIEW_MATRIX, false, true},
        {"two parents", 2, qxTransform::MODEL_VIEW_MATRIX, false, false},
        {"texture matrix target", 1, qxTransform::TEXTURE_MATRIX_0, false, false},
        {"blend matrix target", 0, qxTransform::VERTEX_BLEND_MATRIX_3, false, false},
        {"source decides", 1, qxTransform::MODEL_VIEW_MATRIX, true, true},
    };
    for (const Case& c : cases)
    {
        auto t = qxMake<qxTransform>();
        // Holds the groups until the check is done; a group freed at the end of the inner loop
        // would no longer count as a parent of t.
        std::vector<qxSmartPointer<qxGroup>> parents;
        for (int i = 0; i < c.parents; ++i)
        {
            parents.push_back(qxMake<qxGroup>());
            parents.back()->appendChild(t);
        }
        t->setTarget(c.target);
        if (c.withSource)
            t->setTransformInput(source);
        EXPECT_EQ(t->isTransformable(), c.transformable) << c.what;
    }
}

TEST_F(qxTransformTest, FoldingAMatrixResetAndUpdate)
{
    auto t = qxMake<qxTransform>();
    EXPECT_EQ(t->getMatrix(), qxMatrix44f::identityMatrix);
    qxMatrix44f m = translation(1, 0, 0);
    t->setMatrix(&m);
    t->setTarget(qxTransform::TEXTURE_MATRIX);
    t->transform(translation(0, 2, 0)); // also when not transformable
    EXPECT_EQ(t->getMatrix().getTranslation(), Math::qxVec3f(1, 2, 0));
    t->reset(); // without a source: unchanged
    EXPECT_EQ(t->getMatrix().getTranslation(), Math::qxVec3f(1, 2, 0));
    t->update(5000000000LL); // without a source: unchanged
    EXPECT_EQ(t->getMatrix().getTranslation(), Math::qxVec3f(1, 2, 0));

    auto source = qxMake<qxTestSource>();
    t->setTransformInput(source);
    // 3000000000 / 1000000000 gives x = 3. The source's matrix replaces the folded (1, 2, 0);
    // combining the two would give (4, 2, 0).
    t->update(3000000000LL);
    EXPECT_EQ(t->getMatrix().getTranslation(), Math::qxVec3f(3, 0, 0));
    // With a source set, the fold goes to the source: its counter rises and the transform's own
    // matrix stays as it was.
    t->transform(m);
    EXPECT_EQ(source->folded, 1);
    EXPECT_EQ(t->getMatrix().getTranslation(), Math::qxVec3f(3, 0, 0));
    t->reset();
    EXPECT_EQ(source->resets, 1);
    EXPECT_EQ(t->getMatrix(), qxMatrix44f::identityMatrix);
}

TEST_F(qxTransformTest, TransformedTimeIsQuantisedScaledAndBiased)
{
    struct Case
    {
        float scale;
        long long bias;
        long long time;
        long long result;
    };
    // The time is cut to whole steps of 2^18 = 262144 ns, scaled, cut again, and then biased. So 5
    // * q + 7 becomes 5 * q, doubled 10 * q, and the bias of 5 is added without being cut.
    const long long q = 1LL << 18;
    const Case cases[] = {
        {1.0f, 0, 5 * q + 7, 5 * q}, {2.0f, 5, 5 * q + 7, 10 * q + 5},
        {0.5f, 0, 3 * q, q},                                                // 1.5 units truncated to 1
        {1.0f, -100, 0, -100},       {1.0f, 0, (1LL << 50) + 3 * q, 3 * q}, // beyond 2^50 ns the time wraps
    };
    auto tt = qxMake<qxTimeTransform1_5>();
    EXPECT_EQ(tt->getScaleAsFloat(), 1.0f);
    EXPECT_EQ(tt->getBiasAsLong(), 0);
    for (const Case& c : cases)
    {
        tt->setScaleAsFloat(c.scale);
        tt->setBiasAsLong(c.bias);
        EXPECT_EQ(tt->getTransformedTime(c.time), c.result) << c.scale << " " << c.bias << " " << c.time;
    }
}

TEST_F(qxTransformTest, OldTimeTransformBecomesConcreteFromItsStoredFields)
{
    auto tt = qxMake<qxTimeTransform1_5>();
    tt->_scale = 0.5;
    tt->_bias = 2.0;
    // The argument tells which class's stored form the fields are in. This call has to come before
    // the next one, which overwrites _scaleFloat and would hide that nothing happened here.
    tt->makeConcrete(qxTimeTransform1_5::getClassTypeSafe()); // stored in the new form: nothing
    EXPECT_EQ(tt->_scaleFloat, 1.0f);
    // Stored in the older form: the bias goes from seconds to nanoseconds, 2.0 becoming
    // 2000000000.
    tt->makeConcrete(qxTimeTransform::getClassTypeSafe());
    EXPECT_EQ(tt->_scaleFloat, 0.5f);
    EXPECT_EQ(tt->_biasLong, 2000000000LL);
}

TEST_F(qxTransformTest, CompiledTransformRecordDefaults)
{
    auto r = qxMake<qxCompiledTransform>();
    EXPECT_EQ(r->_moIdx, -1);
    EXPECT_TRUE(r->_isNode);
    EXPECT_NE(r->_name, nullptr);
    EXPECT_EQ(r->_source, nullptr);
    EXPECT_FALSE(qxCompiledTransform::k_name->isPersistent());
}
