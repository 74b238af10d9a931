// The shared document controller: the current document follows the model window in front and the
// application's active state; Save of a file that cannot be written becomes Save As; remembered
// folders that went away are ignored.
#include "app/documents/documentcontroller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/mainmenu.h"
#include "foundation/supportfolders.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/base/atomicfile.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/views/window.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"

namespace fs = std::filesystem;

namespace
{

class DocumentControllerTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
        fs::copy_file("bin/Resources/Samples/red-box.kvr", m_dir / "box.kvr");
        fs::copy_file("bin/Resources/Samples/scenes.kvr", m_dir / "scenes.kvr");
    }
    void TearDown() override
    {
        kvtest::EndApplication();
        kvtest::DocumentTest::TearDown();
    }
    static KorvantaDocumentController& Controller() { return KorvantaDocumentController::shared(); }
    KorvantaDocument* Open(const char* name)
    {
        return Controller().openDocumentWithContentsOfFile(m_dir / name, true);
    }

    platform::VirtualClockScope m_clock;
};

} // namespace

// With two model windows, closing the frontmost makes the other's document current once its window
// becomes main; closing both leaves none. An inactive application has no current document.
TEST_F(DocumentControllerTest, TheCurrentDocumentFollowsTheMainModelWindow)
{
    KorvantaDocument* pBox = Open("box.kvr");
    KorvantaDocument* pScenes = Open("scenes.kvr");
    ASSERT_NE(pBox, nullptr);
    ASSERT_NE(pScenes, nullptr);
    EXPECT_EQ(Controller().currentDocument(), pScenes);
    EXPECT_EQ(Controller().documentForWindow(pBox->firstWindowController()->window()), pBox);

    platform::Application::shared().deactivate();
    EXPECT_EQ(Controller().currentDocument(), nullptr);
    EXPECT_EQ(Controller().currentKorvantaDocument(), pScenes);
    platform::Application::shared().activate();

    pScenes->firstWindowController()->window()->performClose(nullptr);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(Controller().documents().size(), 1u);
    pBox->firstWindowController()->window()->makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(Controller().currentDocument(), pBox);

    pBox->firstWindowController()->window()->performClose(nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(Controller().documents().empty());
    EXPECT_EQ(Controller().currentDocument(), nullptr);
}

// A file that cannot be read opens no document, and the model layer still hears "On File Open".
TEST_F(DocumentControllerTest, AFileThatCannotBeReadOpensNothing)
{
    std::ofstream(m_dir / "text.kvr") << "text\n";
    EXPECT_EQ(Open("text.kvr"), nullptr);
    EXPECT_EQ(Open("missing.kvr"), nullptr);
    EXPECT_TRUE(Controller().documents().empty());
}

// Save writes in place while the file may be written; a read-only (0444) or never-saved document's
// Save becomes Save As.
TEST_F(DocumentControllerTest, SaveOfAFileThatCannotBeWrittenBecomesSaveAs)
{
    int saveAs = 0;
    Controller().setSaveAsAction([&](KorvantaDocument&) { ++saveAs; });
    KorvantaDocument* pBox = Open("box.kvr");
    ASSERT_NE(pBox, nullptr);
    const auto before = fs::last_write_time(m_dir / "box.kvr");
    pBox->updateChangeCount(platform::kChangeDone);
    Controller().saveDocument();
    EXPECT_EQ(saveAs, 0);
    EXPECT_FALSE(pBox->isDocumentEdited());
    EXPECT_GE(fs::last_write_time(m_dir / "box.kvr"), before);

    fs::permissions(m_dir / "box.kvr",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Controller().saveDocument();
    EXPECT_EQ(saveAs, 1);
    fs::permissions(m_dir / "box.kvr", fs::perms::owner_all);

    Controller().openUntitledDocumentAndDisplay(false);
    Controller().saveDocument();
    EXPECT_EQ(saveAs, 2);
}

namespace
{

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records the save panels shown and cancels them.
class RecordingSavePanels : public platform::FilePanelPresenter
{
public:
    explicit RecordingSavePanels(std::vector<platform::FilePanelRequest>& shown) : m_shown(shown) {}
    platform::FilePanelAnswer run(const platform::FilePanelRequest& request) override
    {
        m_shown.push_back(request);
        return platform::FilePanelAnswer(platform::kCancelButton, {});
    }

private:
    std::vector<platform::FilePanelRequest>& m_shown;
};

} // namespace

// Save (Ctrl+S) of an edited model under the faults a user's folder and disk give: each row checks the
// file, its backup ("box.kvr~", the file before the save), whether the document is still edited and
// what the user was told.
TEST_F(DocumentControllerTest, SaveFaultsKeepTheFileOrTheBackupAndSayWhy)
{
    const fs::path file = m_dir / "box.kvr";
    const fs::path backup = m_dir / "box.kvr~";
    const std::string elsewhere = "written by another program";
    enum class Stands
    {
        Old,       // the file as opened
        Saved,     // a new save, the old file as the backup
        Elsewhere, // another program's bytes, untouched
    };
    struct Row
    {
        const char* name;
        std::function<void()> arrange;
        int failWith; // errno injected at the writer's step (0: none)
        platform::AtomicFileStep step;
        std::vector<int> answers; // to the alerts the save shows
        Stands stands;
        bool bBackup;     // the file as it was is kept as the backup (else none is made)
        const char* told; // in the alert's title or message; null: no alert
    };
    using Step = platform::AtomicFileStep;
    const bool bRoot = ::geteuid() == 0;
    const auto readOnlyFolder = [this]
    { fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec); };
    const auto changeOnDisk = [&] { std::ofstream(file, std::ios::binary) << elsewhere; };
    const char* const changed = "changed by another application";
    const Row rows[] = {
        {"a plain save", nullptr, 0, Step::Write, {}, Stands::Saved, true, nullptr},
        {"a full disk", nullptr, ENOSPC, Step::Write, {}, Stands::Old, false, "the disk is full"},
        {"a full quota", nullptr, EDQUOT, Step::Sync, {}, Stands::Old, false, "the disk is full"},
        // Root writes anywhere: the writer is told what others are.
        {"a read-only folder",
         readOnlyFolder,
         bRoot ? EACCES : 0,
         Step::CreateTemporary,
         {},
         Stands::Old,
         false,
         "Permission denied"},
        {"a rename that fails", nullptr, EIO, Step::Rename, {}, Stands::Old, true, "Input/output error"},
        {"changed on disk, Cancel",
         changeOnDisk,
         0,
         Step::Write,
         {platform::AlertDefault},
         Stands::Elsewhere,
         false,
         changed},
        {"changed on disk, Save Anyway",
         changeOnDisk,
         0,
         Step::Write,
         {platform::AlertAlternate},
         Stands::Saved,
         true,
         changed},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        fs::remove(backup);
        fs::remove(file);
        fs::copy_file("bin/Resources/Samples/red-box.kvr", file);
        KorvantaDocument* pBox = Open("box.kvr");
        ASSERT_NE(pBox, nullptr);
        pBox->updateChangeCount(platform::kChangeDone);
        if (row.arrange)
            row.arrange();
        const std::string before = FileBytes(file);
        for (int answer : row.answers)
            platform::pushAlertAnswer(answer);
        if (row.failWith != 0)
            platform::AtomicFileWriter::setFaultHook([&row](platform::AtomicFileStep step)
                                                     { return step == row.step ? row.failWith : 0; });
        const int shown = platform::alertCount();
        const bool bSaved = Controller().saveDocument(*pBox);
        platform::AtomicFileWriter::setFaultHook(nullptr);
        platform::clearAlertAnswers();
        fs::permissions(m_dir, fs::perms::owner_all);

        EXPECT_EQ(bSaved, row.stands == Stands::Saved);
        EXPECT_EQ(pBox->isDocumentEdited(), !bSaved);
        EXPECT_EQ(FileBytes(file) == before, row.stands != Stands::Saved);
        EXPECT_EQ(fs::exists(backup), row.bBackup);
        if (row.bBackup)
        {
            EXPECT_EQ(FileBytes(backup), before);
        }
        if (row.told == nullptr)
        {
            EXPECT_EQ(platform::alertCount(), shown);
        }
        else
        {
            EXPECT_EQ(platform::alertCount(), shown + 1);
            const std::string said =
                platform::lastAlert().title.utf8() + " " + platform::lastAlert().message.utf8();
            EXPECT_NE(said.find(row.told), std::string::npos) << said;
            // The question names the file; a failure's message gives its whole path.
            const std::string named = row.answers.empty() ? file.string() : std::string("box.kvr");
            EXPECT_NE(said.find(named), std::string::npos) << said;
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path().filename().string().rfind(".box.kvr", 0) == 0)
                names.push_back(entry.path().filename().string());
        EXPECT_TRUE(names.empty()) << names.front();
        Controller().reset();
        platform::RunLoop::main().runUntilIdle();
    }
}

// The backup is replaced at each save with the file before it; a save right after the document's own
// save is no outside change and asks nothing.
TEST_F(DocumentControllerTest, EachSaveReplacesTheBackupAndOwnSavesAreNoOutsideChange)
{
    const fs::path file = m_dir / "box.kvr";
    KorvantaDocument* pBox = Open("box.kvr");
    ASSERT_NE(pBox, nullptr);
    const int shown = platform::alertCount();
    pBox->updateChangeCount(platform::kChangeDone);
    ASSERT_TRUE(Controller().saveDocument(*pBox));
    const std::string first = FileBytes(file);
    pBox->updateChangeCount(platform::kChangeDone);
    ASSERT_TRUE(Controller().saveDocument(*pBox));
    EXPECT_EQ(FileBytes(m_dir / "box.kvr~"), first);
    EXPECT_EQ(platform::alertCount(), shown);
}

// The close question's Save is a save like Ctrl+S: another program's changes are not written over
// without the user's word, and Cancel there keeps the window open and the document edited.
TEST_F(DocumentControllerTest, SaveFromTheCloseQuestionAsksBeforeWritingOverAnOutsideChange)
{
    const fs::path file = m_dir / "box.kvr";
    const std::string elsewhere = "written by another program";
    const struct
    {
        const char* name;
        int answerToChange;
        bool bCloses;
    } rows[] = {
        {"Cancel", platform::AlertDefault, false},
        {"Escape (the close button)", platform::AlertEscape, false},
        {"Save Anyway", platform::AlertAlternate, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        fs::remove(file);
        fs::copy_file("bin/Resources/Samples/red-box.kvr", file);
        KorvantaDocument* pBox = Open("box.kvr");
        ASSERT_NE(pBox, nullptr);
        pBox->updateChangeCount(platform::kChangeDone);
        std::ofstream(file, std::ios::binary) << elsewhere;
        const int shown = platform::alertCount();
        platform::pushAlertAnswer(platform::AlertDefault); // Save
        platform::pushAlertAnswer(row.answerToChange);
        int answers = 0;
        bool bShouldClose = false;
        pBox->canCloseDocument(
            [&](KorvantaDocument*, bool bClose)
            {
                ++answers;
                bShouldClose = bClose;
            });
        platform::RunLoop::main().runUntilIdle();
        platform::clearAlertAnswers();
        EXPECT_EQ(platform::alertCount(), shown + 2);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(bShouldClose, row.bCloses);
        EXPECT_EQ(FileBytes(file) == elsewhere, !row.bCloses);
        if (!row.bCloses)
        {
            EXPECT_TRUE(pBox->isDocumentEdited());
        }
        Controller().reset();
        platform::RunLoop::main().runUntilIdle();
    }
}

// A read-only file's Save becomes Save As, and its panel says why and starts beside the file.
TEST_F(DocumentControllerTest, ASaveAsForAReadOnlyFileSaysWhyAndStartsBesideIt)
{
    std::vector<platform::FilePanelRequest> shown;
    auto previous = platform::setFilePanelPresenter(std::make_unique<RecordingSavePanels>(shown));
    Controller().setSaveAsAction([](KorvantaDocument& document) { document.runSaveAsPanel(); });
    KorvantaDocument* pBox = Open("box.kvr");
    ASSERT_NE(pBox, nullptr);
    pBox->updateChangeCount(platform::kChangeDone);
    fs::permissions(m_dir / "box.kvr", fs::perms::owner_read);
    EXPECT_FALSE(Controller().saveDocument(*pBox));
    platform::RunLoop::main().runUntilIdle();
    fs::permissions(m_dir / "box.kvr", fs::perms::owner_all);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].title.utf8().find("\u201Cbox.kvr\u201D cannot be written (it is read-only)"),
              std::string::npos)
        << shown[0].title.utf8();
    EXPECT_EQ(shown[0].directory, m_dir);
    EXPECT_TRUE(pBox->isDocumentEdited());
    platform::setFilePanelPresenter(std::move(previous));
}

