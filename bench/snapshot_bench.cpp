// The first picture of `Korvanta --snapshot` - the program run as the user runs it, on a generated
// model of 100,000 faces and 200,000 edges, 800 x 600, in the model's default style - beside what it
// cannot do without: the model file loaded alone, what the picture draws of it converted from it as the
// program converts it (the faces' triangles, every edge's ends, and of those the profiles: the edges of
// a single face), one frame of those drawn by bare OpenGL through the model's camera on one off-screen
// context of the same size (grey triangles, 1-pixel black lines, the profiles again at the model's
// profile width: the picture's pixels) and read back, and the picture encoded as PNG. Target: the
// snapshot within 1.3x of that sum.
// The sum is measured twice: as the program meets it, in a fresh process of its own (the baseline
// program beside this one: start, with the program's page policy, load without the checks the program's
// open makes while the GL driver loads beside it, conversion, context, frame, encode as fast as the
// program's, write, and no taking down: the floor), and warm in this process on a context kept for the
// run (no start, no checks, the memory already faulted in, but the heap of this process), shown beside
// it. Before
// timing, each checks its work once: the program ends with status 0 and the file it writes is a PNG of
// the size asked for; the baselines' conversions give the grid's triangles, edges and profiles, and the
// warm frame shows the edges.
// Start-up is measured here too, where the fresh processes are run: `Korvanta --version` beside a program
// linked to the same Qt 6 and GL libraries that prints a version (target: within 1.5x).
// And the headless open of the boxes field of about 100,000 faces (bench/user_figures' boxes-100k, faces
// hiding each other): `Korvanta --headless boxes.kvr`, which loads the model and reports what it holds,
// beside its floor, a fresh process that reads the file's bytes and builds the model's objects
// (bench/open_baseline.cpp, started with the program's page policy; target: within 1.3x, as the
// snapshot). Before timing, the open reports the field's faces and the floor reads them all.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bareframe.h"
#include "bench/benchmain.h"
#include "bench/boxesmodelfile.h"
#include "bench/checked.h"
#include "bench/frameshowssomething.h"
#include "bench/gridmodelfile.h"
#include "foundation/cfile.h"
#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "model/components/component.h"
#include "model/draw/iglcontext.h"
#include "model/draw/offscreenglcontext.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/scenes/camera.h"

extern char** environ;

