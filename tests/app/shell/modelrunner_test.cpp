// The runner that the command line calls, headless in this process: each file's status line and
// counts, the alert of a file that does not open, the exit code, the template's document when no
// file is given, and no window built by a run without a display.
#include "app/shell/modelrunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/modelview/korvantaglview.h"
#include "foundation/carchive.h"
#include "foundation/profile.h"
#include "foundation/ustring.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "tests/support/document_helpers.h"
#include "tests/support/picture_helpers.h"
#include "view/document/preferences.h"

namespace
{

struct HeadlessRun
{
    int status = -1;
    std::string out;
    std::string err;
};

class ModelRunnerTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_bSuspended = CKorvantaModel::s_bSuspendValidityChecks;
    }
    void TearDown() override
    {
        CKorvantaModel::s_bSuspendValidityChecks = m_bSuspended;
        kvtest::DocumentTest::TearDown();
    }

    // A model of construction points (one, or as many as asked) written to the file.
    std::string WriteModel(const char* name, int nPoints = 1)
    {
        const std::string path = (m_dir / name).string();
        auto* pModel = new CKorvantaModel;
        {
            CUndoSuspend suspend(true);
            for (int i = 0; i < nPoints; ++i)
                pModel->GetRootComponent()->AddEntity(
                    new CConstructionPoint(tavrel::geometry::CPoint3d(1 + i, 2, 3)));
        }
        EXPECT_TRUE(pModel->SaveFile(ustring(path).c_str()));
        pModel->Release();
        return path;
    }
    std::string WriteBytes(const char* name, const std::string& bytes)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The application's run, headless, as the command line starts it; the alerts it shows are on the
    // error stream with its own lines.
    static HeadlessRun RunHeadless(const std::vector<std::string>& paths,
                                   CArchiveReadObserver* pObserver = nullptr)
    {
        platform::RunLoop::main().reset();
        platform::NotificationQueue::defaultQueue().reset();
        platform::Application::shared().reset();
        std::ostringstream out, err;
        HeadlessRun run;
        ::testing::internal::CaptureStderr();
        run.status =
            RunApplication(paths, RunContext{false, RunContext::Output::Documents, pObserver}, out, err);
        const std::string alerts = ::testing::internal::GetCapturedStderr();
        run.out = out.str();
        run.err = err.str() + alerts;
        platform::Application::shared().reset();
        return run;
    }

    bool m_bSuspended = true;
};

std::string Loaded(const std::string& path, const std::string& counts)
{
    return path + ": status 0, file version 7.1.6978\n" + counts + "\n";
}

std::string Alert(const std::string& message)
{
    return "[alert] Korvanta: " + message + " [OK]\n";
}

} // namespace

// Every file is opened in its turn: the good ones reported on the output, each bad one named in its
// alert with what is wrong; one that does not open fails the run. A file given twice is one document,
// reported once.
TEST_F(ModelRunnerTest, GoodTruncatedAndTextFiles)
{
    const std::string good = WriteModel("good.kvr");
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = WriteBytes("truncated.kvr", bytes.substr(0, bytes.size() / 2));
    const std::string text = WriteBytes("text.kvr", "a text file\n");
    const std::string missing = (m_dir / "missing.kvr").string();
    const HeadlessRun run = RunHeadless({good, truncated, text, missing, good});
    EXPECT_EQ(run.status, 1);
    const std::string loaded = Loaded(good, "faces 0, edges 0, components 0, materials 0, scenes 0");
    EXPECT_EQ(run.out, loaded);
    EXPECT_EQ(run.err,
              Alert(truncated + ": The model could not be read: the file is damaged or incomplete.") +
                  Alert(text + ": This file is not a Korvanta model.") + Alert(missing + ": no such file"));
    EXPECT_EQ(RunHeadless({good}).status, 0);
}

