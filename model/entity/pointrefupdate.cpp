// How a point reference follows the edits of what it names, and its validity check.
#include <vector>

#include "foundation/cexception.h"
#include "foundation/cptrarray.h"
#include "model/algorithms/faceclassifier.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/backreferencemanager.h"
#include "model/entity/entityset.h"
#include "model/entity/pointref.h"
#include "model/materials/modelimage.h"
#include "model/root/korvantamodel.h"
#include "model/topology/face.h"

using namespace tavrel::geometry;

namespace
{

// Event arguments arrive as untyped pointers, so the type tag decides whether the downcast is
// made; null and other types give null.
CFace* AsPointRefFace(CEntity* pEntity)
{
    return pEntity != nullptr && pEntity->GetEntityType() == KVR_Face ? static_cast<CFace*>(pEntity)
                                                                      : nullptr;
}

// A point on the border does not count as inside, so it gives no reason to move a reference to
// another face.
bool IsStrictlyInside(CFace* pFace, const CPoint3d& point)
{
    CFaceClassifier classifier(pFace);
    return classifier.ClassifyProjected(point) == FC_PT_INSIDE;
}

void ReplaceInPath(CInstancePath& path, CDrawingElement* pOld, CDrawingElement* pNew)
{
    for (int i = 0; i < path.GetDepth(); ++i)
    {
        if (path.GetAt(i) == pOld)
            path.SetAt(i, pNew);
    }
}

} // namespace

// Removal comes first because it reads the members that the assignment wipes out. m_lastPoint is
// in the referrer's coordinates, so the new plain point needs no path. The assignment also puts
// the last point back to the origin until GetPoint runs again.
void CPointRef::Detach(CEntity* pReferrer)
{
    RemoveBackReferences(pReferrer);
    if (pReferrer != nullptr)
        pReferrer->RecordChange(true);
    *this = CPointRef(m_lastPoint);
}

// field is a member of this object, so the old registration has to go before it is overwritten,
// and the new one can only be made afterwards. The referrer must not be null.
void CPointRef::MoveTo(CEntity* pReferrer, CEntity*& field, CEntity* pNew)
{
    RemoveBackReferences(pReferrer);
    pReferrer->RecordChange(true);
    field = pNew;
    AddBackReferencesFor(pReferrer);
}

// Keeps the position and recomputes the fractions. If the point sat 3 along a face 6 wide, stored
// as 0.5, and the face grows to 12 from the same start, 0.25 is stored and the point stays at 3.
// GetPoint must not run between the edit and this call, since it would spread the old fractions
// over the new size and overwrite m_lastPoint.
void CPointRef::RecomputeFacePoint(CEntity* pReferrer)
{
    CFace* pFace = AsPointRefFace(m_pEntity);
    if (pFace == nullptr)
        return;
    CPoint3d relative;
    // A face that lost its extent cannot place the point any more: it stays where it was seen last.
    if (!GetFaceRelativePoint(pFace, GetLocalPoint(), relative))
    {
        Detach(pReferrer);
        return;
    }
    pReferrer->RecordChange(true);
    m_point = relative;
}

