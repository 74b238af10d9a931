// CComponentController: gives one instance a definition of its own, a copy of the shared one under a
// new unique name and GUID, so that it can change without changing the other instances. Materials,
// layers, fonts and the other definitions stay shared; only the definition's own contents are copied.
#pragma once

#include <memory>

#include "model/algorithms/copier.h"
#include "model/entity/entityset.h"
#include "model/entity/filters.h"

class CComponentInstance;
class CEntity;
class CKorvantaModel;

class CComponentController
{
public:
    CComponentController(CKorvantaModel* pModel, CComponentInstance* pInstance);
    virtual ~CComponentController();
    CComponentController(const CComponentController&) = delete;
    CComponentController& operator=(const CComponentController&) = delete;

    // False when the instance already had a definition of its own.
    static bool MakeInstanceUnique(CKorvantaModel* pModel, CComponentInstance* pInstance);
    bool MakeUnique();
    // The copy made of an entity, or null when it was not copied.
    CEntity* GetCopy(CEntity* pSource) const;

private:
    // Texts and dimensions attached inside the instance follow it to the copied entities.
    void RepointAttachments();

    CKorvantaModel* m_pModel;
    CComponentInstance* m_pInstance;
    // What the filtered walk over the other definitions leans on; it lives as long as the copier.
    CEntitySet m_excluded;
    CNotInSetMatch m_notExcluded;
    std::unique_ptr<IEntityIterator> m_pDefinitions;
    CCopier m_copier;
};
