// Morph sequences: weights by play mode and interpolation, at and around keys, before the offset and
// past the duration; coefficients with their own keys; key editing that keeps the weights; times in
// 2^18-ns units; sequences without keys or duration.
#include "engine/sg/qxMorphSequence.h"

#include <climits>
#include <vector>

#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
class qxMorphSequenceTest : public qxSgEngineTest
{
};

// One unit of the stored times.
constexpr long long kUnit = 1LL << 18;

// Keys at 0, 4 and 8 units valued 0.25, 1 and 3; a cycle of 10 units.
qxSmartPointer<qxMorphSequence> makeSequence(int mode, int method = qxMorphSequence::LINEAR)
{
    // Starts from the defaults, so mode and method are set before anything is played, and the key
    // count before the times and values that need the keys.
    auto sequence = qxMake<qxMorphSequence>();
    sequence->_playMode = mode;
    sequence->_interpolationMethod = method;
    sequence->setCoefficientCount(1);
    sequence->setKeyFrameCount(3);
    for (int k = 0; k < 3; ++k)
        sequence->setTimeAsLong(k, 4 * k * kUnit);
    const float values[] = {0.25f, 1, 3};
    // This form reads one value per key from the array, so the array has to hold as many values as
    // there are keys, here three.
    sequence->setKeyCoefficient(0, values);
    // The key at 8 units had set the duration to 8. Ten leaves two units after the last key, where
    // REPEAT holds the last value and LOOP blends back to key 0.
    sequence->setDuration(10 * kUnit);
    return sequence;
}

// The fill of -7 is a value that no key uses or blends to here, so an entry still holding it was
// not written by the sequence.
qxSmartPointer<Core::qxFloatList> weights(int n, float fill = -7)
{
    auto out = qxMake<Core::qxFloatList>();
    out->resizeAndSetCount(n, (int)sizeof(float));
    out->setAll(fill);
    return out;
}

// Plays all coefficients but returns the weight of coefficient 0 alone. The sequence must have at
// least one coefficient.
float weightAt(qxMorphSequence* sequence, long long time)
{
    auto out = weights(sequence->getCoefficientCount());
    sequence->update(out.get(), time);
    return out->get(0);
}

