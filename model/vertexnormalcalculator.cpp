/*
 * Chooses the normal for a face corner: the face's own, or a smoothed one from a shared table that
 * the edge use's index selects. AddNormal hands out the 1-based indices that AccumulateNormal
 * later resolves, while GetNormal counts from 0.
 */
#include "model/vertexnormalcalculator.h"

#include "macwin/cexception.h"
#include "model/edgeuse.h"
#include "model/face.h"

using namespace tavrel::geometry;

namespace
{

const CUnitVector3d& ZeroDirection()
{
    static const CUnitVector3d zero(0.0, 0.0, 0.0);
    return zero;
}

} // namespace

CVertexNormalCalculator::CVertexNormalCalculator() : m_bValid(false), m_bNoCache(false) {}

CUnitVector3d CVertexNormalCalculator::ComputeNormal(const CEdgeUse* pEdgeUse) const
{
    CFace* pFace = pEdgeUse != nullptr ? pEdgeUse->GetFace() : nullptr;
    if (pFace == nullptr)
        return ZeroDirection();
    return AccumulateNormal(pEdgeUse, pFace->GetNormal());
}

CUnitVector3d CVertexNormalCalculator::AccumulateNormal(const CEdgeUse* pEdgeUse,
                                                        const CUnitVector3d& faceNormal) const
{
    const int k = pEdgeUse != nullptr ? pEdgeUse->GetNormalIndex() : 0;
    if (k <= 0)
        return faceNormal;
    if (k > CountNormals())
    {
        // An index left over from before Clear ends here, because the table is then shorter than
        // the index.
        KV_ASSERT(0);
        return faceNormal;
    }
    CUnitVector3d soft = m_normals[static_cast<size_t>(k - 1)];
    if (!soft.IsNonZero())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "soft.IsValid()");
        return soft;
    }
    // Only the local copy is turned, as other corners may share the entry. For face normal (0, 0,
    // 1), an entry (0, 0.6, -0.8) has dot product -0.8 and comes back as (0, -0.6, 0.8).
    if (soft.Dot(CVector3d(faceNormal.m_x, faceNormal.m_y, faceNormal.m_z)) < 0.0)
        soft.Reverse();
    return soft;
}

const CUnitVector3d& CVertexNormalCalculator::GetNormal(int index) const
{
    if (index < 0 || index >= CountNormals())
    {
        KV_ASSERT(0);
        return ZeroDirection();
    }
    return m_normals[static_cast<size_t>(index)];
}

// Growing the vector can move its entries, so references from GetNormal do not outlast this call.
int CVertexNormalCalculator::AddNormal(const CUnitVector3d& normal)
{
    m_normals.push_back(normal);
    return CountNormals();
}

void CVertexNormalCalculator::Clear()
{
    m_normals.clear();
    m_bValid = false;
}