// Without files the untitled document starts from the template the preferences name; one that cannot
// be read leaves it empty, and the run still succeeds.
TEST_F(ModelRunnerTest, WithoutFilesTheTemplateIsLoaded)
{
    const std::filesystem::path path = m_dir / "template.kvr";
    std::filesystem::copy_file("bin/Resources/Samples/red-box.kvr", path);
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("Korvanta.Preferences.DefaultTemplate", path.string());
    const HeadlessRun chosen = RunHeadless({});
    EXPECT_EQ(chosen.status, 0);
    EXPECT_EQ(chosen.out, Loaded("untitled", "faces 6, edges 12, components 0, materials 1, scenes 0"));
    EXPECT_EQ(chosen.err, "");
    defaults.setString("Korvanta.Preferences.DefaultTemplate", (m_dir / "none.kvr").string());
    const HeadlessRun none = RunHeadless({});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, Loaded("untitled", "faces 0, edges 0, components 0, materials 0, scenes 0"));
    EXPECT_EQ(none.err, "");
}

// Counts the times it is told.
class CountingReadObserver final : public CArchiveReadObserver
{
public:
    void OnReadStartBehind() override { ++nTold; }
    int nTold = 0;
};

// Each model the run reads tells the run's observer once the read's start is behind it: the launch's
// files, the template of the untitled document, and a file that breaks off after its start, which
// fails as it would untold. A file that does not get as far as a model's objects tells nothing. Every
// model that tells here is read well past its start, so that each read tells once, whatever this
// thread read before.
TEST_F(ModelRunnerTest, TheRunsModelReadsTellTheRunsObserver)
{
    constexpr int kPoints = 2 * static_cast<int>(CArchiveReadObserver::kObjectsAtReadStart);
    const std::string large = WriteModel("large.kvr", kPoints);
    const std::string other = WriteModel("other.kvr", kPoints);
    std::ifstream in(large, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string broken = WriteBytes("broken.kvr", bytes.substr(0, bytes.size() * 3 / 4));
    const std::string text = WriteBytes("text.kvr", "a text file\n");
    const std::string missing = (m_dir / "missing.kvr").string();
    const std::string points = "faces 0, edges 0, components 0, materials 0, scenes 0";
    const struct
    {
        const char* what;
        std::vector<std::string> paths;
        int nTold;
        int status;
        std::string out;
    } rows[] = {
        {"a file", {large}, 1, 0, Loaded(large, points)},
        {"two files", {large, other}, 2, 0, Loaded(large, points) + Loaded(other, points)},
        {"the template", {}, 1, 0, Loaded("untitled", points)},
        {"a file broken after its start", {broken}, 1, 1, ""},
        {"a file that is no model, and none", {text, missing}, 0, 1, ""},
    };
    platform::UserDefaults::standard().setString("Korvanta.Preferences.DefaultTemplate", large);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CountingReadObserver observer;
        const HeadlessRun run = RunHeadless(row.paths, &observer);
        EXPECT_EQ(observer.nTold, row.nTold);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.out, row.out);
    }
}

// A texture and a screen image whose pictures do not decode are left out alone: the model opens, its
// report names each once after its counts, and the run succeeds. A snapshot says the same in an alert.
TEST_F(ModelRunnerTest, PicturesThatDoNotDecodeAreNamedAndTheModelOpens)
{
    const std::vector<unsigned char> signatureOnly = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::string path = (m_dir / "pictures.kvr").string();
    auto* pModel = new CKorvantaModel;
    kvtest::AddTexturedMaterial(*pModel, u"wood.png", signatureOnly, FileImage::kFormatPNG,
                                tavrel::utils::CColor(1, 2, 3, 255));
    kvtest::AddScreenImage(*pModel, u"Logo", signatureOnly, FileImage::kFormatPNG);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(pModel->SaveFile(ustring(path).c_str()));
    ::testing::internal::GetCapturedStderr();
    pModel->Release();
    const std::string named =
        "The picture of the texture \u201Cwood.png\u201D was left out: it could not be read.\n"
        "The picture of the screen image \u201CLogo\u201D was left out: it could not be read.";
    const HeadlessRun run = RunHeadless({path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Loaded(path, "faces 0, edges 0, components 0, materials 1, scenes 0") + named + "\n");
    EXPECT_EQ(run.err, "");

    platform::Application::shared().reset();
    platform::RunLoop::main().reset();
    const std::string png = (m_dir / "pictures.png").string();
    std::ostringstream out, err;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommandLine({"--snapshot", png, "--size", "64x48", path}, out, err), 0) << err.str();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), Alert(named));
    EXPECT_EQ(out.str(), png + ": 64 x 48\n");
}

