/*
 * Gives entities their common life: an id, undo records, links to attributes and parent, and a
 * validity check. Creation and change go first to the open undo operation when recording is on; a
 * change then moves the generation counter and posts a notification. Erasure releases the entity's
 * links, then hands it to the operation or deletes it. Attribute containers, and the parents of
 * classes without a parent field, live in two mutex-guarded tables keyed by the entity's address,
 * each entry mirrored by a flag in the entity. Back references go through the active model's
 * manager and are skipped without a model.
 */
#include "model/entity/entity.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/entity/changegeneration.h"
#include "model/entity/entityset.h"
#include "model/entity/relationship.h"
#include "model/entity/validitypass.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

#include "model/entity/attribute.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/backreferencemanager.h"
#include "model/root/modelnotifications.h"

IMPLEMENT_SERIAL(CEntity, CObject, VERSIONABLE_SCHEMA | 3)

namespace
{

// A value that differs from the one read before means a change in between. Selection has its own
// counter, so selecting leaves this one still.
unsigned long long s_changeGeneration = 0;
unsigned long long s_selectionGeneration = 0;
// Numbers start at 1, which leaves 0 for an entity without an id; the storing assertion in
// Serialize relies on that.
int s_nextId = 1;
bool s_bAssignIds = true;
// Indexed by entity type code, one table for each direction; KVR_EndOfEntityTypes is the first
// code that does not fit.
bool s_repairedStoring[KVR_EndOfEntityTypes];
bool s_repairedLoading[KVR_EndOfEntityTypes];

// The open operation of the active undo manager while recording, else null (asserting when
// recording finds no operation open).
CUndoOperation* RecordingOperation(const CEntity* pEntity)
{
    if (!g_bUndoRecording)
        return nullptr;
    CUndoOperation* pOperation = pEntity->GetUndoOperation();
    if (pOperation == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
    return pOperation;
}

} // namespace

void model_changes::NoteChange()
{
    ++s_changeGeneration;
}

unsigned long long model_changes::Generation()
{
    return s_changeGeneration;
}

void model_changes::NoteSelectionChange()
{
    ++s_selectionGeneration;
}

unsigned long long model_changes::SelectionGeneration()
{
    return s_selectionGeneration;
}

// ---- ids

CEntityIdSuspend::CEntityIdSuspend(bool bSuspend) : m_bSaved(s_bAssignIds)
{
    // A false argument leaves the state alone; it does not switch ids on.
    if (bSuspend)
        s_bAssignIds = false;
}

CEntityIdSuspend::~CEntityIdSuspend()
{
    // Restores what the constructor found, so scopes nest: an inner one that found ids off puts
    // back off, and the outer one puts back on. They must end in reverse order.
    s_bAssignIds = m_bSaved;
}

bool CEntityIdSuspend::IsAssigningIds()
{
    return s_bAssignIds;
}

void CEntity::AssignNewId()
{
    m_id = s_nextId++;
}

void CEntity::ResetIdCounter()
{
    // Living entities keep their numbers, so ids given out after a reset can repeat theirs.
    s_nextId = 1;
}

int CEntity::GetNextId()
{
    return s_nextId;
}

// ---- construction

CEntity::CEntity() : m_id(0)
{
    // Runs while m_id is still 0 and the object is no more than a CEntity: a virtual call made on
    // it from RecordCreate would reach the CEntity version, not a subclass.
    if (CUndoOperation* pOperation = RecordingOperation(this))
        pOperation->RecordCreate(this);
    // Under a CEntityIdSuspend the id stays 0 until AssignNewId is called.
    if (s_bAssignIds)
        AssignNewId();
}

CEntity::CEntity(const CEntity& other) : CObject(other), m_id(0)
{
    // Both entities now point to the same container: it is not duplicated, and its own parent link
    // is not changed. The copy is not recorded and gets no id.
    SetAttributeContainer(other.GetAttributeContainer());
}

CEntity::~CEntity()
{
    // The tables are keyed by address, so an entry left behind could be found for a later entity
    // at the same place. Only the link goes here; the container is not erased.
    if (m_bHasAttributes)
        SetAttributeContainer(nullptr);
    if (m_bHasAsideParent)
        SetAsideParent(nullptr);
    // An entity that the open operation recorded and that is destroyed behind its back (a failed
    // read deletes what it created) must leave no record there.
    if (g_pActiveUndoManager != nullptr)
    {
        // Asked whether or not recording is on at this moment, since the operation may hold a
        // record made earlier.
        if (CUndoOperation* pOperation = g_pActiveUndoManager->GetCurrentOperation())
            pOperation->ForgetEntity(this);
    }
}

// ---- persistence

void CEntity::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        KV_ASSERT(GetId() > 0);
        switch (CVersionInfo::GetFileVersion())
        {
        case KORVANTA4_0:
        case KORVANTA5_0:
        case KORVANTA6_0:
        case KORVANTA7_0:
            // An entity without attributes writes null, which the loader takes as having none.
            ar.WriteObject(ContainerObject());
            break;
        // Nothing is written for this version, so attributes do not reach such a file.
        case KORVANTA3_0:
            break;
        default:
            KV_ASSERT(0);
            break;
        }
        return;
    }
    // Schema 1 holds a number that is read just to move the archive past it, schema 2 holds
    // nothing, and from 3 on a container pointer follows.
    UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CEntity));
    // Met by every entity a load reads, nearly all without attributes.
    if (m_bHasAttributes)
        SetAttributeContainer(nullptr);
    if (nSchema == 1)
    {
        LONG nDiscarded = 0;
        ar >> nDiscarded;
    }
    else if (nSchema >= 3)
    {
        CAttributeContainer* pAttributes = nullptr;
        ar >> pAttributes;
        if (pAttributes != nullptr)
        {
            // A container belongs to one entity, which erases it: one held already by another entity,
            // or by this one however far up, would be erased twice or never.
            bool bHeld = pAttributes->CEntity::GetParent() != nullptr;
            // The qualified CEntity::GetParent call goes past any override to the stored parent.
            // The walk starts at this entity, so a container that would become its own holder is
            // caught as well.
            for (const CEntity* p = this; p != nullptr && !bHeld; p = p->CEntity::GetParent())
                bHeld = p == pAttributes;
            // Thrown before either link is set, so the failed entity is left with no container.
            if (bHeld)
                AfxThrowArchiveException(CArchiveException::generic);
            SetAttributeContainer(pAttributes);
            pAttributes->SetParent(this);
        }
    }
}

