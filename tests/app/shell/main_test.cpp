// What the Korvanta program is made of (app_tests links the same layers as the program), and the
// program itself run as a user runs it: its command line, its messages and exit statuses, with a
// scratch home.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/entity/pointref.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/text/text.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/images/bitmapimagerep.h"
#include "tests/support/profilewidth_helpers.h"
#include "tests/support/program_helpers.h"
#include "tests/support/xserver.h"

namespace
{

namespace fs = std::filesystem;

// The maps a file gets come from the schema table, whichever classes the program links.
TEST(ProgramTest, VersionMapsHoldTheWholeSchemaTable)
{
    const struct
    {
        int fileVersion;
        size_t entries;
    } cases[] = {
        {KORVANTA3_0, 45}, {KORVANTA4_0, 51}, {KORVANTA5_0, 51}, {KORVANTA6_0, 55}, {KORVANTA7_0, 55}};
    for (const auto& c : cases)
    {
        const CVersionMap* pMap = CVersionMap::GetVersionMap(c.fileVersion);
        ASSERT_NE(pMap, nullptr);
        EXPECT_EQ(pMap->GetEntries().size(), c.entries) << c.fileVersion;
    }
    EXPECT_EQ(CVersionMap::GetVersionMap(KORVANTA7_0)->Find("CWatermarkManager"), 2);
    EXPECT_EQ(CVersionMap::GetVersionMap(KORVANTA3_0)->Find("CPageList"), -1);
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using kvtest::ProgramRun;

// Runs the built program (from the build folder, where the tests run) in a scratch home, as the
// test suite's environment asks, with the diagnostics log left at its default.
class ProgramRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / ("kv_program_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "home");
        m_cwd = fs::current_path();
        m_program = fs::absolute("bin/Korvanta");
        ASSERT_TRUE(fs::exists(m_program)) << m_program << ": build the Korvanta target";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::current_path(m_cwd, ec);
        fs::permissions(m_dir / "unreadable.kvr", fs::perms::owner_all, ec);
        fs::remove_all(m_dir, ec);
    }

    // prefix: what runs the program (another user's identity), before it; extra: more of the
    // environment (a display).
    ProgramRun RunProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& prefix = {},
                          const std::vector<std::string>& extra = {})
    {
        return kvtest::RunProgram(m_program, arguments, m_dir / "home", m_dir, prefix, extra);
    }