// A model opened through a symbolic link, whoever made it, is saved into the file the link leads to and
// the link stays; where that file cannot be written, Save becomes Save As, whose panel names where the
// link leads, and the link and the file stay as they were. A folder at the backup's name lets the save
// happen and the user is told, by the backup's name, that no backup was kept; the folder stays.
TEST_F(DocumentControllerTest, SavesGoThroughLinksAndPastAFolderAtTheBackupsName)
{
    std::vector<platform::FilePanelRequest> shown;
    auto previous = platform::setFilePanelPresenter(std::make_unique<RecordingSavePanels>(shown));
    Controller().setSaveAsAction([](KorvantaDocument& document) { document.runSaveAsPanel(); });
    const fs::path real = m_dir / "real";
    fs::create_directories(real);
    fs::rename(m_dir / "box.kvr", real / "box.kvr");
    const fs::path file = fs::canonical(real) / "box.kvr";
    const fs::path link = m_dir / "link.kvr";
    fs::create_symlink("real/box.kvr", link);
    // Another user's link, where the test may give it one.
    if (::geteuid() == 0)
    {
        ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    }
    const std::string opened = FileBytes(file);
    KorvantaDocument* pBox = Open("link.kvr");
    ASSERT_NE(pBox, nullptr);

    pBox->updateChangeCount(platform::kChangeDone);
    EXPECT_TRUE(Controller().saveDocument(*pBox));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("real/box.kvr"));
    EXPECT_EQ(FileBytes(file.string() + "~"), opened);
    EXPECT_TRUE(shown.empty());

    fs::permissions(file, fs::perms::owner_read);
    const std::string saved = FileBytes(file);
    pBox->updateChangeCount(platform::kChangeDone);
    EXPECT_FALSE(Controller().saveDocument(*pBox));
    platform::RunLoop::main().runUntilIdle();
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].title.utf8().find("\u201Clink.kvr\u201D leads to \u201C" + file.string() +
                                         "\u201D, which cannot be written"),
              std::string::npos)
        << shown[0].title.utf8();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileBytes(file), saved);
    EXPECT_TRUE(pBox->isDocumentEdited());

    const fs::path backup = file.string() + "~";
    fs::remove(backup);
    fs::create_directory(backup);
    std::ofstream(backup / "notes.txt") << "the user's";
    const int alerts = platform::alertCount();
    const auto inode = [](const fs::path& path)
    {
        struct stat st
        {
        };
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode(file);
    EXPECT_TRUE(Controller().saveDocument(*pBox));
    EXPECT_FALSE(pBox->isDocumentEdited());
    // A new file stands in the old one's place.
    EXPECT_NE(inode(file), before);
    ASSERT_EQ(platform::alertCount(), alerts + 1);
    const std::string said = platform::lastAlert().title.utf8() + " " + platform::lastAlert().message.utf8();
    EXPECT_NE(said.find("could not be kept as " + backup.string()), std::string::npos) << said;
    EXPECT_EQ(FileBytes(backup / "notes.txt"), "the user's");
    EXPECT_TRUE(fs::is_symlink(link));
    platform::setFilePanelPresenter(std::move(previous));
}