const CObject* CEntity::ContainerObject() const
{
    return GetAttributeContainer();
}

namespace
{

// The attribute containers of the entities that have one. Entities are made and read on more than
// one thread; only those with attributes come here.
struct CAttributeLinks
{
    // Guards the table, not the containers in it: the pointer handed out is used after the lock is
    // gone.
    std::mutex mutex;
    std::unordered_map<const CEntity*, CAttributeContainer*> containers;
};

// The language runs the initialisation of a local static once, even when several threads arrive
// together, so the table needs no lock of its own to be created.
CAttributeLinks& AttributeLinks()
{
    // Never destroyed: entities outlive the statics of the program's end.
    static auto* s_pLinks = new CAttributeLinks;
    return *s_pLinks;
}

// The parents set on entities whose class keeps none of its own: in a sound model none has one.
struct CAsideParents
{
    std::mutex mutex;
    std::unordered_map<const CEntity*, CEntity*> parents;
};

CAsideParents& AsideParents()
{
    static auto* s_pParents = new CAsideParents;
    return *s_pParents;
}

} // namespace

CAttributeContainer* CEntity::FindAttributeContainer() const
{
    CAttributeLinks& links = AttributeLinks();
    std::lock_guard lock(links.mutex);
    // A plain find leaves the table as it is; operator[] would add a null entry for an entity
    // without attributes.
    auto it = links.containers.find(this);
    return it != links.containers.end() ? it->second : nullptr;
}

CEntity* CEntity::FindAsideParent() const
{
    CAsideParents& parents = AsideParents();
    std::lock_guard lock(parents.mutex);
    auto it = parents.parents.find(this);
    return it != parents.parents.end() ? it->second : nullptr;
}

