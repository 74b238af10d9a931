#include "model/entity/backreferencemanager.h"

#include <algorithm>

#include "foundation/cexception.h"
#include "model/entity/entity.h"
#include "model/entity/filters.h"
#include "model/text/dimension.h"
#include "model/text/text.h"

CBackReferenceManager::CBackReferenceManager() : m_bEnabled(true) {}

void CBackReferenceManager::AddReference(CEntity* pFrom, CEntity* pTo)
{
    if (!m_bEnabled)
        return;
    KV_ASSERT(pFrom && pTo);
    if (pFrom == nullptr || pTo == nullptr)
        return;
    auto it = m_map.find(pFrom);
    if (it == m_map.end())
    {
        m_map[CEntityKey(pFrom)].m_referrers.push_back(pTo);
        return;
    }
    // The list being walked by a notification takes no new entries.
    KV_ASSERT(it->second.m_notifying == 0);
    if (it->second.m_notifying != 0)
        return;
    it->second.m_referrers.push_back(pTo);
}

void CBackReferenceManager::RemoveReference(CEntity* pFrom, CEntity* pTo)
{
    if (!m_bEnabled)
        return;
    KV_ASSERT(pFrom && pTo);
    if (pFrom == nullptr || pTo == nullptr)
        return;
    auto it = m_map.find(pFrom);
    KV_ASSERT(it != m_map.end());
    if (it == m_map.end())
        return;
    std::vector<CEntity*>& referrers = it->second.m_referrers;
    auto slot = std::find(referrers.begin(), referrers.end(), pTo);
    KV_ASSERT(slot != referrers.end());
    if (slot == referrers.end())
        return;
    if (it->second.m_notifying != 0)
    {
        // The running notification skips the slot and compacts the list afterwards.
        *slot = nullptr;
        return;
    }
    referrers.erase(slot);
    if (referrers.empty())
        m_map.erase(it);
}

void CBackReferenceManager::RemoveEntity(CEntity* pFrom)
{
    KV_ASSERT(pFrom);
    auto it = m_map.find(pFrom);
    KV_ASSERT(it != m_map.end());
    if (it == m_map.end())
        return;
    if (it->second.m_notifying != 0)
    {
        // The entry is being walked: empty its slots and let the notification remove it.
        std::fill(it->second.m_referrers.begin(), it->second.m_referrers.end(), nullptr);
        return;
    }
    m_map.erase(it);
}

bool CBackReferenceManager::HasReference(CEntity* pFrom, CEntity* pTo) const
{
    KV_ASSERT(pFrom && pTo);
    if (pFrom == nullptr || pTo == nullptr)
        return false;
    return m_map.find(pFrom) != m_map.end();
}

IEntityIterator* CBackReferenceManager::GetReferenceIterator(CEntity* pFrom) const
{
    auto it = m_map.find(pFrom);
    if (it == m_map.end())
        return nullptr;
    return new CBackReferenceIterator(it->second.m_referrers);
}

void CBackReferenceManager::Notify(CEntity* pFrom, int event, void* argument)
{
    KV_ASSERT(pFrom);
    if (pFrom == nullptr)
        return;
    auto it = m_map.find(pFrom);
    if (it == m_map.end())
        return;
    // Notifications of one entity do not nest.
    KV_ASSERT(it->second.m_notifying == 0);
    if (it->second.m_notifying != 0)
        return;
    const size_t n = it->second.m_referrers.size();
    KV_ASSERT(n != 0);
    if (n == 0)
    {
        m_map.erase(it);
        return;
    }
    it->second.m_notifying = event;
    for (size_t i = 0; i < n; ++i)
    {
        // Looked up afresh each time: the callbacks may change other entries of the map.
        CEntity* pReferrer = m_map[CEntityKey(pFrom)].m_referrers[i];
        if (pReferrer != nullptr)
            pReferrer->OnReferencedEntityChanged(pFrom, event, argument);
    }
    it = m_map.find(pFrom);
    it->second.m_notifying = 0;
    std::vector<CEntity*>& referrers = it->second.m_referrers;
    referrers.erase(std::remove(referrers.begin(), referrers.end(), nullptr), referrers.end());
    const size_t nLeft = referrers.size();
    if (nLeft == 0)
        m_map.erase(it);
    if (event == kBackReferenceErased)
    {
        // Every referrer of an erased entity must have let go of it.
        if (nLeft != 0)
            AfxAssertFailedLine(__FILE__, __LINE__, "n == 0");
        KV_ASSERT(m_map.find(pFrom) == m_map.end());
    }
}

bool CBackReferenceManager::CheckValidity()
{
    bool bValid = true;
    for (auto& [pFrom, entry] : m_map)
    {
        for (CEntity* pReferrer : entry.m_referrers)
        {
            if (pReferrer == nullptr)
                continue;
            int type = pReferrer->GetEntityType();
            bool bAnnotation = type == KVR_Text || type == KVR_Dimension || type == KVR_DimensionLinear ||
                               type == KVR_DimensionRadial;
            // Only texts and dimensions refer to other entities; whether they still use the entity is
            // their own answer, through their point references.
            KV_ASSERT(bAnnotation);
            const auto* pText = dynamic_cast<const CText*>(pReferrer);
            const auto* pDimension = dynamic_cast<const CDimension*>(pReferrer);
            if ((pText != nullptr && !pText->ReferencesEntity(pFrom.m_pEntity)) ||
                (pDimension != nullptr && !pDimension->ReferencesEntity(pFrom.m_pEntity)))
            {
                KV_ASSERT(0);
                bValid = false;
            }
        }
    }
    return bValid;
}

// ---- iterators

CBackReferenceIterator::CBackReferenceIterator(const std::vector<CEntity*>& referrers)
    : m_referrers(referrers), m_position(0)
{
}

void CBackReferenceIterator::Reset()
{
    m_position = 0;
}

bool CBackReferenceIterator::Next(CEntity*& out)
{
    if (m_position >= m_referrers.size())
        return false;
    out = m_referrers[m_position++];
    return true;
}

CBackReferenceMatchIterator::CBackReferenceMatchIterator(const CBackReferenceManager* pBRM,
                                                         IEntityMatch* pMatch)
    : m_pManager(pBRM), m_pMatch(pMatch)
{
    KV_ASSERT(pBRM);
    Reset();
}

void CBackReferenceMatchIterator::Reset()
{
    if (m_pManager != nullptr)
        m_position = m_pManager->GetMap().begin();
}

bool CBackReferenceMatchIterator::Next(CEntity*& out)
{
    if (m_pManager == nullptr)
        return false;
    while (m_position != m_pManager->GetMap().end())
    {
        CEntity* pEntity = m_position->first.m_pEntity;
        ++m_position;
        if (m_pMatch == nullptr || m_pMatch->Matches(pEntity))
        {
            out = pEntity;
            return true;
        }
    }
    return false;
}