// pArgument has a different type for each kind, as listed at EEvent, and is cast accordingly. True
// means that the event was taken care of, even where nothing had to change.
bool CPointRef::OnReferencedEntityChanged(CEntity* pReferrer, int kind, CEntity* pEntity, void* pArgument)
{
    if (pReferrer == nullptr || pEntity == nullptr)
    {
        KV_ASSERT(0);
        return false;
    }
    const bool bFirst = pEntity == m_pEntity;
    const bool bSecond = m_pElem2 != nullptr && pEntity == m_pElem2;
    switch (kind)
    {
    case kBackReferenceErased:
        // Refers also looks at both paths, so erasing an enclosing instance detaches the point
        // just as erasing the entity does.
        if (Refers(pEntity))
        {
            Detach(pReferrer);
            return true;
        }
        return false;
    case kEventReplaced:
    {
        auto* pSurvivor = static_cast<CEntity*>(pArgument);
        if (pSurvivor == nullptr)
        {
            KV_ASSERT(0);
            return false;
        }
        if (bFirst)
        {
            MoveTo(pReferrer, m_pEntity, pSurvivor);
            // The fractions were measured in the old face's frame and have to be encoded again for
            // the survivor.
            if (m_type == kPointRefFacePoint)
                RecomputeFacePoint(pReferrer);
            return true;
        }
        if (bSecond)
        {
            // MoveTo takes a CEntity pointer by reference, to which the CDrawingElement pointer
            // m_pElem2 cannot bind, so its steps are repeated here in the same order.
            RemoveBackReferences(pReferrer);
            pReferrer->RecordChange(true);
            m_pElem2 = dynamic_cast<CDrawingElement*>(pSurvivor);
            AddBackReferencesFor(pReferrer);
            return true;
        }
        return false;
    }
    case kEventFaceSplit:
    {
        if (!bFirst && !bSecond)
            return false;
        CFace* pNewFace = AsPointRefFace(static_cast<CEntity*>(pArgument));
        if (m_type == kPointRefFacePoint && AsPointRefFace(m_pEntity) != nullptr && m_pEntity != pNewFace)
        {
            // The point goes over only if it lies strictly inside the new face; otherwise it stays
            // with the old one. The fractions are recomputed either way, because the split changes
            // the old face's outline as well.
            if (pNewFace != nullptr && IsStrictlyInside(pNewFace, GetLocalPoint()))
                MoveTo(pReferrer, m_pEntity, pNewFace);
            RecomputeFacePoint(pReferrer);
            return true;
        }
        // An intersection uses the plane of the face and not its outline, so it keeps the old
        // face. The remaining kinds report the event as not handled.
        return m_type == kPointRefIntersection;
    }
    case kEventCurveChanged:
        return true;
    case kEventFaceReplaced:
    {
        auto* pFaces = static_cast<std::vector<CFace*>*>(pArgument);
        if (!bFirst || AsPointRefFace(pEntity) == nullptr || pFaces == nullptr)
            return false;
        const CPoint3d local = GetLocalPoint();
        bool bTaken = false;
        for (CFace* pFace : *pFaces)
        {
            if (pFace == nullptr)
                continue;
            // A single piece is taken without a test, since there is no other candidate; even a
            // point on its border stays attached.
            if (pFaces->size() == 1 || IsStrictlyInside(pFace, local))
            {
                MoveTo(pReferrer, m_pEntity, pFace);
                bTaken = true;
            }
            if (m_type == kPointRefFacePoint)
            {
                RecomputeFacePoint(pReferrer);
                // RecomputeFacePoint may have detached the reference, which leaves a plain kind
                // and no entity. Going on could attach that plain point to the next piece.
                if (m_type == kPointRefPlain)
                    return true;
            }
        }
        if (!bTaken)
        {
            // Reached, for example, when the point lies on the seam between pieces and so strictly
            // inside none of them.
            KV_ASSERT(0);
            Detach(pReferrer);
        }
        return true;
    }
    case kEventFaceChanged:
        if (m_type != kPointRefFacePoint || !bFirst)
        {
            KV_ASSERT(0);
            return false;
        }
        if (AsPointRefFace(pEntity) == nullptr)
        {
            KV_ASSERT(0);
            return false;
        }
        RecomputeFacePoint(pReferrer);
        return true;
    default:
        return false;
    }
}

// Swaps pointers only: back references are not moved and stored fractions not recomputed, in
// contrast to the event handler. The referrer is used only when pNew is null and the reference
// detaches.
void CPointRef::ReplaceEntity(CEntity* pReferrer, CEntity* pOld, CEntity* pNew)
{
    // A null pOld would match an unused m_pEntity or m_pElem2.
    if (pOld == nullptr)
        return;
    if (pNew == nullptr)
    {
        Detach(pReferrer);
        return;
    }
    if (pOld == m_pEntity)
        m_pEntity = pNew;
    if (pOld == m_pElem2)
    {
        m_pElem2 = dynamic_cast<CDrawingElement*>(pNew);
        KV_ASSERT(m_pElem2);
    }
    auto* pOldElement = dynamic_cast<CDrawingElement*>(pOld);
    if (pOldElement != nullptr && CInstancePath::IsInstance(pOldElement))
    {
        // The paths hold instances, so they are left as they are when the new entity is not one.
        auto* pToInst = dynamic_cast<CComponentInstance*>(pNew);
        KV_ASSERT(pToInst);
        if (pToInst != nullptr)
        {
            ReplaceInPath(m_path, pOldElement, pToInst);
            ReplaceInPath(m_path2, pOldElement, pToInst);
        }
    }
}

// Paths run from the outermost instance inwards and Push adds at the inner end, so the longer path
// is built separately: [A, B] becomes [N, A, B]. The second path grows only if there is a second
// element; otherwise it has to stay empty to pass the check in the archive operators.
void CPointRef::PrependInstance(CComponentInstance* pInstance)
{
    CInstancePath outer;
    outer.Push(pInstance);
    outer.Append(m_path);
    m_path = outer;
    if (m_pElem2 != nullptr)
    {
        CInstancePath outer2;
        outer2.Push(pInstance);
        outer2.Append(m_path2);
        m_path2 = outer2;
    }
}