    // The program's command in this process, in the scratch home and without a display: for what the
    // command answers before it starts anything (help, the version, a wrong command line), where a run
    // of the program would only add its start. The program's own runs of such lines keep main's road.
    ProgramRun RunCommand(const std::vector<std::string>& arguments)
    {
        const fs::path home = m_dir / "home";
        const std::pair<const char*, std::string> scratch[] = {
            {"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""}};
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        for (const auto& [name, value] : scratch)
        {
            const char* old = std::getenv(name);
            saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            if (value.empty())
                ::unsetenv(name);
            else
                ::setenv(name, value.c_str(), 1);
        }
        std::ostringstream out, err;
        ProgramRun run;
        run.status = RunCommandLine(arguments, out, err);
        run.out = out.str();
        run.err = err.str();
        for (const auto& [name, value] : saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        return run;
    }

    std::string Write(const char* name, const std::string& bytes)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path m_cwd;
    fs::path m_dir;
    fs::path m_program;
};

const std::string kSamples = "bin/Resources/Samples/";
const std::string kInvalid = std::string(KV_TEST_DATA) + "/invalid/";
// Headless, a document that cannot be read says why in its alert, which the program prints and
// answers with its default button.
std::string Alert(const std::string& message)
{
    return "[alert] Korvanta: " + message + " [OK]\n";
}
// The alert of a file that is damaged: it names the file.
std::string Damaged(const std::string& path)
{
    return Alert(path + ": The model could not be read: the file is damaged or incomplete.");
}
// The line of a file that is not named as a model file.
std::string NotNamedAsModel(const std::string& path)
{
    return path + ": not a Korvanta model file: its name does not end in .kvr\n";
}
// The tests' environment has no display: the program says once that it goes on without one.
const std::string kHeadless = "Korvanta: no display; running headless.\n";

std::string Loaded(const std::string& path, const std::string& counts)
{
    return path + ": status 0, file version 7.1.6978\n" + counts + "\n";
}

} // namespace

// The finishing step of the launch loads the plug-ins of the folder beside the resources: a bundle
// that names no class says so and the model still opens.
TEST_F(ProgramRunTest, PlugInsLoadAtLaunch)
{
    fs::create_directory_symlink(fs::absolute("bin/Resources"), m_dir / "Resources");
    const fs::path bundle = m_dir / "PlugIns" / "Broken.plugin";
    fs::create_directories(bundle);
    const ProgramRun run =
        RunProgram({kSamples + "red-box.kvr"}, {}, {"KORVANTA_RESOURCES=" + (m_dir / "Resources").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              Loaded(kSamples + "red-box.kvr", "faces 6, edges 12, components 0, materials 1, scenes 0"));
    EXPECT_NE(run.err.find("Korvanta: Cannot find plugin in " + bundle.string() + "\n"), std::string::npos)
        << run.err;
}

// Each sample opens with the program's loader and holds what it is named for.
TEST_F(ProgramRunTest, SamplesOpen)
{
    const struct
    {
        const char* name;
        const char* counts;
    } samples[] = {
        {"red-box.kvr", "faces 6, edges 12, components 0, materials 1, scenes 0"},
        {"components.kvr", "faces 6, edges 12, components 2, materials 1, scenes 0"},
        {"scenes.kvr", "faces 12, edges 24, components 0, materials 2, scenes 3"},
    };
    for (const auto& sample : samples)
    {
        SCOPED_TRACE(sample.name);
        const std::string path = kSamples + sample.name;
        const ProgramRun run = RunProgram({path});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, Loaded(path, sample.counts));
        EXPECT_EQ(run.err, kHeadless);
    }
}

// A bad file gets the alert that names it and says what is wrong with it, on the error stream; it
// opens no document, and the exit status is 1. A file not named as a model file is named so and
// never read. The output carries nothing but the results of the files that opened.
TEST_F(ProgramRunTest, BadFilesAreNamedForWhatIsWrong)
{
    const std::string good = kSamples + "red-box.kvr";
    const std::string bytes = ReadAll(good);
    ASSERT_GT(bytes.size(), 100u);
    const std::string folder = (m_dir / "folder.kvr").string();
    fs::create_directories(folder);
    const std::string empty = Write("empty.kvr", "");
    const std::string text = Write("text.kvr", "a text file\n");
    const std::string truncated = Write("truncated.kvr", bytes.substr(0, bytes.size() / 2));
    const std::string missing = (m_dir / "missing.kvr").string();
    const std::string damagedMap = kInvalid + "model_version_map_damaged.kvr";
    const std::string newer = kInvalid + "model_newer_classes.kvr";
    const std::string controlName = kInvalid + "model_class_name_control_bytes.kvr";
    const std::string unnamed = Write("box.model", bytes);
    const std::string png = Write("picture.png", std::string("\x89PNG\r\n\x1a\n", 8) + bytes.substr(0, 64));
    const std::string pngNamedAsModel = Write("picture.kvr", ReadAll(png));
    const struct
    {
        const char* what;
        std::string path;
        std::string err;
    } cases[] = {
        {"a folder", folder, Alert(folder + ": is a directory")},
        {"an empty file", empty, Alert(empty + ": empty file")},
        {"a text file", text, Alert(text + ": This file is not a Korvanta model.")},
        {"a picture named as a model", pngNamedAsModel,
         Alert(pngNamedAsModel + ": This file is not a Korvanta model.")},
        {"a truncated model", truncated, Damaged(truncated)},
        {"no file", missing, Alert(missing + ": no such file")},
        {"a damaged version map in a file older than the program", damagedMap, Damaged(damagedMap)},
        {"a file of a newer version", newer,
         Alert(newer +
               ": This model was made by a newer version of Korvanta. This version writes files of version "
               "7.1.6978 but the model is of version 9.2.17.")},
        // The alert is the one message: the unknown class is a line of the diagnostics log, off here.
        {"a class name of control bytes", controlName, Damaged(controlName)},
        {"a model not named as one", unnamed, NotNamedAsModel(unnamed)},
        {"a picture", png, NotNamedAsModel(png)},
        {"a missing file not named as a model", "notes.txt", NotNamedAsModel("notes.txt")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ProgramRun run = RunProgram({c.path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kHeadless + c.err);
    }

    // Every file is opened in its turn, the good ones reported on the output; a file given twice is
    // one document, reported once.
    const ProgramRun run = RunProgram({good, empty, good});
    EXPECT_EQ(run.status, 1);
    const std::string loaded = Loaded(good, "faces 6, edges 12, components 0, materials 1, scenes 0");
    EXPECT_EQ(run.out, loaded);
    EXPECT_EQ(run.err, kHeadless + Alert(empty + ": empty file"));

    // A path not named as a model file is named; the model files beside it open all the same.
    const ProgramRun mixed = RunProgram({good, text + ".txt", good});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, loaded);
    EXPECT_EQ(mixed.err, kHeadless + NotNamedAsModel(text + ".txt"));
    // Extensions are compared ignoring case.
    const std::string upper = Write("BOX.KVR", bytes);
    const ProgramRun shouting = RunProgram({upper});
    EXPECT_EQ(shouting.status, 0);
    EXPECT_EQ(shouting.out, Loaded(upper, "faces 6, edges 12, components 0, materials 1, scenes 0"));
}

TEST_F(ProgramRunTest, AFileItsUserMayNotReadIsSaidSo)
{
    const std::string path = Write("unreadable.kvr", ReadAll(kSamples + "red-box.kvr"));
    fs::permissions(path, fs::perms::none);
    std::vector<std::string> prefix;
    std::string why;
    if (!kvtest::PrefixWithoutReadOverride(&prefix, &why))
        GTEST_SKIP() << why;
    const ProgramRun run = RunProgram({path}, prefix);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // An unreachable user-defaults store is a debug line, not the program's own message.
    EXPECT_EQ(run.err, kHeadless + Alert(path + ": cannot be read: permission denied"));
}

// Libraries a run needs only now and then are loaded when first used: the program's start loads none of
// them (nor what they bring), as the loader lists what a start loads without running the program.
TEST_F(ProgramRunTest, AStartLoadsNoneOfTheLibrariesLoadedOnFirstUse)
{
    const ProgramRun run = RunProgram({"--version"}, {}, {"LD_TRACE_LOADED_OBJECTS=1"});
    EXPECT_EQ(run.status, 0);
    ASSERT_NE(run.out.find("libQt6Core.so"), std::string::npos) << run.out;
    for (const char* library : {"libgdal.so", "libcanberra.so", "libasound.so", "libvorbis", "libxerces-c",
                                "libcurl", "libcups.so", "libcrypto.so", "libtiff"})
        EXPECT_EQ(run.out.find(library), std::string::npos) << library;
    // The program holds the engine and the kits itself: a second copy of their code and data in the
    // process would be a fault, not only a slower start.
    for (const char* library : {"libQXCore", "libQXSg", "libVorthexExt", "libpaintlib", "libkv_platform_gl"})
        EXPECT_EQ(run.out.find(library), std::string::npos) << library;
}

// A headless open that changes nothing the program keeps writes nothing at its end, so it never loads
// the XML module (nor the thirty libraries it brings): not in a fresh home, nor in one that an earlier
// run left its files in.
TEST_F(ProgramRunTest, AHeadlessOpenLoadsNoXmlModule)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        const ProgramRun run = RunProgram({kSamples + "red-box.kvr"}, {}, {"LD_DEBUG=files"});
        EXPECT_EQ(run.status, 0) << pass;
        ASSERT_NE(run.err.find("libQt6Core.so"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("libkv_xerces"), std::string::npos) << pass;
    }
}

TEST_F(ProgramRunTest, OptionsHelpVersionAndUsageErrors)
{
    const std::string good = kSamples + "red-box.kvr";
    const ProgramRun help = RunProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: Korvanta [options] [model.kvr ...]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"-h"}, {good, "--help"}, {"-h", "--version"}})
    {
        const ProgramRun run = RunCommand(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, help.out) << arguments[0];
        EXPECT_EQ(run.err, "");
    }

    const ProgramRun version = RunProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Korvanta 7.1.6978\n");
    EXPECT_EQ(version.err, "");

    // An unknown option stops the run before any file is read.
    const struct
    {
        std::vector<std::string> arguments;
        const char* option;
    } wrong[] = {{{"--bogus"}, "--bogus"}, {{good, "-x"}, "-x"}, {{"--help=all"}, "--help=all"}};
    for (const auto& c : wrong)
    {
        SCOPED_TRACE(c.option);
        // The first through the program, the others by its command in this process.
        const ProgramRun run = &c == wrong ? RunProgram(c.arguments) : RunCommand(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string("Korvanta: unknown option ") + c.option + "\nusage: Korvanta", 0),
                  0u)
            << run.err;
    }

    // After "--" every argument is a file, however it begins.
    const std::string dashed = Write("--help", ReadAll(good));
    fs::current_path(m_dir);
    const ProgramRun files = RunProgram({"--", "--help"});
    fs::current_path(m_cwd);
    EXPECT_EQ(files.status, 1); // "--help" is not named as a model file
    EXPECT_EQ(files.out, "");
    EXPECT_EQ(files.err, kHeadless + NotNamedAsModel("--help"));
    const std::string dashedModel = Write("--help.kvr", ReadAll(good));
    fs::current_path(m_dir);
    const ProgramRun model = RunProgram({"--", "--help.kvr"});
    fs::current_path(m_cwd);
    EXPECT_EQ(model.status, 0);
    EXPECT_EQ(model.out, Loaded("--help.kvr", "faces 6, edges 12, components 0, materials 1, scenes 0"));
    EXPECT_EQ(model.err, kHeadless);
}

