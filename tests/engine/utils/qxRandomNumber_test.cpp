/*
 * Compares the Mersenne Twister generator with known draws and checks how its state is seeded,
 * copied, reset and created through the abstract base class. The state consists of the word array
 * _mt and the index _mti of the next word to hand out; at 624 the block is used up and the next
 * draw generates a new one. Because the sequence follows from these fields alone, tests compare
 * generators by drawing from them. Drawing advances a generator, so the order of calls matters
 * throughout.
 */
#include "engine/utils/qxRandomNumber.h"

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxSmartPointer.h"
#include "tests/engine/utils/qxUtilsTest_helpers.h"

#include <vector>

using namespace Qon;
using namespace Qon::Utils;

namespace
{
class qxRandomNumberTest : public qxUtilsEngineTest
{
};

// The generator is not seeded here; it comes ready with the default seed 5150, on which several
// tests rely.
qxSmartPointer<qxMersenneTwisterRandomNumber> makeGenerator()
{
    qxSmartPointer<qxMersenneTwisterRandomNumber> generator;
    generator.adopt(qxMersenneTwisterRandomNumber::_instantiateFromPool(nullptr));
    return generator;
}

// Successive calls on one generator return consecutive stretches of its sequence, not the same
// numbers again.
std::vector<unsigned int> draw(qxRandomNumber* generator, int n)
{
    std::vector<unsigned int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(generator->getNumber());
    return out;
}
} // namespace

// Draws 0, 1, 2, 623, 624 and 625 after seeding, worked out apart from this code (a separate
// script of the published 1998 seeding and generation).
TEST_F(qxRandomNumberTest, FollowsTheLinearCongruentialSeeding)
{
    struct Case
    {
        unsigned int seed;
        unsigned int expected[6];
    };
    const Case cases[] = {
        {5150, {3451403731u, 3506832599u, 4045271892u, 466233344u, 2947825698u, 2973153647u}},
        {4357, {2867219139u, 1585203162u, 3113124129u, 589403970u, 1044672925u, 1965277612u}},
    };
    auto generator = makeGenerator();
    ASSERT_FALSE(generator.isNull());
    for (const Case& c : cases)
    {
        generator->seed(c.seed);
        // By hand: 69069 * seed + 1 gives the low half of the first word; seed < 65536 leaves the high
        // half 0. 69069 * 5150 + 1 = 355705351 = 0x1533'4C07.
        if (c.seed == 5150)
        {
            EXPECT_EQ(generator->_mt[0], 0x1533u);
        }
        // Seeding fills the words but marks them as used up, so the first draw has to run the
        // generation step before it returns anything.
        EXPECT_EQ(generator->_mti, 624);
        // A block yields 624 draws. Going to 626 takes in the last word of the first block, draw
        // 623, and the first two of the second.
        std::vector<unsigned int> all = draw(generator, 626);
        const int at[] = {0, 1, 2, 623, 624, 625};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(all[at[k]], c.expected[k]) << "seed " << c.seed << " draw " << at[k];
    }
}

TEST_F(qxRandomNumberTest, NewGeneratorsStartFromSeed5150AndSeedingRestarts)
{
    auto generator = makeGenerator();
    std::vector<unsigned int> first = draw(generator, 10);
    EXPECT_EQ(first[0], 3451403731u);
    // With the 10 before, 710 draws have been made and the state array has been regenerated.
    // Seeding must therefore rebuild the words as well as the index.
    draw(generator, 700);
    generator->seed(5150);
    EXPECT_EQ(draw(generator, 10), first);
    // This generator has made 10 draws since seeding, so its next is the eleventh, index 10 of a
    // fresh sequence. The non-virtual call must continue the same sequence as getNumber.
    EXPECT_EQ(generator->getNumberNonVirtual(), draw(makeGenerator(), 11)[10]);
}

TEST_F(qxRandomNumberTest, TheAbstractClassCreatesTheMersenneTwister)
{
    Core::qxMetaObject* meta = qxRandomNumber::getClassTypeSafe();
    ASSERT_NE(meta, nullptr);
    // The class is marked abstract, yet createInstance on its meta object still succeeds by
    // delivering the concrete generator.
    EXPECT_TRUE(meta->_abstractState);
    qxSmartPointer<Core::qxObject> created;
    created.adopt(meta->createInstance());
    ASSERT_FALSE(created.isNull());
    EXPECT_TRUE(created->isOfExactType(qxMersenneTwisterRandomNumber::getClassMeta()));
    // The instance is usable at once: its first draw is the first one of seed 5150.
    EXPECT_EQ(static_cast<qxRandomNumber*>(created.get())->getNumber(), 3451403731u);

    qxSmartPointer<qxRandomNumber> viaFactory;
    viaFactory.adopt(qxRandomNumber::_instantiateFromPool(nullptr));
    ASSERT_FALSE(viaFactory.isNull());
    EXPECT_TRUE(viaFactory->isOfType(qxRandomNumber::getClassMeta()));
}

TEST_F(qxRandomNumberTest, StateIsMadeOfItsFieldsAndACopyContinuesTheSequence)
{
    auto generator = makeGenerator();
    // One word of the block is left, so the five draws compared below use that word and then
    // generate a new block. A copy with an incomplete array would diverge there.
    draw(generator, 623);
    auto copy = makeGenerator();
    copy->copy(generator, Core::qxObject::kCopyDeep);
    EXPECT_EQ(draw(copy, 5), draw(generator, 5));

    Core::qxMetaObject* meta = qxMersenneTwisterRandomNumber::getClassMeta();
    ASSERT_NE(meta->getMetaField("_mti"), nullptr);
    ASSERT_NE(meta->getMetaField("_mt"), nullptr);
    EXPECT_EQ(meta->getMetaField("_mt")->computeSize(), 624 * 4);

    Core::qxMetaEnum* constants = qxMersenneTwisterRandomNumber::getconstantsMetaEnum();
    ASSERT_NE(constants, nullptr);
    int n = 0, m = 0;
    // getEnumValue returns a status and writes the value through its second argument. N is the
    // number of state words and M the offset between words combined in the recurrence.
    EXPECT_EQ(constants->getEnumValue("N", n), kSuccess);
    EXPECT_EQ(constants->getEnumValue("M", m), kSuccess);
    EXPECT_EQ(n, 624);
    EXPECT_EQ(m, 397);
}

TEST_F(qxRandomNumberTest, AnIndexOutsideTheStateRegeneratesInsteadOfReadingOutside)
{
    auto generator = makeGenerator();
    generator->_mti = -7; // as a damaged scene file could hold it
    generator->getNumber();
    // A new block was generated and its word 0 handed out, which leaves the index at 1.
    EXPECT_EQ(generator->_mti, 1);
}

TEST_F(qxRandomNumberTest, FinishingFromAFileKeepsTheStateWhileAResetReseeds)
{
    auto generator = makeGenerator();
    // A seed other than the default, so that a reseeded copy would give different numbers.
    generator->seed(77);
    draw(generator, 5);
    auto copy = makeGenerator();
    copy->copy(generator, Core::qxObject::kCopyDeep);
    // The fields already hold the loaded state at this point; reseeding here would throw it away.
    copy->userResetFields(false); // the scene-file reader's finishing step
    EXPECT_EQ(draw(copy, 3), draw(generator, 3));
    // A full reset goes back to seed 5150, whatever state was copied in before.
    copy->resetFields();
    EXPECT_EQ(copy->getNumber(), 3451403731u);
}
