#include "model/entity/layermanager.h"

#include <algorithm>
#include <string_view>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cptrarray.h"
#include "foundation/messagelog.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versionmap.h"

using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CLayerManager, CEntity, VERSIONABLE_SCHEMA | 4)

namespace
{

const char16_t kBuiltInDefaultName[] = u"Layer0";
const char16_t kOldDefaultName[] = u"Default";

constexpr BYTE kPalette[CLayerManager::kPaletteSize][3] = {
    {255, 84, 84},   {0, 102, 153},   {102, 68, 0},    {0, 153, 135},   {119, 119, 153}, {153, 0, 255},
    {204, 68, 0},    {170, 68, 0},    {204, 102, 0},   {204, 84, 0},    {153, 153, 204}, {255, 135, 170},
    {128, 128, 20},  {0, 0, 204},     {102, 102, 102}, {119, 0, 119},   {170, 102, 0},   {255, 204, 0},
    {255, 170, 0},   {0, 170, 186},   {102, 221, 0},   {153, 153, 153}, {170, 168, 0},   {204, 135, 204},
    {237, 255, 0},   {186, 68, 0},    {237, 153, 0},   {186, 51, 0},    {255, 119, 102}, {0, 0, 102},
    {0, 0, 204},     {135, 119, 0},   {255, 102, 0},   {255, 68, 0},    {255, 186, 0},   {255, 0, 204},
    {255, 153, 102}, {204, 186, 237}, {17, 102, 0},    {255, 153, 186}, {204, 17, 204},  {204, 84, 204},
    {153, 102, 17},  {119, 68, 0},    {221, 17, 204},  {255, 153, 153}, {186, 237, 204}, {119, 68, 0},
    {119, 119, 119}, {135, 204, 255}, {186, 255, 186}, {135, 135, 204}, {177, 154, 120}, {255, 135, 221},
    {68, 84, 204},   {186, 0, 204},   {186, 0, 255},   {255, 0, 119}};

CUndoOperation* RecordingOperation()
{
    if (!g_bUndoRecording || g_pActiveUndoManager == nullptr)
        return nullptr;
    return g_pActiveUndoManager->GetCurrentOperation();
}

bool SameName(const CLayer* pLayer, LPCTSTR lpszName)
{
    return pLayer != nullptr && CLayer::GetName(pLayer).CompareNoCase(lpszName) == 0;
}

} // namespace

CColor CLayerManager::GetPaletteColor(int index)
{
    const BYTE* rgb = kPalette[((index % kPaletteSize) + kPaletteSize) % kPaletteSize];
    return CColor(rgb[0], rgb[1], rgb[2], BYTE(255));
}

CLayerManager* GetActiveLayerManager()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr || pModel->GetRootComponent() == nullptr)
        return nullptr;
    return pModel->GetRootComponent()->GetLayerManager();
}

// ---- construction

CLayerManager::CLayerManager() : m_pCurrentLayer(nullptr), m_nextColor(0), m_bNotify(false)
{
    CNotificationCenter::GetInstance()->AddObserver(notification::kRenderingOptionsChange, this);
}

CLayerManager::CLayerManager(const CLayerManager& other)
    : CEntityInherit(other), IEntityContainer(), IObserver(), m_pCurrentLayer(other.m_pCurrentLayer),
      m_nextColor(other.m_nextColor), m_bNotify(other.m_bNotify)
{
}

CLayerManager::~CLayerManager()
{
    CNotificationCenter::GetInstance()->RemoveObserver(this);
}

void CLayerManager::Post(DWORD code, CLayer* pLayer)
{
    if (!m_bNotify)
        return;
    CLayerChangeData data{code, pLayer};
    CNotificationCenter::GetInstance()->PostNotification(notification::kLayerChanged, &data);
}

int CLayerManager::IndexOf(const CLayer* pLayer) const
{
    auto it = std::find(m_layers.begin(), m_layers.end(), pLayer);
    return it == m_layers.end() ? -1 : static_cast<int>(it - m_layers.begin());
}

