// Frame time of a model's edges drawn with edge effects: a relief of 258 x 258 cells, each split into
// two triangles (200,208 edges), seen at an angle so that a share of its edges are profiles, drawn
// in the default style (profiles on) through the fancy edge-group shader, whose effects are worked
// out afresh every frame by a new shader, as the scene makes one per frame. Beside it a bare OpenGL
// program draws the very segments the effects produced, bucket by bucket at the same widths, from
// one vertex buffer on the same headless context. The ratio bare / pipeline is the figure of merit;
// scripts/bench prints it.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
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
#include "graphics/edgeeffects.h"
#include "graphics/edgegraphshader.h"
#include "graphics/edgegroupshaderfancy.h"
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

constexpr int kGrid = 258;
constexpr int kSize = 256;

template <class C> Qon::qxSmartPointer<C> make()
{
    Qon::qxSmartPointer<C> object;
    object.adopt(C::_instantiateFromPool(nullptr));
    return object;
}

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
        CUndoSuspend suspend(true);
        options = model->GetRenderingOptions();
        options->SetForegroundColor(tavrel::utils::CColor(255, 255, 255, 255));
        options->SetEdgeDisplayMode(1);
        options->SetEdgeColorMode(1);
        options->SetDrawSilhouettes(true);
        factory = std::make_unique<AttributeFactory>();
        factory->SetRenderOptions(options);
        library.edge_graph_shader_ = new EdgeGraphShader;
        frame_info.model_ = model;
        frame_info.rendering_options_ = options;
        frame_info.lod_flags_ = 1;
        traversal = make<Qon::Sg::qxFrustCullTraversal>();
        traversal->setVisualContext(surface->GetVisualContext());
        Qon::korvanta::FrameInfo::SetFrameInfo(&frame_info, traversal.get());
        Qon::korvanta::ShaderLibrary::SetShaderLibrary(&library, traversal.get());
        const float c = kGrid / 2.0f;
        view.makeLookAt(Qon::Math::qxVec3f(c - 150, c - 220, 140), Qon::Math::qxVec3f(c, c, 0),
                        Qon::Math::qxVec3f(0, 0, 1));
        projection.makePerspectiveProjection(0.0f, 60.0f, 1.0f, 1.0f, 1000.0f);
        graph = BuildGraph();
        root = make<Qon::Sg::qxAttrSet>();
        auto camera = make<Qon::Attrs::qxProjectionMatrixAttr>();
        camera->setMatrix(projection);
        root->appendAttr(camera.get());
        root->appendChild(graph.get());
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

    void Clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void Traverse()
    {
        Qon::Gfx::qxVisualContext* context = surface->GetVisualContext();
        context->setMatrix(Qon::Gfx::QX_GFX_MATRIX_STACK_PROJECTION, projection);
        traversal->setViewMatrix(&view);
        factory->ReleaseRetiredAttributes();
        traversal->reset();
        traversal->apply(root.get());
    }

    // The segments the effects make of the model in this view.
    EdgeBuckets Buckets()
    {
        EdgeGroupShaderFancy fancy(factory.get());
        BucketRecorder recorder(&fancy);
        library.edge_group_shader_ = &recorder;
        Traverse();
        traversal->reset();
        library.edge_group_shader_ = nullptr;
        return recorder.buckets;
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
    Qon::Gfx::qxVisualContext* context = w.surface->GetVisualContext();
    std::unique_ptr<EdgeGroupShaderFancy> shader;
    auto frame = [&]
    {
        w.Clear();
        // A new shader per frame, as the scene installs one each time it draws; the last one's
        // geometries go with it.
        shader = std::make_unique<EdgeGroupShaderFancy>(w.factory.get());
        w.library.edge_group_shader_ = shader.get();
        w.Traverse();
        w.traversal->getOutput()->apply(context);
        glFinish();
    };
    frame(); // the renderer compiles its shaders on the first frame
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

void BareEffectSegments(benchmark::State& state)
{
    World& w = world();
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    EdgeBuckets buckets = w.Buckets();
    std::vector<float> positions;
    struct Range
    {
        int width;
        GLint first;
        GLsizei count;
    };
    std::vector<Range> ranges;
    for (const auto& [style, points] : buckets)
    {
        ranges.push_back({style.width, (GLint)(positions.size() / 3), (GLsizei)points.size()});
        for (const Qon::Math::qxVec3f& p : points)
        {
            positions.push_back(p.x);
            positions.push_back(p.y);
            positions.push_back(p.z);
        }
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
        for (const Range& range : ranges)
        {
            glLineWidth((GLfloat)range.width);
            glDrawArrays(GL_LINES, range.first, range.count);
        }
        glLineWidth(1);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
    glDeleteBuffers(1, &buffer);
    size_t profiles = 0;
    state.counters["segments"] = (double)SegmentCount(buckets, &profiles);
    state.counters["profiles"] = (double)profiles;
}

} // namespace

BENCHMARK(PipelineFancyEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEffectSegments)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
