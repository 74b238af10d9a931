// What a path is as a model file and why it cannot open: one table of files, each asked of the check
// itself and then taken through every road by which a file comes to the program: its command line
// (the program run headless: its exit status and what it says), the open panel, the application's
// open-file events (the launch's, and a drop on the running application), the files a later start
// hands to the running program, and the document's read.
// Each road says the same reason for a file and opens the same files; where a road cannot be given a
// file at all (the open panel offers only model files that are there; a name that is not a model
// file's is never offered past the command line or the open-file events), the table says so.
#include "app/documents/modelfilecheck.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/shell/appdelegate.h"
#include "app/shell/modelrunner.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "tests/support/document_helpers.h"
#include "tests/support/program_helpers.h"

namespace fs = std::filesystem;

namespace
{

const std::string kInvalid = std::string(KV_TEST_DATA) + "/invalid/";
const std::string kModels = std::string(KV_TEST_DATA) + "/model/";
const std::string kBoxCounts = "faces 6, edges 12, components 0, materials 1, scenes 0\n";
const std::string kEmptyCounts = "faces 0, edges 0, components 0, materials 0, scenes 0\n";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every alert shown, answered with its default button.
class RecordedAlerts : public platform::AlertPresenter
{
public:
    RecordedAlerts(std::vector<std::string>& shown, std::vector<std::string>& titles)
        : m_shown(shown), m_titles(titles)
    {
    }
    int run(const platform::AlertRequest& request) override
    {
        m_shown.push_back(request.message.utf8());
        m_titles.push_back(request.title.utf8());
        return platform::AlertDefault;
    }

private:
    std::vector<std::string>& m_shown;
    std::vector<std::string>& m_titles;
};

struct Row
{
    const char* what;
    std::string path;
    ModelFileKind kind;
    std::string reason; // empty when it opens
    std::string report; // what the program prints of the documents it opened
};

class ModelFileCheckTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        Reset();
        m_previousAlerts = platform::setAlertPresenter(std::make_unique<RecordedAlerts>(m_alerts, m_titles));
        // The launch opens no untitled document of its own beside the files it is given.
        platform::UserDefaults::standard().setString("displayWelcomeOnStartup", "YES");

