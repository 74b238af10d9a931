// Frame time of whole models drawn through the render Scene, each beside bare OpenGL drawing the very
// same triangles from one vertex buffer on the same headless context, single-threaded llvmpipe on
// both sides. A flat grid of 500,000 quad faces (1,000,000 triangles, no edges shown) measures the
// faces' road; 10,000 instances of a 100-face component (many small nodes, triangles a few pixels
// wide) measure what the graph itself costs. The ratio bare / Scene is the figure of merit (targets
// 0.8 and 0.5: Scene / bare of at most 1.25 and 2 in the summary); scripts/bench prints it. Both sides
// are lit alike, as the model view lights its frame: a headlight along the viewing axis and the fixed
// pipeline's default ambient (the Scene takes no light of its own; without one its faces come out
// black). Before timing, each frame is checked once against where the camera puts the faces: the
// pixels the bare frame shows as lit faces (neither the clear colour nor black) and those the Scene's
// frame shows so agree at 95 in 100 or more, and faces show.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/barefacesandedges.h"
#include "bench/benchmain.h"
#include "bench/checked.h"
#include "bench/frameshowssomething.h"
#include "bench/pipeline_bench.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/vector3d.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/root/modelclasses.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "render/scene.h"

namespace
{

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;

constexpr int kSize = 256;
// The colour both sides clear to, a blue grey: faces left unlit (black) do not pass for it.
constexpr float kClear[3] = {0.1f, 0.1f, 0.2f};

// A cells x cells grid of unit quads in z = 0 of the component, sharing vertices and edges; the
// triangles' corners (two per quad, counter-clockwise from +z) go into positions.
void Grid(CComponent* component, int cells, std::vector<float>* positions)
{
    std::vector<CVertex*> vertices((size_t)(cells + 1) * (cells + 1));
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
            vertices[(size_t)y * (cells + 1) + x] = new CVertex(CPoint3d(x, y, 0));
    auto vertex = [&](int x, int y) { return vertices[(size_t)y * (cells + 1) + x]; };
    std::vector<CEdge*> horizontal((size_t)cells * (cells + 1)), vertical((size_t)(cells + 1) * cells);
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x < cells; ++x)
        {
            horizontal[(size_t)y * cells + x] = new CEdge(vertex(x, y), vertex(x + 1, y), false);
            component->AddElement(horizontal[(size_t)y * cells + x]);
        }
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x <= cells; ++x)
        {
            vertical[(size_t)y * (cells + 1) + x] = new CEdge(vertex(x, y), vertex(x, y + 1), false);
            component->AddElement(vertical[(size_t)y * (cells + 1) + x]);
        }
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
        {
            CEdge* ring[4] = {horizontal[(size_t)y * cells + x], vertical[(size_t)y * (cells + 1) + x + 1],
                              horizontal[(size_t)(y + 1) * cells + x], vertical[(size_t)y * (cells + 1) + x]};
            component->AddElement(new CFace(4, ring, CPlane(0, 0, 1, 0)));
            if (!positions)
                continue;
            const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
            for (const auto& c : corners)
            {
                positions->push_back((float)x + c[0]);
                positions->push_back((float)y + c[1]);
                positions->push_back(0);
            }
        }
}

