// Compressed keys: the 16-bit time code, quantisation within one step both ways, a constant list,
// compressed sequences evaluated from their codes in each play mode, the Bezier form, and codes
// too few for the keys a damaged file claims.
#include "engine/sg/qxAnimationSequence.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/qxQXBFile.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxMatrix44f;
using Math::qxQuaternionf;
using Math::qxVec3f;

namespace
{
// Times are in nanoseconds and need long long: 5 * kSecond, used below, no longer fits in 32 bits.
constexpr long long kSecond = 1000000000LL;

// An empty fixture: set-up comes from the base, and the separate name groups these tests as a
// suite of their own.
class qxAnimationSequenceTest : public qxSgEngineTest
{
};

// Keys at 0, 1 and 2 s: translations along x 0, 10, 20 and a turn about z growing by 45 degrees.
qxSmartPointer<qxTransformSequence1_5> source(int playMode)
{
    // Channels and key count are set before the loop, which then writes each key by its index. The
    // duration ends exactly on the last key, so a time past 2 s is left to the play mode.
    auto s = qxMake<qxTransformSequence1_5>();
    s->setComponentChannels(qxTransformSequence::TRANSLATION | qxTransformSequence::QUATERNION_ROTATION |
                            qxTransformSequence::SCALE);
    s->setKeyFrameCount(3);
    for (int i = 0; i < 3; ++i)
    {
        s->setTimeAsLong(i, i * kSecond);
        const qxVec3f v(10.0f * i, -1.0f * i, 0.5f);
        s->setTranslation(i, &v);
        // A quaternion holds half the angle, so pi/8 per key turns by 45 degrees: key 2 has a =
        // pi/4 and z = w = 0.7071.
        const float a = (float)(M_PI / 8 * i);
        const qxQuaternionf q(0, 0, std::sin(a), std::cos(a));
        s->setQuaternion(i, &q);
        const qxVec3f scale(1 + i, 1, 1);
        s->setScale(i, &scale);
    }
    s->setDuration(2 * kSecond);
    s->_playMode = playMode;
    return s;
}

TEST_F(qxAnimationSequenceTest, SixteenBitTimes)
{
    // A code keeps the sign in its top bit and a count of 2^23 ns steps in the lower 15, cut
    // toward zero. One second is 119.2 steps, so it codes as 119 and reads back as 119 * 8,388,608
    // = 998,244,352. Minus one second codes as 32768 + 119 = 32887.
    struct Case
    {
        long long time;
        unsigned short code;
        long long back;
    };
    const Case cases[] = {
        {kSecond, 119, 998244352},
        {-kSecond, 32887, -998244352},
        {0, 0, 0},
        {8388607, 0, 0},
        {0x7FFFLL << 23, 0x7FFF, 0x7FFFLL << 23},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(qxCompressedAnimationSequenceQS::encodeTime(c.time), c.code) << c.time;
        EXPECT_EQ(qxCompressedAnimationSequenceQS::decodeTime(c.code), c.back) << c.time;
    }
}

TEST_F(qxAnimationSequenceTest, CompressAndUncompressStayWithinOneStep)
{
    auto s = source(qxTransformSequence::CLAMP);
    auto original = qxMake<qxTransformSequence1_5>();
    // compress(true) empties the float lists of s, so a deep copy is taken first to compare
    // against.
    original->copy(s.get(), Core::qxObject::kCopyDeep);
    ASSERT_TRUE(s->compress(true));
    EXPECT_FALSE(s->compress(true)) << "a copy exists already";
    ASSERT_NE(s->_compressedDataObject, nullptr);
    // Each key takes one 16-bit code per component: 3 keys by 3 for translations, 3 by 4 for
    // quaternions.
    EXPECT_EQ(s->_compressedDataObject->_compressedTranslationList->getCount(), 9);
    EXPECT_EQ(s->_compressedDataObject->_compressedQuatList->getCount(), 12);
    EXPECT_EQ(s->getTranslationCount(), 0) << "float keys released";
    EXPECT_EQ(s->getKeyFrameCount(), 3) << "times stay";

    // Passing true also drops the compressed copy, so a second call has nothing to decode and
    // returns false.
    ASSERT_TRUE(s->uncompress(true));
    EXPECT_EQ(s->_compressedDataObject, nullptr);
    EXPECT_FALSE(s->uncompress(true));
    ASSERT_EQ(s->getTranslationCount(), 3);
    ASSERT_EQ(s->getScaleCount(), 3);
    // One step is a list's range over 65535. Quaternion components run from 0 to 1 and scales from
    // 1 to 3, giving ranges of 1 and 2.
    const float tStep = 21.0f / 65535, qStep = 1.0f / 65535, sStep = 2.0f / 65535;
    for (int i = 0; i < 3; ++i)
    {
        const qxVec3f a = *s->getTranslation(i), b = *original->getTranslation(i);
        EXPECT_NEAR(a.x, b.x, tStep);
        EXPECT_NEAR(a.y, b.y, tStep);
        EXPECT_NEAR(a.z, b.z, tStep);
        EXPECT_NEAR(s->getQuaternion(i)->z, original->getQuaternion(i)->z, qStep);
        EXPECT_NEAR(s->getQuaternion(i)->w, original->getQuaternion(i)->w, qStep);
        EXPECT_NEAR(s->getScale(i)->x, original->getScale(i)->x, sStep);
    }
}

TEST_F(qxAnimationSequenceTest, AConstantListReadsBackItsBase)
{
    auto s = source(qxTransformSequence::CLAMP);
    for (int i = 0; i < 3; ++i)
    {
        // All nine components are equal, so the list's range is 0 and each code stands for the
        // base itself. That is why exact equality is asserted below and not a tolerance.
        const qxVec3f same(2.5f, 2.5f, 2.5f);
        s->setScale(i, &same);
    }
    ASSERT_TRUE(s->compress(false));
    EXPECT_EQ(s->_compressedDataObject->_scaleRange, 0);
    ASSERT_TRUE(s->uncompress(false));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*s->getScale(i), qxVec3f(2.5f, 2.5f, 2.5f));
}

