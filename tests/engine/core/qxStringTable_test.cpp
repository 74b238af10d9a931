/*
 * Checks a table that packs strings one after another and names each by its byte position. An
 * optional hash index, built on activation, speeds up find and grows as strings are appended.
 * Shortening and resetting must keep lookups right even when the index still holds old positions.
 */
#include "engine/core/qxStringTable.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class StringTableTest : public qxEngineObjectTest<qxStringTable>
{
protected:
    qxSmartPointer<qxStringTable>& table = object;
};

} // namespace

TEST_F(StringTableTest, PositionsAndWalking)
{
    EXPECT_EQ(table->getCount(), 0);
    EXPECT_EQ(table->append("abc"), 0);
    // The text abc and its terminator fill bytes 0 to 3, so the next string starts at 4.
    EXPECT_EQ(table->append("de"), 4);
    EXPECT_EQ(table->getCount(), 2);
    // Position 1 lies inside a string, so get refuses it, although next accepts it and moves on to
    // 4.
    EXPECT_EQ(table->get(1), nullptr);
    EXPECT_STREQ(table->get(4), "de");
    EXPECT_EQ(table->next(0), 4);
    EXPECT_EQ(table->next(1), 4);
    EXPECT_EQ(table->next(4), -1);
    EXPECT_EQ(table->next(-1), -1);
    EXPECT_EQ(table->appendUnique("abc"), 0);
    EXPECT_EQ(table->find("de"), 4);
    EXPECT_EQ(table->find("x"), -1);
    table->append("third");
    // The count can only be lowered this way; 5 exceeds the 3 strings present.
    EXPECT_EQ(table->setCount(5), Qon::kFailure);
    EXPECT_EQ(table->getCount(), 3);
    EXPECT_EQ(table->setCount(1), Qon::kSuccess);
    EXPECT_EQ(table->getCount(), 1);
    EXPECT_EQ(table->find("de"), -1);
}

TEST_F(StringTableTest, HashIndexDoublesWhenProbesRunLong)
{
    table->setCapacity(256);
    // Eight slots can't hold 40 names, so appending must enlarge the index, and positions already
    // returned must stay valid.
    table->setHashCapacity(8);
    table->activate();
    EXPECT_TRUE(table->isActive());
    ASSERT_NE(table->_hashIndex, nullptr);
    EXPECT_EQ(table->_hashIndex->getCount(), 8);
    std::vector<int> positions;
    for (int i = 0; i < 40; ++i)
        positions.push_back(table->append(("name" + std::to_string(i)).c_str()));
    EXPECT_GT(table->getHashCapacity(), 8);
    EXPECT_EQ(table->_hashIndex->getCount(), table->getHashCapacity());
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(table->find(("name" + std::to_string(i)).c_str()), positions[i]) << i;
    // Shortened, the index still holds stale positions that find must not report.
    ASSERT_EQ(table->setCount(10), Qon::kSuccess);
    EXPECT_EQ(table->find("name39"), -1);
    EXPECT_EQ(table->find("name9"), positions[9]);
    int slots = table->getHashCapacity();
    table->reset();
    EXPECT_EQ(table->getByteCount(), 0);
    EXPECT_EQ(table->_hashIndex->getCount(), slots);
    // Reset keeps the enlarged index and marks each slot unused with -1.
    for (int i = 0; i < slots; ++i)
        EXPECT_EQ((*table->_hashIndex)[i], -1);
    table->deactivate();
    EXPECT_FALSE(table->isActive());
    EXPECT_EQ(table->find("name1"), -1);
}

TEST_F(StringTableTest, HashOfSignedCharacters)
{
    table->setHashCapacity(1000);
    table->activate();
    EXPECT_EQ(table->hash("ab"), 323);
    // As a signed char, 0xE9 is -23, yet the slot must still fall within 0 to 999.
    EXPECT_EQ(table->hash("a\xE9"), 136);
    EXPECT_EQ(table->hash(nullptr), 0);
}

} // namespace Qon::Core