// Without a file the program opens an untitled document from the default template the build wrote
// into its localised "Templates" folder; not when the user asked for the welcome window instead.
TEST_F(ProgramRunTest, WithoutFilesAnUntitledDocumentFromTheTemplateOpens)
{
    const fs::path templatePath =
        fs::canonical(m_program).parent_path() / "Resources" / "en-US" / "Templates" / "default.kvr";
    ASSERT_TRUE(fs::exists(templatePath));
    const ProgramRun run = RunProgram({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Loaded("untitled", "faces 0, edges 0, components 0, materials 0, scenes 0"));
    EXPECT_EQ(run.err, kHeadless);

    // The preferences name another template: the new document starts from it.
    fs::create_directories(m_dir / "home" / "config" / "Korvanta");
    std::ofstream(m_dir / "home" / "config" / "Korvanta" / "defaults.conf")
        << "Korvanta.Preferences.DefaultTemplate=" << fs::absolute(kSamples + "red-box.kvr").string() << "\n";
    const ProgramRun chosen = RunProgram({});
    EXPECT_EQ(chosen.status, 0);
    EXPECT_EQ(chosen.out, Loaded("untitled", "faces 6, edges 12, components 0, materials 1, scenes 0"));

    std::ofstream(m_dir / "home" / "config" / "Korvanta" / "defaults.conf")
        << "displayWelcomeOnStartup=YES\n";
    const ProgramRun welcome = RunProgram({});
    EXPECT_EQ(welcome.status, 0);
    EXPECT_EQ(welcome.out, "");
    EXPECT_EQ(welcome.err, kHeadless);
}

// A damaged settings file, or a settings path that is a folder, is said once, naming the file and what
// was wrong; the program goes on with the defaults and opens the model as ever.
TEST_F(ProgramRunTest, ADamagedSettingsFileIsSaidOnceAndTheProgramGoesOn)
{
    const fs::path folder = m_dir / "home" / "config" / "Korvanta";
    const fs::path settings = folder / "defaults.conf";
    const std::string model = kSamples + "red-box.kvr";
    const struct
    {
        const char* what;
        std::function<void()> make;
        std::string said;
    } cases[] = {
        {"a damaged file", [&] { std::ofstream(settings, std::ios::binary) << "not a setting\n\xff\xfe\n"; },
         "Korvanta: The settings file " + settings.string() +
             " is damaged: 2 lines (the first is line 1) cannot be read as \"key=value\". Their settings "
             "take "
             "their defaults.\n"},
        {"a folder", [&] { fs::create_directories(settings); },
         "Korvanta: Settings cannot be kept: " + settings.string() +
             " is a folder. The defaults are used and changes are not saved.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make();
        const ProgramRun run = RunProgram({"--headless", model});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, Loaded(model, "faces 6, edges 12, components 0, materials 1, scenes 0"));
        EXPECT_EQ(run.err, c.said);
    }
}

// The display decides the backend: none, or one that refuses the connection, leaves the program
// headless with one line that says why; --headless stays off a display silently; a display that
// answers takes the Qt backend, and the program goes on as without it.
TEST_F(ProgramRunTest, TheDisplayChoosesTheBackend)
{
    const std::string good = kSamples + "red-box.kvr";
    const std::string loaded = Loaded(good, "faces 6, edges 12, components 0, materials 1, scenes 0");
    const std::string dead = ":" + std::to_string(4000 + ::getpid() % 1000);
    const struct
    {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string err;
    } cases[] = {
        {"no display", {good}, {}, kHeadless},
        {"an empty display name", {good}, {"DISPLAY="}, kHeadless},
        {"asked to stay headless", {"--headless", good}, {}, ""},
        {"asked to stay headless with a display", {good, "--headless"}, {"DISPLAY=" + dead}, ""},
        {"no X server on the display",
         {good},
         {"DISPLAY=" + dead},
         "Korvanta: cannot connect to the X display \"" + dead +
             "\": no X server answers there, or it refused the connection; running headless.\n"},
        {"not a display name",
         {good},
         {"DISPLAY=nonsense"},
         "Korvanta: cannot connect to the X display \"nonsense\": the name is not a display name; running "
         "headless.\n"},
        {"Wayland without an X display",
         {good},
         {"WAYLAND_DISPLAY=wayland-0"},
         "Korvanta: no X display (DISPLAY is not set); running headless.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ProgramRun run = RunProgram(c.arguments, {}, c.environment);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, loaded);
        EXPECT_EQ(run.err, c.err);
    }

    // With a display the documents show windows and the program ends when the last one closes; a
    // launch that opens none ends at once.
    kvtest::XServer server;
    std::string error;
    if (!server.start(&error))
        GTEST_SKIP() << "no X server for the test: " << error;
    const ProgramRun run = RunProgram({"notes.txt"}, {}, {"DISPLAY=" + server.display()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, NotNamedAsModel("notes.txt"));
    // A print with the window shown answers its own panel: no alert line of the headless program.
    const std::string pdf = (m_dir / "shown.pdf").string();
    const ProgramRun printed = RunProgram({"--print", pdf, good}, {}, {"DISPLAY=" + server.display()});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, pdf + ": 1 page\n");
    EXPECT_EQ(printed.err.find("[alert]"), std::string::npos) << printed.err;
}

namespace
{

// Where the camera the model saved puts a model point in a view of the size: x and y from the top left.
bool PredictPixel(const std::string& modelPath, int width, int height,
                  const tavrel::geometry::CPoint3d& point, int& x, int& y, tavrel::utils::CColor& background)
{
    auto* pModel = new CKorvantaModel;
    bool bOk = pModel->LoadFile(ustring(modelPath).c_str());
    if (bOk)
    {
        KorvantaGLView view(
            platform::Rect{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)});
        view.setModel(pModel);
        tavrel::geometry::CPoint3d screen;
        bOk = view.GetView() != nullptr && view.GetView()->ModelToScreen(point, &screen);
        x = static_cast<int>(screen.m_x);
        y = static_cast<int>(screen.m_y);
        background = pModel->GetRenderingOptions()->GetBackgroundColor();
    }
    pModel->Release();
    return bOk;
}

} // namespace

// --snapshot writes, without a display, the picture the model's window would show at its saved camera:
// the sample's red box where the camera puts its top face, the background in the corners.
TEST_F(ProgramRunTest, SnapshotsShowWhatTheCameraPredicts)
{
    const std::string model = kSamples + "red-box.kvr";
    const struct
    {
        std::vector<std::string> size;
        int width, height;
    } rows[] = {{{}, 800, 600},
                {{"--size", "320x240"}, 320, 240},
                {{"--size", "1x1"}, 1, 1},
                {{"--size", "97x203"}, 97, 203}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        const std::string out = (m_dir / "picture.png").string();
        std::vector<std::string> arguments = {"--snapshot", out};
        arguments.insert(arguments.end(), row.size.begin(), row.size.end());
        arguments.push_back(model);
        const ProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out,
                  out + ": " + std::to_string(row.width) + " x " + std::to_string(row.height) + "\n");
        EXPECT_EQ(run.err, "");
        const std::string bytes = ReadAll(out);
        const std::unique_ptr<platform::BitmapImageRep> picture =
            platform::BitmapImageRep::fromData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        EXPECT_EQ(picture->pixelsWide(), row.width);
        EXPECT_EQ(picture->pixelsHigh(), row.height);
        // Nothing but the picture is left in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 4)
            << "home, stdout, stderr, picture";
        if (row.width < 100)
            continue;
        int x = 0, y = 0;
        tavrel::utils::CColor background;
        ASSERT_TRUE(PredictPixel(model, row.width, row.height, tavrel::geometry::CPoint3d(20, 20, 40), x, y,
                                 background));
        ASSERT_TRUE(x >= 0 && x < row.width && y >= 0 && y < row.height) << x << ", " << y;
        uint8_t c[4];
        picture->colorAt(x, y, c);
        // Lit by the headlight: the ambient light alone gives a fifth of the red. The sample's red
        // (220, 30, 30) keeps some green and blue, which the light brightens a little.
        EXPECT_GE(c[0], 128) << int(c[1]) << " " << int(c[2]);
        EXPECT_LE(c[1], 48);
        EXPECT_LE(c[2], 48);
        for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{row.width - 1, row.height - 1}})
        {
            picture->colorAt(cx, cy, c);
            EXPECT_NEAR(c[0], background.GetRed(), 1);
            EXPECT_NEAR(c[1], background.GetGreen(), 1);
            EXPECT_NEAR(c[2], background.GetBlue(), 1);
        }
    }
}

