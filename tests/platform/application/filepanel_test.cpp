/*
 * Runs open and save panels without a display and checks which answers they accept, what they pass
 * to a presenter and where they start. An answer comes from the queue filled by
 * pushFilePanelAnswer, else from the installed presenter, else it is Cancel; the panel then holds
 * it against its own rules before it gives a code and names. Queue, presenter, main run loop and
 * log sink are shared by the process, so the fixture resets them around each test. The defaults
 * file is shared too, and the tests that change it put it back themselves.
 */
#include "platform/application/filepanel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"

namespace fs = std::filesystem;

namespace
{

class FilePanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An answer left in the queue would be taken by the first panel of this test.
        platform::clearFilePanelAnswers();
        // Headless, whichever backend the program installed; put back at the end.
        m_saved = platform::setFilePanelPresenter(nullptr);
        // Drops callbacks still waiting from earlier sheets, which would otherwise run inside this
        // test.
        platform::RunLoop::main().reset();
        platform::setLogSink([this](const std::string& line) { m_log.push_back(line); });
        m_dir = fs::temp_directory_path() / ("kv_filepanel_" + std::to_string(::getpid()));
        // A folder with a model's extension, so that a check of the extension alone would take it
        // for a file.
        fs::create_directories(m_dir / "folder.kvr");
        for (const char* name : {"model.kvr", "MODEL2.KVR", "picture.png", "notes.txt"})
            std::ofstream(m_dir / name) << "x";
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it has to go before the fixture does; a later log
        // line would otherwise write to a destroyed vector.
        platform::setLogSink(nullptr);
        platform::setFilePanelPresenter(std::move(m_saved));
        platform::clearFilePanelAnswers();
        platform::RunLoop::main().reset();
        fs::remove_all(m_dir);
    }
    // An answer of OK with these paths. A default FilePanelAnswer, by contrast, counts as Cancel.
    static platform::FilePanelAnswer ok(std::vector<fs::path> paths)
    {
        return platform::FilePanelAnswer{platform::kOKButton, std::move(paths)};
    }

    // Owns the presenter that SetUp took out, until TearDown hands it back.
    std::unique_ptr<platform::FilePanelPresenter> m_saved;
    fs::path m_dir;
    std::vector<std::string> m_log;
};

TEST_F(FilePanelTest, HeadlessPanelsAnswerTheQueueThenCancel)
{
    platform::OpenPanel open;
    platform::pushFilePanelAnswer(ok({m_dir / "model.kvr"}));
    // A queued Cancel: the second run uses it up, and the third finds nothing, with the same
    // result.
    platform::pushFilePanelAnswer(platform::FilePanelAnswer{});
    EXPECT_EQ(open.runModalForDirectory(m_dir, platform::String(), {"kvr"}), platform::kOKButton);
    EXPECT_EQ(open.filenames(), (std::vector<fs::path>{m_dir / "model.kvr"}));
    EXPECT_EQ(open.filename(), m_dir / "model.kvr");
    EXPECT_EQ(open.runModal(), platform::kCancelButton);
    // The same panel held a name from its first run; Cancel must clear it.
    EXPECT_TRUE(open.filenames().empty());
    EXPECT_EQ(open.runModal(), platform::kCancelButton); // the queue is empty
    EXPECT_TRUE(platform::lastFilePanel().open);
    EXPECT_EQ(platform::lastFilePanel().directory, m_dir);
    // The later runs named no types, yet the request still carries those of the first: the panel
    // keeps them between runs.
    EXPECT_EQ(platform::lastFilePanel().allowedFileTypes, (std::vector<std::string>{"kvr"}));
}