TEST_F(qxMorphSequenceTest, PlayModesAndInterpolation)
{
    // One row asks a fresh sequence for the weight at one time; the text is printed when the
    // answer differs.
    struct Case
    {
        int mode;
        int method;
        long long time;
        float expected;
        const char* what;
    };
    const long long u = kUnit;
    // LOOP at 9 units is halfway from key 2 at 8 to key 0 at 10: (3 + 0.25) / 2 = 1.625. BOUNCE at
    // 12 plays 20 - 12 = 8 units, key 2. BOUNCEONCE at 19 plays unit 1: 0.25 + 0.75 / 4 = 0.4375.
    // Times are cut to whole units first, so 4 * u + u - 1 still counts as 4.
    const Case cases[] = {
        {qxMorphSequence::REPEAT, qxMorphSequence::LINEAR, 2 * u, 0.625f, "halfway to key 1"},
        {qxMorphSequence::REPEAT, qxMorphSequence::LINEAR, 6 * u, 2, "halfway to key 2"},
        {qxMorphSequence::REPEAT, qxMorphSequence::LINEAR, 9 * u, 3, "after the last key: held"},
        {qxMorphSequence::REPEAT, qxMorphSequence::LINEAR, 10 * u, 0.25f, "the cycle starts again"},
        {qxMorphSequence::REPEAT, qxMorphSequence::LINEAR, 12 * u, 0.625f, "second cycle"},
        {qxMorphSequence::REPEAT, qxMorphSequence::LINEAR, 0, 0.25f, "at the offset: first value"},
        {qxMorphSequence::REPEAT, qxMorphSequence::LINEAR, -5 * u, 0.25f, "before the offset"},
        {qxMorphSequence::LOOP, qxMorphSequence::LINEAR, 9 * u, 1.625f, "last key blends into key 0"},
        {qxMorphSequence::LOOP, qxMorphSequence::LINEAR, 12 * u, 0.625f, "second cycle"},
        {qxMorphSequence::CLAMP, qxMorphSequence::LINEAR, 10 * u, 3, "the end instant is the end"},
        {qxMorphSequence::CLAMP, qxMorphSequence::LINEAR, 11 * u, 3, "past the end: last value"},
        {qxMorphSequence::CLAMP, qxMorphSequence::LINEAR, 500 * u, 3, "long past the end"},
        {qxMorphSequence::BOUNCE, qxMorphSequence::LINEAR, 12 * u, 3, "backwards from the end"},
        {qxMorphSequence::BOUNCE, qxMorphSequence::LINEAR, 16 * u, 1, "back at key 1"},
        {qxMorphSequence::BOUNCE, qxMorphSequence::LINEAR, 22 * u, 0.625f, "forwards again"},
        {qxMorphSequence::BOUNCEONCE, qxMorphSequence::LINEAR, 16 * u, 1, "back at key 1"},
        {qxMorphSequence::BOUNCEONCE, qxMorphSequence::LINEAR, 19 * u, 0.4375f, "nearly back"},
        {qxMorphSequence::BOUNCEONCE, qxMorphSequence::LINEAR, 20 * u, 0.25f, "twice the duration: first"},
        {qxMorphSequence::BOUNCEONCE, qxMorphSequence::LINEAR, 31 * u, 0.25f, "and held"},
        {qxMorphSequence::REPEAT, qxMorphSequence::NONE, 2 * u, 0.25f, "steps hold the lower key"},
        {qxMorphSequence::REPEAT, qxMorphSequence::NONE, 4 * u, 0.25f, "at key 1's time: still key 0"},
        {qxMorphSequence::REPEAT, qxMorphSequence::NONE, 4 * u + u - 1, 0.25f, "within the same unit"},
        {qxMorphSequence::REPEAT, qxMorphSequence::NONE, 5 * u, 1, "just after key 1"},
        {qxMorphSequence::REPEAT, qxMorphSequence::BEZIER, 2 * u, 0.4375f, "cubic of 0.25, 1.25, -0.5, 1"},
        {qxMorphSequence::REPEAT, qxMorphSequence::BEZIER, 4 * u, 1, "at key 1: its value"},
    };
    for (const Case& c : cases)
    {
        auto sequence = makeSequence(c.mode, c.method);
        // The two inner control values of the curve from key 0 to key 1. Halfway it gives (0.25 +
        // 3 * 1.25 - 3 * 0.5 + 1) / 8 = 0.4375.
        if (c.method == qxMorphSequence::BEZIER)
            sequence->setInterpolationData(0, 0, 1.25f, -0.5f);
        EXPECT_FLOAT_EQ(weightAt(sequence.get(), c.time), c.expected)
            << "mode " << c.mode << " method " << c.method << " at " << c.time / u << " units: " << c.what;
    }
}