void CEntity::SetAsideParent(CEntity* pParent)
{
    // Clearing a parent that was not set returns before the lock. This relies on the flag matching
    // the table.
    if (pParent == nullptr && !m_bHasAsideParent)
        return;
    CAsideParents& parents = AsideParents();
    std::lock_guard lock(parents.mutex);
    if (pParent != nullptr)
        parents.parents[this] = pParent;
    else
        parents.parents.erase(this);
    // Written under the same lock as the table, so a change to one cannot slip in without the
    // other.
    m_bHasAsideParent = pParent != nullptr;
}

void CEntity::SetAttributeContainer(CAttributeContainer* pAttributes)
{
    if (pAttributes == nullptr && !m_bHasAttributes)
        return;
    CAttributeLinks& links = AttributeLinks();
    std::lock_guard lock(links.mutex);
    // Replaces an earlier link without erasing the container it pointed to, and does not set the
    // new container's parent; both are left to the caller.
    if (pAttributes != nullptr)
        links.containers[this] = pAttributes;
    else
        links.containers.erase(this);
    m_bHasAttributes = pAttributes != nullptr;
}

// ---- erasing and undo

CUndoOperation* CEntity::GetUndoOperation() const
{
    // Answers whether or not recording is on, so code that records tests g_bUndoRecording as well.
    return g_pActiveUndoManager != nullptr ? g_pActiveUndoManager->GetCurrentOperation() : nullptr;
}

void CEntity::ReleaseForErase()
{
    // The container is erased but stays linked. A recorded entity keeps the link; a deleted one
    // drops it in the destructor, which removes the table entry without touching the container.
    if (CAttributeContainer* pAttributes = GetAttributeContainer())
        pAttributes->Erase();
    // The references this entity holds are withdrawn first; then those that refer to it are told
    // that it is erased.
    RemoveBackReferences();
    if (CKorvantaModel::GetActiveModel() != nullptr)
        NotifyBackReferences(this, kBackReferenceErased, nullptr);
}

void CEntity::Erase()
{
    ReleaseForErase();
    if (g_bUndoRecording)
    {
        // With recording on but no open operation the entity is neither handed over nor deleted.
        if (CUndoOperation* pOperation = GetUndoOperation())
            pOperation->RecordDelete(this);
        return;
    }
    // Needs an entity made with new, and nothing may touch the object afterwards. While recording
    // is on, the object lives on past Erase instead.
    delete this;
}

void CEntity::RecordAndAnnounceChange(bool bSnapshot)
{
    // The record comes before the announcement, so the operation knows of the entity before
    // listeners run. Without recording the announcement is still made.
    if (CUndoOperation* pOperation = RecordingOperation(this))
        pOperation->RecordChange(this, bSnapshot);
    NotifyChanged();
}

namespace
{

// The relationship map of the entity's parent when the parent is a component.
CRelationshipMap* ParentRelationships(const CEntity* pEntity)
{
    // Looks at the direct parent alone, whereas the two queries below climb through all ancestors.
    auto* pComponent = dynamic_cast<CComponent*>(pEntity->GetParent());
    return pComponent != nullptr ? pComponent->GetRelationships() : nullptr;
}

} // namespace

int CEntity::GetDrivingRelationships(std::vector<CRelationship*>& out) const
{
    int count = 0;
    // Each ancestor component's map is asked about this entity itself, not about the ancestor. The
    // counts add up: 1 from an inner component and 2 from the root give 3. The vector is not
    // cleared here.
    for (CEntity* pAncestor = GetParent(); pAncestor != nullptr; pAncestor = pAncestor->GetParent())
    {
        auto* pComponent = dynamic_cast<CComponent*>(pAncestor);
        if (pComponent != nullptr && pComponent->GetRelationships() != nullptr)
            count += pComponent->GetRelationships()->GetDrivingRelationships(this, out);
    }
    return count;
}

int CEntity::GetDrivenRelationships(std::vector<CRelationship*>& out) const
{
    int count = 0;
    for (CEntity* pAncestor = GetParent(); pAncestor != nullptr; pAncestor = pAncestor->GetParent())
    {
        auto* pComponent = dynamic_cast<CComponent*>(pAncestor);
        if (pComponent != nullptr && pComponent->GetRelationships() != nullptr)
            count += pComponent->GetRelationships()->GetDrivenRelationships(this, out);
    }
    return count;
}

