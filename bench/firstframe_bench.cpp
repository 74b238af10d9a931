// The window's first picture of a model: `Korvanta grid.kvr` as the user starts it, on the generated
// grid of 100,000 faces seen from its saved camera (bench/windowframe.h), timed from the start of the
// process to the moment its window first shows the model, beside `Korvanta --snapshot` of the same model
// at the size of the window's view, also a whole process. Target: the window within 1.2x.
// Each window run is this program again, in a mode of its own that opens the model by the program's
// command-line road (the model window on the Qt backend), watches for the end of the first frame its
// view draws at full detail (the view's own refresh notification) and says so at once through a pipe:
// the time ends there. Then, untimed, it holds what the
// X server showed at that moment against the bare frame of the grid drawn on the view's context from the
// same camera (the same kind of pixel, background, face or edge, at nine in ten pixels or more, edges
// among them), closes the window and ends with status 0 only when they agree. Every window run is
// checked so; each snapshot run must write a PNG of the size asked for.
// Needs an X display: scripts/bench starts it under xvfb-run; without one it says so and ends.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "bench/checked.h"
#include "bench/gridmodelfile.h"
#include "bench/windowframe.h"
#include "foundation/notificationcenter.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "platform/application/application.h"
#include "platform/base/heap.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"
#include "view/viewnotifications.h"

extern char** environ;

namespace
{

namespace fs = std::filesystem;

const char kWindowFlag[] = "--kv_first_frame=";
// The descriptor on which a window run tells its first frame: "width height" of its view.
constexpr int kReportDescriptor = 3;

fs::path s_dir;
std::string s_model;
// The view's size, learnt from the checking run of the window.
int s_width = 0;
int s_height = 0;

// ---- the window run (the child)

// Empty when what the view showed agrees with the bare frame of the grid, else how it differs.
std::string CheckShown(KorvantaController& controller, KorvantaGLView& view, QWidget* widget,
                       const QImage& shown)
{
    if (!view.makeCurrentContext())
        return "the view's context cannot be made current";
    const int width = static_cast<int>(view.bounds().width);
    const int height = static_cast<int>(view.bounds().height);
    std::vector<float> triangles, edges, profiles;
    kvbench::GridTriangles(triangles);
    kvbench::GridEdgeSegments(edges);
    kvbench::GridProfileSegments(profiles);
    const CKorvantaModel* pModel = controller.getModel();
    if (pModel == nullptr)
        return "the window has no model";
    kvbench::BareBuffers bare;
    bare.Make(triangles, edges, profiles,
              static_cast<float>(pModel->GetRenderingOptions()->GetSilhouetteWidth()));
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    kvbench::DrawBareGridFrame(width, height, pModel->GetCamera().GetVerticalFOV(double(width) / height), 0.0,
                               bare);
    view.openGLContext()->flushBuffer();
    glPopAttrib();
    bare.Delete();
    const QImage reference = kvbench::ShownFrame(widget);
    if (!kvbench::ShowsEdges(reference))
        return "the bare frame shows no edges";
    return kvbench::Disagreement(shown, reference);
}

// Watches the model view's frames: at the end of the first one the window's view draws, it tells the
// parent at once, then takes what the X server shows and, when the run loop comes round, checks it and
// closes the window.
class FirstFrameWatch : public IObserver
{
public:
    FirstFrameWatch() { CNotificationCenter::GetInstance()->AddObserver(notification::kViewRefresh, this); }
    ~FirstFrameWatch() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    FirstFrameWatch(const FirstFrameWatch&) = delete;
    FirstFrameWatch& operator=(const FirstFrameWatch&) = delete;

    // The model window's controller, view and the view's widget, as they are now; null where any is
    // missing.
    static bool Shown(KorvantaController*& controller, KorvantaGLView*& view, QWidget*& widget)
    {
        auto& documents = KorvantaDocumentController::shared();
        controller = documents.documents().empty()
                         ? nullptr
                         : KorvantaController::controllerForDocument(*documents.documents()[0]);
        view = controller != nullptr ? controller->mainView() : nullptr;
        widget = view != nullptr ? platform::qt::widgetOfViewPeer(view->peer()) : nullptr;
        return widget != nullptr;
    }

