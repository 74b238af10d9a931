#include "tools/document/autosavelist.h"

#include <gtest/gtest.h>

namespace
{

using autosave_list::Entries;

TEST(AutoSaveListTest, SplitAndJoinKeepTheStoredText)
{
    const std::u16string texts[] = {
        u"", u"a", u"a;b", u";b", u"a;", u";;", u"/x/AutoSave_a.kvr;/y/AutoSave_b.kvr"};
    for (const std::u16string& text : texts)
        EXPECT_EQ(autosave_list::Join(autosave_list::Split(text)), text);
    EXPECT_TRUE(autosave_list::Split(u"").empty());
    EXPECT_EQ(autosave_list::Split(u";b"), (Entries{u"", u"b"}));
}

TEST(AutoSaveListTest, EntriesCompareWholeAndPrefixesFromTheStart)
{
    const Entries entries =
        autosave_list::Split(u"/d/AutoSave_a.kvr.old;/d/AutoSave_a.kvr;/d/AutoSave_a_1.kvr");
    EXPECT_EQ(autosave_list::Find(entries, u"/d/AutoSave_a.kvr"), 1);
    EXPECT_EQ(autosave_list::Find(entries, u"AutoSave_a.kvr"), -1);
    EXPECT_EQ(autosave_list::Find(entries, u""), -1);
    EXPECT_EQ(autosave_list::FindPrefix(entries, u"/d/AutoSave_a_"), 2);
    EXPECT_EQ(autosave_list::FindPrefix(entries, u"AutoSave_a"), -1);
    EXPECT_EQ(autosave_list::FindPrefix(entries, u""), -1);
}

TEST(AutoSaveListTest, RemovalKeepsTheStoredShape)
{
    struct Case
    {
        std::u16string list;
        int index;
        std::u16string after;
    };
    const Case cases[] = {
        {u"a;b;c", 1, u"a;c"}, {u"a;b;c", 2, u"a;b"}, {u"a;b", 0, u";b"},   {u"a", 0, u""},
        {u";b", 1, u""},       {u"a;b", 5, u"a;b"},   {u"a;b", -1, u"a;b"},
    };
    for (const Case& c : cases)
    {
        Entries entries = autosave_list::Split(c.list);
        autosave_list::Remove(entries, c.index);
        EXPECT_EQ(autosave_list::Join(entries), c.after);
    }
}

} // namespace
