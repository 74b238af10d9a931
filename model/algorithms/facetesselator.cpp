#include "model/algorithms/facetesselator.h"

#include <cmath>
#include <memory>
#include <vector>

#include "model/components/opening.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

// The thread's tessellator between faces: making and freeing one was a tenth of the instructions of
// meshing a face of a dozen corners, and a model's meshes ask for one a face. Each tessellation sets
// the normal, the winding rule and the callbacks again, so nothing of the face before carries over.
thread_local std::unique_ptr<platform::glu::Tessellator> t_pSpareTessellator;

// Takes the spare (or makes a tessellator) for one polygon and gives it back when the polygon ended
// cleanly. A tessellation that calls back into another one finds no spare and makes its own. A
// polygon left open by an exception, or one GLU reported an error in, takes its tessellator with it:
// GLU would report the open polygon to the next face's sink.
class CBorrowedTessellator
{
public:
    CBorrowedTessellator() : m_pTess(std::move(t_pSpareTessellator))
    {
        if (m_pTess == nullptr)
            m_pTess = std::make_unique<platform::glu::Tessellator>();
    }
    ~CBorrowedTessellator()
    {
        if (m_bEnded && *m_pTess && t_pSpareTessellator == nullptr)
            t_pSpareTessellator = std::move(m_pTess);
    }
    CBorrowedTessellator(const CBorrowedTessellator&) = delete;
    CBorrowedTessellator& operator=(const CBorrowedTessellator&) = delete;

    platform::glu::Tessellator& Get() { return *m_pTess; }
    void Ended(bool bClean) { m_bEnded = bClean; }

private:
    std::unique_ptr<platform::glu::Tessellator> m_pTess;
    bool m_bEnded = false;
};

} // namespace

bool HasFiniteCoordinates(const double* pRecords, size_t count, size_t stride)
{
    for (size_t i = 0; i < count; ++i, pRecords += stride)
        if (!std::isfinite(pRecords[0]) || !std::isfinite(pRecords[1]) || !std::isfinite(pRecords[2]))
            return false;
    return true;
}

CFaceTesselator::CFaceTesselator(CFace* pFace)
    : m_pFace(pFace), m_nLoops(0), m_loopCounts{0, 0, 0, 0}, m_pLoopCounts(nullptr), m_pVertexData(nullptr),
      m_bNormals(false)
{
}

CFaceTesselator::~CFaceTesselator()
{
    CFaceTesselator::EndTesselation();
}

void CFaceTesselator::begin(unsigned primitive)
{
    Begin(primitive);
}

void CFaceTesselator::vertex(void* pVertex)
{
    const auto* pRecord = static_cast<const double*>(pVertex);
    if (HasNormals())
        Normal(pRecord + 3);
    Vertex(pRecord);
}

void CFaceTesselator::end()
{
    End();
}

void CFaceTesselator::edgeFlag(bool boundary)
{
    EdgeFlag(boundary ? 1 : 0);
}

void CFaceTesselator::error(unsigned code)
{
    m_bGluError = true;
    Error(code);
}

void CFaceTesselator::combine(const double position[3], void* records[4], const float weights[4],
                              void** ppOut)
{
    Combine(position, records, weights, ppOut);
}

void CFaceTesselator::Begin(unsigned int) {}

void CFaceTesselator::EdgeFlag(unsigned char) {}

void CFaceTesselator::Vertex(const double*) {}

void CFaceTesselator::End() {}

void CFaceTesselator::Error(unsigned int) {}

void CFaceTesselator::Normal(const double*) {}

void CFaceTesselator::Combine(const double position[3], void* records[4], const float weights[4],
                              void** ppOut)
{
    const int size = RecordSize();
    auto* pRecord = new double[static_cast<size_t>(size)];
    m_combinedVertices.push_back(pRecord);
    pRecord[0] = position[0];
    pRecord[1] = position[1];
    pRecord[2] = position[2];
    if (m_bNormals)
    {
        double n[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 4 && records[k] != nullptr; ++k)
        {
            const auto* pNeighbour = static_cast<const double*>(records[k]);
            for (int i = 0; i < 3; ++i)
                n[i] += weights[k] * pNeighbour[3 + i];
        }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3; ++i)
            pRecord[3 + i] = length > 0.0 ? n[i] / length : 0.0;
    }
    *ppOut = pRecord;
}

void CFaceTesselator::EndTesselation()
{
    ReleaseVertices();
    m_pFace = nullptr;
}

void CFaceTesselator::ReleaseVertices()
{
    for (double* pRecord : m_combinedVertices)
        delete[] pRecord;
    m_combinedVertices.clear();
    delete[] m_pVertexData;
    m_pVertexData = nullptr;
    if (m_pLoopCounts != m_loopCounts)
        delete[] m_pLoopCounts;
    m_pLoopCounts = nullptr;
    m_nLoops = 0;
}

