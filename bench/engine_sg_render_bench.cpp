// Frame time of one million lit triangles drawn through the scene graph's common traversal, beside a
// bare OpenGL program drawing the same triangles from one vertex buffer on the same headless
// context. The graph holds the triangles in pieces of 65535 vertices (what 16-bit indices address),
// under one light, one material and the lighting switch. The ratio bare / traversal is the figure
// of merit (1 means no overhead). Beside them: the render-list traversal against the same pieces
// compiled into one bare display list, and a scene of 10,000 small geometry nodes (100 triangles
// each) against the bare program drawing the same 10,000 pieces. Each traversal's label names its
// baseline; scripts/bench prints the ratios. The client-memory baselines name the vertex buffer's, so
// what client memory and pieces cost shows as a ratio too. Before timing, each frame is checked once
// to draw something.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/checked.h"
#include "bench/frameshowssomething.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxFrameStateAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxSgLibrary.h"
#include "engine/sg/qxSorter.h"

using namespace Qon;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{

constexpr int kTriangles = 1000000;
constexpr int kPieceVertices = 65535; // 21845 triangles
constexpr int kSize = 256;
constexpr int kSmallNodeVertices = 300; // 100 triangles: 10,000 nodes hold the million
constexpr int kGraphPiece = kPieceVertices - kPieceVertices % 3;

struct Vertex
{
    float p[3];
    float n[3];
};

template <class C> qxSmartPointer<C> make()
{
    qxSmartPointer<C> object;
    object.adopt(C::_instantiateFromPool(nullptr));
    return object;
}

// Small triangles on a 1000 x 1000 grid over clip space, facing the eye with slightly tilted normals.
std::vector<Vertex> makeTriangles()
{
    std::vector<Vertex> v;
    v.reserve(kTriangles * 3);
    const int grid = 1000;
    const float cell = 2.0f / grid;
    for (int k = 0; k < kTriangles; ++k)
    {
        float x = -1 + (k % grid) * cell;
        float y = -1 + (k / grid) * cell;
        float tilt = (k % 7) * 0.05f;
        Vertex a{{x, y, 0}, {tilt, 0, 1}};
        Vertex b{{x + cell, y, 0}, {tilt, 0, 1}};
        Vertex c{{x, y + cell, 0}, {tilt, 0, 1}};
        v.push_back(a);
        v.push_back(b);
        v.push_back(c);
    }
    return v;
}

struct World
{
    World()
    {
        setenv("LP_NUM_THREADS", "0", 0);
        qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
        qxRefVorthex(3200);
        libQXSg_dazRegister();
        context.adopt(Gfx::qxVisualContext::_instantiateFromPool(nullptr));
        Gfx::qxRenderDestinationFormat format;
        format._width = kSize;
        format._height = kSize;
        ok = context && context->createRenderDestination(&format) > 0 && context->realize() == kSuccess;
        vertices = makeTriangles();
    }
    ~World()
    {
        context = nullptr;
        qxReleaseVorthex();
    }
    bool ok = false;
    qxSmartPointer<Gfx::qxVisualContext> context;
    std::vector<Vertex> vertices;
};

World& world()
{
    static World w;
    return w;
}

const float kDiffuse[4] = {0.8f, 0.4f, 0.2f, 1};
const float kBlack[4] = {0, 0, 0, 1};
const float kWhite[4] = {1, 1, 1, 1};

// The graph: lighting on, a directional light, the light switched on, a material, the pieces.
qxSmartPointer<Sg::qxAttrSet> makeGraph(bool renderLists, int piece = kGraphPiece)
{
    World& w = world();
    auto lighting = make<Attrs::qxLightingStateAttr>();
    lighting->setState(true);
    auto root = make<Sg::qxAttrSet>();
    root->appendAttr(lighting);

    auto light = make<Attrs::qxLightAttr>();
    light->_lightType = 0;
    light->setDirection(qxVec3f(0, 0, -1));
    light->setDiffuse(qxVec4f(1, 1, 1, 1));
    light->setAmbient(qxVec4f(0, 0, 0, 1));
    light->setSpecular(qxVec4f(0, 0, 0, 1));
    auto lights = make<Sg::qxLightSet>();
    lights->appendLight(light);
    root->appendChild(lights);
    auto on = make<Attrs::qxLightStateAttr>();
    on->setLight(light);
    on->setState(true);
    auto lit = make<Sg::qxLightStateSet>();
    lit->appendLightStateAttr(on);
    root->appendChild(lit);

    auto material = make<Attrs::qxMaterialAttr>();
    material->setDiffuse(qxVec4f(kDiffuse[0], kDiffuse[1], kDiffuse[2], 1));
    material->setAmbient(qxVec4f(0, 0, 0, 1));
    material->setSpecular(qxVec4f(0, 0, 0, 1));
    auto surface = make<Sg::qxAttrSet>();
    surface->appendAttr(material);
    lit->appendChild(surface);

    const int total = (int)w.vertices.size();
    for (int first = 0; first < total; first += piece)
    {
        int n = std::min(piece, total - first);
        auto attr = make<Attrs::qxGeometryAttr1_5>();
        attr->configureVertexArray(
            Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions | Gfx::qxVertexFormat::kNormals), n, 0,
            nullptr);
        attr->configurePrimitive((Gfx::QX_GFX_DRAW)3, n / 3, 0, 0);
        Gfx::qxVertexArray* va = attr->getVertexArray();
        for (int i = 0; i < n; ++i)
        {
            const Vertex& v = w.vertices[first + i];
            va->setPosition(i, qxVec3f(v.p[0], v.p[1], v.p[2]));
            va->setNormal(i, qxVec3f(v.n[0], v.n[1], v.n[2]));
        }
        va->commit();
        auto g = make<Sg::qxGeometry>();
        g->addGeometryAttr(attr);
        if (renderLists)
            g->setFlags(Sg::qxNode::USE_RENDER_LIST, true);
        surface->appendChild(g);
    }
    return root;
}

