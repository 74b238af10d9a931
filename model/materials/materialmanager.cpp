/*
 * Keeps the list of materials that belongs to a component, together with the current material and
 * the texture placement that goes with it. Changes pass through Add and Remove, which hold the
 * parent pointers and observers in step with the list; AddMaterial and RemoveMaterial put an undo
 * record around them. Finding and importing reuse an equal listed material before a copy is made
 * under a free name. The current material is a bare pointer that may lie outside the list, so
 * naming, clean-up, storing and the validity check treat it separately. Loading reads several
 * stored layouts and disposes of materials that no list took in.
 */
#include "model/materials/materialmanager.h"

#include <algorithm>
#include <cmath>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cptrarray.h"
#include "foundation/foundationnotifications.h"
#include "foundation/messagelog.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/entity/drawlayer.h"
#include "model/materials/dib.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/root/modelreadcounts.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versionmap.h"

using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

// Storing writes the layout of schema 4. VERSIONABLE_SCHEMA lets files with lower numbers reach
// Serialize, which branches on the number, instead of being refused by the archive.
IMPLEMENT_SERIAL(CMaterialManager, CEntity, VERSIONABLE_SCHEMA | 4)

namespace
{

// The first four values are kinds sent out in MaterialNotificationData. The last two are option
// codes received by OnNotify, a separate numbering that must not be mixed with the kinds.
constexpr int kAdded = 0;
constexpr int kRemoved = 1;
constexpr int kCurrentChanged = 3;
constexpr int kAllDeleted = 10;
constexpr int kModelTransparency = 38;
constexpr int kMaterialTransparency = 39;

// Checks the runtime class before the cast, so null and entities of another class both give null
// and callers need a single test.
CMaterial* AsMaterial(CEntity* pEntity)
{
    return pEntity != nullptr && pEntity->IsKindOf(RUNTIME_CLASS(CMaterial))
               ? static_cast<CMaterial*>(pEntity)
               : nullptr;
}

// Joins the global recording switch and the entity's own operation in one pointer: null means
// there is nothing to record into.
CUndoOperation* RecordingOperation(const CEntity* pEntity)
{
    return g_bUndoRecording ? pEntity->GetUndoOperation() : nullptr;
}

CTexture* TextureOf(const CMaterial* pMaterial)
{
    return pMaterial->GetTexture();
}

} // namespace

CMaterialManager* GetActiveMaterialManager()
{
    // Null without an active model and also while the model has no root component, so callers must
    // test the result.
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr || pModel->GetRootComponent() == nullptr)
        return nullptr;
    return pModel->GetRootComponent()->GetMaterialManager();
}

CMaterialManager::CMaterialManager() : m_pCurrentMaterial(nullptr)
{
    CNotificationCenter::GetInstance()->AddObserver(notification::kRenderingOptionsChange, this);
}

CMaterialManager::~CMaterialManager()
{
    // Pairs with the registration in the constructor; without it the centre would keep a pointer
    // to a destroyed manager.
    CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(this));
}

// Copies the pointers, not the materials: AddMaterial makes this manager the parent of every
// material taken over. The old list is dropped without erasing its materials or telling observers.
CMaterialManager& CMaterialManager::operator=(const CMaterialManager& other)
{
    if (&other == this)
        return *this;
    m_materials.clear();
    for (CMaterial* pMaterial : other.m_materials)
        AddMaterial(pMaterial);
    m_pCurrentMaterial = other.m_pCurrentMaterial;
    SetCurrentPlacement(other.GetCurrentPlacement());
    return *this;
}

void CMaterialManager::NotifyMaterial(CMaterial* pMaterial, int kind)
{
    MaterialNotificationData data{kind, pMaterial, CString()};
    CNotificationCenter::GetInstance()->PostNotification(notification::kMaterial, &data);
}

// ---- container operations

int CMaterialManager::GetCount() const
{
    return static_cast<int>(m_materials.size());
}

bool CMaterialManager::IsEmpty() const
{
    return m_materials.empty();
}

// Compares pointers, so an equal material that is another object does not count;
// FindMatchingMaterial covers that case. Null is never contained.
bool CMaterialManager::HasMaterial(const CMaterial* pMaterial) const
{
    return pMaterial != nullptr &&
           std::find(m_materials.begin(), m_materials.end(), pMaterial) != m_materials.end();
}

