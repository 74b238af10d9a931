// Memory comes back after a document closes: the program (the Qt backend, as `Korvanta box.kvr` runs)
// keeps one model open and opens and closes another 30 times with its window, each time waiting for
// the window's first frame. The process's resident memory after the first cycle is the baseline; the
// level after the last, and the highest seen between, are compared with it. Target: growth of at most 5%.
// Beside it, the same cycles of the document without a window (the model read and freed), to tell the
// window's share from the model's.
// Needs an X display: scripts/bench starts it under xvfb-run; without one it says so and ends.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "bench/checked.h"
#include "bench/gridmodelfile.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/scenes/camera.h"
#include "platform/application/application.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"

namespace
{

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

constexpr int kCycles = 30;
constexpr double kGrowthTarget = 5.0;
// A grid of 100 x 100 squares: large enough that a model left behind shows, small enough for 30 opens.
constexpr int kColumns = 100;
constexpr int kRows = 100;

std::string s_cycled;
std::string s_error;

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

// The run loop until the condition holds; false after ten seconds without.
bool RunUntil(const std::function<bool()>& condition)
{
    auto& loop = platform::RunLoop::main();
    for (int i = 0; i < 10000; ++i)
    {
        if (condition())
            return true;
        loop.runOnce(platform::kDefaultRunLoopMode, 0.001);
    }
    return condition();
}

// One open and close of the cycled model; with a window, its first frame is shown before it closes.
// Empty when it went as a user's would, else what went wrong.
std::string Cycle(bool bWindow)
{
    auto& controller = KorvantaDocumentController::shared();
    const size_t before = controller.documents().size();
    KorvantaDocument* pDocument = controller.openDocumentWithContentsOfFile(s_cycled, bWindow);
    if (pDocument == nullptr)
        return "the model did not open";
    KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument);
    if (bWindow)
    {
        KorvantaGLView* pView = pController != nullptr ? pController->mainView() : nullptr;
        if (pView == nullptr || !RunUntil(
                                    [&] {
                                        return pView->window() != nullptr && pView->window()->isVisible() &&
                                               !pView->needsDisplay();
                                    }))
            return "the model's window showed no frame";
        pController->window()->performClose(nullptr);
    }
    else
    {
        pDocument->close();
    }
    if (!RunUntil([&] { return controller.documents().size() == before; }))
        return "the document did not close";
    // Its destruction waits for the next turn.
    platform::RunLoop::main().runUntilIdle();
    return {};
}

void Cycles(benchmark::State& state, bool bWindow)
{
    if (!s_error.empty())
    {
        state.SkipWithError(s_error.c_str());
        return;
    }
    long first = 0, last = 0, peak = 0;
    size_t heapFirst = 0, heapLast = 0;
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        for (int cycle = 0; cycle < kCycles; ++cycle)
        {
            const std::string fault = Cycle(bWindow);
            if (!fault.empty())
            {
                state.SkipWithError(fault.c_str());
                return;
            }
            last = ResidentKilobytes();
            heapLast = mallinfo2().uordblks;
            if (cycle == 0)
            {
                first = last;
                heapFirst = heapLast;
            }
            peak = std::max(peak, last);
        }
    }
    if (first <= 0)
    {
        state.SkipWithError("the process's resident memory cannot be read");
        return;
    }
    const double growth = 100.0 * static_cast<double>(last - first) / static_cast<double>(first);
    state.counters["first_MB"] = static_cast<double>(first) / 1024.0;
    state.counters["last_MB"] = static_cast<double>(last) / 1024.0;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["growth_%"] = growth;
    state.counters["per_cycle_kB"] = static_cast<double>(last - first) / (kCycles - 1);
    // The heap's part of it: what the program still holds, where the rest is the allocator's and the
    // driver's.
    state.counters["heap_per_cycle_kB"] =
        (static_cast<double>(heapLast) - static_cast<double>(heapFirst)) / 1024.0 / (kCycles - 1);
    char label[96];
    std::snprintf(label, sizeof label, "resident growth %.1f%% over %d cycles (<= %g%%)", growth, kCycles,
                  kGrowthTarget);
    state.SetLabel(label);
}

void OpenCloseWithWindow(benchmark::State& state)
{
    Cycles(state, true);
}

void OpenCloseWithoutWindow(benchmark::State& state)
{
    Cycles(state, false);
}

} // namespace

BENCHMARK(OpenCloseWithWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);
BENCHMARK(OpenCloseWithoutWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(1);

int main(int argc, char** argv)
{
    RegisterModelClasses();
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::printf("documentcycles_bench needs an X display (run it under xvfb-run -a)\n");
        return 0;
    }
    // The program keeps its settings, recent files and autosaves in a scratch home.
    const fs::path dir =
        fs::temp_directory_path() / ("kv_documentcycles_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "home");
    const std::string home = (dir / "home").string();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);

    const CPoint3d centre(kColumns / 2.0, kRows / 2.0, 0.0);
    CCamera camera(CPoint3d(centre.m_x, centre.m_y - 120.0, 100.0), centre, CUnitVector3d(0.0, 0.0, 1.0));
    camera.SetPerspective(true);
    std::vector<float> positions;
    const std::string kept = (dir / "kept.kvr").string();
    s_cycled = (dir / "cycled.kvr").string();
    if (!kvbench::WriteGridModel(kept, camera, positions, 10, 10) ||
        !kvbench::WriteGridModel(s_cycled, camera, positions, kColumns, kRows))
    {
        std::printf("documentcycles_bench: the models could not be written\n");
        fs::remove_all(dir);
        return 1;
    }

    auto& loop = platform::RunLoop::main();
    // Without the kept model's window within the minute, the program ends.
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    bool bRan = false;
    std::function<void()> measure;
    measure = [&]
    {
        auto& controller = KorvantaDocumentController::shared();
        KorvantaController* pKept =
            controller.documents().empty()
                ? nullptr
                : KorvantaController::controllerForDocument(*controller.documents()[0]);
        if (pKept == nullptr || pKept->window() == nullptr || !pKept->window()->isVisible())
        {
            loop.performAfterDelay(0.1, measure);
            return;
        }
        loop.cancelTimer(guard);
        bRan = true;
        benchmark::RunSpecifiedBenchmarks();
        pKept->window()->performClose(nullptr);
    };
    loop.performAfterDelay(0.5, measure);
    std::ostringstream out, err;
    const int status = RunCommandLine({kept}, out, err);
    benchmark::Shutdown();
    fs::remove_all(dir);
    if (status != 0 || !bRan)
    {
        std::printf("documentcycles_bench: the model window did not open: %s\n", err.str().c_str());
        return 1;
    }
    return 0;
}
