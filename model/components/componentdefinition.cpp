#include "model/components/componentdefinition.h"

#include <algorithm>
#include <memory>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "geometry/tolerance.h"
#include "model/algorithms/perimeterfinder.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/thumbnail.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/materials/modelimage.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CComponentDefinition, CComponent, VERSIONABLE_SCHEMA | 10)

namespace
{

bool ReadDictionaryBool(const CEntity* pEntity, const char16_t* pszDictionary, const char16_t* pszKey)
{
    CAttributeContainer* pContainer = pEntity->GetAttributeContainer();
    if (pContainer == nullptr)
        return false;
    auto* pDictionary =
        dynamic_cast<CAttributeNamed*>(pContainer->FindAttribute(KVR_AttributeNamed, CString(pszDictionary)));
    if (pDictionary == nullptr)
        return false;
    bool bValue = false;
    return pDictionary->GetValue(CString(pszKey)).GetBool(bValue) && bValue;
}

} // namespace

void CComponentDefinition::Notify(int kind, CComponentDefinition* pDefinition, CComponentInstance* pInstance)
{
    ComponentNotificationData data{kind, pDefinition, pInstance};
    CNotificationCenter::GetInstance()->PostNotification(notification::kComponent, &data);
}

CComponentDefinition::CComponentDefinition()
    : m_bEdited(false), m_referencePoint(0.0, 0.0, 0.0), m_pBehavior(nullptr), m_type(kComponent),
      m_pThumbnail(nullptr), m_pPerimeterFinder(nullptr), m_changeStamp(0)
{
    m_pLayer = nullptr;
    m_pBehavior = new CComponentBehavior(nullptr);
    m_pBehavior->SetParent(this);
}

CComponentDefinition::CComponentDefinition(const CComponent& component)
    : CEntityInherit(component, true), m_bEdited(false), m_referencePoint(0.0, 0.0, 0.0),
      m_pBehavior(nullptr), m_type(kComponent), m_pThumbnail(nullptr), m_pPerimeterFinder(nullptr),
      m_changeStamp(0)
{
    CopyAttributes(&component, false);
    m_pBehavior = new CComponentBehavior(nullptr);
    m_pBehavior->SetParent(this);
}

CComponentDefinition::CComponentDefinition(const CComponentDefinition& other)
    : CEntityInherit(other), m_guid(other.m_guid), m_name(other.m_name), m_description(other.m_description),
      m_path(other.m_path), m_timeStamp(other.m_timeStamp), m_bEdited(other.m_bEdited),
      m_referencePoint(other.m_referencePoint), m_instances(other.m_instances), m_pBehavior(nullptr),
      m_type(other.m_type), m_pThumbnail(other.m_pThumbnail), m_pPerimeterFinder(nullptr), m_changeStamp(0)
{
}

CComponentDefinition::~CComponentDefinition()
{
    delete m_pPerimeterFinder;
    // Only the drawing layer makes a display list; without it there is none to let go of.
    if (HasDrawingLayer())
        ReleaseDisplayList();
    // As for the component's sub-objects: only a definition deleted without Erase still holds these.
    CUndoSuspend suspend(true);
    if (m_pBehavior != nullptr && m_pBehavior->GetParent() == this)
        m_pBehavior->Erase();
    if (m_pThumbnail != nullptr && m_pThumbnail->GetParent() == this)
        m_pThumbnail->Erase();
}

CComponentDefinition* CComponentDefinition::Create(const CString* pName, int type)
{
    auto* pDefinition = new CComponentDefinition;
    if (pName != nullptr)
        pDefinition->SetName(*pName);
    pDefinition->SetType(type);
    pDefinition->GenerateGuid();
    pDefinition->UpdateTimeStamp();
    pDefinition->SetThumbnail(new CThumbnail);
    return pDefinition;
}

