/*
 * Drives the whole program in-process from a test by queuing work on the main run loop before
 * RunCommandLine takes over the thread. A polling callback asks ShownModelController for a visible
 * window, hands its controller to the test's action and then closes the window. A second timer
 * ends the application if that takes too long. Both work on the shared application, run loop and
 * document list, so runs must follow one another.
 */
#include "tests/app/window/frontwindow_helpers.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/cexception.h"
#include "platform/application/application.h"
#include "platform/base/runloop.h"

KorvantaController* ShownModelController()
{
    auto& documents = KorvantaDocumentController::shared();
    // The size check guards the index: with no document, or with two or more, the result is null
    // and the caller polls again.
    KorvantaController* pController =
        documents.documents().size() == 1
            ? KorvantaController::controllerForDocument(*documents.documents()[0])
            : nullptr;
    if (pController == nullptr || pController->window() == nullptr || !pController->window()->isVisible())
        return nullptr;
    return pController;
}

ProgramRun RunUntilModelWindowShows(const std::filesystem::path& file,
                                    const std::function<void(KorvantaController&)>& action,
                                    double guardSeconds)
{
    ProgramRun run;
    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    // Declared before it is assigned, so that the lambda can queue itself again by name.
    std::function<void()> look;
    look = [&]
    {
        KorvantaController* pController = ShownModelController();
        if (pController == nullptr)
        {
            loop.performAfterDelay(0.1, look);
            return;
        }
        run.bActed = true;
        action(*pController);
        // What the action changed is left unsaved: the window closes without asking (the question has
        // tests of its own).
        if (KorvantaDocument* pDocument = pController->korvantaDocument())
            pDocument->updateChangeCount(platform::kChangeCleared);
        pController->window()->performClose(nullptr);
    };
    loop.performAfterDelay(0.1, look);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(guardSeconds, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    // The count is cumulative, so only the difference belongs to this run: 2 before and 3 after
    // means one failure.
    const int assertionsBefore = AfxFailedAssertionCount();
    run.status = RunCommandLine({file.string()}, out, err);
    loop.cancelTimer(guard);
    run.errors = err.str();
    // Every user's road runs without a failed internal check.
    EXPECT_EQ(AfxFailedAssertionCount() - assertionsBefore, 0)
        << "failed assertions printed while " << file << " was open";
    return run;
}