struct World : pipeline_bench::PipelineFrame
{
    // instances 0: one grid of cells x cells quads in the root; else that many instances of a
    // component holding the grid, in a square of placements `spacing` apart.
    World(int cells, int instances, double spacing)
    {
        model = new CKorvantaModel;
        std::vector<float> local;
        {
            CUndoSuspend suspend(true);
            if (instances == 0)
            {
                Grid(model->GetRootComponent(), cells, &positions);
                extent = cells;
            }
            else
            {
                CComponentDefinition* definition = model->CreateDefinition(u"Cell");
                Grid(definition, cells, &local);
                int side = 1;
                while (side * side < instances)
                    ++side;
                for (int i = 0; i < instances; ++i)
                {
                    const double dx = (i % side) * spacing, dy = (i / side) * spacing;
                    CComponentInstance* instance = definition->CreateInstance();
                    instance->SetTransform(CTransformation::Translation(CVector3d(dx, dy, 0)));
                    model->GetRootComponent()->AddElement(instance);
                    for (size_t k = 0; k < local.size(); k += 3)
                    {
                        positions.push_back(local[k] + (float)dx);
                        positions.push_back(local[k + 1] + (float)dy);
                        positions.push_back(local[k + 2]);
                    }
                }
                extent = (side - 1) * spacing + cells;
            }
        }
        ok = Open(model, kSize);
        if (!ok)
            return;
        {
            CUndoSuspend suspend(true);
            options->SetEdgeDisplayMode(0);
            // The grid shows its faces alone, as the bare side does: profiles are edges too (the
            // grid's border would get them).
            if (instances == 0)
                options->SetDrawSilhouettes(false);
        }
        // Straight down on the whole model, filling the frame.
        const float c = (float)extent / 2.0f;
        view.makeLookAt(Qon::Math::qxVec3f(c, c, 100), Qon::Math::qxVec3f(c, c, 0),
                        Qon::Math::qxVec3f(0, 1, 0));
        projection.makeOrthographicProjection(-c, c, -c, c, 1, 200);
        scene = std::make_unique<korvanta::graphics::Scene>(model);
        double v[16], p[16];
        for (int i = 0; i < 16; ++i)
        {
            v[i] = view[i];
            p[i] = projection[i];
        }
        scene->SetViewMatrix(v);
        scene->SetProjectionMatrix(p);
        scene->SetFrameParameters(0x3FF, 0.0f);
    }

