// Help > Korvanta Help Center on a desktop where the opener is there but finds nothing to show the
// page with (it ends with an error, as xdg-open does without a browser): an alert says so and gives
// the guide's path. What the opener itself writes stays off the user's error stream unless the
// diagnostics log writes. The opener is a stand-in on a PATH of the test's own: no browser starts.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/modelwindow/korvantacontroller.h"
#include "foundation/diagnostics.h"
#include "platform/application/alert.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtreadback.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"

namespace fs = std::filesystem;

namespace
{

constexpr char kOpenersOwnText[] = "no method available for opening";

struct Heard
{
    bool bAlert = false;
    std::string message;
    std::string errorStream; // what reached the program's error stream meanwhile
};

void AskForTheHelpCenter(KorvantaController& controller, const fs::path& errorFile, Heard& heard)
{
    const int before = platform::alertCount();
    platform::pushAlertAnswer(platform::AlertDefault);
    // The process's own error stream, where a child that is let through writes.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    const bool bTriggered =
        platform::qt::triggerShownMenuItem(*controller.window(), {"Help"}, "Korvanta Help Center");
    // The opener's end comes back through the run loop; twenty seconds at most on a busy machine.
    for (int i = 0; i < 400 && bTriggered && platform::alertCount() == before; ++i)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        platform::RunLoop::main().runUntilIdle();
        ::usleep(50000);
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    platform::clearAlertAnswers();
    EXPECT_TRUE(bTriggered);
    heard.bAlert = platform::alertCount() > before;
    heard.message = platform::lastAlert().message.utf8();
    std::ifstream in(errorFile);
    heard.errorStream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(HelpCenterWindowTest, AnOpenerThatFailsBringsAnAlertWithTheGuidesPath)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_helpcenter_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    {
        std::ofstream opener(dir / "bin" / "xdg-open");
        opener << "#!/bin/sh\necho \"xdg-open: " << kOpenersOwnText << " '$1'\" >&2\nexit 3\n";
    }
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);
    const fs::path savedDefaults = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));
    const fs::path guide = platform::Bundle::main().resourcePath() / "Help" / "index.html";
    ASSERT_TRUE(fs::is_regular_file(guide)) << guide;

    const struct
    {
        bool bDiagnostics;
        bool bOpenersTextShown;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bDiagnostics ? "diagnostics on" : "diagnostics off");
        const bool bWas = SetDiagnosticsEnabled(c.bDiagnostics);
        Heard heard;
        const ProgramRun run =
            RunUntilModelWindowShows(dir / "box.kvr", [&](KorvantaController& controller)
                                     { AskForTheHelpCenter(controller, dir / "err.txt", heard); });
        SetDiagnosticsEnabled(bWas);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.bActed);
        EXPECT_TRUE(heard.bAlert);
        EXPECT_NE(heard.message.find("No program could open the help page"), std::string::npos)
            << heard.message;
        EXPECT_NE(heard.message.find(guide.string()), std::string::npos) << heard.message;
        EXPECT_EQ(heard.errorStream.find(kOpenersOwnText) != std::string::npos, c.bOpenersTextShown)
            << heard.errorStream;
    }

    ::setenv("PATH", path.c_str(), 1);
    platform::UserDefaults::standard().setFile(savedDefaults);
    fs::remove_all(dir);
}