bool CMaterialManager::Contains(CEntity* pEntity) const
{
    CMaterial* pMaterial = AsMaterial(pEntity);
    if (pMaterial == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pMaterial");
        return false;
    }
    return HasMaterial(pMaterial);
}

CEntity* CMaterialManager::GetAt(int index) const
{
    // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison
    // rejects both ends of the range.
    if (static_cast<unsigned>(index) >= m_materials.size())
    {
        KV_ASSERT(0);
        return nullptr;
    }
    return m_materials[static_cast<size_t>(index)];
}

void CMaterialManager::Add(CEntity* pEntity)
{
    CMaterial* pAddThisMaterial = AsMaterial(pEntity);
    if (pAddThisMaterial == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pAddThisMaterial");
        return;
    }
    // The parent is set before the duplicate test, so adding a listed material again still repairs
    // its parent, but neither lists it twice nor notifies.
    pAddThisMaterial->SetParent(this);
    if (HasMaterial(pAddThisMaterial))
        return;
    // Display names are expected to be unique, letter case ignored. GetColorMaterial and
    // CopyIntoList choose a free name before they add.
    KV_ASSERT(!GetMaterialByName(pAddThisMaterial->GetDisplayName()));
    m_materials.push_back(pAddThisMaterial);
    NotifyMaterial(pAddThisMaterial, kAdded);
}

// Takes the material out of the list without erasing it; the caller decides what becomes of it.
// False means that it was not listed.
bool CMaterialManager::Remove(CEntity* pEntity)
{
    CMaterial* pRemoveThisMaterial = AsMaterial(pEntity);
    if (pRemoveThisMaterial == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pRemoveThisMaterial");
        return false;
    }
    // Done before the list search, so an unlisted current material is also let go, although the
    // result is then false.
    if (pRemoveThisMaterial == m_pCurrentMaterial)
    {
        m_pCurrentMaterial = nullptr;
        SetCurrentPlacement(nullptr);
        NotifyMaterial(nullptr, kCurrentChanged);
    }
    auto it = std::find(m_materials.begin(), m_materials.end(), pRemoveThisMaterial);
    if (it == m_materials.end())
        return false;
    m_materials.erase(it);
    // Sent while the parent is still set, so observers can still get from the material to this
    // manager.
    NotifyMaterial(pRemoveThisMaterial, kRemoved);
    pRemoveThisMaterial->SetParent(nullptr);
    return true;
}

void CMaterialManager::EraseAll()
{
    std::vector<CMaterial*> materials;
    // Emptying the member first means that observers and Erase meet an empty list, and that
    // nothing they do to it can disturb the loop.
    materials.swap(m_materials);
    for (CMaterial* pMaterial : materials)
    {
        // Only drawing makes GL textures: without it there is nothing to let go.
        if (CTexture* pTexture = TextureOf(pMaterial); pTexture != nullptr && HasDrawingLayer())
            pTexture->ReleaseGLTexture();
        if (pMaterial == m_pCurrentMaterial)
            m_pCurrentMaterial = nullptr;
        // Must precede Erase, as observers receive the pointer and may look at the material.
        NotifyMaterial(pMaterial, kRemoved);
        pMaterial->Erase();
    }
    // Still set here only when the current material was not in the list. It is announced as
    // removed but not erased, since this list does not hold it.
    if (m_pCurrentMaterial != nullptr)
    {
        NotifyMaterial(m_pCurrentMaterial, kRemoved);
        m_pCurrentMaterial = nullptr;
    }
}

IEntityIterator* CMaterialManager::CreateIterator() const
{
    // Leaves out materials flagged as used by an image; CreateMaterialIterator walks these too.
    return new CMaterialIterator(this, false);
}

IEntityIterator* CMaterialManager::CreateMaterialIterator() const
{
    return new CMaterialIterator(this, true);
}

CMaterialIterator::CMaterialIterator(const CMaterialManager* pManager, bool bIncludeImageMaterials)
    : m_pManager(pManager), m_position(0), m_bIncludeImageMaterials(bIncludeImageMaterials)
{
}

void CMaterialIterator::Reset()
{
    m_position = 0;
}

