/*
 * Checks that text passes between ustring and CString unchanged, surrogate pairs included, up to
 * the first NUL.
 */
#include "xml/stringconversion.h"

#include <gtest/gtest.h>

namespace
{

TEST(StringConversion, CopiesCodeUnitsUpToTheFirstNul)
{
    // The text has 2 + 1 + 2 = 5 units, and the conversion stops at the NUL, leaving 2.
    ustring withNul(u"ab");
    withNul.push_back(u'\0');
    withNul.append(ustring(u"cd"));
    ASSERT_EQ(withNul.size(), 5u);
    CString cut = UStringToCString(withNul);
    EXPECT_EQ(cut.GetLength(), 2);
    EXPECT_EQ(CStringToUString(cut), ustring(u"ab"));

    const ustring samples[] = {ustring(), ustring("plain"), ustring("\xc3\xa9t\xc3\xa9"),
                               ustring("\xf0\x9f\x98\x80 surrogates \xf0\x9d\x84\x9e")};
    for (const ustring& s : samples)
        EXPECT_EQ(CStringToUString(UStringToCString(s)), s) << s.utf8();
    EXPECT_TRUE(CStringToUString(CString()).empty());
}

TEST(StringConversion, ProgramFormNamesAreBuiltFromUtf8)
{
    ustring name = ustring("http://example.org/ns") + ":title";
    EXPECT_EQ(name.utf8(), "http://example.org/ns:title");
    EXPECT_EQ((ustring("a") + static_cast<const char*>(nullptr)).utf8(), "a");
    // The two UTF-8 bytes form one character, so the size is 1 + 1.
    EXPECT_EQ((ustring("x") + "\xc3\xa9").size(), 2u);
}

} // namespace