// File > Open...: the panel for model files; a chosen model opens with its window. A file that is not
// a model, a damaged or an empty one gets an alert that names it and says why, and leaves no
// document and no window behind.
TEST_F(DocumentControllerTest, OpenThroughThePanelNamesWhatCannotBeOpened)
{
    const std::string bytes = [this]
    {
        std::ifstream in(m_dir / "box.kvr", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    std::ofstream(m_dir / "text.kvr") << "a text file\n";
    std::ofstream(m_dir / "empty.kvr").flush();
    std::ofstream(m_dir / "half.kvr", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const struct
    {
        const char* file;
        const char* why;
    } rows[] = {
        {"text.kvr", "This file is not a Korvanta model."},
        {"empty.kvr", "empty file"},
        {"half.kvr", "The model could not be read: the file is damaged or incomplete."},
    };
    const auto modelWindows = []
    {
        int count = 0;
        for (platform::Window* pWindow : platform::Window::windows())
            count += dynamic_cast<KorvantaWindow*>(pWindow) != nullptr;
        return count;
    };
    const int windowsBefore = modelWindows();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.file);
        platform::clearAlertAnswers();
        const int shown = platform::alertCount();
        platform::pushFilePanelAnswer({platform::kOKButton, {m_dir / row.file}});
        ASSERT_TRUE(Controller().performSelector("openDocument:", nullptr));
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(platform::alertCount(), shown + 1);
        EXPECT_EQ(platform::lastAlert().message.utf8(), (m_dir / row.file).string() + ": " + row.why);
        EXPECT_TRUE(Controller().documents().empty());
        EXPECT_EQ(modelWindows(), windowsBefore);
    }
    EXPECT_TRUE(platform::lastFilePanel().open);
    EXPECT_EQ(platform::lastFilePanel().allowedFileTypes, (std::vector<std::string>{"kvr", "kvrkmz"}));

    // A folder is no choice of the panel's: nothing opens and nothing is said.
    const int shown = platform::alertCount();
    platform::pushFilePanelAnswer({platform::kOKButton, {m_dir}});
    ASSERT_TRUE(Controller().performSelector("openDocument:", nullptr));
    EXPECT_TRUE(Controller().documents().empty());
    EXPECT_EQ(platform::alertCount(), shown);

    platform::pushFilePanelAnswer({platform::kOKButton, {m_dir / "box.kvr"}});
    ASSERT_TRUE(Controller().performSelector("openDocument:", nullptr));
    ASSERT_EQ(Controller().documents().size(), 1u);
    EXPECT_EQ(Controller().documents()[0]->fileName(), m_dir / "box.kvr");
    EXPECT_EQ(modelWindows(), windowsBefore + 1);
    EXPECT_EQ(GetDefaultFolder(kModelsFolder), m_dir);
}

// The File menu with the document controller after the application's own responder, as the
// application sets it up: New and Open... are always there; Close, Save, Save As... and the
// document's other file items need a model window in front.
TEST_F(DocumentControllerTest, FileItemsAreEnabledByWhoTakesThem)
{
    platform::Responder application;
    application.setNextResponder(&Controller());
    platform::Responder* const previous = platform::applicationResponder();
    platform::setApplicationResponder(&application);
    const std::shared_ptr<platform::Menu> main = BuildMainMenu(nullptr);
    platform::Menu& file = *main->itemWithTag(kFileMenuTag)->submenu();
    const auto enabled = [&file](const char* title)
    {
        file.update();
        const int index = file.indexOfItemWithTitle(platform::String::fromUTF8(title));
        return index >= 0 && file.itemAtIndex(index)->isEnabled();
    };
    const std::vector<const char*> always = {"New", "Open..."};
    const std::vector<const char*> withWindow = {"Close", "Save", "Save As...", "Save a Copy As...",
                                                 "Insert Component..."};
    for (const char* title : always)
        EXPECT_TRUE(enabled(title)) << title;
    for (const char* title : withWindow)
        EXPECT_FALSE(enabled(title)) << title;

    KorvantaDocument* pBox = Open("box.kvr");
    ASSERT_NE(pBox, nullptr);
    pBox->firstWindowController()->window()->makeKeyAndOrderFront(nullptr);
    for (const char* title : always)
        EXPECT_TRUE(enabled(title)) << title;
    for (const char* title : withWindow)
        EXPECT_TRUE(enabled(title)) << title;

    // New through the menu: an untitled document with its window, whose Save runs Save As.
    int saveAs = 0;
    Controller().setSaveAsAction([&](KorvantaDocument&) { ++saveAs; });
    ASSERT_TRUE(file.performActionForItemAtIndex(file.indexOfItemWithTitle(platform::String(u"New"))));
    ASSERT_EQ(Controller().documents().size(), 2u);
    KorvantaDocument* pNew = Controller().documents()[1];
    EXPECT_TRUE(pNew->fileName().empty());
    pNew->firstWindowController()->window()->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(file.performActionForItemAtIndex(file.indexOfItemWithTitle(platform::String(u"Save"))));
    EXPECT_EQ(saveAs, 1);

    // Close closes the window in front.
    ASSERT_TRUE(file.performActionForItemAtIndex(file.indexOfItemWithTitle(platform::String(u"Close"))));
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(Controller().documents().size(), 1u);
    EXPECT_EQ(Controller().documents()[0], pBox);
    platform::setApplicationResponder(previous);
}

// A remembered folder that was deleted is ignored; the texture folder falls back to the local
// support folder's, then to the user's.
TEST_F(DocumentControllerTest, RememberedFoldersAndTheTextureFolder)
{
    const fs::path models = m_dir / "models";
    fs::create_directories(models);
    SetDefaultFolder("Models", models);
    SetDefaultFolder("Models", fs::path()); // stores nothing
    EXPECT_EQ(GetDefaultFolder("Models"), models);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("Korvanta.DefaultFolder.Models").value_or(""),
              models.string());
    fs::remove(models);
    EXPECT_TRUE(GetDefaultFolder("Models").empty());
    EXPECT_TRUE(GetDefaultFolder("Images").empty());

    const fs::path stored = m_dir / "textures";
    fs::create_directories(stored);
    SetTextureFolder(stored);
    EXPECT_EQ(GetTextureFolder(), stored);
    fs::remove(stored);
    const fs::path user = GetUserSupportPath("Textures");
    ASSERT_EQ(user.string().rfind((m_dir / "data").string(), 0), 0u);
    fs::create_directories(user);
    EXPECT_EQ(GetTextureFolder(), user);
    fs::remove(user);
    EXPECT_TRUE(GetTextureFolder().empty());
}