bool CMaterialIterator::Next(CEntity*& out)
{
    // The iterator walks the live list by index, not a copy. Removing entries during the walk can
    // skip some: with A, B, C and A just returned, the position is 1; once A is removed, index 1
    // is C and B is passed over.
    const std::vector<CMaterial*>& materials = m_pManager->GetMaterials();
    while (m_position < materials.size())
    {
        CMaterial* pMat = materials[m_position++];
        KV_ASSERT(pMat);
        if (pMat != nullptr && (m_bIncludeImageMaterials || !pMat->GetUsedByImageFlag()))
        {
            out = pMat;
            return true;
        }
    }
    out = nullptr;
    return false;
}

// ---- undo-aware adding and removing

void CMaterialManager::AddMaterial(CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pMaterial");
        return;
    }
    // Recorded before Add changes the list. RemoveMaterial works the other way round, because only
    // a successful Remove may leave a record.
    if (CUndoOperation* pOperation = RecordingOperation(this))
        pOperation->RecordAdd(pMaterial, this);
    Add(pMaterial);
}

bool CMaterialManager::RemoveMaterial(CMaterial* pMaterial)
{
    const bool bRemoved = Remove(pMaterial);
    if (bRemoved)
    {
        if (CUndoOperation* pOperation = RecordingOperation(this))
            pOperation->RecordRemove(pMaterial, this);
    }
    return bRemoved;
}

// ---- names

CMaterial* CMaterialManager::GetMaterialByName(const CString& name) const
{
    // An empty name matches nothing, not even a material without a name. The search below compares
    // display names, which can differ from what GetName returns.
    if (name.IsEmpty())
        return nullptr;
    for (CMaterial* pMaterial : m_materials)
    {
        if (pMaterial->GetDisplayName().CompareNoCase(name) == 0)
            return pMaterial;
    }
    return nullptr;
}

CString CMaterialManager::GetUniqueName(const CString& base) const
{
    // Numbering starts afresh from the stem, so a number already at the end of the base is not
    // extended. With the stem "Wood" and "wood1" and "Wood2" taken, the result is "Wood3".
    const CString stem = StripTrailingDigits(base);
    for (int n = 1;; ++n)
    {
        CString candidate;
        candidate.Format(u"%s%d", static_cast<LPCTSTR>(stem), n);
        // The candidate is tested as it stands and in its display form, because the list is
        // searched by display name. The current material is tested apart since it may be unlisted
        // and so escape that search.
        const bool bTaken =
            GetMaterialByName(candidate) != nullptr ||
            GetMaterialByName(CMaterial::MakeDisplayName(candidate)) != nullptr ||
            (m_pCurrentMaterial != nullptr && m_pCurrentMaterial->GetName().CompareNoCase(candidate) == 0);
        if (!bTaken)
            return candidate;
    }
}

CString CMaterialManager::GetUniqueName(const CMaterial* pMaterial) const
{
    // A null material is treated as one with an empty name.
    return GetUniqueName(pMaterial != nullptr ? pMaterial->GetName() : CString());
}

CString CMaterialManager::GetUniqueAutoName() const
{
    return GetUniqueName(CString(u"*"));
}

// ---- finding and making materials

CMaterial* CMaterialManager::FindMatchingMaterial(const CMaterial* pMaterial) const
{
    for (CMaterial* pListed : m_materials)
    {
        // The test for null sits inside the loop, so a null material simply finds no match.
        if (pMaterial != nullptr && pMaterial->IsSameMaterial(pListed))
            return pListed;
    }
    return nullptr;
}