void CComponentDefinition::SwapOwn(CComponentDefinition& other)
{
    std::swap(m_guid, other.m_guid);
    std::swap(m_path, other.m_path);
    std::swap(m_timeStamp, other.m_timeStamp);
    std::swap(m_bEdited, other.m_bEdited);
    std::swap(m_instances, other.m_instances);
    std::swap(m_name, other.m_name);
    std::swap(m_description, other.m_description);
    std::swap(m_referencePoint, other.m_referencePoint);
    const bool bSameType = m_type == other.m_type;
    std::swap(m_type, other.m_type);
    std::swap(m_pThumbnail, other.m_pThumbnail);
    if (!bSameType)
        Notify(kComponentTypeSwapped, this, nullptr);
    else if (!m_guid.IsNull())
        Notify(kComponentRenamed, this, nullptr);
}

// ---- identity and settings

void CComponentDefinition::SetGuid(const CGuid& guid)
{
    if (guid == m_guid)
        return;
    RecordChange(true);
    m_guid = guid;
}

void CComponentDefinition::GenerateGuid()
{
    CGuid guid;
    guid.Generate();
    SetGuid(guid);
}

void CComponentDefinition::SetName(LPCTSTR lpszName)
{
    CString name(lpszName);
    if (name.Compare(m_name) == 0)
        return;
    RecordChange(true);
    m_name = name;
    Notify(kComponentRenamed, this, nullptr);
}

void CComponentDefinition::SetDescription(LPCTSTR lpszDescription)
{
    CString description(lpszDescription);
    if (description.Compare(m_description) == 0)
        return;
    RecordChange(true);
    m_description = description;
}

void CComponentDefinition::SetPath(LPCTSTR lpszPath)
{
    CString path(lpszPath);
    if (path.CompareNoCase(m_path) == 0)
        return;
    RecordChange(true);
    m_path = path;
}

void CComponentDefinition::SetTimeStamp(CTime time)
{
    RecordChange(true);
    m_timeStamp = time;
}

void CComponentDefinition::UpdateTimeStamp()
{
    SetTimeStamp(CTime::GetCurrentTime());
}

void CComponentDefinition::SetEdited(bool bEdited)
{
    if (bEdited == m_bEdited)
        return;
    RecordChange(true);
    m_bEdited = bEdited;
}

void CComponentDefinition::SetType(int type)
{
    if (type == m_type)
        return;
    RecordChange(true);
    m_type = type;
}

void CComponentDefinition::SetReferencePoint(const CPoint3d& point, bool bKeepOnBase)
{
    CPoint3d p = point;
    if (bKeepOnBase && m_pBehavior != nullptr && m_pBehavior->GetAlign())
        p.m_z = 0.0;
    if (p.IsEqual(m_referencePoint, g_lengthTolerance))
        return;
    RecordChange(true);
    m_referencePoint = p;
}

void CComponentDefinition::ResetReferencePoint()
{
    SetReferencePoint(CPoint3d(0.0, 0.0, 0.0), false);
}

void CComponentDefinition::CenterReferencePoint()
{
    const CPoint3d center = GetBounds().GetCenter();
    SetReferencePoint(CPoint3d(center.X(), center.Y(), 0.0), false);
}

void CComponentDefinition::SetThumbnail(CThumbnail* pThumbnail)
{
    if (pThumbnail == m_pThumbnail)
        return;
    RecordChange(true);
    if (m_pThumbnail != nullptr)
        m_pThumbnail->Erase();
    m_pThumbnail = pThumbnail;
    if (m_pThumbnail != nullptr)
        m_pThumbnail->SetParent(this);
}

void CComponentDefinition::InvalidateThumbnail()
{
    if (m_pThumbnail == nullptr)
        return;
    m_pThumbnail->RecordChange(true);
    m_pThumbnail->SetImage(nullptr);
}

bool CComponentDefinition::IsHiddenInBrowser() const
{
    return ReadDictionaryBool(this, CAttributeNamed::kDynamicAttributes, u"_hideinbrowser");
}

bool CComponentDefinition::UsesGeoReferencing() const
{
    return ReadDictionaryBool(this, u"GeoReference", u"UsesGeoReferencing");
}

CDefinitionList* CComponentDefinition::GetDefinitionList() const
{
    if (auto* pList = dynamic_cast<CDefinitionList*>(GetParent()))
        return pList;
    CKorvantaModel* pModel = GetModel();
    if (pModel == nullptr || pModel->GetRootComponent() == nullptr)
        return nullptr;
    return pModel->GetRootComponent()->GetDefinitions();
}