// The open panel starts in the remembered "Models" folder and a choice remembers its folder; Cancel
// remembers nothing.
TEST_F(DocumentControllerTest, TheOpenPanelRemembersTheModelsFolder)
{
    const fs::path first = m_dir / "first";
    const fs::path second = m_dir / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    fs::copy_file(m_dir / "box.kvr", first / "box.kvr");
    fs::copy_file(m_dir / "box.kvr", second / "a.kvr");
    fs::copy_file(m_dir / "box.kvr", first / "b.kvr");
    const std::vector<std::string> types = {"kvr", "kvrkmz"};

    platform::pushFilePanelAnswer({platform::kOKButton, {first / "box.kvr"}});
    EXPECT_EQ(Controller().fileNamesFromRunningOpenPanel(types), std::vector<fs::path>{first / "box.kvr"});
    EXPECT_TRUE(platform::lastFilePanel().open);
    EXPECT_EQ(platform::lastFilePanel().allowedFileTypes, types);
    EXPECT_EQ(GetDefaultFolder("Models"), first);

    platform::pushFilePanelAnswer({platform::kOKButton, {second / "a.kvr", first / "b.kvr"}});
    EXPECT_EQ(Controller().fileNamesFromRunningOpenPanel(types).size(), 2u);
    EXPECT_EQ(platform::lastFilePanel().directory, first);
    EXPECT_EQ(GetDefaultFolder("Models"), second); // the first path's folder

    platform::pushFilePanelAnswer({platform::kCancelButton, {}});
    EXPECT_TRUE(Controller().fileNamesFromRunningOpenPanel(types).empty());
    EXPECT_EQ(platform::lastFilePanel().directory, second);
    EXPECT_EQ(GetDefaultFolder("Models"), second);
}

