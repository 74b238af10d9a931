/*
 * Checks interned strings: equal texts share one counted copy, and the copy leaves its pool when
 * the last handle lets go. The first tests use the default pool through qxStringRef alone. The
 * others build a private pool and look at its containers, to see how items are laid out, how
 * containers chain and how released space merges. Handles into the private pool must be gone
 * before it is deleted.
 */
#include "engine/core/qxStringRef.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

using StringRefTest = qxEngineTest;

TEST_F(StringRefTest, EqualTextsShareOneCountedCopy)
{
    qxStringRef a("abc");
    qxStringRef b("abc");
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.getRefCount(), 2);
    qxStringRef c("abd");
    EXPECT_NE(a, c);
    // The default pool may already hold other strings, so the test compares with a starting count.
    int before = qxInternalStringPool::getDefault()->getCount();
    {
        qxStringRef d("only here");
        EXPECT_EQ(qxInternalStringPool::getDefault()->getCount(), before + 1);
    }
    EXPECT_EQ(qxInternalStringPool::getDefault()->getCount(), before);
    EXPECT_EQ(qxInternalStringPool::getDefault()->containsString("only here"), nullptr);
}

TEST_F(StringRefTest, NullAndAssignment)
{
    qxStringRef empty(nullptr);
    EXPECT_TRUE(empty.isNull());
    qxStringRef a("text");
    const char* text = a.c_str();
    a = nullptr;
    EXPECT_TRUE(a.isNull());
    a = "text";
    qxStringRef b;
    b = a;
    EXPECT_EQ(b.getRefCount(), 2);
    // Self-assignment must neither add a reference nor lose one.
    b = b;
    EXPECT_EQ(b.getRefCount(), 2);
    (void)text;
    // A null handle orders after a text.
    EXPECT_TRUE(empty > a);
    EXPECT_TRUE(a < empty);
}

TEST_F(StringRefTest, ManyTextsStaySorted)
{
    std::vector<qxStringRef> texts;
    // 7919 and 3000 share no factor, so each number from 0 to 2999 appears exactly once, in
    // scrambled order: 0, 1919, 838 and so on.
    for (int i = 0; i < 3000; ++i)
        texts.emplace_back(std::to_string((i * 7919) % 3000).c_str());
    for (int i = 0; i < 3000; ++i)
    {
        qxStringRef again(std::to_string(i).c_str());
        // One reference is in the vector and one is here; a count of 1 would mean the lookup
        // missed the stored copy.
        EXPECT_EQ(again.getRefCount(), 2) << i;
    }
    texts.clear();
}

} // namespace Qon::Core

namespace Qon::Core
{

namespace
{

// A pool of its own, with handles that release into it.
class StringPoolTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        pool = new qxInternalStringPool(16384, 4);
    }
    void TearDown() override
    {
        delete pool;
        qxEngineTest::TearDown();
    }
    qxStringRef intern(const char* text)
    {
        qxStringRef handle;
        // The handle takes over the reference that setString returned, so dropping the handle is
        // enough to release the text.
        handle.attach(pool->setString(text));
        return handle;
    }
    qxInternalStringPool* pool = nullptr;
};

} // namespace

TEST_F(StringPoolTest, ItemsTakeTheirRoundedTextAndAHeader)
{
    qxStringPoolContainer* first = pool->getFirstContainer();
    ASSERT_TRUE(first->hasBlock());
    const char* a = pool->setString("abcde");
    const char* b = pool->setString("fghij");
    EXPECT_EQ(b - a, 20); // 6 rounded to 8, plus 12
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 4, 0u);
    // Attaching the raw texts lets them be released before TearDown deletes the pool.
    qxStringRef ha, hb;
    ha.attach(a);
    hb.attach(b);
    EXPECT_FALSE(first->isEmpty());
}

TEST_F(StringPoolTest, FullContainersChainAndLongTextsGetTheirOwn)
{
    std::vector<qxStringRef> texts;
    // Each text takes 14 to 16 bytes with its terminator, rounded to 16, plus 12: 28 bytes. All
    // 800 need 22400, more than one container of 16384 and less than two.
    for (int i = 0; i < 800; ++i)
        texts.push_back(intern(("text number " + std::to_string(i)).c_str()));
    qxStringPoolContainer* first = pool->getFirstContainer();
    EXPECT_EQ(first->getContainerCount(), 2);
    EXPECT_EQ(first->getNext()->getSize(), 16384u);

    std::string longText(20000, 'q');
    qxStringRef big = intern(longText.c_str());
    ASSERT_FALSE(big.isNull());
    EXPECT_EQ(first->getContainerCount(), 3);
    // 20000 characters and the terminator round up to 20004, and 12 more make 20016.
    EXPECT_EQ(first->getNext()->getNext()->getSize(), 20016u);
    EXPECT_STREQ(big.c_str(), longText.c_str());

    std::string tooLong(262140, 'z');
    EXPECT_EQ(pool->setString(tooLong.c_str()), nullptr);
}

TEST_F(StringPoolTest, NeighboursMergeInAnyOrder)
{
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    qxStringPoolContainer* first = pool->getFirstContainer();
    for (const auto& order : orders)
    {
        // This text keeps the container from becoming empty, so a single free block proves that
        // the released neighbours merged.
        qxStringRef keep = intern("a text that stays");
        qxStringRef items[3] = {intern("first"), intern("second"), intern("third")};
        for (int i : order)
            items[i] = qxStringRef();
        EXPECT_EQ(first->getFreeBlockCount(), 1);
    }
    EXPECT_TRUE(first->isEmpty());
    EXPECT_EQ(pool->getCount(), 0);
}

TEST_F(StringPoolTest, RandomInterningAndReleasingKeepsTheChainWhole)
{
    std::vector<qxStringRef> live;
    // A fixed seed makes each run repeat the same sequence.
    unsigned int seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        return seed >> 8;
    };
    for (int step = 0; step < 4000; ++step)
    {
        // About two steps in three intern a text; the others release a random one.
        if (live.empty() || next() % 3)
        {
            std::string text(next() % 60, char('a' + next() % 26));
            text += std::to_string(next() % 500);
            live.push_back(intern(text.c_str()));
            ASSERT_STREQ(live.back().c_str(), text.c_str());
        }
        else
        {
            live.erase(live.begin() + next() % live.size());
        }
    }
    live.clear();
    EXPECT_EQ(pool->getCount(), 0);
    for (qxStringPoolContainer* c = pool->getFirstContainer(); c; c = c->getNext())
    {
        EXPECT_TRUE(c->isEmpty());
        // With all texts gone, each container must be one free block again; more would mean a
        // missed merge.
        EXPECT_EQ(c->getFreeBlockCount(), 1);
    }
}

} // namespace Qon::Core