bool CLayerManager::IsLayerObject(CEntity* pEntity)
{
    return DYNAMIC_DOWNCAST(CLayer, pEntity) != nullptr;
}

// ---- container operations

int CLayerManager::GetCount() const
{
    return static_cast<int>(m_layers.size());
}

bool CLayerManager::IsEmpty() const
{
    return m_layers.empty();
}

CEntity* CLayerManager::GetAt(int index) const
{
    KV_ASSERT(index < GetCount());
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_layers[static_cast<size_t>(index)];
}

bool CLayerManager::Contains(CEntity* pEntity) const
{
    CLayer* pLayer = DYNAMIC_DOWNCAST(CLayer, pEntity);
    KV_ASSERT(pLayer);
    return pLayer != nullptr && IndexOf(pLayer) >= 0;
}

void CLayerManager::Add(CEntity* pEntity)
{
    CLayer* pLayer = DYNAMIC_DOWNCAST(CLayer, pEntity);
    KV_ASSERT(pLayer);
    if (pLayer == nullptr)
        return;
    if (IndexOf(pLayer) < 0)
        pLayer->SetName(MakeUniqueName(CLayer::GetName(pLayer)));
    pLayer->SetParent(this);
    if (IndexOf(pLayer) < 0)
    {
        m_layers.push_back(pLayer);
        Post(kLayerAdded, pLayer);
    }
}

bool CLayerManager::Remove(CEntity* pEntity)
{
    CLayer* pRemoveThisLayer = DYNAMIC_DOWNCAST(CLayer, pEntity);
    KV_ASSERT(pRemoveThisLayer);
    if (pRemoveThisLayer == nullptr)
        return false;
    int index = IndexOf(pRemoveThisLayer);
    if (index < 0)
        return false;
    if (pRemoveThisLayer == m_pCurrentLayer)
    {
        KV_ASSERT(!m_layers.empty());
        CLayer* pDefault = m_layers.front();
        m_pCurrentLayer = pDefault == pRemoveThisLayer ? nullptr : pDefault;
        Post(kLayerCurrentChanged, m_pCurrentLayer);
    }
    m_layers.erase(m_layers.begin() + index);
    Post(kLayerRemoved, pRemoveThisLayer);
    pRemoveThisLayer->SetParent(nullptr);
    return true;
}

void CLayerManager::EraseAll()
{
    std::vector<CLayer*> layers;
    layers.swap(m_layers);
    for (CLayer* pLayer : layers)
    {
        Post(kLayerRemoved, pLayer);
        if (pLayer != nullptr)
            pLayer->Erase();
    }
    m_pCurrentLayer = nullptr;
    Post(kLayerCurrentChanged, nullptr);
}

IEntityIterator* CLayerManager::CreateIterator() const
{
    return new CLayerIterator(this);
}

// ---- creating and removing layers

CLayer* CLayerManager::AddLayer(LPCTSTR lpszName)
{
    if (lpszName == nullptr || !IsNameUnique(lpszName))
        return nullptr;
    CLayer* pLayer = new CLayer;
    pLayer->SetName(lpszName);
    pLayer->SetColor(GetPaletteColor(m_nextColor));
    m_nextColor = (m_nextColor + 1) % kPaletteSize;
    if (CUndoOperation* pOperation = RecordingOperation())
        pOperation->RecordAdd(pLayer, this);
    Add(pLayer);
    return pLayer;
}

void CLayerManager::CreateDefaultLayer()
{
    if (CLayer* pLayer = AddLayer(kBuiltInDefaultName))
        m_pCurrentLayer = pLayer;
}

void CLayerManager::EnsureDefaultLayer()
{
    if (m_layers.empty())
        CreateDefaultLayer();
}

CLayer* CLayerManager::ImportLayer(CLayer* pLayer)
{
    if (pLayer == nullptr || CLayer::IsDefault(pLayer))
        return nullptr;
    if (CLayer* pExisting = FindLayer(static_cast<LPCTSTR>(pLayer->GetName())))
        return pExisting;
    CLayer* pCopy = new CLayer(*pLayer);
    if (CUndoOperation* pOperation = RecordingOperation())
        pOperation->RecordAdd(pCopy, this);
    Add(pCopy);
    return pCopy;
}

