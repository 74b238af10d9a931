// Key-frame sequences: play modes before, inside and past the keys, the key search's hint at a
// key time, channels and keys edited, key matrices and their decomposition, older stored
// sequences converted on reading, scene files, and sequences too short or damaged to interpolate.
#include "engine/sg/qxTransformSequence.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxQXBFile.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxMatrix44f;
using Math::qxQuaternionf;
using Math::qxVec3f;

namespace
{
// One second in nanoseconds, the unit of key times, offsets and durations here. The 64-bit type
// matters: 5 * kSecond does not fit in 32 bits.
constexpr long long kSecond = 1000000000LL;

class qxTransformSequenceTest : public qxSgEngineTest
{
};

// Keys at 0, 1 and 2 s translating along x by 0, 10 and 20; translation only.
qxSmartPointer<qxTransformSequence1_5> ramp(long long duration, int playMode)
{
    auto s = qxMake<qxTransformSequence1_5>();
    s->setComponentChannels(qxTransformSequence::TRANSLATION);
    // The count is set before the loop so that keys 0 to 2 exist when their times and translations
    // are written.
    s->setKeyFrameCount(3);
    for (int i = 0; i < 3; ++i)
    {
        s->setTimeAsLong(i, i * kSecond);
        const qxVec3f v(10.0f * i, 0, 0);
        s->setTranslation(i, &v);
    }
    // The duration is given apart from the key times, so a caller can let the cycle end after the
    // last key (3 s against 2 s) or make it 0.
    s->setDuration((unsigned long long)duration);
    s->_playMode = playMode;
    return s;
}

// A failed getMatrix is recorded by the expectation but does not stop the caller, which still gets
// the x of m.
float xAt(qxTransformSequence1_5* s, long long t)
{
    qxMatrix44f m;
    EXPECT_TRUE(s->getMatrix(m, t));
    return m.getTranslation().x;
}

TEST_F(qxTransformSequenceTest, CycleTimeDividesAndRemembersTheLastQuestion)
{
    // 99 is none of the expected remainders, so it shows that the call really writes r.
    unsigned long long r = 99;
    EXPECT_EQ(getCycleTime(7, 3, &r), 2u);
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(getCycleTime(7, 3, &r), 2u) << "answered from the memo";
    EXPECT_EQ(r, 1u);
    // Same divisor as the remembered question but another dividend: a memo that compared the
    // divisor alone would answer 2 here.
    EXPECT_EQ(getCycleTime(2, 3, &r), 0u);
    EXPECT_EQ(r, 2u);
    EXPECT_EQ(getCycleTime(5 * kSecond, 0, &r), 0u) << "a cycle of 0 never divides";
    EXPECT_EQ(r, 0u);
}

TEST_F(qxTransformSequenceTest, PlayModesBeforeInsideAndPastTheKeys)
{
    const int R = qxTransformSequence::REPEAT, C = qxTransformSequence::CLAMP,
              B = qxTransformSequence::BOUNCE, L = qxTransformSequence::LOOP;
    struct Case
    {
        long long duration;
        int mode;
        long long time;
        float x;
    };
    // The keys give x = 10 per second. BOUNCE over 2 s at 2.5 s is half a second into the way
    // back, at 1.5 s, hence 15; at 4.5 s it is forward again at 0.5 s, hence 5. With a duration of
    // 3 s, LOOP uses the last second to run from 20 back to 0, so 2.5 s is halfway, at 10.
    const Case cases[] = {
        // Before the first key every mode gives key 0.
        {2 * kSecond, R, -kSecond, 0},
        {2 * kSecond, C, -kSecond, 0},
        {2 * kSecond, B, -kSecond, 0},
        {2 * kSecond, L, -kSecond, 0},
        // Between keys.
        {2 * kSecond, R, kSecond / 2, 5},
        {2 * kSecond, C, 3 * kSecond / 2, 15},
        // Past the end: clamp holds the last key, repeat starts over, bounce plays backwards.
        {2 * kSecond, C, 5 * kSecond / 2, 20},
        {2 * kSecond, R, 5 * kSecond / 2, 5},
        {2 * kSecond, L, 5 * kSecond / 2, 5},
        {2 * kSecond, B, 5 * kSecond / 2, 15},
        {2 * kSecond, B, 9 * kSecond / 2, 5},
        // Between the last key and the end: loop runs back to key 0, the others hold the last key.
        {3 * kSecond, L, 5 * kSecond / 2, 10},
        {3 * kSecond, R, 5 * kSecond / 2, 20},
        {3 * kSecond, B, 5 * kSecond / 2, 20},
        // An unknown play mode past the end gives key 0.
        {2 * kSecond, 7, 5 * kSecond / 2, 0},
    };
    for (const Case& c : cases)
    {
        auto s = ramp(c.duration, c.mode);
        EXPECT_NEAR(xAt(s.get(), c.time), c.x, 1e-3) << "mode " << c.mode << " at " << c.time;
    }
}

TEST_F(qxTransformSequenceTest, KeyOffsetShiftsTheTimeAndFramesFollowIt)
{
    auto s = ramp(2 * kSecond, qxTransformSequence::CLAMP);
    s->setKeyFrameTimeOffset(10 * kSecond);
    // The offset is subtracted before the key search: 10.5 s becomes 0.5 s, halfway between x = 0
    // and x = 10.
    EXPECT_NEAR(xAt(s.get(), 10 * kSecond + kSecond / 2), 5, 1e-3);
    EXPECT_EQ(s->getFirstFrameTime(), 10 * kSecond);
    EXPECT_EQ(s->getLastFrameTime(), 12 * kSecond);
    // With no keys there is no time to add, so the first and the last frame both fall on the
    // offset itself.
    auto empty = qxMake<qxTransformSequence1_5>();
    empty->setKeyFrameTimeOffset(3);
    EXPECT_EQ(empty->getFirstFrameTime(), 3);
    EXPECT_EQ(empty->getLastFrameTime(), 3);
}

TEST_F(qxTransformSequenceTest, AKeyTimeFromAboveStartsItsIntervalFromTheHintEndsIt)
{
    auto s = ramp(2 * kSecond, qxTransformSequence::CLAMP);
    struct Case
    {
        int hint;
        int lower, upper;
        float fraction;
    };
    // Both answers mean key 1: fraction 1 of the interval from 0 to 1, and fraction 0 of the
    // interval from 1 to 2. The hint is the upper key the search starts from. From 1 the interval
    // ending at the key already fits; from 2 the interval starting at it does.
    const Case cases[] = {{1, 0, 1, 1}, {2, 1, 2, 0}};
    for (const Case& c : cases)
    {
        int hint = c.hint, lower = -1, upper = -1;
        float fraction = -1;
        s->findKeyframe(kSecond, lower, upper, fraction, hint);
        EXPECT_EQ(lower, c.lower) << "hint " << c.hint;
        EXPECT_EQ(upper, c.upper);
        EXPECT_FLOAT_EQ(fraction, c.fraction);
    }
    // A hint from somewhere else is kept inside the keys.
    int hint = 40, lower, upper;
    float fraction;
    s->findKeyframe(kSecond / 2, lower, upper, fraction, hint);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 1);
    // The hint is also an output: it comes back as the upper key found, ready for the next search.
    EXPECT_EQ(hint, 1);
    // Keys closer than 262,144 ns give fraction 0.
    s->setTimeAsLong(1, 100000);
    s->setTimeAsLong(2, 200000);
    hint = 1;
    s->findKeyframe(50000, lower, upper, fraction, hint);
    // 50,000 ns is the middle of the first interval, but at a length of 100,000 ns the lower key
    // is held instead of a fraction of 0.5.
    EXPECT_EQ(fraction, 0);
}

