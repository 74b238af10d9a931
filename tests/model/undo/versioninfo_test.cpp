/*
 * Checks how a version record gets its default numbers, turns them into a sortable number and
 * text, and reads them back from text or an archive. The defaults depend on a file version shared
 * by all records, so it has to be set before a record is constructed. Direct parsing is all or
 * nothing, while archive reading keeps the numbers found before the first mismatch.
 */
#include "model/undo/versioninfo.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/model_helpers.h"

namespace
{

class VersionInfoTest : public ::testing::Test
{
protected:
    // The file version is static and outlives each test; without this reset, later records would
    // start from numbers other than 7.1.6978.
    void TearDown() override { CVersionInfo::SetFileVersion(KORVANTA7_0); }
};

TEST_F(VersionInfoTest, DefaultRecordFollowsTheFileVersionBeingWritten)
{
    struct Case
    {
        int fileVersion;
        int major, minor, build;
    };
    const Case cases[] = {
        {KORVANTA3_0, 3, 0, 1}, {KORVANTA4_0, 4, 0, 1},    {KORVANTA5_0, 5, 0, 1},
        {KORVANTA6_0, 6, 0, 1}, {KORVANTA7_0, 7, 1, 6978},
    };
    for (const Case& c : cases)
    {
        CVersionInfo::SetFileVersion(c.fileVersion);
        EXPECT_EQ(CVersionInfo::GetFileVersion(), c.fileVersion);
        CVersionInfo info;
        EXPECT_EQ(info.m_major, c.major);
        EXPECT_EQ(info.m_minor, c.minor);
        EXPECT_EQ(info.m_buildNumber, c.build);
    }
    // Another value is reported and kept.
    testing::internal::CaptureStderr();
    CVersionInfo::SetFileVersion(4500);
    // The failed assertion only writes to stderr and execution goes on, so the unlisted value is
    // still stored.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `version == KORVANTA7_0 ||"),
              std::string::npos);
    EXPECT_EQ(CVersionInfo::GetFileVersion(), 4500);
}

TEST_F(VersionInfoTest, VersionNumbersCapMinorAndBuildFromAbove)
{
    CVersionInfo info;
    // Major counts millions and minor thousands, with minor and build capped at 999: 7.1.6978
    // gives 7000000 + 1000 + 999.
    EXPECT_EQ(info.GetVersionNumber(), 7001999);
    EXPECT_EQ(CVersionInfo::MakeVersionNumber(7, 1, 0), 7001000);
    EXPECT_EQ(CVersionInfo::MakeVersionNumber(3, 0, 1), 3000001);
    EXPECT_EQ(CVersionInfo::MakeVersionNumber(7, 0, 0), 7000000);
    EXPECT_EQ(CVersionInfo::MakeVersionNumber(1, 1500, 2), 1999002);
    // There is no lower cap, so negative parts subtract: 2000000 - 5000 - 1 = 1994999.
    EXPECT_EQ(CVersionInfo::MakeVersionNumber(2, -5, -1), 1994999);
    // Hostile records: no overflow, the order still holds.
    EXPECT_EQ(CVersionInfo::MakeVersionNumber(INT_MAX, INT_MAX, INT_MAX),
              int64_t{INT_MAX} * 1000000 + 999999);
    EXPECT_EQ(CVersionInfo::MakeVersionNumber(INT_MIN, INT_MIN, INT_MIN),
              int64_t{INT_MIN} * 1000000 + int64_t{INT_MIN} * 1000 + INT_MIN);
    // 3000 million does not fit a 32-bit int, so the order holds only because the result is 64
    // bits wide.
    EXPECT_GT(CVersionInfo::MakeVersionNumber(3000, 0, 0), CVersionInfo::MakeVersionNumber(7, 1, 6978));
    EXPECT_EQ(info.GetVersionString(), CString(u"7.1.6978"));
    EXPECT_EQ(info.GetShortVersionString(), CString(u"7.1"));
}

TEST_F(VersionInfoTest, ParseNeedsAllThreeNumbers)
{
    CVersionInfo info;
    EXPECT_FALSE(info.ParseVersionString(u"6.0"));
    // The failed parse had already seen 6 and 0, yet the record keeps all its old numbers.
    EXPECT_EQ(info.GetVersionString(), CString(u"7.1.6978"));
    EXPECT_TRUE(info.ParseVersionString(u"6.0.1"));
    EXPECT_EQ(info.GetVersionString(), CString(u"6.0.1"));
    EXPECT_FALSE(info.ParseVersionString(nullptr));
}

TEST_F(VersionInfoTest, StoredAsBracedText)
{
    CVersionInfo info;
    Bytes bytes = StoreBytes([&](CArchive& ar) { info.Serialize(ar); });
    // The last byte is the text length, 10 characters; each character follows as two bytes, low
    // byte first.
    Bytes expected = {0xFF, 0xFE, 0xFF, 0x0A};
    for (char ch : std::string("{7.1.6978}"))
    {
        expected.push_back(static_cast<BYTE>(ch));
        expected.push_back(0);
    }
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes, ReadFixture("versioninfo_7_1_6978.bin"));

    CVersionInfo::SetFileVersion(KORVANTA3_0);
    // Constructed under the older file version, this record starts as 3.0.1, so the result below
    // must come from the archive.
    CVersionInfo read;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetVersionString(), CString(u"7.1.6978"));
}

TEST_F(VersionInfoTest, ReadingStopsAtTheFirstMismatch)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* result;
    };
    // Numbers are taken from left to right and the rest keep their defaults: "{5.x.2}" sets major
    // to 5, stops at x and leaves 1.6978. Without the opening brace nothing is taken. Blanks
    // before a number and a leading sign are accepted.
    const Case cases[] = {
        {u"{6.0}", u"6.0.6978"},
        {u"6.0.1", u"7.1.6978"},
        {u"{5.x.2}", u"5.1.6978"},
        {u"", u"7.1.6978"},
        {u"{ 6. -2.+3}", u"6.-2.3"},
        // Numbers beyond an int read as its nearest end; the version number still orders them.
        {u"{99999999999.1.2}", u"2147483647.1.2"},
        {u"{-99999999999.1.2}", u"-2147483648.1.2"},
    };
    for (const Case& c : cases)
    {
        Bytes bytes = StoreBytes([&](CArchive& ar) { ar << CString(c.text); });
        CVersionInfo info;
        LoadBytes(bytes, [&](CArchive& ar) { info.Serialize(ar); });
        EXPECT_EQ(info.GetVersionString(), CString(c.result)) << CString(c.text).ToUTF8();
    }
}

TEST_F(VersionInfoTest, BuildDateIsMidnightOfTheTwentiethOfJanuary2010)
{
    CTime date = CVersionInfo::GetBuildDate();
    // CTime counts months from 1, so 1 is January.
    EXPECT_EQ(date.GetYear(), 2010);
    EXPECT_EQ(date.GetMonth(), 1);
    EXPECT_EQ(date.GetDay(), 20);
    EXPECT_EQ(date.GetHour(), 0);
}

} // namespace
