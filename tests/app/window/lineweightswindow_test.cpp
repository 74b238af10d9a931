// Line weights in points on an X server: the model window at Qt's scale factors 1 and 2, each in a
// program of its own (Qt takes its scale once, as it starts). At twice the pixels an edge and a
// profile of a box seen from a corner are twice as many of the screen's pixels wide, where the camera
// puts them, and a field of boxes is as black; the picture the window hands a print or an export, and
// the raster and vector prints made through the window, are the plain screen's to the byte.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/qt/qtpeers.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/childrun.h"
#include "tests/support/xserver.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

constexpr int kProfileWidth = 3;
constexpr const char* kOutVariable = "KV_LINE_WEIGHTS_OUT";

// The red box seen from in front, to its left and above: its front (red) and top faces meet in an
// edge drawn one point wide; the front face's right edge is a profile.
bool WriteBoxFromTheLeft(const fs::path& path)
{
    RedBoxExtras extras;
    extras.more = [](CKorvantaModel* pModel)
    {
        const double s = kRedBoxSide;
        CCamera camera(CPoint3d(-0.9 * s, -2.2 * s, 1.2 * s), CPoint3d(s / 2, s / 2, s / 2),
                       CUnitVector3d(0, 0, 1));
        camera.SetPerspective(true);
        pModel->SetCamera(camera);
        CRenderingOptions* pOptions = pModel->GetRenderingOptions();
        pOptions->SetDrawSilhouettes(true);
        pOptions->SetSilhouetteWidth(kProfileWidth);
    };
    return WriteRedBox(path, extras);
}

// A field of closed boxes of varied heights standing close, seen at a slant from above its front,
// with the template's edges and profiles: mostly outlines at this size.
bool WriteBoxesField(const fs::path& path)
{
    constexpr int kColumns = 24, kRows = 15;
    constexpr double kSide = 0.8;
    auto* pModel = new CKorvantaModel(true);
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = pModel->GetRootComponent();
        constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                      {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                const double x = column, y = row, h = 1.0 + 0.5 * ((column * 7 + row * 13) % 5);
                const CPoint3d corners[8] = {
                    {x, y, 0}, {x + kSide, y, 0}, {x + kSide, y + kSide, 0}, {x, y + kSide, 0},
                    {x, y, h}, {x + kSide, y, h}, {x + kSide, y + kSide, h}, {x, y + kSide, h}};
                CVertex* vertices[8];
                for (int i = 0; i < 8; ++i)
                    vertices[i] = new CVertex(corners[i]);
                std::map<std::pair<int, int>, CEdge*> edges;
                auto edge = [&](int a, int b)
                {
                    CEdge*& pEdge = edges[{std::min(a, b), std::max(a, b)}];
                    if (pEdge == nullptr)
                        pRoot->AddElement(pEdge = new CEdge(vertices[a], vertices[b], false));
                    return pEdge;
                };
                for (const auto& face : kFaces)
                {
                    CEdge* ring[4];
                    for (int i = 0; i < 4; ++i)
                        ring[i] = edge(face[i], face[(i + 1) % 4]);
                    pRoot->AddElement(
                        new CFace(4, ring, CPlane(corners[face[0]], corners[face[1]], corners[face[2]])));
                }
            }
        const CPoint3d centre(kColumns / 2.0, kRows / 2.0, 1.0);
        pModel->SetCamera(
            CCamera(CPoint3d(centre.m_x, centre.m_y - 34.0, 25.0), centre, CUnitVector3d(0, 0, 1)));
        pModel->GetRenderingOptions()->SetDrawSilhouettes(true);
        pModel->GetRenderingOptions()->SetSilhouetteWidth(kProfileWidth);
    }
    const bool bSaved = pModel->SaveFile(ustring(path.string()).c_str());
    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
    return bSaved;
}

// One frame of the window's view in the screen's pixels: RGBA rows, bottom row first.
struct Frame
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;

    // Ink: the edges' black or dark grey, not a face's shade of red.
    bool ink(int x, int yFromTop) const
    {
        if (x < 0 || x >= width || yFromTop < 0 || yFromTop >= height)
            return false;
        const std::vector<int> c = PixelAt(rgba, width, x, height - 1 - yFromTop);
        return c[0] < 90 && c[1] < 90 && c[2] < 90 && c[0] - c[1] < 30;
    }
};

bool DrawFrame(KorvantaController& controller, Frame& frame)
{
    KorvantaGLView* pGLView = controller.mainView();
    QWidget* pWidget = pGLView != nullptr ? platform::qt::widgetOfViewPeer(pGLView->peer()) : nullptr;
    if (pWidget == nullptr)
        return false;
    const double scale = pWidget->devicePixelRatioF();
    frame.width = static_cast<int>(std::lround(pGLView->bounds().width * scale));
    frame.height = static_cast<int>(std::lround(pGLView->bounds().height * scale));
    pGLView->setKeepsPresentedFrame(true);
    if (!pGLView->displayGL())
        return false;
    frame.rgba.assign(static_cast<size_t>(frame.width) * frame.height * 4, 0);
    return pGLView->readPixels({0.0, 0.0, double(frame.width), double(frame.height)}, frame.rgba.data(),
                               true);
}

