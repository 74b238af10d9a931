// Model file throughput: a generated model of 100 000 faces in 100 definitions, placed by 1 000
// instances, loaded from and saved into memory files, beside the archive alone making the same calls
// over the same bytes (recorded from a real load and save, replayed building nothing: scalars, raw
// blocks, and the object and class framing with placeholder objects, so the archive's own tables are
// paid on both sides). Prints MB/s and faces per second, and at the end each case's ratio to its
// archive-only baseline (min over min and median over median of the repetitions).
// The program checks validity around every load, which the library leaves off by default: ProgramLoad
// loads with it on (targets: within 1.3x the load without it, within 3x the archive alone). The first
// load of a process pays for its fresh heap, which the warm rounds above reuse, so it is timed apart,
// each round in a fresh run of this program: ProgramFirstLoad with validity checked beside
// ModelFirstLoad without it (target: within 1.3x). There is no fresh-process archive-only read to set
// beside them: its replay is recorded from a load, which would warm the heap first.
// Before timing, each checks its work once: a load gives a model counted as the source is (faces,
// nested and not, and definitions; with validity checked, reporting nothing), a save writes a file that
// loads so, and the archive's replay of the save writes its bytes.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/checked.h"
#include "foundation/carchive.h"
#include "foundation/carchiverecorder.h"
#include "foundation/cfile.h"
#include "foundation/messagelog.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/componentstatistics.h"
#include "model/components/definitionlist.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "platform/base/heap.h"

