#include "engine/core/qxStringRef.h"

#include <gtest/gtest.h>

#include <string>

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
    b = b;
    EXPECT_EQ(b.getRefCount(), 2);
    (void)text;
    EXPECT_TRUE(empty > a);
    EXPECT_TRUE(a < empty);
}

TEST_F(StringRefTest, ManyTextsStaySorted)
{
    std::vector<qxStringRef> texts;
    for (int i = 0; i < 3000; ++i)
        texts.emplace_back(std::to_string((i * 7919) % 3000).c_str());
    for (int i = 0; i < 3000; ++i)
    {
        qxStringRef again(std::to_string(i).c_str());
        EXPECT_EQ(again.getRefCount(), 2) << i;
    }
    texts.clear();
}

} // namespace Qon::Core
