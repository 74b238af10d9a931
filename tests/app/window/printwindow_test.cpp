// A model printed through its window on an X server (ctest starts this program under xvfb-run), as
// `Korvanta --print box.pdf --vector box.kvr` does with a display: the window shows, the print panel is
// answered Print, and the PDF holds the box's visible edges as lines, its outline at the profile width.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "tests/support/svgstrokes.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;

namespace
{

// The sample's 40-inch box seen from above a corner in the hidden-line mode, its outline drawn three
// times as wide, written by the program's own model writer.
bool WriteBoxFromACorner(const fs::path& path)
{
    CUndoSuspend suspend;
    auto* pModel = new CKorvantaModel;
    bool bOk = pModel->LoadFile(u"bin/Resources/Samples/red-box.kvr");
    if (bOk)
    {
        CCamera camera(CPoint3d(110, -70, 100), CPoint3d(20, 20, 20),
                       tavrel::geometry::CUnitVector3d(0, 0, 1));
        camera.SetPerspective(true);
        pModel->SetCamera(camera);
        CRenderingOptions* pOptions = pModel->GetRenderingOptions();
        pOptions->SetRenderMode(1);
        pOptions->SetDrawSilhouettes(true);
        pOptions->SetSilhouetteWidth(3);
        bOk = pModel->SaveFile(ustring(path.string()).c_str());
    }
    pModel->Release();
    return bOk;
}

std::string ReadAll(const fs::path& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

} // namespace

TEST(PrintWindowTest, AVectorPrintThroughTheWindowHoldsTheVisibleEdges)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_printwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteBoxFromACorner(dir / "box.kvr"));

    // A run of the program before this one in the process leaves its application ended.
    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    const fs::path pdf = dir / "box.pdf";
    std::ostringstream out, err;
    const int status =
        RunCommandLine({"--print", pdf.string(), "--vector", (dir / "box.kvr").string()}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str(), pdf.string() + ": 1 page\n");
    EXPECT_EQ(ReadAll(pdf).compare(0, 5, "%PDF-"), 0);

    // The PDF's lines, as poppler's cairo back end draws them again.
    const fs::path svg = dir / "box.svg";
    ASSERT_EQ(std::system(("pdftocairo -svg '" + pdf.string() + "' '" + svg.string() + "'").c_str()), 0);
    int profiles = 0, inner = 0, strokes = 0;
    for (const kvtest::SvgPath& path : kvtest::ReadSvgStrokes(ReadAll(svg)))
    {
        const int segments = static_cast<int>(kvtest::SegmentsOf(path).size());
        strokes += segments;
        profiles += std::fabs(path.width - 1.5) < 1e-6 ? segments : 0;
        inner += std::fabs(path.width - 0.5) < 1e-6 ? segments : 0;
    }
    EXPECT_EQ(strokes, 9);
    EXPECT_EQ(profiles, 6);
    EXPECT_EQ(inner, 3);

    platform::UserDefaults::standard().setFile(saved);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