// A snapshot larger than the window is the window's picture at a finer resolution: the red box's
// profile, measured where the camera puts it, is as wide as the window draws it times the factor the
// picture is larger (four times at 2560 x 1920, the window's 640 x 480 four times over), of which the
// half beside the box shows.
TEST_F(ProgramRunTest, SnapshotsDrawLinesAsWideAsTheirResolutionMakesThem)
{
    const std::string model = kSamples + "red-box.kvr";
    const struct
    {
        int width, height;
        double scale;
    } rows[] = {{640, 480, 1.0}, {2560, 1920, 4.0}};
    for (const auto& row : rows)
    {
        const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height);
        SCOPED_TRACE(size);
        const std::string out = (m_dir / "picture.png").string();
        ASSERT_EQ(RunProgram({"--snapshot", out, "--size", size, model}).status, 0);
        const std::string bytes = ReadAll(out);
        const std::unique_ptr<platform::BitmapImageRep> picture =
            platform::BitmapImageRep::fromData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_NE(picture, nullptr);
        auto* pModel = new CKorvantaModel;
        ASSERT_TRUE(pModel->LoadFile(ustring(model).c_str()));
        const double expected =
            kvtest::ShownProfileWidth(kvtest::ScaledLineWidth(kvtest::ProfileWidth(pModel), row.scale));
        EXPECT_NEAR(kvtest::MeasureProfileWidth(*picture, pModel), expected, 1.0);
        pModel->Release();
    }
}