// ---- instances

CComponentInstance* CComponentDefinition::GetInstance(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_instances.size()))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "index >= 0 && index < (int) m_instances.size()");
        return nullptr;
    }
    return m_instances[static_cast<size_t>(index)];
}

bool CComponentDefinition::HasInstance(CComponentInstance* pInstance) const
{
    if (pInstance == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "instance");
        return false;
    }
    return std::find(m_instances.begin(), m_instances.end(), pInstance) != m_instances.end();
}

void CComponentDefinition::AddInstance(CComponentInstance* pInstance)
{
    if (pInstance == nullptr || pInstance->GetDefinition() != nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "instance && instance->GetDefinition() == NULL");
        return;
    }
    if (HasInstance(pInstance))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "!HasInstance(instance)");
        return;
    }
    RecordChange(true);
    m_instances.push_back(pInstance);
    pInstance->SetDefinition(this);
    Notify(kComponentInstanceAdded, this, pInstance);
}

void CComponentDefinition::RemoveInstance(CComponentInstance* pInstance)
{
    if (pInstance == nullptr || pInstance->GetDefinition() != this)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "instance && instance->GetDefinition() == this");
        return;
    }
    RecordChange(true);
    auto it = std::find(m_instances.begin(), m_instances.end(), pInstance);
    if (it == m_instances.end())
    {
        KV_ASSERT(0);
        return;
    }
    m_instances.erase(it);
    pInstance->SetDefinition(nullptr);
    Notify(kComponentInstanceRemoved, this, pInstance);
}

CComponentInstance* CComponentDefinition::CreateInstance()
{
    CComponentInstance* pInstance = nullptr;
    switch (m_type)
    {
    case kComponent:
        pInstance = new CComponentInstance;
        break;
    case kGroupComponent:
        pInstance = new CGroup;
        break;
    case kImageComponent:
        pInstance = new CImage;
        break;
    default:
        return nullptr;
    }
    AddInstance(pInstance);
    return pInstance;
}

void CComponentDefinition::MoveInstancesTo(CComponentDefinition* pDefinition)
{
    if (pDefinition == nullptr || pDefinition == this)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pDef != NULL && pDef != this");
        return;
    }
    RecordChange(true);
    const std::vector<CComponentInstance*> instances = m_instances;
    for (CComponentInstance* pInstance : instances)
    {
        pInstance->SetDefinition(nullptr);
        pDefinition->AddInstance(pInstance);
    }
    m_instances.clear();
    pDefinition->NotifyDrivingElements();
}

void CComponentDefinition::DetachAllInstances()
{
    RecordChange(true);
    for (CComponentInstance* pInstance : m_instances)
        pInstance->SetDefinition(nullptr);
    m_instances.clear();
}

int CComponentDefinition::CountInstancesIn(CComponent* pComponent) const
{
    int count = 0;
    for (CComponentInstance* pInstance : m_instances)
        if (pInstance->GetParent() == pComponent)
            ++count;
    return count;
}

int CComponentDefinition::CountAllInstances() const
{
    CEntitySet visited;
    return CountAllInstances(visited);
}

int CComponentDefinition::CountAllInstances(CEntitySet& visited) const
{
    // A definition that contains itself through its instances would count without end.
    if (!visited.Add(const_cast<CComponentDefinition*>(this)))
        return 0;
    int count = 0;
    for (CComponentInstance* pInstance : m_instances)
    {
        auto* pParent = dynamic_cast<CComponent*>(pInstance->GetParent());
        if (pParent == nullptr)
            continue;
        if (auto* pEnclosing = dynamic_cast<CComponentDefinition*>(pParent))
            count += pEnclosing->CountAllInstances(visited);
        else
            ++count;
    }
    visited.Remove(const_cast<CComponentDefinition*>(this));
    return count;
}

void CComponentDefinition::GetParentComponents(CEntitySet& set, bool bRecursive) const
{
    CEntitySet visited;
    GetParentComponents(set, bRecursive, visited);
}