// The run of ink through (x, y), across a row (or a column) of the frame, that starts within `reach`
// pixels of the point; 0 without one.
int InkRunAt(const Frame& frame, const CPoint3d& at, bool bAcrossRow, int reach)
{
    const int px = static_cast<int>(std::floor(at.m_x)), py = static_cast<int>(std::floor(at.m_y));
    const auto ink = [&](int u) { return bAcrossRow ? frame.ink(px + u, py) : frame.ink(px, py + u); };
    int u = -reach;
    while (u <= reach && !ink(u))
        ++u;
    if (!ink(u))
        return 0;
    while (ink(u - 1))
        --u;
    int run = 0;
    for (; ink(u); ++u)
        ++run;
    return run;
}

void AppendLine(std::string& out, const std::string& key, double value)
{
    std::ostringstream line;
    line << key << " " << value << "\n";
    out += line.str();
}

// The measures of this program's scale, as "key value" lines; the window's picture beside them.
std::string MeasureTheWindow(const fs::path& dir)
{
    std::string out;
    ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            CMacKorvantaView* pView = controller.GetMacView();
            Frame frame;
            if (pView == nullptr || !DrawFrame(controller, frame))
                return;
            AppendLine(out, "density", pView->GetPixelDensity());
            AppendLine(out, "width", frame.width);
            AppendLine(out, "height", frame.height);
            const int reach = static_cast<int>(std::lround(4 * pView->GetPixelScale()));
            // The front face's top edge, between it and the top face, is crossed by a column; the
            // front face's right edge, a profile against the background, by a row.
            CPoint3d edge, profile;
            const double s = kRedBoxSide;
            if (pView->ModelToScreen(CPoint3d(s / 2, 0.0, s), &edge))
                AppendLine(out, "edge", InkRunAt(frame, edge, false, reach));
            if (pView->ModelToScreen(CPoint3d(s, 0.0, s / 2), &profile))
                AppendLine(out, "profile", InkRunAt(frame, profile, true, reach));
            // The picture a print or an export takes from the window: the view's size in points.
            std::unique_ptr<platform::BitmapImageRep> picture =
                pView->CreateBitmapRep(static_cast<int>(KorvantaController::kViewWidth),
                                       static_cast<int>(KorvantaController::kViewHeight), 0);
            if (picture)
                std::ofstream(dir / "picture.rgba", std::ios::binary)
                    .write(reinterpret_cast<const char*>(picture->bitmapData()),
                           static_cast<std::streamsize>(picture->bitmapDataSize()));
        });
    if (run.status != 0 || !run.errors.empty())
        out += "run " + std::to_string(run.status) + " " + run.errors + "\n";
    run = RunUntilModelWindowShows(
        dir / "boxes.kvr",
        [&](KorvantaController& controller)
        {
            Frame frame;
            if (!DrawFrame(controller, frame))
                return;
            size_t black = 0;
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x)
                    black += frame.ink(x, y) ? 1 : 0;
            AppendLine(out, "black", static_cast<double>(black) / (double(frame.width) * frame.height));
        });
    if (run.status != 0 || !run.errors.empty())
        out += "run " + std::to_string(run.status) + " " + run.errors + "\n";
    return out;
}

// A raster print of the box at 72 pixels an inch, and a vector print, through the window, as
// `Korvanta --print` makes them with a display; answers what went wrong.
std::string PrintThroughTheWindow(const fs::path& dir)
{
    std::string wrong;
    const std::vector<std::vector<std::string>> prints = {{"--raster", "--ppi", "72"}, {"--vector"}};
    for (const std::vector<std::string>& print : prints)
    {
        platform::Application::shared().reset();
        auto& loop = platform::RunLoop::main();
        loop.reset();
        const platform::RunLoop::Id guard =
            loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
        const std::string mode = print.front();
        std::vector<std::string> arguments = {"--print", (dir / (mode.substr(2) + ".pdf")).string()};
        arguments.insert(arguments.end(), print.begin(), print.end());
        arguments.push_back((dir / "box.kvr").string());
        std::ostringstream out, err;
        const int status = RunCommandLine(arguments, out, err);
        loop.cancelTimer(guard);
        if (status != 0)
            wrong += "print " + mode + " " + std::to_string(status) + " " + err.str() + "\n";
    }
    return wrong;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The PDF without its creation date, the one thing two prints of the same page may differ in.
std::string WithoutDate(std::string pdf)
{
    const size_t at = pdf.find("/CreationDate");
    if (at != std::string::npos)
        pdf.erase(at, pdf.find(')', at) + 1 - at);
    return pdf;
}

std::map<std::string, double> ReadMeasures(const std::string& text, std::string& other)
{
    std::map<std::string, double> measures;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string key;
        double value = 0.0;
        if (words >> key >> value && key != "run" && key != "print")
            measures[key] = value;
        else
            other += line + "\n";
    }
    return measures;
}