void CPointRef::WrapInInstance(CEntity* pReferrer, const CEntitySet& set, CComponentInstance* pInstance)
{
    bool bRefers = false;
    for (CEntity* pEntity : set)
    {
        if (Refers(pEntity))
        {
            bRefers = true;
            break;
        }
    }
    if (!bRefers)
        return;
    pReferrer->RecordChange(true);
    // The path changes between removal and registration, so that the new instance is registered
    // along with the rest.
    RemoveBackReferences(pReferrer);
    PrependInstance(pInstance);
    AddBackReferencesFor(pReferrer);
}

void CPointRef::StripOutermostInstance(const CMapPtrToPtr* pMap)
{
    // Copied contents: the instances nested in the exploded one are copies now too.
    const auto copyOf = [pMap](CDrawingElement* pElement)
    {
        void* pCopy = nullptr;
        // The map is keyed by CEntity pointers. Converting to CEntity* before void* gives the
        // address used as key, even if that base sits at another offset in the object; the copy is
        // cast back through CEntity* for the same reason.
        if (pMap == nullptr || pElement == nullptr || !pMap->Lookup(static_cast<CEntity*>(pElement), pCopy) ||
            pCopy == nullptr)
            return pElement;
        auto* pCopied = dynamic_cast<CDrawingElement*>(static_cast<CEntity*>(pCopy));
        return pCopied != nullptr ? pCopied : pElement;
    };
    for (CInstancePath* pPath : {&m_path, &m_path2})
    {
        if (pPath->IsEmpty())
            continue;
        // elements refers to the path's own storage, so the shortened path is built aside and
        // assigned after the loop.
        CInstancePath inner;
        const std::vector<CDrawingElement*>& elements = pPath->GetElements();
        // Starting at 1 drops the outermost instance. Only the next element was a direct content
        // of the exploded instance and may have a copy; deeper ones belong to definitions further
        // in. [A, B, C] becomes [copy of B, C].
        for (size_t i = 1; i < elements.size(); ++i)
            inner.Push(i == 1 ? copyOf(elements[i]) : elements[i]);
        *pPath = inner;
    }
    if (pMap == nullptr)
        return;
    void* pCopy = nullptr;
    if (m_pEntity != nullptr && pMap->Lookup(m_pEntity, pCopy) && pCopy != nullptr)
        m_pEntity = static_cast<CEntity*>(pCopy);
    pCopy = nullptr;
    if (m_pElem2 != nullptr && pMap->Lookup(static_cast<CEntity*>(m_pElem2), pCopy) && pCopy != nullptr)
        m_pElem2 = dynamic_cast<CDrawingElement*>(static_cast<CEntity*>(pCopy));
}

void CPointRef::OnInstanceExploded(CEntity* pReferrer, CComponentInstance* pInstance,
                                   const CMapPtrToPtr* pMap)
{
    if (pInstance == nullptr)
        return;
    const bool bOutermost = pInstance == m_path.GetOutermost() || pInstance == m_path2.GetOutermost();
    auto* pImage = dynamic_cast<CImage*>(pInstance);
    // An exploded image concerns only the references that use it.
    if (!bOutermost && (pImage == nullptr || !Refers(pImage)))
        return;
    pReferrer->RecordChange(true);
    RemoveBackReferences(pReferrer);
    if (pImage != nullptr)
    {
        // The exploded image can no longer carry the point, so it is fixed at its last position.
        // This has to follow RemoveBackReferences, which still needs m_pEntity.
        KV_ASSERT(m_pEntity == pImage);
        m_point = m_lastPoint;
        m_pEntity = nullptr;
        m_type = kPointRefPlain;
    }
    StripOutermostInstance(pMap);
    AddBackReferencesFor(pReferrer);
}

bool CPointRef::IsContainedIn(const CEntitySet& set) const
{
    // The outermost instance stands for its whole chain, so with a path only that instance is
    // looked up. A missing entity on an empty path counts as held, so a plain point without a path
    // is contained in any set.
    auto holds = [&set](const CInstancePath& path, CEntity* pEntity)
    {
        if (path.IsEmpty())
            return pEntity == nullptr || set.Contains(pEntity);
        return set.Contains(path.GetOutermost());
    };
    return holds(m_path, m_pEntity) && holds(m_path2, m_pElem2);
}