void CFaceTesselator::PrepareVertices(bool bNormals)
{
    // A second tessellation without EndTesselation would otherwise lose the first one's arrays.
    ReleaseVertices();
    m_pLoopCounts = m_loopCounts;
    m_bNormals = bNormals;
    m_nLoops = m_pFace != nullptr ? m_pFace->CountLoops() : 0;
    if (m_nLoops > 4)
        m_pLoopCounts = new int[static_cast<size_t>(m_nLoops)];
    size_t total = 0;
    for (int i = 0; i < m_nLoops; ++i)
    {
        CLoop* pLoop = m_pFace->GetLoop(i);
        m_pLoopCounts[i] = pLoop != nullptr ? pLoop->CountEdges() : 0;
        // A loop of a broken file that runs out of uses or meets an edge without its vertex is left out.
        CEdgeUse* pUse = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
        for (int k = 0; k < m_pLoopCounts[i]; ++k, pUse = pUse->GetNext())
            if (pUse == nullptr || pUse->GetStart() == nullptr)
            {
                m_pLoopCounts[i] = 0;
                break;
            }
        total += static_cast<size_t>(m_pLoopCounts[i]);
    }
    const size_t size = static_cast<size_t>(RecordSize());
    m_pVertexData = new double[total * size];
    double* pRecord = m_pVertexData;
    for (int i = 0; i < m_nLoops; ++i)
    {
        CLoop* pLoop = m_pFace->GetLoop(i);
        if (pLoop == nullptr || m_pLoopCounts[i] == 0)
            continue;
        CEdgeUse* pFirst = pLoop->GetFirstEdgeUse();
        CEdgeUse* pUse = pFirst;
        for (int k = 0; k < m_pLoopCounts[i]; ++k, pUse = pUse->GetNext())
        {
            const CPoint3d& p = pUse->GetStart()->GetPosition();
            pRecord[0] = p.m_x;
            pRecord[1] = p.m_y;
            pRecord[2] = p.m_z;
            if (bNormals)
            {
                const CUnitVector3d n = m_pFace->GetVertexNormal(pUse);
                pRecord[3] = n.m_x;
                pRecord[4] = n.m_y;
                pRecord[5] = n.m_z;
            }
            pRecord += size;
        }
    }
}

void CFaceTesselator::SetCallbacks(platform::glu::Tessellator&)
{
    m_callbacks = TessellationSink::kAll;
}

void CFaceTesselator::Tesselate(void* pContext, bool bIncludeOpenings, bool bNormals)
{
    if (m_pFace == nullptr)
        return;
    PrepareVertices(bNormals);
    size_t total = 0;
    for (int i = 0; i < m_nLoops; ++i)
        total += static_cast<size_t>(m_pLoopCounts[i]);
    // The openings are read first, so that a broken one is known before GLU sees anything.
    std::unique_ptr<CEnumOpeningLoopFace> openings;
    if (bIncludeOpenings)
        openings.reset(EnumOpeningLoops(m_pFace, static_cast<ISketchView*>(pContext)));
    bool bFinite = HasFiniteCoordinates(m_pVertexData, total, static_cast<size_t>(RecordSize()));
    COpeningLoop* pOpening = nullptr;
    std::vector<double> corners;
    while (bFinite && openings != nullptr && openings->Next(pOpening))
    {
        const int n =
            pOpening != nullptr && pOpening->GetLoop() != nullptr ? pOpening->GetLoop()->CountEdges() : 0;
        corners.assign(static_cast<size_t>(n) * 3, 0.0);
        pOpening->GetVertexData(corners.data(), false);
        bFinite = HasFiniteCoordinates(corners.data(), static_cast<size_t>(n), 3);
    }
    if (!bFinite)
    {
        Error(platform::glu::kErrorCoordinateTooLarge);
        return;
    }
    CBorrowedTessellator borrowed;
    platform::glu::Tessellator& tess = borrowed.Get();
    if (!tess)
        return;
    const CUnitVector3d normal = m_pFace->GetNormal();
    // Without a usable normal GLU finds one from the corners; a zero normal asks it to, also of a
    // tessellator the face before gave one.
    if (std::isfinite(normal.m_x) && std::isfinite(normal.m_y) && std::isfinite(normal.m_z))
        tess.setNormal(normal.m_x, normal.m_y, normal.m_z);
    else
        tess.setNormal(0.0, 0.0, 0.0);
    m_bGluError = false;
    SetCallbacks(tess);
    tess.setWindingRule(platform::glu::WindingRule::Positive);
    tess.beginPolygon(*this);
    double* pRecord = m_pVertexData;
    const int size = RecordSize();
    for (int i = 0; i < m_nLoops; ++i)
    {
        tess.beginContour();
        for (int k = 0; k < m_pLoopCounts[i]; ++k, pRecord += size)
            tess.vertex(pRecord, pRecord);
        tess.endContour();
    }
    // The enumeration lives until the polygon ends: GLU keeps the openings' corner addresses.
    if (openings != nullptr)
    {
        openings->Reset();
        while (openings->Next(pOpening))
            if (pOpening != nullptr)
                pOpening->AddContour(tess, bNormals);
    }
    tess.endPolygon();
    borrowed.Ended(!m_bGluError);
}