void CEntity::ReplaceInRelationships(CEntity* pReplacement)
{
    if (CRelationshipMap* pMap = ParentRelationships(this))
        pMap->ReplaceEntity(this, pReplacement);
}

void CEntity::RemoveRelationships()
{
    if (CRelationshipMap* pMap = ParentRelationships(this))
        pMap->RemoveRelationshipsOf(this);
}

void CEntity::NotifyChanged()
{
    // Counted before the early returns, so generation readers also see changes made while read
    // links are active or the model has notifications switched off.
    model_changes::NoteChange();
    if (CReadLinks::IsActive())
        return;
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel != nullptr && pModel->m_bDisableEntityChangedNotification)
        return;
    // One poster for each thread, built at that thread's first notification, so threads do not
    // share its state.
    thread_local CFrequentNotification t_changed(notification::kEntityChanged);
    t_changed.Post(this);
}

CEntity* CEntity::Clone() const
{
    // The base class has no copy to offer: a class that is to be cloned needs its own version.
    KV_ASSERT(0);
    return nullptr;
}

void CEntity::Swap(CEntity& other)
{
    // Kept aside because the next call overwrites this entity's link. Ids and parents do not
    // change places, and neither do the containers' own parent links.
    CAttributeContainer* pMine = GetAttributeContainer();
    SetAttributeContainer(other.GetAttributeContainer());
    other.SetAttributeContainer(pMine);
    NotifyChanged();
}

void CEntity::Transform(const tavrel::geometry::CTransformation&) {}

// ---- names and the parent chain

CString CEntity::GetClassName() const
{
    return CString(GetRuntimeClass()->m_lpszClassName);
}

CString CEntity::GetTypeName() const
{
    CString name = GetClassName();
    // Drops the class prefix: CDrawingElement gives DrawingElement. The emptiness test protects
    // the look at the first character.
    if (!name.IsEmpty() && name[0] == u'C')
        return name.Mid(1);
    return name;
}

CKorvantaModel* CEntity::GetModel() const
{
    CEntity* pParent = GetStoredParent();
    // Climbs the stored parents; an entity with none answers null here, so a detached element has
    // no model.
    return pParent != nullptr ? pParent->GetModel() : nullptr;
}

CEntity* CEntity::GetParent() const
{
    return GetStoredParent();
}

CEntity* CEntity::GetParentComponent() const
{
    CEntity* pParent = GetParent();
    if (pParent == nullptr)
        return nullptr;
    // The search starts above this entity, so a component gets the component around it, not
    // itself.
    int type = pParent->GetEntityType();
    if (type == KVR_Component || type == KVR_ComponentDefinition)
        return pParent;
    return pParent->GetParentComponent();
}

void CEntity::SetParent(CEntity* pParent)
{
    // m_bParentInline vouches that the object is a CEntityWithParent; the cast would be undefined
    // for another. Neither way records or announces the change.
    if (m_bParentInline)
        static_cast<CEntityWithParent*>(this)->m_pParent = pParent;
    else
        SetAsideParent(pParent);
    // An edge carries its parent on to its curve; the edge class tells its curve itself, through
    // its own override of the parent hand-over, once edges exist.
}

bool CEntity::IsAncestor(const CEntity* pCandidate) const
{
    if (pCandidate == nullptr)
        return false;
    // Starts at the parent: an entity is not its own ancestor.
    for (const CEntity* p = GetParent(); p != nullptr; p = p->GetParent())
    {
        if (p == pCandidate)
            return true;
    }
    return false;
}

CEntity* CEntity::FindCommonAncestor(const CEntity* pOther) const
{
    if (pOther == nullptr)
        return nullptr;
    CEntity* pOtherParent = pOther->GetParent();
    if (pOtherParent == nullptr)
        return nullptr;
    // Starts at this entity itself but at the parent of the other, so swapping the two can change
    // the result. If pOther lies inside this entity, the result is this entity; if this entity
    // lies inside pOther, it is the parent of pOther.
    for (CEntity* p = const_cast<CEntity*>(this); p != nullptr; p = p->GetParent())
    {
        if (p == pOtherParent || pOtherParent->IsAncestor(p))
            return p;
    }
    return nullptr;
}

