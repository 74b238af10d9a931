/*
 * Gives a layer its name, visibility, page flags and a material that carries its colour, and keeps
 * them in step with undo and with the file format. Setters record the change before they write, so
 * that undo can return to the old state. The material is held by pointer, and m_bOwnsMaterial says
 * whether the destructor must delete it: Erase clears the flag, and snapshots never own. The
 * default layer is known by its name alone, compared with one name shared by all layers. Reading
 * follows the class's schema number, writing the target file version.
 */
#include "model/entity/layer.h"

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/root/modelreadcounts.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CLayer, CEntity, VERSIONABLE_SCHEMA | 2)

namespace
{

const char16_t kBuiltInDefaultName[] = u"Layer0";
const char16_t kMaterialPrefix[] = u"Layer_";

// A static inside the function is built on first use, so the name is ready even for code that runs
// during static initialisation. The reference lets SetDefaultLayerName replace it for all layers
// at once.
CString& DefaultName()
{
    static CString s_name(kBuiltInDefaultName);
    return s_name;
}

UINT s_nDefaultNameId = 0;

// A material whose creation an open undo operation recorded is that operation's to delete when it is
// discarded; otherwise the layer that made it deletes it if it ends without Erase.
bool MaterialCreationRecorded(const CEntity* pLayer)
{
    return g_bUndoRecording && pLayer->GetUndoOperation() != nullptr;
}

// Copies what a material shows (name, colour, kind and transparency) into a layer's own material.
void CopyMaterial(CMaterial& to, const CMaterial& from)
{
    to.SetName(from.GetName());
    to.SetColor(from.GetColor());
    to.SetType(from.GetType());
    to.SetTransparency(from.GetTransparency());
    to.SetUseTransparency(from.GetUseTransparency());
}

} // namespace

CKorvantaModel* CLayerChangeData::GetModel() const
{
    return m_pLayer != nullptr ? m_pLayer->GetModel() : nullptr;
}

// ---- construction

CLayer::CLayer() : m_bHidden(false), m_pMaterial(new CMaterial), m_pageFlags(0), m_bOwnsMaterial(false)
{
    m_bOwnsMaterial = !MaterialCreationRecorded(this);
    m_pMaterial->SetName(u"Layer");
    m_pMaterial->SetUsedByImage(true);
}

// A real copy: the base is built afresh rather than from the other layer, and the new layer gets a
// material of its own that only looks the same, so recolouring one leaves the other alone.
CLayer::CLayer(const CLayer& other)
    : CEntityInherit(), m_name(other.m_name), m_bHidden(other.m_bHidden), m_pMaterial(new CMaterial),
      m_pageFlags(other.m_pageFlags), m_bOwnsMaterial(false)
{
    m_bOwnsMaterial = !MaterialCreationRecorded(this);
    if (other.m_pMaterial != nullptr)
        CopyMaterial(*m_pMaterial, *other.m_pMaterial);
}

// An undo snapshot: it copies the base's state and shares the material pointer. It never owns the
// material, or discarding the snapshot would delete the one the live layer still uses.
CLayer::CLayer(const CLayer& other, SnapshotTag)
    : CEntityInherit(other), m_name(other.m_name), m_bHidden(other.m_bHidden), m_pMaterial(other.m_pMaterial),
      m_pageFlags(other.m_pageFlags), m_bOwnsMaterial(false)
{
}

CLayer::~CLayer()
{
    CModelReadCounts::Current().ForgetMade(this);
    // A layer that ends without Erase (a failed read, a stray copy) takes its material with it.
    if (m_bOwnsMaterial)
        delete m_pMaterial;
}

CMaterial* CLayer::EnsureMaterial()
{
    if (m_pMaterial == nullptr)
    {
        m_pMaterial = new CMaterial;
        // A layer named Walls gets a material named Layer_Walls, the same form SetName keeps up to
        // date.
        m_pMaterial->SetName(CString(kMaterialPrefix) + m_name);
        m_bOwnsMaterial = !MaterialCreationRecorded(this);
    }
    return m_pMaterial;
}

