// Fuzz target of the face geometry the display takes from model files: bytes become faces whose loops
// share vertices and edges on a small grid (coincident, collinear, crossing, non-planar, huge or
// not-a-number corners included), some edges smooth. Every face is then tessellated (plain, with
// normals, and into the pipeline's records), clipped and sliced by planes and polytopes, and the
// component's vertex normals are computed, the faces are grouped into scene-graph face groups whose
// triangles are built in bulk and in clusters, and the cut plane, made the component's active section
// plane, has its section cut built over them. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/korvanta/ModelNodes.h"
#include "engine/korvanta/Polytope.h"
#include "foundation/profile.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "model/algorithms/facetesselator.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/draw/faceclipper.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/base/defaults.h"
#include "render/builders/facebuilder.h"
#include "render/builders/sectioncutbuilder.h"
#include "render/clipper.h"
#include "render/renderengine.h"
#include "render/tesselator.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;

namespace
{
constexpr size_t kMaxInput = 4096;
constexpr int kMaxFaces = 24;
constexpr int kMaxLoops = 6;
constexpr int kMaxCorners = 12;

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A 16 x 16 x 4 grid mostly, so that faces share corners and edges; raw doubles now and then.
    CPoint3d Point(uint8_t mode)
    {
        if (mode == 3)
            return CPoint3d(Raw(), Raw(), Raw());
        const uint8_t xy = Byte();
        const uint8_t z = Byte();
        const double scale = mode == 2 ? 1e12 : 1.0;
        return CPoint3d((xy & 15) * scale, (xy >> 4) * scale, (z & 3) * scale);
    }
    double Raw()
    {
        double v = 0.0;
        uint8_t bytes[8];
        for (uint8_t& b : bytes)
            b = Byte();
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    double Small() { return static_cast<int8_t>(Byte()) / 8.0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Does nothing with what GLU hands out but keep the counts honest.
class CountingTesselator : public CFaceTesselator
{
public:
    using CFaceTesselator::CFaceTesselator;
    void Vertex(const double* pRecord) override { m_sum += pRecord[0]; }
    double m_sum = 0.0;
};

struct Setup
{
    Setup()
    {
        folder = std::filesystem::temp_directory_path() / ("kv_face_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        platform::UserDefaults::standard().setFile(folder / "defaults.conf");
        WriteProfileBool(u"Undo", u"Logging", FALSE);
        g_bUndoRecording = false;
        // The section cut builder keeps its lists in the engine's pools.
        korvanta::graphics::RenderEngine::Initialize();
    }
    std::filesystem::path folder;
};

class Builder
{
public:
    explicit Builder(CComponent* pRoot) : m_pRoot(pRoot) {}

    CEdge* Edge(const CPoint3d& a, const CPoint3d& b)
    {
        CVertex* pA = Vertex(a);
        CVertex* pB = Vertex(b);
        auto key = std::minmax(pA, pB);
        auto it = m_edges.find(key);
        if (it != m_edges.end())
            return it->second;
        auto* pEdge = new CEdge(pA, pB, false);
        m_pRoot->AddElement(pEdge);
        m_edges[key] = pEdge;
        return pEdge;
    }
    // The ring of edges through the corners; empty (and nothing made) when two neighbours coincide.
    std::vector<CEdge*> Ring(const std::vector<CPoint3d>& corners)
    {
        for (size_t i = 0; i < corners.size(); ++i)
            if (Key(corners[i]) == Key(corners[(i + 1) % corners.size()]))
                return {};
        std::vector<CEdge*> ring;
        for (size_t i = 0; i < corners.size(); ++i)
            ring.push_back(Edge(corners[i], corners[(i + 1) % corners.size()]));
        return ring;
    }

private:
    // By bit pattern, so that not-a-number corners still order.
    using PointKey = std::tuple<uint64_t, uint64_t, uint64_t>;
    static PointKey Key(const CPoint3d& p)
    {
        uint64_t bits[3];
        std::memcpy(&bits[0], &p.m_x, 8);
        std::memcpy(&bits[1], &p.m_y, 8);
        std::memcpy(&bits[2], &p.m_z, 8);
        return {bits[0], bits[1], bits[2]};
    }
    CVertex* Vertex(const CPoint3d& p)
    {
        const PointKey key = Key(p);
        auto it = m_vertices.find(key);
        if (it != m_vertices.end())
            return it->second;
        auto* pVertex = new CVertex(p);
        m_vertices[key] = pVertex;
        return pVertex;
    }

    CComponent* m_pRoot;
    std::map<PointKey, CVertex*> m_vertices;
    std::map<std::pair<CVertex*, CVertex*>, CEdge*> m_edges;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > kMaxInput)
        return 0;
    Reader in(data, size);
    const uint8_t flags = in.Byte();
    const uint8_t mode = in.Byte() % 4;

    auto* pModel = new CKorvantaModel;
    CKorvantaModel::SetActiveModel(pModel);
    {
        CUndoSuspend noUndo(true);
        CComponent* pRoot = pModel->GetRootComponent();
        const CPlane cut(in.Small(), in.Small(), in.Small(), in.Small() * 4);
        Qon::korvanta::Polytope polytope;
        for (int i = in.Byte() % 5; i > 0; --i)
            polytope.AddPlane(in.Small(), in.Small(), in.Small(), in.Small() * 4);
        Builder builder(pRoot);
        std::vector<CFace*> faces;
        while (in.More() && static_cast<int>(faces.size()) < kMaxFaces)
        {
            const uint8_t shape = in.Byte();
            const int nLoops = 1 + (shape & 7) % kMaxLoops;
            CFace* pFace = nullptr;
            for (int loop = 0; loop < nLoops; ++loop)
            {
                const int n = 3 + in.Byte() % (kMaxCorners - 2);
                std::vector<CPoint3d> corners;
                for (int i = 0; i < n; ++i)
                    corners.push_back(in.Point(mode));
                std::vector<CEdge*> ring = builder.Ring(corners);
                if (ring.empty())
                    continue;
                if (pFace == nullptr)
                {
                    CPlane plane;
                    if (!plane.SetFromPolygon(corners.data(), n))
                        plane = CPlane(corners[0], corners[1], corners[2]);
                    pFace = new CFace(static_cast<int>(ring.size()), ring.data(), plane);
                    pRoot->AddElement(pFace);
                    faces.push_back(pFace);
                }
                else
                {
                    pFace->AddLoop(new CLoop(static_cast<int>(ring.size()), ring.data(),
                                             tavrel::geometry::CVector3d(pFace->GetNormal())));
                }
                // Smooth edges from the shape byte's high bits.
                for (size_t i = 0; i < ring.size(); ++i)
                    if ((shape >> (3 + i % 5)) & 1)
                        ring[i]->SetSmooth(true);
            }
        }

        CVertexNormalCalculator* pNormals = pRoot->GetVertexNormals();
        pNormals->SetNoCache((flags & 1) != 0);
        pNormals->Calculate(pRoot);

        for (CFace* pFace : faces)
        {
            {
                CountingTesselator plain(pFace);
                plain.Tesselate(nullptr, true, (flags & 2) != 0);
            }
            korvanta::graphics::Primitive record;
            korvanta::graphics::Tesselator().Tesselate(pFace, &record);
            korvanta::graphics::Primitive clipped;
            korvanta::graphics::ClipFace(polytope, pFace, &clipped);

            CFaceClipper polygon(pFace, nullptr, (flags & 4) != 0);
            CFaceSegmentList slice;
            slice.SlicePolygon(polygon, cut);
            CPoint3d a, b;
            for (int i = 0; i < slice.GetSegmentCount(); ++i)
                slice.GetSegment(i, a, b);
            polygon.ContainsPoint(pFace->GetFirstPoint());
            bool bCut = false;
            if (polygon.ClipToPlane(cut, &bCut))
                polygon.ContainsPoint(CPoint3d(1, 1, 0));
        }
        pNormals->Clear();
        pNormals->Calculate(pRoot);

        korvanta::graphics::BuildContext context;
        context.rendering_options_ = pModel->GetRenderingOptions();
        {
            korvanta::graphics::FaceBuilder faceBuilder(&context, pRoot);
            for (CFace* pFace : faces)
                faceBuilder.AddFace(pFace);
            if (faceBuilder.GetFaceCount() > 0)
            {
                Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = faceBuilder.Build();
                // The clusters' cell size comes from the visible model, which may be far smaller
                // than the component whose slabs it cuts.
                tavrel::geometry::CBoundingBox3d visible = CComponent::GetVisibleBounds(
                    pRoot, tavrel::geometry::CTransformation(), *pModel->GetRenderingOptions());
                if ((flags & 8) != 0)
                {
                    visible.SetEmpty();
                    visible.Add(CPoint3d(0, 0, 0));
                    visible.Add(CPoint3d(in.Small() * 1e-3, in.Small() * 1e-3, 0));
                }
                for (int i = 0; i < graph->getChildCount(); ++i)
                {
                    auto* group = static_cast<Qon::korvanta::FaceGroup*>(graph->getChild(i));
                    korvanta::graphics::FaceBuilder::BuildBulkGeometry(group);
                    korvanta::graphics::FaceBuilder::BuildClusteredGeometry(group, pRoot->GetBounds(),
                                                                            visible);
                }
            }
        }

        auto* pSection = new CSectionPlane(cut);
        pRoot->AddElement(pSection);
        pSection->Activate();
        korvanta::graphics::SectionCutBuilder cutter(&context);
        cutter.Build(pSection);
    }
    CKorvantaModel::SetActiveModel(nullptr);
    delete pModel;
    return 0;
}
