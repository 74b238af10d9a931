// Frame time of a model's edges drawn with edge effects: a relief of 258 x 258 cells, each split into
// two triangles (200,208 edges), seen at an angle so that a share of its edges are profiles, drawn
// in the default style (profiles on) through the fancy edge-group shader, whose effects are worked
// out afresh every frame by a new shader, as the scene makes one per frame. Beside it a bare OpenGL
// program draws the very segments the effects produced, bucket by bucket at the same widths, from
// one vertex buffer on the same headless context. The ratio bare / pipeline is the figure of merit;
// scripts/bench prints it. Before timing, each checks once that the effects made segments and that the
// frame drew something.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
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
#include "render/edgeeffects.h"
#include "render/shaders/edgegroupshaderfancy.h"

namespace
{

using namespace korvanta::graphics;

constexpr int kGrid = 258;
constexpr int kSize = 256;

double Height(int x, int y)
{
    return 6.0 * std::sin(x * 0.21) * std::cos(y * 0.17);
}

// Hands each edge group's effects to the world instead of drawing them.
class BucketRecorder : public Qon::korvanta::EdgeGroupShader
{
public:
    explicit BucketRecorder(EdgeGroupShaderFancy* fancy) : fancy_(fancy) {}
    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::EdgeGroup* group,
                                       Qon::Sg::qxCommonTraversal* traversal) override
    {
        if (fancy_->ShouldDraw(group->_edgeProperty, traversal))
            fancy_->FillBuckets(group, traversal, &buckets);
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    EdgeBuckets buckets;

private:
    EdgeGroupShaderFancy* fancy_;
};

struct World : pipeline_bench::PipelineFrame
{
    World()
    {
        BuildModel();
        ok = Open(model, kSize);
        if (!ok)
            return;
        {
            CUndoSuspend suspend(true);
            options->SetEdgeColorMode(1);
            options->SetDrawSilhouettes(true);
        }
        const float c = kGrid / 2.0f;
        view.makeLookAt(Qon::Math::qxVec3f(c - 150, c - 220, 140), Qon::Math::qxVec3f(c, c, 0),
                        Qon::Math::qxVec3f(0, 0, 1));
        projection.makePerspectiveProjection(0.0f, 60.0f, 1.0f, 1.0f, 1000.0f);
        graph = BuildGraph();
        root = Root(graph.get());
    }

    void BuildModel()
    {
        using tavrel::geometry::CPoint3d;
        CUndoSuspend suspend(true);
        model = new CKorvantaModel(true);
        std::vector<CVertex*> vertices;
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x)
                vertices.push_back(new CVertex(CPoint3d(x, y, Height(x, y))));
        auto at = [&](int x, int y) { return vertices[(size_t)(y * (kGrid + 1) + x)]; };
        auto edge = [&](CVertex* a, CVertex* b)
        {
            edges.push_back(new CEdge(a, b, false));
            return edges.back();
        };
        std::vector<CEdge*> horizontal, vertical;
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
                horizontal.push_back(edge(at(x, y), at(x + 1, y)));
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x)
                vertical.push_back(edge(at(x, y), at(x, y + 1)));
        std::vector<CEntity*> faces;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
            {
                CEdge* diagonal = edge(at(x + 1, y), at(x, y + 1));
                CEdge* bottom = horizontal[(size_t)(y * kGrid + x)];
                CEdge* top = horizontal[(size_t)((y + 1) * kGrid + x)];
                CEdge* left = vertical[(size_t)(y * (kGrid + 1) + x)];
                CEdge* right = vertical[(size_t)(y * (kGrid + 1) + x + 1)];
                CEdge* lower[3] = {bottom, diagonal, left};
                CEdge* upper[3] = {right, top, diagonal};
                const tavrel::geometry::CPlane a(at(x, y)->GetPosition(), at(x + 1, y)->GetPosition(),
                                                 at(x, y + 1)->GetPosition());
                const tavrel::geometry::CPlane b(at(x + 1, y)->GetPosition(), at(x + 1, y + 1)->GetPosition(),
                                                 at(x, y + 1)->GetPosition());
                faces.push_back(new CFace(3, lower, a));
                faces.push_back(new CFace(3, upper, b));
            }
        model->GetRootComponent()->AddEntities(faces);
    }

    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> BuildGraph() const
    {
        BuildContext context;
        context.rendering_options_ = options;
        EdgeBuilder builder(&context, model->GetRootComponent());
        for (CEdge* e : edges)
            builder.AddEdge(e);
        return builder.BuildEdgeGraph();
    }

    // The segments the effects make of the model in this view.
    EdgeBuckets Buckets()
    {
        EdgeGroupShaderFancy fancy(factory.get());
        BucketRecorder recorder(&fancy);
        library.edge_group_shader_ = &recorder;
        Traverse(root.get());
        traversal->reset();
        library.edge_group_shader_ = nullptr;
        return recorder.buckets;
    }

    bool ok = false;
    CKorvantaModel* model = nullptr;
    std::vector<CEdge*> edges;
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph;
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> root;
};