// The first material that agrees in colour, texture file, both scales and image use. A null file
// name asks for a material whose texture file name is empty; an empty but non-null one matches
// nothing, because the comparison demands a non-empty name on the material's side.
CMaterial* CMaterialManager::FindMaterial(CColor color, LPCTSTR lpszFileName, double xSize, double ySize,
                                          bool bImage) const
{
    const CString fileName = lpszFileName != nullptr ? CString(lpszFileName) : CString();
    for (CMaterial* pMaterial : m_materials)
    {
        if (pMaterial->GetColor().GetRGBA() != color.GetRGBA())
            continue;
        CTexture* pTexture = TextureOf(pMaterial);
        const CString textureFile = pTexture != nullptr ? pTexture->GetFileName() : CString();
        const bool bNames = lpszFileName == nullptr
                                ? textureFile.IsEmpty()
                                : (!textureFile.IsEmpty() && textureFile.CompareNoCase(fileName) == 0);
        if (!bNames)
            continue;
        // A material without texture counts as scale 0.0 by 0.0, which is why GetColorMaterial
        // passes zeros to find a plain colour.
        const double x = pTexture != nullptr ? pTexture->GetXScale() : 0.0;
        const double y = pTexture != nullptr ? pTexture->GetYScale() : 0.0;
        if (std::fabs(x - xSize) > g_lengthTolerance || std::fabs(y - ySize) > g_lengthTolerance)
            continue;
        if (pMaterial->IsUsedByImage() != bImage)
            continue;
        return pMaterial;
    }
    return nullptr;
}

CMaterial* CMaterialManager::GetColorMaterial(CColor color)
{
    KV_ASSERT(color.IsSet());
    CMaterial* pMaterial = FindMaterial(color, nullptr, 0.0, 0.0, false);
    if (pMaterial != nullptr)
        return pMaterial;
    pMaterial = new CMaterial;
    pMaterial->SetColor(color);
    // Named before it is added, since Add asserts that the display name is free.
    pMaterial->SetName(GetUniqueAutoName());
    AddMaterial(pMaterial);
    return pMaterial;
}

CMaterial* CMaterialManager::CopyIntoList(CMaterial* pMaterial, bool bRenameWhenNameTaken)
{
    auto* pCopy = new CMaterial;
    *pCopy = *pMaterial;
    // A clash of display names always forces a new name. With the flag set, the copy is also
    // renamed when its plain name equals the display name of a listed material.
    const bool bTaken = GetMaterialByName(pCopy->GetDisplayName()) != nullptr ||
                        (bRenameWhenNameTaken && GetMaterialByName(pCopy->GetName()) != nullptr);
    if (bTaken)
        pCopy->SetName(GetUniqueName(pCopy->GetName()));
    AddMaterial(pCopy);
    return pCopy;
}

CMaterial* CMaterialManager::ImportMaterial(CMaterial* pMaterial, bool bReuseEqual)
{
    // A listed material is returned as it is, even if an equal one stands earlier in the list.
    // Otherwise the result may be another object than the argument, so callers must go on with the
    // returned pointer.
    if (pMaterial == nullptr || HasMaterial(pMaterial))
        return pMaterial;
    if (bReuseEqual)
    {
        if (CMaterial* pEqual = FindMatchingMaterial(pMaterial))
            return pEqual;
    }
    return CopyIntoList(pMaterial, true);
}

CMaterial* CMaterialManager::ImportMaterialReusing(CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        return nullptr;
    // There is no test for being listed, so a listed material may come back as an equal one that
    // stands earlier.
    if (CMaterial* pEqual = FindMatchingMaterial(pMaterial))
        return pEqual;
    return CopyIntoList(pMaterial, false);
}

CMaterial* CMaterialManager::FindMaterialByTextureFile(const CString& fileName) const
{
    if (fileName.IsEmpty())
        return nullptr;
    for (CMaterial* pMaterial : m_materials)
    {
        if (pMaterial->IsTextured() && TextureOf(pMaterial)->GetFileName().CompareNoCase(fileName) == 0)
            return pMaterial;
    }
    return nullptr;
}

CMaterial* CMaterialManager::FindMaterialByDib(const CDib* pDib, bool bCompareImages) const
{
    for (CMaterial* pMaterial : m_materials)
    {
        CTexture* pTexture = TextureOf(pMaterial);
        CDib* pOwn = pTexture != nullptr ? pTexture->GetDib() : nullptr;
        if (pOwn == nullptr)
            continue;
        // The cheap pointer test comes first; the images themselves are compared only on request.
        if (pOwn == pDib || (bCompareImages && pOwn->IsSameImage(pDib)))
            return pMaterial;
    }
    return nullptr;
}

CMaterial* CMaterialManager::FindMaterialByDescription(const CString& text) const
{
    if (text.IsEmpty())
        return nullptr;
    for (CMaterial* pMaterial : m_materials)
    {
        if (GetEntityDescription(pMaterial).CompareNoCase(text) == 0)
            return pMaterial;
    }
    return nullptr;
}

