// CVertexNormalCalculator: a component's table of smoothed vertex normals. Every edge use keeps an
// index into it for the corner at its start vertex: 0 undecided, -1 the face's own normal, k the
// table's entry k - 1. Calculate walks the fans of faces around every vertex on smooth edges and
// gives each fan one angle-weighted normal.
#pragma once

#include <vector>

#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"

class CComponent;
class CEdgeUse;
class CFace;

// One face's corner at a vertex while walking around it: the use that starts at the vertex, and
// whether that face's normal agrees with the fan's first face.
class CFanCorner
{
public:
    CFanCorner(CEdgeUse* pEdgeUse, bool bForward) : m_pEdgeUse(pEdgeUse), m_bForward(bForward) {}

    tavrel::geometry::CVector3d GetEdgeVector() const;
    // The corner of the neighbouring face across one of the two edges at the vertex (direction 1 or 0).
    CFanCorner Next(int direction) const;
    tavrel::geometry::CPlane GetPlane(const tavrel::geometry::CTransformation& t) const;
    tavrel::geometry::CUnitVector3d GetNormal(const tavrel::geometry::CTransformation& t) const;
    // The face's own angle at the corner, in [0, 2π).
    double GetAngle(const tavrel::geometry::CTransformation& t) const;
    void SetVertexNormalIndex(int index) const;
    bool operator==(const CFanCorner& other) const
    {
        return m_pEdgeUse == other.m_pEdgeUse && m_bForward == other.m_bForward;
    }

    CEdgeUse* m_pEdgeUse;
    bool m_bForward;
};

class CVertexNormalCalculator
{
public:
    // How many steps one vertex's walk may take: a broken ring never loops for ever.
    static constexpr int kMaxFanSteps = 1000;

    CVertexNormalCalculator();

    // Brings the table and every corner index of the component up to date.
    void Calculate(CComponent* pComponent);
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
    void ProcessFace(CFace* pFace, const tavrel::geometry::CTransformation& t);
    void BuildFan(CEdgeUse* pStart, const tavrel::geometry::CTransformation& t);
    // mode: how many hard edges end the fan (0 closed).
    void AverageFan(const std::vector<CFanCorner>& fan, int mode, const tavrel::geometry::CTransformation& t);

    std::vector<tavrel::geometry::CUnitVector3d> m_normals;
    bool m_bValid;
    bool m_bNoCache;
};
