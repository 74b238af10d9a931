/*
 * Checks a list of counted string handles, where each slot in use holds its own reference and
 * unused slots hold null. Texts are searched, removed and copied, and originals are dropped to
 * show that copies keep the strings alive. Searches can take a comparator that receives the
 * element and the key as pointers to handles.
 */
#include "engine/core/qxStringRefList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class StringRefListTest : public qxEngineObjectTest<qxStringRefList>
{
protected:
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        // A std::string can't be built from a null pointer, so null entries get a visible marker.
        for (int i = 0; i < list->getCount(); ++i)
            out.push_back(list->get(i).c_str() ? list->get(i).c_str() : "<null>");
        return out;
    }
    qxSmartPointer<qxStringRefList>& list = object;
};

// Both handles must hold text, since strcmp doesn't accept null.
int alphabetical(const void* element, const void* key)
{
    return std::strcmp(static_cast<const qxStringRef*>(element)->c_str(),
                       static_cast<const qxStringRef*>(key)->c_str());
}

} // namespace

TEST_F(StringRefListTest, AppendAndRemoveKeepOneReferencePerSlot)
{
    for (const char* t : {"alpha", "beta", "gamma", "beta"})
        list->append(t);
    EXPECT_EQ(texts(), (std::vector<std::string>{"alpha", "beta", "gamma", "beta"}));
    EXPECT_EQ(list->appendUnique("gamma"), 2);
    EXPECT_EQ(list->prependUnique("delta"), 0);
    // The list is now delta, alpha, beta, gamma, beta, so the first match is at 2 and nothing is
    // added.
    EXPECT_EQ(list->prependUnique("beta"), 2);
    EXPECT_EQ(list->removeAllByValue("beta", 0), 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"delta", "alpha", "gamma"}));
    list->remove(0);
    // The slot just past the end must not keep the reference it held before the entries moved
    // down.
    EXPECT_EQ(list->getArray()[list->getCount()].c_str(), nullptr);
    list->setCount(5);
    EXPECT_EQ(texts(), (std::vector<std::string>{"alpha", "gamma", "<null>", "<null>", "<null>"}));
    list->setCount(1);
    EXPECT_EQ(list->getArray()[1].c_str(), nullptr);
    EXPECT_EQ(list->removeByValue("zeta", 0), Qon::kFailure);
    // The comparator is case-sensitive, so ALPHA counts as new and lands at index 1.
    EXPECT_EQ(list->appendUnique("ALPHA", alphabetical), 1);
}

TEST_F(StringRefListTest, CopiesHoldTheirOwnReferences)
{
    list->append("one");
    list->append("two");
    qxSmartPointer<qxObject> copy = list->createCopyRef(qxObject::kCopyDeep);
    auto* other = static_cast<qxStringRefList*>(copy.get());
    // This releases the original list; the copy must still hold both strings.
    list = nullptr;
    ASSERT_EQ(other->getCount(), 2);
    EXPECT_STREQ(other->get(1).c_str(), "two");
    qxSmartPointer<qxStringRefList> third;
    third.adopt(qxStringRefList::_instantiateFromPool(nullptr));
    third->concatenate(other);
    copy = nullptr;
    EXPECT_STREQ(third->get(0).c_str(), "one");
}

TEST_F(StringRefListTest, SortedRunsAndComparators)
{
    for (const char* t : {"a", "b", "b", "c"})
        list->append(t);
    // Equal texts must lie next to each other for this call, as they do here.
    EXPECT_EQ(list->sortedRemoveAllByValue("b", alphabetical), 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(list->sortedRemoveAllByValue("q", alphabetical), 0);
    list->prepend("z");
    EXPECT_EQ(texts(), (std::vector<std::string>{"z", "a", "c"}));
    list->clearAll();
    // Clearing empties the slots but keeps the count.
    EXPECT_EQ(list->getCount(), 3);
    EXPECT_EQ(list->get(0).c_str(), nullptr);
}

} // namespace Qon::Core