// The settings a snapshot finds are left as they were: the program stores its options when it ends,
// and storing what is already there must not rewrite (and sync) the settings file over again.
TEST_F(ProgramRunTest, SnapshotsLeaveTheSettingsAsTheyWere)
{
    const std::string out = (m_dir / "picture.png").string();
    const std::vector<std::string> arguments = {"--snapshot", out, "--size", "40x30",
                                                kSamples + "red-box.kvr"};
    ASSERT_EQ(RunProgram(arguments).status, 0);
    const fs::path settings = m_dir / "home" / "config" / "Korvanta" / "defaults.conf";
    ASSERT_TRUE(fs::exists(settings));
    EXPECT_EQ(std::distance(fs::directory_iterator(settings.parent_path()), fs::directory_iterator()), 1)
        << "a temporary file is left beside the settings";
    const std::string before = ReadAll(settings.string());
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(settings, old);
    const ProgramRun run = RunProgram(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadAll(settings.string()), before);
    EXPECT_EQ(fs::last_write_time(settings), old) << "the settings file was rewritten";
}

// A model that does not open says why in its alert (status 1); a picture that cannot be written is
// named (status 1); a wrong command line gets the usage (status 2). None of them leaves a file, and a
// file already there stays as it was.
TEST_F(ProgramRunTest, SnapshotFailuresAreNamedAndWriteNothing)
{
    const std::string good = kSamples + "red-box.kvr";
    const std::string bytes = ReadAll(good);
    const std::string truncated = Write("truncated.kvr", bytes.substr(0, bytes.size() / 2));
    const std::string missing = (m_dir / "missing.kvr").string();
    const std::string out = Write("old.png", "old picture");
    const std::string noFolder = (m_dir / "nowhere" / "picture.png").string();
    const std::string folder = (m_dir / "folder.png").string();
    fs::create_directories(folder);
    const std::string png = Write("other.png", std::string("\x89PNG\r\n\x1a\n", 8));
    const std::string usage = "usage: Korvanta [options] [model.kvr ...] (Korvanta --help tells more)\n";
    const struct
    {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } rows[] = {
        {"no such model", {"--snapshot", out, missing}, 1, Alert(missing + ": no such file")},
        {"a truncated model", {"--snapshot", out, truncated}, 1, Damaged(truncated)},
        {"a picture for a model", {"--snapshot", out, png}, 1, NotNamedAsModel(png)},
        {"a folder that is not there",
         {"--snapshot", noFolder, good},
         1,
         "Could not write " + noFolder + ": no such file or directory\n"},
        {"a folder in the picture's place",
         {"--snapshot", folder, good},
         1,
         "Could not write " + folder + ": is a directory\n"},
        {"no picture named", {"--snapshot"}, 2, "Korvanta: --snapshot needs a value\n" + usage},
        {"an empty picture name",
         {"--snapshot", "", good},
         2,
         "Korvanta: --snapshot needs a file name\n" + usage},
        {"no model", {"--snapshot", out}, 2, "Korvanta: --snapshot takes one model file\n" + usage},
        {"two models",
         {"--snapshot", out, good, good},
         2,
         "Korvanta: --snapshot takes one model file\n" + usage},
        {"twice",
         {"--snapshot", out, "--snapshot", out, good},
         2,
         "Korvanta: --snapshot given twice\n" + usage},
        {"a size without a snapshot",
         {"--size", "10x10", good},
         2,
         "Korvanta: --size goes with --snapshot\n" + usage},
        {"a size without a value",
         {"--snapshot", out, good, "--size"},
         2,
         "Korvanta: --size needs a value\n" + usage},
        {"two sizes",
         {"--snapshot", out, "--size", "2x2", "--size", "2x2", good},
         2,
         "Korvanta: --size given twice\n" + usage},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A wrong command line is answered before anything starts: the program's command in this
        // process answers it as the program does.
        const ProgramRun run = row.status == 2 ? RunCommand(row.arguments) : RunProgram(row.arguments);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(ReadAll(out), "old picture");
        EXPECT_FALSE(fs::exists(noFolder));
        EXPECT_TRUE(fs::is_directory(folder));
    }
    for (const char* size :
         {"0x10", "10x0", "8193x10", "10x8193", "10x", "x10", "10", "10x10x10", "-5x10", "+5x10", "10 x 10"})
    {
        SCOPED_TRACE(size);
        const ProgramRun run = RunCommand({"--snapshot", out, "--size", size, good});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("Korvanta: --size ") + size +
                               ": not WIDTHxHEIGHT with each side 1 to 8192\n" + usage);
        EXPECT_EQ(ReadAll(out), "old picture");
    }
    // The largest size is taken.
    EXPECT_NE(RunProgram({"--snapshot", out, "--size", "8192x1", good}).status, 2);
}

