// The program on an X server, killed (SIGKILL) after autosaving two edited models: the next start
// offers each autosave in an alert that names the model; Return opens it with the edit in a window
// titled for its file and "(Recovered)", Escape keeps it for later, and a later start's Discard
// deletes it. Entries of autosave files that are gone leave the list.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "platform/application/application.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"
#include "tests/support/childrun.h"
#include "tools/document/autosavelist.h"

// Last: its macros would change the names above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace
{

const char kChildFolder[] = "KV_RECOVER_WINDOW_DIR";

// The paths the autosave list names, joined as it joins them.
std::u16string List()
{
    autosave_list::Entries paths;
    for (const std::u16string& entry : autosave_list::Read())
        paths.push_back(autosave_list::ParseEntry(entry).path);
    return autosave_list::Join(paths);
}

platform::Window* ShownWindow(KorvantaDocument* pDocument)
{
    platform::Window* pWindow = pDocument != nullptr && pDocument->firstWindowController() != nullptr
                                    ? pDocument->firstWindowController()->window()
                                    : nullptr;
    return pWindow != nullptr && pWindow->isVisible() ? pWindow : nullptr;
}

// Runs the action about every 50 ms, in every mode (an alert's too), until it answers true or the
// generous bound has passed.
void Every(std::function<bool()> action, double deadline = platform::monotonicTime() + 120.0)
{
    platform::RunLoop::main().performAfterDelay(
        0.05,
        [action = std::move(action), deadline]() mutable
        {
            if (!action() && platform::monotonicTime() < deadline)
                Every(std::move(action), deadline);
        },
        platform::kCommonRunLoopModes);
}

QMessageBox* ShownAlert()
{
    auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return pBox != nullptr && pBox->isVisible() ? pBox : nullptr;
}

struct Offer
{
    std::string text; // the alert's text and informative text
    std::string buttons;
};

using Answer = std::function<void(QMessageBox&)>;

// What the pollers of one start share; they stop once the start has ended.
struct StartState
{
    std::vector<Answer> answers;
    size_t answered = 0;
    std::vector<Offer> offers;
    std::function<void()> then;
    bool bDone = false;
    bool bEnded = false;
};

// A start of the program with no file: each recovery alert is seen and answered by the next answer
// (later ones by Escape); once the alerts are answered and the windows are up, `then` looks and the
// program ends. Answers the offers seen.
std::vector<Offer> Start(std::vector<Answer> answers, std::function<void()> then)
{
    // A fresh start of the application in this process.
    platform::Application::shared().reset();
    platform::RunLoop::main().reset();
    auto state = std::make_shared<StartState>();
    state->answers = std::move(answers);
    state->then = std::move(then);
    Every(
        [state]
        {
            if (state->bEnded)
                return true;
            QMessageBox* pBox = ShownAlert();
            if (pBox == nullptr)
                return false;
            std::string buttons;
            for (QAbstractButton* pButton : pBox->buttons())
                buttons += (buttons.empty() ? "" : "/") + pButton->text().toStdString();
            state->offers.push_back({(pBox->text() + "\n" + pBox->informativeText()).toStdString(), buttons});
            if (state->answered < state->answers.size())
                state->answers[state->answered++](*pBox);
            else
                QTest::keyClick(pBox, Qt::Key_Escape);
            return false;
        });
    Every(
        [state]
        {
            if (state->bEnded)
                return true;
            auto& controller = KorvantaDocumentController::shared();
            if (ShownAlert() != nullptr || state->answered < state->answers.size() ||
                controller.documents().empty())
                return false;
            for (KorvantaDocument* pDocument : controller.documents())
                if (ShownWindow(pDocument) == nullptr)
                    return false;
            state->then();
            state->bDone = true;
            platform::Application::shared().terminate();
            return true;
        });
    const platform::RunLoop::Id guard = platform::RunLoop::main().performAfterDelay(
        120.0, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    RunCommandLine({}, out, err);
    platform::RunLoop::main().cancelTimer(guard);
    state->bEnded = true;
    EXPECT_TRUE(state->bDone) << "the start did not settle";
    return state->offers;
}

} // namespace

// Run in a child of the next test: two model files open, each is emptied, autosaved, and the program
// is killed.
TEST(RecoverWindowTest, ChildEditsAutosavesAndIsKilled)
{
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr)
        GTEST_SKIP() << "run by AKilledRunsAutosavesAreOfferedAtTheNextStart";
    const fs::path dir(folder);
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    Every(
        [&]
        {
            const std::vector<KorvantaDocument*> documents = KorvantaDocumentController::shared().documents();
            if (documents.size() != 2 || ShownWindow(documents[0]) == nullptr ||
                ShownWindow(documents[1]) == nullptr)
                return false;
            for (KorvantaDocument* pDocument : documents)
            {
                pDocument->GetDoc()->Activate();
                pDocument->GetDoc()->SelectAll(nullptr);
                pDocument->GetDoc()->DeleteSelection();
                // What the autosave timer does when it fires.
                pDocument->onAutosave();
            }
            ::kill(::getpid(), SIGKILL);
            return true;
        });
    std::ostringstream out, err;
    RunCommandLine({(dir / "box.kvr").string(), (dir / "plan.kvr").string()}, out, err);
    FAIL() << "the program was not killed";
}

