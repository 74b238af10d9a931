/*
 * Works out soft normals for the corners where faces meet in smooth edges. Calculate goes through
 * the faces that have such an edge, BuildFan collects the corners around a vertex between hard
 * edges, and AverageFan turns their normals into one shared table entry. The result is found
 * through the normal index on the edge use: 0 is not set, -1 stands for the face's own normal, and
 * k above 0 means entry k - 1. Table and indices belong together, so Calculate resets both before
 * it fills them.
 */
#include "model/algorithms/vertexnormalcalculator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

// A static object, so that GetNormal can answer a bad index by reference.
const CUnitVector3d& ZeroDirection()
{
    static const CUnitVector3d zero(0.0, 0.0, 0.0);
    return zero;
}

// A fan ends at an edge that is a border, is shared by more than two faces, or is not smooth.
bool IsHardEdge(const CEdgeUse* pUse)
{
    if (pUse == nullptr || pUse->GetEdge() == nullptr)
        return true;
    const CEdgeUse* pPartner = pUse->GetPartner();
    // Only an edge with exactly two uses has partners that point at each other. With three uses
    // linked A to B to C and back to A, B is A's partner but B's partner is C, so the edge counts
    // as hard.
    if (pPartner == nullptr || pPartner == pUse || pPartner->GetPartner() != pUse)
        return true;
    return !pUse->GetEdge()->IsSmooth();
}

bool HasSmoothEdge(const CFace* pFace)
{
    for (int i = 0; i < pFace->CountLoops(); ++i)
    {
        CLoop* pLoop = pFace->GetLoop(i);
        CEdgeUse* pUse = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
        // The uses form a ring without an end of its own, so the edge count ends the walk.
        for (int k = pLoop != nullptr ? pLoop->CountEdges() : 0; k > 0 && pUse != nullptr; --k)
        {
            if (pUse->GetEdge() != nullptr && pUse->GetEdge()->IsSmooth())
                return true;
            pUse = pUse->GetNext();
        }
    }
    return false;
}

CVector3d UseVector(const CEdgeUse* pUse)
{
    const CVertex* pStart = pUse != nullptr ? pUse->GetStart() : nullptr;
    const CVertex* pEnd = pUse != nullptr ? pUse->GetEnd() : nullptr;
    if (pStart == nullptr || pEnd == nullptr)
        return CVector3d(0.0, 0.0, 0.0);
    return pEnd->GetPosition() - pStart->GetPosition();
}

CUnitVector3d TransformedNormal(const CFace* pFace, const CTransformation& t)
{
    CUnitVector3d n = pFace->GetNormal();
    t.Transform(n);
    return n;
}

} // namespace

// ---- fan corners

CVector3d CFanCorner::GetEdgeVector() const
{
    return UseVector(m_pEdgeUse);
}

// Steps to the corner of the neighbouring face at the same vertex. A corner is the use that starts
// at the vertex, so its face has two edges there: that use and the one before it. A corner without
// an edge use means there is no neighbour to step to, and callers test for it before going on.
CFanCorner CFanCorner::Next(int direction) const
{
    CVertex* pVertex = m_pEdgeUse->GetStart();
    // A forward corner crosses its previous edge for direction 1 and its own edge for direction 0.
    // A corner turned against the fan swaps the two, so that the walk keeps going round the vertex
    // the same way.
    const bool bAcrossPrevious = m_bForward == (direction != 0);
    CEdgeUse* pAcross = bAcrossPrevious ? m_pEdgeUse->GetPrevious() : m_pEdgeUse;
    CEdgeUse* pNext = pAcross != nullptr ? pAcross->GetPartner() : nullptr;
    if (pNext == nullptr || pNext->GetFace() == nullptr)
        return CFanCorner(nullptr, m_bForward);
    // The neighbour's use that starts at the vertex: the partner itself when the two faces agree in
    // orientation, else the use after it.
    const bool bAgrees = pNext->GetStart() == pVertex;
    // Between two faces of like orientation, the partner of the previous edge starts at the vertex
    // and is taken as it is. The partner of the own edge ends there, so the use after it is the
    // neighbour's corner.
    if (!bAgrees)
    {
        pNext = pNext->GetNext();
        if (pNext == nullptr || pNext->GetFace() == nullptr)
            return CFanCorner(nullptr, m_bForward);
        if (pNext->GetStart() != pVertex)
            AfxAssertFailedLine(__FILE__, __LINE__, "pNext->GetStart() == pVertex");
    }
    // Across the previous edge an agreeing neighbour keeps the flag; across the own edge it is the
    // other way round.
    return CFanCorner(pNext, bAcrossPrevious == bAgrees ? m_bForward : !m_bForward);
}

CPlane CFanCorner::GetPlane(const CTransformation& t) const
{
    CPlane plane = m_pEdgeUse->GetFace()->GetPlane();
    t.Transform(plane);
    return plane;
}

// Normals of faces turned against the fan's first corner are reversed, so that all normals of a
// fan point to one side and do not cancel out in the average.
CUnitVector3d CFanCorner::GetNormal(const CTransformation& t) const
{
    CUnitVector3d n = TransformedNormal(m_pEdgeUse->GetFace(), t);
    if (!m_bForward)
        n.Reverse();
    return n;
}

