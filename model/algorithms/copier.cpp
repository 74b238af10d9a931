/*
 * Entities are duplicated by a round trip through a memory archive: Copy runs Store to write them,
 * then Load to read them back as new objects. Both halves first register the shared objects in the
 * same order, so that an object's index when writing is its index when reading. Those matching
 * indexes let references to shared objects resolve to the originals, and they also pair each
 * source with its copy. Store keeps the source-to-index map, Load turns it into the source-to-copy
 * map, and GetCopyOf answers from that until the next Store or Reset empties it.
 */
#include "model/algorithms/copier.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "model/components/component.h"
#include "model/components/definitionlist.h"
#include "model/entity/entity.h"
#include "model/entity/layermanager.h"
#include "model/entity/relationship.h"
#include "model/materials/materialmanager.h"
#include "model/root/korvantamodel.h"
#include "model/text/fontmanager.h"
#include "model/topology/edge.h"

namespace
{

constexpr UINT kCopyGrowBytes = 1024;
constexpr int kCopyBufferSize = 4096;

} // namespace

// Without a model or root component the copier has no iterators to start with, so only those added
// later and the reference set are shared. The order in which the iterators are added here becomes
// part of the index numbering.
CCopier::CCopier(CKorvantaModel* pModel) : m_pFile(nullptr), m_storedCount(0), m_pModel(pModel)
{
    if (pModel == nullptr || pModel->GetRootComponent() == nullptr)
        return;
    if (CMaterialManager* pMaterials = pModel->GetRootComponent()->GetMaterialManager())
        AddIterator(pMaterials->CreateMaterialIterator());
    if (CDefinitionList* pDefinitions = pModel->GetRootComponent()->GetDefinitions())
        AddIterator(pDefinitions->CreateIterator());
    if (CLayerManager* pLayers = pModel->GetRootComponent()->GetLayerManager())
        AddIterator(pLayers->CreateIterator());
    if (CFontManager* pFonts = pModel->m_pFontManager)
        AddIterator(pFonts->CreateIterator());
}

CCopier::~CCopier()
{
    Reset(true);
}

void CCopier::AddIterator(IEntityIterator* pIterator)
{
    if (pIterator != nullptr)
        m_iterators.push_back(pIterator);
}

// Runs before every Store with false, which drops the stream and both maps but keeps the iterators
// for the next copy. The reference set survives either way.
void CCopier::Reset(bool bDeleteIterators)
{
    delete m_pFile;
    m_pFile = nullptr;
    m_storedCount = 0;
    m_indexMap.RemoveAll();
    m_copyMap.RemoveAll();
    if (bDeleteIterators)
    {
        for (IEntityIterator* pIterator : m_iterators)
            delete pIterator;
        m_iterators.clear();
    }
}

// Relationships that join two copied entities are copied with them. The attachments of dimensions
// and texts are checked against the copied set once those classes exist.
void CCopier::AddRelatedEntities(std::vector<CEntity*>& entities)
{
    // The set holds only the entities passed in, so a relationship qualifies when both its ends
    // were given by the caller.
    CEntitySet related;
    for (CEntity* pEntity : entities)
        related.Add(pEntity);
    // Only the first entity's parent is searched for relationships; those kept by other components
    // are not found.
    auto* pComponent = entities.empty() ? nullptr : dynamic_cast<CComponent*>(entities.front()->GetParent());
    if (CRelationshipMap* pMap = pComponent != nullptr ? pComponent->GetRelationships() : nullptr)
    {
        std::unique_ptr<IEntityIterator> pIterator(pMap->CreateIterator());
        CEntity* pEntity = nullptr;
        while (pIterator->Next(pEntity))
        {
            auto* pRel = dynamic_cast<CRelationship*>(pEntity);
            // An element of another class is reported and left behind.
            KV_ASSERT(pRel);
            if (pRel != nullptr && related.Contains(pRel->GetDriving()) &&
                related.Contains(pRel->GetDriven()))
                entities.push_back(pRel);
        }
    }
    related.clear();
    for (CEntity* pEntity : entities)
        pEntity->CollectRelatedEntities(related);
}

// Must run on the storing and the loading archive before anything else is transferred. An object
// added to or removed from the lists between the two would shift every later index and make
// references resolve wrongly.
void CCopier::RegisterShared(CArchive& ar)
{
    for (IEntityIterator* pIterator : m_iterators)
    {
        pIterator->Reset();
        CEntity* pEntity = nullptr;
        while (pIterator->Next(pEntity))
            ar.MapObject(pEntity);
    }
    for (CEntity* pEntity : m_references)
        ar.MapObject(pEntity);
}

