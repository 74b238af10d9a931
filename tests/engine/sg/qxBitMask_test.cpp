/*
 * Checks a bit mask that grows and shrinks, stored in words of 32 bits. The word count must always
 * be the bit count divided by 32 and rounded up, and bits gained by growing must read as 0 even
 * where the last word holds old data. The tests look at whole words as well as single bits,
 * because bits beyond the length are invisible through isBitSet.
 */
#include "engine/sg/qxBitMask.h"

#include <string>

#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
class qxBitMaskTest : public qxSgEngineTest
{
};

// The bits as text, bit 0 first, over the mask's bit count.
std::string bits(const qxBitMask* m)
{
    std::string s;
    for (unsigned int i = 0; i < m->getBitCount(); ++i)
        s += m->isBitSet(i) ? '1' : '0';
    return s;
}
} // namespace

TEST_F(qxBitMaskTest, NewMaskIsEmptyAndWholeWordOperationsLeaveItSo)
{
    auto m = qxMake<qxBitMask>();
    EXPECT_EQ(m->getBitCount(), 0u);
    EXPECT_EQ(m->getCount(), 0);
    m->setAll();
    m->clearAll();
    EXPECT_EQ(m->getCount(), 0);
    // The count is unsigned, so lowering it from 0 would wrap around to a huge length.
    m->removeBit(0); // nothing to remove
    EXPECT_EQ(m->getBitCount(), 0u);
}

TEST_F(qxBitMaskTest, LengthChangesKeepWordsInStepAndClearGrownBits)
{
    struct Step
    {
        const char* what;
        void (*act)(qxBitMask*);
        unsigned int bitCount;
        int words;
        unsigned int word1; // the second word, when there is one
    };
    // The steps share one mask. At 35 bits word 1 has three valid bits, but setAll fills the whole
    // word; growing to 40 must then keep those three and clear the rest, which gives 0x7.
    // Shrinking leaves the stale bits in place, so the clearing has to happen on growth.
    const Step steps[] = {
        {"33 bits on an empty mask", [](qxBitMask* m) { m->setBitCount(33); }, 33, 2, 0u},
        {"35 bits, all set",
         [](qxBitMask* m)
         {
             m->setBitCount(35);
             m->setAll();
         },
         35, 2, 0xFFFFFFFFu},
        {"grow to 40: the stale high bits of word 1 cleared", [](qxBitMask* m) { m->setBitCount(40); }, 40, 2,
         0x7u},
        {"set all, shrink to 35: word 1 keeps its bits",
         [](qxBitMask* m)
         {
             m->setAll();
             m->setBitCount(35);
         },
         35, 2, 0xFFFFFFFFu},
        {"grow back to 40: cleared again", [](qxBitMask* m) { m->setBitCount(40); }, 40, 2, 0x7u},
        {"shrink to 32: one word", [](qxBitMask* m) { m->setBitCount(32); }, 32, 1, 0u},
        {"add a set bit: a second word with bit 0 only", [](qxBitMask* m) { m->addBit(true); }, 33, 2, 0x1u},
    };
    auto m = qxMake<qxBitMask>();
    for (const Step& s : steps)
    {
        s.act(m);
        EXPECT_EQ(m->getBitCount(), s.bitCount) << s.what;
        EXPECT_EQ(m->getCount(), s.words) << s.what;
        if (s.words > 1)
        {
            EXPECT_EQ(m->get(1), s.word1) << s.what;
        }
    }
    // Word 0 was filled by setAll and survived all the length changes, and the added bit makes 33
    // ones.
    EXPECT_EQ(bits(m), std::string(33, '1'));
}

TEST_F(qxBitMaskTest, RemovingBitsMovesHigherBitsDown)
{
    struct Case
    {
        const char* start;
        unsigned int remove;
        const char* result;
    };
    // The case with 33 bits crosses a word border: bit 32 has to move from word 1 to bit 31 of
    // word 0, and the mask shrinks to one word.
    const Case cases[] = {
        {"101", 0, "01"},
        {"101", 1, "11"},
        {"101", 2, "10"},
        {"101", 7, "10"}, // at or beyond the last bit: only shorter
        {"100000000000000000000000000000001", 0, "00000000000000000000000000000001"},
        {"1", 0, ""},
    };
    for (const Case& c : cases)
    {
        auto m = qxMake<qxBitMask>();
        for (const char* p = c.start; *p; ++p)
            m->addBit(*p == '1');
        m->removeBit(c.remove);
        EXPECT_EQ(bits(m), c.result) << c.start << " remove " << c.remove;
        EXPECT_EQ(m->getCount(), (int)((m->getBitCount() + 31) / 32));
    }
}

TEST_F(qxBitMaskTest, SettingAndClearingSingleBits)
{
    auto m = qxMake<qxBitMask>();
    m->setBitCount(40);
    m->setBit(3);
    m->setBit(37, true);
    m->setBit(4, false);
    m->clearBit(3);
    m->setBit(39);
    EXPECT_EQ(m->get(0), 0u);
    // Bits 37 and 39 lie in word 1 at positions 5 and 7, since 32 is taken off.
    EXPECT_EQ(m->get(1), (1u << 5) | (1u << 7));
}
