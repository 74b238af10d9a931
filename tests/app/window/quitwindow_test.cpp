// Quitting with unsaved work, on an X server (ctest starts this program under xvfb-run) and through the
// window system's input only: each model is edited from its Edit menu, Ctrl+Q is pressed on a model
// window and each alert that asks about unsaved changes is answered by a click on one of its buttons.
// Cancel keeps the program and every window; Save writes the file; Don't Save ends and leaves the file
// as it was; several edited documents are asked about one by one.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/entity/selectionset.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/childrun.h"
#include "tests/support/xserver.h"
#include "tools/document/autosavelist.h"

namespace fs = std::filesystem;

// A namespace of its own: the window tests are compiled together.
namespace quitwindow
{

void ClickOn(QWidget* pWidget)
{
    QWidget* pWindow = pWidget->window();
    QTest::mouseClick(pWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      pWidget->mapTo(pWindow, pWidget->rect().center()));
}

struct Seen
{
    std::string reached;
    std::vector<std::string> asked; // each alert's text, as answered
    bool bCancelKeptEverything = true;
    bool bTimedOut = false;
};

// Steps tried on every tick until each says it is done; one that never comes ends the run.
class Script
{
public:
    using Step = std::function<bool()>;
    void add(std::string name, Step step) { m_steps.push_back({std::move(name), std::move(step)}); }
    void start(Seen& seen)
    {
        m_pSeen = &seen;
        tick();
    }

private:
    void tick()
    {
        if (m_next < m_steps.size() && m_steps[m_next].second())
        {
            m_pSeen->reached = m_steps[m_next].first;
            ++m_next;
        }
        // The last step quits the program itself; the script only ends a run that stopped short.
        if (++m_ticks > kMostTicks)
        {
            m_pSeen->bTimedOut = true;
            platform::Application::shared().terminate();
            return;
        }
        if (platform::Application::shared().isTerminated())
            return;
        platform::RunLoop::main().performAfterDelay(
            0.1, [this] { tick(); }, platform::kCommonRunLoopModes);
    }

