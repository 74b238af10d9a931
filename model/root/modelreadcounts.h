// CModelReadCounts: what a model file read counts on its way, so that the checks after it can tell
// whether they have anything to do without walking the whole model again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cptrarray.h"
#include "model/entity/entity.h"

// Trivially destructible: a material freed while the thread ends may still ask it.
struct CModelReadCounts
{
    size_t m_nEdgesRead = 0;   // edges created by reading
    size_t m_nEdgesListed = 0; // edges a component's element list took while reading
    // The materials and layers the archive made while the read ran (set only while a model read runs):
    // a broken file may leave some in no list, and the read settles who owns them.
    std::vector<CEntity*>* m_pListKindsMade = nullptr;

    // Notes the entity when the archive has just made it (it enters what it makes right before reading
    // it); one read in place, as a layer's own material is, is not in its table.
    void NoteIfJustMade(const CArchive& ar, CEntity* pEntity)
    {
        if (m_pListKindsMade != nullptr && ar.m_pLoadArray != nullptr && ar.m_pLoadArray->GetSize() > 0 &&
            ar.m_pLoadArray->GetAt(ar.m_pLoadArray->GetSize() - 1) == static_cast<CObject*>(pEntity))
            m_pListKindsMade->push_back(pEntity);
    }
    // An entity freed, or owned by someone, before the read settles.
    void ForgetMade(const CEntity* pEntity)
    {
        if (m_pListKindsMade != nullptr && !m_pListKindsMade->empty())
            m_pListKindsMade->erase(std::remove(m_pListKindsMade->begin(), m_pListKindsMade->end(), pEntity),
                                    m_pListKindsMade->end());
    }

    // The counts of the reads running on this thread.
    static CModelReadCounts& Current()
    {
        thread_local CModelReadCounts t_counts;
        return t_counts;
    }
};

// The links a model file read sets between the objects it makes are announced to no one (see
// CReadLinks). Only such a read makes every object it links; a read of copies may link what it reads to
// objects others hold already, and they are told.
class CModelReadLinks
{
public:
    CModelReadLinks()
    {
        if (CModelReadCounts::Current().m_pListKindsMade != nullptr)
            m_links.emplace();
    }
    CModelReadLinks(const CModelReadLinks&) = delete;
    CModelReadLinks& operator=(const CModelReadLinks&) = delete;

private:
    std::optional<CReadLinks> m_links;
};