// File > New places the window of the first document in the middle of the screen; later ones each
// cascade a step down and to the right of the last, however they were made.
TEST_F(DocumentControllerTest, NewDocumentPlacesTheFirstWindow)
{
    const auto centered = [](const platform::Window& window)
    {
        platform::Window probe(window.frame(), platform::kTitledWindowMask);
        probe.center();
        return probe.frame();
    };
    // As at the start of the program: no window placed yet.
    platform::WindowController::resetCascadePoint();
    KorvantaDocument* pFirst = Controller().newDocument();
    ASSERT_NE(pFirst, nullptr);
    const platform::Window& firstWindow = *pFirst->firstWindowController()->window();
    EXPECT_EQ(firstWindow.frame(), centered(firstWindow));
    EXPECT_TRUE(pFirst->fileName().empty());

    KorvantaDocument* pSecond = Controller().newDocument();
    const platform::Window& secondWindow = *pSecond->firstWindowController()->window();
    KorvantaDocument* pThird = Controller().openUntitledDocumentAndDisplay(true);
    const platform::Window& thirdWindow = *pThird->firstWindowController()->window();
    constexpr double step = platform::Window::kCascadeStep;
    EXPECT_EQ(secondWindow.frame(), firstWindow.frame().offset(step, -step));
    EXPECT_EQ(thirdWindow.frame(), secondWindow.frame().offset(step, -step));
}