TEST(RecoverWindowTest, AKilledRunsAutosavesAreOfferedAtTheNextStart)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_recoverwindow_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    for (const char* name : {"box.kvr", "plan.kvr"})
        fs::copy_file("bin/Resources/Samples/red-box.kvr", dir / name);
    // Xvfb starts over when its last client leaves: a connection held from before the child to the
    // end keeps the server from resetting under the next start.
    const std::unique_ptr<Display, int (*)(Display*)> held(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(held, nullptr);
    std::string err;
    const int status = testsupport::runChild(
        "RecoverWindowTest.ChildEditsAutosavesAndIsKilled",
        {std::string(kChildFolder) + "=" + dir.string(), "XDG_DATA_HOME=" + (dir / "data").string()}, &err);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status << "\n" << err;
    const fs::path boxSave = dir / "AutoSave_box.kvr";
    const fs::path planSave = dir / "AutoSave_plan.kvr";
    ASSERT_TRUE(fs::exists(boxSave));
    ASSERT_TRUE(fs::exists(planSave));

    const fs::path saved = platform::UserDefaults::standard().file();
    const std::string savedData = std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_EQ(List(), boxSave.u16string() + u";" + planSave.u16string());
    // An entry whose file has gone is dropped (a line on the error stream says so).
    WriteProfileString(
        u"AutoSave", u"AutoSaveFile",
        (autosave_list::Join(autosave_list::Read()) + u";" + (dir / "AutoSave_gone.kvr").u16string())
            .c_str());

    // Second start: Return opens the box's autosave, Escape leaves the plan's for later.
    struct Seen
    {
        std::string title;
        int elements = -1;
        bool bEdited = false;
        bool bAutosaveKept = false;
        std::u16string list;
    } seen;
    std::vector<Offer> offers =
        Start({[](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
               [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
              [&]
              {
                  for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
                      if (!pDocument->recoveredFile().empty())
                      {
                          seen.title = ShownWindow(pDocument)->title().utf8();
                          seen.elements = pDocument->GetModel()->GetRootComponent()->GetElementCount();
                          seen.bEdited = pDocument->isDocumentEdited();
                          seen.bAutosaveKept = fs::exists(boxSave);
                          seen.list = List();
                          // Closed as Don't Save closes it: the user's decision.
                          pDocument->korvantaDocumentShouldClose(true, {});
                          pDocument->close();
                      }
              });
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_NE(offers[0].text.find("\"box\" (" + (dir / "box.kvr").string() + ") was autosaved at "),
              std::string::npos)
        << offers[0].text;
    EXPECT_NE(offers[1].text.find("\"plan\""), std::string::npos) << offers[1].text;
    EXPECT_EQ(offers[0].buttons, "Open/Later/Discard");
    EXPECT_EQ(seen.title, "box (Recovered) - Korvanta");
    EXPECT_EQ(seen.elements, 0); // the edit, where the file has the box
    EXPECT_TRUE(seen.bEdited);
    EXPECT_TRUE(seen.bAutosaveKept);
    EXPECT_EQ(seen.list, boxSave.u16string() + u";" + planSave.u16string());
    EXPECT_FALSE(fs::exists(boxSave));
    EXPECT_TRUE(fs::exists(planSave));
    EXPECT_EQ(List(), u";" + planSave.u16string());

    // Third start: the plan's autosave is offered again and Discard (a click) deletes it.
    offers = Start({[](QMessageBox& box)
                    {
                        for (QAbstractButton* pButton : box.buttons())
                            if (pButton->text() == "Discard")
                                QTest::mouseClick(pButton, Qt::LeftButton);
                    }},
                   [] {});
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_NE(offers[0].text.find("\"plan\""), std::string::npos) << offers[0].text;
    EXPECT_FALSE(fs::exists(planSave));
    EXPECT_EQ(List(), u"");
    // The files themselves were never touched.
    EXPECT_EQ(fs::file_size(dir / "box.kvr"), fs::file_size("bin/Resources/Samples/red-box.kvr"));

    platform::UserDefaults::standard().setFile(saved);
    if (savedData.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    fs::remove_all(dir);
}