        const std::string box = ReadAll("bin/Resources/Samples/red-box.kvr");
        ASSERT_GT(box.size(), 100u);
        fs::create_directories(m_dir / "folder.kvr");
        Write("unreadable.kvr", box);
        fs::permissions(m_dir / "unreadable.kvr", fs::perms::none);
        ASSERT_EQ(::mkfifo((m_dir / "pipe.kvr").c_str(), 0644), 0);
        Write("empty.kvr", "");
        Write("text.kvr", ReadAll(kInvalid + "model_not_a_model.kvr"));
        Write("truncated.kvr", box.substr(0, box.size() / 2));
        Write("damaged.kvr", ReadAll(kInvalid + "model_version_map_damaged.kvr"));
        Write("older.kvr", ReadAll(kModels + "modelfile_box_6000.kvr"));
        Write("newer.kvr", ReadAll(kInvalid + "model_newer_classes.kvr"));
        Write("house.kvrkmz", "PK\x03\x04 a package");
        Write("box.kvr", box);
        Write("BOX.KVR", box);
        Write("box.model", box);
        Write("house.kmz", box);
    }
    void TearDown() override
    {
        Reset();
        platform::setAlertPresenter(std::move(m_previousAlerts));
        std::error_code error;
        fs::permissions(m_dir / "unreadable.kvr", fs::perms::owner_all, error);
        kvtest::DocumentTest::TearDown();
    }

    static platform::Application& App() { return platform::Application::shared(); }
    static KorvantaDocumentController& Controller() { return KorvantaDocumentController::shared(); }

    // Nothing of a road's run is left for the next.
    void Reset()
    {
        // The documents the reads left open go; those opened with no window say so as they close.
        WindowlessCloses(
            [this]
            {
                Controller().reset();
                platform::RunLoop::main().runUntilIdle();
            });
        platform::NotificationQueue::defaultQueue().reset();
        platform::RunLoop::main().reset();
        App().reset();
        platform::clearFilePanelAnswers();
        m_alerts.clear();
        m_titles.clear();
    }

    void Write(const char* name, const std::string& bytes)
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    std::string Loaded(const char* name, const std::string& version, const std::string& counts) const
    {
        return Path(name) + ": status 0, file version " + version + "\n" + counts;
    }

    std::vector<Row> Rows() const
    {
        const std::string ours = "7.1.6978";
        const std::string damaged = "The model could not be read: the file is damaged or incomplete.";
        const std::string notNamed = "not a Korvanta model file: its name does not end in .kvr";
        return {
            {"no file", Path("missing.kvr"), ModelFileKind::Missing, "no such file", ""},
            {"a folder", Path("folder.kvr"), ModelFileKind::Folder, "is a directory", ""},
            {"a file its user may not read", Path("unreadable.kvr"), ModelFileKind::Unreadable,
             "cannot be read: permission denied", ""},
            {"a pipe, which would block", Path("pipe.kvr"), ModelFileKind::NotRegularFile,
             "not a regular file", ""},
            {"an empty file", Path("empty.kvr"), ModelFileKind::Empty, "empty file", ""},
            {"not a model", Path("text.kvr"), ModelFileKind::NotAModel, "This file is not a Korvanta model.",
             ""},
            {"a truncated model", Path("truncated.kvr"), ModelFileKind::Damaged, damaged, ""},
            // Classes it does not know in a file no newer than the program: damaged, not newer.
            {"a damaged version map", Path("damaged.kvr"), ModelFileKind::Damaged, damaged, ""},
            {"a model of an older version", Path("older.kvr"), ModelFileKind::OlderVersion, "",
             Loaded("older.kvr", "6.0.1", kBoxCounts)},
            {"a model of a newer version", Path("newer.kvr"), ModelFileKind::NeedsNewer,
             "This model was made by a newer version of Korvanta. This version writes files of version " +
                 ours + " but the model is of version 9.2.17.",
             ""},
            // A new untitled document that the importers fill, and the package's own.
            {"a package", Path("house.kvrkmz"), ModelFileKind::Package, "",
             "untitled: status 0, file version " + ours + "\n" + kEmptyCounts +
                 Loaded("house.kvrkmz", ours, kEmptyCounts)},
            {"a model", Path("box.kvr"), ModelFileKind::Model, "", Loaded("box.kvr", ours, kBoxCounts)},
            {"a name in upper case", Path("BOX.KVR"), ModelFileKind::Model, "",
             Loaded("BOX.KVR", ours, kBoxCounts)},
            {"a model under another name", Path("box.model"), ModelFileKind::NotNamedAsModel, notNamed, ""},
            {"a KMZ file, which no road takes for a package", Path("house.kmz"),
             ModelFileKind::NotNamedAsModel, notNamed, ""},
        };
    }

    // The superuser reads every file: in this process a file cannot be made unreadable for it.
    static bool Runs(const Row& row) { return row.kind != ModelFileKind::Unreadable || ::geteuid() != 0; }
    static bool Opens(const Row& row) { return row.reason.empty(); }
    // The documents a file that opens leaves: a package's untitled one beside its own.
    static size_t Documents(const Row& row)
    {
        return !Opens(row) ? 0 : row.kind == ModelFileKind::Package ? 2 : 1;
    }
    // The alerts a road that shows windows says of the file: why it did not open, or the warning of
    // an older file.
    static std::vector<std::string> Alerts(const Row& row)
    {
        if (row.kind == ModelFileKind::OlderVersion)
            return {
                platform::Bundle::main().localizedString(platform::String(u"OlderVersionWarning")).utf8()};
        if (Opens(row))
            return {};
        return {row.path + ": " + row.reason};
    }
    // What opened: the file names of the documents, the untitled one empty.
    static std::vector<std::string> Opened()
    {
        std::vector<std::string> names;
        for (KorvantaDocument* pDocument : Controller().documents())
            names.push_back(pDocument->fileName().string());
        return names;
    }
    static std::vector<std::string> OpenedFor(const Row& row)
    {
        if (!Opens(row))
            return {};
        if (row.kind == ModelFileKind::Package)
            return {"", row.path};
        return {row.path};
    }
    // A package is read on the next turn by the importers.
    platform::VirtualClockScope m_clock;
    std::vector<std::string> m_alerts;
    std::vector<std::string> m_titles;
    std::unique_ptr<platform::AlertPresenter> m_previousAlerts;
};

} // namespace