bool CLayerManager::EraseLayer(CLayer* pLayer)
{
    if (pLayer == nullptr || CLayer::IsDefault(pLayer))
        return false;
    if (CUndoOperation* pOperation = RecordingOperation())
        pOperation->RecordRemove(pLayer, this);
    if (!Remove(pLayer))
        return false;
    pLayer->Erase();
    return true;
}

void CLayerManager::AddWithUndo(CEntity* pEntity)
{
    if (CUndoOperation* pOperation = RecordingOperation())
        pOperation->RecordAdd(pEntity, this);
    Add(pEntity);
}

bool CLayerManager::RemoveWithUndo(CEntity* pEntity)
{
    if (CUndoOperation* pOperation = RecordingOperation())
        pOperation->RecordRemove(pEntity, this);
    return Remove(pEntity);
}

void CLayerManager::DeleteAllLayers()
{
    RecordChange(true);
    std::vector<CLayer*> layers;
    layers.swap(m_layers);
    for (CLayer* pLayer : layers)
    {
        if (pLayer != nullptr)
            pLayer->Erase();
    }
    m_pCurrentLayer = nullptr;
    Post(kLayerAllDeleted, nullptr);
}

void CLayerManager::RemoveAllButFirst()
{
    while (m_layers.size() > 1)
    {
        CLayer* pLayer = m_layers.back();
        Post(kLayerRemoved, pLayer);
        m_layers.pop_back();
        if (pLayer != nullptr)
            pLayer->Erase();
    }
    m_pCurrentLayer = m_layers.empty() ? nullptr : m_layers.front();
}

void CLayerManager::TruncateToFirst()
{
    if (m_layers.size() > 1)
        m_layers.erase(m_layers.begin() + 1, m_layers.end());
    m_pCurrentLayer = m_layers.empty() ? nullptr : m_layers.front();
    Post(kLayerCurrentChanged, m_pCurrentLayer);
}

void CLayerManager::ReparentLayers()
{
    for (CLayer* pLayer : m_layers)
    {
        if (pLayer != nullptr)
            pLayer->SetParent(this);
    }
}

int CLayerManager::PurgeUnusedLayers(CKorvantaModel* pModel)
{
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    std::vector<CLayer*> unused;
    for (CLayer* pLayer : m_layers)
    {
        if (pLayer != nullptr && !CLayer::IsDefault(pLayer) && !IsLayerUsed(pLayer, pRoot))
            unused.push_back(pLayer);
    }
    int count = 0;
    for (CLayer* pLayer : unused)
    {
        if (CUndoOperation* pOperation = RecordingOperation())
            pOperation->RecordRemove(pLayer, this);
        if (Remove(pLayer))
        {
            pLayer->Erase();
            ++count;
        }
    }
    return count;
}

// ---- names

CLayer* CLayerManager::FindLayer(LPCTSTR lpszName) const
{
    if (lpszName == nullptr)
        return nullptr;
    for (CLayer* pLayer : m_layers)
    {
        if (SameName(pLayer, lpszName))
            return pLayer;
    }
    return nullptr;
}

CLayer* CLayerManager::FindLayer(LPCSTR lpszName) const
{
    if (lpszName == nullptr)
        return nullptr;
    CString name(lpszName);
    return FindLayer(static_cast<LPCTSTR>(name));
}

bool CLayerManager::IsNameUnique(LPCTSTR lpszName) const
{
    return FindLayer(lpszName) == nullptr;
}

CString CLayerManager::MakeUniqueName(const CString& name) const
{
    if (IsNameUnique(name))
        return name;
    CString candidate;
    for (int n = 0;; ++n)
    {
        candidate.Format(u"%s%d", static_cast<LPCTSTR>(name), n);
        if (IsNameUnique(candidate))
            return candidate;
    }
}