World& world()
{
    // Kept for the whole run: the engine and the model go with the process.
    static World* w = new World;
    return *w;
}

size_t SegmentCount(const EdgeBuckets& buckets, size_t* profiles)
{
    size_t segments = 0;
    *profiles = 0;
    for (const auto& [style, points] : buckets)
    {
        segments += points.size() / 2;
        if (style.width > 1)
            *profiles += points.size() / 2;
    }
    return segments;
}

void PipelineFancyEdges(benchmark::State& state)
{
    World& w = world();
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    std::unique_ptr<EdgeGroupShaderFancy> shader;
    auto frame = [&]
    {
        // A new shader per frame, as the scene installs one each time it draws; the last one's
        // geometries go with it.
        shader = std::make_unique<EdgeGroupShaderFancy>(w.factory.get());
        w.library.edge_group_shader_ = shader.get();
        w.Frame(w.root.get());
    };
    frame(); // the renderer compiles its shaders on the first frame
    if (!kvbench::FrameShowsSomething())
    {
        w.traversal->reset();
        w.library.edge_group_shader_ = nullptr;
        state.SkipWithError("the frame drew nothing");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        frame();
    w.traversal->reset();
    w.library.edge_group_shader_ = nullptr;
    size_t profiles = 0;
    state.counters["edges"] = (double)w.edges.size();
    state.counters["segments"] = (double)SegmentCount(w.Buckets(), &profiles);
    state.counters["profiles"] = (double)profiles;
    state.SetLabel("vs BareEffectSegments");
}

// The effects alone: the traversal with every edge group's buckets filled, nothing drawn.
void FancyEdgeEffectsOnly(benchmark::State& state)
{
    World& w = world();
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Buckets().size());
}

// What the first frame after an edit pays on top: the rebuilt group's edge shapes read from the
// model into a fresh cache.
void FancyEdgeShapesOfTheGroup(benchmark::State& state)
{
    World& w = world();
    Qon::korvanta::EdgeList* list = nullptr;
    if (w.graph && w.graph->getChildCount() > 0)
        if (auto* group = Qon::korvanta::EdgeGroup::dynamicCast(w.graph->getChild(0)))
            list = group->_edgeList;
    if (!w.ok || !list)
    {
        state.SkipWithError("no edge group");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        EdgeShapeCache cache;
        benchmark::DoNotOptimize(cache.Get(list).data());
    }
}

void BareEffectSegments(benchmark::State& state)
{
    World& w = world();
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    EdgeBuckets buckets = w.Buckets();
    size_t bucketProfiles = 0;
    if (SegmentCount(buckets, &bucketProfiles) == 0)
    {
        state.SkipWithError("the effects made no segments");
        return;
    }
    std::vector<float> positions;
    std::vector<pipeline_bench::BareLines::Run> runs;
    for (const auto& [style, points] : buckets)
    {
        runs.push_back({(float)style.width, (GLint)(positions.size() / 3), (GLsizei)points.size()});
        for (const Qon::Math::qxVec3f& p : points)
        {
            positions.push_back(p.x);
            positions.push_back(p.y);
            positions.push_back(p.z);
        }
    }
    pipeline_bench::BareLines lines(positions);
    lines.Frame(w, runs);
    if (!kvbench::FrameShowsSomething())
    {
        state.SkipWithError("the frame drew nothing");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        lines.Frame(w, runs);
    size_t profiles = 0;
    state.counters["segments"] = (double)SegmentCount(buckets, &profiles);
    state.counters["profiles"] = (double)profiles;
}

} // namespace

BENCHMARK(PipelineFancyEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEffectSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(FancyEdgeEffectsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(FancyEdgeShapesOfTheGroup)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
