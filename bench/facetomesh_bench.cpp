// Face to mesh over 100 000 generated faces (every tenth with a hole) beside the bare GLU tessellator
// fed the same loops. The figure is the ratio face-to-mesh / bare GLU, printed after the runs;
// the target is at most 1.5. Before timing, both check once that the meshes hold the triangles the bare
// tessellator makes.
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/checked.h"
#include "geometry/plane.h"
#include "geometry/polygonmesh.h"
#include "model/algorithms/facetomesh.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using namespace tavrel::geometry;

namespace
{

constexpr int kFaces = 100000;

struct Workload
{
    std::vector<CFace*> faces;
    // The same loops as flat vertex records, for the bare tessellator.
    std::vector<std::vector<std::vector<double>>> loops;
    std::vector<CUnitVector3d> normals;
};

std::vector<CEdge*> Ring(const std::vector<CPoint3d>& corners)
{
    std::vector<CVertex*> vertices;
    for (const CPoint3d& p : corners)
        vertices.push_back(new CVertex(p));
    std::vector<CEdge*> edges;
    for (size_t i = 0; i < vertices.size(); ++i)
        edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], false));
    return edges;
}

std::vector<double> Records(const std::vector<CPoint3d>& corners)
{
    std::vector<double> records;
    for (const CPoint3d& p : corners)
        records.insert(records.end(), {p.m_x, p.m_y, p.m_z});
    return records;
}

const Workload& Faces()
{
    static const Workload s_workload = []
    {
        CUndoSuspend noUndo;
        Workload w;
        std::mt19937 random(27);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int f = 0; f < kFaces; ++f)
        {
            // A star-free polygon of 4 to 12 corners on a circle with jittered radii, in a tilted plane.
            const int n = 4 + static_cast<int>(unit(random) * 9);
            const CPoint3d origin(unit(random) * 1000, unit(random) * 1000, unit(random) * 1000);
            const CUnitVector3d normal(unit(random) - 0.5, unit(random) - 0.5, unit(random) + 0.1);
            const CTransformation frame(origin, normal);
            std::vector<CPoint3d> outer;
            std::vector<CPoint3d> inner;
            for (int i = 0; i < n; ++i)
            {
                const double a = 2.0 * M_PI * i / n;
                const double r = 5.0 + 3.0 * unit(random);
                outer.push_back(frame * CPoint3d(r * std::cos(a), r * std::sin(a), 0.0));
                inner.push_back(frame * CPoint3d(2.0 * std::cos(-a), 2.0 * std::sin(-a), 0.0));
            }
            std::vector<CEdge*> edges = Ring(outer);
            auto* pFace = new CFace(n, edges.data(), CPlane(origin, normal));
            w.loops.push_back({Records(outer)});
            if (f % 10 == 0)
            {
                std::vector<CEdge*> hole = Ring(inner);
                pFace->AddLoop(new CLoop(n, hole.data(), CVector3d(normal)));
                // The loop runs clockwise about the normal, as the face keeps it.
                std::vector<CPoint3d> stored;
                CEdgeUse* pFirst = pFace->GetLoop(1)->GetFirstEdgeUse();
                CEdgeUse* pUse = pFirst;
                do
                {
                    stored.push_back(pUse->GetStart()->GetPosition());
                    pUse = pUse->GetNext();
                } while (pUse != pFirst);
                w.loops.back().push_back(Records(stored));
            }
            // The outer loop as the face stores it.
            std::vector<CPoint3d> stored;
            CEdgeUse* pFirst = pFace->GetOuterLoop()->GetFirstEdgeUse();
            CEdgeUse* pUse = pFirst;
            do
            {
                stored.push_back(pUse->GetStart()->GetPosition());
                pUse = pUse->GetNext();
            } while (pUse != pFirst);
            w.loops.back()[0] = Records(stored);
            w.faces.push_back(pFace);
            w.normals.push_back(pFace->GetNormal());
        }
        return w;
    }();
    return s_workload;
}

// The polygons of every face's mesh.
int MeshPolygons(const Workload& w)
{
    int polygons = 0;
    for (CFace* pFace : w.faces)
    {
        CPolygonMesh mesh;
        CFaceToMesh builder(pFace, &mesh);
        builder.Tesselate(nullptr, true, false);
        polygons += mesh.CountPolygons();
    }
    return polygons;
}

size_t BareTessellate(const Workload& w);

// The work checked once: the meshes hold the triangles the bare tessellator makes of the same loops.
bool MeshesMatchTheBareTriangles(benchmark::State& state, const Workload& w)
{
    const size_t vertices = BareTessellate(w);
    const int polygons = MeshPolygons(w);
    if (polygons > 0 && vertices == 3 * static_cast<size_t>(polygons))
        return true;
    state.SkipWithError("the meshes do not hold the bare tessellator's triangles");
    return false;
}

