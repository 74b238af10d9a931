#include "foundation/messagelog.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/CString.h"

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
    if (!format.LoadString(21700))
        format = u"21700";
    CString expected;
    expected.Format(format, u"CEntity");
    AppendToMessageLog(21700u, u"CEntity");
    EXPECT_EQ(GetMessageLog(), expected);
    EXPECT_FALSE(GetMessageLog().IsEmpty());
}

TEST_F(MessageLogTest, LiteralFormatsAppendAndClearEmpties)
{
    AppendToMessageLog(u"%s (%d)\n", u"CFace", 12);
    AppendToMessageLog(u"\n");
    AppendToMessageLog(static_cast<LPCTSTR>(nullptr));
    EXPECT_EQ(GetMessageLog(), CString(u"CFace (12)\n\n"));
    // Long logs keep every line.
    for (int i = 0; i < 2000; ++i)
        AppendToMessageLog(u"line %d\n", i);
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

} // namespace

TEST_F(MessageLogTest, ShownInTheTextViewerUnderItsTitle)
{
    std::vector<ShownText> shown;
    TextViewer previous = SetTextViewer(
        [&](const CString& title, const CString& text) {
            shown.push_back({title, text});
        });
    ASSERT_FALSE(Loaded(20362).IsEmpty());
    ShowMessageLog(u"Heading");
    AppendToMessageLog(u"line %d\n", 1);
    ShowMessageLog(u"Heading");
    ShowTextViewer(u"Title", u"Text");
    SetTextViewer(previous);

    ASSERT_EQ(shown.size(), 3u);
    // An empty log shows the intro, a line break, the empty-log text and a line break.
    EXPECT_EQ(shown[0].title, Loaded(20358));
    EXPECT_EQ(shown[0].text, CString(u"Heading\n") + Loaded(20362) + u"\n");
    EXPECT_EQ(shown[1].title, Loaded(20358));
    EXPECT_EQ(shown[1].text, CString(u"Heading\nline 1\n"));
    EXPECT_EQ(shown[2].title, CString(u"Title"));
    EXPECT_EQ(shown[2].text, CString(u"Text"));
}

TEST_F(MessageLogTest, WithoutAViewerTheTextGoesToTheErrorStream)
{
    AppendToMessageLog(u"bad face\n");
    testing::internal::CaptureStderr();
    ShowMessageLog(u"Heading");
    ShowTextViewer(u"Title", u"no line break");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Loaded(20358).ToUTF8() + "\nHeading\nbad face\nTitle\nno line break\n");
}
