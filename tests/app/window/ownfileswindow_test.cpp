// What the program deletes and writes beside a user's files, on an X server (ctest starts this program
// under xvfb-run), driven through the window system's input only: a Save takes away what a save of
// its own that was killed left beside the model, and nothing else that stands there, whatever its
// name; a settings file the user may not read keeps its bytes through a start, a change and a quit,
// and the start says once that it cannot be read.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "model/root/korvantamodel.h"
#include "model/root/savemodelfile.h"
#include "platform/application/application.h"
#include "platform/base/atomicfile.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/childrun.h"
#include "tests/support/modeheld.h"

namespace fs = std::filesystem;

// A namespace of its own: the window tests are compiled together.
namespace ownfileswindow
{

// A file's bytes as a line of text: short ones as they are, long ones by their size and a hash.
std::string Described(const std::string& bytes)
{
    if (bytes.size() <= 64 && bytes.find('\0') == std::string::npos)
        return "file " + bytes;
    return "file of " + std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>()(bytes));
}

// Every entry below folder, by its path there: what it is, and a file's bytes or a link's target.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const fs::path& folder)
{
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        const fs::file_status status = fs::symlink_status(entry.path());
        tree[entry.path().lexically_relative(folder).string()] =
            fs::is_symlink(status)        ? "link " + fs::read_symlink(entry.path()).string()
            : fs::is_regular_file(status) ? Described(Bytes(entry.path()))
            : fs::is_directory(status)    ? std::string("folder")
                                          : std::string("other");
    }
    return tree;
}

KorvantaController* ControllerOf(const fs::path& path)
{
    KorvantaDocument* pDocument = DocumentOf(path);
    return pDocument != nullptr ? KorvantaController::controllerForDocument(*pDocument) : nullptr;
}

QWidget* WidgetOf(const fs::path& path)
{
    KorvantaController* pController = ControllerOf(path);
    platform::Window* pWindow = pController != nullptr ? pController->window() : nullptr;
    if (pWindow == nullptr || !pWindow->isVisible())
        return nullptr;
    QWidget* pWidget = platform::qt::widgetOfWindowPeer(pWindow->peer());
    return pWidget != nullptr && pWidget->isVisible() ? pWidget->window() : nullptr;
}

struct ProgramSteps
{
    std::string reached; // the last step taken
    int status = -1;     // the program's exit status
    std::string errors;  // what it printed on standard error
};

// Runs the program on the model, taking each step once the one before has answered true. The last step
// ends the program itself; one that never comes ends it after a while.
ProgramSteps RunSteps(const fs::path& model,
                      const std::vector<std::pair<std::string, std::function<bool()>>>& steps)
{
    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    ProgramSteps run;
    size_t next = 0;
    std::function<void()> tick;
    tick = [&]
    {
        if (platform::Application::shared().isTerminated())
            return;
        if (next < steps.size() && steps[next].second())
            run.reached = steps[next++].first;
        if (next < steps.size())
            loop.performAfterDelay(0.1, tick, platform::kCommonRunLoopModes);
    };
    loop.performAfterDelay(0.1, tick, platform::kCommonRunLoopModes);
    const platform::RunLoop::Id guard = loop.performAfterDelay(
        120.0, [] { platform::Application::shared().terminate(); }, platform::kCommonRunLoopModes);
    std::ostringstream out, err;
    run.status = RunCommandLine({model.string()}, out, err);
    loop.cancelTimer(guard);
    run.errors = err.str();
    return run;
}

CString Text(const fs::path& path)
{
    return CString(path.c_str());
}

// The program's own save of the model named by KV_OWNFILES_SAVE, killed by the kernel part way through
// writing its bytes (the file size limit KV_OWNFILES_LIMIT is reached): what a save killed mid-write
// leaves. Run in a child of the next test.
TEST(OwnFilesWindowTest, ChildSaveKilledWhileWriting)
{
    const char* model = std::getenv("KV_OWNFILES_SAVE");
    const char* limit = std::getenv("KV_OWNFILES_LIMIT");
    if (model == nullptr || limit == nullptr)
        GTEST_SKIP() << "run by ASaveTakesAwayOnlyWhatItsOwnKilledSaveLeft";
    platform::UserDefaults::standard().setFile(fs::path(model).parent_path().parent_path() / "defaults.conf");
    CKorvantaModel loaded;
    ASSERT_TRUE(loaded.LoadFile(Text(model)));
    const rlimit size{static_cast<rlim_t>(std::atol(limit)), RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &size), 0);
    int error = 0;
    SaveModelFile(loaded, Text(model), false, &error);
    ADD_FAILURE() << "the save was not killed (errno " << error << ")";
}

