// The view's name in the top left corner of a model window on an X server (ctest starts this program
// under xvfb-run), as the window opened on "box.kvr" first draws it: the program starts with its
// untitled window and the file takes that window's place, so the view draws in a context other than
// the one it drew in first. The name shows as text - dark strokes on the background - not as a block
// of the text's colour.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/viewname_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;

TEST(ViewNameWindowTest, TheNameOfTheViewIsTextFromTheFirstFrame)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_viewnamewindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    // The box's camera looks along the y axis: the view is named "Front".
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    // The name's dark pixels and the rectangle around them, in each window drawn.
    struct Seen
    {
        std::string what;
        ViewNameInk ink;
    };
    std::vector<Seen> seen;
    auto look = [&](const std::string& what, KorvantaController* pController) {
        seen.push_back({what, LookAtViewName(pController != nullptr ? pController->mainView() : nullptr)});
    };
    ASSERT_TRUE(WriteRedBox(dir / "other.kvr"));
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            look("the first window", &controller);
            // Another file opened beside it, then closed: each window draws its own name.
            KorvantaDocument* pOther =
                KorvantaDocumentController::shared().openDocumentWithContentsOfFile(dir / "other.kvr", true);
            KorvantaController* pOtherController =
                pOther != nullptr ? KorvantaController::controllerForDocument(*pOther) : nullptr;
            Settle();
            look("the window opened beside it", pOtherController);
            if (pOtherController != nullptr && pOtherController->window() != nullptr)
                pOtherController->window()->performClose(nullptr);
            Settle();
            look("the first window again", &controller);
        });
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(run.bActed);
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& one : seen)
        EXPECT_TRUE(IsText(one.ink)) << one.what << ": " << one.ink.dark << " dark pixels in a rectangle of "
                                     << one.ink.boxed;

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