TEST_F(qxAnimationSequenceTest, EulerKeysAreNotLostByCompression)
{
    auto s = source(qxTransformSequence::CLAMP);
    s->setComponentChannels(qxTransformSequence::EULER_ROTATION);
    s->setKeyFrameCount(2);
    const qxVec3f angles(10, 20, 30);
    s->setEulerRotation(1, &angles);
    // compress(true) releases float translations, but the Euler keys must stay readable with their
    // exact values.
    ASSERT_TRUE(s->compress(true));
    ASSERT_NE(s->getEulerRotation(1), nullptr);
    EXPECT_EQ(*s->getEulerRotation(1), angles);
}

TEST_F(qxAnimationSequenceTest, CompressedSequencePlaysLikeItsSource)
{
    const int modes[] = {qxTransformSequence::REPEAT, qxTransformSequence::CLAMP, qxTransformSequence::BOUNCE,
                         qxTransformSequence::LOOP};
    // Times on the 2^23 ns grid, so that the coded key times are exact.
    const long long unit = 1LL << 23;
    for (int mode : modes)
    {
        auto s = source(mode);
        // The keys move off whole seconds: 1 s would code as 119 steps, a little less than 1 s,
        // and the two forms would then interpolate with different fractions.
        for (int i = 0; i < 3; ++i)
            s->setTimeAsLong(i, i * 128 * unit);
        s->setDuration(256 * unit);
        auto c = qxMake<qxCompressedAnimationSequenceQS>();
        c->configure(s.get());
        EXPECT_EQ(c->getTimeCount(), 3);
        EXPECT_EQ(c->getLastTime(), 256 * unit);
        // The source has scale keys, but this form carries none and reports a null scale.
        EXPECT_EQ(c->getScaleCount(), 0);
        EXPECT_EQ(c->getScale(0), nullptr);
        EXPECT_EQ(c->getKeyframeTimeOffset(), 0);
        // The samples fall before the first key, on keys, between them and past the 256-unit
        // duration. 320 is 64 units into a second run and 700 is 188 units into a third, so
        // wrapping and bouncing are compared as well as clamping.
        for (long long t : {-unit, 0LL, 64 * unit, 128 * unit, 200 * unit, 320 * unit, 700 * unit})
        {
            qxQuaternionf q1, q2;
            qxVec3f v1, v2;
            s->getQuaternionAndTranslation(q1, v1, t);
            c->getQuaternionAndTranslation(q2, v2, t);
            EXPECT_NEAR(v1.x, v2.x, 1e-3) << "mode " << mode << " at " << t / unit;
            EXPECT_NEAR(v1.y, v2.y, 1e-3);
            EXPECT_NEAR(q1.z, q2.z, 1e-4);
            EXPECT_NEAR(q1.w, q2.w, 1e-4);
            // The matrix is compared with the compressed form's own translation, not the source's,
            // hence the closer tolerance.
            qxMatrix44f m;
            c->getMatrix(m, t);
            EXPECT_NEAR(m.getTranslation().x, v2.x, 1e-5);
        }
    }
}