int CMaterialManager::CountMaterials(bool bIncludeImageMaterials) const
{
    if (bIncludeImageMaterials)
        return GetCount();
    return static_cast<int>(std::count_if(m_materials.begin(), m_materials.end(),
                                          [](const CMaterial* p) { return !p->GetUsedByImageFlag(); }));
}

// ---- current material

bool CMaterialManager::SetCurrentMaterial(CMaterial* pMaterial, const CFaceTextureSide* pPlacement)
{
    // The material need not be in the list; GetCurrentMaterial can bring it in later. Observers
    // are told last, when material and placement already fit together.
    m_pCurrentMaterial = pMaterial;
    SetCurrentPlacement(pPlacement);
    NotifyMaterial(pMaterial, kCurrentChanged);
    return true;
}

void CMaterialManager::SetCurrentPlacement(const CFaceTextureSide* pPlacement)
{
    // Guards against being handed the object already held: the reset below would free it before it
    // could be copied.
    if (pPlacement == m_pCurrentPlacement.get())
        return;
    m_pCurrentPlacement.reset();
    if (pPlacement == nullptr)
        return;
    // The manager owns its own copy, without the point pairs, so the caller's placement may go
    // away afterwards.
    m_pCurrentPlacement = std::make_unique<CFaceTextureSide>(*pPlacement);
    m_pCurrentPlacement->ClearPointPairs();
}

CMaterial* CMaterialManager::GetCurrentMaterial(bool bEnsureInList)
{
    // Without the flag the pointer is returned even if unlisted. With it, an unlisted current
    // material is replaced by an equal listed one or by a new copy, its placement is dropped and
    // observers are told.
    if (!bEnsureInList || m_pCurrentMaterial == nullptr || HasMaterial(m_pCurrentMaterial))
        return m_pCurrentMaterial;
    m_pCurrentMaterial = ImportMaterial(m_pCurrentMaterial, true);
    SetCurrentPlacement(nullptr);
    NotifyMaterial(m_pCurrentMaterial, kCurrentChanged);
    return m_pCurrentMaterial;
}

// ---- reference counts and clean-up

void CMaterialManager::ResetReferenceCounts()
{
    // HasUnusedMaterials and Purge judge by these counts, so references have to be counted again
    // before either is asked.
    for (CMaterial* pMaterial : m_materials)
        pMaterial->ResetReferenceCount();
}

bool CMaterialManager::HasUnusedMaterials() const
{
    return std::any_of(m_materials.begin(), m_materials.end(),
                       [this](const CMaterial* p)
                       { return p->GetReferenceCount() == 0 && p != m_pCurrentMaterial; });
}

void CMaterialManager::Purge(bool bImageMaterialsOnly)
{
    // Collected first and removed in a second pass, because Remove erases from the very list that
    // is being walked. The current material is kept even with a count of 0.
    std::vector<CMaterial*> unused;
    for (CMaterial* pMaterial : m_materials)
    {
        if (pMaterial->GetReferenceCount() == 0 && pMaterial != m_pCurrentMaterial &&
            (!bImageMaterialsOnly || pMaterial->GetUsedByImageFlag()))
            unused.push_back(pMaterial);
    }
    for (CMaterial* pMaterial : unused)
    {
        if (!Remove(pMaterial))
            continue;
        if (CUndoOperation* pOperation = RecordingOperation(this))
            pOperation->RecordRemove(pMaterial, this);
        // Comes last: Remove notifies observers and the undo record is made while the material is
        // still whole.
        pMaterial->Erase();
    }
}

void CMaterialManager::PurgeUnused()
{
    Purge(false);
}

void CMaterialManager::PurgeUnusedImageMaterials()
{
    Purge(true);
}

void CMaterialManager::AdoptMaterials()
{
    // Sets only the parent pointers of materials already listed; nothing is recorded or announced.
    for (CMaterial* pMat : m_materials)
    {
        KV_ASSERT(pMat);
        if (pMat != nullptr)
            pMat->SetParent(this);
    }
}

void CMaterialManager::Reset()
{
    // Forgets the materials without erasing or announcing them, so they must have another owner by
    // then.
    m_pCurrentMaterial = nullptr;
    m_materials.clear();
}

