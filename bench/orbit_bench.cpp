// Orbiting a model in its window: the program opens generated models of 100,000 faces as
// `Korvanta grid.kvr boxes.kvr` does (a model window on the Qt backend each, its KorvantaGLView in a
// window), and each step is a pointer move with the middle button held, given to the GL view's widget as
// the window system gives it, then the run loop until the frame it asked for is shown. Beside it, bare
// OpenGL drawing what the window draws: the same triangles from one vertex buffer, then the model's edges
// as 1-pixel black lines from another and its profiles at their width, turned by the same angle each
// frame, in the same window on the same view's context. The grid's profiles are its border, the same
// from every eye, drawn from a third buffer; the boxes' profiles (an edge between a face turned to the
// eye and one turned away) change as the eye moves, so the bare frame tests every edge's two faces
// against the eye and draws the edges it chose through two index lists, and shades the boxes' faces by
// their normals under the view's headlight, as the window does. Both sides draw every frame at
// full detail: the window's view has its level of detail turned off, which would draw less while the
// pointer drags. Targets: the flat grid's window road at least the bare frame rate (a ratio of at most
// 1 in the summary), the boxes' within 1.05 of it (the window draws a face group's back sides in a pass
// of their own, which the bare frame, seeing closed boxes from outside, leaves out). Before timing, both
// sides' pixels, as the X server shows them, are checked against a reference drawn once by the bare side from
// the saved camera: the window's first frame and the bare frame each agree with it on what shows at a pixel
// (background, face or edge) at nine in ten pixels or more, and show edges; each orbit step must show a
// frame, and the first step's frame and every 25th after it, as the X server shows them, agrees in the same
// way with the bare frame drawn from the camera the view then holds, which must have turned since the last
// such check (the check itself is not timed). The window measured is brought to the front first, so that the
// other one hides none of it.
//   OrbitMemory: the grid's view at 1600 x 1000, the process's resident memory before an orbit of 300
// frames and at its highest while they are drawn (read after every frame). Target: growth of at most 5%.
// Needs an X display: scripts/bench starts it under xvfb-run; without one it says so and ends.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "bench/barefacesandedges.h"
#include "bench/bareframe.h"
#include "bench/boxesmodelfile.h"
#include "bench/checked.h"
#include "bench/frameshowssomething.h"
#include "bench/gridmodelfile.h"
#include "bench/windowframe.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/scenes/camera.h"
#include "model/topology/edgeuse.h"
#include "platform/application/application.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"

namespace
{

namespace fs = std::filesystem;

// Points the pointer moves in a step, and steps before it turns back; a middle-button drag of 480
// points turns the camera by 90 degrees.
constexpr int kStepPoints = 2;
constexpr int kStepsEachWay = 150;
// The view's size while it orbits, and the frames over which its memory is watched.
constexpr double kViewWidth = 1600.0;
constexpr double kViewHeight = 1000.0;
constexpr int kMemoryFrames = 300;
// Every this many timed orbit steps the frame shown is checked against the view's camera. Odd, so that
// two checked steps never stand at the same point of the pointer's way back and forth.
constexpr int kCheckedStep = 25;
constexpr double kMemoryGrowthTarget = 5.0;

// What the bare side needs of the boxes to choose their profiles for an eye: every edge's middle and
// the normals of its two faces, each turned as the face's loop runs along the edge, so that an edge is
// no profile exactly when the eye sees one face from the front and the other from the back.
struct BareProfileTest
{
    std::vector<float> middles;
    std::vector<float> normals;
    std::vector<unsigned char> twoFaces;
    std::vector<GLuint> plain;
    std::vector<GLuint> profiles;

