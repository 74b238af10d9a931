#include "foundation/messagelog.h"

#include <gtest/gtest.h>

#include "foundation/CString.h"

namespace {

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