CString CLayerManager::MakeNumberedName(const CString& base) const
{
    CString candidate;
    for (int n = 1;; ++n)
    {
        candidate.Format(u"%s%d", static_cast<LPCTSTR>(base), n);
        if (IsNameUnique(candidate))
            return candidate;
    }
}

bool CLayerManager::RenameLayer(CLayer* pLayer, LPCTSTR lpszName)
{
    KV_ASSERT(pLayer);
    if (pLayer == nullptr || lpszName == nullptr || CLayer::IsDefault(pLayer) || IndexOf(pLayer) < 0)
        return false;
    // A change of case alone is a rename of the layer itself, not a clash with it.
    if (pLayer->GetName().CompareNoCase(lpszName) != 0 && !IsNameUnique(lpszName))
        return false;
    pLayer->SetName(lpszName);
    Post(kLayerRenamed, pLayer);
    if (pLayer == m_pCurrentLayer)
        Post(kLayerCurrentChanged, pLayer);
    return true;
}

bool CLayerManager::IsLayerMaterialName(LPCTSTR lpszName) const
{
    if (lpszName == nullptr)
        return false;
    for (CLayer* pLayer : m_layers)
    {
        if (pLayer != nullptr && pLayer->GetMaterial() != nullptr &&
            pLayer->GetMaterial()->GetName().Compare(lpszName) == 0)
            return true;
    }
    return false;
}

// ---- current, default and visible layers

bool CLayerManager::SetCurrentLayer(CLayer* pLayer)
{
    KV_ASSERT(pLayer);
    if (pLayer != nullptr && pLayer == m_pCurrentLayer)
        return true;
    if (pLayer == nullptr || IndexOf(pLayer) < 0)
        return false;
    m_pCurrentLayer = pLayer;
    Post(kLayerCurrentChanged, pLayer);
    return true;
}

CString CLayerManager::GetCurrentLayerName() const
{
    return CLayer::GetName(m_pCurrentLayer);
}

CLayer* CLayerManager::GetDefaultLayer() const
{
    KV_ASSERT(!m_layers.empty() && m_layers.front() != nullptr);
    return m_layers.empty() ? nullptr : m_layers.front();
}

bool CLayerManager::IsDefaultLayer(const CLayer* pLayer)
{
    return pLayer == nullptr || CLayer::IsDefault(pLayer);
}

CString CLayerManager::GetDefaultLayerName()
{
    return CLayer::GetDefaultLayerName();
}

CLayer* CLayerManager::GetLayer(int index) const
{
    return static_cast<CLayer*>(GetAt(index));
}

CLayer* CLayerManager::FindVisibleLayer() const
{
    if (!m_layers.empty() && m_layers.front() != nullptr && !m_layers.front()->IsHidden())
        return m_layers.front();
    for (CLayer* pLayer : m_layers)
    {
        if (pLayer != nullptr && !pLayer->IsHidden())
            return pLayer;
    }
    return nullptr;
}

bool CLayerManager::SetLayerHidden(CLayer* pLayer, bool bHide)
{
    KV_ASSERT(pLayer);
    if (pLayer == nullptr)
        return false;
    if (bHide && pLayer == m_pCurrentLayer)
    {
        if (CLayer* pVisible = FindVisibleLayer())
            SetCurrentLayer(pVisible);
    }
    if (bHide && pLayer == m_pCurrentLayer)
        return false;
    pLayer->SetHidden(bHide);
    // What cannot be seen cannot stay selected.
    if (bHide)
    {
        if (CKorvantaModel* pModel = GetModel())
            pModel->GetSelectionSet().RemoveElementsOnLayer(pLayer);
    }
    Post(kLayerVisibilityChanged, pLayer);
    return true;
}