// Takes over everything but the name. It goes through the setters, so the changes are recorded.
void CLayer::CopySettingsFrom(const CLayer& other)
{
    SetHidden(other.m_bHidden);
    if (other.m_pMaterial != nullptr && other.m_pMaterial != m_pMaterial)
        CopyMaterial(*EnsureMaterial(), *other.m_pMaterial);
    // SetPageFlags records a change even when the value is the same, so the comparison here spares
    // undo an empty entry.
    if (m_pageFlags != other.m_pageFlags)
        SetPageFlags(other.m_pageFlags);
}

// ---- names

CString CLayer::GetName(const CLayer* pLayer)
{
    if (pLayer == nullptr || IsDefault(pLayer))
        return DefaultName();
    return pLayer->m_name;
}

void CLayer::SetName(LPCTSTR lpszName)
{
    if (lpszName == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "AfxIsValidString(lpszName)");
        return;
    }
    // An unchanged name returns before RecordChange, so it leaves no undo entry.
    if (m_name.Compare(lpszName) == 0)
        return;
    RecordChange(true);
    m_name = lpszName;
    EnsureMaterial()->SetName(CString(kMaterialPrefix) + m_name);
}

void CLayer::SetNameUnique(LPCTSTR lpszName)
{
    if (lpszName == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "AfxIsValidString(lpszName)");
        return;
    }
    CString name(lpszName);
    // Only a layer whose parent is a layer manager has siblings to differ from; otherwise the name
    // is used as given.
    if (CLayerManager* pManager = dynamic_cast<CLayerManager*>(GetParent()))
        name = pManager->MakeUniqueName(name);
    SetName(name);
}

bool CLayer::IsDefault(const CLayer* pLayer)
{
    // Since only the name counts, changing the default name also changes which layer passes as the
    // default.
    return pLayer == nullptr || pLayer->m_name.Compare(DefaultName()) == 0;
}

CString CLayer::GetDefaultLayerName()
{
    return DefaultName();
}

bool CLayer::SetDefaultLayerName(UINT nID, LPCTSTR lpszName)
{
    // Null and the built-in name are refused, leaving the current default name and its id as they
    // were.
    if (lpszName == nullptr || CString(lpszName).Compare(kBuiltInDefaultName) == 0)
        return false;
    s_nDefaultNameId = nID;
    DefaultName() = lpszName;
    return true;
}

// ---- visibility

void CLayer::SetHidden(bool bHidden)
{
    if (bHidden == m_bHidden)
        return;
    RecordChange(true);
    m_bHidden = bHidden;
}

void CLayer::SetHiddenThroughManager(bool bHidden)
{
    if (CLayerManager* pManager = dynamic_cast<CLayerManager*>(GetParent()))
        pManager->SetLayerHidden(this, bHidden);
    else
        SetHidden(bHidden);
}

void CLayer::SetPageFlags(DWORD flags)
{
    RecordChange(true);
    m_pageFlags = flags;
}

bool CLayer::IsInDefaultState(bool bWithOverrides) const
{
    // Overrides act on a local copy, and the visible one is applied last, so it wins if both bits
    // are set. A visible layer with only the force-hidden bit counts as hidden when overrides are
    // asked for; as it is not hidden by default, the answer is then false.
    bool bHidden = m_bHidden;
    if (bWithOverrides)
    {
        if (m_pageFlags & kLayerForceHidden)
            bHidden = true;
        if (m_pageFlags & kLayerForceVisible)
            bHidden = false;
    }
    return bHidden == ((m_pageFlags & kLayerHiddenByDefault) != 0);
}

void CLayer::ResetToDefaultState()
{
    SetHidden((m_pageFlags & kLayerHiddenByDefault) != 0);
}

void CLayer::SetColor(CColor color)
{
    // A colour with all four channels zero is ignored: nothing is recorded or changed.
    if (color.GetRGBA() == 0)
        return;
    RecordChange(true);
    EnsureMaterial()->SetColor(color);
}

// ---- persistence

