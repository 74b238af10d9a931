// The status bar's prompt on an X server: the window of the model the program starts with and the one
// File > Open... brings each show the active tool's prompt.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/actions/applicationselectors.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "platform/application/filepanel.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/responder.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;

namespace
{

// A missing controller or prompt field gives a marker instead of an empty string, so a window that
// never came can be told from a blank prompt.
std::string PromptOf(const KorvantaController* pController)
{
    return pController != nullptr && pController->promptText() != nullptr
               ? pController->promptText()->stringValue().utf8()
               : "<no window>";
}

} // namespace

// Both prompts are read inside the callback, while the windows are up, and compared after the run
// through the copied strings.
TEST(StatusPromptWindowTest, EveryModelWindowShowsTheActiveToolsPrompt)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_promptwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Remembered because the defaults object is shared by the process: it is pointed back here at
    // the end, before the temporary folder goes.
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));
    ASSERT_TRUE(WriteRedBox(dir / "other.kvr"));

    std::string first;
    std::string opened;
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            Settle();
            first = PromptOf(&controller);
            // Queued before the action is sent, since opening a document asks for a file and the
            // answer must already be waiting.
            platform::pushFilePanelAnswer({platform::kOKButton, {dir / "other.kvr"}});
            platform::sendAction(selector::kOpenDocument, nullptr, nullptr);
            KorvantaController* pOther = nullptr;
            // The second window may need several turns to come. The wait ends once one is visible,
            // or after 100 turns with pOther still null; opened then becomes "<no window>" and the
            // comparison with a real prompt fails instead of the run hanging.
            for (int i = 0; i < 100 && pOther == nullptr; ++i)
            {
                Settle();
                for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
                    if (KorvantaController* pController =
                            KorvantaController::controllerForDocument(*pDocument);
                        pController != &controller && pController != nullptr &&
                        pController->window() != nullptr && pController->window()->isVisible())
                        pOther = pController;
            }
            Settle();
            opened = PromptOf(pOther);
            if (pOther != nullptr)
                pOther->window()->performClose(nullptr);
            Settle();
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    // The string starts out empty, so this also fails if the callback never ran, and it keeps two
    // blank prompts from passing as equal.
    EXPECT_NE(first, "");
    EXPECT_EQ(opened, first);

    // An answer left unused would otherwise stay queued for a later test in the same process.
    platform::clearFilePanelAnswers();
    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