TEST_F(qxTransformSequenceTest, RotationsSlerpAboutTheCentreAndQuaternionQueriesAgree)
{
    auto s = qxMake<qxTransformSequence1_5>();
    s->setComponentChannels(qxTransformSequence::QUATERNION_ROTATION | qxTransformSequence::TRANSLATION);
    s->setKeyFrameCount(2);
    s->setTimeAsLong(1, kSecond);
    // The square root of 0.5 is both the sine and the cosine of 45 degrees, the half-angle that a
    // quaternion stores for a 90 degree turn.
    const float h = std::sqrt(0.5f);
    const qxQuaternionf quarter(0, 0, h, h); // 90 degrees about z
    s->setQuaternion(1, &quarter);
    const qxVec3f t(0, 0, 4);
    s->setTranslation(1, &t);
    s->setDuration(kSecond);
    s->_centerOfRotation = qxVec3f(1, 0, 0);

    qxQuaternionf q;
    qxVec3f v;
    ASSERT_TRUE(s->getQuaternionAndTranslation(q, v, kSecond / 2));
    // Key 0 was never written and holds the identity, so halfway is a 45 degree turn, whose
    // half-angle is pi/8. The translation goes from 0 to 4 and reads 2.
    EXPECT_NEAR(q.z, std::sin(M_PI / 8), 1e-4);
    EXPECT_NEAR(q.w, std::cos(M_PI / 8), 1e-4);
    EXPECT_NEAR(v.z, 2, 1e-4);
    qxQuaternionf q2;
    s->getQuaternion(q2, kSecond / 2);
    // The comparison is exact, so both queries must interpolate the rotation in the same way, not
    // merely to similar values.
    EXPECT_EQ(q, q2);

    // At the end key the point (1, 0, 0) is the centre and stays; (2, 0, 0) turns to (1, 1, 0).
    qxMatrix44f m;
    s->getMatrix(m, kSecond);
    qxVec3f p[2] = {qxVec3f(1, 0, 0), qxVec3f(2, 0, 0)};
    // The array is source and destination at once. Relative to the centre, (2, 0, 0) is (1, 0, 0);
    // the turn makes it (0, 1, 0), and adding the centre back gives (1, 1, 0), before the z
    // translation of 4.
    m.transformPoints(p, p, 2);
    EXPECT_NEAR(p[0].x, 1, 1e-5);
    EXPECT_NEAR(p[0].y, 0, 1e-5);
    EXPECT_NEAR(p[0].z, 4, 1e-5);
    EXPECT_NEAR(p[1].x, 1, 1e-5);
    EXPECT_NEAR(p[1].y, 1, 1e-5);
    EXPECT_FALSE(s->isTransformable());
}