struct Scale
{
    std::string factor;
    std::map<std::string, double> measures;
    std::string other; // what went wrong in the program's runs
    std::string picture, raster, vector;
};

Scale RunAtScale(const std::string& factor, const std::string& display, const fs::path& dir)
{
    Scale scale;
    scale.factor = factor;
    const fs::path out = dir / ("scale" + factor);
    fs::create_directories(out);
    std::string err;
    const int status = testsupport::runChild(
        "LineWeightsWindowTest.MeasuresOfThisScale",
        {"DISPLAY=" + display, "QT_SCALE_FACTOR=" + factor, std::string(kOutVariable) + "=" + out.string()},
        &err);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        scale.other = "the program at scale " + factor + " failed: " + err;
    scale.measures = ReadMeasures(ReadAll(out / "measures.txt"), scale.other);
    scale.picture = ReadAll(out / "picture.rgba");
    scale.raster = WithoutDate(ReadAll(out / "raster.pdf"));
    scale.vector = WithoutDate(ReadAll(out / "vector.pdf"));
    return scale;
}

} // namespace

// The program of one scale, started by the test below; it writes what it measured to the folder
// its environment names.
TEST(LineWeightsWindowTest, MeasuresOfThisScale)
{
    const char* folder = std::getenv(kOutVariable);
    if (folder == nullptr)
        GTEST_SKIP() << "run at a scale by the test that compares the scales";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = folder;
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteBoxFromTheLeft(dir / "box.kvr"));
    ASSERT_TRUE(WriteBoxesField(dir / "boxes.kvr"));
    std::string measures = MeasureTheWindow(dir);
    measures += PrintThroughTheWindow(dir);
    std::ofstream(dir / "measures.txt") << measures;
    platform::UserDefaults::standard().setFile(saved);
}

TEST(LineWeightsWindowTest, LinesAreAsHeavyInPointsAtTwiceThePixels)
{
    if (std::getenv("QT_SCALE_FACTOR") != nullptr || std::getenv(kOutVariable) != nullptr)
        GTEST_SKIP() << "already scaled";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    // A screen that holds the window whole at either scale: the view keeps its size in points.
    kvtest::XServer server;
    std::string why;
    ASSERT_TRUE(server.start(&why, {"-screen", "0", "3200x2000x24"})) << why;
    kvtest::WindowManager manager;
    ASSERT_TRUE(manager.start(&why, server.display())) << why;
    const fs::path dir = fs::temp_directory_path() / ("kv_lineweights_" + std::to_string(::getpid()));
    fs::create_directories(dir);

    const Scale plain = RunAtScale("1", server.display(), dir);
    const Scale dense = RunAtScale("2", server.display(), dir);
    for (const Scale* p : {&plain, &dense})
    {
        SCOPED_TRACE("scale " + p->factor);
        EXPECT_EQ(p->other, "");
        for (const char* key : {"density", "width", "height", "edge", "profile", "black"})
            EXPECT_EQ(p->measures.count(key), 1u) << key;
    }
    auto at = [](const Scale& s, const char* key)
    {
        const auto found = s.measures.find(key);
        return found != s.measures.end() ? found->second : -1.0;
    };
    EXPECT_EQ(at(plain, "density"), 1.0);
    EXPECT_EQ(at(dense, "density"), 2.0);
    EXPECT_EQ(at(dense, "width"), 2.0 * at(plain, "width"));
    EXPECT_EQ(at(dense, "height"), 2.0 * at(plain, "height"));

    // An edge of one point: one pixel of the plain screen, two of the dense one. The profile's half
    // over the background shows, as many points wide at either scale (its pixels rounded once at 1).
    EXPECT_EQ(at(plain, "edge"), 1.0);
    EXPECT_EQ(at(dense, "edge"), 2.0);
    EXPECT_GE(at(plain, "profile"), kProfileWidth / 2.0 - 0.5);
    EXPECT_LE(at(plain, "profile"), kProfileWidth / 2.0 + 1.5);
    EXPECT_NEAR(at(dense, "profile"), 2.0 * at(plain, "profile"), 1.0);

    // The field's outlines keep their share of the view.
    const double plainBlack = at(plain, "black"), denseBlack = at(dense, "black");
    EXPECT_GT(plainBlack, 0.1);
    EXPECT_NEAR(denseBlack / plainBlack, 1.0, 0.05) << plainBlack << " " << denseBlack;

    // What the window hands a print is the plain screen's.
    EXPECT_FALSE(plain.picture.empty());
    EXPECT_TRUE(plain.picture == dense.picture) << "the window's pictures differ";
    EXPECT_FALSE(plain.raster.empty());
    EXPECT_TRUE(plain.raster == dense.raster) << "the raster prints differ";
    EXPECT_FALSE(plain.vector.empty());
    EXPECT_TRUE(plain.vector == dense.vector) << "the vector prints differ";
    if (!HasFailure())
        fs::remove_all(dir);
}
