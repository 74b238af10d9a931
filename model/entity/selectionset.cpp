/*
 * Keeps the selected entities, the selected flag on drawing elements and the registered listeners
 * in step. Add, Remove, Toggle and Clear change the base set and report through NotifyListeners,
 * which calls the listeners at once or, while they are off or a transaction is open, raises
 * m_bModified instead. EnableListeners and EndTransaction can turn that mark into one kChanged
 * event. The lock queries share two cached flags that the changing methods reset. The type queries
 * work out from the members whether the selection amounts to one curve, one smooth surface or
 * entities of one type.
 */
#include "model/entity/selectionset.h"

#include <algorithm>

#include "foundation/cexception.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"

namespace
{

// The IsDrawingElement test is what makes the static_cast valid. Null and other kinds of entity
// both give null, so callers need a single check.
CDrawingElement* AsElement(CEntity* pEntity)
{
    return pEntity != nullptr && pEntity->IsDrawingElement() ? static_cast<CDrawingElement*>(pEntity)
                                                             : nullptr;
}

// Only drawing elements carry the selected flag; other entities are left untouched.
void SetFlag(CEntity* pEntity, bool bSelected)
{
    if (CDrawingElement* pElement = AsElement(pEntity))
        pElement->SetSelectedFlag(bSelected);
}

// Null comes back for a null pointer, for an entity that is not an edge and for an edge without a
// curve; IsSingleObject relies on the first case.
CCurve* CurveOf(CEntity* pEntity)
{
    auto* pEdge = dynamic_cast<CEdge*>(pEntity);
    return pEdge != nullptr ? pEdge->GetCurve() : nullptr;
}

} // namespace

// Listeners start off, so changes to a new set are just recorded in m_bModified until
// EnableListeners runs. Both lock flags down means the lock state is not worked out yet.
CSelectionSet::CSelectionSet()
    : m_bListenersEnabled(false), m_bModified(false), m_bInTransaction(false), m_bAnyLocked(false),
      m_bAnyUnlocked(false)
{
}

CSelectionSet::CSelectionSet(const CSelectionSet& other)
    : CEntitySet(other), m_bListenersEnabled(other.m_bListenersEnabled), m_bModified(other.m_bModified),
      m_bInTransaction(other.m_bInTransaction), m_bAnyLocked(other.m_bAnyLocked),
      m_bAnyUnlocked(other.m_bAnyUnlocked)
{
}

CSelectionSet::~CSelectionSet() = default;

// The set keeps a bare pointer and does not own the listener, which must leave before it is
// destroyed. A second registration is ignored, so no listener hears an event twice.
void CSelectionSet::AddListener(ISSListener* pListener)
{
    // A null listener would be called at the next change.
    if (pListener == nullptr ||
        std::find(m_listeners.begin(), m_listeners.end(), pListener) != m_listeners.end())
        return;
    m_listeners.push_back(pListener);
}

void CSelectionSet::RemoveListener(ISSListener* pListener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), pListener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void CSelectionSet::RemoveAllListeners()
{
    m_listeners.clear();
}

void CSelectionSet::TellChanged()
{
    // A listener may register or leave while it is told, so the walk runs over a copy.
    const std::vector<ISSListener*> listeners = m_listeners;
    for (ISSListener* pListener : listeners)
        pListener->OnSelectionChanged(this, ISSListener::kChanged, nullptr);
}

void CSelectionSet::NotifyListeners(int code, CEntity* pEntity)
{
    if (!m_bListenersEnabled || m_bInTransaction)
    {
        // The code and the entity are not kept: ten additions in a transaction leave one mark,
        // hence one kChanged with a null entity.
        m_bModified = true;
        return;
    }
    // Copied as in TellChanged. A listener that leaves during the walk is still called in this
    // round, so it must stay alive until the walk ends.
    const std::vector<ISSListener*> listeners = m_listeners;
    for (ISSListener* pListener : listeners)
        pListener->OnSelectionChanged(this, code, pEntity);
}

void CSelectionSet::EnableListeners(bool bNotify)
{
    m_bListenersEnabled = true;
    if (m_bModified && bNotify && !m_bInTransaction)
        TellChanged();
    m_bModified = false;
}

void CSelectionSet::EndTransaction()
{
    // Goes down before TellChanged, so that a change made by a listener while it is told is
    // delivered at once. Otherwise it would just raise m_bModified, and the reset below would lose
    // it.
    m_bInTransaction = false;
    // With the listeners still off the mark stays up, and a later EnableListeners(true) tells the
    // change.
    if (m_bModified && m_bListenersEnabled)
    {
        TellChanged();
        m_bModified = false;
    }
    ForgetLockState();
}

