// Nesting a new face among the coplanar faces around it: faces in this model do not overlap, so a
// face inside another is a hole of it, and faces inside the new face become its holes.
#include <algorithm>
#include <memory>

#include "geometry/tolerance.h"
#include "model/algorithms/faceclassifier.h"
#include "model/algorithms/facefinder.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"

using namespace tavrel::geometry;

namespace
{

bool HasUsableLoop(const CFace* pFace)
{
    CLoop* pOuter = pFace->GetOuterLoop();
    return pOuter != nullptr && pOuter->GetFirstEdgeUse() != nullptr;
}

// Only the list entry goes; the face lives on. A face that is not listed is no error, so callers
// may pass duplicates.
void RemoveFace(std::vector<CFace*>& faces, const CFace* pFace)
{
    std::erase(faces, pFace);
}

} // namespace

int CFaceFinder::NestNewFace(CFace* pFace, CComponent* pComponent)
{
    if (pComponent == nullptr)
        return 0;
    std::unique_ptr<IEntityIterator> pEntities(pComponent->CreateIterator());
    return NestNewFace(pFace, pEntities.get());
}

// Sorts the coplanar faces into those inside the new face and those containing it, turns the new
// face to match one of them, prunes both lists and then adds loops. The result counts the
// containing faces that got the hole, not the holes the new face received; null arguments or a
// face without a usable outer loop give 0.
int CFaceFinder::NestNewFace(CFace* pFace, IEntityIterator* pEntities)
{
    if (pFace == nullptr || pEntities == nullptr || !HasUsableLoop(pFace))
        return 0;
    pEntities->Reset();
    CFaceClassifier classifier(pFace);
    CFaceClassifier other;
    const CPlane plane = pFace->GetPlane();
    CBoundingBox3d box = pFace->GetBoundingBox();
    box.Expand(g_lengthToleranceSquared);

    std::vector<CFace*> inside;
    std::vector<CFace*> containing;
    CEntity* pEntity = nullptr;
    while (pEntities->Next(pEntity))
    {
        auto* pCandidate = dynamic_cast<CFace*>(pEntity);
        if (pCandidate == nullptr || pCandidate == pFace || !HasUsableLoop(pCandidate) ||
            !pCandidate->GetBoundingBox().Intersects(box) ||
            !pCandidate->GetPlane().IsEqual(plane, false, g_lengthTolerance) ||
            pFace->FindSharedEdge(pCandidate) != nullptr)
            continue;
        other.SetFace(pCandidate);
        // Answers are from the new face's side: FC_FACE_CONTAINS puts the candidate in inside,
        // FC_FACE_INSIDE in containing. A touching or overlapping answer is asked again with the
        // flag set, and then only the second answer counts.
        int r = classifier.ClassifyFace(other, false);
        if (r == FC_FACE_TOUCHING || r == FC_FACE_OVERLAPPING)
            r = classifier.ClassifyFace(other, true);
        if (r == FC_FACE_CONTAINS)
            inside.push_back(pCandidate);
        else if (r == FC_FACE_INSIDE)
            containing.push_back(pCandidate);
    }

    CFace* pReference =
        !containing.empty() ? containing.front() : (!inside.empty() ? inside.front() : nullptr);
    // Faces that are nested are kept facing the same way. With normals (0,0,1) and (0,0,-1) the
    // dot product is -1 and the new face is turned; the classifier was filled before that and
    // needs the update.
    if (pReference != nullptr && pFace->GetNormal().Dot(CVector3d(pReference->GetNormal())) < 0.0)
    {
        pFace->Reverse();
        classifier.Update();
    }

    // Pruning reads loop counts and filled holes, so it has to run before any loop is added below.
    PruneNestingCandidates(pFace, inside, containing);

    int loopsAdded = 0;
    for (CFace* pInner : inside)
    {
        pFace->AddLoop(pInner->GetOuterLoop());
        ++loopsAdded;
    }
    // The classifier still describes the new face without its holes, and it is asked again only
    // for containing faces.
    if (!inside.empty() && !containing.empty())
        classifier.Update();

    int facesNested = 0;
    for (CFace* pOuterFace : containing)
    {
        // Without holes nothing can stand between the outer face and the new one, so the loop is
        // added without a test.
        if (pOuterFace->CountLoops() < 2)
        {
            pOuterFace->AddLoop(pFace->GetOuterLoop());
            ++facesNested;
            continue;
        }
        // The holes are copied first because RemoveLoop below changes the list that GetLoop
        // indexes.
        std::vector<CLoop*> holes;
        for (int i = 0; i < pOuterFace->CountLoops(); ++i)
        {
            CLoop* pLoop = pOuterFace->GetLoop(i);
            if (pLoop != nullptr && !pLoop->IsOuter())
                holes.push_back(pLoop);
        }
        other.SetFace(pOuterFace);
        bool bSurrounded = false;
        for (CLoop* pHole : holes)
        {
            int r = classifier.ClassifyLoopOf(other, pHole, true);
            if (r == FC_LOOP_INSIDE)
            {
                if (pHole->FindCoplanarFace() == nullptr)
                {
                    // The loop is used again on the next line: the hole passes from the outer face
                    // to the new one. Both classifiers are updated before the next hole is
                    // classified.
                    pOuterFace->RemoveLoop(pHole, false);
                    pFace->AddLoop(pHole);
                    ++loopsAdded;
                    classifier.Update();
                }
                else
                {
                    pOuterFace->RemoveLoop(pHole, true);
                }
                other.Update();
            }
            else if (r == FC_LOOP_AROUND)
            {
                // The new face lies within this hole, outside the outer face's own area, so its
                // outline must not become another hole there.
                bSurrounded = true;
            }
        }
        if (!bSurrounded)
        {
            pOuterFace->AddLoop(pFace->GetOuterLoop());
            ++facesNested;
        }
    }
    if (loopsAdded > 1)
    {
        // Pieces split off here belong where the face belongs.
        std::vector<CFace*> pieces = pFace->RepairLoopsSharingEdges();
        auto* pOwner = dynamic_cast<CComponent*>(pFace->GetParent());
        for (CFace* pPiece : pieces)
            if (pOwner != nullptr && pPiece != nullptr)
                pOwner->AddEntity(pPiece);
    }
    return facesNested;
}

