/*
 * Checks that CEntitySet holds distinct entities sorted by the size of their id, with the address
 * deciding between equals, and that lookup, bulk changes and iteration follow that order. The set
 * refers to entities without owning them: they are made and erased outside it, and one may die
 * while still listed. The fixture's three entities have rising ids, so their array order is also
 * the order expected from the set.
 */
#include "model/entity/entityset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "model/entity/entity.h"
#include "model/undo/undomanager.h"
#include "tests/support/modeltesting.h"

namespace
{

// Supplies three live entities that outlast the sets of a test. Its undo guards end with SetUp and
// TearDown, so a test that makes entities of its own opens another.
class EntitySetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CUndoSuspend suspend(true);
        // Made in order, so their ids rise.
        for (auto& p : m_entities)
            p = new CEntity;
    }
    void TearDown() override
    {
        CUndoSuspend suspend(true);
        for (CEntity* p : m_entities)
            p->Erase();
    }
    CEntity* m_entities[3] = {};
};

TEST_F(EntitySetTest, DistinctEntitiesInIdOrder)
{
    CEntitySet set;
    EXPECT_EQ(set.First(), nullptr);
    EXPECT_TRUE(set.Add(m_entities[2]));
    EXPECT_TRUE(set.Add(m_entities[0]));
    EXPECT_FALSE(set.Add(m_entities[2]));
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(set.First(), m_entities[0]);
    EXPECT_EQ(set.GetAt(1), m_entities[2]);
    // With two members, 2 is the first index past the end and -1 lies before the start. Both trip
    // the range check and then the iterator check, and execution continues to a null result.
    for (int index : {2, -1})
    {
        // Out of range: reported.
        testing::internal::CaptureStderr();
        EXPECT_EQ(set.GetAt(index), nullptr) << index;
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("failed assertion `nIndex >= 0 && nIndex < (int)size()'"), std::string::npos)
            << index;
        EXPECT_NE(report.find("failed assertion `it != end()'"), std::string::npos) << index;
    }
    EXPECT_TRUE(set.Contains(m_entities[0]));
    EXPECT_FALSE(set.Contains(m_entities[1]));
    EXPECT_TRUE(set.Remove(m_entities[0]));
    EXPECT_FALSE(set.Remove(m_entities[0]));
    EXPECT_EQ(set.size(), 1);
}

TEST_F(EntitySetTest, BulkAddRemoveCopyAndAppend)
{
    CEntitySet set;
    // The repeated entity is dropped, so three pointers give two members.
    set.Add(std::vector<CEntity*>{m_entities[1], m_entities[0], m_entities[1]});
    CEntitySet copy(set);
    copy.Add(m_entities[2]);
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(copy.size(), 3);
    CEntitySet other;
    other = copy;
    // Removing {0, 1} from {0, 1, 2} leaves entity 2. The copies are independent, so set itself is
    // unchanged.
    other.Remove(set);
    EXPECT_EQ(other.size(), 1);
    EXPECT_EQ(other.First(), m_entities[2]);
    copy.Remove(std::vector<CEntity*>{m_entities[0]});
    EXPECT_FALSE(copy.Contains(m_entities[0]));
    // The argument is the set being emptied, so the removal must not depend on an iterator into it
    // staying valid.
    copy.Remove(copy);
    EXPECT_TRUE(copy.empty());

    // The leading null shows that GetEntities appends and does not clear. It returns the number
    // added, 2, not the new size, 3.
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
    // The caller owns the iterator that CreateIterator returns.
    std::unique_ptr<IEntityIterator> pEmpty(set.CreateIterator());
    // Preset to a real entity, so the null below proves that Next clears the output at the end.
    CEntity* pOut = m_entities[0];
    EXPECT_FALSE(pEmpty->Next(pOut));
    EXPECT_EQ(pOut, nullptr);

    for (CEntity* p : m_entities)
        set.Add(p);
    std::unique_ptr<IEntityIterator> pIterator(set.CreateIterator());
    // The second pass yields the same sequence only if Reset returns to the start.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (CEntity* pExpected : m_entities)
        {
            ASSERT_TRUE(pIterator->Next(pOut));
            EXPECT_EQ(pOut, pExpected);
        }
        EXPECT_FALSE(pIterator->Next(pOut));
        pIterator->Reset();
    }
}

TEST_F(EntitySetTest, OrderIsByIdWithoutSignThenAddress)
{
    CUndoSuspend suspend(true);
    // Made in the reverse order of their ids, so addresses and ids disagree.
    CEntity* pHigh = kvtest::MakeWithId<CEntity>(30);
    CEntity* pMiddle = kvtest::MakeWithId<CEntity>(20);
    CEntity* pLow = kvtest::MakeWithId<CEntity>(10);
    // Erasing for undo negates an id; the entity keeps its place.
    pMiddle->NegateId();
    // Entities without an id come first, in address order among themselves.
    CEntity* pNoIds[2] = {};
    {
        CEntityIdSuspend noIds;
        pNoIds[0] = new CEntity;
        pNoIds[1] = new CEntity;
    }
    std::sort(std::begin(pNoIds), std::end(pNoIds));
    CEntitySet set;
    for (CEntity* p : {pHigh, pNoIds[1], pMiddle, pLow, pNoIds[0]})
        set.Add(p);
    std::vector<CEntity*> out;
    set.GetEntities(out);
    // The ids are 0, 0, 10, -20 and 30. Compared without sign, -20 sits between 10 and 30;
    // compared with it, pMiddle would come first.
    EXPECT_EQ(out, (std::vector<CEntity*>{pNoIds[0], pNoIds[1], pLow, pMiddle, pHigh}));
    EXPECT_TRUE(set.Contains(pMiddle));
    // The sign changes while the entity is a member. Its sort position does not, so Remove still
    // finds it.
    pMiddle->NegateId();
    EXPECT_TRUE(set.Remove(pMiddle));
    for (CEntity* p : {pHigh, pMiddle, pLow, pNoIds[0], pNoIds[1]})
        p->Erase();
}

TEST_F(EntitySetTest, AMemberThatDiedIsNeverRead)
{
    CUndoSuspend suspend(true);
    CEntitySet set;
    for (CEntity* p : m_entities)
        set.Add(p);
    auto* pDoomed = new CEntity;
    set.Add(pDoomed);
    // Deleted while still listed: finding, adding and removing the others must not look at it.
    pDoomed->Erase();
    // The search may pass the dead entry on its way, so its id cannot be fetched through the
    // pointer.
    EXPECT_TRUE(set.Remove(m_entities[1]));
    EXPECT_TRUE(set.Add(m_entities[1]));
    EXPECT_TRUE(set.Contains(m_entities[2]));
    // The three fixture entities plus the dead one: the set is not told of the deletion and goes
    // on counting it.
    EXPECT_EQ(set.size(), 4);
}

} // namespace
