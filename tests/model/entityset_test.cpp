/*
 * Checks that CEntitySet keeps distinct entities in address order through single and bulk changes,
 * copies, appending to a vector and iteration. The fixture makes three entities, sorts them by
 * address and erases them afterwards, so the tests can state the expected order by index into
 * m_entities.
 */
#include "model/entityset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "model/entity.h"
#include "model/undomanager.h"

namespace {

class EntitySetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Undo stays suspended to the end of this scope, covering the creation of the entities
        // here as TearDown covers their erasure.
        CUndoSuspend suspend(true);
        for (auto& p : m_entities)
            p = new CEntity;
        // new promises no address order, so the order the tests expect has to be made here.
        std::sort(std::begin(m_entities), std::end(m_entities));
    }
    void TearDown() override
    {
        CUndoSuspend suspend(true);
        for (CEntity* p : m_entities)
            p->Erase();
    }
    CEntity* m_entities[3] = {};
};

TEST_F(EntitySetTest, DistinctEntitiesInAddressOrder)
{
    CEntitySet set;
    EXPECT_EQ(set.First(), nullptr);
    EXPECT_TRUE(set.Add(m_entities[2]));
    EXPECT_TRUE(set.Add(m_entities[0]));
    EXPECT_FALSE(set.Add(m_entities[2]));
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(set.First(), m_entities[0]);
    EXPECT_EQ(set.GetAt(1), m_entities[2]);
    EXPECT_EQ(set.GetAt(2), nullptr); // reported; out of range
    EXPECT_EQ(set.GetAt(-1), nullptr);
    EXPECT_TRUE(set.Contains(m_entities[0]));
    EXPECT_FALSE(set.Contains(m_entities[1]));
    EXPECT_TRUE(set.Remove(m_entities[0]));
    EXPECT_FALSE(set.Remove(m_entities[0]));
    EXPECT_EQ(set.size(), 1);
}

TEST_F(EntitySetTest, BulkAddRemoveCopyAndAppend)
{
    CEntitySet set;
    set.Add(std::vector<CEntity*>{m_entities[1], m_entities[0], m_entities[1]});
    CEntitySet copy(set);
    copy.Add(m_entities[2]);
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(copy.size(), 3);
    CEntitySet other;
    other = copy;
    other.Remove(set);
    EXPECT_EQ(other.size(), 1);
    EXPECT_EQ(other.First(), m_entities[2]);
    copy.Remove(std::vector<CEntity*>{m_entities[0]});
    EXPECT_FALSE(copy.Contains(m_entities[0]));
    // Here the set being removed is the same one that shrinks, and it must still end up empty.
    copy.Remove(copy);
    EXPECT_TRUE(copy.empty());

    // The null already in out shows that GetEntities appends and returns the number appended, 2,
    // not the vector's size, 3.
    std::vector<CEntity*> out = {nullptr};
    EXPECT_EQ(set.GetEntities(out), 2);
    EXPECT_EQ(out, (std::vector<CEntity*>{nullptr, m_entities[0], m_entities[1]}));
    CEntitySet empty;
    EXPECT_EQ(empty.GetEntities(out), 0);
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(EntitySetTest, IteratorWalksInOrderAndResets)
{
    CEntitySet set;
    std::unique_ptr<IEntityIterator> pEmpty(set.CreateIterator());
    // Starts non-null so the check below shows that a failed Next clears it.
    CEntity* pOut = m_entities[0];
    EXPECT_FALSE(pEmpty->Next(pOut));
    EXPECT_EQ(pOut, nullptr);

    for (CEntity* p : m_entities)
        set.Add(p);
    std::unique_ptr<IEntityIterator> pIterator(set.CreateIterator());
    for (int pass = 0; pass < 2; ++pass) {
        for (CEntity* pExpected : m_entities) {
            ASSERT_TRUE(pIterator->Next(pOut));
            EXPECT_EQ(pOut, pExpected);
        }
        EXPECT_FALSE(pIterator->Next(pOut));
        pIterator->Reset();
    }
}

} // namespace