void CMaterialManager::DeleteAllMaterials()
{
    CEntity* pParent = GetParent();
    CKorvantaModel* pModel = GetModel();
    // Only the manager of the model's root component announces this, with one message for the
    // whole list and before anything is erased. EraseAll instead sends one message per material.
    if (pParent != nullptr && pModel != nullptr &&
        pParent == static_cast<CEntity*>(pModel->GetRootComponent()))
        NotifyMaterial(nullptr, kAllDeleted);
    m_pCurrentMaterial = nullptr;
    SetCurrentPlacement(nullptr);
    std::vector<CMaterial*> materials;
    materials.swap(m_materials);
    for (CMaterial* pMaterial : materials)
        pMaterial->Erase();
}

void CMaterialManager::Erase()
{
    // Quiet counterpart of DeleteAllMaterials: no notification is sent. The base class is erased
    // last, after the materials have gone.
    m_pCurrentMaterial = nullptr;
    std::vector<CMaterial*> materials;
    materials.swap(m_materials);
    for (CMaterial* pMaterial : materials)
        pMaterial->Erase();
    CEntity::Erase();
}

// ---- GL resources

void CMaterialManager::ReleaseGLResources()
{
    if (!HasDrawingLayer())
        return;
    for (CMaterial* pMaterial : m_materials)
    {
        if (pMaterial->IsTextured())
            TextureOf(pMaterial)->ReleaseGLTexture();
    }
}

void CMaterialManager::PrepareGLTextures(double factor, bool bMipmap, bool bUseAlpha, bool bScaleAlpha)
{
    // Passes the same settings to each textured material; those without texture have nothing to
    // prepare.
    for (CMaterial* pMaterial : m_materials)
    {
        if (pMaterial->IsTextured())
            TextureOf(pMaterial)->EnsureGLTexture(bMipmap, bUseAlpha, bScaleAlpha, factor);
    }
}

void CMaterialManager::OnNotify(const char* name, void* data)
{
    // The name is compared by content and must match before the data is touched, because only this
    // notification is known to carry an int.
    if (name == nullptr || data == nullptr || std::string_view(name) != notification::kRenderingOptionsChange)
        return;
    const int code = *static_cast<const int*>(data);
    // GL textures are made with alpha settings, so a change of either transparency option drops
    // them; PrepareGLTextures can then make them with the new settings.
    if (code == kModelTransparency || code == kMaterialTransparency)
        ReleaseGLResources();
}

// ---- stored form

namespace
{
INT_PTR LoadTableSize(const CArchive& ar)
{
    // The archive has no table until it has loaded something, which counts as size 0.
    return ar.m_pLoadArray != nullptr ? ar.m_pLoadArray->GetSize() : 0;
}
} // namespace

void CMaterialManager::DisposeUnlisted(CArchive& ar, CMaterial* pMaterial, INT_PTR mappedBefore)
{
    // A reference may name a material another list owns or one read earlier: only a parentless one
    // made by this very reference belongs to nobody. The archive forgets it so no later reference
    // hands it out.
    if (pMaterial == nullptr || HasMaterial(pMaterial) || pMaterial->GetParent() != nullptr ||
        ar.m_pLoadArray == nullptr)
        return;
    // Reading one object can append several table entries, such as its class and nested objects,
    // so the whole new range is searched. If the table grew from 40 to 43, indexes 40 to 42 are
    // looked at; a reference to an earlier object adds no entry, and the material is left alone.
    bool bMadeHere = false;
    for (INT_PTR i = mappedBefore; i < ar.m_pLoadArray->GetSize() && !bMadeHere; ++i)
        bMadeHere = ar.m_pLoadArray->GetAt(i) == static_cast<CObject*>(pMaterial);
    if (!bMadeHere)
        return;
    // The archive and the read counts must drop the pointer before Erase, or they would keep one
    // to an erased material.
    ar.ForgetObject(pMaterial);
    CModelReadCounts::Current().ForgetMade(pMaterial);
    if (pMaterial->GetTexture() != nullptr)
        pMaterial->SetTexture(nullptr);
    pMaterial->Erase();
}