void CComponentDefinition::GetParentComponents(CEntitySet& set, bool bRecursive, CEntitySet& visited) const
{
    if (!visited.Add(const_cast<CComponentDefinition*>(this)))
        return;
    for (CComponentInstance* pInstance : m_instances)
    {
        auto* pParent = dynamic_cast<CComponent*>(pInstance->GetParent());
        if (pParent == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pParent");
            continue;
        }
        set.Add(pParent);
        if (bRecursive)
            if (auto* pEnclosing = dynamic_cast<CComponentDefinition*>(pParent))
                pEnclosing->GetParentComponents(set, true, visited);
    }
}

bool CComponentDefinition::IsUsedIn(CComponent* pComponent, bool bRecursive) const
{
    CEntitySet visited;
    return IsUsedIn(pComponent, bRecursive, visited);
}

bool CComponentDefinition::IsUsedIn(CComponent* pComponent, bool bRecursive, CEntitySet& visited) const
{
    if (!visited.Add(const_cast<CComponentDefinition*>(this)))
        return false;
    CEntitySet enclosing;
    for (CComponentInstance* pInstance : m_instances)
    {
        CEntity* pParent = pInstance->GetParent();
        if (pParent == pComponent)
            return true;
        if (auto* pDefinition = dynamic_cast<CComponentDefinition*>(pParent))
            enclosing.Add(pDefinition);
    }
    if (!bRecursive)
        return false;
    for (CEntity* pEntity : enclosing)
        if (static_cast<CComponentDefinition*>(pEntity)->IsUsedIn(pComponent, true, visited))
            return true;
    return false;
}

bool CComponentDefinition::CanContain(CComponent* pComponent)
{
    auto* pDefinition = dynamic_cast<CComponentDefinition*>(pComponent);
    return pDefinition == nullptr ? pComponent != nullptr : CanContain(pDefinition);
}

bool CComponentDefinition::CanContain(CComponentDefinition* pOther)
{
    if (pOther == nullptr || pOther == this)
        return false;
    CEntitySet reachable;
    reachable.Add(pOther);
    pOther->CollectDefinitions(reachable, true);
    CEntitySet parents;
    GetParentComponents(parents, true);
    for (CEntity* pEntity : reachable)
        if (pEntity == this || parents.Contains(pEntity))
            return false;
    return true;
}

bool CComponentDefinition::IsOnlyInsidePathDefinitions() const
{
    if (m_instances.empty())
        return false;
    for (CComponentInstance* pInstance : m_instances)
    {
        CEntity* pParent = pInstance->GetParent();
        if (pParent == nullptr)
            AfxAssertFailedLine(__FILE__, __LINE__, "pParent");
        auto* pDefinition = dynamic_cast<CComponentDefinition*>(pParent);
        if (pDefinition == nullptr)
            return false;
        if (!pDefinition->IsOnlyInsidePathDefinitions() && pDefinition->m_path.IsEmpty())
            return false;
    }
    return true;
}

// ---- geometry hooks

void CComponentDefinition::Transform(const CTransformation& transform)
{
    if (transform.IsIdentity())
        return;
    RecordChange(true);
    CComponent::Transform(transform);
    CPoint3d reference = transform * m_referencePoint;
    if (m_pBehavior != nullptr && m_pBehavior->GetAlign())
        reference.m_z = 0.0;
    if (!reference.IsEqual(m_referencePoint, g_lengthTolerance))
        m_referencePoint = reference;
    // The instances take the inverse, so that nothing moves in the model.
    const CTransformation inverse = transform.GetInverse();
    for (CComponentInstance* pInstance : m_instances)
        pInstance->SetTransform(pInstance->GetTransform() * inverse);
}

void CComponentDefinition::InvalidateParentBounds()
{
    for (CComponentInstance* pInstance : m_instances)
        if (auto* pParent = dynamic_cast<CComponent*>(pInstance->GetParent()))
            if (pParent != this)
                pParent->InvalidateBounds();
}

void CComponentDefinition::InvalidateBounds()
{
    if (!AreBoundsValid())
        return;
    CComponent::InvalidateBounds();
    InvalidateParentBounds();
}

void CComponentDefinition::AddElementBounds(CDrawingElement* pElement)
{
    CComponent::AddElementBounds(pElement);
    if (pElement != nullptr)
        pElement->AddTransformedBounds(m_editTransform.GetInverse(), m_localBounds);
    InvalidateParentBounds();
}

