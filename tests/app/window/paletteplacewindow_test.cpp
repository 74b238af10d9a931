// The tool palette keeps its place over restarts under a window manager (openbox): the program is
// started three times on the same home, each a process of its own, and the palette shows each time
// where it showed the first time, as the X server places it, and as the program saved it.
#include <gtest/gtest.h>

#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/modelwindow/toolpalettecontroller.h"
#include "foundation/profile.h"
#include "platform/base/defaults.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/toolbar_helpers.h"
#include "tests/support/childrun.h"
#include "tests/support/xserver.h"

// Last: Xlib's macros would change the names of the headers above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace
{

// Where the X server shows the top-left corner of the window's client area, counted from the screen's.
bool PlaceOnTheXServer(QWidget* pWidget, int& x, int& y)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return false;
    ::Window child = 0;
    const bool bFound =
        XTranslateCoordinates(pDisplay, static_cast<::Window>(pWidget->windowHandle()->winId()),
                              DefaultRootWindow(pDisplay), 0, 0, &x, &y, &child) != 0;
    XCloseDisplay(pDisplay);
    return bFound;
}

} // namespace

TEST(PalettePlaceWindowTest, TheToolPaletteKeepsItsPlaceOverThreeStarts)
{
    kvtest::XServer server;
    std::string error;
    if (!server.start(&error, {"-screen", "0", "1600x1000x24"}))
        GTEST_SKIP() << error;
    kvtest::WindowManager manager;
    ASSERT_TRUE(manager.start(&error, server.display())) << error;
    const fs::path dir = fs::temp_directory_path() / ("kv_paletteplace_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    std::vector<std::string> places;
    for (int start = 0; start < 3; ++start)
    {
        std::string childErrors;
        const int status = testsupport::runChild(
            "PalettePlaceChildWindowTest.ShowsTheToolPaletteAndTellsItsPlace",
            {"DISPLAY=" + server.display(), "KV_PALETTE_TEST_DIR=" + dir.string()}, &childErrors);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childErrors;
        std::ifstream in(dir / "place.txt");
        std::string place;
        std::getline(in, place);
        places.push_back(place);
    }
    ASSERT_EQ(places.size(), 3u);
    EXPECT_NE(places[0], "");
    EXPECT_EQ(places[1], places[0]);
    EXPECT_EQ(places[2], places[0]);
    fs::remove_all(dir);
}

// The screen grows between two starts (a monitor of more lines, another resolution): the palette
// shows as far from the screen's top-left corner as before, where the user left it.
TEST(PalettePlaceWindowTest, TheToolPaletteKeepsItsPlaceFromTheTopWhenTheScreenGrows)
{
    const fs::path dir = fs::temp_directory_path() / ("kv_palettegrows_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));
    std::vector<std::string> places;
    for (const char* size : {"1600x1000x24", "1600x1200x24"})
    {
        kvtest::XServer server;
        std::string error;
        if (!server.start(&error, {"-screen", "0", size}))
            GTEST_SKIP() << error;
        kvtest::WindowManager manager;
        ASSERT_TRUE(manager.start(&error, server.display())) << error;
        std::string childErrors;
        const int status = testsupport::runChild(
            "PalettePlaceChildWindowTest.ShowsTheToolPaletteAndTellsItsPlace",
            {"DISPLAY=" + server.display(), "KV_PALETTE_TEST_DIR=" + dir.string()}, &childErrors);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childErrors;
        std::ifstream in(dir / "place.txt");
        std::string place;
        std::getline(in, place);
        // Where the X server shows it; the frame counted from the bottom differs with the screen.
        places.push_back(place.substr(0, place.find(';')));
    }
    ASSERT_EQ(places.size(), 2u);
    EXPECT_NE(places[0], "");
    EXPECT_EQ(places[1], places[0]);
    fs::remove_all(dir);
}

TEST(PalettePlaceChildWindowTest, ShowsTheToolPaletteAndTellsItsPlace)
{
    const char* dirText = std::getenv("KV_PALETTE_TEST_DIR");
    if (dirText == nullptr)
        GTEST_SKIP() << "run by PalettePlaceWindowTest";
    const fs::path dir = dirText;
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    WriteProfileInt(ToolPaletteController::kSection, ToolPaletteController::kVisibleEntry, 1);
    std::string place;
    std::string last;
    int same = 0;
    Script script;
    // The palette shows, and stays where it is for a few looks: the window manager has placed it.
    script.add(
        [&]
        {
            ToolPaletteController* pPalette = ToolPaletteController::existingController();
            if (Controller() == nullptr || pPalette == nullptr || !pPalette->window()->isVisible())
                return false;
            QWidget* pContent = platform::qt::widgetOfWindowPeer(pPalette->window()->peer());
            int x = 0, y = 0;
            if (pContent == nullptr || pContent->window()->windowHandle() == nullptr ||
                !PlaceOnTheXServer(pContent->window(), x, y))
                return false;
            const platform::Rect frame = pPalette->window()->frame();
            std::ostringstream seen;
            seen << "shown at " << x << "," << y << "; frame " << frame.x << "," << frame.y << " "
                 << frame.width << "x" << frame.height;
            same = seen.str() == last ? same + 1 : 0;
            last = seen.str();
            if (same < 10)
                return false;
            place = last;
            return true;
        });
    std::string errors;
    EXPECT_EQ(RunWithScript({(dir / "box.kvr").string()}, script, 1, &errors), 0);
    std::ofstream(dir / "place.txt") << place << '\n';
}