// A model of an older major version shows its warning as a sheet on its window; the alternate button
// suppresses it for the current major version.
TEST_F(DocumentControllerTest, AnOlderModelShowsItsVersionWarning)
{
    {
        KorvantaDocument writer;
        ASSERT_TRUE(writer.openFile(m_dir / "box.kvr", kKorvantaDocumentType));
        writer.setSaveAsTypeIndex(1);
        ASSERT_TRUE(writer.saveDocumentAs(m_dir / "six.kvr"));
        EXPECT_EQ(WindowlessCloses([&] { writer.close(); }), 1);
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeKey("SuppressVersionWarning");
    platform::clearAlertAnswers();
    const int shown = platform::alertCount();

    // One file is one document: each open below follows the close of the one before.
    const auto openSix = [this](bool display)
    {
        for (KorvantaDocument* pOpen : Controller().documents())
            if (pOpen->fileName() == m_dir / "six.kvr")
                pOpen->close();
        return Controller().openDocumentWithContentsOfFile(m_dir / "six.kvr", display);
    };
    // Not displayed, or of the current version: no warning.
    ASSERT_NE(openSix(false), nullptr);
    ASSERT_NE(Open("box.kvr"), nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(platform::alertCount(), shown);

    platform::pushAlertAnswer(platform::AlertDefault);
    ASSERT_NE(openSix(true), nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(platform::alertCount(), shown + 1);
    EXPECT_EQ(platform::lastAlert().message,
              platform::Bundle::main().localizedString(platform::String(u"OlderVersionWarning")));
    EXPECT_FALSE(defaults.stringForKey("SuppressVersionWarning").has_value());

    platform::pushAlertAnswer(platform::AlertAlternate);
    ASSERT_NE(openSix(true), nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(platform::alertCount(), shown + 2);
    EXPECT_EQ(defaults.stringForKey("SuppressVersionWarning").value_or(""), "7.0.0");

    // Suppressed now: the next open shows nothing.
    KorvantaDocument* pLast = openSix(true);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(pLast->shouldShowVersionWarning());
    EXPECT_EQ(platform::alertCount(), shown + 2);
    defaults.removeKey("SuppressVersionWarning");
}

// One file is one document: opening a file that is open, by its own path or by another name for it,
// brings its window to the front and makes no second document; closing it lets the file open anew.
TEST_F(DocumentControllerTest, AnOpenFileOpensNoSecondDocument)
{
    fs::create_symlink(m_dir / "box.kvr", m_dir / "link.kvr");
    fs::create_directories(m_dir / "sub");
    const fs::path savedCwd = fs::current_path();
    KorvantaDocument* pBox = Open("box.kvr");
    KorvantaDocument* pScenes = Open("scenes.kvr");
    ASSERT_NE(pBox, nullptr);
    ASSERT_NE(pScenes, nullptr);
    ASSERT_EQ(Controller().currentDocument(), pScenes);
    fs::current_path(m_dir / "sub");
    const fs::path names[] = {m_dir / "box.kvr", m_dir / "link.kvr", "../box.kvr",
                              m_dir / "sub" / ".." / "box.kvr"};
    for (const fs::path& name : names)
    {
        pScenes->firstWindowController()->window()->makeKeyAndOrderFront(nullptr);
        ASSERT_EQ(Controller().currentDocument(), pScenes);
        EXPECT_EQ(Controller().openDocumentWithContentsOfFile(name, true), pBox) << name;
        EXPECT_EQ(Controller().documents().size(), 2u) << name;
        EXPECT_EQ(Controller().currentDocument(), pBox) << name;
        EXPECT_EQ(platform::Window::mainWindow(), pBox->firstWindowController()->window()) << name;
        // Headless there is no window to bring forward: the open document is the answer all the same.
        EXPECT_EQ(Controller().openDocumentWithContentsOfFile(name, false), pBox) << name;
    }
    fs::current_path(savedCwd);
    EXPECT_EQ(Controller().documentForFileName(m_dir / "link.kvr"), pBox);
    EXPECT_EQ(Controller().documentForFileName(m_dir / "missing.kvr"), nullptr);

    pBox->close();
    KorvantaDocument* pAgain = Open("link.kvr");
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(Controller().documents().size(), 2u);
    EXPECT_EQ(Controller().documentForFileName(m_dir / "box.kvr"), pAgain);
}

// A file opened while the only document is an untitled one the user never touched takes its place:
// that document and its window go, and the file's window is placed as the first one. An edited
// untitled document, a second document, a document with a file or a file that cannot be read
// leave every document where it is.
TEST_F(DocumentControllerTest, AnUntouchedUntitledDocumentGivesItsPlaceToAFile)
{
    std::ofstream(m_dir / "text.kvr") << "text\n";
    struct Case
    {
        const char* name;
        int untitled;     // untitled documents made first
        bool bEdit;       // the first of them is edited
        bool bFileFirst;  // a file's document is open before them
        const char* open; // the file opened then
        size_t documents; // documents afterwards
        bool bReplaced;   // the first untitled document went
    };
    const Case cases[] = {
        {"untouched", 1, false, false, "box.kvr", 1, true},
        {"edited", 1, true, false, "box.kvr", 2, false},
        {"two untitled", 2, false, false, "box.kvr", 3, false},
        {"beside a file", 1, false, true, "box.kvr", 3, false},
        {"unreadable file", 1, false, false, "text.kvr", 1, false},
    };
    for (const Case& c : cases)
    {
        Controller().reset();
        platform::RunLoop::main().runUntilIdle();
        platform::clearAlertAnswers();
        if (c.bFileFirst)
        {
            ASSERT_NE(Open("scenes.kvr"), nullptr) << c.name;
        }
        platform::WindowController::resetCascadePoint();
        KorvantaDocument* pUntitled = Controller().newDocument();
        for (int i = 1; i < c.untitled; ++i)
            Controller().newDocument();
        const platform::Rect firstFrame = pUntitled->firstWindowController()->window()->frame();
        if (c.bEdit)
            pUntitled->updateChangeCount(platform::kChangeDone);
        platform::pushAlertAnswer(platform::AlertDefault);
        KorvantaDocument* pOpened = Open(c.open);
        platform::RunLoop::main().runUntilIdle();
        const std::vector<KorvantaDocument*> documents = Controller().documents();
        EXPECT_EQ(documents.size(), c.documents) << c.name;
        const bool bUntitledLeft =
            std::find(documents.begin(), documents.end(), pUntitled) != documents.end();
        EXPECT_EQ(bUntitledLeft, !c.bReplaced) << c.name;
        if (c.bReplaced)
        {
            ASSERT_NE(pOpened, nullptr) << c.name;
            EXPECT_EQ(Controller().currentDocument(), pOpened) << c.name;
            EXPECT_EQ(pOpened->firstWindowController()->window()->frame(), firstFrame) << c.name;
            EXPECT_EQ(platform::Window::mainWindow(), pOpened->firstWindowController()->window()) << c.name;
        }
    }
    platform::clearAlertAnswers();
}