    void OnNotify(const char*, void* data) override
    {
        if (m_bTold)
            return;
        KorvantaController* controller = nullptr;
        KorvantaGLView* view = nullptr;
        QWidget* widget = nullptr;
        Shown(controller, view, widget);
        // A frame drawn at less than full detail is not yet the picture the snapshot makes.
        if (widget == nullptr || view->GetView() == nullptr ||
            data != static_cast<ISketchView*>(view->GetView()) || !view->GetView()->IsFullDetail())
            return;
        // Told first: what follows is not the first picture's time.
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%d %d\n", static_cast<int>(view->bounds().width),
                                    static_cast<int>(view->bounds().height));
        m_bTold = ::write(kReportDescriptor, line, static_cast<size_t>(n)) == n;
        ::close(kReportDescriptor);
        const QImage shown = kvbench::ShownFrame(widget);
        // Asked again on the later turn: a widget kept from this one may be gone by then.
        platform::RunLoop::main().performAfterDelay(0.0,
                                                    [this, shown]
                                                    {
                                                        KorvantaController* controller = nullptr;
                                                        KorvantaGLView* view = nullptr;
                                                        QWidget* widget = nullptr;
                                                        if (!Shown(controller, view, widget))
                                                        {
                                                            m_fault =
                                                                "the model's window went before its check";
                                                            platform::Application::shared().terminate();
                                                            return;
                                                        }
                                                        m_fault =
                                                            CheckShown(*controller, *view, widget, shown);
                                                        controller->window()->performClose(nullptr);
                                                    });
    }

    bool told() const { return m_bTold; }
    const std::string& fault() const { return m_fault; }

private:
    bool m_bTold = false;
    std::string m_fault = "the model's window showed no frame within a minute";
};

int RunWindow(const std::string& path)
{
    auto& loop = platform::RunLoop::main();
    FirstFrameWatch watch;
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    const int status = RunCommandLine({path}, out, err);
    loop.cancelTimer(guard);
    if (status != 0 || !watch.told() || !watch.fault().empty())
    {
        std::fprintf(stderr, "firstframe_bench: %s %s\n", watch.fault().c_str(), err.str().c_str());
        return 1;
    }
    return 0;
}

// ---- the parent