std::vector<std::pair<const void*, const CRuntimeClass*>> CCopier::GetSharedObjects() const
{
    std::vector<std::pair<const void*, const CRuntimeClass*>> shared;
    for (IEntityIterator* pIterator : m_iterators)
    {
        pIterator->Reset();
        CEntity* pEntity = nullptr;
        while (pIterator->Next(pEntity))
            shared.emplace_back(pEntity, pEntity->GetRuntimeClass());
    }
    for (CEntity* pEntity : m_references)
        shared.emplace_back(pEntity, pEntity->GetRuntimeClass());
    return shared;
}

std::vector<unsigned char> CCopier::GetStoredBytes() const
{
    std::vector<unsigned char> bytes;
    if (m_pFile == nullptr)
        return bytes;
    // The file position is put back afterwards, so taking the bytes does not disturb the stream.
    const ULONGLONG position = m_pFile->GetPosition();
    bytes.resize(static_cast<size_t>(m_pFile->GetLength()));
    m_pFile->SeekToBegin();
    const UINT read = bytes.empty() ? 0 : m_pFile->Read(bytes.data(), static_cast<UINT>(bytes.size()));
    bytes.resize(read);
    m_pFile->Seek(static_cast<LONGLONG>(position), CFile::begin);
    return bytes;
}

int CCopier::Store(std::vector<CEntity*>& entities)
{
    AddRelatedEntities(entities);
    Reset(false);
    m_pFile = new CMemFile(kCopyGrowBytes);
    CArchive ar(m_pFile, CArchive::store, kCopyBufferSize);
    // An entity still in the reference set would be registered as shared, and reading would then
    // give back the original instead of a copy.
    for (CEntity* pEntity : entities)
        m_references.Remove(pEntity);
    RegisterShared(ar);
    // The count includes relationships appended above: two entities joined by one relationship are
    // written as 3, and Load reads three objects.
    ar << static_cast<LONG>(entities.size());
    for (CEntity* pEntity : entities)
        ar.WriteObject(pEntity);
    m_storedCount = static_cast<int>(entities.size());
    if (ar.m_pStoreMap != nullptr)
    {
        POSITION pos = ar.m_pStoreMap->GetStartPosition();
        while (pos != nullptr)
        {
            void* pKey = nullptr;
            void* pValue = nullptr;
            ar.m_pStoreMap->GetNextAssoc(pos, pKey, pValue);
            m_indexMap.SetAt(pKey, pValue);
        }
    }
    ar.Close();
    return m_storedCount;
}

int CCopier::Load(std::vector<CEntity*>& out)
{
    if (m_pFile == nullptr || m_storedCount == 0)
        return 0;
    // Rewinding lets one Store serve several Loads, each making a further set of copies; the copy
    // map then points at the latest set.
    m_pFile->SeekToBegin();
    CArchive ar(m_pFile, CArchive::load, kCopyBufferSize);
    ar.m_pDocument = m_pModel;
    RegisterShared(ar);
    LONG count = 0;
    ar >> count;
    out.reserve(out.size() + static_cast<size_t>(std::max<LONG>(count, 0)));
    int loaded = 0;
    for (LONG i = 0; i < count; ++i)
    {
        CEntity* pEntity = nullptr;
        ar >> pEntity;
        // Objects that read back as null are left out, so the result can be lower than the stored
        // count.
        if (pEntity == nullptr)
            continue;
        out.push_back(pEntity);
        ++loaded;
    }
    POSITION pos = m_indexMap.GetStartPosition();
    while (pos != nullptr)
    {
        void* pSource = nullptr;
        void* pIndex = nullptr;
        m_indexMap.GetNextAssoc(pos, pSource, pIndex);
        // The map's value is a plain index carried in a pointer, not an address. It is checked
        // against the load array's size before use.
        auto index = static_cast<INT_PTR>(reinterpret_cast<std::uintptr_t>(pIndex));
        if (ar.m_pLoadArray != nullptr && index >= 0 && index < ar.m_pLoadArray->GetSize())
            m_copyMap.SetAt(pSource, ar.m_pLoadArray->GetAt(index));
    }
    ar.Close();
    return loaded;
}

int CCopier::Copy(std::vector<CEntity*>& entities)
{
    Store(entities);
    // Load appends, so the sources have to go first or they would stay in the list ahead of their
    // copies.
    entities.clear();
    // The edge class gathers state while loading, so it is cleared before Load and resolved only
    // once all the copies exist.
    CEdge::ClearLoadedCurveEdges();
    int count = Load(entities);
    CEdge::ResolveLoadedCurves(false);
    return count;
}

CEntity* CCopier::CopyEntity(CEntity* pEntity)
{
    std::vector<CEntity*> entities{pEntity};
    if (Copy(entities) == 0 || entities.empty())
        return nullptr;
    // Related entities are appended behind the one requested, so its copy comes first.
    return entities.front();
}

void* CCopier::GetCopyOf(const void* pSource) const
{
    void* pCopy = nullptr;
    if (!m_copyMap.Lookup(const_cast<void*>(pSource), pCopy))
        return nullptr;
    return pCopy;
}