TEST_F(FilePanelTest, OpenPanelsAnswerOnlyWhatTheirRulesAllow)
{
    struct Case
    {
        const char* what;
        // A type may be written with or without its dot, as "kvr" and ".kvr" show; an empty list
        // allows any file.
        std::vector<std::string> types;
        bool files, folders, multiple;
        std::vector<std::string> chosen;
        bool accepted;
    };
    // Each refused row breaks a single rule, so a failure points at that rule. The last row is an
    // OK without any name, which must not pass as a choice.
    const Case cases[] = {
        {"allowed type", {"kvr"}, true, false, false, {"model.kvr"}, true},
        {"type compared without case", {".kvr"}, true, false, false, {"MODEL2.KVR"}, true},
        {"wrong extension", {"kvr"}, true, false, false, {"notes.txt"}, false},
        {"one of several types", {"png", "jpg"}, true, false, false, {"picture.png"}, true},
        {"any type", {}, true, false, false, {"notes.txt"}, true},
        {"missing file", {"kvr"}, true, false, false, {"gone.kvr"}, false},
        {"folder not allowed", {}, true, false, false, {"folder.kvr"}, false},
        {"folder allowed, types ignored", {"png"}, true, true, false, {"folder.kvr"}, true},
        {"files not allowed", {}, false, true, false, {"model.kvr"}, false},
        {"two where one is allowed", {"kvr"}, true, false, false, {"model.kvr", "MODEL2.KVR"}, false},
        {"two allowed", {"kvr"}, true, false, true, {"model.kvr", "MODEL2.KVR"}, true},
        {"one bad among several", {"kvr"}, true, false, true, {"model.kvr", "notes.txt"}, false},
        {"nothing chosen", {}, true, false, false, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        platform::OpenPanel panel;
        panel.setCanChooseFiles(c.files);
        panel.setCanChooseDirectories(c.folders);
        panel.setAllowsMultipleSelection(c.multiple);
        std::vector<fs::path> chosen;
        for (const std::string& name : c.chosen)
            chosen.push_back(m_dir / name);
        platform::pushFilePanelAnswer(ok(chosen));
        // Cleared just before the run, so that the lines counted below come from this panel alone.
        m_log.clear();
        const int code = panel.runModalForTypes(c.types);
        // The queued answer is OK in every row, so a Cancel here is the panel's own refusal.
        EXPECT_EQ(code, c.accepted ? platform::kOKButton : platform::kCancelButton);
        // A refusal drops the whole selection: model.kvr with notes.txt gives an empty list, not
        // model.kvr alone.
        EXPECT_EQ(panel.filenames(), c.accepted ? chosen : std::vector<fs::path>{});
        EXPECT_EQ(m_log.size(), c.accepted ? 0u : 1u); // a refusal says why
    }
}

TEST_F(FilePanelTest, SavedNamesCarryTheRequiredType)
{
    struct Case
    {
        const char* what;
        std::string chosen;
        std::string saved; // empty: refused
    };
    // The type is added to the name and does not replace another extension: "copy.png" becomes
    // "copy.png.tif". The file need not exist, but its folder must. "folder.kvr" is refused
    // although "folder.kvr.tif" would be free, so the name as chosen is checked too, not just the
    // completed one.
    const Case cases[] = {
        {"has the type", "copy.tif", "copy.tif"},   {"type in capitals", "COPY.TIF", "COPY.TIF"},
        {"no extension", "copy", "copy.tif"},       {"another extension", "copy.png", "copy.png.tif"},
        {"no such folder", "nowhere/copy.tif", ""}, {"a folder", "folder.kvr", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        platform::SavePanel panel;
        panel.setRequiredFileType("tif");
        platform::pushFilePanelAnswer(ok({m_dir / c.chosen}));
        const int code = panel.runModalForDirectory(m_dir, platform::String(u"proposed"));
        EXPECT_EQ(code, c.saved.empty() ? platform::kCancelButton : platform::kOKButton);
        EXPECT_EQ(panel.filename(), c.saved.empty() ? fs::path() : m_dir / c.saved);
    }
    EXPECT_FALSE(platform::lastFilePanel().open);
    // The proposed name only fills the name field; the saved name came from the answer.
    EXPECT_EQ(platform::lastFilePanel().nameField.utf8(), "proposed");
    // A save panel answers one name.
    platform::SavePanel panel;
    // Neither name has to exist for a save, so only their number can cause the refusal.
    platform::pushFilePanelAnswer(ok({m_dir / "a", m_dir / "b"}));
    EXPECT_EQ(panel.runModal(), platform::kCancelButton);
}

// Gives the same stored answer to every request and keeps a copy of each. It overrides run alone,
// so sheets go through what the base class does with them.
struct RecordingPresenter : platform::FilePanelPresenter
{
    platform::FilePanelAnswer run(const platform::FilePanelRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
    std::vector<platform::FilePanelRequest> requests;
    platform::FilePanelAnswer answer;
};

TEST_F(FilePanelTest, PresentersSeeThePanelsSettingsAndTheirAnswersAreChecked)
{
    auto presenter = std::make_unique<RecordingPresenter>();
    // Taken before the pointer is moved away. It stays valid while the presenter is installed,
    // which lasts until TearDown.
    RecordingPresenter& recorder = *presenter;
    platform::setFilePanelPresenter(std::move(presenter));
    recorder.answer = ok({m_dir / "notes.txt"});
    platform::OpenPanel panel;
    panel.setTitle(platform::String(u"Choose"));
    panel.setCanChooseDirectories(true);
    panel.setAllowsMultipleSelection(true);
    EXPECT_EQ(panel.runModalForDirectory(m_dir, platform::String(u"model.kvr"), {"kvr", "skp"}),
              platform::kCancelButton); // the presenter's answer breaks the types
    // Stops the test here if nothing was recorded, since the next line reads element 0.
    ASSERT_EQ(recorder.requests.size(), 1u);
    // Refers into the vector, so it must not be used after another request has been added.
    const platform::FilePanelRequest& seen = recorder.requests[0];
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.title.utf8(), "Choose");
    EXPECT_EQ(seen.directory, m_dir);
    EXPECT_EQ(seen.nameField.utf8(), "model.kvr");
    EXPECT_EQ(seen.allowedFileTypes, (std::vector<std::string>{"kvr", "skp"}));
    // Not set by this test: choosing files is allowed by default.
    EXPECT_TRUE(seen.canChooseFiles);
    EXPECT_TRUE(seen.canChooseDirectories);
    EXPECT_TRUE(seen.allowsMultipleSelection);
    // A queued answer is taken before the presenter.
    platform::pushFilePanelAnswer(ok({m_dir / "model.kvr"}));
    EXPECT_EQ(panel.runModal(), platform::kOKButton);
    EXPECT_EQ(recorder.requests.size(), 1u);
}

TEST_F(FilePanelTest, SheetsAnswerFromTheRunLoopWhileThePanelLives)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    std::vector<int> codes;
    platform::SavePanel save;
    save.setRequiredFileType("kvr");
    platform::pushFilePanelAnswer(ok({m_dir / "model copy"}));
    save.beginSheetForDirectory(m_dir, platform::String(u"model copy.kvr"), nullptr,
                                [&](int code) { codes.push_back(code); });
    // Even with an answer waiting in the queue, the callback must not run inside the call that
    // begins the sheet.
    EXPECT_TRUE(codes.empty());
    // Runs the loop in the modal panel mode, so the sheet's answer has to be delivered there and
    // not only in the default mode used below.
    loop.runUntilIdle(platform::kModalPanelRunLoopMode);
    EXPECT_EQ(codes, (std::vector<int>{platform::kOKButton}));
    // The queued "model copy" decides, not the proposed name, and gains the required type.
    EXPECT_EQ(save.filename(), m_dir / "model copy.kvr");

    // Through a presenter without sheets of its own: its modal panel when the loop is idle.
    auto presenter = std::make_unique<RecordingPresenter>();
    RecordingPresenter& recorder = *presenter;
    recorder.answer = ok({m_dir / "picture.png"});
    platform::setFilePanelPresenter(std::move(presenter));
    platform::OpenPanel open;
    open.beginSheetForDirectory(m_dir, platform::String(), {"png"}, nullptr,
                                [&](int code) { codes.push_back(code); });
    // The presenter is not asked until the loop runs.
    EXPECT_TRUE(recorder.requests.empty());
    loop.runUntilIdle();
    EXPECT_EQ(codes.back(), platform::kOKButton);
    EXPECT_EQ(open.filenames(), (std::vector<fs::path>{m_dir / "picture.png"}));

    // A panel freed before its sheet ended hears nothing, and nothing touches it.
    auto gone = std::make_unique<platform::OpenPanel>();
    // The presenter still answers picture.png and this panel allows any type, so the sheet would
    // end with OK if the panel lived. Silence below can only come from its destruction.
    gone->beginSheetForDirectory(m_dir, platform::String(), {}, nullptr,
                                 [&](int code) { codes.push_back(code); });
    // The work already scheduled outlives the panel and must notice that it is gone.
    gone.reset();
    const size_t heard = codes.size();
    loop.runUntilIdle();
    EXPECT_EQ(codes.size(), heard);
}

} // namespace