// The picture's driver loads beside the model's read once the read tells that its start is behind
// it, or once the read is over, whatever it read: a model read far past its start is drawn, and one
// that breaks off after its start fails as any damaged model does. Each run ends.
TEST_F(ProgramRunTest, SnapshotsEndWhereverTheModelsReadStops)
{
    const std::string large = (m_dir / "large.kvr").string();
    {
        auto* pModel = new CKorvantaModel;
        {
            CUndoSuspend suspend(true);
            for (int i = 0; i < 10000; ++i)
                pModel->GetRootComponent()->AddEntity(
                    new CConstructionPoint(tavrel::geometry::CPoint3d(i, 0, 0)));
        }
        ASSERT_TRUE(pModel->SaveFile(ustring(large).c_str()));
        pModel->Release();
    }
    const std::string bytes = ReadAll(large);
    const std::string broken = Write("broken.kvr", bytes.substr(0, bytes.size() * 3 / 4));
    const std::string out = (m_dir / "picture.png").string();
    const struct
    {
        const char* what;
        std::string model;
        int status;
        std::string out;
        std::string err;
    } rows[] = {
        {"a model read past its start", large, 0, out + ": 64 x 48\n", ""},
        {"a model broken after its start", broken, 1, "", Damaged(broken)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::error_code ec;
        fs::remove(out, ec);
        const ProgramRun run = RunProgram({"--snapshot", out, "--size", "64x48", row.model});
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(fs::exists(out), row.status == 0);
    }
}

namespace
{

// The output of a program run to the end (poppler's tools); empty when it cannot run.
std::string ToolOutput(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// The sample's box with a text on its top face (its leader not shown), written by the model writer.
bool WriteBoxWithText(const std::string& path, const char16_t* text)
{
    CUndoSuspend suspend;
    auto* pModel = new CKorvantaModel;
    bool bOk = pModel->LoadFile(ustring(kSamples + "red-box.kvr").c_str());
    if (bOk)
    {
        auto* pText =
            new CText(CString(text), kALeaderPushpin, CPointRef(tavrel::geometry::CPoint3d(20, 20, 40)),
                      tavrel::geometry::CVector3d(0, 0, 10), true);
        pModel->GetRootComponent()->AddEntity(pText);
        pText->SetLeaderShown(false);
        // A text pinned to a point of space, which the validity pass of a save would take for a loose
        // end; the file is what this test needs, not the pass.
        const bool bWasSuspended = CKorvantaModel::s_bSuspendValidityChecks;
        CKorvantaModel::s_bSuspendValidityChecks = true;
        bOk = pModel->SaveFile(ustring(path).c_str());
        CKorvantaModel::s_bSuspendValidityChecks = bWasSuspended;
    }
    pModel->Release();
    return bOk;
}

} // namespace

// --print --vector writes the window's print as a one-page PDF of lines and text: the panel is shown
// and answered Print, the page count is printed, and the model's text stays text. The choice of vector
// printing is kept for the print panel, as the panel keeps what the user chose.
TEST_F(ProgramRunTest, VectorPrintsWriteAPdfWithTheModelsText)
{
    const std::string model = (m_dir / "note.kvr").string();
    ASSERT_TRUE(WriteBoxWithText(model, u"Korvanta print note"));
    const std::string out = (m_dir / "note.pdf").string();
    const ProgramRun run = RunProgram({"--print", out, "--vector", model});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, out + ": 1 page\n");
    // The command answers its own print panel: no alert of the headless program. (The model's font is
    // not installed here: fontconfig's choice stands in, as the log says.)
    EXPECT_EQ(run.err.rfind(kHeadless, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("[alert]"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(out).compare(0, 5, "%PDF-"), 0);
    const std::string info = ToolOutput("pdfinfo '" + out + "'");
    int pages = 0;
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(std::sscanf(info.c_str() + at, "Pages: %d", &pages), 1);
    EXPECT_EQ(pages, 1);
    EXPECT_NE(ToolOutput("pdftotext '" + out + "' -").find("Korvanta print note"), std::string::npos);
    // Lines, no picture.
    EXPECT_EQ(ToolOutput("pdfimages -list '" + out + "' | tail -n +3"), "");
    EXPECT_NE(ReadAll((m_dir / "home" / "config" / "Korvanta" / "defaults.conf").string())
                  .find("Print.VectorMode=YES"),
              std::string::npos);
}

// A headless print and a snapshot make no folder they write nothing into: every folder below the home
// that the runs leave holds something.
TEST_F(ProgramRunTest, HeadlessRunsMakeNoFolderTheyWriteNothingInto)
{
    const std::string model = kSamples + "red-box.kvr";
    ASSERT_EQ(RunProgram({"--print", (m_dir / "box.pdf").string(), model}).status, 0);
    ASSERT_EQ(RunProgram({"--snapshot", (m_dir / "box.png").string(), model}).status, 0);
    ASSERT_EQ(RunProgram({"--headless", model}).status, 0);
    for (const auto& entry : fs::recursive_directory_iterator(m_dir / "home"))
    {
        if (entry.is_directory() && !entry.is_symlink())
        {
            EXPECT_FALSE(fs::is_empty(entry.path())) << entry.path();
        }
    }
}

// --print --raster --ppi 150 places one picture of trunc(150 / 72 x w) by trunc(150 / 72 x h) pixels for
// the page's fitted rectangle (the whole width of a Letter page for the window's 4:3 view, a PDF file
// having no margins): 1275 x 956, the box's red where the camera puts its top face.
TEST_F(ProgramRunTest, RasterPrintsPlaceAPictureAtTheirResolution)
{
    const std::string model = kSamples + "red-box.kvr";
    const std::string out = (m_dir / "box.pdf").string();
    const ProgramRun run = RunProgram({"--print", out, "--raster", "--ppi", "150", model});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, out + ": 1 page\n");
    const std::string list = ToolOutput("pdfimages -list '" + out + "' | tail -n +3");
    int page = 0, number = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(list.c_str(), "%d %d image %d %d", &page, &number, &width, &height), 4) << list;
    EXPECT_EQ(width, 1275);
    EXPECT_EQ(height, 956);
    ToolOutput("pdfimages -png '" + out + "' '" + (m_dir / "image").string() + "'");
    const std::string bytes = ReadAll((m_dir / "image-000.png").string());
    const std::unique_ptr<platform::BitmapImageRep> picture =
        platform::BitmapImageRep::fromData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->pixelsWide(), 1275);
    int x = 0, y = 0;
    tavrel::utils::CColor background;
    ASSERT_TRUE(PredictPixel(model, 1275, 956, tavrel::geometry::CPoint3d(20, 20, 40), x, y, background));
    uint8_t c[4];
    picture->colorAt(x, y, c);
    EXPECT_GE(c[0], 128) << int(c[1]) << " " << int(c[2]);
    EXPECT_LE(c[1], 48);
    EXPECT_LE(c[2], 48);
    picture->colorAt(0, 0, c);
    EXPECT_NEAR(c[0], background.GetRed(), 1);
    EXPECT_NEAR(c[1], background.GetGreen(), 1);
    EXPECT_NEAR(c[2], background.GetBlue(), 1);
}