    static constexpr int kMostTicks = 1500;
    std::vector<std::pair<std::string, Step>> m_steps;
    size_t m_next = 0;
    int m_ticks = 0;
    Seen* m_pSeen = nullptr;
};

// Each row: the models opened, then the answers given to the alerts in the order they come, Ctrl+Q
// pressed again after each Cancel. Each runs in a process of its own (the next test), as each start of
// the program is one.
TEST(QuitWindowTest, ChildQuittingAsItsRowSays)
{
    const char* rowText = std::getenv("KV_QUIT_TEST_ROW");
    if (rowText == nullptr)
        GTEST_SKIP() << "run by QuitAsksAboutEachEditedModel";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const struct
    {
        const char* what;
        int models;
        std::vector<const char*> answers;
        std::vector<bool> written; // per model: the file holds the edit
    } rows[] = {
        {"Cancel keeps everything, then Save writes", 1, {"Cancel", "Save"}, {true}},
        {"Don't Save ends and the file stays", 1, {"Don't Save"}, {false}},
        {"two edited models are asked about each", 2, {"Save", "Don't Save"}, {true, false}},
    };
    const fs::path dir = fs::temp_directory_path() / ("kv_quitwindow_" + std::to_string(::getpid()));
    const fs::path savedDefaults = platform::UserDefaults::standard().file();
    {
        const auto& row = rows[std::atoi(rowText)];
        SCOPED_TRACE(row.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        platform::UserDefaults::standard().setFile(dir / "defaults.conf");
        std::vector<fs::path> models;
        std::vector<std::string> before;
        for (int i = 0; i < row.models; ++i)
        {
            models.push_back(dir / ("box" + std::to_string(i + 1) + ".kvr"));
            ASSERT_TRUE(WriteRedBox(models.back()));
            before.push_back(Bytes(models.back()));
        }

        platform::Application::shared().reset();
        platform::clearAlertAnswers();
        auto& loop = platform::RunLoop::main();
        loop.reset();
        Seen seen;
        Script script;
        for (const fs::path& model : models)
            script.add("edited " + model.filename().string(),
                       [&, model]
                       {
                           KorvantaDocument* pDocument = DocumentOf(model);
                           QWidget* pWindow = WidgetOf(pDocument);
                           if (pWindow == nullptr || !Active(pWindow) || ShownBox() != nullptr)
                               return false;
                           if (pDocument->GetModel()->GetSelectionSet().empty() &&
                               !ChooseMenuItem(pWindow, QStringLiteral("Edit"), QStringLiteral("Select All")))
                               return false;
                           ChooseMenuItem(pWindow, QStringLiteral("Edit"), QStringLiteral("Delete"));
                           return pDocument->isDocumentEdited();
                       });
        const auto quit = [&]
        {
            script.add("Ctrl+Q",
                       [&]
                       {
                           QWidget* pWindow = nullptr;
                           for (const fs::path& model : models)
                               if (pWindow == nullptr)
                                   pWindow = WidgetOf(DocumentOf(model));
                           if (!Active(pWindow))
                               return false;
                           Key(pWindow, Qt::Key_Q, Qt::ControlModifier);
                           return true;
                       });
        };
        quit();
        for (const char* answer : row.answers)
        {
            const std::string button = answer;
            script.add(std::string("answered ") + answer,
                       [&, button]
                       {
                           QMessageBox* pBox = ShownBox();
                           if (pBox == nullptr)
                               return false;
                           QAbstractButton* pChosen = nullptr;
                           for (QAbstractButton* pButton : pBox->buttons())
                               if (pButton->text().remove(QLatin1Char('&')).toStdString() == button)
                                   pChosen = pButton;
                           if (pChosen == nullptr)
                               return false;
                           seen.asked.push_back(pBox->text().toStdString() + " " +
                                                pBox->informativeText().toStdString());
                           ClickOn(pChosen);
                           return true;
                       });
            if (button == "Cancel")
            {
                script.add("everything kept",
                           [&]
                           {
                               if (ShownBox() != nullptr)
                                   return false;
                               for (const fs::path& model : models)
                               {
                                   KorvantaDocument* pDocument = DocumentOf(model);
                                   seen.bCancelKeptEverything = seen.bCancelKeptEverything &&
                                                                WidgetOf(pDocument) != nullptr &&
                                                                pDocument->isDocumentEdited();
                               }
                               seen.bCancelKeptEverything =
                                   seen.bCancelKeptEverything &&
                                   !platform::Application::shared().isTerminated() &&
                                   !platform::Application::shared().isTerminationPending();
                               return true;
                           });
                quit();
            }
        }
        script.start(seen);
        // Never waits for ever: a program that did not end by then is ended.
        const platform::RunLoop::Id guard = loop.performAfterDelay(
            200.0, [] { platform::Application::shared().terminate(); }, platform::kCommonRunLoopModes);
        std::vector<std::string> arguments;
        for (const fs::path& model : models)
            arguments.push_back(model.string());
        std::ostringstream out, err;
        RunCommandLine(arguments, out, err);
        loop.cancelTimer(guard);

        EXPECT_FALSE(seen.bTimedOut) << "stopped after: " << seen.reached;
        EXPECT_EQ(seen.reached, std::string("answered ") + row.answers.back());
        ASSERT_EQ(seen.asked.size(), row.answers.size());
        // Each alert names the model it asks about, in the order the models were opened.
        size_t next = 0;
        for (size_t i = 0; i < seen.asked.size(); ++i)
        {
            const std::string name = models[next].stem().string();
            EXPECT_NE(seen.asked[i].find(name), std::string::npos) << seen.asked[i];
            if (std::string(row.answers[i]) != "Cancel")
                ++next;
        }
        EXPECT_TRUE(seen.bCancelKeptEverything);
        for (size_t i = 0; i < models.size(); ++i)
        {
            SCOPED_TRACE(models[i].filename().string());
            EXPECT_EQ(Bytes(models[i]) != before[i], row.written[i]);
        }
        EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());
    }
    platform::UserDefaults::standard().setFile(savedDefaults);
    fs::remove_all(dir);
}

TEST(QuitWindowTest, QuitAsksAboutEachEditedModel)
{
    for (const char* row : {"0", "1", "2"})
    {
        SCOPED_TRACE(row);
        std::string err;
        const int status = testsupport::runChild("QuitWindowTest.ChildQuittingAsItsRowSays",
                                                 {std::string("KV_QUIT_TEST_ROW=") + row}, &err);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    }
}

// Run in a child of the next test, on an X server of the test's own: the model named by
// KV_QUIT_TEST_MODEL is edited through its Edit menu, then "ready" is said and the program waits for
// its end, which comes from outside.
TEST(QuitWindowTest, ChildEditingUntilItsEndComes)
{
    const char* model = std::getenv("KV_QUIT_TEST_MODEL");
    if (model == nullptr)
        GTEST_SKIP() << "run by AnEndThatAsksNobodyLeavesTheEditsInTheAutosave";
    platform::UserDefaults::standard().setFile(fs::path(model).parent_path() / "defaults.conf");
    Seen seen;
    Script script;
    const fs::path path = model;
    script.add("edited",
               [&]
               {
                   KorvantaDocument* pDocument = DocumentOf(path);
                   QWidget* pWindow = WidgetOf(pDocument);
                   if (pWindow == nullptr || !Active(pWindow))
                       return false;
                   if (pDocument->GetModel()->GetSelectionSet().empty() &&
                       !ChooseMenuItem(pWindow, QStringLiteral("Edit"), QStringLiteral("Select All")))
                       return false;
                   ChooseMenuItem(pWindow, QStringLiteral("Edit"), QStringLiteral("Delete"));
                   return pDocument->isDocumentEdited();
               });
    script.add("ready",
               [&]
               {
                   std::fputs("ready\n", stdout);
                   std::fflush(stdout);
                   return true;
               });
    script.add("waiting", [] { return false; });
    script.start(seen);
    std::ostringstream out, err;
    RunCommandLine({path.string()}, out, err);
    // The program's main ends the process by the signal that ended the run; here the status says so.
    std::_Exit(platform::Application::shared().terminationSignal() != 0
                   ? 128 + platform::Application::shared().terminationSignal()
                   : 0);
}

// A program that must end without asking (its display gone, a termination signal) keeps the unsaved
// edits in the model's autosave, listed for the next start, before it ends.
TEST(QuitWindowTest, AnEndThatAsksNobodyLeavesTheEditsInTheAutosave)
{
    const struct
    {
        const char* what;
        bool bStopServer; // else the signal
        int signal;
        int status;
    } rows[] = {{"the display is lost", true, 0, 3},
                {"SIGTERM", false, SIGTERM, 128 + SIGTERM},
                {"SIGINT (Ctrl+C)", false, SIGINT, 128 + SIGINT},
                {"SIGHUP (the terminal closed)", false, SIGHUP, 128 + SIGHUP}};
    const fs::path dir = fs::temp_directory_path() / ("kv_quitend_" + std::to_string(::getpid()));
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path model = dir / "box.kvr";
        ASSERT_TRUE(WriteRedBox(model));
        kvtest::XServer server;
        std::string error;
        if (!server.start(&error))
            GTEST_SKIP() << error;
        const std::string errPath = (dir / "child.err").string();
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> env = {"DISPLAY=" + server.display(),
                                        "KV_QUIT_TEST_MODEL=" + model.string()};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("DISPLAY=", 0) != 0)
                env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=QuitWindowTest.ChildEditingUntilItsEndComes";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);