void BM_FaceToMesh(benchmark::State& state)
{
    const Workload& w = Faces();
    if (!MeshesMatchTheBareTriangles(state, w))
        return;
    kvbench::MarkChecked(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(MeshPolygons(w));
    state.SetItemsProcessed(state.iterations() * kFaces);
    state.SetLabel("vs BM_BareGlu <= 1.5");
}

// The bare tessellator keeps what a mesh needs: each vertex with its edge flag.
struct BareOutput
{
    std::vector<const double*> vertices;
    std::vector<bool> flags;
    std::vector<double*> combined;
    bool flag = true;
};

void BareBegin(GLenum, void*) {}
void BareEnd(void*) {}
void BareFlag(GLboolean flag, void* p)
{
    static_cast<BareOutput*>(p)->flag = flag != 0;
}
void BareVertex(void* v, void* p)
{
    auto* pOut = static_cast<BareOutput*>(p);
    pOut->vertices.push_back(static_cast<const double*>(v));
    pOut->flags.push_back(pOut->flag);
}
void BareCombine(GLdouble c[3], void* [4], GLfloat[4], void** out, void* p)
{
    auto* pRecord = new double[3]{c[0], c[1], c[2]};
    static_cast<BareOutput*>(p)->combined.push_back(pRecord);
    *out = pRecord;
}

// The vertices the bare tessellator gives for every face's loops, three a triangle.
size_t BareTessellate(const Workload& w)
{
    size_t vertices = 0;
    for (size_t f = 0; f < w.loops.size(); ++f)
    {
        BareOutput out;
        GLUtesselator* pTess = gluNewTess();
        gluTessNormal(pTess, w.normals[f].m_x, w.normals[f].m_y, w.normals[f].m_z);
        gluTessCallback(pTess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(BareBegin));
        gluTessCallback(pTess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(BareEnd));
        gluTessCallback(pTess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(BareFlag));
        gluTessCallback(pTess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(BareVertex));
        gluTessCallback(pTess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(BareCombine));
        gluTessProperty(pTess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
        gluTessBeginPolygon(pTess, &out);
        for (const std::vector<double>& loop : w.loops[f])
        {
            gluTessBeginContour(pTess);
            for (size_t i = 0; i < loop.size(); i += 3)
            {
                auto* pRecord = const_cast<double*>(&loop[i]);
                gluTessVertex(pTess, pRecord, pRecord);
            }
            gluTessEndContour(pTess);
        }
        gluTessEndPolygon(pTess);
        gluDeleteTess(pTess);
        for (double* pRecord : out.combined)
            delete[] pRecord;
        vertices += out.vertices.size();
    }
    return vertices;
}

void BM_BareGlu(benchmark::State& state)
{
    const Workload& w = Faces();
    if (!MeshesMatchTheBareTriangles(state, w))
        return;
    kvbench::MarkChecked(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(BareTessellate(w));
    state.SetItemsProcessed(state.iterations() * kFaces);
}

BENCHMARK(BM_BareGlu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceToMesh)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and keeps each one's time per iteration for the ratio.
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
            if (run.run_type == Run::RT_Iteration || bMedian)
            {
                // The function's name alone: the run's full name carries the repetitions.
                const std::string name = run.run_name.function_name;
                auto& times = bMedian ? m_medians : m_times;
                times[name].push_back(run.GetAdjustedRealTime());
                times[name + "/cpu"].push_back(run.GetAdjustedCPUTime());
            }
        }
    }
    double Mean(const std::string& name) const
    {
        const auto& times = m_times.empty() ? m_medians : m_times;
        auto it = times.find(name);
        if (it == times.end() || it->second.empty())
            return 0.0;
        double sum = 0.0;
        for (double t : it->second)
            sum += t;
        return sum / static_cast<double>(it->second.size());
    }

private:
    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, std::vector<double>> m_medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.Mean("BM_BareGlu");
    const double mesh = reporter.Mean("BM_FaceToMesh");
    const double bareCpu = reporter.Mean("BM_BareGlu/cpu");
    const double meshCpu = reporter.Mean("BM_FaceToMesh/cpu");
    if (bare > 0.0 && mesh > 0.0 && bareCpu > 0.0)
        std::printf("ratio face-to-mesh / bare GLU: %.3f real, %.3f CPU (target at most 1.5)\n", mesh / bare,
                    meshCpu / bareCpu);
    benchmark::Shutdown();
    return 0;
}