bool CLayerManager::IsLayerUsed(CLayer* pLayer, CComponent* pComponent)
{
    if (pComponent == nullptr)
        return false;
    if (!pComponent->IsOnDefaultLayer() && pComponent->GetLayer() == pLayer)
        return true;
    for (CDrawingElement* pElement : pComponent->GetElements())
    {
        if (pElement == nullptr)
            continue;
        if (!pElement->IsOnDefaultLayer() && pElement->GetLayer() == pLayer)
            return true;
        if (auto* pInstance = dynamic_cast<CComponentInstance*>(pElement))
            if (pInstance->GetDefinition() != nullptr && pInstance->GetDefinition() != pComponent &&
                IsLayerUsed(pLayer, pInstance->GetDefinition()))
                return true;
    }
    if (CDefinitionList* pDefinitions = pComponent->GetDefinitions())
        for (CComponentDefinition* pDefinition : pDefinitions->GetDefinitions())
            if (pDefinition != nullptr && IsLayerUsed(pLayer, pDefinition))
                return true;
    return false;
}

void CLayerManager::ReleaseLayerTextures()
{
    // The GL textures are made again when next drawn, with the new transparency. Only the drawing
    // layer makes them.
    if (!HasDrawingLayer())
        return;
    for (CLayer* pLayer : m_layers)
    {
        CMaterial* pMaterial = pLayer != nullptr ? pLayer->GetMaterial() : nullptr;
        if (pMaterial != nullptr && pMaterial->IsTextured() && pMaterial->GetTexture() != nullptr)
            pMaterial->GetTexture()->ReleaseGLTexture();
    }
}

void CLayerManager::OnNotify(const char* name, void* data)
{
    if (name == nullptr || data == nullptr || std::string_view(name) != notification::kRenderingOptionsChange)
        return;
    const DWORD code = *static_cast<const DWORD*>(data);
    if (code == 38 || code == 39)
        ReleaseLayerTextures();
}

// ---- persistence

void CLayerManager::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CEntity::Serialize(ar);
        const LONG count = static_cast<LONG>(m_layers.size());
        ar << count;
        for (CLayer* pLayer : m_layers)
            ar.WriteObject(pLayer);
        if (count >= 1)
            ar.WriteObject(m_pCurrentLayer);
        return;
    }
    const UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CLayerManager));
    if (nSchema >= 1)
        CEntity::Serialize(ar);
    LONG count = 0;
    ar >> count;
    // Every layer takes at least a two-byte reference: a larger count is not a real list.
    if (count < 0 || static_cast<ULONGLONG>(count) * 2 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    if (count == 0)
        RemoveAllButFirst();
    else
        EraseAll();
    for (LONG i = 0; i < count; ++i)
    {
        CLayer* pLayer = nullptr;
        ar >> pLayer;
        if (pLayer == nullptr)
            continue;
        // A layer belongs to one list: a second list naming it (a damaged file) would free it twice.
        if (CEntity* pOwner = pLayer->GetParent(); pOwner != nullptr && pOwner != this)
            AfxThrowArchiveException(CArchiveException::badIndex);
        if (nSchema <= 1 && pLayer->GetName().Compare(kOldDefaultName) == 0)
            pLayer->SetName(kBuiltInDefaultName);
        Add(pLayer);
    }
    ReadCurrentLayer(ar, nSchema, count);
    if (m_pCurrentLayer != nullptr && m_pCurrentLayer->IsHidden())
        m_pCurrentLayer->SetHidden(false);
    Post(kLayerCurrentChanged, m_pCurrentLayer);
}

