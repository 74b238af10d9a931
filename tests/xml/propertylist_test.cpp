// Property lists as plain readers see them: root arrays and root dictionaries.
#include "xml/propertylist.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// The pointer borrows the string's storage, so the string must outlive the call that uses it. That
// is why the tests keep each text in a named variable and do not pass the result of Plist
// directly.
const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string Plist(const std::string& root)
{
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">" + root + "</plist>";
}

TEST(PropertyListTest, ReadsTheElementsOfARootArray)
{
    // The ampersand entity must arrive decoded, and an element without text, such as the dict,
    // still takes its place in the list.
    const std::string text = Plist("<array><string>a &amp; b</string><integer>7</integer><dict/></array>");
    std::vector<tavrel::PropertyListElement> elements;
    ASSERT_TRUE(tavrel::ReadPropertyListArray(Bytes(text), text.size(), elements));
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].type.utf8(), "string");
    EXPECT_EQ(elements[0].text.utf8(), "a & b");
    EXPECT_EQ(elements[1].type.utf8(), "integer");
    EXPECT_EQ(elements[1].text.utf8(), "7");
    EXPECT_EQ(elements[2].type.utf8(), "dict");

    const std::string empty = Plist("<array/>");
    // Three elements are still in the vector, so it is cleared to make the check below speak for
    // this call alone.
    elements.clear();
    EXPECT_TRUE(tavrel::ReadPropertyListArray(Bytes(empty), empty.size(), elements));
    EXPECT_TRUE(elements.empty());
}

TEST(PropertyListTest, ReadsTheEntriesOfARootDictionaryInOrder)
{
    // The key b appears twice and both entries are kept in document order, where a map would have
    // merged them. The nested array counts as one entry of type array, and its inner string does
    // not appear as an entry.
    const std::string text =
        Plist("<dict><key>b</key><string>1</string><key>a</key><array><string>x</string></array>"
              "<key>b</key><true/></dict>");
    std::vector<std::pair<ustring, tavrel::PropertyListElement>> entries;
    ASSERT_TRUE(tavrel::ReadPropertyListDictionary(Bytes(text), text.size(), entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first.utf8(), "b");
    EXPECT_EQ(entries[0].second.text.utf8(), "1");
    EXPECT_EQ(entries[1].first.utf8(), "a");
    EXPECT_EQ(entries[1].second.type.utf8(), "array");
    EXPECT_EQ(entries[2].second.type.utf8(), "true");
}

TEST(PropertyListTest, RefusesWhatIsNoListOfTheKindAsked)
{
    // The last text has a complete pair before the stray value, yet the output must stay empty, so
    // a pair already read must not remain after a failure.
    const char* const dictionaries[] = {
        "<array><string>a</string></array>",                 // another root
        "<dict><key>a</key></dict>",                         // a key without value
        "<dict><string>a</string><string>b</string></dict>", // a value without key
        "<dict><key>a</key><string>b</string><string>c</string></dict>",
    };
    for (const char* root : dictionaries)
    {
        const std::string text = Plist(root);
        std::vector<std::pair<ustring, tavrel::PropertyListElement>> entries;
        EXPECT_FALSE(tavrel::ReadPropertyListDictionary(Bytes(text), text.size(), entries)) << root;
        EXPECT_TRUE(entries.empty()) << root;
    }
    // Neither reader accepts a dictionary without the plist root, a text that breaks off or an
    // empty buffer.
    for (const std::string& text : {std::string("<dict/>"), std::string("<plist><dict>"), std::string()})
    {
        std::vector<std::pair<ustring, tavrel::PropertyListElement>> entries;
        std::vector<tavrel::PropertyListElement> elements;
        EXPECT_FALSE(tavrel::ReadPropertyListDictionary(Bytes(text), text.size(), entries)) << text;
        EXPECT_FALSE(tavrel::ReadPropertyListArray(Bytes(text), text.size(), elements)) << text;
    }
}

} // namespace
