// Frame time of a model's edges drawn through the render pipeline: a grid of 500 x 500 faces made
// with the model API (501,000 edges) goes through the edge builder into one edge group, which the
// edge-graph and simple edge-group shaders draw through a frustum-culling traversal. Beside it a
// bare OpenGL program draws the same segments from one vertex buffer on the same headless context.
// The ratio bare / pipeline is the figure of merit (1 means no overhead); scripts/bench prints it.
// The build of the edge graph itself is timed too, without a baseline. Before timing, the build is
// checked once to make a graph, and each frame to draw something.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/benchmain.h"
#include "bench/checked.h"
#include "bench/frameshowssomething.h"
#include "bench/pipeline_bench.h"
#include "engine/korvanta/ModelNodes.h"
#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/root/modelclasses.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "render/builders/edgebuilder.h"
#include "render/shaders/edgegroupshadersimple.h"

namespace
{

using namespace korvanta::graphics;

constexpr int kGrid = 500;
constexpr int kSize = 256;

struct World : pipeline_bench::PipelineFrame
{
    World()
    {
        BuildModel();
        ok = Open(model, kSize);
        if (!ok)
            return;
        library.edge_group_shader_ = new EdgeGroupShaderSimple(factory.get());
        view.makeLookAt(Qon::Math::qxVec3f(kGrid / 2.0f, kGrid / 2.0f, 10),
                        Qon::Math::qxVec3f(kGrid / 2.0f, kGrid / 2.0f, 0), Qon::Math::qxVec3f(0, 1, 0));
        const float half = kGrid / 2.0f + 1;
        projection.makeOrthographicProjection(-half, half, -half, half, 1, 100);
    }

    void BuildModel()
    {
        using tavrel::geometry::CPoint3d;
        CUndoSuspend suspend(true);
        model = new CKorvantaModel(true);
        std::vector<CVertex*> vertices;
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x)
                vertices.push_back(new CVertex(CPoint3d(x, y, 0)));
        auto at = [&](int x, int y) { return vertices[(size_t)(y * (kGrid + 1) + x)]; };
        std::vector<CEdge*> horizontal, vertical;
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
                horizontal.push_back(new CEdge(at(x, y), at(x + 1, y), false));
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x)
                vertical.push_back(new CEdge(at(x, y), at(x, y + 1), false));
        std::vector<CEntity*> faces;
        const tavrel::geometry::CPlane plane(0, 0, 1, 0);
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
            {
                CEdge* loop[4] = {
                    horizontal[(size_t)(y * kGrid + x)], vertical[(size_t)(y * (kGrid + 1) + x + 1)],
                    horizontal[(size_t)((y + 1) * kGrid + x)], vertical[(size_t)(y * (kGrid + 1) + x)]};
                faces.push_back(new CFace(4, loop, plane));
            }
        model->GetRootComponent()->AddEntities(faces);
        edges = horizontal;
        edges.insert(edges.end(), vertical.begin(), vertical.end());
    }

    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> BuildGraph() const
    {
        BuildContext context;
        context.rendering_options_ = options;
        EdgeBuilder builder(&context, model->GetRootComponent());
        for (CEdge* edge : edges)
            builder.AddEdge(edge);
        return builder.BuildEdgeGraph();
    }

    bool ok = false;
    CKorvantaModel* model = nullptr;
    std::vector<CEdge*> edges;
};

World& world()
{
    // Kept for the whole run: the engine and the model go with the process.
    static World* w = new World;
    return *w;
}

void EdgeBuilderBuild(benchmark::State& state)
{
    World& w = world();
    if (!w.BuildGraph())
    {
        state.SkipWithError("the builder made no edge graph");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.BuildGraph().get());
    state.counters["edges"] = (double)w.edges.size();
}

void PipelineEdges(benchmark::State& state)
{
    World& w = world();
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = w.BuildGraph();
    auto root = w.Root(graph.get());
    w.Frame(root.get()); // the renderer compiles its shaders on the first frame
    if (!kvbench::FrameShowsSomething())
    {
        w.traversal->reset();
        state.SkipWithError("the frame drew nothing");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        w.Frame(root.get());
    w.traversal->reset();
    state.counters["edges"] = (double)w.edges.size();
    state.SetLabel("vs BareEdgeBuffer");
}

void BareEdgeBuffer(benchmark::State& state)
{
    World& w = world();
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    std::vector<float> positions;
    positions.reserve(w.edges.size() * 6);
    for (CEdge* edge : w.edges)
        for (CVertex* v : {edge->GetStart(), edge->GetEnd()})
        {
            positions.push_back((float)v->GetPosition().X());
            positions.push_back((float)v->GetPosition().Y());
            positions.push_back((float)v->GetPosition().Z());
        }
    pipeline_bench::BareLines lines(positions);
    const std::vector<pipeline_bench::BareLines::Run> runs = {{1.0f, 0, (GLsizei)(positions.size() / 3)}};
    lines.Frame(w, runs);
    if (!kvbench::FrameShowsSomething())
    {
        state.SkipWithError("the frame drew nothing");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        lines.Frame(w, runs);
    state.counters["edges"] = (double)w.edges.size();
}

} // namespace

BENCHMARK(EdgeBuilderBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(PipelineEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEdgeBuffer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
