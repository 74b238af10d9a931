// Prints made from the model window on a screen of a point and a half of pixels (Qt's scale factor
// 1.5) are those of a plain screen, byte for byte, raster and hidden-line alike: the window of the
// scenes sample, whose row of scene tabs leaves its view 455 points high, 682.5 pixels at that
// scale. Each print runs in a program of its own at its scale, as `Korvanta --print` does with a
// display: the window shows, the print panel is answered Print.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "app/shell/modelrunner.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/childrun.h"

namespace fs = std::filesystem;

namespace
{

constexpr const char* kOutputVariable = "KV_SCALED_PRINT_DIR";

// A PDF's bytes without the moment it was made, which is all two prints of one picture may differ in.
std::string Timeless(const std::string& pdf)
{
    return std::regex_replace(pdf, std::regex(R"(/CreationDate \([^)]*\))"), "/CreationDate ()");
}

} // namespace

// The prints of one scale, in the folder the test below names: raster.pdf and vector.pdf.
TEST(ScaledPrintWindowTest, PrintsTheScenesSampleAtThisScale)
{
    const char* output = std::getenv(kOutputVariable);
    if (output == nullptr)
        GTEST_SKIP() << "run by the test below";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = output;
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    for (const char* mode : {"raster", "vector"})
    {
        SCOPED_TRACE(mode);
        platform::Application::shared().reset();
        auto& loop = platform::RunLoop::main();
        loop.reset();
        const platform::RunLoop::Id guard =
            loop.performAfterDelay(120.0, [] { platform::Application::shared().terminate(); });
        const fs::path pdf = dir / (std::string(mode) + ".pdf");
        std::ostringstream out, err;
        const int status = RunCommandLine(
            {"--print", pdf.string(), std::string("--") + mode, "bin/Resources/Samples/scenes.kvr"}, out,
            err);
        loop.cancelTimer(guard);
        EXPECT_EQ(status, 0) << err.str();
        EXPECT_EQ(out.str(), pdf.string() + ": 1 page\n");
    }
}

TEST(ScaledPrintWindowTest, PrintsAtAPointAndAHalfAreThoseOfAPlainScreen)
{
    if (std::getenv("QT_SCALE_FACTOR") != nullptr || std::getenv(kOutputVariable) != nullptr)
        GTEST_SKIP() << "already scaled";
    const fs::path dir = fs::temp_directory_path() / ("kv_scaledprint_" + std::to_string(::getpid()));
    for (const char* factor : {"1", "1.5"})
    {
        SCOPED_TRACE(factor);
        const fs::path prints = dir / factor;
        fs::create_directories(prints);
        std::string err;
        const int status = testsupport::runChild(
            "ScaledPrintWindowTest.PrintsTheScenesSampleAtThisScale",
            {std::string("QT_SCALE_FACTOR=") + factor, std::string(kOutputVariable) + "=" + prints.string()},
            &err);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        ASSERT_EQ(WEXITSTATUS(status), 0) << err;
    }
    for (const char* mode : {"raster.pdf", "vector.pdf"})
    {
        SCOPED_TRACE(mode);
        const std::string plain = Bytes(dir / "1" / mode);
        ASSERT_EQ(plain.compare(0, 5, "%PDF-"), 0);
        EXPECT_TRUE(Timeless(Bytes(dir / "1.5" / mode)) == Timeless(plain)) << "the prints differ";
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