// A model that does not open says why (status 1); a PDF file that cannot be written is named with the
// reason (status 1) and leaves what was there; a wrong command line gets the usage (status 2).
TEST_F(ProgramRunTest, PrintFailuresAreNamedAndWriteNothing)
{
    const std::string good = kSamples + "red-box.kvr";
    const std::string missing = (m_dir / "missing.kvr").string();
    const std::string out = Write("old.pdf", "old document");
    const std::string noFolder = (m_dir / "nowhere" / "box.pdf").string();
    const std::string png = Write("picture.png", std::string("\x89PNG\r\n\x1a\n", 8));
    const std::string text = Write("text.kvr", "a text file\n");
    const std::string usage = "usage: Korvanta [options] [model.kvr ...] (Korvanta --help tells more)\n";
    const struct
    {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string err; // the start of what the standard error stream says
    } rows[] = {
        {"no such model", {"--print", out, missing}, 1, kHeadless + Alert(missing + ": no such file")},
        {"a folder that is not there",
         {"--print", noFolder, good},
         1,
         kHeadless + "Could not write " + noFolder + ": "},
        {"a picture for a model", {"--print", out, png}, 1, kHeadless + NotNamedAsModel(png)},
        {"a text file for a model",
         {"--print", out, text},
         1,
         kHeadless + Alert(text + ": This file is not a Korvanta model.")},
        {"no file named", {"--print"}, 2, "Korvanta: --print needs a value\n" + usage},
        {"an empty file name", {"--print", "", good}, 2, "Korvanta: --print needs a file name\n" + usage},
        {"no model", {"--print", out}, 2, "Korvanta: --print takes one model file\n" + usage},
        {"two models", {"--print", out, good, good}, 2, "Korvanta: --print takes one model file\n" + usage},
        {"twice", {"--print", out, "--print", out, good}, 2, "Korvanta: --print given twice\n" + usage},
        {"vector alone", {"--vector", good}, 2, "Korvanta: --vector goes with --print\n" + usage},
        {"raster alone", {"--raster", good}, 2, "Korvanta: --raster goes with --print\n" + usage},
        {"ppi alone", {"--ppi", "150", good}, 2, "Korvanta: --ppi goes with --print\n" + usage},
        {"vector and raster",
         {"--print", out, "--vector", "--raster", good},
         2,
         "Korvanta: --vector and --raster do not go together\n" + usage},
        {"vector with a resolution",
         {"--print", out, "--vector", "--ppi", "300", good},
         2,
         "Korvanta: --vector and --ppi do not go together\n" + usage},
        {"two resolutions",
         {"--print", out, "--ppi", "300", "--ppi", "300", good},
         2,
         "Korvanta: --ppi given twice\n" + usage},
        {"with a snapshot",
         {"--print", out, "--snapshot", out, good},
         2,
         "Korvanta: --print and --snapshot do not go together\n" + usage},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const ProgramRun run = row.status == 2 ? RunCommand(row.arguments) : RunProgram(row.arguments);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(row.err, 0), 0u) << run.err;
        EXPECT_EQ(ReadAll(out), "old document");
        EXPECT_FALSE(fs::exists(noFolder));
    }
    // The folder's absence is named, once: the line of the headless start and the error line.
    const ProgramRun failed = RunProgram({"--print", noFolder, good});
    EXPECT_NE(failed.err.find("Could not write " + noFolder + ": "), std::string::npos);
    EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 2) << failed.err;
    for (const char* ppi : {"71", "601", "0", "-150", "150dpi", "1e2", ""})
    {
        SCOPED_TRACE(ppi);
        const ProgramRun run = RunCommand({"--print", out, "--ppi", ppi, good});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  std::string("Korvanta: --ppi ") + ppi + ": not a whole number from 72 to 600\n" + usage);
    }
    for (const char* ppi : {"72", "600"})
        EXPECT_EQ(RunProgram({"--print", (m_dir / "ok.pdf").string(), "--ppi", ppi, good}).status, 0) << ppi;
}