TEST_F(qxTransformSequenceTest, EulerAndBezierChannels)
{
    auto s = qxMake<qxTransformSequence1_5>();
    s->setComponentChannels(qxTransformSequence::EULER_ROTATION | qxTransformSequence::TRANSLATION);
    EXPECT_EQ(s->getInterpolationMethod(qxTransformSequence::EULER_ROTATION), qxTransformSequence::LINEAR);
    // A channel that is not driven reports -1 instead of a method.
    EXPECT_EQ(s->getInterpolationMethod(qxTransformSequence::DRIVEN_CHANNEL(16)), -1);
    s->setKeyFrameCount(2);
    s->setTimeAsLong(1, kSecond);
    s->setDuration(kSecond);
    const qxVec3f angles(0, 0, 90);
    s->setEulerRotation(1, &angles);
    // Euler angles share the quaternion list: x, y and z hold the degrees as given and w is 0.
    // Such an entry is not a rotation quaternion and must not be used as one while the Euler
    // channel is on.
    EXPECT_EQ(*s->getQuaternion(1), qxQuaternionf(0, 0, 90, 0));

    s->setInterpolationMethod(qxTransformSequence::TRANSLATION, qxTransformSequence::BEZIER);
    ASSERT_NE(s->_interpolationDataTranslation, nullptr);
    // Two control points per key, so 2 keys need 4 entries.
    EXPECT_EQ(s->_interpolationDataTranslation->getCount(), 4);
    const qxVec3f end(3, 0, 0);
    s->setTranslation(1, &end);
    // With the keys at (0, 0, 0) and (3, 0, 0), the midpoint weights 1, 3, 3, 1 over 8 give x = (0
    // + 0 + 9 + 3) / 8 = 1.5 and y = (0 + 9 + 9 + 0) / 8 = 2.25.
    s->setInterpolationData(0, qxTransformSequence::TRANSLATION, qxVec3f(0, 3, 0), qxVec3f(3, 3, 0));
    EXPECT_FALSE(s->isTransformable());

    // Halfway: the angles linearly (45 degrees about z), the translation on the curve (1.5, 2.25).
    qxMatrix44f m;
    s->getMatrix(m, kSecond / 2);
    EXPECT_NEAR(m[0], std::cos(M_PI / 4), 1e-4);
    EXPECT_NEAR(m.getTranslation().x, 1.5f, 1e-4);
    EXPECT_NEAR(m.getTranslation().y, 2.25f, 1e-4);

    // Leaving BEZIER drops the control points, so selecting it again later does not bring these
    // back.
    s->setInterpolationMethod(qxTransformSequence::TRANSLATION, qxTransformSequence::LINEAR);
    EXPECT_EQ(s->_interpolationDataTranslation, nullptr);
    s->setInterpolationMethod(qxTransformSequence::EULER_ROTATION, qxTransformSequence::NONE);
    s->getMatrix(m, kSecond / 2);
    // Key 0 has angles of 0, so its cosine is 1; interpolating would give the 0.707 seen above.
    EXPECT_NEAR(m[0], 1, 1e-6) << "method NONE holds the lower key";
}