CEntity* CEntity::GetSiblingAncestor(CEntity* pEntity) const
{
    CEntity* pParent = GetParent();
    CEntity* p = pEntity;
    // Climbs from pEntity to the entity that shares this one's parent: with this in R and pEntity
    // in G, itself in R, the result is G. If the chains do not meet, the top of pEntity's chain
    // comes back, so a result alone does not prove a shared parent.
    while (p != nullptr && p->GetParent() != pParent)
    {
        if (p->GetParent() == nullptr)
            return p;
        p = p->GetParent();
    }
    return p;
}

// ---- back references

void CEntity::OnReferencedEntityChanged(CEntity*, int, void*) {}

void CEntity::UpdateBackReferences(int mode)
{
    if (mode == 1)
        AddBackReferences();
    else if (mode == 2)
        RemoveBackReferences();
}

void CEntity::AddBackReferences() {}

void CEntity::RemoveBackReferences() {}

void CEntity::AddBackReference(CEntity* pEntity, CEntity* pReferrer)
{
    // Goes by the active model, not the entity's own; without one the reference is not registered
    // and no error is raised.
    if (CKorvantaModel* pModel = CKorvantaModel::GetActiveModel())
        pModel->GetBackReferenceManager()->AddReference(pEntity, pReferrer);
}

void CEntity::RemoveBackReference(CEntity* pEntity, CEntity* pReferrer)
{
    if (CKorvantaModel* pModel = CKorvantaModel::GetActiveModel())
        pModel->GetBackReferenceManager()->RemoveReference(pEntity, pReferrer);
}

void CEntity::NotifyBackReferences(CEntity* pEntity, int kind, void* data)
{
    if (CKorvantaModel* pModel = CKorvantaModel::GetActiveModel())
        pModel->GetBackReferenceManager()->Notify(pEntity, kind, data);
}

// ---- related entities

bool CEntity::CollectRelatedEntities(CEntitySet& set)
{
    // Membership in the set ends the recursion, so the entity must be added before its referrers
    // are visited: two entities that refer to each other would otherwise recurse without end.
    // False tells that it was there already.
    if (set.Contains(this))
        return false;
    set.Add(this);
    if (CKorvantaModel* pModel = CKorvantaModel::GetActiveModel())
    {
        if (IEntityIterator* pReferrers = pModel->GetBackReferenceManager()->GetReferenceIterator(this))
        {
            CEntity* pReferrer = nullptr;
            while (pReferrers->Next(pReferrer))
            {
                if (pReferrer != nullptr)
                    pReferrer->CollectRelatedEntities(set);
            }
            // The iterator handed out belongs to this caller.
            delete pReferrers;
        }
    }
    if (CAttributeContainer* pAttributes = GetAttributeContainer())
        pAttributes->CollectRelatedEntities(set);
    return true;
}

// ---- attributes

CAttribute* CEntity::GetAttributeOfType(int type) const
{
    CAttributeContainer* pAttributes = GetAttributeContainer();
    return pAttributes != nullptr ? pAttributes->FindAttributeOfType(type) : nullptr;
}

void CEntity::AddAttribute(CAttribute* pAttribute)
{
    CAttributeContainer* pAttributes = GetAttributeContainer();
    if (pAttributes == nullptr)
    {
        // Recorded while there is still no container, so a snapshot taken here shows none. With a
        // container in place nothing is recorded here.
        RecordChange(true);
        pAttributes = new CAttributeContainer;
        SetAttributeContainer(pAttributes);
        pAttributes->SetParent(this);
    }
    pAttributes->AddAttribute(pAttribute);
}

void CEntity::RemoveAttribute(CAttribute* pAttribute)
{
    CAttributeContainer* pAttributes = GetAttributeContainer();
    if (pAttributes == nullptr)
        return;
    pAttributes->RemoveAttribute(pAttribute);
    // An empty container is not kept, so the entity returns to the quick paths for those without
    // attributes.
    if (pAttributes->GetCount() == 0)
    {
        RecordChange(true);
        // The record comes first, with the container still linked. After Erase the container may
        // be deleted, so only the link is touched.
        pAttributes->Erase();
        SetAttributeContainer(nullptr);
    }
}