// The check asked at its three moments, as the roads ask it: the name, then the file system, then
// what a read made of the file.
TEST_F(ModelFileCheckTest, TheCheckSaysWhatEachFileIsAndWhy)
{
    for (const Row& row : Rows())
    {
        if (!Runs(row))
            continue;
        SCOPED_TRACE(row.what);
        ModelFileCheck check = ModelFileCheck::ofName(row.path);
        if (check.kind() == ModelFileKind::Model)
            check = ModelFileCheck::ofFile(row.path);
        if (check.kind() == ModelFileKind::Model)
        {
            auto* pModel = new CKorvantaModel;
            const CString path(row.path.c_str());
            check = ModelFileCheck::ofRead(path, *pModel, pModel->LoadFile(path));
            pModel->Release();
        }
        EXPECT_EQ(check.kind(), row.kind);
        EXPECT_EQ(check.opens(), Opens(row));
        EXPECT_EQ(check.reason().ToUTF8(), row.reason);
        EXPECT_EQ(check.message().ToUTF8(), row.path + ": " + row.reason);
    }
    EXPECT_EQ(ModelFileCheck::openPanelTypes(), (std::vector<std::string>{"kvr", "kvrkmz"}));
}

// The command line, headless: a file that opens is reported on the output (status 0); one that does
// not is named with its reason on the error stream, in its alert once it was offered to the
// application, else in a line of its own (status 1).
TEST_F(ModelFileCheckTest, TheCommandLineSaysTheSame)
{
    const fs::path program = fs::absolute("bin/Korvanta");
    ASSERT_TRUE(fs::exists(program)) << program << ": build the Korvanta target";
    fs::create_directories(m_dir / "home");
    for (const Row& row : Rows())
    {
        SCOPED_TRACE(row.what);
        std::vector<std::string> prefix;
        std::string why;
        if (row.kind == ModelFileKind::Unreadable && !kvtest::PrefixWithoutReadOverride(&prefix, &why))
        {
            std::cout << "[ skipped  ] " << row.what << ": " << why << "\n";
            continue;
        }
        const kvtest::ProgramRun run =
            kvtest::RunProgram(program, {"--headless", row.path}, m_dir / "home", m_dir, prefix);
        EXPECT_EQ(run.status, Opens(row) ? 0 : 1);
        EXPECT_EQ(run.out, row.report);
        std::string err;
        if (row.kind == ModelFileKind::NotNamedAsModel)
            err = row.path + ": " + row.reason + "\n";
        else if (row.kind == ModelFileKind::OlderVersion)
            err = "[alert] Korvanta: " + Alerts(row).front() + " [OK / Don't Warn Again]\n";
        else if (!Opens(row))
            err = "[alert] Korvanta: " + row.path + ": " + row.reason + " [OK]\n";
        // The package's untitled document has no window to close: a line of the program's own checks.
        if (row.kind == ModelFileKind::Package)
        {
            EXPECT_EQ(run.err.find("[alert]"), std::string::npos) << run.err;
        }
        else
        {
            EXPECT_EQ(run.err, err);
        }
    }
}