bool CSelectionSet::Add(CEntity* pEntity, bool bMarkSelected)
{
    // A null member would be dereferenced by every walk of the selection.
    if (pEntity == nullptr)
        return false;
    const bool bAdded = CEntitySet::Add(pEntity);
    if (bMarkSelected)
        SetFlag(pEntity, true);
    if (bAdded)
    {
        if (pEntity != nullptr)
            pEntity->NotifyChanged();
        NotifyListeners(ISSListener::kAdded, pEntity);
    }
    ForgetLockState();
    return bAdded;
}

bool CSelectionSet::Remove(CEntity* pEntity, bool bClearSelected)
{
    const bool bRemoved = CEntitySet::Remove(pEntity);
    if (bClearSelected)
        SetFlag(pEntity, false);
    if (bRemoved)
    {
        if (pEntity != nullptr)
            pEntity->NotifyChanged();
        NotifyListeners(ISSListener::kRemoved, pEntity);
    }
    ForgetLockState();
    return bRemoved;
}

bool CSelectionSet::Toggle(CEntity* pEntity, bool bSetFlag)
{
    if (pEntity == nullptr)
        return false;
    // The base Add doubles as the membership test: false means the entity was already in, so it is
    // taken out.
    const bool bAdded = CEntitySet::Add(pEntity);
    if (bAdded)
        NotifyListeners(ISSListener::kAdded, pEntity);
    else
    {
        CEntitySet::Remove(pEntity);
        NotifyListeners(ISSListener::kRemoved, pEntity);
    }
    if (pEntity != nullptr)
        pEntity->NotifyChanged();
    // bAdded is the new membership, so the flag goes up for an entity just added and down for one
    // just removed.
    if (bSetFlag)
        SetFlag(pEntity, bAdded);
    ForgetLockState();
    return bAdded;
}

bool CSelectionSet::Modify(CEntity* pEntity, int mode, bool bFlag)
{
    ForgetLockState();
    switch (mode)
    {
    case 1:
        return Add(pEntity, bFlag);
    case -1:
        return Remove(pEntity, bFlag);
    case 0:
        return Toggle(pEntity, bFlag);
    default:
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return false;
    }
}

void CSelectionSet::Clear(bool bClearSelectedFlags)
{
    ForgetLockState();
    // Clearing an empty set raises no event and leaves m_bModified alone.
    if (empty())
        return;
    if (bClearSelectedFlags)
    {
        // Must run before clear(), while the members can still be walked.
        for (CEntity* pEntity : *this)
        {
            SetFlag(pEntity, false);
            if (pEntity != nullptr)
                pEntity->NotifyChanged();
        }
    }
    clear();
    NotifyListeners(ISSListener::kCleared, nullptr);
}

CEntity* CSelectionSet::PopFirst()
{
    if (empty())
        return nullptr;
    CEntity* pFirst = First();
    CEntitySet::Remove(pFirst);
    ForgetLockState();
    CDrawingElement* pElement = AsElement(pFirst);
    // An entity that is no drawing element leaves without an event and gives null, as an empty set
    // does. Null alone therefore does not tell the caller that nothing is left.
    if (pElement != nullptr)
    {
        pElement->SetSelectedFlag(false);
        NotifyListeners(ISSListener::kRemoved, pElement);
    }
    if (pFirst != nullptr)
        pFirst->NotifyChanged();
    return pElement;
}

void CSelectionSet::SetSelectedFlags(bool bSelected)
{
    // Membership stays as it is, so the listeners hear nothing; the entities themselves get
    // NotifyChanged.
    for (CEntity* pEntity : *this)
    {
        if (pEntity == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pEntity");
            continue;
        }
        SetFlag(pEntity, bSelected);
        pEntity->NotifyChanged();
    }
    ForgetLockState();
}

void CSelectionSet::RemoveElementsOnLayer(CLayer* pLayer)
{
    if (pLayer == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "pLayer");
    if (!empty())
    {
        // With the listeners off, each Remove below just raises m_bModified, so dropping five
        // elements ends in one event.
        DisableListeners();
        // Matches are gathered first because Remove alters the set that the loop is walking.
        std::vector<CDrawingElement*> onLayer;
        for (CEntity* pEntity : *this)
        {
            CDrawingElement* pElement = AsElement(pEntity);
            if (pElement != nullptr && pElement->GetLayer() == pLayer)
                onLayer.push_back(pElement);
        }
        for (CDrawingElement* pElement : onLayer)
            Remove(pElement, true);
        m_bListenersEnabled = true;
        if (m_bModified && !m_bInTransaction)
            TellChanged();
    }
    m_bModified = false;
}

CEntitySet& CSelectionSet::GetUnlockedEntities(CEntitySet& out) const
{
    for (CEntity* pEntity : *this)
    {
        CDrawingElement* pElement = AsElement(pEntity);
        // Entities that are not drawing elements count as unlocked, so each member lands in
        // exactly one of this result and that of GetLockedElements. What out already held stays in
        // it.
        if (pElement == nullptr || !pElement->IsLocked())
            out.Add(pEntity);
    }
    return out;
}