void CLayer::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        const int version = CVersionInfo::GetFileVersion();
        if (version < KORVANTA3_0 || version > KORVANTA7_0 || version % 1000 != 0)
        {
            KV_ASSERT(0);
            return;
        }
        // The order written here (name, hidden flag, material, then page flags from KORVANTA4_0
        // on) must match the order in the reading branch below.
        ar << m_name << m_bHidden;
        EnsureMaterial()->Serialize(ar);
        if (version >= KORVANTA4_0)
            ar << m_pageFlags;
        return;
    }
    const UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CLayer));
    CModelReadCounts::Current().NoteIfJustMade(ar, this);
    ar >> m_name >> m_bHidden;
    // Schemas before 2 hold no page flags, so the reset keeps an earlier value from surviving the
    // read.
    m_pageFlags = 0;
    if (nSchema == 0)
    {
        CColor color;
        ar >> color;
        EnsureMaterial()->SetColor(color);
        // The material object of this form is read to stay in step and is not used: the layer's own
        // material carries the colour.
        CMaterial* pUnused = nullptr;
        ar >> pUnused;
        m_pMaterial->SetColor(color);
        return;
    }
    EnsureMaterial()->Serialize(ar);
    if (nSchema >= 2)
        ar >> m_pageFlags;
}

// ---- entity operations

void CLayer::Erase()
{
    RecordChange(true);
    // The material goes the way of the layer: deleted, or handed to the open undo operation.
    m_bOwnsMaterial = false;
    if (m_pMaterial != nullptr)
        m_pMaterial->Erase();
    // Comes last because the base's Erase can end this object, after which no member may be
    // touched.
    CEntity::Erase();
}

CEntity* CLayer::Clone() const
{
    // Replaces the template's Clone, whose copy constructor would give the snapshot a new
    // material; undo has to bring back the same material object.
    return new CLayer(*this, SnapshotTag());
}

void CLayer::SwapOwn(CLayer& other)
{
    std::swap(m_name, other.m_name);
    std::swap(m_bHidden, other.m_bHidden);
    std::swap(m_pageFlags, other.m_pageFlags);
    std::swap(m_pMaterial, other.m_pMaterial);
    // Swap has exchanged the bases' fields before this runs, so listeners see the layer fully
    // restored. The data lives on the stack, so its address is good only until this method
    // returns.
    CLayerChangeData data{kLayerSwapped, this};
    CNotificationCenter::GetInstance()->PostNotification(notification::kLayerChanged, &data);
}

void CLayer::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pOther");
}

// Status 2 or more ends the check at once, while 1 is remembered so that the later checks still
// run. Mode 2 leaves out the tests of the name and page flags.
int CLayer::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    if (mode != 2 && m_name.IsEmpty())
    {
        AppendToMessageLog(21792u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    if (m_pMaterial != nullptr)
    {
        if (!m_pMaterial->IsKindOf(RUNTIME_CLASS(CMaterial)))
        {
            AppendToMessageLog(21793u, static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(m_pMaterial, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        // Without a status map the material's own check is skipped and only its class has been
        // tested.
        if (pStatuses != nullptr)
        {
            int materialStatus = m_pMaterial->CheckValidity(mode, pStatuses);
            if (materialStatus >= 2)
            {
                StoreStatus(m_pMaterial, materialStatus, pStatuses);
                return SetValidityStatus(this, materialStatus, pStatuses);
            }
            if (materialStatus == 1)
                status = 1;
        }
    }
    // Accepts no flags, or exactly one override. Both overrides together equal neither value, so
    // they are reported; if the fix is accepted the flags become 0 and the status stays as it was,
    // otherwise it becomes 1.
    if (mode != 2 && m_pageFlags != 0 && m_pageFlags != kLayerForceVisible &&
        m_pageFlags != kLayerForceHidden)
    {
        AppendToMessageLog(21794u, static_cast<LPCTSTR>(GetEntityDescription(this)), m_pageFlags);
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            m_pageFlags = 0;
        }
        else
        {
            status = 1;
        }
    }
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}
