/*
 * Checks a string object that edits, formats, parses and splits its text. Most calls change the
 * object in place, so each test builds a fresh one through make and reads the result with c_str.
 * The static helpers compare plain C strings without an object. Parsing calls return whether they
 * succeeded and deliver the value through a reference.
 */
#include "engine/core/qxStringObj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/qxStringRefList.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class StringObjTest : public qxEngineTest
{
protected:
    qxSmartPointer<qxStringObj> make(const char* text)
    {
        qxSmartPointer<qxStringObj> s;
        s.adopt(qxStringObj::_instantiateFromPool(nullptr));
        s->set(text);
        return s;
    }
};

} // namespace

TEST_F(StringObjTest, EditingAndFormatting)
{
    auto s = make("abcd");
    EXPECT_TRUE(s->removeSub(1, 2));
    EXPECT_STREQ(s->c_str(), "ad");
    s->set("abcd");
    // Only one character is left from position 3, so removing two is refused and the text stays
    // whole.
    EXPECT_FALSE(s->removeSub(3, 2));
    EXPECT_STREQ(s->c_str(), "abcd");
    // Position 99 lies past the end, so the text is appended.
    s->insertBefore("XY", 99, 2);
    s->insertBefore("<", 0, 1);
    EXPECT_STREQ(s->c_str(), "<abcdXY");
    s->set(s->c_str() + 1, 3); // a source inside the own buffer
    EXPECT_STREQ(s->c_str(), "abc");
    s->set("");
    // An empty text holds no buffer, yet c_str still gives a readable empty string instead of
    // null.
    EXPECT_EQ(s->_buffer, nullptr);
    EXPECT_STREQ(s->c_str(), "");

    s->formatBool(true, true);
    EXPECT_STREQ(s->c_str(), "TRUE");
    bool b = false;
    EXPECT_TRUE(s->asBool(b));
    EXPECT_TRUE(b);
    s->set("yes");
    EXPECT_FALSE(s->asBool(b));
    s->formatInt(42, "%04d");
    int n = 0;
    EXPECT_STREQ(s->c_str(), "0042");
    EXPECT_TRUE(s->asInt(n));
    EXPECT_EQ(n, 042); // a C literal: the leading zero makes it octal
    float f = 0;
    s->formatFloat(2.5f, "%.1f");
    EXPECT_TRUE(s->asFloat(f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    std::string big(3000, 'x');
    s->printf("%s", big.c_str());
    // Formatted output has a limit: of the 3000 characters, 2046 are kept.
    EXPECT_EQ(s->getLength(), 2046u);
    s->set("  \t padded \n");
    s->trimSpace();
    EXPECT_STREQ(s->c_str(), "padded");
    s->toUpper();
    EXPECT_TRUE(*s == "PADDED");
}

TEST_F(StringObjTest, FileNames)
{
    struct Case
    {
        const char* text;
        void (qxStringObj::*op)();
        const char* expected;
    };
    // The dot in dir.d belongs to a directory, so that path has no extension. Both slash and
    // backslash end a directory part. A kept extension includes its dot, while a kept path loses
    // its last slash.
    const Case cases[] = {
        {"dir.d/file", &qxStringObj::keepFileExtension, ""},
        {"file.qxb", &qxStringObj::keepFileExtension, ".qxb"},
        {"a/b\\c.txt", &qxStringObj::removePathFromFileName, "c.txt"},
        {"plain", &qxStringObj::removePathFromFileName, "plain"},
        {"a/b/c.txt", &qxStringObj::keepPathFromFileName, "a/b"},
        {"plain", &qxStringObj::keepPathFromFileName, ""},
    };
    for (const Case& c : cases)
    {
        auto s = make(c.text);
        ((*s).*c.op)();
        EXPECT_STREQ(s->c_str(), c.expected) << c.text;
    }
    auto s = make("file.qxb");
    s->removeFileExtension(3);
    EXPECT_STREQ(s->c_str(), "file");
    s->appendFileExtension("qxb");
    // The first call adds the missing dot. The second changes nothing, since the extension is
    // already there apart from case.
    s->appendFileExtension(".QXB");
    EXPECT_STREQ(s->c_str(), "file.qxb");
    EXPECT_TRUE(qxStringObj::checkFileExtension("scene.QXB", ".qxb"));
    EXPECT_FALSE(qxStringObj::checkFileExtension("sceneqxb", "qxb"));
}

TEST_F(StringObjTest, ComparisonsAndTokens)
{
    EXPECT_EQ(qxStringObj::contains("Hello", "LL", true), 2);
    EXPECT_EQ(qxStringObj::contains("Hello", "LL", false), -1);
    // An empty text contains nothing, not even an empty one, but a non-empty text contains it at
    // position 0.
    EXPECT_EQ(qxStringObj::contains("", "", false), -1);
    EXPECT_EQ(qxStringObj::contains("abc", "", false), 0);
    EXPECT_EQ(qxStringObj::compareI("ab", "AB", 5), 0);
    EXPECT_EQ(qxStringObj::compareI("ab", "abc", 5), -1);
    EXPECT_EQ(qxStringObj::compareI("abd", "ABC", 5), 1);

    qxSmartPointer<qxStringRefList> list;
    list.adopt(qxStringRefList::_instantiateFromPool(nullptr));
    // This entry must vanish: tokenize empties the list before it fills it.
    list->append("stale");
    make(",a,,b,")->tokenize(',', list);
    std::vector<std::string> pieces;
    for (int i = 0; i < list->getCount(); ++i)
        pieces.push_back(list->get(i).c_str());
    // Leading and doubled separators give empty pieces, but a trailing separator adds none.
    EXPECT_EQ(pieces, (std::vector<std::string>{"", "a", "", "b"}));
    make("")->tokenize(',', list);
    EXPECT_EQ(list->getCount(), 0);
}

TEST_F(StringObjTest, CopiesOwnTheirText)
{
    auto s = make("original");
    qxSmartPointer<qxObject> copy = s->createCopyRef(qxObject::kCopyDeep);
    auto* other = static_cast<qxStringObj*>(copy.get());
    // With a shared buffer, the set below would change the copy too.
    EXPECT_NE(other->_buffer, s->_buffer);
    s->set("changed");
    EXPECT_STREQ(other->c_str(), "original");
}

} // namespace Qon::Core