TEST_F(qxAnimationSequenceTest, FirstLastAndCloseKeys)
{
    auto s = source(qxTransformSequence::CLAMP);
    auto c = qxMake<qxCompressedAnimationSequenceQS>();
    c->configure(s.get());
    qxVec3f v;
    qxQuaternionf q;
    c->getQuaternionAndTranslation(q, v, -5 * kSecond);
    EXPECT_NEAR(v.x, 0, 1e-3) << "before the first key";
    c->getQuaternionAndTranslation(q, v, 50 * kSecond);
    EXPECT_NEAR(v.x, 20, 1e-3) << "clamped to the last key";
    qxVec3f last;
    c->getLastTranslation(last);
    // Equality is exact here: clamping, getLastTranslation and getTranslation(2) must all give the
    // same decoded key.
    EXPECT_EQ(v, last);
    EXPECT_EQ(*c->getTranslation(2), last);

    // Keys less than 262,144 ns apart interpolate with fraction 0.
    c->_compressedTimeList->get(1) = 0;
    c->_compressedTimeList->get(2) = 0;
    bool useFirst, useLast;
    int lower, upper;
    float numerator, denominator;
    // All three time codes are now 0, so neighbouring keys lie no time apart. computeKeyframe
    // still picks a pair and not an end key, and reports a denominator below 1e-6, which has to be
    // tested before anything is divided by it.
    c->_animationDuration = 10;
    c->_lastTime = 1;
    c->computeKeyframe(useFirst, useLast, lower, upper, numerator, denominator, 0);
    EXPECT_FALSE(useFirst || useLast);
    EXPECT_LT(denominator, 1e-6f);
}

TEST_F(qxAnimationSequenceTest, BezierTranslationsOnlyInTheBezierForm)
{
    auto s = source(qxTransformSequence::CLAMP);
    s->setInterpolationMethod(qxTransformSequence::TRANSLATION, qxTransformSequence::BEZIER);
    // Each call gives the two control points of the segment that starts at that key. On the first
    // segment y leaves 0, is pulled toward 8 by both points and ends at key 1's -1.
    s->setInterpolationData(0, qxTransformSequence::TRANSLATION, qxVec3f(0, 8, 0), qxVec3f(10, 8, 0));
    s->setInterpolationData(1, qxTransformSequence::TRANSLATION, qxVec3f(10, 0, 0), qxVec3f(20, 0, 0));
    auto plain = qxMake<qxCompressedAnimationSequenceQS>();
    plain->configure(s.get());
    auto bezier = qxMake<qxCompressedBezierAnimationSequenceQS>();
    bezier->configure(s.get());
    ASSERT_NE(bezier->_compressedBezierTranslationData, nullptr);
    // Two points of three components for each of three keys: 3 * 2 * 3 = 18, although only keys 0
    // and 1 were given any.
    EXPECT_EQ(bezier->_compressedBezierTranslationData->getCount(), 18);

    qxVec3f v;
    qxQuaternionf q;
    plain->getQuaternionAndTranslation(q, v, kSecond / 2);
    // One half second codes as 998,244,352 ns: the fraction is a little above one half.
    EXPECT_NEAR(v.y, -0.5f, 3e-3) << "linear in the plain form";
    bezier->getQuaternionAndTranslation(q, v, kSecond / 2);
    // Curve (0, 8, 8, -1) at one half: 3/8 * 8 + 3/8 * 8 - 1/8 = 5.875.
    EXPECT_NEAR(v.y, 5.875f, 1e-3);
}

