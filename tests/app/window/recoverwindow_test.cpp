// The program on an X server, killed (SIGKILL) after autosaving two edited models: the next start
// offers each autosave in an alert that names the model; Return opens it with the edit in a window
// titled for its file and "(Recovered)", Escape keeps it for later, and a later start's Discard
// deletes it. Entries of autosave files that are gone leave the list. A recovered model's window draws
// its view's name as text.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/filepath.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "platform/application/application.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/viewname_helpers.h"
#include "tests/support/childrun.h"
#include "tests/support/xserver.h"
#include "tools/document/autosavelist.h"

// Last: its macros would change the names above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace
{

const char kChildFolder[] = "KV_RECOVER_WINDOW_DIR";
// The model files (names in the folder, "/" between them) the killed child edits.
const char kChildFiles[] = "KV_RECOVER_WINDOW_FILES";

std::vector<std::string> Names()
{
    const char* named = std::getenv(kChildFiles);
    std::vector<std::string> names;
    std::istringstream in(named != nullptr ? named : "box.kvr/plan.kvr");
    for (std::string name; std::getline(in, name, '/');)
        names.push_back(name);
    return names;
}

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
    Answer otherwise;
    size_t answered = 0;
    std::vector<Offer> offers;
    std::function<void()> then;
    bool bDone = false;
    bool bEnded = false;
};

