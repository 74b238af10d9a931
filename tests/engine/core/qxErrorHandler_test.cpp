/*
 * Checks the reporting side of the engine: level and assertion settings read from a registry,
 * messages passed to a replaceable handler, and standard output copied to a file. The tests change
 * static state of the report and output classes and swap the core's registry, so each change has
 * to be undone before the next test. The last test needs no engine and covers the string case
 * helpers.
 */
#include "engine/core/qxErrorHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxReportHandler.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

// The handler is a plain function pointer with no context argument, so what it receives is kept in
// globals.
std::string lastText;
int lastType = -1;

int recordingHandler(qxReportHandler::ReportType type, const char* text)
{
    lastType = type;
    lastText = text;
    // Differs from kContinue, the answer given without a handler, so a test can tell that this
    // value was passed back.
    return qxReportHandler::kNotAgain;
}

class ReportSettingsTest : public qxEngineTest
{
protected:
    void TearDown() override
    {
        qxReportHandler::dazCoreExit();
        qxReportHandler::_AssertOnErrors = true;
        // The core gets its own registry back before this one is released, or it would hold a
        // dangling pointer. previous is null if the test never called useSettings.
        if (DazCore && previous)
            DazCore->_registry = previous;
        registry = nullptr;
        qxEngineTest::TearDown();
    }
    // A registry in the core's place, holding the given CORE settings.
    void useSettings(std::initializer_list<std::pair<const char*, const char*>> settings)
    {
        registry.adopt(qxRegistry::_instantiateFromPool(nullptr));
        for (auto& s : settings)
            registry->setValue(2, s.first, s.second);
        // Calling this twice without restoring in between would save the test's registry here and
        // lose the core's.
        previous = DazCore->_registry;
        DazCore->_registry = registry;
    }
    qxSmartPointer<qxRegistry> registry;
    qxRegistry* previous = nullptr;
};

} // namespace

TEST_F(ReportSettingsTest, LevelAndAssertionsFromTheIniFile)
{
    struct Case
    {
        const char* level;
        int expected;
    };
    for (Case c : {Case{"kWarning", 2}, Case{"kwarning", 5}, Case{"kDetail ", 5}, Case{"kError", 1}})
    {
        // Starting from 5 makes a rejected name visible: kwarning, wrong only in case, leaves the
        // 5 in place.
        qxReportHandler::_ReportLevel = 5;
        useSettings({{"defaultReportLevel", c.level}, {"assertOnErrors", "false"}});
        qxReportHandler::checkIniFile();
        EXPECT_EQ(qxReportHandler::_ReportLevel, c.expected) << c.level;
        EXPECT_FALSE(qxReportHandler::_AssertOnErrors);
        DazCore->_registry = previous;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(qxReportError("quiet"), qxReportHandler::kContinue);
    testing::internal::GetCapturedStderr();
}

TEST_F(ReportSettingsTest, ErrorObjectReportsThroughTheHandler)
{
    // An earlier engine run of this process may have unregistered the class.
    qxErrorHandler::_Unregistered = false;
    qxErrorHandler* handler = qxErrorHandler::getErrorHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(qxErrorHandler::getErrorHandler(), handler);
    qxReportHandler::_Handler = &recordingHandler;
    EXPECT_EQ(handler->reportWarning("w%d", 1), qxReportHandler::kNotAgain);
    EXPECT_EQ(lastType, qxReportHandler::kWarning);
    EXPECT_EQ(lastText, "w1");
    std::string big(5000, 'e');
    handler->reportError("%s", big.c_str());
    // A message of 5000 characters is cut to 4095.
    EXPECT_EQ(lastText.size(), 4095u);
    qxReportHandler::_Handler = nullptr;
    EXPECT_EQ(handler->reportInternalError("x"), qxErrorHandler::kContinue);
    EXPECT_STREQ(qxErrorHandler::getReturnTypeMetaEnum()->getName(), "ReturnType");
}

TEST_F(ReportSettingsTest, OutputGoesToARedirectFile)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/qxoutput_" + std::to_string(getpid()) + ".txt";
    qxSmartPointer<qxFile> file;
    file.adopt(static_cast<qxFile*>(qxFile::getClassTypeSafe()->createInstance()));
    ASSERT_NE(file->fopen(path.c_str(), "w"), nullptr);
    qxOutput::setStandardOutFile(file);
    testing::internal::CaptureStdout();
    qxOutput::toStandardOut("both %d\n", 1);
    // With the flag off, text goes to the file but not to stdout.
    qxOutput::_PrintfForStdOut = false;
    std::string big(5000, 'o');
    qxOutput::toStandardOut("%s", big.c_str());
    qxOutput::_PrintfForStdOut = true;
    qxOutput::flushStandardOut();
    std::string printed = testing::internal::GetCapturedStdout();
    // Detached before the file is closed, so later output cannot reach a closed file.
    qxOutput::setStandardOutFile(nullptr);
    file->fclose();
    EXPECT_EQ(printed, "both 1\n");
    FILE* in = std::fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    std::string written;
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        written.append(chunk, n);
    std::fclose(in);
    std::remove(path.c_str());
    EXPECT_EQ(written, "both 1\n" + std::string(4095, 'o'));
}

TEST(StringFunctions, CaseHelpers)
{
    // An array, not a pointer to a literal, because both functions change the text in place.
    char text[] = "Bone 7";
    strupr(text);
    EXPECT_STREQ(text, "BONE 7");
    strlwr(text);
    EXPECT_STREQ(text, "bone 7");
    EXPECT_EQ(stricmp("Bone", "BONE"), 0);
    EXPECT_LT(stricmp("abc", "ABD"), 0);
    EXPECT_EQ(strnicmp("Bones", "BONEY", 4), 0);
    EXPECT_NE(strnicmp("Bones", "BONEY", 5), 0);
}

} // namespace Qon::Core