void CComponentDefinition::AddPointToBounds(const CPoint3d& point)
{
    CComponent::AddPointToBounds(point);
    // The parents take the point in their own coordinates, where the instance places it.
    for (CComponentInstance* pInstance : m_instances)
        if (auto* pParent = dynamic_cast<CComponent*>(pInstance->GetParent()))
            if (pParent != this)
                pParent->AddPointToBounds(pInstance->GetTransform() * point);
}

void CComponentDefinition::NotifyDrivingElements()
{
    for (CComponentInstance* pInstance : m_instances)
        pInstance->NotifyDrivingElements();
}

// ---- erasing

void CComponentDefinition::Erase()
{
    RecordChange(true);
    Notify(kComponentRemoved, this, nullptr);
    if (m_pBehavior != nullptr)
    {
        CComponentBehavior* pBehavior = m_pBehavior;
        m_pBehavior = nullptr;
        pBehavior->Erase();
    }
    if (HasDrawingLayer())
        ReleaseDisplayList();
    if (m_pThumbnail != nullptr)
    {
        CThumbnail* pThumbnail = m_pThumbnail;
        m_pThumbnail = nullptr;
        pThumbnail->Erase();
    }
    CComponent::Erase();
}

// ---- persistence

void CComponentDefinition::Serialize(CArchive& ar)
{
    CComponent::Serialize(ar);
    m_guid.Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_name << m_description << m_path;
        ar << static_cast<LONG>(m_timeStamp.GetTime());
        ar << m_bEdited;
        ar << m_referencePoint;
        m_pBehavior->Serialize(ar);
        ar << static_cast<LONG>(m_type);
        ar.WriteObject(m_pThumbnail);
        return;
    }

    const UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CComponentDefinition));
    if (nSchema > 2)
        ar >> m_name >> m_description;
    if (nSchema < 4)
    {
        LONG count = 0;
        ar >> count;
        // Every string takes at least its one-byte length.
        if (count < 0 || static_cast<ULONGLONG>(count) > ar.GetBytesLeft())
            AfxThrowArchiveException(CArchiveException::badIndex);
        for (LONG i = 0; i < count; ++i)
            ar >> m_path;
    }
    else
    {
        ar >> m_path;
    }
    DWORD time = 0;
    ar >> time;
    m_timeStamp = CTime(static_cast<time_t>(static_cast<int32_t>(time)));
    if (nSchema > 8)
        ar >> m_bEdited;
    if (nSchema > 4)
        ar >> m_referencePoint;
    if (nSchema < 6)
    {
        m_instances.clear();
        LONG count = 0;
        ar >> count;
        if (count < 0 || static_cast<ULONGLONG>(count) * 2 > ar.GetBytesLeft())
            AfxThrowArchiveException(CArchiveException::badIndex);
        // The instances register themselves when they read their definition link.
        for (LONG i = 0; i < count; ++i)
        {
            CComponentInstance* pDropped = nullptr;
            ar >> pDropped;
        }
    }
    if (nSchema > 1)
        m_pBehavior->Serialize(ar);
    if (nSchema < 7)
        m_pLayer = nullptr;
    if (nSchema > 7)
    {
        LONG type = 0;
        ar >> type;
        m_type = static_cast<int>(type);
    }
    if (nSchema > 9)
    {
        delete m_pThumbnail;
        m_pThumbnail = nullptr;
        ar >> m_pThumbnail;
        // A thumbnail another definition holds stays with it: two owners would erase it twice.
        if (m_pThumbnail != nullptr && m_pThumbnail->GetParent() != nullptr &&
            m_pThumbnail->GetParent() != this)
        {
            KV_ASSERT(0);
            m_pThumbnail = nullptr;
        }
        if (m_pThumbnail != nullptr)
        {
            m_pThumbnail->SetParent(this);
            return;
        }
    }
    if (m_pThumbnail == nullptr)
    {
        m_pThumbnail = new CThumbnail;
        m_pThumbnail->SetParent(this);
        m_pThumbnail->SetDefaultCamera();
    }
}

// ---- validity