// A start of the program with no file: each recovery alert is seen and answered by the next answer
// (later ones by `otherwise`, Escape unless said); once the alerts are answered and the windows are up,
// `then` looks and the program ends. Answers the offers seen.
std::vector<Offer> Start(
    std::vector<Answer> answers, std::function<void()> then,
    Answer otherwise = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); })
{
    // A fresh start of the application in this process.
    platform::Application::shared().reset();
    platform::RunLoop::main().reset();
    auto state = std::make_shared<StartState>();
    state->answers = std::move(answers);
    state->otherwise = std::move(otherwise);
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
                state->otherwise(*pBox);
            return false;
        });
    Every(
        [state]
        {
            if (state->bEnded)
                return true;
            // Settled only once the launch's offers are behind it: an alert's loop runs in another mode.
            auto& controller = KorvantaDocumentController::shared();
            if (ShownAlert() != nullptr || state->answered < state->answers.size() ||
                controller.documents().empty() ||
                platform::RunLoop::main().currentMode() != platform::kDefaultRunLoopMode)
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

// Run in a child of the tests below: the model files named (two by default) open, each is emptied,
// autosaved, and the program is killed.
TEST(RecoverWindowTest, ChildEditsAutosavesAndIsKilled)
{
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr)
        GTEST_SKIP() << "run by AKilledRunsAutosavesAreOfferedAtTheNextStart";
    const fs::path dir(folder);
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    std::vector<std::string> files;
    for (const std::string& name : Names())
        files.push_back((dir / name).string());
    Every(
        [&]
        {
            const std::vector<KorvantaDocument*> documents = KorvantaDocumentController::shared().documents();
            if (documents.size() != files.size())
                return false;
            for (KorvantaDocument* pDocument : documents)
                if (ShownWindow(pDocument) == nullptr)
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
    RunCommandLine(files, out, err);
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

// A recovered model opened from the alert of a start without a file takes the untitled window's place:
// its view's name draws as text, not as a block of the text's colour.
TEST(RecoverWindowTest, ARecoveredModelsWindowDrawsItsViewsNameAsText)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_recoverviewname_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    // The box's camera looks along the y axis: the view is named "Front".
    ASSERT_TRUE(WriteRedBox(dir / "front.kvr"));
    const std::unique_ptr<Display, int (*)(Display*)> held(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(held, nullptr);
    std::string err;
    const int status = testsupport::runChild("RecoverWindowTest.ChildEditsAutosavesAndIsKilled",
                                             {std::string(kChildFolder) + "=" + dir.string(),
                                              std::string(kChildFiles) + "=front.kvr",
                                              "XDG_DATA_HOME=" + (dir / "data").string()},
                                             &err);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status << "\n" << err;
    ASSERT_TRUE(fs::exists(dir / "AutoSave_front.kvr"));

    const fs::path saved = platform::UserDefaults::standard().file();
    const std::string savedData = std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    int windows = 0;
    bool bRecovered = false;
    ViewNameInk ink;
    const std::vector<Offer> offers =
        Start({[](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }},
              [&]
              {
                  for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
                  {
                      windows += ShownWindow(pDocument) != nullptr;
                      if (pDocument->recoveredFile().empty())
                          continue;
                      bRecovered = true;
                      KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument);
                      ink = LookAtViewName(pController != nullptr ? pController->mainView() : nullptr);
                      pDocument->korvantaDocumentShouldClose(true, {});
                      pDocument->close();
                  }
              });
    EXPECT_EQ(offers.size(), 1u);
    EXPECT_TRUE(bRecovered);
    EXPECT_EQ(windows, 1) << "the untitled window stayed beside the recovered one";
    EXPECT_TRUE(IsText(ink)) << ink.dark << " dark pixels in a rectangle of " << ink.boxed;

    platform::UserDefaults::standard().setFile(saved);
    if (savedData.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    fs::remove_all(dir);
}

namespace
{

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

QAbstractButton* ButtonTitled(QWidget* pParent, const QString& title)
{
    for (QAbstractButton* pButton : pParent->findChildren<QAbstractButton*>())
        if (pButton->isVisible() && pButton->text().remove(QLatin1Char('&')) == title)
            return pButton;
    return nullptr;
}

void ClickDiscard(QMessageBox& box)
{
    if (QAbstractButton* pDiscard = ButtonTitled(&box, QStringLiteral("Discard")))
        QTest::mouseClick(pDiscard, Qt::LeftButton);
}

QFileDialog* ShownFileDialog()
{
    for (QWidget* pWidget : QApplication::allWidgets())
        if (auto* pDialog = qobject_cast<QFileDialog*>(pWidget); pDialog != nullptr && pDialog->isVisible())
            return pDialog;
    return nullptr;
}

// The name the shown file dialog proposes; its Save button is clicked. Empty while none shows.
std::string SaveWithTheProposedName()
{
    QFileDialog* pDialog = ShownFileDialog();
    if (pDialog == nullptr || ShownAlert() != nullptr)
        return std::string();
    auto* pName = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* pButtons = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QAbstractButton* pSave = pButtons != nullptr ? pButtons->button(QDialogButtonBox::Save) : nullptr;
    if (pName == nullptr || pSave == nullptr || !pSave->isEnabled())
        return std::string();
    const std::string proposed = pName->text().toStdString();
    // Clicked once this step is over: the save may ask whether to replace the file, in a loop of its
    // own, and the next step answers there.
    QTimer::singleShot(0, pSave, [pSave] { QTest::mouseClick(pSave, Qt::LeftButton); });
    return proposed;
}

int ElementsOf(const fs::path& file)
{
    auto* pModel = new CKorvantaModel;
    int elements = -1;
    if (pModel->LoadFile(CStringFromPath(file)))
        elements = pModel->GetRootComponent()->GetElementCount();
    pModel->Release();
    return elements;
}

// A folder of the test's own for the models, the settings and the data folder; this process keeps its
// settings and data there until the end.
struct Scratch
{
    explicit Scratch(const std::string& name)
        : dir(fs::temp_directory_path() / (name + std::to_string(::getpid()))),
          saved(platform::UserDefaults::standard().file())
    {
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        const char* data = std::getenv("XDG_DATA_HOME");
        savedData = data != nullptr ? data : "";
    }
    ~Scratch()
    {
        platform::UserDefaults::standard().setFile(saved);
        if (savedData.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
        fs::remove_all(dir);
    }
    // What a child of this test needs to work in the folder, as this process does.
    std::vector<std::string> environment() const
    {
        return {std::string(kChildFolder) + "=" + dir.string(), "XDG_DATA_HOME=" + (dir / "data").string()};
    }
    // Copies of the red box under the names are edited, autosaved and killed in a child; the settings
    // and the data folder are this process's from then on.
    void autosaveAndKill(const std::vector<std::string>& names)
    {
        std::string files;
        for (const std::string& name : names)
        {
            fs::copy_file("bin/Resources/Samples/red-box.kvr", dir / name);
            files += (files.empty() ? "" : "/") + name;
        }
        std::vector<std::string> env = environment();
        env.push_back(std::string(kChildFiles) + "=" + files);
        std::string err;
        const int status =
            testsupport::runChild("RecoverWindowTest.ChildEditsAutosavesAndIsKilled", env, &err);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status << "\n" << err;
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    }

    fs::path dir;
    fs::path saved;
    std::string savedData;
};

} // namespace

// Run in a child of the next test, on a display of its own: a start of the program by the same user
// that answers every autosave it is offered with Discard.
TEST(RecoverWindowTest, ChildStartsOnAnotherDisplayAndDiscardsWhatItIsOffered)
{
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr)
        GTEST_SKIP() << "run by AnAutosaveOpenedInOneProgramIsOfferedByNoOther";
    platform::UserDefaults::standard().setFile(fs::path(folder) / "defaults.conf");
    const std::vector<Offer> offers = Start(
        {}, [] {}, ClickDiscard);
    EXPECT_TRUE(offers.empty()) << offers.front().text;
}

// A program opens a recovered autosave; another program of the same user, started on another display
// while the first shows it, offers nothing and deletes nothing: the autosave is the first one's at once.
TEST(RecoverWindowTest, AnAutosaveOpenedInOneProgramIsOfferedByNoOther)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> held(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(held, nullptr);
    kvtest::XServer other;
    std::string error;
    if (!other.start(&error))
        GTEST_SKIP() << error;
    Scratch scratch("kv_recoverwindow_two_");
    scratch.autosaveAndKill({"box.kvr"});
    const fs::path autoSave = scratch.dir / "AutoSave_box.kvr";
    ASSERT_TRUE(fs::exists(autoSave));
    const std::string before = Bytes(autoSave);

    struct Seen
    {
        std::string title;
        int status = -1;
        std::string err;
        bool bKept = false;
        autosave_list::Verdict verdict = autosave_list::Verdict::Drop;
    } seen;
    const std::vector<Offer> offers =
        Start({[](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }},
              [&]
              {
                  for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
                      if (!pDocument->recoveredFile().empty())
                          seen.title = ShownWindow(pDocument)->title().utf8();
                  std::vector<std::string> env = scratch.environment();
                  env.push_back("DISPLAY=" + other.display());
                  seen.status = testsupport::runChild("RecoverWindowTest."
                                                      "ChildStartsOnAnotherDisplayAndDiscardsWhatItIsOffered",
                                                      env, &seen.err);
                  seen.bKept = fs::exists(autoSave) && Bytes(autoSave) == before;
                  seen.verdict =
                      autosave_list::Judge(autosave_list::Read().at(0), autosave_list::UserFolder()).verdict;
              });
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(seen.title, "box (Recovered) - Korvanta");
    EXPECT_TRUE(WIFEXITED(seen.status) && WEXITSTATUS(seen.status) == 0) << seen.status << "\n" << seen.err;
    EXPECT_TRUE(seen.bKept);
    EXPECT_EQ(seen.verdict, autosave_list::Verdict::Live);
    // The first program has ended: the autosave waits for the next start, as it was.
    EXPECT_EQ(Bytes(autoSave), before);
    EXPECT_EQ(autosave_list::Judge(autosave_list::Read().at(0), autosave_list::UserFolder()).verdict,
              autosave_list::Verdict::Offer);
}

// Run in a child of the next test: the program starts with a model while an autosave waits to be
// offered; while the recovery alert is open the model is edited and the process is sent SIGTERM. Nobody
// answers the alert.
TEST(RecoverWindowTest, ChildIsSentATerminationSignalWhileTheAlertIsOpen)
{
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr)
        GTEST_SKIP() << "run by ATerminationSignalEndsTheProgramWhileTheRecoveryAlertIsOpen";
    const fs::path dir(folder);
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    Every(
        [&]
        {
            if (ShownAlert() == nullptr)
                return false;
            for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
            {
                pDocument->GetDoc()->Activate();
                pDocument->GetDoc()->SelectAll(nullptr);
                pDocument->GetDoc()->DeleteSelection();
            }
            ::kill(::getpid(), SIGTERM);
            return true;
        });
    // Only a program that waits for the alert's answer gets this far: a hang guard, not a measure.
    platform::RunLoop::main().performAfterDelay(
        120.0, [] { std::_Exit(3); }, platform::kCommonRunLoopModes);
    std::ostringstream out, err;
    RunCommandLine({(dir / "plan.kvr").string()}, out, err);
    // As the program's entry point ends it once the run has wound down.
    if (const int signal = platform::Application::shared().terminationSignal(); signal != 0)
    {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    FAIL() << "the program ended without the signal";
}

// A termination signal while the recovery alert is open ends the program without waiting for the
// answer: the autosave offered stays as it was, the edited model is autosaved, and both are offered at
// the next start.
TEST(RecoverWindowTest, ATerminationSignalEndsTheProgramWhileTheRecoveryAlertIsOpen)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> held(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(held, nullptr);
    Scratch scratch("kv_recoverwindow_signal_");
    scratch.autosaveAndKill({"box.kvr"});
    fs::copy_file("bin/Resources/Samples/red-box.kvr", scratch.dir / "plan.kvr");
    const fs::path boxSave = scratch.dir / "AutoSave_box.kvr";
    const fs::path planSave = scratch.dir / "AutoSave_plan.kvr";
    const std::string before = Bytes(boxSave);

    std::string err;
    const int status = testsupport::runChild(
        "RecoverWindowTest.ChildIsSentATerminationSignalWhileTheAlertIsOpen", scratch.environment(), &err);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << "\n" << err;
    EXPECT_EQ(Bytes(boxSave), before);
    EXPECT_EQ(ElementsOf(planSave), 0);
    EXPECT_EQ(ElementsOf(scratch.dir / "plan.kvr"), ElementsOf("bin/Resources/Samples/red-box.kvr"));
    platform::UserDefaults::standard().setFile(scratch.dir / "defaults.conf");
    std::vector<std::u16string> offered;
    for (const std::u16string& entry : autosave_list::Read())
        if (autosave_list::Judge(entry, autosave_list::UserFolder()).verdict == autosave_list::Verdict::Offer)
            offered.push_back(autosave_list::ParseEntry(entry).path);
    EXPECT_EQ(offered, (std::vector<std::u16string>{boxSave.u16string(), planSave.u16string()}));
}

// Run in a child of the next test: the program starts with a model, the model is edited and its Save
// As sheet opened, and while the sheet shows the process is sent SIGTERM. Nobody answers the sheet.
TEST(RecoverWindowTest, ChildIsSentATerminationSignalWhileASaveSheetIsOpen)
{
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr)
        GTEST_SKIP() << "run by ATerminationSignalEndsTheProgramWhileASaveSheetIsOpen";
    const fs::path dir(folder);
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    bool bAsked = false;
    Every(
        [&]
        {
            if (!bAsked)
            {
                for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
                    if (ShownWindow(pDocument) != nullptr)
                    {
                        pDocument->GetDoc()->Activate();
                        pDocument->GetDoc()->SelectAll(nullptr);
                        pDocument->GetDoc()->DeleteSelection();
                        pDocument->runSaveAsPanel();
                        bAsked = true;
                    }
                return false;
            }
            if (ShownFileDialog() == nullptr)
                return false;
            ::kill(::getpid(), SIGTERM);
            return true;
        });
    // Only a program that waits for the sheet's answer gets this far: a hang guard, not a measure.
    platform::RunLoop::main().performAfterDelay(
        120.0, [] { std::_Exit(3); }, platform::kCommonRunLoopModes);
    std::ostringstream out, err;
    RunCommandLine({(dir / "plan.kvr").string()}, out, err);
    if (const int signal = platform::Application::shared().terminationSignal(); signal != 0)
    {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    FAIL() << "the program ended without the signal";
}

// A termination signal while a Save As sheet is open ends the program as the sheet's Cancel would: the
// window goes with its sheet unanswered, the edited model is autosaved, its file is as it was, and
// nothing is written under a name the sheet did not get.
TEST(RecoverWindowTest, ATerminationSignalEndsTheProgramWhileASaveSheetIsOpen)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> held(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(held, nullptr);
    Scratch scratch("kv_recoverwindow_sheet_");
    fs::copy_file("bin/Resources/Samples/red-box.kvr", scratch.dir / "plan.kvr");
    const std::string before = Bytes(scratch.dir / "plan.kvr");

    std::string err;
    const int status = testsupport::runChild(
        "RecoverWindowTest.ChildIsSentATerminationSignalWhileASaveSheetIsOpen", scratch.environment(), &err);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << "\n" << err;
    EXPECT_EQ(Bytes(scratch.dir / "plan.kvr"), before);
    EXPECT_EQ(ElementsOf(scratch.dir / "AutoSave_plan.kvr"), 0);
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch.dir))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"AutoSave_plan.kvr", "data", "defaults.conf", "plan.kvr"}));
}