TEST_F(qxTransformSequenceTest, ChannelsAndKeysEdited)
{
    auto s = ramp(2 * kSecond, qxTransformSequence::CLAMP);
    EXPECT_EQ(s->_quatList, nullptr);
    EXPECT_EQ(s->_scaleList, nullptr);
    s->setComponentChannels(qxTransformSequence::TRANSLATION | qxTransformSequence::SCALE);
    EXPECT_EQ(s->getTranslationCount(), 3) << "a channel kept on keeps its keys";
    EXPECT_FLOAT_EQ(s->getTranslation(2)->x, 20);
    EXPECT_EQ(s->getScaleCount(), 3);
    // A channel switched on after the keys exist is filled to their count with rest values, which
    // for scale is 1 on each axis.
    EXPECT_EQ(*s->getScale(1), qxVec3f(1, 1, 1));

    // The new key copies the one at its index, so the times become 0, 1, 1 and 2 s. The old key 1
    // moves to index 2 with its x of 10, and the scale list grows along with the times.
    s->insertKeyFrame(1);
    ASSERT_EQ(s->getKeyFrameCount(), 4);
    EXPECT_EQ(s->getTimeAsLong(1), kSecond);
    EXPECT_EQ(s->getTimeAsLong(2), kSecond);
    EXPECT_FLOAT_EQ(s->getTranslation(2)->x, 10);
    EXPECT_EQ(s->getScaleCount(), 4);
    s->removeKeyFrame(0);
    EXPECT_EQ(s->getKeyFrameCount(), 3);
    // Removing key 0 shifts the rest down, so the key with x = 10 is now first.
    EXPECT_FLOAT_EQ(s->getTranslation(0)->x, 10);

    s->removeScaleChannel();
    EXPECT_EQ(s->getComponentChannels(), qxTransformSequence::TRANSLATION);
    EXPECT_EQ(s->getScaleCount(), 0);
    s->removeTranslationChannel();
    EXPECT_EQ(s->getTranslationCount(), 0);
    s->addTranslationChannel();
    // The channel returns sized to the 3 remaining keys, although its list had been emptied.
    EXPECT_EQ(s->getTranslationCount(), 3);
    EXPECT_EQ(s->getInterpolationMethod(qxTransformSequence::TRANSLATION), qxTransformSequence::LINEAR);
    EXPECT_EQ(s->getTranslation(5), nullptr);
}