int CComponentDefinition::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    const CLazyEntityDescription description(this);
    if (mode != 2)
    {
        if (m_name.IsEmpty())
        {
            AppendToMessageLog(21867u, static_cast<LPCTSTR>(description));
            if (ReportValidityFix(this, mode))
            {
                CDefinitionList* pList = GetDefinitionList();
                const CString base(static_cast<UINT>(20464));
                m_name = pList != nullptr ? pList->GetUniqueNameFromIndex(base, true) : base;
            }
            else
            {
                status = 1;
            }
        }
        if (!m_referencePoint.IsValid())
        {
            AppendToMessageLog(21734u, static_cast<LPCTSTR>(description));
            return SetValidityStatus(this, 2, pStatuses);
        }
    }
    for (int i = static_cast<int>(m_instances.size()) - 1; i >= 0; --i)
    {
        if (i >= static_cast<int>(m_instances.size()))
            continue;
        CComponentInstance* pInstance = m_instances[static_cast<size_t>(i)];
        if (pInstance == nullptr || !pInstance->IsKindOf(RUNTIME_CLASS(CComponentInstance)))
        {
            AppendToMessageLog(21735u, i, static_cast<LPCTSTR>(GetEntityDescription(pInstance)));
            StoreStatus(pInstance, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (dynamic_cast<CComponent*>(pInstance->GetParent()) == nullptr)
        {
            AppendToMessageLog(21922u, static_cast<LPCTSTR>(GetEntityDescription(pInstance)));
            if (ReportValidityFix(this, mode))
                pInstance->Erase();
            else
                status = 1;
        }
    }
    if (m_pBehavior == nullptr || !m_pBehavior->IsKindOf(RUNTIME_CLASS(CComponentBehavior)))
    {
        AppendToMessageLog(21736u, static_cast<LPCTSTR>(description));
        StoreStatus(m_pBehavior, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (pStatuses != nullptr)
    {
        const int behavior = m_pBehavior->CheckValidity(mode, nullptr);
        if (behavior >= 2)
            return SetValidityStatus(this, behavior, pStatuses);
        if (behavior == 1)
            status = 1;
    }
    if (mode != 2 && (m_type < 0 || m_type > kImageComponent))
    {
        AppendToMessageLog(21737u, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            m_type = kComponent;
        }
        else
        {
            status = 1;
        }
    }
    if (m_pThumbnail != nullptr)
    {
        if (!m_pThumbnail->IsKindOf(RUNTIME_CLASS(CThumbnail)))
        {
            AppendToMessageLog(21738u, static_cast<LPCTSTR>(description));
            StoreStatus(m_pThumbnail, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (pStatuses != nullptr)
        {
            const int thumbnail = m_pThumbnail->CheckValidity(mode, nullptr);
            if (thumbnail >= 2)
                return SetValidityStatus(this, thumbnail, pStatuses);
            if (thumbnail == 1)
                status = 1;
        }
    }
    if (CMaterial* pMaterial = GetMaterial())
    {
        AppendToMessageLog(20019u, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
        {
            for (CComponentInstance* pInstance : m_instances)
                pInstance->SetMaterial(pMaterial);
            SetMaterial(nullptr);
        }
        else
        {
            status = 1;
        }
    }
    if (!IsOnDefaultLayer())
    {
        AppendToMessageLog(20020u, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
        {
            CLayer* pLayer = GetLayer();
            for (CComponentInstance* pInstance : m_instances)
                pInstance->SetLayer(pLayer);
            SetLayer(nullptr);
        }
        else
        {
            status = 1;
        }
    }
    if (status != 0)
        return SetValidityStatus(this, 1, pStatuses);
    return 0;
}

CPerimeterFinder* CComponentDefinition::GetPerimeterFinder()
{
    if (m_pPerimeterFinder == nullptr)
    {
        CUndoSuspend suspend(true);
        m_pPerimeterFinder = new CPerimeterFinder;
        m_pPerimeterFinder->Run(GetContainer(), GetEditTransform());
    }
    return m_pPerimeterFinder;
}

void CComponentDefinition::ClearPerimeterFinder()
{
    delete m_pPerimeterFinder;
    m_pPerimeterFinder = nullptr;
    NotifyDrivingElements();
}
