// Autosave files left by a run that did not end normally are offered back at the next start: Open reads
// one into an edited document titled for its file and "(Recovered)", Discard deletes it and its list
// entry, Later keeps both. Only the program's own autosaves of runs that ended are offered: entries
// naming anything else (a user's model, a folder, a relative path, a link, a file that is gone) leave
// the list with a line and stay on disk; a live program's stay listed and are not offered.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/childrun.h"
#include "tests/support/document_helpers.h"
#include "tools/document/autosavelist.h"

namespace fs = std::filesystem;

namespace
{

class AutosaveRecoveryTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
        fs::copy_file("bin/Resources/Samples/red-box.kvr", m_dir / "box.kvr");
    }
    void TearDown() override
    {
        kvtest::EndApplication();
        kvtest::DocumentTest::TearDown();
    }
    static KorvantaDocumentController& Controller() { return KorvantaDocumentController::shared(); }
    static std::u16string U(const fs::path& path) { return path.u16string(); }
    static CString C(const fs::path& path) { return CString(path.u16string().c_str()); }
    fs::path AutosaveFolder() const { return m_dir / "data" / "Korvanta" / "Autosave"; }
    // The paths the list names, joined as it joins them.
    static std::u16string List()
    {
        autosave_list::Entries paths;
        for (const std::u16string& entry : autosave_list::Read())
            paths.push_back(autosave_list::ParseEntry(entry).path);
        return autosave_list::Join(paths);
    }
    static void SetList(const std::u16string& list)
    {
        WriteProfileString(u"AutoSave", u"AutoSaveFile", list.c_str());
    }
    static int ElementCount(const KorvantaDocument& document)
    {
        return document.GetModel()->GetRootComponent()->GetElementCount();
    }

    // A run that erases everything of the file (none for an untitled model), autosaves and ends
    // without closing its document, as a killed program does. Answers the autosave file.
    fs::path AutosaveOfAnErasedModel(const fs::path& file)
    {
        KorvantaDocument document;
        if (!file.empty())
            EXPECT_TRUE(document.GetDoc()->OpenFile(C(file)));
        else
        {
            BuildIn(document.GetModel());
            E(P(0, 0, 0), P(1, 0, 0));
        }
        document.GetDoc()->Activate();
        document.GetDoc()->SelectAll(nullptr);
        document.GetDoc()->DeleteSelection();
        document.onAutosave();
        const fs::path autoSave = PathOf(document.GetDoc()->GetAutoSavePath());
        CKorvantaModel::SetActiveModel(nullptr);
        // The run that wrote it ends: its lock goes with it.
        autosave_list::EndRun();
        return autoSave;
    }
    static fs::path PathOf(const CString& text) { return fs::path(text.ToUTF8()); }
    static std::string Minute(const fs::path& file)
    {
        struct stat info
        {
        };
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        std::tm local{};
        ::localtime_r(&info.st_mtime, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
        return text;
    }

    platform::VirtualClockScope m_clock;
};

} // namespace

