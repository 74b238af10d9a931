// CVertexNormalCalculator: a component's table of smoothed vertex normals. Every edge use keeps an
// index into it for the corner at its start vertex: 0 undecided, -1 the face's own normal, k the
// table's entry k - 1.
#pragma once

#include <vector>

#include "common/geometry/unitvector3d.h"

class CEdgeUse;

class CVertexNormalCalculator
{
public:
    CVertexNormalCalculator();

    // The unit normal for the corner of the edge use, on the side of its face's own normal.
    tavrel::geometry::CUnitVector3d ComputeNormal(const CEdgeUse* pEdgeUse) const;
    // The same with the face normal given by the caller.
    tavrel::geometry::CUnitVector3d AccumulateNormal(const CEdgeUse* pEdgeUse,
                                                     const tavrel::geometry::CUnitVector3d& faceNormal) const;
    // Entry index (0-based) of the table; outside the table a zero direction.
    const tavrel::geometry::CUnitVector3d& GetNormal(int index) const;
    // A new entry; answers its edge-use index (the new size).
    int AddNormal(const tavrel::geometry::CUnitVector3d& normal);
    int CountNormals() const { return static_cast<int>(m_normals.size()); }
    // Empties the table; the component's geometry must be computed again.
    void Clear();

    bool IsValid() const { return m_bValid; }
    void SetNoCache(bool bNoCache) { m_bNoCache = bNoCache; }
    bool IsNoCache() const { return m_bNoCache; }

private:
    std::vector<tavrel::geometry::CUnitVector3d> m_normals;
    bool m_bValid;
    bool m_bNoCache;
};