double CFanCorner::GetAngle(const CTransformation& t) const
{
    CVector3d a = GetEdgeVector();
    // The previous use runs into the vertex, so it is negated to make both vectors point away from
    // it. For a square's corner at the origin, with the previous use coming from (0, 1, 0), its
    // vector (0, -1, 0) becomes (0, 1, 0), which makes a right angle with (1, 0, 0).
    CVector3d b = -UseVector(m_pEdgeUse->GetPrevious());
    t.Transform(a);
    t.Transform(b);
    // Measured about the face's own normal, so a neighbour turned against the fan still weighs with
    // its inner angle.
    const CUnitVector3d n = TransformedNormal(m_pEdgeUse->GetFace(), t);
    const double angle = AngleAboutAxis(CVector3d(n), a, b);
    // A corner at a point that is not a number, or past the range of doubles, has no angle: it weighs
    // nothing, where its not-a-number would leave the whole fan without a normal.
    if (std::isnan(angle))
        return 0.0;
    if (!(angle >= 0.0))
        AfxAssertFailedLine(__FILE__, __LINE__, "angle >= 0.0");
    return angle;
}

// Each corner is given its index once per calculation; a second fan reaching the same corner would
// trip the assertion.
void CFanCorner::SetVertexNormalIndex(int index) const
{
    if (m_pEdgeUse->GetNormalIndex() != 0)
        AfxAssertFailedLine(__FILE__, __LINE__, "m_pEdgeUse->GetVertexNormalIndex() == 0");
    m_pEdgeUse->SetNormalIndex(index);
}

// ---- the calculator

CVertexNormalCalculator::CVertexNormalCalculator() : m_bValid(false), m_bNoCache(false) {}

void CVertexNormalCalculator::Calculate(CComponent* pComponent)
{
    // Later calls return here until Clear is called, so a change of the geometry needs Clear
    // before it shows. With m_bNoCache set the flag stays false and every call calculates anew.
    if (m_bValid)
        return;
    m_normals.clear();
    if (pComponent != nullptr && pComponent->ResetVertexNormals())
    {
        const CTransformation identity;
        for (CDrawingElement* pElement : pComponent->GetElements())
        {
            auto* pFace = dynamic_cast<CFace*>(pElement);
            if (pFace != nullptr && HasSmoothEdge(pFace))
                ProcessFace(pFace, identity);
        }
    }
    if (!m_bNoCache)
        m_bValid = true;
}

void CVertexNormalCalculator::ProcessFace(CFace* pFace, const CTransformation& t)
{
    for (int i = 0; i < pFace->CountLoops(); ++i)
    {
        CLoop* pLoop = pFace->GetLoop(i);
        CEdgeUse* pUse = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
        for (int k = pLoop != nullptr ? pLoop->CountEdges() : 0; k > 0 && pUse != nullptr; --k)
        {
            // Corners already reached by a fan from another face have a nonzero index and are left
            // alone.
            if (pUse->GetNormalIndex() == 0)
                BuildFan(pUse, t);
            pUse = pUse->GetNext();
        }
    }
}

// Collects the corners around the start of the edge use and passes them on with a mode. Mode 0 is
// a closed fan, or one that used up its steps in the first direction; 2 is an open fan with a hard
// edge at both ends; 1 is an open fan whose steps ran out on the second side. Both directions draw
// on the same budget of steps, which ends the walk on topology that never comes back to its start.
void CVertexNormalCalculator::BuildFan(CEdgeUse* pStart, const CTransformation& t)
{
    const CFanCorner start(pStart, true);
    std::vector<CFanCorner> fan{start};
    int steps = kMaxFanSteps;
    int hard = 0;

    // Direction 1 first: coming back to the start closes the fan.
    CFanCorner corner = start;
    bool bStopped = false;
    while (steps > 0)
    {
        // This must choose the same edge that Next is about to cross, or the wrong edge would be
        // tested for hardness.
        CEdgeUse* pCrossed = corner.m_bForward ? corner.m_pEdgeUse->GetPrevious() : corner.m_pEdgeUse;
        if (IsHardEdge(pCrossed))
        {
            hard = 1;
            bStopped = true;
            break;
        }
        --steps;
        corner = corner.Next(1);
        if (corner.m_pEdgeUse == nullptr)
        {
            hard = 1;
            bStopped = true;
            break;
        }
        if (corner == start)
        {
            AverageFan(fan, 0, t);
            return;
        }
        fan.push_back(corner);
    }
    if (!bStopped)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "hard == 1");
        hard = 0;
    }

    // Then direction 0 from the start, for an open fan.
    std::reverse(fan.begin(), fan.end());
    // With the list turned round, corners found on the other side can simply be appended. Start,
    // c1, c2 becomes c2, c1, start; adding d1 and turning it back gives d1, start, c1, c2, the
    // order around the vertex.
    if (steps > 0)
    {
        corner = start;
        for (;;)
        {
            if (steps == 0)
            {
                AfxAssertFailedLine(__FILE__, __LINE__, "0");
                break;
            }
            CEdgeUse* pCrossed = corner.m_bForward ? corner.m_pEdgeUse : corner.m_pEdgeUse->GetPrevious();
            if (IsHardEdge(pCrossed))
            {
                ++hard;
                break;
            }
            --steps;
            corner = corner.Next(0);
            if (corner.m_pEdgeUse == nullptr)
            {
                ++hard;
                break;
            }
            if (corner == start)
                AfxAssertFailedLine(__FILE__, __LINE__, "0");
            fan.push_back(corner);
        }
    }
    std::reverse(fan.begin(), fan.end());
    AverageFan(fan, hard, t);
}