void CEntity::CopyAttributes(const CEntity* pFrom, bool bShare)
{
    CAttributeContainer* pSource = pFrom != nullptr ? pFrom->GetAttributeContainer() : nullptr;
    if (pSource == nullptr)
        return;
    // Adds to the attributes this entity already has; nothing is removed first.
    for (int i = 0; i < pSource->GetCount(); ++i)
    {
        CAttribute* pAttribute = pSource->GetAt(i);
        if (pAttribute == nullptr)
            continue;
        AddAttribute(bShare ? pAttribute : pAttribute->Duplicate());
    }
}

// ---- validity

int CEntity::StoreStatus(const void* pObject, int status, CValidityStatusMap* pStatuses)
{
    // The key is a bare address that is not followed, so an object found corrupt can be entered
    // too. Returning the status lets callers store and return in one step.
    if (pStatuses != nullptr)
        (*pStatuses)[pObject] = status;
    return status;
}

namespace
{

// Kept out of the checks' common road, so that it sets up nothing for the message.
[[gnu::noinline]] int ReportWrongClass(CEntity* pEntity, const CRuntimeClass* pClass,
                                       CValidityStatusMap* pStatuses)
{
    AppendToMessageLog(21712u, static_cast<LPCTSTR>(GetEntityDescription(pEntity)),
                       static_cast<LPCTSTR>(CString(pClass->m_lpszClassName)));
    return SetValidityStatus(pEntity, 3, pStatuses);
}

} // namespace

bool CEntity::IsValidityCheckSettledSlow(CValidityStatusMap* pStatuses, const CRuntimeClass* pClass,
                                         int& status)
{
    // The inline opening answered a sound entity already.
    status = 0;
    // True means that the status is final, false that the caller goes on with its own checks.
    // Suspension is asked first and gives 0 whatever the entity's state.
    if (CKorvantaModel::s_bSuspendValidityChecks)
        return true;
    // Nothing is stored in a run that has found nothing yet: no look-up then.
    if (pStatuses != nullptr && !pStatuses->empty())
    {
        auto it = pStatuses->find(this);
        if (it != pStatuses->end())
        {
            // An entity reached by several paths with a status already stored is not judged and
            // logged again.
            status = it->second;
            return true;
        }
    }
    if (IsKindOf(pClass)) [[likely]]
        return false;
    status = ReportWrongClass(this, pClass, pStatuses);
    return true;
}

int CEntity::ReportFailedCheck(CValidityStatusMap* pStatuses)
{
    // Same message and status as the end of CheckEntity, but here the 3 is also stored.
    AppendToMessageLog(21714u, static_cast<LPCTSTR>(GetEntityDescription(this)));
    return SetValidityStatus(this, 3, pStatuses);
}

int CEntity::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    // Nearly every entity has no attributes, an id and nothing stored yet: answered before the
    // full check below sets up.
    if (!m_bHasAttributes && (mode == 2 || m_id >= 0) &&
        (pStatuses == nullptr || pStatuses->empty() || pStatuses->find(this) == pStatuses->end()) &&
        IsKindOf(RUNTIME_CLASS(CEntity)))
        return 0;
    // Comes here with attributes, with a negative id outside mode 2, with a status already stored,
    // or with a wrong class.
    return CheckEntity(mode, pStatuses);
}