CEntitySet& CSelectionSet::GetLockedElements(CEntitySet& out) const
{
    for (CEntity* pEntity : *this)
    {
        CDrawingElement* pElement = AsElement(pEntity);
        if (pElement != nullptr && pElement->IsLocked())
            out.Add(pEntity);
    }
    return out;
}

void CSelectionSet::UpdateLockState()
{
    // A raised flag means the state is already worked out. An empty set leaves both down, so
    // IsAnyLocked and IsAllLocked both answer false for it.
    if (empty() || m_bAnyLocked || m_bAnyUnlocked)
        return;
    for (CEntity* pEntity : *this)
    {
        CDrawingElement* pElement = AsElement(pEntity);
        if (pElement != nullptr && pElement->IsLocked())
            m_bAnyLocked = true;
        else
            m_bAnyUnlocked = true;
        // Once both flags are up, no further member can alter either answer.
        if (m_bAnyLocked && m_bAnyUnlocked)
            break;
    }
}

bool CSelectionSet::IsAnyLocked()
{
    UpdateLockState();
    return m_bAnyLocked;
}

bool CSelectionSet::IsAllLocked()
{
    UpdateLockState();
    return m_bAnyLocked && !m_bAnyUnlocked;
}

bool CSelectionSet::IsSingleObject(int* pKind) const
{
    int kind = 0;
    const int n = size();
    bool bSingle = false;
    if (n == 1)
    {
        kind = CurveOf(First()) != nullptr ? 1 : 0;
        bSingle = true;
    }
    else if (n > 1)
    {
        int vertices = 0;
        CEntity* pFirstOther = nullptr;
        for (CEntity* pEntity : *this)
        {
            if (dynamic_cast<CVertex*>(pEntity) != nullptr)
                ++vertices;
            else if (pFirstOther == nullptr)
                pFirstOther = pEntity;
        }
        // When all members are vertices pFirstOther is null, neither branch is taken and the
        // answer is false.
        if (CCurve* pCurve = CurveOf(pFirstOther))
        {
            std::vector<CEdge*> edges;
            pCurve->GetEdges(edges);
            // Count and membership are both needed. A curve of 12 edges selected with 2 vertices
            // gives 14 = 12 + 2 and passes. Eleven of its edges plus one foreign edge also match
            // the count, 12 = 12 + 0, but Contains fails for the missing edge.
            bSingle = n == static_cast<int>(edges.size()) + vertices &&
                      std::all_of(edges.begin(), edges.end(), [this](CEdge* p) { return Contains(p); });
            kind = 1;
        }
        else if (auto* pFace = dynamic_cast<CFace*>(pFirstOther))
        {
            CEntitySet surface;
            pFace->CollectSmoothSurface(surface);
            bSingle = n == surface.size() + vertices &&
                      std::all_of(surface.begin(), surface.end(), [this](CEntity* p) { return Contains(p); });
            kind = 2;
        }
    }
    // On a false answer pKind is left untouched, so the caller has to test the result first.
    if (bSingle && pKind != nullptr)
        *pKind = kind;
    return bSingle;
}

bool CSelectionSet::GetSelectionType(int* pType) const
{
    int type = -1;
    bool bResult = false;
    int kind = 0;
    if (empty())
    {
        bResult = false;
    }
    else if (size() == 1)
    {
        type = First()->GetEntityType();
        if (type == KVR_Edge)
        {
            // An edge on a curve is reported as its curve, so one selected segment does not give
            // KVR_Edge.
            if (CCurve* pCurve = CurveOf(First()))
                type = pCurve->IsArcCurve() ? KVR_ArcCurve : KVR_Curve;
        }
        bResult = true;
    }
    else if (IsSingleObject(&kind))
    {
        if (kind == 1)
        {
            CCurve* pCurve = CurveOf(First());
            bResult = pCurve != nullptr;
            if (bResult)
                type = pCurve->IsArcCurve() ? KVR_ArcCurve : KVR_Curve;
        }
        else
        {
            // With two or more members IsSingleObject succeeds with kind 1 or 2, so this branch is
            // the smooth surface.
            type = 51;
            bResult = true;
        }
    }
    else
    {
        type = First()->GetEntityType();
        bResult = std::all_of(begin(), end(), [type](CEntity* p) { return p->GetEntityType() == type; });
        if (!bResult && (type == KVR_DimensionLinear || type == KVR_DimensionRadial))
        {
            type = KVR_Dimension;
            bResult = true;
        }
    }
    // Written on a false answer too: -1 for an empty selection, or the first member's type for a
    // mix such as a face and an edge.
    if (pType != nullptr)
        *pType = type;
    return bResult;
}