void CVertexNormalCalculator::AverageFan(const std::vector<CFanCorner>& fan, int mode,
                                         const CTransformation& t)
{
    const size_t m = fan.size();
    // A cone apex is assumed only for a closed fan of six or more triangles with equal angles at
    // the vertex; the loop clears the flag at the first corner that does not fit.
    bool bCone = mode == 0 && m >= 6;
    double first = 0.0;
    double total = 0.0;
    CVector3d sum(0.0, 0.0, 0.0);
    std::vector<CUnitVector3d> normals;
    normals.reserve(m);
    for (size_t i = 0; i < m; ++i)
    {
        const CFanCorner& corner = fan[i];
        normals.push_back(corner.GetNormal(t));
        double weight = corner.GetAngle(t);
        if (corner.m_pEdgeUse->GetFace()->CountEdges() != 3)
            bCone = false;
        if (i == 0)
        {
            if (bCone)
                first = weight;
        }
        else if (!(std::fabs(first - weight) < g_lengthTolerance))
        {
            bCone = false;
        }
        if (mode == 1 && (i == 0 || i + 1 == m))
            weight *= 0.5;
        // A corner without weight adds nothing, also where its face's normal is not a number.
        if (!(weight > 0.0))
            continue;
        // Weighting by angle keeps the result from depending on how a face is divided. Corners of
        // 90 and 45 degrees count two thirds and one third.
        total += weight;
        sum = sum + CVector3d(normals.back()) * weight;
    }
    // The negated test also catches a total that is not a number. Returning here leaves the
    // indices at 0, which reads as the face normal; the same goes for normals that cancel out
    // below.
    if (!(total > 0.0))
        return;
    const CUnitVector3d average(sum * (1.0 / total));
    if (!average.IsNonZero())
        return;
    // The apex of a cone or pyramid: its faces differ too much from any average to share one.
    if (bCone)
        for (const CUnitVector3d& n : normals)
            if (n.AngleBetween(average) < std::numbers::pi / 8.0)
            {
                // One normal within 22.5 degrees of the average is enough to share it after all.
                // Six triangles each tilted 40 degrees from the average stay a cone and keep their
                // own normals; tilted 10 degrees they share one.
                bCone = false;
                break;
            }
    int entry = 0;
    for (const CFanCorner& corner : fan)
    {
        CFace* pFace = corner.m_pEdgeUse->GetFace();
        const CUnitVector3d f = pFace->GetNormal();
        int index = -1;
        // Both signs are compared because the face may be turned against the fan. A face already
        // lying along the average needs no entry, so a flat fan adds nothing to the table.
        if (!average.IsEqual(f, 1e-6) && !average.IsEqual(-f, 1e-6))
        {
            pFace->SetSmoothShading(true);
            if (!bCone)
            {
                // The entry is made for the first corner that needs it and shared by the rest.
                // AddNormal answers at least 1, so 0 can stand for none yet.
                if (entry == 0)
                    entry = AddNormal(average);
                index = entry;
            }
        }
        corner.SetVertexNormalIndex(index);
    }
}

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
        // A stale index (the table was cleared without a new calculation): the face normal.
        KV_ASSERT(0);
        return faceNormal;
    }
    CUnitVector3d soft = m_normals[static_cast<size_t>(k - 1)];
    if (!soft.IsNonZero())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "soft.IsValid()");
        return soft;
    }
    // The entry points to the side of the corner its fan started from. For a stored (0, 0, 1) and
    // a face normal (0, 0, -1) the product is -1, and the copy is turned to the face's side; the
    // table stays as it is.
    if (soft.Dot(CVector3d(faceNormal.m_x, faceNormal.m_y, faceNormal.m_z)) < 0.0)
        soft.Reverse();
    return soft;
}

// The index counts from 0, unlike the indices on edge uses, which count from 1.
const CUnitVector3d& CVertexNormalCalculator::GetNormal(int index) const
{
    if (index < 0 || index >= CountNormals())
    {
        KV_ASSERT(0);
        return ZeroDirection();
    }
    return m_normals[static_cast<size_t>(index)];
}

// The size after the insertion is the new entry's position counted from 1, the form stored on edge
// uses.
int CVertexNormalCalculator::AddNormal(const CUnitVector3d& normal)
{
    m_normals.push_back(normal);
    return CountNormals();
}

// Indices on the edge uses are not touched, so they refer to an empty table until the next
// Calculate.
void CVertexNormalCalculator::Clear()
{
    m_normals.clear();
    m_bValid = false;
}
