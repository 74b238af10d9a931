// A model printed through its window on an X server (ctest starts this program under xvfb-run), as
// `Korvanta --print box.pdf --vector box.kvr` does with a display: the window shows, the print panel is
// answered Print, and the PDF holds the box's visible edges as lines, its outline at the profile width.
// A raster print of several pages shows a screen image once, where it lies on the whole picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/inspectors/watermarkeditops.h"
#include "app/printing/printoptions.h"
#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/styles/watermark.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "tests/app/window/redbox_helpers.h"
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

namespace
{

// A picture of one colour as a 24-bit BMP file, written byte by byte.
void WriteOneColourBmp(const fs::path& path, int side, const uint8_t rgb[3])
{
    const int row = (side * 3 + 3) / 4 * 4;
    const uint32_t size = 54 + static_cast<uint32_t>(row * side);
    std::vector<uint8_t> bytes(size, 0);
    const auto put = [&bytes](size_t at, uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(side), 4);
    put(22, static_cast<uint32_t>(side), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const size_t at = 54 + static_cast<size_t>(y * row + x * 3);
            bytes[at] = rgb[2];
            bytes[at + 1] = rgb[1];
            bytes[at + 2] = rgb[0];
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The pixels of a binary PPM (P6) file of 8-bit samples; empty when it is not one.
struct Ppm
{
    int width = 0, height = 0;
    std::string rgb;
};
Ppm ReadPpm(const fs::path& path)
{
    Ppm ppm;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    if (!(in >> magic >> ppm.width >> ppm.height >> maximum) || magic != "P6" || maximum != 255)
        return Ppm{};
    in.get();
    ppm.rgb.resize(static_cast<size_t>(ppm.width) * ppm.height * 3);
    if (!in.read(ppm.rgb.data(), static_cast<std::streamsize>(ppm.rgb.size())))
        return Ppm{};
    return ppm;
}

} // namespace

// Pages a print may have before it warns: more are asked for than it needs, so none is refused.
constexpr int kPagesAllowed = 9;

// A suite of its own, in a process of its own: a model written after another program run in the same
// process loses its print settings.
TEST(PrintPagesWindowTest, ARasterPrintOfSeveralPagesShowsAScreenImageOnce)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_printimage_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    const uint8_t magenta[3] = {255, 0, 255};
    WriteOneColourBmp(dir / "corner.bmp", 16, magenta);
    // The image in the picture's top-left corner, a tenth of its height; the picture 12 inches wide,
    // as high as the window's shape makes it, not fitted to the page: more pages than one.
    RedBoxExtras extras;
    extras.more = [&](CKorvantaModel* pModel)
    {
        CWatermark* pImage = CreateWatermarkFromFile(CString((dir / "corner.bmp").c_str()), u"Corner");
        ASSERT_NE(pImage, nullptr);
        pImage->SetPositioned(true);
        pImage->SetPosition(0);
        pImage->SetScale(0.1);
        pImage->SetAlphaScale(1.0);
        pImage->SetBackground(false);
        AddWatermarkToActiveModel(pImage);
        pModel->GetRenderingOptions()->SetDisplayWatermarks(true);
        PrintOptions options;
        options.setFitToPage(false);
        options.setPrintWidth(12.0f);
        options.setPrintHeight(9.0f);
        options.setNumberOfPages(kPagesAllowed);
        options.saveTo(pModel);
    };
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr", extras));

    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    const fs::path pdf = dir / "box.pdf";
    std::ostringstream out, err;
    const int status = RunCommandLine(
        {"--print", pdf.string(), "--raster", "--ppi", "72", (dir / "box.kvr").string()}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(status, 0) << err.str();

    // Each page as poppler draws it again, at 20 pixels an inch; the image's pixels counted per page.
    ASSERT_EQ(
        std::system(("pdftoppm -r 20 '" + pdf.string() + "' '" + (dir / "page").string() + "'").c_str()), 0);
    std::vector<int> shown;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".ppm")
            shown.push_back(0);
    const size_t pages = shown.size();
    ASSERT_GT(pages, 1u) << out.str();
    for (size_t page = 0; page < pages; ++page)
    {
        // pdftoppm numbers the pages from 1, padded to the digits of the last.
        std::string number = std::to_string(page + 1);
        number.insert(0, std::to_string(pages).size() - number.size(), '0');
        const Ppm ppm = ReadPpm(dir / ("page-" + number + ".ppm"));
        ASSERT_GT(ppm.width, 0) << number;
        for (size_t i = 0; i + 2 < ppm.rgb.size(); i += 3)
            if (static_cast<uint8_t>(ppm.rgb[i]) > 200 && static_cast<uint8_t>(ppm.rgb[i + 1]) < 60 &&
                static_cast<uint8_t>(ppm.rgb[i + 2]) > 200)
                ++shown[page];
    }
    // On the first page, the picture's top left, and on no other.
    EXPECT_GT(shown[0], 0);
    for (size_t page = 1; page < pages; ++page)
        EXPECT_EQ(shown[page], 0) << "page " << page + 1;

    platform::UserDefaults::standard().setFile(saved);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