    // The light of both sides, as the model view sets it before its frame: a headlight along the viewing
    // axis, placed under an identity model-view, and the default ambient, which the Scene takes as its
    // own scene ambient.
    void Light()
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat headlight[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, headlight);
        glEnable(GL_LIGHT0);
        const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        surface->GetVisualContext()->setSceneAmbient(Qon::Math::qxVec4f(0.2f, 0.2f, 0.2f, 1.0f));
    }

    void Clear()
    {
        glClearColor(kClear[0], kClear[1], kClear[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void SceneFrame()
    {
        Light();
        Clear();
        scene->Render(surface.get());
        glFinish();
    }

    // The same triangles, lit alike, from one vertex buffer. The state it needs is set here, whatever
    // the Scene's frame left on the context, and what it sets goes when it ends, so that the Scene's
    // next frame finds the context as its own left it.
    void BareFrame(GLuint buffer)
    {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        Light();
        Clear();
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&projection[0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&view[0]);
        for (GLenum capability : {GL_TEXTURE_2D, GL_BLEND, GL_CULL_FACE, GL_STENCIL_TEST, GL_ALPHA_TEST,
                                  GL_FOG, GL_POLYGON_OFFSET_FILL})
            glDisable(capability);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glNormal3f(0, 0, 1);
        glColor4f(0.8f, 0.8f, 0.8f, 1);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(positions.size() / 3));
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
        glPopAttrib();
    }

    CKorvantaModel* model = nullptr;
    std::unique_ptr<korvanta::graphics::Scene> scene;
    std::vector<float> positions;
    double extent = 0;
    bool ok = false;
};

World& Faces()
{
    // Kept for the whole run: the engine and the model go with the process.
    static World* w = new World(707, 0, 0);
    return *w;
}

World& Instances()
{
    static World* w = []
    {
        auto* world = new World(10, 10000, 12);
        // No edges shown, as on the bare side: profiles are edges too, and every instance's border
        // would get them.
        if (world->ok)
        {
            CUndoSuspend suspend(true);
            world->options->SetDrawSilhouettes(false);
        }
        return world;
    }();
    return *w;
}

// Which pixels of the frame just drawn show a lit face: neither the clear colour nor black. Read
// against the colour the frame was cleared to, not the context's clear value, which the Scene's own
// state may have changed since.
std::vector<bool> LitFaces()
{
    const std::vector<uint8_t> pixels = kvbench::ViewportPixels();
    std::vector<bool> lit(pixels.size() / 4);
    for (size_t i = 0; i < lit.size(); ++i)
    {
        const uint8_t* p = &pixels[4 * i];
        bool bClear = true;
        for (int k = 0; k < 3; ++k)
            bClear = bClear && std::abs(p[k] - static_cast<int>(kClear[k] * 255.0f + 0.5f)) <= 1;
        constexpr int kBlack = 8;
        lit[i] = !bClear && !(p[0] < kBlack && p[1] < kBlack && p[2] < kBlack);
    }
    return lit;
}

// The lit faces of the bare frame of the world's triangles: where the camera puts its faces.
std::vector<bool> BareLitFaces(World& w)
{
    const GLuint buffer = kvbench::VertexBuffer(w.positions);
    w.BareFrame(buffer);
    glDeleteBuffers(1, &buffer);
    return LitFaces();
}

// Empty when the Scene's frame shows lit faces where the bare frame does, at 95 in 100 pixels or more.
std::string SceneFrameFault(World& w)
{
    const std::vector<bool> expected = BareLitFaces(w);
    w.SceneFrame();
    const std::vector<bool> shown = LitFaces();
    size_t same = 0, faces = 0;
    for (size_t i = 0; i < shown.size() && i < expected.size(); ++i)
    {
        same += shown[i] == expected[i] ? 1 : 0;
        faces += shown[i] ? 1 : 0;
    }
    if (faces == 0)
        return "the frame shows no lit face";
    if (shown.empty() || shown.size() != expected.size() || same * 100 < shown.size() * 95)
        return "the frame's lit faces agree with where the camera puts them at " +
               std::to_string(shown.empty() ? 0 : 100 * same / shown.size()) + "% of its pixels";
    return {};
}

void RunScene(benchmark::State& state, World& w, const char* baseline)
{
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    w.surface->MakeCurrent();
    w.SceneFrame(); // the graph is built and the geometry made on the first frame
    if (const std::string fault = SceneFrameFault(w); !fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        w.SceneFrame();
    state.counters["triangles"] = (double)(w.positions.size() / 9);
    state.SetLabel(baseline);
}

void RunBare(benchmark::State& state, World& w)
{
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    w.surface->MakeCurrent();
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(w.positions.size() * sizeof(float)), w.positions.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    w.BareFrame(buffer);
    const std::vector<bool> lit = LitFaces();
    if (std::find(lit.begin(), lit.end(), true) == lit.end())
    {
        glDeleteBuffers(1, &buffer);
        state.SkipWithError("the frame shows no lit face");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        w.BareFrame(buffer);
    glDeleteBuffers(1, &buffer);
    state.counters["triangles"] = (double)(w.positions.size() / 9);
}

void SceneQuadGrid(benchmark::State& state)
{
    RunScene(state, Faces(), "vs BareQuadGrid <= 1.25");
}
void BareQuadGrid(benchmark::State& state)
{
    RunBare(state, Faces());
}
void SceneInstances(benchmark::State& state)
{
    RunScene(state, Instances(), "vs BareInstances <= 2");
}
void BareInstances(benchmark::State& state)
{
    RunBare(state, Instances());
}

} // namespace

BENCHMARK(SceneQuadGrid)->Unit(benchmark::kMillisecond)->Repetitions(kvbench::kSteadyRepetitions);
BENCHMARK(BareQuadGrid)->Unit(benchmark::kMillisecond)->Repetitions(kvbench::kSteadyRepetitions);
BENCHMARK(SceneInstances)->Unit(benchmark::kMillisecond);
BENCHMARK(BareInstances)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