// A profile width far beyond any line OpenGL draws, as a file may hold it, is drawn at the widest line:
// the snapshot is made.
TEST_F(ModelRunnerTest, ASnapshotDrawsAProfileWiderThanAnyLine)
{
    const std::string path = (m_dir / "wide.kvr").string();
    std::filesystem::copy_file("bin/Resources/Samples/red-box.kvr", path);
    auto* pModel = new CKorvantaModel;
    ASSERT_TRUE(pModel->LoadFile(ustring(path).c_str()));
    {
        CUndoSuspend suspend(true);
        pModel->GetRenderingOptions()->SetDrawSilhouettes(true);
        pModel->GetRenderingOptions()->SetSilhouetteWidth(0x10000000);
    }
    ASSERT_TRUE(pModel->SaveFile(ustring(path).c_str()));
    pModel->Release();
    platform::Application::shared().reset();
    platform::RunLoop::main().reset();
    const std::string png = (m_dir / "wide.png").string();
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"--snapshot", png, "--size", "64x48", path}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), png + ": 64 x 48\n");
    EXPECT_TRUE(std::filesystem::exists(png));
}

// A run without a display builds no model window, nor the window's GL view and its context: the
// report comes from the models, the picture from a view off screen, and the print, hidden-line or
// raster, from the print job's own view. Each still says what it did. Nor does it look at the graphics
// card as a window's GL view would: the shipped card list, which names Mesa's software renderer, is
// left for the first window to read, and fast feedback keeps its value. Documents made after the run
// are of the usual run again, with windows.
TEST_F(ModelRunnerTest, RunsWithoutADisplayBuildNoWindowView)
{
    const std::string box = "bin/Resources/Samples/red-box.kvr";
    const std::string scenes = "bin/Resources/Samples/scenes.kvr";
    const std::string png = (m_dir / "box.png").string();
    const std::string pdf = (m_dir / "box.pdf").string();
    const struct
    {
        const char* what;
        std::vector<std::string> arguments;
        std::string out; // its start
    } rows[] = {
        {"--headless", {"--headless", box, scenes}, box + ": status 0"},
        {"--snapshot", {"--snapshot", png, "--size", "64x48", box}, png + ": 64 x 48\n"},
        {"a hidden-line print", {"--headless", "--print", pdf, "--vector", scenes}, pdf + ": 1 page\n"},
        {"a raster print",
         {"--headless", "--print", pdf, "--raster", "--ppi", "72", box},
         pdf + ": 1 page\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        platform::Application::shared().reset();
        platform::RunLoop::main().reset();
        const int made = KorvantaGLView::windowViewsMade();
        WriteProfileBool(u"GLCARDS", u"GLCARDS", FALSE);
        Preferences::SetUseFastFeedback7(1);
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(row.arguments, out, err), 0) << err.str();
        EXPECT_EQ(out.str().rfind(row.out, 0), 0u) << out.str();
        EXPECT_EQ(KorvantaGLView::windowViewsMade(), made);
        EXPECT_TRUE(KorvantaDocumentController::shared().runContext().buildsWindows());
        EXPECT_EQ(GetProfileBool(u"GLCARDS", u"GLCARDS", FALSE), FALSE);
        EXPECT_EQ(Preferences::GetUseFastFeedback7(), 1);
    }
}