void CMaterialManager::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CEntity::Serialize(ar);
        ar << static_cast<LONG>(m_materials.size());
        for (CMaterial* pMaterial : m_materials)
            ar.WriteObject(pMaterial);
        // An unlisted current material is stored as null, as loading would not accept it as
        // current anyway.
        ar.WriteObject(HasMaterial(m_pCurrentMaterial) ? m_pCurrentMaterial : nullptr);
        return;
    }
    // The order in the file is base part (from schema 1), count, materials, current material (from
    // schema 2) and one more reference in schema 3 alone. Each branch must read exactly what its
    // schema wrote, or all that follows is misread.
    const UINT schema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CMaterialManager));
    if (schema >= 1)
        CEntity::Serialize(ar);
    LONG count = 0;
    ar >> count;
    // Every reference takes at least two bytes: a count the file cannot hold is corrupt.
    if (count < 0 || static_cast<ULONGLONG>(count) * 2 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (LONG i = 0; i < count; ++i)
    {
        CMaterial* pMaterial = nullptr;
        ar >> pMaterial;
        KV_ASSERT(pMaterial);
        if (pMaterial == nullptr)
            continue;
        // A material belongs to one list, which frees it: a second list naming it is a broken file.
        if (pMaterial->GetParent() != nullptr && pMaterial->GetParent() != static_cast<CEntity*>(this))
            AfxThrowArchiveException(CArchiveException::badIndex);
        // Sets the parent that the test above relies on. The same material named twice in this
        // list passes that test, and Add then ignores the repeat.
        AddMaterial(pMaterial);
    }
    if (schema >= 2)
    {
        CMaterial* pCurrent = nullptr;
        // Must be taken before the read, as it marks where entries made by this reference begin.
        const INT_PTR mappedBefore = LoadTableSize(ar);
        ar >> pCurrent;
        m_pCurrentMaterial = pCurrent;
        if (pCurrent != nullptr && !HasMaterial(pCurrent))
        {
            m_pCurrentMaterial = nullptr;
            DisposeUnlisted(ar, pCurrent, mappedBefore);
        }
    }
    if (schema == 3)
    {
        // The reference is read to keep the archive in step, though its value is not kept. A
        // material made just for it is disposed of; a listed one stays untouched.
        CMaterial* pExtra = nullptr;
        const INT_PTR mappedBefore = LoadTableSize(ar);
        ar >> pExtra;
        DisposeUnlisted(ar, pExtra, mappedBefore);
    }
}

// ---- validity

int CMaterialManager::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    // Remembers a result of 1 while the checks go on; a result of 2 or more ends them at once and
    // becomes the manager's own status. With results 0, 1, 0 the manager ends with 1.
    int pending = 0;
    for (int i = static_cast<int>(m_materials.size()) - 1; i >= 0; --i)
    {
        CMaterial* pMaterial = m_materials[static_cast<size_t>(i)];
        // The declared type proves nothing about a damaged list, so null entries and objects of
        // another class are caught here with status 3, before any material method is called.
        if (AsMaterial(pMaterial) == nullptr)
        {
            AppendToMessageLog(21795u, i, static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(pMaterial, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        // Without a status map only the class of the entries is tested, not the materials
        // themselves.
        if (pStatuses != nullptr)
        {
            const int result = pMaterial->CheckValidity(mode, pStatuses);
            if (result >= 2)
                return SetValidityStatus(this, result, pStatuses);
            if (result == 1)
                pending = 1;
        }
    }
    if (m_pCurrentMaterial != nullptr)
    {
        // Checked apart from the loop because the current material may not be in the list.
        if (AsMaterial(m_pCurrentMaterial) == nullptr)
        {
            AppendToMessageLog(21796u, static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(m_pCurrentMaterial, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (pStatuses != nullptr)
        {
            const int result = m_pCurrentMaterial->CheckValidity(mode, pStatuses);
            if (result >= 2)
                return SetValidityStatus(this, result, pStatuses);
            if (result == 1)
                pending = 1;
        }
    }
    // Mode 2 skips the placement. In other modes an invalid placement gives status 2, even if all
    // materials passed.
    if (mode != 2 && m_pCurrentPlacement != nullptr && !m_pCurrentPlacement->IsValid())
    {
        AppendToMessageLog(21797u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    if (pending == 0)
        return 0;
    return SetValidityStatus(this, pending, pStatuses);
}