// Models in folders and under names in any language, with a home and settings folders whose names are
// not ASCII, through the command line: a headless open names each as it is (a byte that is not UTF-8 as
// its code), a missing one's alert names it so, and a snapshot and a print write under such names.
TEST_F(ProgramRunTest, NamesInAnyLanguageOpenSnapAndPrintFromTheCommandLine)
{
    const fs::path home = m_dir / "Maison de Zoé 家";
    const fs::path folder = home / "Téléchargements" / "Документы";
    fs::create_directories(folder);
    const struct
    {
        const char* what;
        std::string file;
        std::string shown;
    } rows[] = {
        {"French", "modèle été.kvr", "modèle été.kvr"},
        {"Russian", "Модель.kvr", "Модель.kvr"},
        {"Chinese", "模型.kvr", "模型.kvr"},
        {"an emoji", "🏠.kvr", "🏠.kvr"},
        {"spaces and quotes", "my \"best\" 'box'.kvr", "my \"best\" 'box'.kvr"},
        {"a leading dash", "-box.kvr", "-box.kvr"},
        {"bytes that are not UTF-8", "caf\xE9 \xFF.kvr", "caf\\xE9 \\xFF.kvr"},
    };
    std::vector<std::string> arguments = {"--headless", "--"};
    std::string expected;
    for (const auto& row : rows)
    {
        fs::copy_file(kSamples + "red-box.kvr", folder / row.file);
        arguments.push_back((folder / row.file).string());
        expected += Loaded(folder.string() + "/" + row.shown,
                           "faces 6, edges 12, components 0, materials 1, scenes 0");
    }
    const ProgramRun opened = kvtest::RunProgram(m_program, arguments, home, m_dir);
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, expected);
    EXPECT_EQ(opened.err, "");

    const ProgramRun missing =
        kvtest::RunProgram(m_program, {"--headless", (folder / "gone \xFF.kvr").string()}, home, m_dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, Alert(folder.string() + "/gone \\xFF.kvr: no such file"));

    const fs::path picture = folder / "Снимок 模型 🏠.png";
    const ProgramRun snapped = kvtest::RunProgram(
        m_program, {"--snapshot", picture.string(), "--size", "64x48", (folder / rows[6].file).string()},
        home, m_dir);
    EXPECT_EQ(snapped.status, 0) << snapped.err;
    EXPECT_EQ(snapped.out, picture.string() + ": 64 x 48\n");
    EXPECT_EQ(ReadAll(picture).compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);

    const fs::path pdf = folder / "Impression d'été.pdf";
    const ProgramRun printed = kvtest::RunProgram(
        m_program, {"--print", pdf.string(), "--vector", (folder / rows[2].file).string()}, home, m_dir);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, pdf.string() + ": 1 page\n");
    EXPECT_EQ(ReadAll(pdf).compare(0, 5, "%PDF-"), 0);
    // The settings the print keeps went to the settings folder of that home.
    EXPECT_NE(ReadAll(home / "config" / "Korvanta" / "defaults.conf").find("Print.VectorMode=YES"),
              std::string::npos);
}
