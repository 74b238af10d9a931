/*
 * Object classes through which the archive tests drive creation, schema numbers, rollback and
 * failing reads, with the helpers that free what such reads leave. Control runs from CArchive into
 * a class's Serialize and back into the archive for nested pointers, so a graph is read by
 * recursion. CArcTestOwner notes the parts it adopts in one set shared by the process, and
 * DeleteLoadedObjects asks that set which loaded objects already have an owner.
 * RegisterArchiveTestClasses has to run first: reading finds classes by name, and IsClassRecord
 * walks the list of registered classes.
 */
#include "tests/foundation/archive_classes.h"

#include <new>
#include <stdexcept>
#include <unordered_set>

#include "foundation/cexception.h"
#include "foundation/cptrarray.h"

int ArchiveTestCounter::s_nLive = 0;
int CArcTestThrower::s_nFailure = CArcTestThrower::none;

IMPLEMENT_SERIAL(CArcTestNode, CObject, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_SERIAL(CArcTestOwner, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CArcTestLeaf, CObject, VERSIONABLE_SCHEMA | 7)
IMPLEMENT_SERIAL(CArcTestFixed, CObject, 0)
IMPLEMENT_SERIAL(CArcTestThrower, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CArcTestUncreatable, CObject, 0)
IMPLEMENT_SERIAL(CArcTestLinker, CObject, VERSIONABLE_SCHEMA | 0)

void RegisterArchiveTestClasses()
{
    for (CRuntimeClass* pClass :
         {RUNTIME_CLASS(CArcTestNode), RUNTIME_CLASS(CArcTestOwner), RUNTIME_CLASS(CArcTestLeaf),
          RUNTIME_CLASS(CArcTestFixed), RUNTIME_CLASS(CArcTestThrower), RUNTIME_CLASS(CArcTestUncreatable),
          RUNTIME_CLASS(CArcTestLinker)})
        AfxClassInit(pClass);
}

int CArcTestLinker::s_nLiveAtRollback = -1;
std::vector<int> CArcTestLinker::s_rollbackOrder;

void CArcTestLinker::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_pOld << m_pNew << m_dwData;
        return;
    }
    m_pOld = DYNAMIC_DOWNCAST(CArcTestNode, ar.ReadObject(nullptr));
    m_pNew = DYNAMIC_DOWNCAST(CArcTestNode, ar.ReadObject(nullptr));
    if (m_pOld != nullptr)
    {
        CArcTestNode* pOld = m_pOld;
        // The old link is kept before it is overwritten, and the undo step captures both pointers
        // by value, so it needs nothing from this linker when it runs.
        CArcTestNode* pWas = pOld->m_pNext;
        pOld->m_pNext = m_pNew;
        ar.AddReadRollback(
            [pOld, pWas]
            {
                s_nLiveAtRollback = s_nLive;
                s_rollbackOrder.push_back(1);
                pOld->m_pNext = pWas;
            });
        // The second link's step is the plain call on this object, registered after the first.
        m_pOtherWas = pOld->m_pOther;
        pOld->m_pOther = m_pNew;
        ar.AddReadRollback(
            [](void* pObject)
            {
                auto* pLinker = static_cast<CArcTestLinker*>(pObject);
                s_rollbackOrder.push_back(2);
                pLinker->m_pOld->m_pOther = pLinker->m_pOtherWas;
            },
            this);
    }
    // Because this is read last, a stream cut within it fails after both links are set and both
    // undo steps registered.
    ar >> m_dwData;
}
IMPLEMENT_DYNAMIC(CArcTestTransient, CObject)

void CArcTestNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_nValue << m_strName;
        ar << m_pNext << m_pOther;
        return;
    }
    m_nSchemaRead = ar.m_nObjectSchema;
    ar >> m_nValue >> m_strName;
    ar >> m_pNext >> m_pOther;
}

namespace
{
std::unordered_set<const CObject*>& OwnedParts()
{
    static std::unordered_set<const CObject*> s_parts;
    return s_parts;
}

// True when pOb was created by the read that started with the table at nBefore entries: it then sits
// right after the entries of that moment (behind its class record when the class was new).
bool IsNewlyRead(const CArchive& ar, UINT nBefore, const CObject* pOb)
{
    // Two slots are enough: with nBefore 3 and a new class, the class takes entry 3 and the object
    // 4; with a known class the object takes 3. A back reference finds its object at a lower index
    // and is not new.
    for (UINT i = nBefore; i < nBefore + 2 && i < ar.m_nMapCount; ++i)
    {
        if (ar.m_pLoadArray->GetAt(i) == pOb)
            return true;
    }
    return false;
}

bool IsClassRecord(const void* p)
{
    for (const CRuntimeClass* pClass = CRuntimeClass::GetFirstClass(); pClass != nullptr;
         pClass = pClass->m_pNextClass)
    {
        if (pClass == p)
            return true;
    }
    return false;
}
} // namespace

bool CArcTestOwner::IsOwnedPart(const CObject* pOb)
{
    return OwnedParts().count(pOb) != 0;
}

CArcTestOwner::~CArcTestOwner()
{
    for (CObject* pPart : m_parts)
    {
        // Erased before the delete, so that a later object at the same address is not taken for an
        // owned part; for a part that was never entered this does nothing.
        OwnedParts().erase(pPart);
        delete pPart;
    }
    --s_nLive;
}

void DeleteLoadedObjects(CArchive& ar)
{
    if (ar.m_pLoadArray == nullptr)
        return;
    // Collected first and deleted afterwards: deleting an owner takes its parts out of the set,
    // and a part met later in the same pass would then look unowned and be deleted twice.
    std::vector<CObject*> free;
    for (INT_PTR i = 1; i < ar.m_pLoadArray->GetSize(); ++i)
    {
        void* p = ar.m_pLoadArray->GetAt(i);
        if (p != nullptr && !IsClassRecord(p) && !CArcTestOwner::IsOwnedPart(static_cast<CObject*>(p)))
            free.push_back(static_cast<CObject*>(p));
    }
    for (CObject* pOb : free)
        delete pOb;
}

void CArcTestOwner::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_parts.size()));
        for (CObject* pPart : m_parts)
            ar << pPart;
        return;
    }
    DWORD nCount = ar.ReadCount();
    // Never trust a count for an allocation: each part costs at least two bytes of the stream.
    if (nCount > ar.GetBytesLeft() / 2)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    m_parts.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i)
    {
        UINT nBefore = ar.m_nMapCount;
        CObject* pPart = ar.ReadObject(nullptr);
        // Null, this owner itself and objects read earlier are skipped, so a part named twice is
        // adopted once and deleted once.
        if (pPart != nullptr && pPart != this && IsNewlyRead(ar, nBefore, pPart))
        {
            m_parts.push_back(pPart);
            OwnedParts().insert(pPart);
        }
    }
}

void CArcTestLeaf::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_dwData;
    else
    {
        m_nSchemaRead = ar.m_nObjectSchema;
        ar >> m_dwData;
    }
}

void CArcTestFixed::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_dValue;
    else
        ar >> m_dValue;
}

void CArcTestThrower::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    switch (s_nFailure)
    {
    case badAlloc:
        throw std::bad_alloc();
    case lengthError:
        throw std::length_error("vector");
    case fileException:
        AfxThrowFileException(CFileException::generic, 0, u"part");
    case transientReference:
        ar.ReadObject(RUNTIME_CLASS(CArcTestTransient));
        break;
    default:
        break;
    }
}

CArcTestUncreatable::CArcTestUncreatable()
{
    AfxThrowNotSupportedException();
}