namespace
{

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

constexpr int kColumns = kvbench::kModelColumns;
constexpr int kRows = kvbench::kModelRows;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The model file, written once, and the triangles of its faces (two a quad, x y z each).
struct GeneratedModel
{
    GeneratedModel()
    {
        dir = fs::temp_directory_path() / ("kv_snapshot_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir / "home");
        path = (dir / "grid.kvr").string();
        // From above, the whole grid in the picture.
        const CPoint3d centre(kColumns / 2.0, kRows / 2.0, 0.0);
        ok = kvbench::WriteGridModel(
            path,
            CCamera(CPoint3d(centre.m_x, centre.m_y - 150.0, 420.0), centre, CUnitVector3d(0.0, 0.0, 1.0)),
            positions);
    }
    ~GeneratedModel()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    std::string path;
    std::vector<float> positions;
    bool ok = false;
};

GeneratedModel& Model()
{
    static GeneratedModel model;
    return model;
}

// A program beside this benchmark, in a scratch home; its exit status. Its output goes to the file
// given, else nowhere.
// When asked, the program's highest resident memory in MB. A child's own account counts the memory of
// the process it was spawned from until it starts the program (the kernel keeps the most an address
// space held across exec), so the program is started by /usr/bin/time, a small process, which reports it.
int RunBeside(const GeneratedModel& model, const std::string& name, std::vector<std::string> argv,
              const std::string& output = "/dev/null", double* pPeakMegabytes = nullptr)
{
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    const std::string program =
        (fs::path(std::string(self, static_cast<size_t>(n))).parent_path() / name).string();
    argv.insert(argv.begin(), program);
    const std::string timed = (model.dir / "peak.txt").string();
    const bool measured = pPeakMegabytes != nullptr && ::access("/usr/bin/time", X_OK) == 0;
    if (measured)
        argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", timed});
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const std::string home = (model.dir / "home").string();
    std::vector<std::string> env = {"HOME=" + home,
                                    "XDG_CONFIG_HOME=" + home + "/config",
                                    "XDG_DATA_HOME=" + home + "/data",
                                    "TMPDIR=" + home,
                                    "TZ=UTC",
                                    "LP_NUM_THREADS=0"};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int status = -1;
    struct rusage usage = {};
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0)
        ::wait4(pid, &status, 0, &usage);
    if (pPeakMegabytes != nullptr)
    {
        // The report's last line holds the kilobytes (a line before it may say how the program ended).
        long kilobytes = usage.ru_maxrss;
        if (measured)
        {
            kilobytes = 0;
            std::ifstream report(timed);
            for (std::string line; std::getline(report, line);)
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                    kilobytes = std::stol(line);
        }
        *pPeakMegabytes = static_cast<double>(kilobytes) / 1024.0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// The program as the user runs it.
int RunSnapshot(const GeneratedModel& model)
{
    const std::string out = (model.dir / "picture.png").string();
    return RunBeside(model, "Korvanta", {"--snapshot", out, "--size", "800x600", model.path});
}

int RunBaseline(const GeneratedModel& model)
{
    return RunBeside(model, "snapshot_baseline", {model.path, (model.dir / "baseline.png").string()});
}

void SnapshotFirstPicture(benchmark::State& state)
{
    GeneratedModel& model = Model();
    if (!model.ok)
    {
        state.SkipWithError("the model could not be written");
        return;
    }
    std::error_code ec;
    fs::remove(model.dir / "picture.png", ec);
    if (RunSnapshot(model) != 0 || !IsPngOfSize(model.dir / "picture.png", kWidth, kHeight))
    {
        state.SkipWithError("Korvanta --snapshot failed or wrote no picture of the size asked for");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        RunSnapshot(model);
    // Only the fresh process is a floor: the warm sum, in this process without the program's page
    // policy, is shown for what it is beside it.
    state.SetLabel("vs FreshProcessBareLoadFrameEncode <= 1.3");
}

// The sum as the program meets it: its own fresh process.
void FreshProcessBareLoadFrameEncode(benchmark::State& state)
{
    GeneratedModel& model = Model();
    std::error_code ec;
    fs::remove(model.dir / "baseline.png", ec);
    if (!model.ok || RunBaseline(model) != 0 || !IsPngOfSize(model.dir / "baseline.png", kWidth, kHeight))
    {
        state.SkipWithError("no model, or the baseline program failed or wrote no picture of the size");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        RunBaseline(model);
}

// The sum warm, in this process: the load, the frame on a context kept for the run, the encode.
void BareLoadFrameEncode(benchmark::State& state)
{
    GeneratedModel& model = Model();
    static IGLContext* s_pContext = CreateOffscreenGLContext(0, 0, false, kWidth, kHeight, 24, 0, 8, 24, 0);
    if (!model.ok || s_pContext == nullptr)
    {
        state.SkipWithError("no model or no headless OpenGL context");
        return;
    }
    kvbench::BareModelFrame frame;
    {
        auto* pModel = new CKorvantaModel;
        const bool bLoaded = pModel->LoadFile(ustring(model.path).c_str());
        if (bLoaded)
            kvbench::ConvertModel(*pModel, frame);
        std::vector<float> gridEdges;
        kvbench::GridEdgeSegments(gridEdges);
        const bool bEncoded = !kvbench::BareFrameAsPng(*s_pContext, frame, kWidth, kHeight).empty();
        const bool bEdgesShow = kvbench::FrameShowsEdges();
        pModel->Release();
        if (!bLoaded || !kvbench::IsTheGrid(frame) || frame.triangles.size() != model.positions.size() ||
            frame.edges != gridEdges)
        {
            state.SkipWithError("the model did not load as the grid's triangles, edges and profiles");
            return;
        }
        if (!bEncoded || !bEdgesShow)
        {
            state.SkipWithError("the frame gave no picture or showed no edges");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        auto* pModel = new CKorvantaModel;
        pModel->LoadFile(ustring(model.path).c_str());
        kvbench::ConvertModel(*pModel, frame);
        benchmark::DoNotOptimize(kvbench::BareFrameAsPng(*s_pContext, frame, kWidth, kHeight));
        // Taking the model down is no part of the picture (the program ends without it).
        state.PauseTiming();
        pModel->Release();
        state.ResumeTiming();
    }
    state.SetLabel("warm, in this process");
    state.counters["triangles"] = static_cast<double>(frame.triangles.size() / 9);
    state.counters["edges"] = static_cast<double>(frame.edges.size() / 6);
}

// Start-up alone: `Korvanta --version`, which reads no file and opens no display, beside a program
// that prints a version linked to the same Qt 6 and GL libraries (the floor the libraries set).
void VersionStartup(benchmark::State& state)
{
    GeneratedModel& model = Model();
    if (RunBeside(model, "Korvanta", {"--version"}) != 0)
    {
        state.SkipWithError("Korvanta --version failed");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        RunBeside(model, "Korvanta", {"--version"});
    state.SetLabel("vs BareQtGlStartup <= 1.5");
}

void BareQtGlStartup(benchmark::State& state)
{
    GeneratedModel& model = Model();
    if (RunBeside(model, "startup_baseline", {}) != 0)
    {
        state.SkipWithError("the baseline program failed");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        RunBeside(model, "startup_baseline", {});
}

// The boxes field of bench/user_figures' boxes-100k, seen at a slant, written to a file.
constexpr int kBoxColumns = 164;
constexpr int kBoxRows = 102;
constexpr int kBoxFaces = 6 * kBoxColumns * kBoxRows;

struct BoxesFile
{
    std::string path;
};

const BoxesFile& Boxes()
{
    static const BoxesFile s_file = []
    {
        BoxesFile file;
        const GeneratedModel& model = Model();
        const CPoint3d centre(kBoxColumns / 2.0, kBoxRows / 2.0, 1.0);
        const double scale = kBoxColumns / 400.0;
        const CCamera camera(CPoint3d(centre.m_x, centre.m_y - 560.0 * scale, 420.0 * scale), centre,
                             CUnitVector3d(0.0, 0.0, 1.0));
        const std::string path = (model.dir / "boxes.kvr").string();
        if (!kvbench::WriteBoxesModel(path, camera, kBoxColumns, kBoxRows))
            return file;
        file.path = path;
        return file;
    }();
    return s_file;
}

void HeadlessOpen(benchmark::State& state)
{
    GeneratedModel& model = Model();
    const BoxesFile& boxes = Boxes();
    if (boxes.path.empty())
    {
        state.SkipWithError("the boxes model could not be written");
        return;
    }
    // The report's second line counts the faces.
    const fs::path report = model.dir / "open.txt";
    std::string text;
    if (RunBeside(model, "Korvanta", {"--headless", boxes.path}, report.string()) == 0)
    {
        std::FILE* pFile = std::fopen(report.string().c_str(), "r");
        for (char line[256]; pFile != nullptr && std::fgets(line, sizeof line, pFile) != nullptr;)
            text += line;
        if (pFile != nullptr)
            std::fclose(pFile);
    }
    if (text.find("\nfaces " + std::to_string(kBoxFaces) + ",") == std::string::npos)
    {
        state.SkipWithError("Korvanta --headless failed or did not report the boxes' faces");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        RunBeside(model, "Korvanta", {"--headless", boxes.path});
    state.SetLabel("vs FreshProcessOpen <= 1.3");
}

// The open's floor: a fresh process that reads the file and builds the objects. Loaded again in this
// process, the load would reuse the memory of the load before and read the file's bytes from memory.
void FreshProcessOpen(benchmark::State& state)
{
    GeneratedModel& model = Model();
    const BoxesFile& boxes = Boxes();
    const std::vector<std::string> load = {boxes.path, std::to_string(kBoxFaces)};
    if (boxes.path.empty() || RunBeside(model, "open_baseline", load) != 0)
    {
        state.SkipWithError("the boxes model did not load with all its faces");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        if (RunBeside(model, "open_baseline", load) != 0)
        {
            state.SkipWithError("the boxes model did not load");
            break;
        }
}

// The field of bench/user_figures' boxes-300k (about 300,000 faces, faces hiding each other) printed
// as vectors, beside its picture at 1600 x 1000 in the same run: both whole program runs as the user
// starts them. The print's label names the snapshot; its counters give each run's highest resident
// memory and the print's over the snapshot's (aim: within 1.3).
constexpr int kLargeBoxColumns = 284;
constexpr int kLargeBoxRows = 176;

const BoxesFile& LargeBoxes()
{
    static const BoxesFile s_file = []
    {
        BoxesFile file;
        const GeneratedModel& model = Model();
        const CPoint3d centre(kLargeBoxColumns / 2.0, kLargeBoxRows / 2.0, 1.0);
        const double scale = kLargeBoxColumns / 400.0;
        const CCamera camera(CPoint3d(centre.m_x, centre.m_y - 560.0 * scale, 420.0 * scale), centre,
                             CUnitVector3d(0.0, 0.0, 1.0));
        const std::string path = (model.dir / "boxes-300k.kvr").string();
        if (kvbench::WriteBoxesModel(path, camera, kLargeBoxColumns, kLargeBoxRows))
            file.path = path;
        return file;
    }();
    return s_file;
}

std::vector<std::string> LargeSnapshotArguments(const GeneratedModel& model)
{
    return {"--snapshot", (model.dir / "large.png").string(), "--size", "1600x1000", LargeBoxes().path};
}

std::vector<std::string> LargePrintArguments(const GeneratedModel& model)
{
    return {"--print", (model.dir / "large.pdf").string(), "--vector", LargeBoxes().path};
}

// Whether the file begins as a PDF and says it holds one page.
bool IsOnePagePdf(const fs::path& path)
{
    std::FILE* pFile = std::fopen(path.string().c_str(), "rb");
    std::string text;
    char buffer[65536];
    for (size_t n; pFile != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0;)
        text.append(buffer, n);
    if (pFile != nullptr)
        std::fclose(pFile);
    return text.rfind("%PDF-", 0) == 0 && text.find("/Count 1") != std::string::npos &&
           text.find("/FlateDecode") != std::string::npos && text.size() > 100000;
}

void SnapshotBoxes300k(benchmark::State& state)
{
    GeneratedModel& model = Model();
    if (LargeBoxes().path.empty())
    {
        state.SkipWithError("the large boxes model could not be written");
        return;
    }
    std::error_code ec;
    fs::remove(model.dir / "large.png", ec);
    double peak = 0.0;
    if (RunBeside(model, "Korvanta", LargeSnapshotArguments(model), "/dev/null", &peak) != 0 ||
        !IsPngOfSize(model.dir / "large.png", 1600, 1000))
    {
        state.SkipWithError("Korvanta --snapshot of the large boxes wrote no picture of the size asked for");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        RunBeside(model, "Korvanta", LargeSnapshotArguments(model), "/dev/null", &peak);
    state.counters["peak_MB"] = peak;
}

void VectorPrintBoxes300k(benchmark::State& state)
{
    GeneratedModel& model = Model();
    if (LargeBoxes().path.empty())
    {
        state.SkipWithError("the large boxes model could not be written");
        return;
    }
    std::error_code ec;
    fs::remove(model.dir / "large.pdf", ec);
    double peak = 0.0;
    double snapshotPeak = 0.0;
    if (RunBeside(model, "Korvanta", LargePrintArguments(model), "/dev/null", &peak) != 0 ||
        !IsOnePagePdf(model.dir / "large.pdf") ||
        RunBeside(model, "Korvanta", LargeSnapshotArguments(model), "/dev/null", &snapshotPeak) != 0)
    {
        state.SkipWithError("Korvanta --print --vector of the large boxes wrote no one-page PDF");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        RunBeside(model, "Korvanta", LargePrintArguments(model), "/dev/null", &peak);
    state.counters["peak_MB"] = peak;
    state.counters["memory_vs_snapshot"] = snapshotPeak > 0.0 ? peak / snapshotPeak : 0.0;
    state.SetLabel("vs SnapshotBoxes300k <= 3");
}

} // namespace

BENCHMARK(VersionStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BareQtGlStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(SnapshotFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(FreshProcessBareLoadFrameEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BareLoadFrameEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(HeadlessOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(kvbench::kSteadyRepetitions);
BENCHMARK(FreshProcessOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(kvbench::kSteadyRepetitions);
BENCHMARK(SnapshotBoxes300k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(VectorPrintBoxes300k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