namespace
{
constexpr int kDefinitions = 100;
constexpr int kInstancesPerDefinition = 10;
// Each definition holds a grid of 25 x 40 unit squares.
constexpr int kColumns = 25;
constexpr int kRows = 40;
constexpr int kFaces = kDefinitions * kColumns * kRows;

void FillGrid(CComponent* pComponent)
{
    using tavrel::geometry::CPoint3d;
    std::vector<CVertex*> vertices;
    for (int y = 0; y <= kRows; ++y)
        for (int x = 0; x <= kColumns; ++x)
            vertices.push_back(new CVertex(CPoint3d(x, y, 0)));
    const auto at = [&vertices](int x, int y)
    { return vertices[static_cast<size_t>(y * (kColumns + 1) + x)]; };
    std::vector<CEdge*> horizontal;
    std::vector<CEdge*> vertical;
    for (int y = 0; y <= kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
            horizontal.push_back(new CEdge(at(x, y), at(x + 1, y), false));
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x <= kColumns; ++x)
            vertical.push_back(new CEdge(at(x, y), at(x, y + 1), false));
    std::vector<CEntity*> faces;
    const tavrel::geometry::CPlane plane(0, 0, 1, 0);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
        {
            CEdge* edges[4] = {horizontal[static_cast<size_t>(y * kColumns + x)],
                               vertical[static_cast<size_t>(y * (kColumns + 1) + x + 1)],
                               horizontal[static_cast<size_t>((y + 1) * kColumns + x)],
                               vertical[static_cast<size_t>(y * (kColumns + 1) + x)]};
            faces.push_back(new CFace(4, edges, plane));
        }
    pComponent->AddEntities(faces);
}

CKorvantaModel* BuildModel()
{
    CUndoSuspend suspend(true);
    auto* pModel = new CKorvantaModel(true);
    CComponent* pRoot = pModel->GetRootComponent();
    for (int d = 0; d < kDefinitions; ++d)
    {
        CString name;
        name.Format(u"Panel %d", d);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
        pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
        FillGrid(pDefinition);
        for (int i = 0; i < kInstancesPerDefinition; ++i)
            pRoot->AddEntity(pDefinition->CreateInstance());
    }
    return pModel;
}

CKorvantaModel& Model()
{
    static CKorvantaModel* s_pModel = BuildModel();
    return *s_pModel;
}

void SaveInto(CKorvantaModel& model, CMemFile& file, CArchiveRecorder* pRecorder = nullptr)
{
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
    ar.SetStoreParams(5003, 128);
    ar.SetRecorder(pRecorder);
    model.Serialize(ar);
    ar.Close();
}

std::vector<BYTE> Contents(CMemFile& file)
{
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The calls of a real save, and the bytes it wrote.
struct SaveRecording
{
    SaveRecording()
    {
        CMemFile file(1 << 24);
        SaveInto(Model(), file, &recorder);
        bytes = Contents(file);
    }
    CArchiveRecorder recorder;
    std::vector<BYTE> bytes;
};

const SaveRecording& RecordedSave()
{
    static SaveRecording s_save;
    return s_save;
}

const std::vector<BYTE>& FileBytes()
{
    return RecordedSave().bytes;
}

// The archive a model load makes (as CKorvantaModel::Load does), recording its calls when asked.
void LoadInto(CKorvantaModel& model, CMemFile& file, CArchiveRecorder* pRecorder)
{
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
    ar.m_pDocument = &model;
    ar.SetLoadParams(2048);
    ar.SetRecorder(pRecorder);
    model.Serialize(ar);
    ar.Close();
}

const CArchiveRecorder& RecordedLoad()
{
    static CArchiveRecorder* s_pRecorder = []
    {
        auto* pRecorder = new CArchiveRecorder;
        std::vector<BYTE> bytes = FileBytes();
        auto* pModel = new CKorvantaModel(false);
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        LoadInto(*pModel, file, pRecorder);
        pModel->Release();
        return pRecorder;
    }();
    return *s_pRecorder;
}

// Whether the loaded model counts as the source does: faces in the definitions and placed, and
// definitions.
bool CountsAsTheSource(CKorvantaModel& loaded)
{
    CComponentStatistics source, read;
    source.SetComponent(Model().GetRootComponent(), true);
    source.Recompute();
    read.SetComponent(loaded.GetRootComponent(), true);
    read.Recompute();
    return source.GetTypeCount(CComponentStatistics::kFaceRow, true) > 0 &&
           read.GetTypeCount(CComponentStatistics::kFaceRow, false) ==
               source.GetTypeCount(CComponentStatistics::kFaceRow, false) &&
           read.GetTypeCount(CComponentStatistics::kFaceRow, true) ==
               source.GetTypeCount(CComponentStatistics::kFaceRow, true) &&
           read.GetDefinitionCount() == source.GetDefinitionCount();
}

// One load of the file's bytes, checked against the source.
bool LoadsAsTheSource(std::vector<BYTE>& bytes)
{
    auto* pModel = new CKorvantaModel(false);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    const bool bSame = pModel->Load(file) && CountsAsTheSource(*pModel);
    pModel->Release();
    return bSame;
}

// The label names the baseline a timed case is read against (none for a baseline itself).
void SetCounters(benchmark::State& state, const char* baseline)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(FileBytes().size()));
    state.counters["faces/s"] = benchmark::Counter(
        static_cast<double>(kFaces) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (baseline != nullptr)
        state.SetLabel(std::string("vs ") + baseline);
}

void BM_ArchiveOnlyRead(benchmark::State& state)
{
    std::vector<BYTE> bytes = FileBytes();
    const CArchiveRecorder& recording = RecordedLoad();
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        ar.SetLoadParams(2048);
        recording.Replay(ar);
        ar.Close();
        if (file.GetPosition() != bytes.size())
        {
            state.SkipWithError("the replay did not read the whole file");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        ar.SetLoadParams(2048);
        benchmark::DoNotOptimize(recording.Replay(ar));
        ar.Close();
    }
    SetCounters(state, nullptr);
}

void BM_ArchiveOnlyWrite(benchmark::State& state)
{
    const CArchiveRecorder& recording = RecordedSave().recorder;
    {
        CMemFile file(1 << 24);
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        ar.SetStoreParams(5003, 128);
        recording.Replay(ar);
        ar.Close();
        if (Contents(file) != FileBytes())
        {
            state.SkipWithError("the replay did not write the file's bytes");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CMemFile file(1 << 24);
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        ar.SetStoreParams(5003, 128);
        recording.Replay(ar);
        ar.Close();
        benchmark::DoNotOptimize(file.GetLength());
    }
    SetCounters(state, nullptr);
}

void BM_ModelLoad(benchmark::State& state)
{
    std::vector<BYTE> bytes = FileBytes();
    if (!LoadsAsTheSource(bytes))
    {
        state.SkipWithError("the model did not load as it was saved");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        // A document's model: not one loading a component, so reading records no undo.
        auto* pModel = new CKorvantaModel(false);
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        if (!pModel->Load(file))
            state.SkipWithError("the model did not load");
        state.PauseTiming();
        pModel->Release();
        state.ResumeTiming();
    }
    SetCounters(state, "BM_ArchiveOnlyRead");
}

// Validity checked around reading, as the program has it.
class CProgramValidity
{
public:
    CProgramValidity() : m_bSaved(CKorvantaModel::s_bSuspendValidityChecks)
    {
        CKorvantaModel::s_bSuspendValidityChecks = false;
    }
    ~CProgramValidity() { CKorvantaModel::s_bSuspendValidityChecks = m_bSaved; }
    CProgramValidity(const CProgramValidity&) = delete;
    CProgramValidity& operator=(const CProgramValidity&) = delete;

private:
    bool m_bSaved;
};

void BM_ProgramLoad(benchmark::State& state)
{
    std::vector<BYTE> bytes = FileBytes();
    CProgramValidity validity;
    ClearMessageLog();
    if (!LoadsAsTheSource(bytes) || !GetMessageLog().IsEmpty())
    {
        state.SkipWithError("the model did not load cleanly, as it was saved, with validity checked");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        auto* pModel = new CKorvantaModel(false);
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        ClearMessageLog();
        if (!pModel->Load(file) || !GetMessageLog().IsEmpty())
            state.SkipWithError("the model did not load cleanly with validity checked");
        state.PauseTiming();
        pModel->Release();
        state.ResumeTiming();
    }
    SetCounters(state, "BM_ModelLoad <= 1.3, BM_ArchiveOnlyRead <= 3");
}

// A fresh run of this program loads a file once as its first load and prints the seconds:
//   modelfile_bench --kv_first_load=program:file   validity checked, as the program loads
//   modelfile_bench --kv_first_load=model:file     without
// followed by --kv_check, it also checks the model it loaded against the source, after timing.
const char kFirstLoadFlag[] = "--kv_first_load=";
const char kCheckFlag[] = "--kv_check";
const char kProgramFirstLoad[] = "program";
const char kModelFirstLoad[] = "model";

// The child's side: reads the file, then times its one load (the model made and read, not the reading
// of the file nor the release) and prints the seconds; status 1 when the load failed, reported anything
// with validity checked, or, checked, does not count as the source.
int RunFirstLoad(const char* pszValue, bool bCheck)
{
    const char* pszColon = std::strchr(pszValue, ':');
    if (pszColon == nullptr)
        return 2;
    const std::string load(pszValue, pszColon);
    if (load != kProgramFirstLoad && load != kModelFirstLoad)
        return 2;
    std::ifstream in(pszColon + 1, std::ios::binary);
    std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        return 1;
    CKorvantaModel* pModel = nullptr;
    bool bLoaded = false;
    std::chrono::duration<double> elapsed{};
    {
        std::optional<CProgramValidity> validity;
        if (load == kProgramFirstLoad)
            validity.emplace();
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        ClearMessageLog();
        const auto start = std::chrono::steady_clock::now();
        pModel = new CKorvantaModel(false);
        bLoaded = pModel->Load(file);
        elapsed = std::chrono::steady_clock::now() - start;
        bLoaded = bLoaded && (load != kProgramFirstLoad || GetMessageLog().IsEmpty());
    }
    const bool bGood = bLoaded && (!bCheck || CountsAsTheSource(*pModel));
    pModel->Release();
    if (!bGood)
        return 1;
    std::printf("%.9f\n", elapsed.count());
    return 0;
}

// Runs this program again with the flag for one first load; the seconds of that load, or a negative
// number when the child could not run or failed.
double FirstLoadSeconds(const std::string& flag, bool bCheck)
{
    int pipes[2];
    if (::pipe(pipes) != 0)
        return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    char* argv[] = {const_cast<char*>("modelfile_bench"), const_cast<char*>(flag.c_str()),
                    bCheck ? const_cast<char*>(kCheckFlag) : nullptr, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipes[1]);
    std::string output;
    char buffer[64];
    for (ssize_t n; (n = ::read(pipes[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    ::close(pipes[0]);
    int status = 1;
    if (spawned == 0)
        ::waitpid(child, &status, 0);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty())
        return -1.0;
    return std::stod(output);
}

// Each iteration runs this program again to load the file once, as the first load of its process;
// the time is the child's own load, without starting the process or reading the file. A first run,
// before timing, checks the load.
void TimeFirstLoads(benchmark::State& state, const char* pszLoad)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("kv_modelfile_bench_" + std::to_string(::getpid()) + ".kvr");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(FileBytes().data()),
                  static_cast<std::streamsize>(FileBytes().size()));
    }
    std::string flag = kFirstLoadFlag;
    flag.append(pszLoad).append(":").append(path.string());
    if (FirstLoadSeconds(flag, true) < 0.0)
        state.SkipWithError("the child's first load failed, reported a fault or did not count as the source");
    else
    {
        kvbench::MarkChecked(state);
        for (auto _ : state)
        {
            const double seconds = FirstLoadSeconds(flag, false);
            if (seconds < 0.0)
            {
                state.SkipWithError("the child's first load failed or reported a fault");
                break;
            }
            state.SetIterationTime(seconds);
        }
    }
    std::filesystem::remove(path);
}

void BM_ModelFirstLoad(benchmark::State& state)
{
    TimeFirstLoads(state, kModelFirstLoad);
    SetCounters(state, nullptr);
}

void BM_ProgramFirstLoad(benchmark::State& state)
{
    TimeFirstLoads(state, kProgramFirstLoad);
    SetCounters(state, "BM_ModelFirstLoad <= 1.3");
}

void BM_ModelSave(benchmark::State& state)
{
    CKorvantaModel& model = Model();
    {
        CMemFile file(1 << 24);
        SaveInto(model, file);
        // A save stamps what changes between saves: the same length, and a model that loads as the
        // source.
        std::vector<BYTE> bytes = Contents(file);
        if (bytes.size() != FileBytes().size() || !LoadsAsTheSource(bytes))
        {
            state.SkipWithError("the save did not write a file of the model");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CMemFile file(1 << 24);
        SaveInto(model, file);
        benchmark::DoNotOptimize(file.GetLength());
    }
    SetCounters(state, "BM_ArchiveOnlyWrite");
}

// Prints as the console does and keeps each case's times, for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // Shown aggregates only (as scripts/bench asks), the repetitions arrive as their median.
            const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !bMedian) || run.error_occurred || run.iterations == 0)
                continue;
            const std::string name = run.run_name.function_name;
            (bMedian ? m_medians : m_times)[name].push_back(run.GetAdjustedRealTime());
            if (run.report_label.rfind("vs ", 0) == 0)
                m_baselines[name] = run.report_label.substr(3, run.report_label.find(';') - 3);
        }
    }

    // A label may name several baselines, separated by commas.
    void PrintRatios() const
    {
        for (const auto& [name, baselines] : m_baselines)
        {
            for (size_t start = 0; start < baselines.size();)
            {
                size_t end = baselines.find(',', start);
                if (end == std::string::npos)
                    end = baselines.size();
                std::string baseline = baselines.substr(start, end - start);
                baseline.erase(0, baseline.find_first_not_of(' '));
                start = end + 1;
                // A target follows the name: "Name <= 1.3".
                double target = 0.0;
                if (const size_t at = baseline.find("<="); at != std::string::npos)
                {
                    target = std::atof(baseline.c_str() + at + 2);
                    baseline.erase(baseline.find_last_not_of(' ', at - 1) + 1);
                }
                const auto& times = m_times.empty() ? m_medians : m_times;
                auto model = times.find(name);
                auto base = times.find(baseline);
                if (model == times.end() || base == times.end())
                    continue;
                const double median = Median(model->second) / Median(base->second);
                std::printf("%s / %s: min %.2f, median %.2f (%zu and %zu runs)", name.c_str(),
                            baseline.c_str(), Min(model->second) / Min(base->second), median,
                            model->second.size(), base->second.size());
                if (target > 0.0)
                    std::printf(" (<= %g)%s", target, median > target ? " MISS" : "");
                std::printf("\n");
            }
        }
    }