    void Make(CKorvantaModel& model)
    {
        for (CDrawingElement* pElement : model.GetRootComponent()->GetElements())
        {
            auto* pEdge = dynamic_cast<CEdge*>(pElement);
            if (pEdge == nullptr)
                continue;
            const tavrel::geometry::CPoint3d middle = pEdge->GetMidPoint();
            middles.insert(middles.end(), {static_cast<float>(middle.m_x), static_cast<float>(middle.m_y),
                                           static_cast<float>(middle.m_z)});
            float faceNormals[6] = {0, 0, 0, 0, 0, 0};
            int faces = 0;
            CEnumEdgeUseEdge walker(pEdge);
            CEdgeUse* pUse = nullptr;
            while (walker.Next(pUse))
            {
                const CFace* pFace = pUse->GetFace();
                if (pFace == nullptr)
                    continue;
                if (faces < 2)
                {
                    const double sign = pUse->IsReversed() ? -1.0 : 1.0;
                    faceNormals[3 * faces] = static_cast<float>(sign * pFace->GetPlane().A());
                    faceNormals[3 * faces + 1] = static_cast<float>(sign * pFace->GetPlane().B());
                    faceNormals[3 * faces + 2] = static_cast<float>(sign * pFace->GetPlane().C());
                }
                ++faces;
            }
            normals.insert(normals.end(), faceNormals, faceNormals + 6);
            twoFaces.push_back(faces == 2 ? 1 : 0);
        }
    }

    // Edge i's vertices in the edges' buffer are 2i and 2i + 1.
    void Choose(const double eye[3])
    {
        plain.clear();
        profiles.clear();
        const size_t count = twoFaces.size();
        for (size_t i = 0; i < count; ++i)
        {
            const float* m = &middles[3 * i];
            const float* n = &normals[6 * i];
            const double d[3] = {m[0] - eye[0], m[1] - eye[1], m[2] - eye[2]};
            const double a = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
            const double b = d[0] * n[3] + d[1] * n[4] + d[2] * n[5];
            std::vector<GLuint>& chosen = twoFaces[i] != 0 && a * b < 0.0 ? plain : profiles;
            chosen.push_back(static_cast<GLuint>(2 * i));
            chosen.push_back(static_cast<GLuint>(2 * i + 1));
        }
    }
};

struct Road
{
    std::string name;
    std::string path;
    // Whether the model is the boxes field, whose profiles the bare side chooses every frame.
    bool bBoxes = false;
    KorvantaController* controller = nullptr;
    KorvantaGLView* view = nullptr;
    QWidget* widget = nullptr;
    std::vector<float> positions;
    // The boxes' normals, one for each vertex of positions, with which the bare side shades them.
    std::vector<float> normals;
    std::vector<float> edges;
    std::vector<float> profiles;
    kvbench::BareBuffers bare;
    BareProfileTest profileTest;
    CCamera camera;
    bool bBareMade = false;
    int step = 0;
    double angle = 0.0;
    std::string error;
    // The bare frame from the saved camera as the window showed it, and how the window's own first
    // frame disagreed with it (empty when it did not).
    QImage reference;
    std::string windowMismatch;