TEST_F(qxTransformSequenceTest, ValidateFlipsOnlyAlmostOppositeNeighbours)
{
    auto s = qxMake<qxTransformSequence1_5>();
    s->setKeyFrameCount(3);
    // The two products lie on either side of the limit for flipping. A quaternion and its negative
    // describe the same rotation, so a flip alters the path between keys but not the pose at a
    // key.
    const float w1 = -0.999995f, w2 = -0.9f;
    // Rotations about x by half-angle phi: (sin phi, 0, 0, cos phi). Key 1 is almost opposite key 0;
    // key 2 lies at a dot product of -0.9 from key 1 once key 1 is flipped.
    const double phi1 = std::acos((double)w1);
    // For turns about one axis, the dot product is the cosine of the difference in half-angle.
    // Flipping key 1 adds pi to phi1, so adding acos(-0.9) on top places key 2 at -0.9 from the
    // flipped key.
    const double phi2 = phi1 + M_PI + std::acos((double)w2);
    const qxQuaternionf k1((float)std::sin(phi1), 0, 0, (float)std::cos(phi1));
    const qxQuaternionf k2((float)std::sin(phi2), 0, 0, (float)std::cos(phi2));
    s->setQuaternion(1, &k1);
    s->setQuaternion(2, &k2);
    // Key 0 is the identity, so this product is simply the w of key 1. It is asserted first
    // because the rest means nothing if rounding to float had moved the key across the limit.
    ASSERT_NEAR(s->getQuaternion(0)->dot(*s->getQuaternion(1)), w1, 1e-6);
    s->validateKeyframes();
    EXPECT_NEAR(s->getQuaternion(1)->w, -w1, 1e-6) << "-0.999995 flips";
    // Neighbours are compared in order, key 1 already flipped. Against the unflipped key 1 this
    // product would have been +0.9.
    ASSERT_NEAR(s->getQuaternion(1)->dot(*s->getQuaternion(2)), w2, 1e-4);
    EXPECT_EQ(*s->getQuaternion(2), k2) << "-0.9 stays";
}

TEST_F(qxTransformSequenceTest, KeyMatricesDecomposeAndTransform)
{
    auto s = qxMake<qxTransformSequence1_5>();
    s->setKeyFrameCount(1);
    qxMatrix44f mirror;
    // The product of the scales is -24, a mirroring that no rotation can express. Negating all
    // three scales leaves a half turn about x, which turns -3 and -4 back into 3 and 4, so the
    // recomposed matrix equals the original.
    mirror.makeScale(-2, 3, 4);
    mirror.setTranslation(1, 2, 3);
    s->setMatrix(0, &mirror);
    EXPECT_EQ(*s->getScale(0), qxVec3f(-2, -3, -4)) << "a mirroring matrix negates all three scales";
    EXPECT_EQ(*s->getTranslation(0), qxVec3f(1, 2, 3));
    qxMatrix44f back;
    // This overload takes a key index and a pointer; the one used for playback takes a reference
    // and a time.
    s->getMatrix(0, &back);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(back[k], mirror[k], 1e-5) << k;

    qxMatrix44f shift;
    shift.setTranslation(10, 0, 0);
    const qxVec3f one(1, 1, 1);
    s->setScale(0, &one);
    s->_centerOfRotation = qxVec3f(5, 5, 5);
    s->transform(shift);
    // The centre is folded into the key translations and then cleared; if it stayed, it would be
    // applied a second time.
    EXPECT_EQ(s->_centerOfRotation, qxVec3f(0, 0, 0));
    // The key's x of 1 plus the shift of 10. Folding in the centre adds nothing along x, because
    // the rotation left in the key is about the x axis.
    EXPECT_NEAR(s->getTranslation(0)->x, 11, 1e-5);
    EXPECT_TRUE(s->isTransformable());
}

TEST_F(qxTransformSequenceTest, TooFewKeysOrNoDurationNeverDivide)
{
    const int modes[] = {qxTransformSequence::REPEAT, qxTransformSequence::CLAMP, qxTransformSequence::BOUNCE,
                         qxTransformSequence::LOOP};
    for (int mode : modes)
    {
        auto empty = qxMake<qxTransformSequence1_5>();
        empty->_playMode = mode;
        qxMatrix44f m;
        EXPECT_TRUE(empty->getMatrix(m, 5 * kSecond));
        EXPECT_EQ(m, qxMatrix44f()) << "no keys: the identity";
        qxQuaternionf q;
        // A start value other than 0 shows that the call overwrites v even without keys.
        qxVec3f v(9, 9, 9);
        EXPECT_TRUE(empty->getQuaternionAndTranslation(q, v, kSecond));
        EXPECT_EQ(v, qxVec3f(0, 0, 0));

        auto one = ramp(0, mode);
        one->setKeyFrameCount(1);
        EXPECT_NEAR(xAt(one.get(), 5 * kSecond), 0, 1e-6) << "one key, mode " << mode;

        auto still = ramp(0, mode);
        EXPECT_NEAR(xAt(still.get(), 0), 0, 1e-6);
        // Both times lie past the end of a cycle of length 0. CLAMP holds the last key, x = 20;
        // the other modes would have to divide by the duration and settle on key 0.
        for (long long t : {kSecond, 5 * kSecond})
            EXPECT_NEAR(xAt(still.get(), t), mode == qxTransformSequence::CLAMP ? 20.0f : 0.0f, 1e-6)
                << "zero duration, mode " << mode << " at " << t;

        auto uniform = ramp(2 * kSecond, mode);
        uniform->setComponentChannels(qxTransformSequence::QUATERNION_ROTATION);
        uniform->setUniformTimeState(true);
        // Together with the uniform state, a time of 0 leaves no spacing between keys, so the key
        // index cannot be found by dividing the time by it.
        uniform->setTimeAsLong(0, 0);
        EXPECT_TRUE(uniform->getMatrix(m, kSecond)) << "uniform spacing of 0";
    }
}

