#include "model/entity/attribute.h"

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versioninfo.h"

IMPLEMENT_SERIAL(CAttribute, CEntity, VERSIONABLE_SCHEMA | 0)

CAttribute::CAttribute() : m_nStoredWord(0), m_nRefCount(0) {}

CAttribute::CAttribute(const CAttribute& other)
    : CEntity(other), m_nStoredWord(other.m_nStoredWord), m_nRefCount(0)
{
}

CAttribute::~CAttribute() = default;

void CAttribute::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        // Attributes do not exist in version 3 files.
        if (CVersionInfo::GetFileVersion() == KORVANTA3_0)
        {
            KV_ASSERT(0);
            return;
        }
        ar << m_nStoredWord;
    }
    else
    {
        ar >> m_nStoredWord;
    }
}

void CAttribute::Erase()
{
    CEntity::Erase();
}

CEntity* CAttribute::Clone() const
{
    return new CAttribute(*this);
}

void CAttribute::Swap(CEntity& other)
{
    CEntity::Swap(other);
    CAttribute* pOther = DYNAMIC_DOWNCAST(CAttribute, &other);
    KV_ASSERT(pOther);
    if (pOther == nullptr)
        return;
    std::swap(m_nStoredWord, pOther->m_nStoredWord);
    std::swap(m_nRefCount, pOther->m_nRefCount);
}

int CAttribute::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    int settled = 0;
    if (IsValidityCheckSettled(pStatuses, RUNTIME_CLASS(CAttribute), u"CAttribute", settled))
        return settled;
    try
    {
        int status = CEntity::CheckValidity(mode, pStatuses);
        if (status != 0)
            return SetValidityStatus(this, status, pStatuses);
        return 0;
    }
    catch (CException* e)
    {
        e->Delete();
    }
    catch (...)
    {
    }
    AppendToMessageLog(21714u, static_cast<LPCTSTR>(GetEntityDescription(this)));
    return SetValidityStatus(this, 3, pStatuses);
}

int CAttribute::GetEntityType() const
{
    return KVR_Attribute;
}

DWORD CAttribute::AddReference()
{
    RecordChange(true);
    return ++m_nRefCount;
}

DWORD CAttribute::ReleaseReference()
{
    RecordChange(true);
    if (m_nRefCount > 0)
        --m_nRefCount;
    if (m_nRefCount != 0)
        return m_nRefCount;
    Erase();
    return 0;
}

DWORD CAttribute::GetReferenceCount() const
{
    return m_nRefCount;
}

CAttribute* CAttribute::CloneAttribute() const
{
    CEntity* pCopy = Clone();
    CAttribute* pAttribute = DYNAMIC_DOWNCAST(CAttribute, pCopy);
    if (pAttribute == nullptr)
        delete pCopy;
    return pAttribute;
}

bool CAttribute::ShouldSave() const
{
    return true;
}

bool CAttribute::MatchesName(const CString&) const
{
    return false;
}

CAttribute* CAttribute::Duplicate() const
{
    CAttribute* pCopy = CloneAttribute();
    if (pCopy == nullptr)
        return nullptr;
    if (g_bUndoRecording)
    {
        CUndoOperation* pOperation = GetUndoOperation();
        KV_ASSERT(pOperation);
        if (pOperation != nullptr)
            pOperation->RecordCreate(pCopy);
    }
    if (CEntityIdSuspend::IsAssigningIds())
        pCopy->AssignNewId();
    return pCopy;
}