// File > Open...: the panel offers files of the model type that are there; what it lets through opens
// as from the command line, or says why not in the same words.
TEST_F(ModelFileCheckTest, TheOpenPanelSaysTheSame)
{
    for (const Row& row : Rows())
    {
        if (!Runs(row))
            continue;
        SCOPED_TRACE(row.what);
        Reset();
        platform::Application::shared().activate();
        const bool bOffered = row.kind != ModelFileKind::Missing && row.kind != ModelFileKind::Folder &&
                              row.kind != ModelFileKind::NotNamedAsModel;
        platform::pushFilePanelAnswer({platform::kOKButton, {row.path}});
        ASSERT_TRUE(Controller().performSelector("openDocument:", nullptr));
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(platform::lastFilePanel().allowedFileTypes, ModelFileCheck::openPanelTypes());
        const std::map<std::string, platform::String> names = {{"kvr", u"Korvanta models"},
                                                               {"kvrkmz", u"Korvanta KMZ"}};
        EXPECT_EQ(platform::lastFilePanel().fileTypeNames, names);
        EXPECT_EQ(Opened(), bOffered ? OpenedFor(row) : std::vector<std::string>{});
        EXPECT_EQ(m_alerts, bOffered ? Alerts(row) : std::vector<std::string>{});
    }
}

// The open-file events: those of the launch (a file that starts the program) open in its finishing
// step, those after it (a file dropped on the application) at once. A path whose name is not a model
// file's refuses the launch's whole request, and is skipped after it; any other says why in the
// same words, or opens.
TEST_F(ModelFileCheckTest, OpenFileEventsSayTheSame)
{
    for (const bool bLaunch : {true, false})
        for (const Row& row : Rows())
        {
            if (!Runs(row))
                continue;
            SCOPED_TRACE(std::string(row.what) + (bLaunch ? ", at launch" : ", after launch"));
            Reset();
            KorvantaAppDelegate delegate;
            App().setDelegate(&delegate);
            App().finishLaunching(bLaunch ? std::vector<std::string>{row.path} : std::vector<std::string>{});
            platform::RunLoop::main().runUntilIdle();
            if (!bLaunch)
            {
                ASSERT_TRUE(delegate.appDidFinalize());
                App().openFiles({row.path});
                platform::RunLoop::main().runUntilIdle();
            }
            const bool bRefused = bLaunch && row.kind == ModelFileKind::NotNamedAsModel;
            EXPECT_EQ(App().openReply(),
                      bRefused ? platform::kApplicationReplyFailure : platform::kApplicationReplySuccess);
            const bool bTaken = row.kind != ModelFileKind::NotNamedAsModel;
            EXPECT_EQ(Opened(), bTaken ? OpenedFor(row) : std::vector<std::string>{});
            EXPECT_EQ(m_alerts, bTaken ? Alerts(row) : std::vector<std::string>{});
            // One file at a time, the launch takes a model file only.
            EXPECT_EQ(delegate.applicationOpenFile(App(), row.path),
                      row.kind != ModelFileKind::NotNamedAsModel && row.kind != ModelFileKind::Package);
            App().terminate();
            Reset();
        }
}