TEST_F(qxTransformSequenceTest, ListsShorterThanTheTimesReadAsRestValues)
{
    auto s = ramp(2 * kSecond, qxTransformSequence::CLAMP);
    s->setComponentChannels(qxTransformSequence::TRANSLATION | qxTransformSequence::QUATERNION_ROTATION |
                            qxTransformSequence::SCALE);
    // The lists are cut directly, behind the setters, so they no longer match the 3 key times. At
    // 1.5 s keys 1 and 2 are needed and missing in each list; zero translation, no rotation and a
    // scale of 1 together make the identity.
    s->_xlateList->resizeAndSetCount(1, sizeof(qxVec3f));
    s->_quatList->resizeAndSetCount(0, sizeof(qxQuaternionf));
    s->_scaleList->resizeAndSetCount(0, sizeof(qxVec3f));
    qxMatrix44f m;
    s->getMatrix(m, 3 * kSecond / 2);
    EXPECT_EQ(m, qxMatrix44f());
    s->setInterpolationMethod(qxTransformSequence::TRANSLATION, qxTransformSequence::BEZIER);
    // One control point remains where 3 keys call for 6. The calls that follow have no expected
    // value; they only have to cope with the short lists.
    s->_interpolationDataTranslation->resizeAndSetCount(1, sizeof(qxVec3f));
    s->getMatrix(m, kSecond / 2);
    s->insertKeyFrame(1);
    s->transform(qxMatrix44f());
    int hint = 1, lower, upper;
    float fraction;
    // After the insertion there are 4 keys, and this makes their times 0, 1, -5 and 2. No
    // particular interval is expected for unsorted times, only indices that stay inside the lists.
    s->_timeListLong->get(2) = -5; // out of order
    s->findKeyframe(kSecond / 2, lower, upper, fraction, hint);
    EXPECT_GE(lower, 0);
    EXPECT_LT(upper, s->getKeyFrameCount());
}

TEST_F(qxTransformSequenceTest, OlderSequenceBecomesNanoseconds)
{
    // Asking for the older class yields an instance of the newer one, which is why the cast below
    // can be used without a null check.
    auto s = qxMake<qxTransformSequence>();
    ASSERT_NE(s.get(), nullptr);
    EXPECT_TRUE(s->isOfExactType(qxTransformSequence1_5::getClassMeta()));
    auto* current = qxTransformSequence1_5::dynamicCast(s.get());
    EXPECT_EQ(current->_timeList, nullptr) << "seconds only come from older files";
    ASSERT_NE(current->_timeListLong, nullptr);
    EXPECT_EQ(current->_drivenChannels, 11);
    EXPECT_EQ(current->_interpolationMethod[1], qxTransformSequence::SLERP);
    EXPECT_EQ(current->_animationDuration, -1);
    EXPECT_EQ(current->_lastTime, 1);
}