    QPointF pointer() const
    {
        const int leg = step % (2 * kStepsEachWay);
        const int along = leg < kStepsEachWay ? leg : 2 * kStepsEachWay - leg;
        return QPointF(view->bounds().width / 2.0 - kStepsEachWay * kStepPoints / 2.0 + along * kStepPoints,
                       view->bounds().height / 2.0);
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPointF at = pointer();
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    // The run loop until the view has shown the frame it asked for; false when two thousand passes
    // (about two seconds) go by without. A pass delivers what is queued, the frame's paint among it, and
    // idles only while the frame is still owed: a pass that idled after showing it would time a
    // millisecond of the harness's own waiting with every step, which the bare side never pays.
    bool waitForFrame()
    {
        auto& loop = platform::RunLoop::main();
        for (int i = 0; i < 2000 && view->needsDisplay(); ++i)
            if (!loop.runOnce(platform::kDefaultRunLoopMode, 0.0) && view->needsDisplay())
                loop.runOnce(platform::kDefaultRunLoopMode, 0.001);
        return !view->needsDisplay();
    }
    // The window in front of the other, its frame drawn again and shown.
    void toFront()
    {
        view->window()->orderFront(nullptr);
        auto& loop = platform::RunLoop::main();
        for (int i = 0; i < 50; ++i)
            loop.runOnce(platform::kDefaultRunLoopMode, 0.002);
        view->setNeedsDisplay(true);
        waitForFrame();
    }
};

Road* s_grid = nullptr;
Road* s_boxes = nullptr;

// What the X server shows of the view now.
QImage Shown(const Road& road)
{
    return kvbench::ShownFrame(road.widget);
}

// The process's resident memory now, in kB; 0 where the system does not say.
long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Orbits once outside any timing: the memory a window holds must not grow with the frames it draws.
void OrbitMemory(benchmark::State& state)
{
    Road& road = *s_grid;
    if (!road.error.empty())
    {
        state.SkipWithError(road.error.c_str());
        return;
    }
    if (road.view->bounds().width != kViewWidth || road.view->bounds().height != kViewHeight)
    {
        state.SkipWithError("the view could not be made 1600 x 1000");
        return;
    }
    road.toFront();
    long before = 0, peak = 0;
    size_t heapBefore = 0, heapAfter = 0;
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        road.mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        road.waitForFrame();
        road.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton);
        road.waitForFrame();
        before = ResidentKilobytes();
        peak = before;

        heapBefore = mallinfo2().uordblks;
        for (int frame = 0; frame < kMemoryFrames; ++frame)
        {
            ++road.step;
            road.mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton);
            if (!road.waitForFrame())
            {
                state.SkipWithError("the orbit step drew no frame");
                break;
            }
            peak = std::max(peak, ResidentKilobytes());
        }
        heapAfter = mallinfo2().uordblks;
        road.mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton);
        road.waitForFrame();
    }
    if (before <= 0)
    {
        state.SkipWithError("the process's resident memory cannot be read");
        return;
    }
    const double growth = 100.0 * static_cast<double>(peak - before) / static_cast<double>(before);
    state.counters["before_MB"] = static_cast<double>(before) / 1024.0;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["growth_%"] = growth;
    state.counters["heap_growth_MB"] =
        (static_cast<double>(heapAfter) - static_cast<double>(heapBefore)) / 1048576.0;
    char label[96];
    std::snprintf(label, sizeof label, "memory growth %.1f%% over %d frames (<= %g%%)", growth, kMemoryFrames,
                  kMemoryGrowthTarget);
    state.SetLabel(label);
}

std::string CheckDragFrame(Road& road, tavrel::geometry::CPoint3d& lastEye);

void OrbitThroughWindow(benchmark::State& state, Road& road, const char* label)
{
    if (!road.error.empty())
    {
        state.SkipWithError(road.error.c_str());
        return;
    }
    if (!road.windowMismatch.empty())
    {
        state.SkipWithError(("the window's first frame: " + road.windowMismatch).c_str());
        return;
    }
    road.toFront();
    road.mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    road.waitForFrame();
    road.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton);
    road.waitForFrame();
    kvbench::MarkChecked(state);
    tavrel::geometry::CPoint3d lastEye = road.view->GetView()->GetViewDefinition()->GetCamera().GetEye();
    long steps = 0;
    for (auto _ : state)
    {
        ++road.step;
        road.mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton);
        if (!road.waitForFrame())
        {
            state.SkipWithError("the orbit step drew no frame");
            break;
        }
        if (++steps % kCheckedStep == 1)
        {
            state.PauseTiming();
            const std::string fault = CheckDragFrame(road, lastEye);
            state.ResumeTiming();
            if (!fault.empty())
            {
                state.SkipWithError(("orbit step " + std::to_string(steps) + ": " + fault).c_str());
                break;
            }
        }
    }
    road.mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton);
    road.waitForFrame();
    state.counters["checked frames"] = static_cast<double>((steps + kCheckedStep - 1) / kCheckedStep);
    state.SetLabel(label);
}

