// The diagnostics log keeps the lower layers' debug lines off the terminal unless it is switched on;
// failed assertions are not debug lines, and go to the standard error stream, never the output.
#include "foundation/diagnostics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"

namespace
{

struct Printed
{
    std::string out;
    std::string err;
};

Printed Capture(const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    action();
    Printed printed;
    printed.err = testing::internal::GetCapturedStderr();
    printed.out = testing::internal::GetCapturedStdout();
    return printed;
}

// Reads a DWORD from two bytes: the archive runs out of data.
void ReadPastTheEnd()
{
    std::vector<BYTE> bytes = {0x01, 0x02};
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try
    {
        DWORD value = 0;
        ar >> value;
        ADD_FAILURE() << "read past the end";
    }
    catch (CException* e)
    {
        e->Delete();
    }
}

class DiagnosticsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_bWasEnabled = SetDiagnosticsEnabled(false); }
    void TearDown() override { SetDiagnosticsEnabled(m_bWasEnabled); }
    bool m_bWasEnabled = false;
};

} // namespace

TEST_F(DiagnosticsTest, ArchiveFailuresAreDebugLinesOnlyWhenSwitchedOn)
{
    const Printed off = Capture(ReadPastTheEnd);
    EXPECT_EQ(off.out, "");
    EXPECT_EQ(off.err, "");

    EXPECT_FALSE(SetDiagnosticsEnabled(true));
    EXPECT_TRUE(DiagnosticsEnabled());
    const Printed on = Capture(ReadPastTheEnd);
    EXPECT_EQ(on.out, "");
    EXPECT_EQ(on.err, "not enough data read\nthrow CArchiveException: 3\n");
    const Printed line = Capture([] { DiagnosticLine("count %d of %s", 7, "faces"); });
    EXPECT_EQ(line.err, "count 7 of faces\n");

    EXPECT_TRUE(SetDiagnosticsEnabled(false));
    EXPECT_EQ(Capture([] { DiagnosticLine("silent"); }).err, "");
}

TEST_F(DiagnosticsTest, FailedAssertionsGoToTheErrorStreamWhateverTheLog)
{
    for (const bool bLog : {false, true})
    {
        SetDiagnosticsEnabled(bLog);
        const Printed printed = Capture([] { AfxAssertFailedLine("model/face", 12, "pLoop != NULL"); });
        EXPECT_EQ(printed.out, "") << bLog;
        EXPECT_EQ(printed.err, "model/face:12: failed assertion `pLoop != NULL'\n") << bLog;
    }
}