// Shared by the freshly written file and the stored one, so both must hold the same keys. A failed
// assertion here leaves only this function.
void checkOlderSequence(Core::qxQXBFile* in)
{
    auto* back = qxTransformSequence1_5::dynamicCast(in->findObjectRefByEntryName("sequence"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getKeyFrameCount(), 2);
    EXPECT_EQ(back->getTimeAsLong(0), 500000000);
    EXPECT_EQ(back->getTimeAsLong(1), 1250000000);
    EXPECT_EQ(back->getKeyFrameTimeOffset(), 2000000000);
    EXPECT_EQ(back->_interpolationMethod[0], qxTransformSequence::LINEAR);
    EXPECT_EQ(back->_interpolationMethod[1], qxTransformSequence::SLERP);
    // The keys are at 0.5 s and 1.25 s, so the span is 0.75 s; the offset of 2 s has no part in
    // it.
    EXPECT_EQ(back->_animationDuration, 750000000) << "a missing duration is the span of the keys";
    // Once converted, the list in seconds may be gone or merely empty; both are accepted.
    EXPECT_EQ(back->_timeList ? back->_timeList->getCount() : 0, 0);
}

// Writes a sequence under the older class with times in seconds, reads it back.
TEST_F(qxTransformSequenceTest, OlderStoredSequenceReadsBackInNanoseconds)
{
    Core::qxQXBFile::dazRegister();
    qxDazRegisterForQXBFiles();
    auto s = qxMake<qxTransformSequence1_5>();
    auto seconds = qxMake<Core::qxDoubleList>();
    seconds->append(0.5);
    seconds->append(1.25);
    Utils::qxSetReference(s.get(), qxTransformSequence1_5::k_timeList, seconds.get());
    s->_startTime = 2.0;
    // Each channel gets two entries by hand to match the two times in seconds.
    s->_quatList->append(qxQuaternionf());
    s->_quatList->append(qxQuaternionf());
    s->_xlateList->append(qxVec3f(0, 0, 0));
    s->_xlateList->append(qxVec3f(1, 0, 0));
    s->_scaleList->append(qxVec3f(1, 1, 1));
    s->_scaleList->append(qxVec3f(1, 1, 1));
    s->_interpolationMethod[0] = s->_interpolationMethod[1] = s->_interpolationMethod[2] = 0;

    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::string path = ::testing::TempDir() + "kv_oldseq_" + std::to_string(getpid()) + ".qxb";
    auto* meta = qxTransformSequence1_5::getClassMeta();
    auto proxy = meta->_writeProxy;
    // With this proxy the object is written under the older class, although it is an instance of
    // the newer one.
    meta->_writeProxy = &qxTransformSequence::getClassMetaSafe;
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(s.get(), "sequence", 0);
    const int written = out->writeFile(path.c_str());
    // The proxy belongs to the class and not to this object, so it is put back before the
    // assertion, which would leave the function on failure. Otherwise later writes of this class
    // would still go out as the older one.
    meta->_writeProxy = proxy;
    ASSERT_GT(written, 0);
    // Only when the variable is set is the file also copied to the path it names, replacing what
    // is there. This copy_file overload throws if it fails.
    if (const char* keep = std::getenv("KV_WRITE_OLD_FIXTURE"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);

    for (const std::string& file : {path, std::string(KV_TEST_DATA) + "/engine/qxb_sequence_seconds.qxb"})
    {
        auto in = qxMake<Core::qxQXBFile>();
        ASSERT_GT(in->readFile(file.c_str()), 0) << file;
        checkOlderSequence(in.get());
    }
    std::remove(path.c_str());
}

void writeSequences(const std::string& path)
{
    auto s = qxMake<qxTransformSequence1_5>();
    s->setComponentChannels(qxTransformSequence::TRANSLATION | qxTransformSequence::QUATERNION_ROTATION);
    s->setKeyFrameCount(3);
    for (int i = 0; i < 3; ++i)
    {
        s->setTimeAsLong(i, i * kSecond);
        const qxVec3f v(10.0f * i, 1, 2);
        s->setTranslation(i, &v);
    }
    s->setInterpolationMethod(qxTransformSequence::TRANSLATION, qxTransformSequence::BEZIER);
    // The points of key 1 go to entries 2 and 3 of the list, which is why the reader looks for 18
    // at index 3.
    s->setInterpolationData(1, qxTransformSequence::TRANSLATION, qxVec3f(12, 0, 0), qxVec3f(18, 0, 0));
    s->setDuration(3 * kSecond);
    // A negative offset makes the keys play from -1 s to 1 s and checks that the sign survives the
    // file.
    s->setKeyFrameTimeOffset(-kSecond);
    s->_playMode = qxTransformSequence::LOOP;
    s->_centerOfRotation = qxVec3f(0, 1, 0);
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(s.get(), "sequence", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

void checkSequences(Core::qxQXBFile* in)
{
    auto* s = qxTransformSequence1_5::dynamicCast(in->findObjectRefByEntryName("sequence"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getComponentChannels(),
              qxTransformSequence::TRANSLATION | qxTransformSequence::QUATERNION_ROTATION);
    ASSERT_EQ(s->getKeyFrameCount(), 3);
    EXPECT_EQ(s->getTimeAsLong(2), 2 * kSecond);
    EXPECT_EQ(*s->getTranslation(2), qxVec3f(20, 1, 2));
    // The scale channel was not switched on when writing, so no rest values may appear for it on
    // reading.
    EXPECT_EQ(s->getScaleCount(), 0);
    EXPECT_EQ(s->getInterpolationMethod(qxTransformSequence::TRANSLATION), qxTransformSequence::BEZIER);
    ASSERT_NE(s->_interpolationDataTranslation, nullptr);
    EXPECT_EQ(s->_interpolationDataTranslation->get(3), qxVec3f(18, 0, 0));
    EXPECT_EQ(s->getDuration(), (unsigned long long)(3 * kSecond));
    EXPECT_EQ(s->getKeyFrameTimeOffset(), -kSecond);
    EXPECT_EQ(s->_playMode, qxTransformSequence::LOOP);
    EXPECT_EQ(s->_centerOfRotation, qxVec3f(0, 1, 0));
    EXPECT_EQ(s->_timeList, nullptr);
    // Halfway between keys 1 and 2 on the curve (10, 12, 18, 20): 15.
    qxQuaternionf q;
    qxVec3f v;
    // The offset of -1 s turns 0.5 s into 1.5 s, the middle of keys 1 and 2. The curve there is
    // (10 + 3 * 12 + 3 * 18 + 20) / 8 = 15.
    s->getQuaternionAndTranslation(q, v, kSecond / 2);
    EXPECT_NEAR(v.x, 15, 1e-3);
}

// Older files keep seconds as doubles: times past the 64-bit nanosecond range saturate, NaN reads
// as 0, instead of converting out of range.
TEST_F(qxTransformSequenceTest, OlderSecondsOutsideTheNanosecondRangeSaturate)
{
    auto s = qxMake<qxTransformSequence1_5>();
    s->_startTime = 1e261;
    auto seconds = qxMake<Core::qxDoubleList>();
    // Scaled to nanoseconds, -1e300 leaves even the range of a double and becomes minus infinity,
    // while the start time of 1e261 stays finite but far above 64 bits. Converting either to an
    // integer without a range check is undefined in C++, and so is converting NaN.
    for (double t : {-1e300, 0.5, std::nan("")})
        seconds->append(t);
    Utils::qxSetReference(s.get(), qxTransformSequence::k_timeList, seconds.get());
    // Passing the older class's meta object runs the conversion directly, with no file involved.
    s->makeConcrete(qxTransformSequence::getClassMeta());
    EXPECT_EQ(s->getKeyFrameTimeOffset(), std::numeric_limits<long long>::max());
    ASSERT_NE(s->_timeListLong, nullptr);
    // Entries out of range are replaced, not dropped, so each time keeps the index of its key.
    ASSERT_EQ(s->_timeListLong->getCount(), 3);
    EXPECT_EQ(s->_timeListLong->get(0), std::numeric_limits<long long>::min());
    EXPECT_EQ(s->_timeListLong->get(1), 500000000LL);
    EXPECT_EQ(s->_timeListLong->get(2), 0);
}

TEST_F(qxTransformSequenceTest, SceneFileRoundTripAndStoredFixture)
{
    // The writer, the checker and the stored file go to one helper, so values changed in
    // writeSequences must change in checkSequences too, and the stored file has to agree with
    // them.
    qxCheckSceneFile("sequences", &writeSequences, &checkSequences, "engine/qxb_sequences.qxb");
}
} // namespace
