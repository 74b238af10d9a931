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
    : CEntityInherit(other), m_nStoredWord(other.m_nStoredWord), m_nRefCount(0)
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

void CAttribute::SwapOwn(CAttribute& other)
{
    std::swap(m_nStoredWord, other.m_nStoredWord);
    std::swap(m_nRefCount, other.m_nRefCount);
}

void CAttribute::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pOther");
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