TEST_F(qxMorphSequenceTest, OffsetsOwnKeysAndShortOutputs)
{
    auto sequence = makeSequence(qxMorphSequence::REPEAT);
    sequence->_keyFrameTimeOffset = 3 * kUnit;
    EXPECT_FLOAT_EQ(weightAt(sequence.get(), 3 * kUnit), 0.25f) << "at the offset";
    EXPECT_FLOAT_EQ(weightAt(sequence.get(), 5 * kUnit), 0.625f) << "2 units into the sequence";
    // Subtracting the offset from LLONG_MIN would overflow, so the time has to be compared with
    // the offset before any difference is taken.
    EXPECT_FLOAT_EQ(weightAt(sequence.get(), LLONG_MIN), 0.25f) << "no overflow before the offset";
    sequence->_keyFrameTimeOffset = 0;

    // Coefficient 1 has its own two keys at 0 and 2 units; coefficient 2 has no values.
    sequence->setCoefficientCount(3);
    EXPECT_EQ(sequence->getCoefficient(1)->_dataList->getCount(), 3) << "new coefficients follow the master";
    sequence->setKeyFrameCount(1, 2);
    // With three arguments the first is the coefficient and the second its key, so the master
    // times stay as they are.
    sequence->setTimeAsLong(1, 1, 2 * kUnit);
    const float own[] = {10, 20};
    sequence->setKeyCoefficient(1, own);
    // Emptied through the count, which leaves coefficient 2 in place but with nothing to read.
    sequence->getCoefficient(2)->_dataList->_count = 0;
    EXPECT_EQ(sequence->getDuration(), 10 * kUnit) << "own keys leave the duration";
    EXPECT_EQ(sequence->getKeyFrameCount(1), 2);
    // A count of 0 means that the coefficient has no keys of its own and follows the master keys.
    EXPECT_EQ(sequence->getKeyFrameCount(0), 0);
    auto out = weights(3);
    sequence->update(out.get(), 1 * kUnit);
    // One unit is a quarter of the way to master key 1, 0.25 + 0.75 / 4, but halfway between the
    // own keys of coefficient 1, which gives (10 + 20) / 2.
    EXPECT_FLOAT_EQ(out->get(0), 0.4375f);
    EXPECT_FLOAT_EQ(out->get(1), 15);
    EXPECT_FLOAT_EQ(out->get(2), -7) << "no values: untouched";
    sequence->update(out.get(), 6 * kUnit);
    EXPECT_FLOAT_EQ(out->get(1), 20) << "past its own last key";
    sequence->update(out.get(), 10 * kUnit);
    // At 10 units the cycle starts again at 0. Its own last key at 2 units does not shorten that
    // cycle.
    EXPECT_FLOAT_EQ(out->get(1), 10) << "its own keys run on the sequence's cycle";

    // Back to the master keys only when the counts agree.
    sequence->useMasterKeyFrames(1);
    EXPECT_EQ(sequence->getKeyFrameCount(1), 2);
    sequence->setKeyFrameCount(1, 3);
    sequence->useMasterKeyFrames(1);
    EXPECT_EQ(sequence->getKeyFrameCount(1), 0);
    EXPECT_EQ(sequence->getCoefficient(1)->_timeList->getCount(), 0);

    // An output shorter than the coefficients is written only as far as it reaches.
    auto one = weights(1);
    sequence->update(one.get(), 2 * kUnit);
    EXPECT_FLOAT_EQ(one->get(0), 0.625f);
    // Clamping writes the values of the last key, here 3.
    sequence->clampAll(one.get(), 1);
    EXPECT_FLOAT_EQ(one->get(0), 3);
}

TEST_F(qxMorphSequenceTest, InsertedKeysKeepTheWeightsUntilEdited)
{
    for (int method : {qxMorphSequence::LINEAR, qxMorphSequence::BEZIER})
    {
        auto sequence = makeSequence(qxMorphSequence::REPEAT, method);
        sequence->setInterpolationData(0, 0, 1.25f, -0.5f);
        sequence->setInterpolationData(0, 1, 2, 2.5f);
        // Samples each unit of the cycle, both ends included, as the reference for the edits
        // below.
        std::vector<float> before;
        for (int t = 0; t <= 10; ++t)
            before.push_back(weightAt(sequence.get(), t * kUnit));
        // Inserting doubles key 1, giving times 0, 4, 4 and 8. The new stretch has no length, so
        // no weight changes, and dividing by its length must be avoided.
        sequence->insertKeyFrame(1);
        EXPECT_EQ(sequence->_keyCount, 4);
        EXPECT_EQ(sequence->getTimeAsLong(2), 4 * kUnit);
        for (int t = 0; t <= 10; ++t)
            EXPECT_FLOAT_EQ(weightAt(sequence.get(), t * kUnit), before[t]) << method << " at " << t;
        sequence->setKeyCoefficient(0, 2, 5);
        // Six units are halfway from the new key, now 5, to the last, 3: (5 + 3) / 2 = 4. The
        // curve gives (5 + 3 * 2 + 3 * 2.5 + 3) / 8 = 2.6875, so the new key also took over the
        // inner values 2 and 2.5.
        EXPECT_FLOAT_EQ(weightAt(sequence.get(), 6 * kUnit), method == qxMorphSequence::LINEAR ? 4 : 2.6875f);
        sequence->removeKeyFrame(2);
        EXPECT_EQ(sequence->_keyCount, 3);
        for (int t = 0; t <= 10; ++t)
            EXPECT_FLOAT_EQ(weightAt(sequence.get(), t * kUnit), before[t]) << method << " at " << t;
        // Out of range: nothing changes.
        sequence->insertKeyFrame(3);
        sequence->removeKeyFrame(-1);
        EXPECT_EQ(sequence->_keyCount, 3);
    }

    // The same on a coefficient's own keys.
    auto sequence = makeSequence(qxMorphSequence::REPEAT);
    sequence->setKeyFrameCount(0, 2);
    sequence->setTimeAsLong(0, 1, 4 * kUnit);
    const float own[] = {0, 2};
    sequence->setKeyCoefficient(0, own);
    // First the coefficient, then the key to double. Its times become 0, 0 and 4 units, and 2
    // units still lie halfway between the values 0 and 2.
    sequence->insertKeyFrame(0, 0);
    EXPECT_EQ(sequence->getKeyFrameCount(0), 3);
    EXPECT_FLOAT_EQ(weightAt(sequence.get(), 2 * kUnit), 1);
    sequence->removeKeyFrame(0, 0);
    EXPECT_EQ(sequence->getKeyFrameCount(0), 2);
    EXPECT_FLOAT_EQ(weightAt(sequence.get(), 2 * kUnit), 1);
    EXPECT_EQ(sequence->_keyCount, 3) << "the master keys stay";
}