// Beside the model stand a folder tree, files and links of other programs under the names copiers,
// synchronisers and people give (the names earlier saves gave among them) and under the program's
// own pattern, and what a save of the program killed mid-write left. An edit and Ctrl+S: the killed
// save's temporary is gone, and every other entry stands with its bytes.
TEST(OwnFilesWindowTest, ASaveTakesAwayOnlyWhatItsOwnKilledSaveLeft)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_ownfiles_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path folder = dir / "models";
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    const fs::path model = folder / "m.kvr";
    ASSERT_TRUE(WriteRedBox(model));
    ASSERT_TRUE(WriteRedBox(elsewhere / "v0.kvr"));
    const std::string modelBytes = Bytes(model);
    const fs::path savedDefaults = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");

    const struct
    {
        const char* name;
        std::function<void(const fs::path&)> make;
    } others[] = {
        {".m.kvr.backup",
         [&](const fs::path& p)
         {
             fs::create_directories(p / "drafts");
             std::ofstream(p / "drafts" / "notes.txt") << "the first drafts";
             std::ofstream(p / "v1.kvr", std::ios::binary) << modelBytes;
         }},
        {".m.kvr.before", [](const fs::path& p) { std::ofstream(p) << "the model before"; }},
        {".m.kvr.Copy01~", [](const fs::path& p) { std::ofstream(p) << "a synchroniser's copy"; }},
        {".m.kvr.Ab12Cd", [](const fs::path& p) { std::ofstream(p) << "a copier's part"; }},
        {".m.kvr.Zz99yy", [&](const fs::path& p) { fs::create_symlink(elsewhere / "v0.kvr", p); }},
        {".m.kvr.Qq11Rr",
         [&](const fs::path& p)
         {
             fs::create_directories(p);
             std::ofstream(p / "new", std::ios::binary) << modelBytes;
         }},
        {".m.kvr.korvanta-Ln0001", [&](const fs::path& p) { fs::create_symlink(elsewhere / "v0.kvr", p); }},
        {".m.kvr.korvanta-Dr0001",
         [&](const fs::path& p)
         {
             fs::create_directories(p);
             std::ofstream(p / "notes.txt") << "a folder of that name";
         }},
        {".m.kvr.korvanta-Tx0001", [](const fs::path& p) { std::ofstream(p) << "not a model at all"; }},
    };
    // The program's own save, killed with half the model written: what it left is what appeared.
    std::vector<std::string> standing;
    for (const auto& entry : fs::directory_iterator(folder))
        standing.push_back(entry.path().filename().string());
    std::string childErrors;
    const int status = testsupport::runChild(
        "OwnFilesWindowTest.ChildSaveKilledWhileWriting",
        {"KV_OWNFILES_SAVE=" + model.string(), "KV_OWNFILES_LIMIT=" + std::to_string(modelBytes.size() / 2)},
        &childErrors);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status << childErrors;
    std::vector<std::string> killed;
    for (const auto& entry : fs::directory_iterator(folder))
        if (std::find(standing.begin(), standing.end(), entry.path().filename().string()) == standing.end())
            killed.push_back(entry.path().filename().string());
    ASSERT_EQ(killed.size(), 1u) << "the killed save's temporary";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / killed[0])));
    EXPECT_TRUE(platform::AtomicFileWriter::isTemporaryName(killed[0], "m.kvr")) << killed[0];
    const std::string killedBytes = Bytes(folder / killed[0]);
    ASSERT_GT(killedBytes.size(), 0u);
    ASSERT_LT(killedBytes.size(), modelBytes.size());
    // A model's first bytes (its save time follows them, so the rest may differ from the model's).
    ASSERT_EQ(killedBytes.rfind(ModelFileLeadingBytes(), 0), 0u);
    // Made after the killed save: only the Save below meets them.
    for (const auto& other : others)
        other.make(folder / other.name);
    // The settings of this run are the program's to write.
    Tree before = Snapshot(dir);
    before.erase("defaults.conf");
    ASSERT_EQ(Bytes(model), modelBytes);

    std::vector<std::pair<std::string, std::function<bool()>>> steps;
    steps.emplace_back("an edit",
                       [&]
                       {
                           QWidget* pWindow = WidgetOf(model);
                           if (!Active(pWindow))
                               return false;
                           KorvantaDocument* pDocument = DocumentOf(model);
                           ChooseMenuItem(pWindow, QStringLiteral("Edit"), QStringLiteral("Select All"));
                           ChooseMenuItem(pWindow, QStringLiteral("Edit"), QStringLiteral("Delete"));
                           return pDocument->isDocumentEdited();
                       });
    steps.emplace_back("Ctrl+S",
                       [&]
                       {
                           QWidget* pWindow = WidgetOf(model);
                           if (!Active(pWindow))
                               return false;
                           Key(pWindow, Qt::Key_S, Qt::ControlModifier);
                           return true;
                       });
    steps.emplace_back("saved",
                       [&]
                       {
                           KorvantaDocument* pDocument = DocumentOf(model);
                           if (pDocument == nullptr || pDocument->isDocumentEdited())
                               return false;
                           KorvantaDocumentController::shared().closeAllDocuments();
                           platform::Application::shared().terminate();
                           return true;
                       });
    const ProgramSteps run = RunSteps(model, steps);
    EXPECT_EQ(run.reached, "saved") << run.errors;
    EXPECT_EQ(run.status, 0) << run.errors;
    platform::UserDefaults::standard().setFile(savedDefaults);

    // Everything but the model and the killed save's temporary, as it was.
    Tree expected = before;
    expected.erase("models/m.kvr");
    expected.erase("models/" + killed[0]);
    Tree after = Snapshot(dir);
    after.erase("defaults.conf");
    EXPECT_NE(after["models/m.kvr"], Described(modelBytes));
    after.erase("models/m.kvr");
    // The backup, where the preferences keep one, is the model as it was.
    if (after.count("models/m.kvr~") != 0)
    {
        EXPECT_EQ(after["models/m.kvr~"], Described(modelBytes));
        after.erase("models/m.kvr~");
    }
    EXPECT_EQ(after, expected);
    fs::remove_all(dir);
}

