// CModelReadCounts: what a model file read counts on its way, so that the checks after it can tell
// whether they have anything to do without walking the whole model again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

class CMaterial;

// Trivially destructible: a material freed while the thread ends may still ask it.
struct CModelReadCounts
{
    size_t m_nEdgesRead = 0;   // edges created by reading
    size_t m_nEdgesListed = 0; // edges a component's element list took while reading
    // The materials the archive made while the read ran (set only while a model read runs); a broken
    // file may leave some in no list, and the read settles who owns them.
    std::vector<CMaterial*>* m_pMaterialsMade = nullptr;

    void NoteMaterialMade(CMaterial* pMaterial)
    {
        if (m_pMaterialsMade != nullptr)
            m_pMaterialsMade->push_back(pMaterial);
    }
    // A material freed, or owned by someone, before the read settles.
    void ForgetMaterialMade(const CMaterial* pMaterial)
    {
        if (m_pMaterialsMade != nullptr && !m_pMaterialsMade->empty())
            m_pMaterialsMade->erase(std::remove(m_pMaterialsMade->begin(), m_pMaterialsMade->end(), pMaterial),
                                    m_pMaterialsMade->end());
    }

    // The counts of the reads running on this thread.
    static CModelReadCounts& Current()
    {
        thread_local CModelReadCounts t_counts;
        return t_counts;
    }
};