TEST_F(qxMorphSequenceTest, TimesInUnitsOf2To18Nanoseconds)
{
    auto sequence = makeSequence(qxMorphSequence::REPEAT);
    // 1000000000 / 262144 is 3814.7; the fraction is dropped, so the time read back is earlier by
    // less than one unit.
    sequence->setTimeAsLong(2, 1000000000LL);
    EXPECT_EQ(sequence->_timeList->get(2), 3814u);
    EXPECT_EQ(sequence->getTimeAsLong(2), 999817216LL);
    EXPECT_EQ(sequence->getDuration(), 999817216LL) << "a later key lengthens the duration";
    sequence->setTimeAsLong(2, 5 * kUnit);
    EXPECT_EQ(sequence->getDuration(), 999817216LL) << "an earlier one does not shorten it";
    // One and a half units are cut to one, not rounded up.
    sequence->setDuration(kUnit + kUnit / 2);
    EXPECT_EQ(sequence->_animationDuration, 1u);
    EXPECT_EQ(sequence->getDuration(), kUnit);
    // The shifted time is -1, whose low 32 bits are all ones.
    sequence->setDuration(-kUnit);
    EXPECT_EQ(sequence->_animationDuration, 0xFFFFFFFFu) << "the low 32 bits of the shifted time";
}

// Sequences without keys or without a duration answer key 0 rather than dividing by zero.
TEST_F(qxMorphSequenceTest, NoKeysOrNoDuration)
{
    for (int mode : {qxMorphSequence::REPEAT, qxMorphSequence::LOOP, qxMorphSequence::BOUNCE,
                     qxMorphSequence::BOUNCEONCE, qxMorphSequence::CLAMP})
    {
        auto sequence = makeSequence(mode);
        sequence->setDuration(0);
        // Seven units are past an end at 0, so CLAMP gives the last value. The other modes would
        // need a remainder by the duration, and answer key 0.
        const float expected = mode == qxMorphSequence::CLAMP ? 3 : 0.25f;
        EXPECT_FLOAT_EQ(weightAt(sequence.get(), 7 * kUnit), expected) << mode;

        auto keyless = qxMake<qxMorphSequence>();
        keyless->_playMode = mode;
        keyless->setCoefficientCount(1);
        // The value goes straight into the list, since without keys there is no key to set it for.
        // It still serves as the value of key 0.
        keyless->getCoefficient(0)->_dataList->append(0.5f);
        // -1 marks a sequence whose key count was not yet set, so code that loops or indexes by
        // the count has to allow for a negative one.
        EXPECT_EQ(keyless->_keyCount, -1);
        EXPECT_FLOAT_EQ(weightAt(keyless.get(), 7 * kUnit), 0.5f) << mode;
        auto empty = qxMake<qxMorphSequence>();
        auto out = weights(2);
        // Without coefficients the update has nothing to write, and the output keeps its fill.
        empty->update(out.get(), 7 * kUnit);
        EXPECT_FLOAT_EQ(out->get(0), -7);
    }
}

} // namespace