// The files a later start hands to the running program (never a name that is not a model file's:
// the start keeps those): one file says what it says on every road; many say what the file system
// tells of them in one alert, then what each read tells.
TEST_F(ModelFileCheckTest, FilesALaterStartHandsOverSayTheSame)
{
    std::vector<std::string> all;
    std::vector<std::string> unopened;
    std::vector<std::string> read;
    std::vector<std::string> opened;
    for (const Row& row : Rows())
    {
        if (!Runs(row) || row.kind == ModelFileKind::NotNamedAsModel)
            continue;
        SCOPED_TRACE(row.what);
        Reset();
        KorvantaAppDelegate delegate;
        App().setDelegate(&delegate);
        App().finishLaunching({});
        platform::RunLoop::main().runUntilIdle();
        OpenHandedOverFiles({row.path});
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(Opened(), OpenedFor(row));
        EXPECT_EQ(m_alerts, Alerts(row));
        App().terminate();
        Reset();

        all.push_back(row.path);
        const bool bFileSystem = row.kind == ModelFileKind::Missing || row.kind == ModelFileKind::Folder ||
                                 row.kind == ModelFileKind::Unreadable ||
                                 row.kind == ModelFileKind::NotRegularFile ||
                                 row.kind == ModelFileKind::Empty;
        for (const std::string& alert : Alerts(row))
            (bFileSystem ? unopened : read).push_back(alert);
        for (const std::string& name : OpenedFor(row))
            opened.push_back(name);
    }

    KorvantaAppDelegate delegate;
    App().setDelegate(&delegate);
    App().finishLaunching({});
    platform::RunLoop::main().runUntilIdle();
    OpenHandedOverFiles(all);
    platform::RunLoop::main().runUntilIdle();
    std::string together;
    for (const std::string& alert : unopened)
        together += (together.empty() ? "" : "\n") + alert;
    // First the file system's answers together; then each read's, in the order the reads say them (an
    // older file's warning waits for its window).
    ASSERT_FALSE(m_alerts.empty());
    EXPECT_EQ(m_alerts.front(), together);
    std::vector<std::string> later(m_alerts.begin() + 1, m_alerts.end());
    std::sort(later.begin(), later.end());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(later, read);
    ASSERT_FALSE(m_titles.empty());
    EXPECT_EQ(m_titles.front(), std::to_string(unopened.size()) + " files could not be opened.");
    std::vector<std::string> names = Opened();
    std::sort(names.begin(), names.end());
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(names, opened);
    App().terminate();
}

// How many files an alert names, and what it says of the rest.
TEST_F(ModelFileCheckTest, FilesThatDoNotOpenAreSaidTogether)
{
    std::vector<ModelFileCheck> missing;
    std::vector<std::string> lines;
    for (int n = 0; n < 1024; ++n)
    {
        const std::string path = Path(("gone " + std::to_string(n) + ".kvr").c_str());
        missing.push_back(ModelFileCheck::ofFile(path));
        lines.push_back(path + ": no such file");
    }
    const auto first = [&](size_t count)
    {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += (i == 0 ? "" : "\n") + lines[i];
        return text;
    };
    const struct
    {
        size_t count;
        std::string title;
        std::string message;
    } rows[] = {
        {0, "", ""},
        {1, "", lines[0]},
        {2, "2 files could not be opened.", first(2)},
        {5, "5 files could not be opened.", first(5)},
        {6, "6 files could not be opened.", first(5) + "\nand 1 more."},
        {1024, "1024 files could not be opened.", first(5) + "\nand 1019 more."},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.count);
        const ModelFileCheck::Together said = ModelFileCheck::together(std::vector<ModelFileCheck>(
            missing.begin(), missing.begin() + static_cast<ptrdiff_t>(row.count)));
        EXPECT_EQ(said.title.ToUTF8(), row.title);
        EXPECT_EQ(said.message.ToUTF8(), row.message);
    }
}

// The document's read, of the type the document controller gives the file (a package's, or a
// model's): the same reason in its alert, or the file read. A name that is not a model file's is
// never given to a document by the roads above.
TEST_F(ModelFileCheckTest, TheDocumentsReadSaysTheSame)
{
    for (const Row& row : Rows())
    {
        if (!Runs(row) || row.kind == ModelFileKind::NotNamedAsModel)
            continue;
        SCOPED_TRACE(row.what);
        Reset();
        {
            KorvantaDocument document;
            const char* type = row.kind == ModelFileKind::Package ? kKorvantaKmzType : kKorvantaDocumentType;
            EXPECT_EQ(document.openFile(row.path, type), Opens(row));
            platform::RunLoop::main().runUntilIdle();
            // The document reads; its window, which shows the warning of an older file, is not made.
            EXPECT_EQ(m_alerts,
                      row.kind == ModelFileKind::OlderVersion ? std::vector<std::string>{} : Alerts(row));
            EXPECT_EQ(document.shouldShowVersionWarning(), row.kind == ModelFileKind::OlderVersion);
            if (row.kind != ModelFileKind::Package && Opens(row))
            {
                EXPECT_EQ(document.GetDoc()->GetOpenedKind(), row.kind);
            }
        }
    }
}
