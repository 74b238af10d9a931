// The statistics page's count of a whole model beside a bare walk over the same model that only counts
// entity types. The model: 200 component definitions, each a grid of 500 faces with shared edges,
// every definition placed 5 times at the top level, so each count walks 500,000 faces.
//   StatisticsRecompute vs BareTypeWalk: the ratio is the price of the statistics' own bookkeeping
//   (the entity iterator, the drawing-element test, the sorted list of definitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/benchmain.h"
#include "bench/checked.h"
#include "foundation/CString.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/componentstatistics.h"
#include "model/components/definitionlist.h"
#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

namespace
{

constexpr int kDefinitions = 200;
constexpr int kPlacements = 5;
// 25 x 20 quads: 500 faces a definition.
constexpr int kColumns = 25;
constexpr int kRows = 20;
// 200 x 5 x 25 x 20 = 500,000. Only 100,000 face objects exist, since the five placements of a
// definition share its faces; both benchmarks are held to the larger number, a face counting once
// per placement.
constexpr int kFacesWalked = kDefinitions * kPlacements * kColumns * kRows;

// Builds vertices, then edges, then faces, because each needs the ones before it. The vertices are
// only handed to the edges; the component is given 525 horizontal and 520 vertical edges and 500
// faces.
void FillGrid(CComponent* pComponent)
{
    using tavrel::geometry::CPlane;
    using tavrel::geometry::CPoint3d;
    std::vector<CVertex*> vertices(static_cast<size_t>(kColumns + 1) * (kRows + 1));
    for (int y = 0; y <= kRows; ++y)
        for (int x = 0; x <= kColumns; ++x)
            vertices[static_cast<size_t>(y) * (kColumns + 1) + x] = new CVertex(CPoint3d(x, y, 0));
    // Row by row, kColumns + 1 = 26 vertices to a row: vertex (3, 2) is at 2 * 26 + 3 = 55.
    auto vertex = [&](int x, int y) { return vertices[static_cast<size_t>(y) * (kColumns + 1) + x]; };
    std::vector<CEdge*> horizontal(static_cast<size_t>(kColumns) * (kRows + 1));
    std::vector<CEdge*> vertical(static_cast<size_t>(kColumns + 1) * kRows);
    for (int y = 0; y <= kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
            pComponent->AddElement(horizontal[static_cast<size_t>(y) * kColumns + x] =
                                       new CEdge(vertex(x, y), vertex(x + 1, y), false));
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x <= kColumns; ++x)
            pComponent->AddElement(vertical[static_cast<size_t>(y) * (kColumns + 1) + x] =
                                       new CEdge(vertex(x, y), vertex(x, y + 1), false));
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
        {
            // Bottom, right, top, left: counter-clockwise seen from above, matching the plane's
            // upward normal. Looking the edges up instead of making new ones is what lets
            // neighbours share them: the right edge of square x is the left edge of square x + 1.
            CEdge* ring[4] = {horizontal[static_cast<size_t>(y) * kColumns + x],
                              vertical[static_cast<size_t>(y) * (kColumns + 1) + x + 1],
                              horizontal[static_cast<size_t>(y + 1) * kColumns + x],
                              vertical[static_cast<size_t>(y) * (kColumns + 1) + x]};
            pComponent->AddElement(new CFace(4, ring, CPlane(0, 0, 1, 0)));
        }
}

// The model, made once and kept active while the program runs.
class CPlacedGrids
{
public:
    CPlacedGrids() : m_pModel(new CKorvantaModel(true))
    {
        // The previous active model is kept so that the destructor can put it back.
        m_pPrevious = CKorvantaModel::SetActiveModel(m_pModel);
        // Holds until the constructor ends, so it covers every element added below.
        CUndoSuspend suspend(true);
        CComponent* pRoot = m_pModel->GetRootComponent();
        for (int d = 0; d < kDefinitions; ++d)
        {
            CString name;
            // 37 and 200 have no common factor, so the 200 names are all different, yet they come
            // out of order: 0, 37, 74, 111, 148, 185, 22 and so on. The definitions are thus not
            // added already sorted by name.
            name.Format(u"Grid %d", (d * 37) % kDefinitions);
            CComponentDefinition* pDefinition =
                CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
            pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
            FillGrid(pDefinition);
            for (int p = 0; p < kPlacements; ++p)
                pRoot->AddElement(pDefinition->CreateInstance());
        }
    }
    ~CPlacedGrids()
    {
        // Done before the release, so that the active model is no longer this one when its
        // reference is given up.
        CKorvantaModel::SetActiveModel(m_pPrevious);
        m_pModel->Release();
    }
    // A copy would release the same model a second time.
    CPlacedGrids(const CPlacedGrids&) = delete;
    CPlacedGrids& operator=(const CPlacedGrids&) = delete;

    CComponent* Root() const { return m_pModel->GetRootComponent(); }

private:
    CKorvantaModel* m_pModel;
    CKorvantaModel* m_pPrevious;
};

CPlacedGrids& Model()
{
    // Built on the first call, which both benchmarks make ahead of their timing loops, so building
    // is not timed and both walk the same model.
    static CPlacedGrids s_model;
    return s_model;
}

// The floor: every element's type counted, top level and nested apart, each placement walked.
void BareTypeWalk(const CComponent* pComponent, int* counts, int* nested)
{
    for (CDrawingElement* pElement : pComponent->GetElements())
    {
        const int type = pElement->GetEntityType();
        ++counts[type];
        // The type test is what justifies the static_cast. Passing nested for both arrays keeps
        // everything below the top level in it, however deep the walk goes.
        if (type == KVR_ComponentInstance || type == KVR_Group)
            BareTypeWalk(static_cast<CComponentInstance*>(pElement)->GetDefinition(), nested, nested);
    }
}

void BM_BareTypeWalk(benchmark::State& state)
{
    CComponent* pRoot = Model().Root();
    // Top-level counts, then nested ones.
    std::vector<int> counts(2 * KVR_EndOfEntityTypes);
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        // Cleared for each pass, so that the check after the loop sees one walk's count; without
        // it two iterations would leave 1,000,000 faces.
        std::fill(counts.begin(), counts.end(), 0);
        BareTypeWalk(pRoot, counts.data(), counts.data() + KVR_EndOfEntityTypes);
        benchmark::DoNotOptimize(counts.data());
    }
    // The root holds only instances, so every face is found in the nested half of the array.
    if (counts[KVR_EndOfEntityTypes + KVR_Face] != kFacesWalked)
        state.SkipWithError("the bare walk did not meet every face");
}
BENCHMARK(BM_BareTypeWalk)->Unit(benchmark::kMillisecond);

void BM_StatisticsRecompute(benchmark::State& state)
{
    CComponentStatistics stats;
    stats.SetComponent(Model().Root(), true);
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        stats.Recompute();
        benchmark::ClobberMemory();
    }
    // The totals expected are those of a single pass, however many iterations ran, so Recompute
    // must start afresh each time. Definitions count once each, not once per placement: 200, not
    // 1,000.
    if (stats.GetTypeCount(CComponentStatistics::kFaceRow, true) != kFacesWalked ||
        stats.GetDefinitionCount() != kDefinitions)
        state.SkipWithError("the statistics did not count every face and definition");
    state.SetLabel("vs BM_BareTypeWalk");
}
BENCHMARK(BM_StatisticsRecompute)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the benchmarks run, as the first of them builds the model.
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
