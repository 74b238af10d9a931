#include "model/algorithms/facetesselator.h"

#include <cmath>
#include <memory>
#include <vector>

#include "viewapi/isketchview.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/components/opening.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

CFaceTesselator* Self(void* pData)
{
    return static_cast<CFaceTesselator*>(pData);
}

void ForwardBegin(GLenum type, void* pData)
{
    if (pData != nullptr)
        Self(pData)->Begin(type);
}

void ForwardVertex(void* pVertex, void* pData)
{
    if (pData == nullptr)
        return;
    const auto* pRecord = static_cast<const double*>(pVertex);
    if (Self(pData)->HasNormals())
        Self(pData)->Normal(pRecord + 3);
    Self(pData)->Vertex(pRecord);
}

void ForwardEnd(void* pData)
{
    if (pData != nullptr)
        Self(pData)->End();
}

void ForwardEdgeFlag(GLboolean flag, void* pData)
{
    if (pData != nullptr)
        Self(pData)->EdgeFlag(flag);
}

void ForwardError(GLenum error, void* pData)
{
    if (pData != nullptr)
        Self(pData)->Error(error);
}

void ForwardCombine(GLdouble position[3], void* records[4], GLfloat weights[4], void** ppOut, void* pData)
{
    if (pData != nullptr)
        Self(pData)->Combine(position, records, weights, ppOut);
}

template <typename F> _GLUfuncptr Callback(F function)
{
    return reinterpret_cast<_GLUfuncptr>(function);
}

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

void CFaceTesselator::Begin(GLenum) {}

void CFaceTesselator::EdgeFlag(GLboolean) {}

void CFaceTesselator::Vertex(const double*) {}

void CFaceTesselator::End() {}

void CFaceTesselator::Error(GLenum) {}

void CFaceTesselator::Normal(const double*) {}

void CFaceTesselator::Combine(const GLdouble position[3], void* records[4], const GLfloat weights[4],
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

void CFaceTesselator::SetCallbacks(GLUtesselator* pTess)
{
    gluTessCallback(pTess, GLU_TESS_BEGIN_DATA, Callback(ForwardBegin));
    gluTessCallback(pTess, GLU_TESS_VERTEX_DATA, Callback(ForwardVertex));
    gluTessCallback(pTess, GLU_TESS_END_DATA, Callback(ForwardEnd));
    gluTessCallback(pTess, GLU_TESS_EDGE_FLAG_DATA, Callback(ForwardEdgeFlag));
    gluTessCallback(pTess, GLU_TESS_ERROR_DATA, Callback(ForwardError));
    gluTessCallback(pTess, GLU_TESS_COMBINE_DATA, Callback(ForwardCombine));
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
        Error(GLU_TESS_COORD_TOO_LARGE);
        return;
    }
    GLUtesselator* pTess = gluNewTess();
    if (pTess == nullptr)
        return;
    const CUnitVector3d normal = m_pFace->GetNormal();
    // Without a usable normal GLU finds one from the corners.
    if (std::isfinite(normal.m_x) && std::isfinite(normal.m_y) && std::isfinite(normal.m_z))
        gluTessNormal(pTess, normal.m_x, normal.m_y, normal.m_z);
    SetCallbacks(pTess);
    gluTessProperty(pTess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
    gluTessBeginPolygon(pTess, this);
    double* pRecord = m_pVertexData;
    const int size = RecordSize();
    for (int i = 0; i < m_nLoops; ++i)
    {
        gluTessBeginContour(pTess);
        for (int k = 0; k < m_pLoopCounts[i]; ++k, pRecord += size)
            gluTessVertex(pTess, pRecord, pRecord);
        gluTessEndContour(pTess);
    }
    // The enumeration lives until the polygon ends: GLU keeps the openings' corner addresses.
    if (openings != nullptr)
    {
        openings->Reset();
        while (openings->Next(pOpening))
            if (pOpening != nullptr)
                pOpening->AddContour(pTess, bNormals);
    }
    gluTessEndPolygon(pTess);
    gluDeleteTess(pTess);
}