void CPointRef::CollectEntities(CEntitySet& set, bool bIncludeOutermost) const
{
    // A reference written as plain names no entities in the archive, so it has none to collect.
    if (m_bWriteAsPlain)
        return;
    auto collect = [&](const CInstancePath& path, CEntity* pEntity)
    {
        // The entity is listed behind its instances, so the outermost item is the first instance,
        // or the entity itself when the path is empty. For path [A, B] and entity E,
        // bIncludeOutermost adds A, B and E; without it only B and E are added.
        std::vector<CEntity*> listed(path.GetElements().begin(), path.GetElements().end());
        if (pEntity != nullptr)
            listed.push_back(pEntity);
        for (size_t i = bIncludeOutermost ? 0 : 1; i < listed.size(); ++i)
        {
            if (listed[i] != nullptr)
                set.Add(listed[i]);
        }
    };
    collect(m_path, m_pEntity);
    collect(m_path2, m_pElem2);
}

// ---- validity

bool CPointRef::IsChainContained(CEntity* pEntity, const CInstancePath& path, CEntity* pReferrer,
                                 bool bReport) const
{
    auto fail = [bReport]
    {
        if (bReport)
            KV_ASSERT(0);
        return false;
    };
    // Without instances the entity and the referrer must be siblings. A missing entity is accepted
    // here but not with a path, since a chain has to lead to something.
    if (path.IsEmpty())
        return pEntity == nullptr || pEntity->GetParent() == pReferrer->GetParent() || fail();
    if (pEntity == nullptr)
        return fail();
    CEntity* pChild = pEntity;
    // Walks from the innermost instance out. For path [A, B] and entity E, E must belong to B's
    // definition, B to A's definition, and A must have the same parent as the referrer.
    for (int i = path.GetDepth() - 1; i >= 0; --i)
    {
        CComponentInstance* pInstance = path.GetInstance(i);
        if (pInstance == nullptr)
            return fail();
        CEntity* pParent = pChild->GetParent();
        if (dynamic_cast<CComponent*>(pParent) == nullptr)
        {
            if (bReport)
                AfxAssertFailedLine(__FILE__, __LINE__, "pParent");
            return false;
        }
        if (pParent != static_cast<CEntity*>(pInstance->GetDefinition()))
            return fail();
        pChild = pInstance;
    }
    return pChild->GetParent() == pReferrer->GetParent() || fail();
}

// Checks that the referrer is registered with the entities it uses and that both paths form
// unbroken chains. The result tells the state found, so false comes back even when bFix has
// repaired it.
bool CPointRef::CheckValidity(CEntity* pReferrer, bool bFix, bool bReport)
{
    if (pReferrer == nullptr)
    {
        KV_ASSERT(0);
        return false;
    }
    bool bRegistered = true;
    CKorvantaModel* pModel = pReferrer->GetModel();
    CBackReferenceManager* pBRM = pModel != nullptr ? pModel->GetBackReferenceManager() : nullptr;
    if (bReport && pModel == nullptr)
        KV_ASSERT(pModel);
    if (bReport && pModel != nullptr && pBRM == nullptr)
        KV_ASSERT(pBRM);
    if (pBRM != nullptr)
    {
        // Gathers the same entities as AddBackReferencesFor; a change to one needs the same change
        // to the other.
        std::vector<CEntity*> used;
        if (m_pEntity != nullptr)
            used.push_back(m_pEntity);
        if (m_pElem2 != nullptr)
            used.push_back(m_pElem2);
        for (const CInstancePath* pPath : {&m_path, &m_path2})
        {
            for (CDrawingElement* pElement : pPath->GetElements())
            {
                if (pElement != nullptr)
                    used.push_back(pElement);
            }
        }
        for (CEntity* pUsed : used)
        {
            if (pBRM->HasReference(pUsed, pReferrer))
                continue;
            bRegistered = false;
            if (bReport)
                KV_ASSERT(0);
            // The referrer's own model, which need not be the active one.
            if (bFix)
                pBRM->AddReference(pUsed, pReferrer);
        }
    }
    // Both chains are checked before the decision, so that bReport covers the second one as well.
    const bool bFirst = IsChainContained(m_pEntity, m_path, pReferrer, bReport);
    const bool bSecond = IsChainContained(m_pElem2, m_path2, pReferrer, bReport);
    if (!bFirst || !bSecond)
    {
        if (bFix)
        {
            // Detach freezes m_lastPoint, which may be out of date or, after loading, still at the
            // origin, so the point is evaluated first.
            GetPoint();
            Detach(pReferrer);
        }
        return false;
    }
    return bRegistered;
}