private:
    static double Min(const std::vector<double>& times)
    {
        return *std::min_element(times.begin(), times.end());
    }
    static double Median(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, std::vector<double>> m_medians;
    std::map<std::string, std::string> m_baselines;
};

} // namespace

// The loads and their baselines are read against each other at targets they come near, on machines
// shared with other work: fifteen repetitions each, interleaved, whatever the command line asks, so that
// a slow moment of the machine moves the medians' ratio too little to turn a verdict (five flipped it).
constexpr int kLoadRepetitions = 15;
BENCHMARK(BM_ArchiveOnlyRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(kLoadRepetitions);
// Several rounds each: the first round of a process pays for fresh pages the later ones reuse.
BENCHMARK(BM_ModelLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(kLoadRepetitions);
BENCHMARK(BM_ProgramLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(kLoadRepetitions);
BENCHMARK(BM_ModelFirstLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(kLoadRepetitions);
BENCHMARK(BM_ProgramFirstLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(kLoadRepetitions);
BENCHMARK(BM_ArchiveOnlyWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_ModelSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv)
{
    RegisterModelClasses();
    if ((argc == 2 || (argc == 3 && std::strcmp(argv[2], kCheckFlag) == 0)) &&
        std::strncmp(argv[1], kFirstLoadFlag, sizeof kFirstLoadFlag - 1) == 0)
        return RunFirstLoad(argv[1] + sizeof kFirstLoadFlag - 1, argc == 3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The warm rounds are the loads and saves of a program that has shown a model: its view keeps the
    // freed heap resident from then on. Left to glibc's own thresholds, which move with the sizes freed,
    // a round ran at one of two speeds (about 105 and 175 ms a load here) by what the round before it
    // had freed, and the ratios of the loads flipped across their targets with the draw. The first loads
    // (RunFirstLoad, above) keep the heap as a fresh process starts with it.
    KeepFreedHeapResident();
    // Recorded before any timing, so that no case pays for it.
    RecordedSave();
    RecordedLoad();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
