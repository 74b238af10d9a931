// CCopier: duplicates model entities by writing them into a memory archive and reading them straight
// back. The model's shared objects (materials, layers and the like) are registered with the archive
// before anything is written, so the copies refer to the same objects instead of new ones.
#pragma once

#include <utility>
#include <vector>

#include "foundation/cptrarray.h"
#include "model/entity/entityset.h"

class CArchive;
class CEntity;
class CKorvantaModel;
class CMemFile;
struct CRuntimeClass;

class CCopier
{
public:
    explicit CCopier(CKorvantaModel* pModel);
    virtual ~CCopier();
    CCopier(const CCopier&) = delete;
    CCopier& operator=(const CCopier&) = delete;

    // A container whose items are shared, not copied; the copier deletes the iterator.
    void AddIterator(IEntityIterator* pIterator);
    // The name the component controller uses.
    void AddSharedEntities(IEntityIterator* pIterator) { AddIterator(pIterator); }
    // Replaces the entities by their copies; answers how many there are.
    int Copy(std::vector<CEntity*>& entities);
    CEntity* CopyEntity(CEntity* pEntity);
    int Store(std::vector<CEntity*>& entities);
    // Appends the copies of the last Store; 0 without one.
    int Load(std::vector<CEntity*>& out);
    // The stream the last Store wrote (empty without one): only this copier reads it back.
    std::vector<unsigned char> GetStoredBytes() const;
    // The shared objects the stream refers to by their place, in that order, each with its class: the
    // stream reads back as it was written while the model's lists give the same.
    std::vector<std::pair<const void*, const CRuntimeClass*>> GetSharedObjects() const;
    void AddRelatedEntities(std::vector<CEntity*>& entities);
    void Reset(bool bDeleteIterators);

    // The object of the last copy that stands for a source object (itself when it was shared), or null.
    void* GetCopyOf(const void* pSource) const;
    const CMapPtrToPtr& GetIndexMap() const { return m_indexMap; }
    const CMapPtrToPtr& GetCopyMap() const { return m_copyMap; }
    CEntitySet& GetReferenceSet() { return m_references; }

private:
    void RegisterShared(CArchive& ar);

    CMemFile* m_pFile;
    int m_storedCount;
    std::vector<IEntityIterator*> m_iterators;
    CMapPtrToPtr m_indexMap;
    CMapPtrToPtr m_copyMap;
    CEntitySet m_references;
    // Copies are read for this model.
    CKorvantaModel* m_pModel;
};
