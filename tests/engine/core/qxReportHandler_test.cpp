/*
 * Tests the report functions: label and output stream, the level that filters reports, the
 * replaceable handler and the answer passed back to the caller. Level, handler and _AssertOnErrors
 * are static and outlast a test, so tests that change them restore them, by hand or through
 * dazCoreExit.
 */
#include "engine/core/qxReportHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace Qon::Core
{

namespace
{

struct Captured
{
    std::string out;
    std::string err;
    int answer;
};

template <class Fn> Captured capture(Fn fn)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int answer = fn();
    // Braced initializers run from left to right, and each call ends the capture of its stream.
    Captured c{testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr(), answer};
    return c;
}

} // namespace

TEST(ReportHandler, LevelsLabelsAndAnswers)
{
    // Starts from the defaults, whatever ran before.
    qxReportHandler::dazCoreExit();
    Captured detail = capture([] { return qxReportDetail("fine %d", 1); });
    EXPECT_EQ(detail.out, "");
    Captured info = capture([] { return qxReportInfo("hello %s", "there"); });
    EXPECT_EQ(info.out, "INFO: hello there\n");
    EXPECT_EQ(info.answer, qxReportHandler::kContinue);
    Captured error = capture([] { return qxReportError("broken"); });
    EXPECT_EQ(error.err, "ERROR: broken\nNo stack trace available in this build.\n");
    EXPECT_EQ(error.answer, qxReportHandler::kDebug);
    Captured warning = capture([] { return qxReportWarning("careful"); });
    EXPECT_EQ(warning.err, "WARNING: careful\nNo stack trace available in this build.\n");
    EXPECT_EQ(warning.answer, qxReportHandler::kContinue);

    // This switch decides the answer to an error: kDebug while it is on, kContinue while it is
    // off.
    qxReportHandler::_AssertOnErrors = false;
    EXPECT_EQ(capture([] { return qxReportError("x"); }).answer, qxReportHandler::kContinue);
    qxReportHandler::_AssertOnErrors = true;
}

TEST(ReportHandler, LevelZeroKeepsErrorsVisibleAndUnknownTypes)
{
    qxReportHandler::setDefaultReportHandlerFunctionLevel(qxReportHandler::kInternalError);
    EXPECT_EQ(qxReportHandler::_ReportLevel, 1);
    // High enough to let a report of type 9 through, which has no label of its own.
    qxReportHandler::_ReportLevel = 9;
    Captured odd =
        capture([] { return qxReportHandler::report(static_cast<qxReportHandler::ReportType>(9), "odd"); });
    EXPECT_EQ(odd.out, "UNKNOWN: odd\n");
    qxReportHandler::dazCoreExit();
    EXPECT_EQ(qxReportHandler::_ReportLevel, 5);
}

TEST(ReportHandler, LongTextIsCut)
{
    std::string text(5000, 'x');
    // Static, because a lambda that captures nothing can still reach it and can be stored as a
    // plain function.
    static std::string seen;
    qxReportHandler::_Handler = [](qxReportHandler::ReportType, const char* t)
    {
        seen = t;
        return (int)qxReportHandler::kNotAgain;
    };
    EXPECT_EQ(qxReportNotice("%s", text.c_str()), qxReportHandler::kNotAgain);
    EXPECT_EQ(seen.size(), 4095u);
    qxReportHandler::_Handler = nullptr;
    // Without a handler the report goes nowhere and the answer is kContinue.
    EXPECT_EQ(qxReportError("silent"), qxReportHandler::kContinue);
    qxReportHandler::dazCoreExit();
}

TEST(ReportHandler, AssertionLineAndExecutionGoesOn)
{
    testing::internal::CaptureStderr();
    QX_ASSERT(1 + 1 == 3);
    std::string err = testing::internal::GetCapturedStderr();
    // The path in front depends on the build, so only parts of the line are matched. Reaching this
    // point shows that the failed assertion did not end the process.
    EXPECT_NE(err.find(": failed assertion `1 + 1 == 3'\n"), std::string::npos);
    EXPECT_NE(err.find("qxReportHandler_test.cpp:"), std::string::npos);
}

} // namespace Qon::Core