void traversalFrames(benchmark::State& state, bool renderLists, const char* baseline, int piece = kGraphPiece)
{
    World& w = world();
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    auto root = makeGraph(renderLists, piece);
    auto traversal = make<Sg::qxCommonTraversal>();
    traversal->setVisualContext(w.context);
    traversal->getSorter()->setMode(state.range(0));
    auto frame = [&]
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        traversal->reset();
        traversal->apply(root);
        traversal->getOutput()->apply(w.context.get());
        glFinish();
    };
    frame(); // the renderer compiles its shaders on the first frame
    if (!kvbench::FrameShowsSomething())
    {
        state.SkipWithError("the frame drew nothing");
        traversal->reset();
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        frame();
    state.counters["triangles"] = kTriangles;
    state.SetLabel(baseline);
    traversal->reset();
}

void CommonTraversal(benchmark::State& state)
{
    traversalFrames(state, false, "vs BareVertexBuffer");
}
void CommonTraversalRenderLists(benchmark::State& state)
{
    traversalFrames(state, true, "vs BareDisplayList");
}
void CommonTraversalManyNodes(benchmark::State& state)
{
    traversalFrames(state, false, "vs BareManyPieces", kSmallNodeVertices);
}

// The bare program's frame; fromBuffer false draws the same array from client memory, as the
// graphics library's immediate path does, to show what that costs by itself. piece > 0 draws the
// array in pieces of that many vertices, one draw each; displayList compiles those draws once
// and replays the list each frame.
void bareFrames(benchmark::State& state, bool fromBuffer, int piece = 0, bool displayList = false)
{
    World& w = world();
    if (!w.ok)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    GLuint buffer = 0;
    if (fromBuffer)
    {
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(w.vertices.size() * sizeof(Vertex)), w.vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    const char* base = fromBuffer ? nullptr : reinterpret_cast<const char*>(w.vertices.data());
    auto draw = [&]
    {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        const int total = (int)w.vertices.size();
        const int step = piece > 0 ? piece : total;
        for (int first = 0; first < total; first += step)
        {
            glVertexPointer(3, GL_FLOAT, sizeof(Vertex), base + first * sizeof(Vertex) + offsetof(Vertex, p));
            glNormalPointer(GL_FLOAT, sizeof(Vertex), base + first * sizeof(Vertex) + offsetof(Vertex, n));
            glDrawArrays(GL_TRIANGLES, 0, (GLsizei)std::min(step, total - first));
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    };
    GLuint list = 0;
    if (displayList)
    {
        list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        draw();
        glEndList();
    }
    auto frame = [&]
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        const float towards[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, towards);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, kWhite);
        glLightfv(GL_LIGHT0, GL_AMBIENT, kBlack);
        glLightfv(GL_LIGHT0, GL_SPECULAR, kBlack);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDiffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kBlack);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack);
        if (list)
            glCallList(list);
        else
            draw();
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glFinish();
    };
    frame(); // the renderer compiles its shaders on the first frame
    if (!kvbench::FrameShowsSomething())
    {
        state.SkipWithError("the frame drew nothing");
        if (list)
            glDeleteLists(list, 1);
        if (buffer)
            glDeleteBuffers(1, &buffer);
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        frame();
    if (list)
        glDeleteLists(list, 1);
    if (buffer)
        glDeleteBuffers(1, &buffer);
    state.counters["triangles"] = kTriangles;
}

void BareVertexBuffer(benchmark::State& state)
{
    bareFrames(state, true);
}
void BareClientArrays(benchmark::State& state)
{
    bareFrames(state, false);
    state.SetLabel("vs BareVertexBuffer; what drawing from client memory costs by itself");
}
// The same client memory drawn in the graph's pieces, one draw per piece.
void BareClientArrayPieces(benchmark::State& state)
{
    bareFrames(state, false, kGraphPiece);
    state.SetLabel("vs BareClientArrays; what drawing in pieces costs by itself");
}
// The graph's pieces compiled into one display list, as render lists keep them.
void BareDisplayList(benchmark::State& state)
{
    bareFrames(state, false, kGraphPiece, true);
}
// The many-node scene's 10,000 pieces, one draw each.
void BareManyPieces(benchmark::State& state)
{
    bareFrames(state, false, kSmallNodeVertices);
}

} // namespace

// Sorter modes: 0 writes the stream in traversal order; 2 files opaque packages. Times are wall
// times: the GL drawing runs in the software renderer's threads as much as in this one.
BENCHMARK(CommonTraversal)
    ->Arg(0)
    ->Arg(Sg::qxSorter::PACKAGE_OPAQUE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CommonTraversalRenderLists)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CommonTraversalManyNodes)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareVertexBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareClientArrays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareClientArrayPieces)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareDisplayList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareManyPieces)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