TEST_F(AutosaveRecoveryTest, EachListedAutosaveIsOfferedAndTheAnswerDecidesItsFate)
{
    struct Case
    {
        const char* what;
        int answer;
        bool bOpened;
        bool bFileKept;
    };
    const Case cases[] = {
        {"Open", platform::AlertDefault, true, true},
        {"Discard", platform::AlertOther, false, false},
        {"Later", platform::AlertAlternate, false, true},
        {"Escape (the close button)", platform::AlertEscape, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Ending without the user's answer keeps an autosave (as a killed run does): the row before
        // leaves one behind, which this row must not find.
        Controller().reset();
        fs::remove(m_dir / "AutoSave_box.kvr");
        SetList(u"");
        const fs::path autoSave = AutosaveOfAnErasedModel(m_dir / "box.kvr");
        ASSERT_EQ(autoSave, m_dir / "AutoSave_box.kvr");
        ASSERT_TRUE(fs::exists(autoSave));
        // A gone file's entry and an empty one (left by an earlier discard) beside the one the run wrote.
        SetList(u";" + U(m_dir / "AutoSave_gone.kvr") + u";" + autosave_list::Read().at(0));

        const std::string minute = Minute(autoSave);
        const int alerts = platform::alertCount();
        platform::pushAlertAnswer(c.answer);
        Controller().offerAutoSaves(false);
        ASSERT_EQ(platform::alertCount(), alerts + 1);
        const std::string message = platform::lastAlert().message.utf8();
        EXPECT_NE(message.find("\"box\" (" + (m_dir / "box.kvr").string() + ")"), std::string::npos)
            << message;
        EXPECT_NE(message.find("autosaved at " + minute), std::string::npos) << message;
        EXPECT_EQ(platform::lastAlert().defaultButton.utf8(), "Open");
        EXPECT_EQ(platform::lastAlert().alternateButton.utf8(), "Later");
        EXPECT_EQ(platform::lastAlert().otherButton.utf8(), "Discard");

        EXPECT_EQ(fs::exists(autoSave), c.bFileKept);
        EXPECT_EQ(List(), c.bFileKept ? U(autoSave) : u"");
        ASSERT_EQ(Controller().documents().size(), c.bOpened ? 1u : 0u);
        if (!c.bOpened)
            continue;
        KorvantaDocument& recovered = *Controller().documents()[0];
        EXPECT_EQ(ElementCount(recovered), 0); // the edit, not the file
        EXPECT_TRUE(recovered.isDocumentEdited());
        EXPECT_EQ(recovered.title().utf8(), "box (Recovered)");
        EXPECT_TRUE(recovered.fileName().empty());
        EXPECT_EQ(recovered.recoveredFile(), m_dir / "box.kvr");
    }
}

// The recovered document's next autosave rewrites the file it came from; its save to the original
// file discards it, and the file then holds the edit.
TEST_F(AutosaveRecoveryTest, ARecoveredDocumentKeepsItsAutosaveUntilSaved)
{
    const std::string before = [&]
    {
        std::ifstream in(m_dir / "box.kvr", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    const fs::path autoSave = AutosaveOfAnErasedModel(m_dir / "box.kvr");
    platform::pushAlertAnswer(platform::AlertDefault);
    KorvantaDocument* pRecovered = Controller().openRecoveredAutoSave(autoSave, false);
    ASSERT_NE(pRecovered, nullptr);
    // Reading the autosave did not touch the original.
    {
        std::ifstream in(m_dir / "box.kvr", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), before);
    }

    EXPECT_EQ(pRecovered->title().utf8(), "box (Recovered)");
    // The close question says what Don't Save would let go.
    platform::pushAlertAnswer(platform::AlertOther);
    pRecovered->canCloseDocument({});
    platform::RunLoop::main().runUntilIdle();
    EXPECT_NE(platform::lastAlert().message.utf8().find("recovered from its autosave"), std::string::npos)
        << platform::lastAlert().message.utf8();

    pRecovered->onAutosave();
    EXPECT_EQ(PathOf(pRecovered->GetDoc()->GetAutoSavePath()), autoSave);
    EXPECT_FALSE(fs::exists(m_dir / "AutoSave_box_1.kvr"));
    EXPECT_EQ(List(), U(autoSave));
    // The autosave is this run's now: another start leaves it alone while this program lives.
    EXPECT_EQ(autosave_list::Judge(autosave_list::Read().at(0), AutosaveFolder()).verdict,
              autosave_list::Verdict::Live);

    ASSERT_TRUE(pRecovered->saveDocumentAs(m_dir / "box.kvr"));
    EXPECT_FALSE(fs::exists(autoSave));
    EXPECT_EQ(List(), u"");
    EXPECT_FALSE(pRecovered->isDocumentEdited());
    EXPECT_EQ(pRecovered->title().utf8(), "box");
    KorvantaDocument reopened;
    ASSERT_TRUE(reopened.GetDoc()->OpenFile(C(m_dir / "box.kvr")));
    EXPECT_EQ(ElementCount(reopened), 0);
}

// The untitled document of the start, never touched, gives its place to the recovered one, as it
// does to a file opened; an edited one stays beside it.
TEST_F(AutosaveRecoveryTest, TheRecoveredDocumentReplacesAnUntouchedUntitledOne)
{
    for (const bool bEdited : {false, true})
    {
        SCOPED_TRACE(bEdited ? "edited" : "untouched");
        Controller().reset();
        fs::remove(m_dir / "AutoSave_box.kvr");
        const fs::path autoSave = AutosaveOfAnErasedModel(m_dir / "box.kvr");
        KorvantaDocument* pUntitled = Controller().openUntitledDocumentAndDisplay(false);
        ASSERT_NE(pUntitled, nullptr);
        if (bEdited)
            pUntitled->updateChangeCount(platform::kChangeDone);
        KorvantaDocument* pRecovered = Controller().openRecoveredAutoSave(autoSave, false);
        ASSERT_NE(pRecovered, nullptr);
        ASSERT_EQ(Controller().documents().size(), bEdited ? 2u : 1u);
        EXPECT_EQ(Controller().documents().back(), pRecovered);
        EXPECT_EQ(pRecovered->recoveredFile(), m_dir / "box.kvr");
    }
}

TEST_F(AutosaveRecoveryTest, AnUntitledModelComesBackUntitledAndDontSaveDiscardsIt)
{
    const fs::path autoSave = AutosaveOfAnErasedModel(fs::path());
    ASSERT_EQ(autoSave, AutosaveFolder() / "AutoSave_Untitled.kvr");
    platform::pushAlertAnswer(platform::AlertDefault);
    Controller().offerAutoSaves(false);
    EXPECT_NE(platform::lastAlert().message.utf8().find("\"Untitled\" was autosaved"), std::string::npos);
    ASSERT_EQ(Controller().documents().size(), 1u);
    KorvantaDocument* pRecovered = Controller().documents()[0];
    EXPECT_EQ(pRecovered->title().utf8(), "untitled (Recovered)");
    EXPECT_TRUE(pRecovered->recoveredFile().empty());
    EXPECT_TRUE(pRecovered->isDocumentEdited());

    // Closing with Don't Save is the user's decision: the autosave goes.
    platform::pushAlertAnswer(platform::AlertAlternate);
    bool bShouldClose = false;
    pRecovered->canCloseDocument([&](KorvantaDocument*, bool bClose) { bShouldClose = bClose; });
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(bShouldClose);
    pRecovered->close();
    EXPECT_FALSE(fs::exists(autoSave));
    EXPECT_EQ(List(), u"");
}

// An autosave that cannot be read says so and stays for a later start; nothing opens.
TEST_F(AutosaveRecoveryTest, AnUnreadableAutosaveOpensNothingAndStays)
{
    const fs::path autoSave = m_dir / "AutoSave_box.kvr";
    std::ofstream(autoSave, std::ios::binary) << "not a model";
    // As a run whose model could not be written whole would have recorded it.
    autosave_list::Record record;
    record.path = U(autoSave);
    ASSERT_TRUE(autosave_list::StampOfFile(autoSave, &record.written));
    SetList(autosave_list::FormatEntry(record));
    const int alerts = platform::alertCount();
    platform::pushAlertAnswer(platform::AlertDefault);
    Controller().offerAutoSaves(false);
    EXPECT_EQ(platform::alertCount(), alerts + 2);
    EXPECT_EQ(platform::lastAlert().message.utf8().rfind(autoSave.string() + ": ", 0), 0u);
    EXPECT_TRUE(Controller().documents().empty());
    EXPECT_TRUE(fs::exists(autoSave));
    EXPECT_EQ(List(), U(autoSave));
}

TEST_F(AutosaveRecoveryTest, TheOriginalFileFollowsFromTheAutosaveName)
{
    std::ofstream(m_dir / "plan_1.kvr") << "x";
    KorvantaDocument document;
    CMacKorvantaDoc& doc = *document.GetDoc();
    struct Case
    {
        fs::path autoSave;
        fs::path original; // empty: an untitled model's, or not an autosave
    };
    const Case cases[] = {
        {m_dir / "AutoSave_house.kvr", m_dir / "house.kvr"},
        // A number autosave added to keep two apart goes, unless a file carries it.
        {m_dir / "AutoSave_house_1.kvr", m_dir / "house.kvr"},
        {m_dir / "AutoSave_house_12.kvr", m_dir / "house.kvr"},
        {m_dir / "AutoSave_plan_1.kvr", m_dir / "plan_1.kvr"},
        {m_dir / "AutoSave_plan_v2.kvr", m_dir / "plan_v2.kvr"},
        {m_dir / "AutoSave_house_.kvr", m_dir / "house_.kvr"},
        // A model saved as "Untitled" is a file like any other; only the autosave folder's are untitled.
        {m_dir / "AutoSave_Untitled.kvr", m_dir / "Untitled.kvr"},
        {AutosaveFolder() / "AutoSave_Untitled.kvr", fs::path()},
        {AutosaveFolder() / "AutoSave_Untitled_3.kvr", fs::path()},
        {m_dir / "house.kvr", fs::path()},
        {m_dir / "AutoSave_house.txt", fs::path()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.autoSave.string());
        EXPECT_EQ(PathOf(doc.OriginalPathOfAutoSave(C(c.autoSave))), c.original);
    }
}

// What the list names at the start decides what is offered: only the program's own autosave of a run
// that ended, the very file its write left. The rest leaves the list with one line each and stays on
// disk byte for byte, a folder with all it holds: another user's file, a copy made by hand, an autosave
// whose bytes changed since its run recorded it, a user's model, a link. A live program's autosave stays
// listed for that program and is not offered. Discard deletes the offered file alone.
TEST_F(AutosaveRecoveryTest, OnlyAnEndedRunsOwnAutosaveIsOfferedAndDiscardTouchesNothingElse)
{
    fs::copy_file(m_dir / "box.kvr", m_dir / "plan.kvr");
    const fs::path ended = AutosaveOfAnErasedModel(m_dir / "box.kvr");
    ASSERT_EQ(ended, m_dir / "AutoSave_box.kvr");
    const fs::path changed = AutosaveOfAnErasedModel(m_dir / "plan.kvr");
    ASSERT_EQ(changed, m_dir / "AutoSave_plan.kvr");
    const autosave_list::Entries written = autosave_list::Read();
    const auto writtenEntry = [&](const fs::path& file)
    {
        const int index = autosave_list::Find(written, U(file));
        EXPECT_GE(index, 0) << file;
        return index >= 0 ? written[static_cast<size_t>(index)] : std::u16string();
    };
    // Changed after its run recorded it: a byte more.
    std::ofstream(changed, std::ios::binary | std::ios::app) << '\0';
    fs::create_directories(m_dir / "work" / "deep");
    std::ofstream(m_dir / "work" / "deep" / "plan.kvr") << "the user's";
    fs::create_directories(m_dir / "AutoSave_folder.kvr");
    std::ofstream(m_dir / "AutoSave_folder.kvr" / "AutoSave_inside.kvr") << "the user's";
    std::ofstream(m_dir / "AutoSave_relative.kvr") << "the user's";
    fs::create_symlink(m_dir / "box.kvr", m_dir / "AutoSave_link.kvr");
    // A copy of a model made by hand, listed as an ended run's.
    fs::copy_file(m_dir / "box.kvr", m_dir / "AutoSave_y.kvr");
    // Another user's file, listed with the stamp it has: the owner alone tells it apart.
    fs::copy_file(ended, m_dir / "AutoSave_x.kvr");
    const bool bOtherUser =
        ::geteuid() == 0 && ::chown((m_dir / "AutoSave_x.kvr").c_str(), 65534, 65534) == 0;
    autosave_list::Record otherUsers;
    otherUsers.path = U(m_dir / "AutoSave_x.kvr");
    otherUsers.run = u"3-ended";
    ASSERT_TRUE(autosave_list::StampOfFile(m_dir / "AutoSave_x.kvr", &otherUsers.written));
    // A live program: its run's lock is held (here by another open of the lock file).
    fs::copy_file(ended, m_dir / "AutoSave_live.kvr");
    fs::create_directories(AutosaveFolder());
    const fs::path lockFile = AutosaveFolder() / ".Run_77-live.lock";
    const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    autosave_list::Record live;
    live.path = U(m_dir / "AutoSave_live.kvr");
    live.run = u"77-live";
    ASSERT_TRUE(autosave_list::StampOfFile(m_dir / "AutoSave_live.kvr", &live.written));

    const fs::path cwd = fs::current_path();
    fs::current_path(m_dir);
    struct Row
    {
        std::u16string entry;
        const char* why; // the line's cause; null for the entries that stay
        fs::path left;   // what must still be on disk afterwards, byte for byte
    };
    const std::u16string liveEntry = autosave_list::FormatEntry(live);
    std::vector<Row> rows = {
        {U(m_dir / "box.kvr"), "not named as an autosave file", m_dir / "box.kvr"},
        {U(m_dir / "work"), "a folder", m_dir / "work" / "deep" / "plan.kvr"},
        {U(m_dir / "AutoSave_folder.kvr"), "a folder", m_dir / "AutoSave_folder.kvr" / "AutoSave_inside.kvr"},
        {u"AutoSave_relative.kvr", "not an absolute path", m_dir / "AutoSave_relative.kvr"},
        {U(m_dir / "AutoSave_gone.kvr"), "no such file", fs::path()},
        {U(m_dir / "AutoSave_link.kvr"), "a symbolic link", fs::path()},
        {U(m_dir / "AutoSave_y.kvr") + u"\nrun=2-ended", "no autosave of Korvanta's is recorded there",
         m_dir / "AutoSave_y.kvr"},
        {writtenEntry(changed), "it changed since it was autosaved", changed},
        {liveEntry, nullptr, m_dir / "AutoSave_live.kvr"},
        {writtenEntry(ended), nullptr, fs::path()},
    };
    if (bOtherUser)
        rows.insert(rows.begin(), {autosave_list::FormatEntry(otherUsers), "owned by another user",
                                   m_dir / "AutoSave_x.kvr"});
    std::vector<std::pair<fs::path, std::string>> before;
    for (const Row& row : rows)
        if (!row.left.empty())
        {
            std::ifstream in(row.left, std::ios::binary);
            before.emplace_back(
                row.left, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    autosave_list::Entries entries;
    for (const Row& row : rows)
        entries.push_back(row.entry);
    autosave_list::Write(entries);

    std::vector<std::string> lines;
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    const int alerts = platform::alertCount();
    platform::pushAlertAnswer(platform::AlertOther); // Discard
    Controller().offerAutoSaves(false);
    platform::setLogSink({});
    fs::current_path(cwd);

    EXPECT_EQ(platform::alertCount(), alerts + 1);
    EXPECT_NE(platform::lastAlert().message.utf8().find("\"box\""), std::string::npos);
    EXPECT_TRUE(Controller().documents().empty());
    EXPECT_FALSE(fs::exists(ended));
    std::vector<const Row*> dropped;
    for (const Row& row : rows)
        if (row.why != nullptr)
            dropped.push_back(&row);
    ASSERT_EQ(lines.size(), dropped.size());
    for (size_t i = 0; i < dropped.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::string path = fs::path(autosave_list::ParseEntry(dropped[i]->entry).path).string();
        EXPECT_EQ(lines[i].rfind(path + ": left out of the autosave list (", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(dropped[i]->why), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("nothing was deleted"), std::string::npos) << lines[i];
    }
    for (const auto& [file, bytes] : before)
    {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);
    }
    EXPECT_TRUE(fs::is_symlink(m_dir / "AutoSave_link.kvr"));
    EXPECT_EQ(autosave_list::Read(), autosave_list::Entries{liveEntry});

    // The live program ends: its autosave is offered at the next start.
    ::close(held);
    platform::pushAlertAnswer(platform::AlertAlternate); // Later
    Controller().offerAutoSaves(false);
    EXPECT_EQ(platform::alertCount(), alerts + 2);
    EXPECT_TRUE(fs::exists(m_dir / "AutoSave_live.kvr"));
    EXPECT_FALSE(fs::exists(lockFile));
    // Later gave it back to the run that wrote it.
    EXPECT_EQ(autosave_list::Read(), autosave_list::Entries{liveEntry});
}

// A model whose folder cannot take its autosave is autosaved in the user's autosave folder, and the
// entry names the model: recovery offers and titles the real original, and Save As starts beside it.
TEST_F(AutosaveRecoveryTest, AnAutosaveKeptAwayFromItsModelNamesTheOriginal)
{
    fs::create_directories(m_dir / "shared");
    fs::copy_file(m_dir / "box.kvr", m_dir / "shared" / "box.kvr");
    const fs::path original = m_dir / "shared" / "box.kvr";
    fs::path autoSave;
    {
        KorvantaDocument document;
        ASSERT_TRUE(document.GetDoc()->OpenFile(C(original)));
        document.GetDoc()->Activate();
        document.GetDoc()->SelectAll(nullptr);
        document.GetDoc()->DeleteSelection();
        // The model's folder went away (an unmounted share): the autosave goes to the user's folder.
        fs::rename(m_dir / "shared", m_dir / "unmounted");
        document.onAutosave();
        autoSave = PathOf(document.GetDoc()->GetAutoSavePath());
        CKorvantaModel::SetActiveModel(nullptr);
        autosave_list::EndRun();
    }
    fs::rename(m_dir / "unmounted", m_dir / "shared");
    ASSERT_EQ(autoSave, AutosaveFolder() / "AutoSave_box.kvr");
    ASSERT_EQ(autosave_list::Read().size(), 1u);
    EXPECT_EQ(autosave_list::ParseEntry(autosave_list::Read()[0]).original, U(original));

    platform::pushAlertAnswer(platform::AlertDefault);
    Controller().offerAutoSaves(false);
    EXPECT_NE(platform::lastAlert().message.utf8().find("\"box\" (" + original.string() + ")"),
              std::string::npos)
        << platform::lastAlert().message.utf8();
    ASSERT_EQ(Controller().documents().size(), 1u);
    KorvantaDocument& recovered = *Controller().documents()[0];
    EXPECT_EQ(recovered.recoveredFile(), original);
    EXPECT_EQ(recovered.title().utf8(), "box (Recovered)");
    EXPECT_EQ(ElementCount(recovered), 0);
}

// Run in a child of the next test: with a folder where the settings file should be, the model is
// edited, autosaved, and the program is killed.
TEST_F(AutosaveRecoveryTest, ChildAutosavesWithoutSettingsAndIsKilled)
{
    const char* folder = std::getenv("KV_RECOVERY_CHILD_DIR");
    if (folder == nullptr)
        GTEST_SKIP() << "run by ASettingsFolderStillLetsACrashedRunsAutosaveBeOffered";
    const fs::path dir(folder);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    platform::UserDefaults::standard().setFile(dir / "settings");
    KorvantaDocument document;
    ASSERT_TRUE(document.GetDoc()->OpenFile(C(dir / "box.kvr")));
    document.GetDoc()->Activate();
    document.GetDoc()->SelectAll(nullptr);
    document.GetDoc()->DeleteSelection();
    document.onAutosave();
    ::kill(::getpid(), SIGKILL);
}

TEST_F(AutosaveRecoveryTest, ASettingsFolderStillLetsACrashedRunsAutosaveBeOffered)
{
    fs::create_directories(m_dir / "settings");
    platform::UserDefaults::standard().setFile(m_dir / "settings");
    ASSERT_FALSE(platform::UserDefaults::standard().isReachable());
    std::string err;
    const int status = testsupport::runChild("AutosaveRecoveryTest.ChildAutosavesWithoutSettingsAndIsKilled",
                                             {"KV_RECOVERY_CHILD_DIR=" + m_dir.string()}, &err);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status << "\n" << err;
    const fs::path autoSave = m_dir / "AutoSave_box.kvr";
    ASSERT_TRUE(fs::exists(autoSave)) << err;
    EXPECT_TRUE(fs::is_directory(m_dir / "settings"));

    platform::pushAlertAnswer(platform::AlertDefault);
    const int alerts = platform::alertCount();
    Controller().offerAutoSaves(false);
    EXPECT_EQ(platform::alertCount(), alerts + 1);
    ASSERT_EQ(Controller().documents().size(), 1u);
    EXPECT_EQ(ElementCount(*Controller().documents()[0]), 0);
    EXPECT_EQ(Controller().documents()[0]->recoveredFile(), m_dir / "box.kvr");

    // The settings mended, the list moves into them.
    fs::remove(m_dir / "settings");
    platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    Controller().documents()[0]->onAutosave();
    EXPECT_EQ(List(), U(autoSave));
    EXPECT_EQ(
        std::u16string(GetProfileString(u"AutoSave", u"AutoSaveFile", u"")).substr(0, U(autoSave).size()),
        U(autoSave));
    EXPECT_FALSE(fs::exists(AutosaveFolder() / "AutoSaveList"));
}
