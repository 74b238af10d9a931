/*
 * Keeps the run-time class records in a linked registry and answers type questions from them.
 * AfxClassInit must have chained a record before FromName can find it; CreateObject then builds an
 * instance through the record's factory. Derivation tests need no registration, since they rest on
 * the base links, whose order LearnLineage caches in the record.
 */
#include "foundation/cobject.h"

#include <cstring>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"

namespace
{
// Head of the registry: the most recently registered record.
CRuntimeClass* g_pFirstClass = nullptr;
} // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr,
                                       nullptr};

void AfxClassInit(CRuntimeClass* pNewClass)
{
    // Chained twice, a record would point at itself or cut the records after it from the chain.
    for (const CRuntimeClass* pClass = g_pFirstClass; pClass != nullptr; pClass = pClass->m_pNextClass)
    {
        if (pClass == pNewClass)
            return;
    }
    pNewClass->m_pNextClass = g_pFirstClass;
    g_pFirstClass = pNewClass;
}

CRuntimeClass* CRuntimeClass::GetFirstClass()
{
    return g_pFirstClass;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (lpszClassName == nullptr)
        return nullptr;
    for (CRuntimeClass* pClass = g_pFirstClass; pClass != nullptr; pClass = pClass->m_pNextClass)
    {
        if (std::strcmp(pClass->m_lpszClassName, lpszClassName) == 0)
            return pClass;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject() const
{
    if (m_pfnCreateObject == nullptr)
        return nullptr;
    try
    {
        return m_pfnCreateObject();
    }
    catch (CException* e)
    {
        // A CException travels by pointer and is released through Delete; exceptions of other
        // types pass on to the caller.
        e->Delete();
        return nullptr;
    }
}

bool CRuntimeClass::NullBaseClass()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pBaseClass != NULL");
    return false;
}

int CRuntimeClass::LearnLineage() const
{
    // Collected from this class upward, then stored reversed: for a grandchild of the root the
    // depth is 2 and slots 0 to 2 hold root, parent and class.
    std::vector<const CRuntimeClass*> chain;
    for (const CRuntimeClass* pClass = this; pClass != nullptr; pClass = pClass->m_pBaseClass)
        chain.push_back(pClass);
    const int nDepth = static_cast<int>(chain.size()) - 1;
    for (int i = 0; i <= nDepth && i < kLineageLength; ++i)
        m_lineage[i].store(chain[static_cast<size_t>(nDepth - i)], std::memory_order_relaxed);
    // Stored last and with release order, so a thread that reads this depth in GetDepth also sees
    // the filled slots.
    m_nDepth.store(nDepth, std::memory_order_release);
    return nDepth;
}

bool CRuntimeClass::IsDerivedFromDeep(const CRuntimeClass* pBaseClass, int nSteps) const
{
    // Serves bases at depth 12 or more, which have no slot: from depth 14 to a base at depth 12 it
    // climbs two links and compares there.
    const CRuntimeClass* pClass = this;
    for (; nSteps > 0 && pClass != nullptr; --nSteps)
        pClass = pClass->m_pBaseClass;
    return pClass == pBaseClass;
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

CObject::~CObject()
{
    CArchive::ObjectDestroyed(this);
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

CObject* AfxDynamicDownCast(const CRuntimeClass* pClass, CObject* pObject)
{
    if (pObject != nullptr && pObject->IsKindOf(pClass))
        return pObject;
    return nullptr;
}