// A program with the arguments in the scratch home; its status, or -1. With report, its descriptor 3
// is a pipe whose first line is read into report, and seconds the time from the start to that line.
int Run(const std::string& program, std::vector<std::string> argv, std::string* report = nullptr,
        double* seconds = nullptr)
{
    argv.insert(argv.begin(), program);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    int pipes[2] = {-1, -1};
    if (report != nullptr && ::pipe2(pipes, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (report != nullptr)
        posix_spawn_file_actions_adddup2(&actions, pipes[1], kReportDescriptor);
    pid_t pid = 0;
    int status = -1;
    const auto start = std::chrono::steady_clock::now();
    const bool bSpawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (report != nullptr)
    {
        ::close(pipes[1]);
        report->clear();
        char c = 0;
        while (bSpawned && ::read(pipes[0], &c, 1) == 1 && c != '\n')
            report->push_back(c);
        if (seconds != nullptr)
            *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::close(pipes[0]);
    }
    if (bSpawned)
        ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Beside(const char* name)
{
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? (fs::path(std::string(self, static_cast<size_t>(n))).parent_path() / name).string()
                 : std::string();
}

// One window run: its time to the first frame shown, or a negative number when it failed its check.
double WindowRun()
{
    std::string report;
    double seconds = -1.0;
    const int status = Run(Beside("firstframe_bench"), {kWindowFlag + s_model}, &report, &seconds);
    int width = 0, height = 0;
    if (status != 0 || std::sscanf(report.c_str(), "%d %d", &width, &height) != 2 || width <= 0 ||
        height <= 0)
        return -1.0;
    s_width = width;
    s_height = height;
    return seconds;
}

void WindowFirstPicture(benchmark::State& state)
{
    if (WindowRun() < 0.0)
    {
        state.SkipWithError("the window's first frame did not show the model");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        const double seconds = WindowRun();
        if (seconds < 0.0)
        {
            state.SkipWithError("the window's first frame did not show the model");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["width"] = s_width;
    state.counters["height"] = s_height;
    state.SetLabel("vs SnapshotAtWindowSize <= 1.2");
}

// Whether the file is a PNG picture of the size given, read from its header.
bool IsPngOfSize(const fs::path& path, int width, int height)
{
    std::FILE* pFile = std::fopen(path.string().c_str(), "rb");
    unsigned char header[24] = {};
    const bool bRead = pFile != nullptr && std::fread(header, 1, sizeof header, pFile) == sizeof header;
    if (pFile != nullptr)
        std::fclose(pFile);
    auto big = [&](int at)
    { return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]; };
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bRead && std::equal(kSignature, kSignature + 8, header) &&
           std::equal(header + 12, header + 16, "IHDR") && big(16) == width && big(20) == height;
}

bool SnapshotRun()
{
    const fs::path picture = s_dir / "picture.png";
    std::error_code ec;
    fs::remove(picture, ec);
    const std::string size = std::to_string(s_width) + "x" + std::to_string(s_height);
    return Run(Beside("Korvanta"), {"--snapshot", picture.string(), "--size", size, s_model}) == 0 &&
           IsPngOfSize(picture, s_width, s_height);
}

void SnapshotAtWindowSize(benchmark::State& state)
{
    if (s_width <= 0 && WindowRun() < 0.0)
    {
        state.SkipWithError("the window's size is not known: its run failed");
        return;
    }
    if (!SnapshotRun())
    {
        state.SkipWithError("Korvanta --snapshot failed or wrote no picture of the window's size");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool bWritten = SnapshotRun();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!bWritten)
        {
            state.SkipWithError("Korvanta --snapshot failed or wrote no picture of the window's size");
            break;
        }
    }
}

} // namespace

BENCHMARK(WindowFirstPicture)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(kvbench::kSteadyRepetitions);
BENCHMARK(SnapshotAtWindowSize)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(kvbench::kSteadyRepetitions);

// A window run starts as the program does: again at once with the heap asking for large pages, where
// the program would (the snapshot it is timed beside is the program itself).
__attribute__((constructor(101))) static void StartWindowRunAsTheProgramDoes(int argc, char** argv, char**)
{
    if (argc == 2 && std::strncmp(argv[1], kWindowFlag, sizeof kWindowFlag - 1) == 0)
        StartWithLargePageHeap(argv);
}

int main(int argc, char** argv)
{
    RegisterModelClasses();
    if (argc == 2 && std::strncmp(argv[1], kWindowFlag, sizeof kWindowFlag - 1) == 0)
        return RunWindow(argv[1] + sizeof kWindowFlag - 1);
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::printf("firstframe_bench needs an X display (run it under xvfb-run -a)\n");
        return 0;
    }
    // Every run keeps its settings and recent files in a scratch home.
    s_dir = fs::temp_directory_path() / ("kv_firstframe_bench_" + std::to_string(::getpid()));
    fs::create_directories(s_dir / "home");
    const std::string home = (s_dir / "home").string();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("TMPDIR", home.c_str(), 1);
    s_model = (s_dir / "grid.kvr").string();
    std::vector<float> positions;
    if (!kvbench::WriteGridModel(s_model, kvbench::GridWindowCamera(), positions))
    {
        std::printf("firstframe_bench: the model could not be written\n");
        fs::remove_all(s_dir);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(s_dir);
    return 0;
}
