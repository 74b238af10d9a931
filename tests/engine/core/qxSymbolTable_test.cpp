/*
 * Checks a table that maps addresses to symbols. The hash index divides the address range into
 * slots of equal width, and a lookup walks down from the address's slot to find a symbol that
 * starts lower. Without slots, lookups scan the table instead. Capacities and range are set before
 * activation, which prepare does in one go.
 */
#include "engine/core/qxSymbolTable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class SymbolTableTest : public qxEngineObjectTest<qxSymbolTable>
{
protected:
    void prepare(int capacity, int slots, unsigned int low, unsigned int high)
    {
        table->setCapacity(capacity);
        table->setHashCapacity(slots);
        table->setAddressRange(low, high);
        table->activate();
    }
    qxSmartPointer<qxSymbolTable>& table = object;
};

} // namespace

TEST_F(SymbolTableTest, DefaultsAndIncrement)
{
    EXPECT_FALSE(table->isActive());
    EXPECT_EQ(table->getHighAddress(), 0xFFFFFFFFu);
    EXPECT_EQ(table->getHashIncrement(), 1u);
    EXPECT_EQ(table->hash(0x12345), 0);
    struct
    {
        int slots;
        // The increment is the range divided by the slots, rounded up: 0x1000 / 16 = 0x100, and
        // 0x1000 / 3 gives 0x556. With no slots it is 1.
        unsigned int increment;
    } cases[] = {{16, 0x100}, {3, 0x556}, {0, 1}};
    for (const auto& c : cases)
    {
        table->setHashCapacity(c.slots);
        table->setAddressRange(0x1000, 0x2000);
        EXPECT_EQ(table->getHashIncrement(), c.increment) << c.slots;
    }
}

TEST_F(SymbolTableTest, CoverageIncludesEndAndSizeZeroCoversTwo)
{
    prepare(8, 16, 0x1000, 0x2000);
    EXPECT_EQ(table->append("f", 0x1000, 0x10, "a.c"), 0);
    EXPECT_EQ(table->append("g", 0x1800, 0, nullptr), 1);
    EXPECT_EQ(table->find(0x1000), 0);
    // The end address counts as covered, so size 0x10 reaches from 0x1000 to 0x1010.
    EXPECT_EQ(table->find(0x1010), 0);
    EXPECT_EQ(table->find(0x1011), -1);
    EXPECT_EQ(table->find(0x1800), 1);
    // A size of 0 still covers the start and the address after it.
    EXPECT_EQ(table->find(0x1801), 1);
    EXPECT_EQ(table->find(0x1802), -1);
    EXPECT_EQ(table->find(0x0FFF), -1);
}

TEST_F(SymbolTableTest, BackwardWalkFindsSymbolStartingSeveralSlotsLower)
{
    prepare(8, 16, 0x1000, 0x2000);
    table->append("big", 0x1000, 0x800, nullptr);
    table->append("other", 0x1C00, 4, nullptr);
    // 0x1500 hashes five slots above "big" with empty slots between.
    EXPECT_EQ(table->find(0x1500), 0);
    EXPECT_EQ(table->find(0x1C02), 1);
}

TEST_F(SymbolTableTest, GetAndFindWithOutputs)
{
    prepare(8, 16, 0x1000, 0x2000);
    table->append("f", 0x1000, 0x10, "/src/a.c");
    // The preset values show which outputs a call writes. A failed find clears only the line,
    // while a failed get clears the name, file, start and size.
    char name[16] = "untouched";
    char file[16] = "untouched";
    unsigned int start = 7;
    int size = 7;
    int line = 9;
    EXPECT_EQ(table->find(0x1900, name, 16, &start, &size, file, 16, &line), Qon::kFailure);
    EXPECT_EQ(line, 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(start, 7u);
    EXPECT_EQ(table->find(0x1004, name, 16, &start, &size, file, 16, &line), Qon::kSuccess);
    EXPECT_STREQ(name, "f");
    EXPECT_STREQ(file, "/src/a.c");
    EXPECT_EQ(start, 0x1000u);
    EXPECT_EQ(size, 0x10);
    EXPECT_EQ(table->get(5, name, 16, &start, &size, file, 16), Qon::kFailure);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(file, "");
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(size, 0);
    // Outputs the caller doesn't need may be null.
    EXPECT_EQ(table->get(0, nullptr, 0, nullptr, nullptr, nullptr, 0), Qon::kSuccess);
}

TEST_F(SymbolTableTest, NamesStoredOnceAndAppendUnique)
{
    prepare(8, 16, 0x1000, 0x2000);
    table->append("same", 0x1000, 4, nullptr);
    int bytes = table->_symbolNames->getByteCount();
    table->append("same", 0x1100, 4, nullptr);
    // The second symbol reuses the stored name, so the name table doesn't grow.
    EXPECT_EQ(table->_symbolNames->getByteCount(), bytes);
    // Uniqueness goes by address, not name: 0x1102 lies within the symbol at 0x1100, so its index
    // 1 is returned.
    EXPECT_EQ(table->appendUnique("x", 0x1102, 4, nullptr), 1);
    EXPECT_EQ(table->getCount(), 2);
    EXPECT_EQ(table->appendUnique("", 0x1200, 4, nullptr), 2);
    char name[8] = "zz";
    table->get(2, name, 8, nullptr, nullptr, nullptr, 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(table->reset(), Qon::kSuccess);
    EXPECT_EQ(table->getCount(), 0);
}

TEST_F(SymbolTableTest, CrowdedIndexRebuildsAndStillFindsEverySymbol)
{
    // Four slots of 0x400 bytes would take 16 symbols each, which forces the index to grow.
    prepare(64, 4, 0x1000, 0x2000);
    // Size 0x3F with its end included makes neighbours touch without overlap: 0x1000 to 0x103F,
    // then 0x1040.
    for (int i = 0; i < 64; ++i)
        table->append("s", 0x1000 + 0x40 * (unsigned int)i, 0x3F, nullptr);
    EXPECT_GT(table->getHashCapacity(), 4);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(table->find(0x1000 + 0x40 * (unsigned int)i + 0x20), i);
    table->deactivate();
    EXPECT_EQ(table->getCount(), 0);
}

TEST_F(SymbolTableTest, WithoutIndexLookupsScan)
{
    prepare(4, 0, 0x1000, 0x2000);
    table->append("f", 0x1000, 0x10, nullptr);
    table->append("g", 0x1400, 0x10, nullptr);
    EXPECT_EQ(table->find(0x1408), 1);
    // This address lies in the gap between the two symbols, so the scan must not settle for the
    // nearest one below.
    EXPECT_EQ(table->find(0x1300), -1);
}

} // namespace Qon::Core