TEST_F(qxAnimationSequenceTest, CodesFewerThanTheKeysReadAsRestValues)
{
    auto c = qxMake<qxCompressedAnimationSequenceQS>();
    qxMatrix44f m;
    EXPECT_TRUE(c->getMatrix(m, kSecond)) << "no keys";
    EXPECT_EQ(m, qxMatrix44f());
    c->configure(source(qxTransformSequence::LOOP).get());
    // Two codes cannot fill even key 0's three components, and five fill key 0's quaternion plus
    // one component of key 1. The time list still has three keys, so evaluation must check each
    // value list's own count.
    c->_compressedTranslationList->resizeAndSetCount(2, sizeof(unsigned short));
    c->_compressedQuaternionList->resizeAndSetCount(5, sizeof(unsigned short));
    for (long long t : {0LL, kSecond / 2, 3 * kSecond / 2, 5 * kSecond})
        EXPECT_TRUE(c->getMatrix(m, t));
    qxVec3f v;
    // Key 1 needs codes 3 to 5 and the list ends at 1, so it reads as zero.
    c->getTranslation(1, v);
    EXPECT_EQ(v, qxVec3f(0, 0, 0));
    // 99 lies beyond the three keys, and evaluating from this state must still succeed.
    c->_lastTime = 99;
    EXPECT_TRUE(c->getMatrix(m, kSecond / 2));
    auto one = qxMake<qxCompressedAnimationSequenceQS>();
    auto s = source(qxTransformSequence::REPEAT);
    s->setKeyFrameCount(1);
    // Wrapping a time by a duration of 0 would divide by zero, so the single key has to come back
    // without it.
    s->setDuration(0);
    one->configure(s.get());
    EXPECT_TRUE(one->getMatrix(m, 5 * kSecond)) << "one key, no duration";
    EXPECT_NEAR(m.getTranslation().x, 0, 1e-6);

    // A sequence's copy with codes for fewer keys than it has leaves those lists alone.
    auto damaged = source(qxTransformSequence::CLAMP);
    // compress(false) keeps the float keys. Three keys need nine codes; with four, the translation
    // list is skipped, so key 2 stays at exactly 20 and uncompress still returns true.
    ASSERT_TRUE(damaged->compress(false));
    damaged->_compressedDataObject->_compressedTranslationList->resizeAndSetCount(4, sizeof(unsigned short));
    ASSERT_TRUE(damaged->uncompress(false));
    EXPECT_EQ(damaged->getTranslation(2)->x, 20);
}

void writeCompressed(const std::string& path)
{
    auto s = source(qxTransformSequence::BOUNCE);
    s->setInterpolationMethod(qxTransformSequence::TRANSLATION, qxTransformSequence::BEZIER);
    s->setInterpolationData(0, qxTransformSequence::TRANSLATION, qxVec3f(0, 8, 0), qxVec3f(10, 8, 0));
    auto bezier = qxMake<qxCompressedBezierAnimationSequenceQS>();
    // The Bezier form is built while s still has its float keys, since the next call releases
    // them.
    bezier->configure(s.get());
    s->compress(true);
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(s.get(), "sequence", 0);
    out->addObject(bezier.get(), "bezier", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

// The expected values repeat what writeCompressed stored, so the two change together. The return
// type is void because a gtest ASSERT returns without a value.
void checkCompressed(Core::qxQXBFile* in)
{
    auto* s = qxTransformSequence1_5::dynamicCast(in->findObjectRefByEntryName("sequence"));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->_compressedDataObject, nullptr);
    EXPECT_EQ(s->getTranslationCount(), 0);
    ASSERT_TRUE(s->uncompress(true));
    ASSERT_EQ(s->getTranslationCount(), 3);
    EXPECT_NEAR(s->getTranslation(2)->x, 20, 1e-3);
    auto* bezier = qxCompressedBezierAnimationSequenceQS::dynamicCast(in->findObjectRefByEntryName("bezier"));
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->_playMode, qxTransformSequence::BOUNCE);
    // The duration keeps all its bits: as a time code, 2 s would read back as 238 * 8,388,608 =
    // 1,996,488,704.
    EXPECT_EQ(bezier->getDuration(), (unsigned long long)(2 * kSecond));
    EXPECT_EQ(bezier->_lastTime, 1);
    qxVec3f v;
    qxQuaternionf q;
    bezier->getQuaternionAndTranslation(q, v, kSecond / 2);
    EXPECT_NEAR(v.y, 5.875f, 1e-2);
}

TEST_F(qxAnimationSequenceTest, SceneFileRoundTripAndStoredFixture)
{
    qxCheckSceneFile("compressed", &writeCompressed, &checkCompressed, "engine/qxb_compressed_sequences.qxb");
}
} // namespace