// A model whose name is not UTF-8 ("\xe9t\xe9.kvr", Latin-1): its autosave survives a kill and is
// offered and opened; Save As and Save a Copy As propose its own bytes (shown as "\xE9t\xE9") and write
// under them, and no file named with the shown codes appears.
TEST(RecoverWindowTest, AModelNamedInAnotherEncodingIsRecoveredAndSavedUnderItsOwnBytes)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> held(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(held, nullptr);
    Scratch scratch("kv_recoverwindow_bytes_");
    const std::string name = "\xe9t\xe9.kvr";
    scratch.autosaveAndKill({name});
    const fs::path model = scratch.dir / name;
    const fs::path autoSave = scratch.dir / "AutoSave_\xe9t\xe9.kvr";
    const fs::path copy = scratch.dir / "\xe9t\xe9 copy.kvr";
    ASSERT_TRUE(fs::exists(autoSave));

    platform::Application::shared().reset();
    platform::RunLoop::main().reset();
    struct Seen
    {
        std::string offer;
        std::string title;
        std::string proposedName;
        std::string replaceQuestion;
        std::string proposedCopy;
    } seen;
    KorvantaDocument* pRecovered = nullptr;
    // The steps one after another, each tried again until it is done, in every mode (a modal alert's and
    // panel's too).
    std::vector<std::function<bool()>> steps;
    steps.push_back(
        [&]
        {
            QMessageBox* pBox = ShownAlert();
            if (pBox == nullptr)
                return false;
            seen.offer = (pBox->text() + "\n" + pBox->informativeText()).toStdString();
            QTest::keyClick(pBox, Qt::Key_Return);
            return true;
        });
    steps.push_back(
        [&]
        {
            for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
                if (pDocument->recoveredFile() == model && ShownWindow(pDocument) != nullptr)
                    pRecovered = pDocument;
            if (pRecovered == nullptr)
                return false;
            seen.title = ShownWindow(pRecovered)->title().utf8();
            pRecovered->runSaveAsPanel();
            return true;
        });
    steps.push_back(
        [&]
        {
            seen.proposedName = SaveWithTheProposedName();
            return !seen.proposedName.empty();
        });
    steps.push_back(
        [&]
        {
            QMessageBox* pBox = ShownAlert();
            QAbstractButton* pReplace =
                pBox != nullptr ? ButtonTitled(pBox, QStringLiteral("Replace")) : nullptr;
            if (pReplace == nullptr)
                return false;
            seen.replaceQuestion = pBox->text().toStdString();
            QTest::mouseClick(pReplace, Qt::LeftButton);
            return true;
        });
    steps.push_back(
        [&]
        {
            if (pRecovered->fileName() != model || pRecovered->isDocumentEdited())
                return false;
            KorvantaController::controllerForDocument(*pRecovered)->saveCopy(nullptr);
            return true;
        });
    steps.push_back(
        [&]
        {
            seen.proposedCopy = SaveWithTheProposedName();
            return !seen.proposedCopy.empty();
        });
    steps.push_back(
        [&]
        {
            if (!fs::exists(copy))
                return false;
            platform::Application::shared().terminate();
            return true;
        });
    size_t done = 0;
    Every(
        [&]
        {
            if (done < steps.size() && steps[done]())
                ++done;
            return done == steps.size();
        });
    // A hang guard: what is on screen goes, and the program ends.
    const platform::RunLoop::Id guard = platform::RunLoop::main().performAfterDelay(
        120.0,
        []
        {
            if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                pDialog->reject();
            platform::Application::shared().terminate();
        },
        platform::kCommonRunLoopModes);
    std::ostringstream out, err;
    RunCommandLine({}, out, err);
    platform::RunLoop::main().cancelTimer(guard);

    EXPECT_EQ(done, steps.size()) << err.str();
    EXPECT_NE(seen.offer.find("\"\\xE9t\\xE9\""), std::string::npos) << seen.offer;
    EXPECT_EQ(seen.title, "\\xE9t\\xE9 (Recovered) - Korvanta");
    EXPECT_EQ(seen.proposedName, "\\xE9t\\xE9.kvr");
    EXPECT_NE(seen.replaceQuestion.find("\\xE9t\\xE9.kvr"), std::string::npos) << seen.replaceQuestion;
    EXPECT_EQ(seen.proposedCopy, "\\xE9t\\xE9 copy.kvr");
    // The model and its copy hold the edit, under their own bytes; the autosave went with the save.
    EXPECT_EQ(ElementsOf(model), 0);
    EXPECT_EQ(ElementsOf(copy), 0);
    EXPECT_FALSE(fs::exists(autoSave));
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch.dir))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
}
