// Turning the faces of a connected sheet to agree with one face: two consistently oriented faces run
// along their shared edge in opposite directions.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/vector3d.h"
#include "model/entity/entityset.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"

using namespace tavrel::geometry;

// One step of a walk that the caller drives through the queue. Faces whose search mark is not 0
// count as done, so the marks must be 0 before the first step. This face keeps its direction and
// its neighbours follow it.
void CFace::OrientNeighbours(std::vector<CFace*>& queue)
{
    SetSearchMark(1);
    CEnumEdgeUseFace uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        if (pUse->GetEdge() == nullptr || pUse->GetEdge()->CountEdgeUses() < 2)
            continue;
        CEnumEdgeUsePartners partners(pUse);
        CEdgeUse* pPartner = nullptr;
        while (partners.Next(pPartner))
        {
            CFace* pFace = pPartner->GetFace();
            if (pFace == nullptr || pFace == this || pFace->GetSearchMark() != 0)
                continue;
            // Equal flags mean that both faces run along the edge in the same direction. The turn
            // comes before queueing, so the neighbour's own step compares against its final
            // direction.
            if (pPartner->IsReversed() == pUse->IsReversed())
                pFace->Reverse();
            pFace->SetSearchMark(1);
            queue.push_back(pFace);
        }
    }
}

void CFace::OrientConnectedFaces()
{
    CEntitySet visited;
    OrientConnectedFaces(visited);
}

// Walks depth first from this face, which is never turned. Faces already in the caller's set are
// neither turned nor walked through, and those reached are added to it.
void CFace::OrientConnectedFaces(CEntitySet& visited)
{
    CVector3d seedNormal(GetNormal());
    visited.Add(this);
    std::vector<CFace*> stack{this};
    while (!stack.empty())
    {
        CFace* pFace = stack.back();
        stack.pop_back();
        CEntitySet nearFaces;
        CEntitySet farFaces;
        CEnumEdgeUseFace uses(pFace);
        CEdgeUse* pUse = nullptr;
        while (uses.Next(pUse))
        {
            CEdge* pEdge = pUse->GetEdge();
            if (pEdge == nullptr)
                continue;
            int count = pEdge->CountEdgeUses();
            if (count < 2)
                continue;
            // Where more than two faces meet, the one most nearly parallel to the seed comes first.
            CFace* pPreferred = nullptr;
            if (count > 2)
            {
                // Larger than pi, the most acos can give, so the first candidate with a valid
                // angle is taken.
                double bestAngle = 6.283185307179586;
                CEnumEdgeUsePartners partners(pUse);
                CEdgeUse* pPartner = nullptr;
                while (partners.Next(pPartner))
                {
                    CFace* pCandidate = pPartner->GetFace();
                    if (pCandidate == nullptr || pCandidate == this)
                        continue;
                    CVector3d normal(pCandidate->GetNormal());
                    // Only the tilt matters here, not the side a face shows: a dot product of -0.9
                    // becomes 0.9, an angle of about 26 degrees.
                    if (normal.Dot(seedNormal) < 0.0)
                        normal = normal * -1.0;
                    // Rounding can push the product of two unit vectors just past 1, where acos
                    // gives no number.
                    double angle = std::acos(std::clamp(normal.Dot(seedNormal), -1.0, 1.0));
                    if (angle < bestAngle)
                    {
                        bestAngle = angle;
                        pPreferred = pCandidate;
                    }
                }
            }
            CEnumEdgeUsePartners partners(pUse);
            CEdgeUse* pPartner = nullptr;
            while (partners.Next(pPartner))
            {
                CFace* pOther = pPartner->GetFace();
                if (pOther == nullptr || pOther == pFace || visited.Contains(pOther))
                    continue;
                // Marked when found, not when popped, so a face reached over a second edge is
                // neither stacked nor turned again.
                visited.Add(pOther);
                // With just two uses on the edge there is no preferred face, and the neighbour
                // counts as near.
                if (pPreferred == nullptr || pOther == pPreferred)
                    nearFaces.Add(pOther);
                else
                    farFaces.Add(pOther);
                if (pPartner->IsReversed() == pUse->IsReversed())
                    pOther->Reverse();
            }
        }
        // The stack gives back the last face pushed first, so the near faces go on after the far
        // ones and pass on their direction before them.
        for (const CEntitySet* pSet : {&farFaces, &nearFaces})
            for (CEntity* pEntity : *pSet)
                stack.push_back(static_cast<CFace*>(pEntity));
    }
}