namespace
{

// Sets environment variables for the test's span and puts them back after it.
class EnvironmentScope
{
public:
    // Records the present value, then sets the new one; an empty value removes the variable
    // instead of setting it to an empty string.
    void set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        // Copied at once, because setenv may invalidate the pointer getenv returned. A variable
        // that was not set is kept as nullopt, apart from one set to an empty string.
        m_saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentScope()
    {
        // Goes backwards so that a variable set twice ends as it began: after "1" and then "2" the
        // list holds the original and "1", and the original is restored last.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace

// A panel given no folder starts in the folder of the last choice made in a panel, else the documents
// folder user-dirs.dirs names, else the home folder; never in the program's working folder.
TEST_F(FilePanelTest, APanelWithoutAFolderStartsWhereTheUserKeepsFiles)
{
    // The names hold characters beyond ASCII, so they must come unchanged through the environment
    // and user-dirs.dirs.
    const fs::path home = m_dir / "Zoé";
    const fs::path documents = home / "Документы";
    const fs::path last = home / "下载";
    fs::create_directories(home / "config");
    fs::create_directories(last);
    EnvironmentScope environment;
    environment.set("HOME", home.string());
    environment.set("XDG_CONFIG_HOME", (home / "config").string());
    // Removes the variable, so that the documents folder can come only from user-dirs.dirs.
    environment.set("XDG_DOCUMENTS_DIR", "");
    const fs::path savedDefaults = platform::UserDefaults::standard().file();
    // A settings file of the test's own: the panels neither read nor overwrite the folder
    // remembered in the real one.
    platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    // $HOME is written literally; whoever reads the file has to expand it.
    std::ofstream(home / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n";

    // No documents folder yet: the home.
    EXPECT_EQ(platform::defaultFilePanelDirectory(), home);
    // Nothing is reloaded after this, so the next panel finds the folder only if its existence is
    // checked at each use.
    fs::create_directories(documents);
    platform::SavePanel save;
    EXPECT_EQ(save.runModal(), platform::kCancelButton);
    EXPECT_EQ(platform::lastFilePanel().directory, documents);
    EXPECT_NE(platform::lastFilePanel().directory, fs::current_path());

    // A choice remembers its folder; Cancel does not.
    platform::pushFilePanelAnswer(ok({last / "model.kvr"}));
    EXPECT_EQ(save.runModal(), platform::kOKButton);
    platform::OpenPanel open;
    // The choice was made in a save panel and an open panel starts from it: both kinds share one
    // remembered folder.
    EXPECT_EQ(open.runModal(), platform::kCancelButton);
    EXPECT_EQ(platform::lastFilePanel().directory, last);
    // A folder asked for wins; a remembered one that went away is not offered.
    EXPECT_EQ(open.runModalForDirectory(m_dir, platform::String(), {}), platform::kCancelButton);
    EXPECT_EQ(platform::lastFilePanel().directory, m_dir);
    fs::remove_all(last);
    // Documents and not m_dir, because the run in m_dir ended with Cancel and was not remembered.
    EXPECT_EQ(platform::defaultFilePanelDirectory(), documents);

    // Put back before TearDown deletes the folder that holds defaults.conf.
    platform::UserDefaults::standard().setFile(savedDefaults);
}

// The folder remembered keeps its name's bytes through the settings file, a name that is not UTF-8
// included (Latin-1 "\xe9t\xe9"): the next start's panel opens in that folder, not in one named for the
// shown form.
TEST_F(FilePanelTest, ARememberedFolderKeepsItsNamesBytesAcrossAStart)
{
    const fs::path folder = m_dir / "\xe9t\xe9" / "\xff\xfe";
    fs::create_directories(folder);
    const fs::path savedDefaults = platform::UserDefaults::standard().file();
    const fs::path settings = m_dir / "defaults.conf";
    platform::UserDefaults::standard().setFile(settings);
    // The file does not exist; a save needs only its folder, which is the part remembered.
    platform::pushFilePanelAnswer(ok({folder / "\xe9.kvr"}));
    platform::SavePanel save;
    EXPECT_EQ(save.runModal(), platform::kOKButton);
    // Read again from the file, as a start reads it.
    platform::UserDefaults::standard().setFile(savedDefaults);
    platform::UserDefaults::standard().setFile(settings);
    // Compares the raw bytes of both names.
    EXPECT_EQ(platform::defaultFilePanelDirectory().native(), folder.native());
    platform::OpenPanel open;
    EXPECT_EQ(open.runModal(), platform::kCancelButton);
    EXPECT_EQ(platform::lastFilePanel().directory.native(), folder.native());
    platform::UserDefaults::standard().setFile(savedDefaults);
}