// A start, a change of a setting from the window (an inspector opened) and Quit, in a process that file
// modes hold for, with a settings file of mode 000 (XDG_CONFIG_HOME names its folder). Run in a child
// of the next test.
TEST(OwnFilesWindowTest, ChildWithSettingsItMayNotRead)
{
    const char* model = std::getenv("KV_OWNFILES_LOCKED_SETTINGS_MODEL");
    if (model == nullptr)
        GTEST_SKIP() << "run by ASettingsFileThatMayNotBeReadKeepsItsBytes";
    if (!testsupport::holdToFileModes())
        std::_Exit(77);
    const fs::path path = model;
    std::vector<std::pair<std::string, std::function<bool()>>> steps;
    steps.emplace_back("Window > Shadow Settings",
                       [&]
                       {
                           QWidget* pWindow = WidgetOf(path);
                           return Active(pWindow) && ChooseMenuItem(pWindow, QStringLiteral("Window"),
                                                                    QStringLiteral("Shadow Settings"));
                       });
    steps.emplace_back("Ctrl+Q",
                       [&]
                       {
                           QWidget* pWindow = WidgetOf(path);
                           if (!Active(pWindow))
                               return false;
                           Key(pWindow, Qt::Key_Q, Qt::ControlModifier);
                           return true;
                       });
    const ProgramSteps run = RunSteps(path, steps);
    EXPECT_EQ(run.reached, "Ctrl+Q");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(platform::Application::shared().isTerminated());
    // The change is the run's, kept in memory: the inspector that was open at the quit.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    EXPECT_TRUE(defaults.isUnreadable());
    EXPECT_EQ(defaults.file().parent_path().parent_path(), fs::path(std::getenv("XDG_CONFIG_HOME")));
    EXPECT_NE(defaults.stringForKey("OpenInspectors").value_or("").find("Shadow"), std::string::npos);
}

// The settings file holds what the user set (the autosave frequency, the list of autosaves) and may
// not be read: after a start, a change and a quit it holds the same bytes with the same mode, nothing
// stands beside it, and the program said once, naming it, that it cannot be read.
TEST(OwnFilesWindowTest, ASettingsFileThatMayNotBeReadKeepsItsBytes)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_lockedsettings_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config" / "Korvanta");
    fs::create_directories(dir / "data");
    const fs::path model = dir / "m.kvr";
    ASSERT_TRUE(WriteRedBox(model));
    const fs::path settings = dir / "config" / "Korvanta" / "defaults.conf";
    const std::string stored = "Korvanta.Preferences.AutoSaveFreq=3\n"
                               "Korvanta.AutoSave.AutoSaveFile=" +
                               (dir / "data" / "AutoSave_m.kvr").string() + "\n";
    std::ofstream(settings, std::ios::binary) << stored;
    fs::permissions(settings, fs::perms::none);

    std::string errors;
    const int status = testsupport::runChild("OwnFilesWindowTest.ChildWithSettingsItMayNotRead",
                                             {"KV_OWNFILES_LOCKED_SETTINGS_MODEL=" + model.string(),
                                              "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                              "XDG_DATA_HOME=" + (dir / "data").string()},
                                             &errors);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    {
        fs::remove_all(dir);
        GTEST_SKIP() << "no process that file modes hold for can be had here";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    EXPECT_EQ(fs::status(settings).permissions(), fs::perms::none);
    fs::permissions(settings, fs::perms::owner_read);
    EXPECT_EQ(Bytes(settings), stored);
    EXPECT_EQ(std::distance(fs::directory_iterator(settings.parent_path()), fs::directory_iterator()), 1);
    const std::string said = settings.string() + " cannot be read (Permission denied)";
    size_t count = 0;
    for (size_t at = errors.find(said); at != std::string::npos; at = errors.find(said, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << errors;
    fs::remove_all(dir);
}

} // namespace ownfileswindow