int CEntity::CheckEntity(int mode, CValidityStatusMap* pStatuses)
{
    // Nothing is stored in a run that has found nothing yet: no look-up then.
    if (pStatuses != nullptr && !pStatuses->empty())
    {
        auto it = pStatuses->find(this);
        if (it != pStatuses->end())
            return it->second;
    }
    // The entity may be damaged, so an exception thrown while looking at it counts as a failed
    // check and does not reach the caller.
    try
    {
        if (!IsKindOf(RUNTIME_CLASS(CEntity)))
        {
            AppendToMessageLog(21701u, m_id);
            return 3;
        }
        int containerStatus = 0;
        if (CAttributeContainer* pAttributes = GetAttributeContainer())
        {
            if (!pAttributes->IsKindOf(RUNTIME_CLASS(CAttributeContainer)))
            {
                AppendToMessageLog(21703u, static_cast<LPCTSTR>(GetEntityDescription(this)));
                if (pStatuses == nullptr)
                    return 3;
                StoreStatus(pAttributes, 3, pStatuses);
                return StoreStatus(this, 3, pStatuses);
            }
            containerStatus = pAttributes->CheckValidity(mode, pStatuses);
            // A container status of 2 or 3 becomes the entity's at once; a 1 waits for the id
            // test, which can give worse. Container status 1 and id -5 in mode 0 return 2.
            if (containerStatus >= 2)
                return StoreStatus(this, containerStatus, pStatuses);
        }
        // Mode 2 lets negative ids pass, here as in CheckValidity.
        if (mode != 2 && m_id < 0)
        {
            AppendToMessageLog(21702u, static_cast<const void*>(this), m_id);
            return 2;
        }
        if (containerStatus == 1)
            return StoreStatus(this, 1, pStatuses);
        return 0;
    }
    catch (CException* e)
    {
        // An exception caught by pointer has to be freed with Delete by its handler.
        e->Delete();
    }
    catch (...)
    {
    }
    // Reached only from the two handlers, as each path through the try block returns.
    AppendToMessageLog(21714u, static_cast<LPCTSTR>(GetEntityDescription(this)));
    return 3;
}

bool CEntity::IsDrawingElement() const
{
    return false;
}

int CEntity::GetEntityType() const
{
    return KVR_Entity;
}

// ---- serialisation repairs

void CEntity::NoteSerializeRepair(bool bStoring, int type)
{
    if (type >= KVR_EndOfEntityTypes)
        AfxAssertFailedLine(__FILE__, __LINE__, "entityType < KVR_EndOfEntityTypes");
    // A code outside the tables is reported and not recorded: writing past them would corrupt memory.
    if (type < 0 || type >= KVR_EndOfEntityTypes)
        return;
    (bStoring ? s_repairedStoring : s_repairedLoading)[type] = true;
}

void CEntity::ClearSerializeRepairs()
{
    std::fill(std::begin(s_repairedStoring), std::end(s_repairedStoring), false);
    std::fill(std::begin(s_repairedLoading), std::end(s_repairedLoading), false);
}

bool CEntity::WasRepaired(bool bStoring, int type)
{
    // Codes outside the tables count as not repaired, in keeping with NoteSerializeRepair, which
    // does not record them.
    if (type < 0 || type >= KVR_EndOfEntityTypes)
        return false;
    return (bStoring ? s_repairedStoring : s_repairedLoading)[type];
}

// ---- validity helpers

CString GetEntityDescription(const CEntity* pEntity)
{
    if (pEntity == nullptr)
        return CString(u"(NULL}");
    // Called while damaged entities are being reported, so a failing class name or id must not
    // throw out of here; a fixed text replaces it. A readable entity gives, for example,
    // CDrawingElement (12).
    try
    {
        CString text;
        text.Format(u"%s (%d)", static_cast<LPCTSTR>(pEntity->GetClassName()), pEntity->GetId());
        return text;
    }
    catch (CException* e)
    {
        e->Delete();
    }
    catch (...)
    {
    }
    return CString(u"(Garbage)");
}

bool ReportValidityFix(CEntity*, int mode)
{
    // Mode 1 is the repairing mode. After true the caller must make the repair itself, since it is
    // already logged and noted here.
    if (mode != 1)
        return false;
    AppendToMessageLog(21729u);
    CValidityPass::ModelRepaired();
    return true;
}

int SetValidityStatus(CEntity* pEntity, int status, CValidityStatusMap* pStatuses)
{
    // Without a map the status still reaches the caller through the return value.
    if (pStatuses != nullptr)
        (*pStatuses)[pEntity] = status;
    return status;
}

int CheckEntityValidity(CEntity* pEntity, int mode, CValidityStatusMap* pStatuses)
{
    // Calling the check through a null object is undefined behaviour; the null case is answered here.
    if (pEntity == nullptr)
    {
        // A null entity gets no entry in the map; its 3 reaches the caller as the result alone.
        AppendToMessageLog(21700u, u"CEntity");
        return 3;
    }
    return pEntity->CheckValidity(mode, pStatuses);
}
