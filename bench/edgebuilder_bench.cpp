// Frame time of a model's edges drawn through the render pipeline: a grid of 500 x 500 faces made
// with the model API (501,000 edges) goes through the edge builder into one edge group, which the
// edge-graph and simple edge-group shaders draw through a frustum-culling traversal. Beside it a
// bare OpenGL program draws the same segments from one vertex buffer on the same headless context.
// The ratio bare / pipeline is the figure of merit (1 means no overhead); scripts/bench prints it.
// The build of the edge graph itself is timed too, without a baseline.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "common/geometry/plane.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "graphics/attributefactory.h"
#include "graphics/edgebuilder.h"
#include "graphics/edgegraphshader.h"
#include "graphics/edgegroupshadersimple.h"
#include "graphics/renderengine.h"
#include "model/component.h"
#include "model/edge.h"
#include "model/face.h"
#include "model/korvantamodel.h"
#include "model/renderingoptions.h"
#include "model/undomanager.h"
#include "model/vertex.h"

namespace
{

using namespace korvanta::graphics;

constexpr int kGrid = 500;
constexpr int kSize = 256;

template <class C> Qon::qxSmartPointer<C> make()
{
    Qon::qxSmartPointer<C> object;
    object.adopt(C::_instantiateFromPool(nullptr));
    return object;
}

struct World
{
    World()
    {
        setenv("LP_NUM_THREADS", "0", 0);
        RenderEngine::Initialize();
        BuildModel();
        surface = std::make_unique<RenderSurface>();
        RenderSurface::Description description;
        description.width = kSize;
        description.height = kSize;
        ok = surface->Create(description);
        if (!ok)
            return;
        surface->SetViewport(0, 0, kSize, kSize);
        surface->MakeCurrent();
        options = model->GetRenderingOptions();
        options->SetForegroundColor(tavrel::utils::CColor(255, 255, 255, 255));
        options->SetEdgeDisplayMode(1);
        factory = std::make_unique<AttributeFactory>();
        factory->SetRenderOptions(options);
        library.edge_graph_shader_ = new EdgeGraphShader;
        library.edge_group_shader_ = new EdgeGroupShaderSimple(factory.get());
        frame_info.model_ = model;
        frame_info.rendering_options_ = options;
        frame_info.lod_flags_ = 1;
        traversal = make<Qon::Sg::qxFrustCullTraversal>();
        traversal->setVisualContext(surface->GetVisualContext());
        Qon::korvanta::FrameInfo::SetFrameInfo(&frame_info, traversal.get());
        Qon::korvanta::ShaderLibrary::SetShaderLibrary(&library, traversal.get());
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

    void Clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    bool ok = false;
    CKorvantaModel* model = nullptr;
    CRenderingOptions* options = nullptr;
    std::vector<CEdge*> edges;
    std::unique_ptr<RenderSurface> surface;
    std::unique_ptr<AttributeFactory> factory;
    Qon::korvanta::ShaderLibrary library;
    Qon::korvanta::FrameInfo frame_info;
    Qon::qxSmartPointer<Qon::Sg::qxFrustCullTraversal> traversal;
    Qon::Math::qxMatrix44f view;
    Qon::Math::qxMatrix44f projection;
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
    auto root = make<Qon::Sg::qxAttrSet>();
    auto camera = make<Qon::Attrs::qxProjectionMatrixAttr>();
    camera->setMatrix(w.projection);
    root->appendAttr(camera.get());
    root->appendChild(graph.get());
    Qon::Gfx::qxVisualContext* context = w.surface->GetVisualContext();
    auto frame = [&]
    {
        w.Clear();
        context->setMatrix(Qon::Gfx::QX_GFX_MATRIX_STACK_PROJECTION, w.projection);
        w.traversal->setViewMatrix(&w.view);
        w.factory->ReleaseRetiredAttributes();
        w.traversal->reset();
        w.traversal->apply(root.get());
        w.traversal->getOutput()->apply(context);
        glFinish();
    };
    frame(); // the renderer compiles its shaders on the first frame
    for (auto _ : state)
        frame();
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
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(positions.size() * sizeof(float)), positions.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    auto frame = [&]
    {
        w.Clear();
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&w.projection[0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&w.view[0]);
        glColor4f(1, 1, 1, 1);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glDrawArrays(GL_LINES, 0, (GLsizei)(positions.size() / 3));
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
    glDeleteBuffers(1, &buffer);
    state.counters["edges"] = (double)w.edges.size();
}

} // namespace

BENCHMARK(EdgeBuilderBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(PipelineEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEdgeBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
