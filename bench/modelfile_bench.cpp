// Model file throughput: a generated model of 100 000 faces in 100 definitions, placed by 1 000
// instances, loaded from and saved into memory files, beside the archive alone reading and writing the
// same bytes as 4-byte scalars through the same buffered archive (building nothing). Prints MB/s and
// faces per second; the summary prints each run's ratio to its archive-only baseline.
#include <benchmark/benchmark.h>

#include <vector>

#include "macwin/carchive.h"
#include "macwin/cfile.h"
#include "model/component.h"
#include "model/componentdefinition.h"
#include "model/componentinstance.h"
#include "model/definitionlist.h"
#include "model/edge.h"
#include "model/face.h"
#include "model/korvantamodel.h"
#include "model/undomanager.h"
#include "model/versioninfo.h"
#include "model/vertex.h"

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

void SaveInto(CKorvantaModel& model, CMemFile& file)
{
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
    ar.SetStoreParams(5003, 128);
    model.Serialize(ar);
    ar.Close();
}

std::vector<BYTE> Save(CKorvantaModel& model)
{
    CMemFile file(1 << 24);
    SaveInto(model, file);
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

const std::vector<BYTE>& FileBytes()
{
    static std::vector<BYTE> s_bytes = Save(Model());
    return s_bytes;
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
    const size_t words = bytes.size() / 4;
    for (auto _ : state)
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        DWORD sum = 0;
        DWORD word = 0;
        for (size_t i = 0; i < words; ++i)
        {
            ar >> word;
            sum += word;
        }
        benchmark::DoNotOptimize(sum);
    }
    SetCounters(state, nullptr);
}

void BM_ArchiveOnlyWrite(benchmark::State& state)
{
    const size_t words = FileBytes().size() / 4;
    for (auto _ : state)
    {
        CMemFile file(1 << 24);
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        for (size_t i = 0; i < words; ++i)
            ar << static_cast<DWORD>(i);
        ar.Close();
        benchmark::DoNotOptimize(file.GetLength());
    }
    SetCounters(state, nullptr);
}

void BM_ModelLoad(benchmark::State& state)
{
    std::vector<BYTE> bytes = FileBytes();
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

void BM_ModelSave(benchmark::State& state)
{
    CKorvantaModel& model = Model();
    for (auto _ : state)
    {
        CMemFile file(1 << 24);
        SaveInto(model, file);
        benchmark::DoNotOptimize(file.GetLength());
    }
    SetCounters(state, "BM_ArchiveOnlyWrite");
}

} // namespace

BENCHMARK(BM_ArchiveOnlyRead)->Unit(benchmark::kMillisecond)->UseRealTime();
// Several rounds each: the first round of a process pays for fresh pages the later ones reuse.
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ArchiveOnlyWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

BENCHMARK_MAIN();