        std::string said;
        pollfd pfd{out[0], POLLIN, 0};
        while (said.find("ready\n") == std::string::npos && ::poll(&pfd, 1, 120000) > 0)
        {
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            said.append(buffer, static_cast<size_t>(n));
        }
        ::close(out[0]);
        EXPECT_NE(said.find("ready\n"), std::string::npos) << said;
        if (row.bStopServer)
            server.stop();
        else
            ::kill(child, row.signal);

        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 1200 && ended == 0; ++i)
        {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (ended == 0)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the program did not end";
        }
        std::ifstream in(errPath);
        const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
        EXPECT_EQ(WEXITSTATUS(status), row.status) << err;

        // The autosave beside the model holds the edit (the box deleted), and the list names it.
        const fs::path autosave = dir / "AutoSave_box.kvr";
        ASSERT_TRUE(fs::exists(autosave)) << err;
        auto* pKept = new CKorvantaModel;
        EXPECT_TRUE(pKept->LoadFile(ustring(autosave.string()).c_str()));
        int left = 0;
        for (CDrawingElement* pElement : pKept->GetRootComponent()->GetElements())
            left += pElement != nullptr;
        EXPECT_EQ(left, 0);
        pKept->Release();
        EXPECT_NE(Bytes(dir / "defaults.conf").find(autosave.string()), std::string::npos);
        // The next start offers it: the run that wrote it has ended.
        const fs::path saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(dir / "defaults.conf");
        const std::vector<autosave_list::Record> offers =
            autosave_list::TakeOffers(autosave_list::UserFolder(), {});
        platform::UserDefaults::standard().setFile(saved);
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_EQ(offers[0].path, autosave.u16string());
    }
    fs::remove_all(dir);
}

} // namespace quitwindow
