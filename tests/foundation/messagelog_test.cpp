/*
 * Checks the message log, a single text shared by the whole program, and the two ways it is shown.
 * Messages are appended from a string resource or a literal format; ShowMessageLog then puts a
 * heading before the log and passes it on. With a host in place the title and text reach its
 * callback, otherwise they go to the error stream. The fixture clears the log before and after a
 * test, because its content would carry over.
 */
#include "foundation/messagelog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "foundation/CString.h"
#include "platform/base/bundle.h"
#include "tests/support/foundationhost_helpers.h"

namespace
{

class MessageLogTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearMessageLog(); }
    void TearDown() override { ClearMessageLog(); }
};

TEST_F(MessageLogTest, NumberedMessagesAreFormattedFromTheirResource)
{
    CString format;
    // If the string is not found, the log is expected to use the number itself as the format.
    if (!format.LoadString(21700))
        format = u"21700";
    CString expected;
    expected.Format(format, u"CEntity");
    // The unsigned literal picks the overload that takes a resource number.
    AppendToMessageLog(21700u, u"CEntity");
    EXPECT_EQ(GetMessageLog(), expected);
    EXPECT_FALSE(GetMessageLog().IsEmpty());
}

TEST_F(MessageLogTest, LiteralFormatsAppendAndClearEmpties)
{
    AppendToMessageLog(u"%s (%d)\n", u"CFace", 12);
    AppendToMessageLog(u"\n");
    // The cast picks the text overload; a null format adds nothing to the log.
    AppendToMessageLog(static_cast<LPCTSTR>(nullptr));
    EXPECT_EQ(GetMessageLog(), CString(u"CFace (12)\n\n"));
    // Long logs keep every line.
    for (int i = 0; i < 2000; ++i)
        AppendToMessageLog(u"line %d\n", i);
    // The last line is exactly ten characters long, counting its line break.
    EXPECT_EQ(GetMessageLog().Right(10), CString(u"line 1999\n"));
    ClearMessageLog();
    EXPECT_TRUE(GetMessageLog().IsEmpty());
}

} // namespace

namespace
{

CString Loaded(UINT nID)
{
    CString text;
    text.LoadString(nID);
    return text;
}

struct ShownText
{
    CString title;
    CString text;
};

// The program's own string table for the log's texts, whatever resources an earlier test left.
class ShippedResources
{
public:
    // The old path must be saved before the body replaces it. The new one is resolved against the
    // working directory, so the tests need to start where bin/Resources can be found.
    ShippedResources() : m_previous(platform::Bundle::main().resourcePath())
    {
        platform::Bundle::main().setResourcePath(std::filesystem::absolute("bin/Resources"));
    }
    // Restoring here also covers the early return of a failed ASSERT.
    ~ShippedResources() { platform::Bundle::main().setResourcePath(m_previous); }

private:
    std::filesystem::path m_previous;
};

} // namespace

TEST_F(MessageLogTest, ShownInTheTextViewerUnderItsTitle)
{
    ShippedResources resources;
    // Guards the comparison below, which would prove nothing about the empty-log text if the
    // string were missing.
    ASSERT_FALSE(Loaded(20362).IsEmpty());
    // Declared outside the block so that it outlives the host, whose callback holds a reference to
    // it.
    std::vector<ShownText> shown;
    {
        kvtest::FoundationHostScope host(
            [&](const CString& title, const CString& text) {
                shown.push_back({title, text});
            });
        ShowMessageLog(u"Heading");
        AppendToMessageLog(u"line %d\n", 1);
        ShowMessageLog(u"Heading");
        ShowTextViewer(u"Title", u"Text");
    }

    ASSERT_EQ(shown.size(), 3u);
    // An empty log shows the intro, a line break, the empty-log text and a line break.
    EXPECT_EQ(shown[0].title, Loaded(20358));
    EXPECT_EQ(shown[0].text, CString(u"Heading\n") + Loaded(20362) + u"\n");
    // The second showing has the heading and the new line alone, so showing an empty log does not
    // store its placeholder text.
    EXPECT_EQ(shown[1].title, Loaded(20358));
    EXPECT_EQ(shown[1].text, CString(u"Heading\nline 1\n"));
    EXPECT_EQ(shown[2].title, CString(u"Title"));
    EXPECT_EQ(shown[2].text, CString(u"Text"));
}

TEST_F(MessageLogTest, WithoutAViewerTheTextGoesToTheErrorStream)
{
    ShippedResources resources;
    AppendToMessageLog(u"bad face\n");
    testing::internal::CaptureStderr();
    ShowMessageLog(u"Heading");
    ShowTextViewer(u"Title", u"no line break");
    // A line break is added only where the text lacks one: the log already ends with its own,
    // while the second text gets one.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Loaded(20358).ToUTF8() + "\nHeading\nbad face\nTitle\nno line break\n");
}