// The saved camera turned by angle degrees about the vertical through its target.
CCamera Turned(const CCamera& camera, double angle)
{
    using tavrel::geometry::CPoint3d;
    const double radians = angle * M_PI / 180.0;
    const CPoint3d& eye = camera.GetEye();
    const CPoint3d& target = camera.GetTarget();
    const double x = eye.m_x - target.m_x, y = eye.m_y - target.m_y;
    CCamera turned(camera);
    turned.SetEyeTargetUp(CPoint3d(target.m_x + x * std::cos(radians) - y * std::sin(radians),
                                   target.m_y + x * std::sin(radians) + y * std::cos(radians), eye.m_z),
                          target, tavrel::geometry::CUnitVector3d(0.0, 0.0, 1.0));
    return turned;
}

// The frame the saved camera sees, turned about the vertical through the model's middle.
void DrawBareFrame(Road& road)
{
    const int width = static_cast<int>(road.view->bounds().width);
    const int height = static_cast<int>(road.view->bounds().height);
    if (road.bBoxes)
    {
        const CCamera turned = Turned(road.camera, road.angle);
        glViewport(0, 0, width, height);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        kvbench::LoadCameraMatrices(turned, width, height);
        const double eye[3] = {turned.GetEye().m_x, turned.GetEye().m_y, turned.GetEye().m_z};
        road.profileTest.Choose(eye);
        kvbench::DrawBareFacesAndChosenEdges(road.bare, road.profileTest.plain, road.profileTest.profiles);
        return;
    }
    const CKorvantaModel* pModel = road.controller->getModel();
    const double fieldOfView = pModel != nullptr
                                   ? pModel->GetCamera().GetVerticalFOV(static_cast<double>(width) / height)
                                   : kvbench::kGridFieldOfView;
    kvbench::DrawBareGridFrame(width, height, fieldOfView, road.angle, road.bare);
}

void MakeBare(Road& road)
{
    if (road.bBareMade)
        return;
    CKorvantaModel* pModel = road.controller->getModel();
    const int width = pModel != nullptr ? pModel->GetRenderingOptions()->GetSilhouetteWidth() : 1;
    if (road.bBoxes && pModel != nullptr)
    {
        // The boxes as the program converts them: its own tessellation of the faces, every edge once.
        kvbench::ModelTriangles(*pModel, road.positions, &road.normals);
        kvbench::ModelEdgeSegments(*pModel, road.edges, road.profiles);
        road.profileTest.Make(*pModel);
        road.camera = pModel->GetCamera();
    }
    road.bare.Make(road.positions, road.edges, road.profiles, static_cast<float>(width));
    if (!road.normals.empty())
        road.bare.faceNormals = kvbench::VertexBuffer(road.normals);
    road.bBareMade = true;
}