// Drops faces that have another listed face between them and the new one. If the new face contains
// A, and B fills a hole of A, B goes and only A's outline will become a hole.
void CFaceFinder::PruneNestingCandidates(CFace* pFace, std::vector<CFace*>& inside,
                                         std::vector<CFace*>& containing)
{
    if (inside.size() > 1)
    {
        // Faces filling a loop of an inside face sit in its hole.
        std::vector<CFace*> filled;
        for (CFace* pInner : inside)
            for (int i = 0; i < pInner->CountLoops(); ++i)
                if (CLoop* pLoop = pInner->GetLoop(i))
                    if (CFace* pFilling = pLoop->FindCoplanarFace();
                        pFilling != nullptr && pFilling != pInner)
                        filled.push_back(pFilling);
        // Removal waits until the scan is over, since the scan walks the same list.
        for (CFace* pFilling : filled)
            RemoveFace(inside, pFilling);
        if (inside.size() > 1)
        {
            std::vector<std::unique_ptr<CFaceClassifier>> classifiers;
            for (CFace* pInner : inside)
                classifiers.push_back(std::make_unique<CFaceClassifier>(pInner));
            // Marks keep the indexes of inside and classifiers in step until all pairs are
            // compared. For A around B around C, B is marked by A and C by A and B, so only A is
            // kept.
            std::vector<bool> marked(inside.size(), false);
            for (size_t a = 0; a < inside.size(); ++a)
            {
                for (size_t b = a + 1; b < inside.size(); ++b)
                {
                    int r = classifiers[a]->ClassifyFace(*classifiers[b], true);
                    if (r == FC_FACE_CONTAINS)
                        marked[b] = true;
                    else if (r == FC_FACE_INSIDE)
                        marked[a] = true;
                }
            }
            std::vector<CFace*> kept;
            for (size_t i = 0; i < inside.size(); ++i)
                if (!marked[i])
                    kept.push_back(inside[i]);
            inside.swap(kept);
        }
    }
    if (containing.size() > 1)
    {
        std::vector<CFace*> around;
        for (CFace* pOuterFace : containing)
            if (CLoop* pHole = pOuterFace->FindFilledHole(); pHole != nullptr && pHole->GetFace() != nullptr)
                around.push_back(pHole->GetFace());
        for (CFace* pAround : around)
            RemoveFace(containing, pAround);
    }
    if (!containing.empty())
    {
        CFaceClassifier newClassifier(pFace);
        // Runs only while inside has entries; with none left, a hole around the new face is still
        // found by the FC_LOOP_AROUND test in NestNewFace. After an erase the index stays, as the
        // next face has moved into its place.
        for (size_t i = 0; i < containing.size() && !inside.empty();)
        {
            CFace* pOuterFace = containing[i];
            if (pOuterFace->CountLoops() < 2)
            {
                ++i;
                continue;
            }
            CFaceClassifier outerClassifier(pOuterFace);
            if (outerClassifier.ClassifyFace(newClassifier, false) == FC_FACE_DISJOINT)
            {
                // The new face lies in one of this face's holes.
                containing.erase(containing.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            std::erase_if(inside, [&](CFace* pInner)
                          { return outerClassifier.ClassifyFace(pInner) == FC_FACE_DISJOINT; });
            ++i;
        }
    }
}