void CLayerManager::ReadCurrentLayer(CArchive& ar, UINT nSchema, int count)
{
    if (nSchema <= 2)
    {
        CString name;
        ar >> name;
        if (nSchema <= 1 && name.Compare(kOldDefaultName) == 0)
            name = kBuiltInDefaultName;
        if (name.Compare(kBuiltInDefaultName) == 0)
            name = CLayer::GetDefaultLayerName();
        m_pCurrentLayer = FindLayer(static_cast<LPCTSTR>(name));
        return;
    }
    // An empty list stored with schema 4 has no current layer: the one left in place stays.
    if (nSchema >= 4 && count < 1)
        return;
    CLayer* pCurrent = nullptr;
    const INT_PTR mappedBefore = ar.m_pLoadArray != nullptr ? ar.m_pLoadArray->GetSize() : 0;
    ar >> pCurrent;
    if (pCurrent == nullptr || IndexOf(pCurrent) >= 0)
    {
        m_pCurrentLayer = pCurrent;
        return;
    }
    // A current layer that is not in the list stands for the listed layer of its name.
    CLayer* pListed = FindLayer(static_cast<LPCTSTR>(pCurrent->GetName()));
    if (pListed == nullptr)
        pListed = m_layers.empty() ? nullptr : m_layers.front();
    m_pCurrentLayer = pListed;
    // A layer of another list belongs to that list and is never deleted here; nor is one an earlier
    // reference made, which that reference still holds (the read settles its owner at its end).
    bool bMadeHere = false;
    for (INT_PTR i = mappedBefore; ar.m_pLoadArray != nullptr && i < ar.m_pLoadArray->GetSize() && !bMadeHere;
         ++i)
        bMadeHere = ar.m_pLoadArray->GetAt(i) == static_cast<CObject*>(pCurrent);
    if (pCurrent->GetParent() != nullptr || !bMadeHere)
        return;
    // Later references to the stray object in this file resolve to the listed layer, never to the
    // deleted object.
    if (ar.m_pLoadArray != nullptr)
    {
        for (INT_PTR i = 0; i < ar.m_pLoadArray->GetSize(); ++i)
        {
            if (ar.m_pLoadArray->GetAt(i) == static_cast<CObject*>(pCurrent))
                ar.m_pLoadArray->SetAt(i, static_cast<CObject*>(pListed));
        }
    }
    delete pCurrent;
}

// ---- entity operations

void CLayerManager::Erase()
{
    RecordChange(true);
    std::vector<CLayer*> layers;
    layers.swap(m_layers);
    for (CLayer* pLayer : layers)
    {
        if (pLayer != nullptr)
            pLayer->Erase();
    }
    m_pCurrentLayer = nullptr;
    CEntity::Erase();
}

void CLayerManager::SwapOwn(CLayerManager& other)
{
    std::swap(m_pCurrentLayer, other.m_pCurrentLayer);
}

void CLayerManager::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pOther");
}

int CLayerManager::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    bool bMinor = false;
    auto checkLayer = [&](CLayer* pLayer) -> int
    {
        if (pStatuses == nullptr)
            return 0;
        int layerStatus = pLayer->CheckValidity(mode, pStatuses);
        if (layerStatus == 1)
            bMinor = true;
        return layerStatus >= 2 ? layerStatus : 0;
    };
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        CLayer* pLayer = m_layers[static_cast<size_t>(i)];
        if (pLayer == nullptr || !pLayer->IsKindOf(RUNTIME_CLASS(CLayer)))
        {
            AppendToMessageLog(21785u, i, static_cast<LPCTSTR>(GetEntityDescription(this)));
            if (pLayer != nullptr)
                StoreStatus(pLayer, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (int bad = checkLayer(pLayer))
            return SetValidityStatus(this, bad, pStatuses);
    }
    if (m_pCurrentLayer == nullptr || !m_pCurrentLayer->IsKindOf(RUNTIME_CLASS(CLayer)))
    {
        AppendToMessageLog(21786u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        if (m_pCurrentLayer != nullptr)
            StoreStatus(m_pCurrentLayer, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (int bad = checkLayer(m_pCurrentLayer))
        return SetValidityStatus(this, bad, pStatuses);
    return bMinor ? 1 : 0;
}

// ---- iterator

CLayerIterator::CLayerIterator(const CLayerManager* pManager) : m_pManager(pManager), m_position(0) {}

void CLayerIterator::Reset()
{
    m_position = 0;
}

bool CLayerIterator::Next(CEntity*& out)
{
    if (m_pManager == nullptr || m_position >= m_pManager->GetCount())
    {
        out = nullptr;
        return false;
    }
    out = m_pManager->GetLayers()[static_cast<size_t>(m_position++)];
    return true;
}