// The frame of a drag step as shown, against the bare frame drawn from the camera the view holds now;
// empty when they agree and the camera turned since lastEye, which then becomes its eye. The view's
// own frame is drawn and shown again afterwards, so that the drag goes on from it.
std::string CheckDragFrame(Road& road, tavrel::geometry::CPoint3d& lastEye)
{
    const QImage shown = Shown(road);
    const CCamera camera = road.view->GetView()->GetViewDefinition()->GetCamera();
    if (camera.GetEye().Distance(lastEye) < 1e-6)
        return "the camera did not turn";
    lastEye = camera.GetEye();
    if (!road.view->makeCurrentContext())
        return "the view's context cannot be made current";
    MakeBare(road);
    const int width = static_cast<int>(road.view->bounds().width);
    const int height = static_cast<int>(road.view->bounds().height);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(0, 0, width, height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    kvbench::LoadCameraMatrices(camera, width, height);
    if (road.bBoxes)
    {
        const double eye[3] = {camera.GetEye().m_x, camera.GetEye().m_y, camera.GetEye().m_z};
        road.profileTest.Choose(eye);
        kvbench::DrawBareFacesAndChosenEdges(road.bare, road.profileTest.plain, road.profileTest.profiles);
    }
    else
        kvbench::DrawBareFacesAndEdges(road.bare);
    road.view->openGLContext()->flushBuffer();
    glPopAttrib();
    const std::string fault = kvbench::Disagreement(shown, Shown(road));
    road.view->setNeedsDisplay(true);
    road.waitForFrame();
    return fault;
}

// Once, before any timing: the view at full detail, the reference drawn by the bare side from the saved
// camera, and the window's first frame held against it; then the window's frame drawn again.
void TakeReference(Road& road)
{
    // Turning level of detail off only stops its adjustment: the frame statistics are reset as well, so
    // a reduction that slow frames before made (the window's first frames at load) goes with them.
    road.view->GetView()->SetLevelOfDetailEnabled(false);
    road.view->GetView()->ResetFrameTimes();
    road.toFront();
    const QImage first = Shown(road);
    if (!road.view->makeCurrentContext())
    {
        road.error = "the view's context cannot be made current";
        return;
    }
    MakeBare(road);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    DrawBareFrame(road);
    road.view->openGLContext()->flushBuffer();
    glPopAttrib();
    road.reference = Shown(road);
    if (!kvbench::ShowsEdges(road.reference))
    {
        road.error = "the reference frame shows no edges";
        return;
    }
    road.windowMismatch = kvbench::Disagreement(first, road.reference);
    road.view->setNeedsDisplay(true);
    road.waitForFrame();
}

void BareOrbitSameWindow(benchmark::State& state, Road& road)
{
    if (!road.error.empty())
    {
        state.SkipWithError(road.error.c_str());
        return;
    }
    road.toFront();
    if (!road.view->makeCurrentContext())
    {
        state.SkipWithError("the view's context cannot be made current");
        return;
    }
    MakeBare(road);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    {
        // The saved camera's frame, as shown, against the reference.
        const double angle = road.angle;
        road.angle = 0.0;
        DrawBareFrame(road);
        road.view->openGLContext()->flushBuffer();
        road.angle = angle;
        const std::string fault = kvbench::Disagreement(Shown(road), road.reference);
        if (!fault.empty())
        {
            glPopAttrib();
            state.SkipWithError(("the bare frame: " + fault).c_str());
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        road.angle += kStepPoints * 90.0 / 480.0;
        DrawBareFrame(road);
        road.view->openGLContext()->flushBuffer();
    }
    glPopAttrib();
    state.counters["triangles"] = static_cast<double>(road.positions.size() / 9);
    state.counters["edges"] = static_cast<double>(road.edges.size() / 6);
    state.counters["profiles"] =
        static_cast<double>(road.bBoxes ? road.profileTest.profiles.size() / 2 : road.profiles.size() / 6);
}

} // namespace

BENCHMARK(OrbitMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

int main(int argc, char** argv)
{
    RegisterModelClasses();
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::printf("orbit_bench needs an X display (run it under xvfb-run -a)\n");
        return 0;
    }
    // The program keeps its settings and recent files in a scratch home.
    const fs::path dir = fs::temp_directory_path() / ("kv_orbit_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "home");
    const std::string home = (dir / "home").string();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);

    Road grid, boxes;
    s_grid = &grid;
    s_boxes = &boxes;
    grid.name = "grid";
    grid.path = (dir / "grid.kvr").string();
    boxes.name = "boxes";
    boxes.path = (dir / "boxes.kvr").string();
    boxes.bBoxes = true;
    // The boxes of bench/user_figures' boxes-100k, from its camera: boxes standing close, so that the
    // rows in front hide part of those behind them.
    const double boxesScale = kvbench::kBoxesColumns / 400.0;
    const tavrel::geometry::CPoint3d boxesCentre(kvbench::kBoxesColumns / 2.0, kvbench::kBoxesRows / 2.0,
                                                 1.0);
    const CCamera boxesCamera(
        tavrel::geometry::CPoint3d(boxesCentre.m_x, boxesCentre.m_y - 560.0 * boxesScale, 420.0 * boxesScale),
        boxesCentre, tavrel::geometry::CUnitVector3d(0.0, 0.0, 1.0));
    if (!kvbench::WriteGridModel(grid.path, kvbench::GridWindowCamera(), grid.positions) ||
        !kvbench::WriteBoxesModel(boxes.path, boxesCamera, kvbench::kBoxesColumns, kvbench::kBoxesRows))
    {
        std::printf("orbit_bench: the models could not be written\n");
        fs::remove_all(dir);
        return 1;
    }
    kvbench::GridEdgeSegments(grid.edges);
    kvbench::GridProfileSegments(grid.profiles);

    benchmark::RegisterBenchmark("OrbitThroughWindow", [](benchmark::State& state)
                                 { OrbitThroughWindow(state, *s_grid, "vs BareOrbitSameWindow <= 1"); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kvbench::kSteadyRepetitions);
    benchmark::RegisterBenchmark("BareOrbitSameWindow",
                                 [](benchmark::State& state) { BareOrbitSameWindow(state, *s_grid); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kvbench::kSteadyRepetitions);
    benchmark::RegisterBenchmark(
        "OrbitBoxesThroughWindow", [](benchmark::State& state)
        { OrbitThroughWindow(state, *s_boxes, "vs BareOrbitBoxesSameWindow <= 1.05"); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kvbench::kSteadyRepetitions);
    benchmark::RegisterBenchmark("BareOrbitBoxesSameWindow",
                                 [](benchmark::State& state) { BareOrbitSameWindow(state, *s_boxes); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kvbench::kSteadyRepetitions);

    auto& loop = platform::RunLoop::main();
    // Without both windows within the minute, the program ends.
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    // Whether the road's window shows its model's first frame at the size measured; else what it lacks
    // is asked for. The window grows until its view is as large as the frames measured.
    auto ready = [](Road& road, int& resizes)
    {
        auto* document = KorvantaDocumentController::shared().documentForFileName(road.path);
        KorvantaController* controller =
            document != nullptr ? KorvantaController::controllerForDocument(*document) : nullptr;
        road.controller = controller;
        road.view = controller != nullptr ? controller->mainView() : nullptr;
        road.widget = road.view != nullptr ? platform::qt::widgetOfViewPeer(road.view->peer()) : nullptr;
        if (road.widget == nullptr || road.view->window() == nullptr || !road.view->window()->isVisible() ||
            road.view->needsDisplay())
            return false;
        const platform::Rect bounds = road.view->bounds();
        if ((bounds.width != kViewWidth || bounds.height != kViewHeight) && ++resizes <= 20)
        {
            platform::Window* window = road.view->window();
            const platform::Rect frame = window->frame();
            window->setContentSize(platform::Size{frame.width + kViewWidth - bounds.width,
                                                  frame.height + kViewHeight - bounds.height});
            return false;
        }
        return true;
    };
    std::function<void()> measure;
    int gridResizes = 0, boxesResizes = 0;
    measure = [&]
    {
        const bool bGridReady = ready(grid, gridResizes);
        if (!ready(boxes, boxesResizes) || !bGridReady)
        {
            loop.performAfterDelay(0.1, measure);
            return;
        }
        loop.cancelTimer(guard);
        TakeReference(grid);
        TakeReference(boxes);
        benchmark::RunSpecifiedBenchmarks();
        grid.controller->window()->performClose(nullptr);
        boxes.controller->window()->performClose(nullptr);
    };
    loop.performAfterDelay(0.5, measure);
    std::ostringstream out, err;
    const int status = RunCommandLine({grid.path, boxes.path}, out, err);
    benchmark::Shutdown();
    fs::remove_all(dir);
    if (status != 0 || grid.view == nullptr || boxes.view == nullptr)
    {
        std::printf("orbit_bench: the model windows did not open: %s\n", err.str().c_str());
        return 1;
    }
    return 0;
}
