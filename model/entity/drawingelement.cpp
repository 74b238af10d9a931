/*
 * Implements what drawable entities share: a flag word, a material and a layer. Where a change is
 * to be undoable, the setters call RecordChange before they write. A null layer stands for the
 * default layer throughout, so SetLayer folds the default into null and GetLayer looks it up again
 * through the model. Material references are counted by hand: the setters, the loader, the
 * validity repair and Erase move the count, while the copy constructor and SwapOwn leave it alone.
 * The drawing, picking and bounds operations are neutral answers for classes with geometry to
 * replace.
 */
#include "model/entity/drawingelement.h"

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/boundingbox.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/entity/changegeneration.h"
#include "model/entity/instancepath.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

#include "model/entity/layer.h"
#include "model/entity/layermanager.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::utils::CColor;

// Schema 9 is the newest layout Serialize reads; a field added to the stream needs a higher number
// and a test for it in the loader's default case.
IMPLEMENT_SERIAL(CDrawingElement, CEntity, VERSIONABLE_SCHEMA | 9)

namespace
{

// Bits 25-19 are cleared after loading; bits 25-18 when an undo snapshot is swapped in.
constexpr DWORD kClearedAfterLoad = 0x03F80000u;
// Differs from the mask above by bit 18, the smoothing mark. Both include the selected bit (25)
// and both spare bits 17 to 15, the shadow code and the scratch mark.
constexpr DWORD kClearedBySwap = 0x03FC0000u;

// The layer manager of a model's root component, or of the active model when there is no model.
CLayerManager* LayerManagerOf(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        pModel = CKorvantaModel::GetActiveModel();
    // Null is a normal answer here, and both callers test for it.
    if (pModel == nullptr || pModel->GetRootComponent() == nullptr)
        return nullptr;
    return pModel->GetRootComponent()->GetLayerManager();
}

CLayer* DefaultLayerOf(CKorvantaModel* pModel)
{
    CLayerManager* pManager = LayerManagerOf(pModel);
    return pManager != nullptr ? pManager->GetDefaultLayer() : nullptr;
}

bool IsLayerHidden(CLayer* pLayer)
{
    return pLayer != nullptr && pLayer->IsHidden();
}

} // namespace

// ---- construction

CDrawingElement::CDrawingElement()
    : m_flags(kDECastsShadows | kDEReceivesShadows), m_pMaterial(nullptr), m_pLayer(nullptr)
{
    // A new element has no parent yet, so the active model supplies the current layer. If that is
    // the default layer, m_pLayer stays null, the form SetLayer also keeps.
    if (CLayerManager* pManager = LayerManagerOf(nullptr))
    {
        CLayer* pCurrent = pManager->GetCurrentLayer();
        if (!CLayer::IsDefault(pCurrent))
            m_pLayer = pCurrent;
    }
}

// Working bits stay behind: a source of 0xC2008000 (hidden, casting shadows, selected, marked)
// gives a copy of 0xC0000000.
CDrawingElement::CDrawingElement(const CDrawingElement& other)
    : CEntityInherit(other), m_flags(other.m_flags & kDEPersistentBits), m_pMaterial(other.m_pMaterial),
      m_pLayer(other.m_pLayer)
{
}

CDrawingElement::~CDrawingElement()
{
    // The material's count is not touched here; giving up the reference is the work of Erase, and
    // a snapshot holds none.
    model_changes::NoteChange();
}

bool CDrawingElement::IsDrawingElement() const
{
    return true;
}

// ---- flags

void CDrawingElement::SetFlag(DWORD bit, bool bOn)
{
    // Expects a single bit. With a mask of two bits, one of them on, the test would already read
    // as on and the other would not be set.
    if (((m_flags & bit) != 0) == bOn)
        return;
    // Comes before the write, so that a snapshot taken here still holds the old flags.
    RecordChange(true);
    m_flags = bOn ? (m_flags | bit) : (m_flags & ~bit);
}

void CDrawingElement::SetHidden(bool bHidden)
{
    SetFlag(kDEHidden, bHidden);
}
void CDrawingElement::SetCastsShadows(bool bOn)
{
    SetFlag(kDECastsShadows, bOn);
}
void CDrawingElement::SetReceivesShadows(bool bOn)
{
    SetFlag(kDEReceivesShadows, bOn);
}
void CDrawingElement::SetSoft(bool bSoft)
{
    SetFlag(kDESoft, bSoft);
}
void CDrawingElement::SetSmooth(bool bSmooth)
{
    SetFlag(kDESmooth, bSmooth);
}
void CDrawingElement::SetLocked(bool bLocked)
{
    SetFlag(kDELocked, bLocked);
}

void CDrawingElement::SetMarked(bool bMarked)
{
    m_flags = bMarked ? (m_flags | kDEMarked) : (m_flags & ~kDEMarked);
}

void CDrawingElement::SetSelectedFlag(bool bSelected)
{
    // Selection moves its own generation, and only when the bit really flips; the change
    // generation and the undo operation hear nothing of it.
    if (bSelected != ((m_flags & kDESelected) != 0))
        model_changes::NoteSelectionChange();
    m_flags = bSelected ? (m_flags | kDESelected) : (m_flags & ~kDESelected);
}

// ---- material and layer

bool CDrawingElement::CanHaveMaterial(CMaterial*)
{
    return true;
}

CMaterial* CDrawingElement::GetMaterial() const
{
    return m_pMaterial;
}

void CDrawingElement::SetMaterial(CMaterial* pMaterial)
{
    // Null is a valid argument and takes the material off. Setting the same material again ends
    // here, so its count is not dropped just to be raised again.
    if (!CanHaveMaterial(pMaterial) || pMaterial == m_pMaterial)
        return;
    RecordChange(true);
    if (m_pMaterial != nullptr)
        m_pMaterial->RemoveReference(true);
    m_pMaterial = pMaterial;
    if (m_pMaterial != nullptr)
        m_pMaterial->AddReference(true);
}

void CDrawingElement::SetColor(CColor color, bool bRecord)
{
    // An RGBA value of 0 means no colour and leaves the material as it is. CanHaveMaterial gets
    // null because the colour material has not been looked up yet.
    if (color.GetRGBA() == 0 || !CanHaveMaterial(nullptr))
        return;
    // A material that is more than a plain colour is replaced even if its colour equals the new
    // one.
    if (m_pMaterial != nullptr && m_pMaterial->IsColorOnly() && m_pMaterial->GetColor() == color)
        return;
    // Looked up before anything is recorded or released, so without a manager the element stays
    // untouched.
    CMaterialManager* pManager = GetActiveMaterialManager();
    if (pManager == nullptr)
        return;
    if (bRecord)
        RecordChange(true);
    if (m_pMaterial != nullptr)
        m_pMaterial->RemoveReference(false);
    // The old reference is already gone; if the manager returns null, the element ends up without
    // a material.
    m_pMaterial = pManager->GetColorMaterial(color);
    if (m_pMaterial != nullptr)
        m_pMaterial->AddReference(false);
}

CColor CDrawingElement::GetMaterialColor() const
{
    if (m_pMaterial == nullptr)
        return CColor();
    return m_pMaterial->IsColorOnly() ? m_pMaterial->GetColor() : m_pMaterial->GetDisplayColor();
}

bool CDrawingElement::IsOnDefaultLayer() const
{
    return m_pLayer == nullptr;
}

CLayer* CDrawingElement::GetLayer() const
{
    if (m_pLayer != nullptr)
        return m_pLayer;
    // GetModel may give null, and the active model is asked then. The result is null when no layer
    // manager is found there either.
    return DefaultLayerOf(GetModel());
}

void CDrawingElement::SetLayer(CLayer* pLayer)
{
    // Done before the comparison: an element with a null m_pLayer that is given the default layer
    // counts as unchanged and records nothing.
    if (CLayer::IsDefault(pLayer))
        pLayer = nullptr;
    if (pLayer == m_pLayer)
        return;
    RecordChange(true);
    m_pLayer = pLayer;
}

// ---- erasing, copying, undo

void CDrawingElement::Erase()
{
    // The release must come first, as CEntity::Erase may delete this object. m_pMaterial keeps its
    // value, so an element handed to the undo operation still names its material.
    if (m_pMaterial != nullptr)
        m_pMaterial->RemoveReference(true);
    CEntity::Erase();
}

bool CDrawingElement::EraseFrom(CComponent* pComponent)
{
    if (pComponent == nullptr)
        return false;
    return pComponent->EraseEntity(this);
}

void CDrawingElement::CopyPropertiesFrom(const CDrawingElement* pOther)
{
    if (pOther == nullptr)
        return;
    // SetFlag records only a value that differs. The locked and selected bits are not copied.
    for (DWORD bit : {kDEHidden, kDECastsShadows, kDEReceivesShadows, kDESoft})
        SetFlag(bit, (pOther->m_flags & bit) != 0);
    // SetSmooth is virtual, so going through it lets a subclass override see the change; SetFlag
    // would bypass it.
    SetSmooth(pOther->IsSmooth());
    SetMaterial(pOther->GetMaterial());
    SetLayer(pOther->GetLayer());
    SetMarked(pOther->IsMarked());
    // False asks for duplicates, so the two elements do not share attribute objects.
    CopyAttributes(pOther, false);
}

void CDrawingElement::SwapOwn(CDrawingElement& other)
{
    // Persistent bits change places and working bits stay with their object, until the last step
    // clears bits 25-18 of this one. Example: 0x82008000 here (hidden, selected, marked) and
    // 0x40000000 there become 0x40008000 here and 0x80000000 there.
    DWORD mine = m_flags & kDEPersistentBits;
    DWORD theirs = other.m_flags & kDEPersistentBits;
    m_flags = (m_flags & ~kDEPersistentBits) | theirs;
    other.m_flags = (other.m_flags & ~kDEPersistentBits) | mine;
    // The counts are not adjusted, in line with a snapshot that holds no reference.
    std::swap(m_pMaterial, other.m_pMaterial);
    std::swap(m_pLayer, other.m_pLayer);
    m_flags &= ~kClearedBySwap;
}

// ---- persistence

void CDrawingElement::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteObject(m_pMaterial);
        // The order must match the loader's default case: material, hidden, casts, receives, soft,
        // smooth, locked, layer.
        ar << IsHiddenFlag() << CastsShadows() << ReceivesShadows() << IsSoft() << IsSmooth();
        int version = CVersionInfo::GetFileVersion();
        if (version == KORVANTA5_0 || version == KORVANTA6_0 || version == KORVANTA7_0)
            ar << IsLocked();
        ar.WriteObject(m_pLayer);
        return;
    }

    // Decides which layout follows in the stream. Flags a layout lacks keep what the constructor
    // set, such as both shadow bits on; smooth is settled separately at the end.
    UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CDrawingElement));
    auto readFlag = [&](DWORD bit)
    {
        bool bOn = false;
        ar >> bOn;
        m_flags = bOn ? (m_flags | bit) : (m_flags & ~bit);
    };
    auto readColor = [&]()
    {
        CColor color;
        ar >> color;
        if (color.GetRGBA() != 0)
            SetColor(color, false);
    };
    // Adds a reference but releases none, so it expects the null material that the constructor
    // leaves.
    auto readMaterial = [&]()
    {
        CMaterial* pMaterial = nullptr;
        ar >> pMaterial;
        m_pMaterial = pMaterial;
        if (m_pMaterial != nullptr)
            m_pMaterial->AddReference(false);
    };

    switch (nSchema)
    {
    // Schemas 0 to 3 hold no layer, so m_pLayer stays as the constructor chose it.
    case 0:
        readColor();
        break;
    case 1:
    case 3:
        readColor();
        readFlag(kDEHidden);
        break;
    case 2:
    {
        readFlag(kDEHidden);
        bool bHasMaterial = false;
        ar >> bHasMaterial;
        if (bHasMaterial)
        {
            // The material of this old form is read and dropped: the element keeps none.
            CMaterial* pDropped = nullptr;
            ar >> pDropped;
        }
        break;
    }
    case 4:
        readColor();
        readFlag(kDEHidden);
        ar >> m_pLayer;
        break;
    default:
        readMaterial();
        readFlag(kDEHidden);
        // Each test adds the fields its schema brings, with the layer last. Schema 7, for example,
        // holds material, hidden, casts, receives, soft and layer.
        if (nSchema >= 6)
        {
            readFlag(kDECastsShadows);
            readFlag(kDEReceivesShadows);
        }
        if (nSchema >= 7)
            readFlag(kDESoft);
        if (nSchema >= 8)
            readFlag(kDESmooth);
        if (nSchema >= 9)
            readFlag(kDELocked);
        ar >> m_pLayer;
        break;
    }
    // Up to schema 7 the stream has no smooth flag and soft stands for both; below 7 soft is not
    // read either, so both end up off.
    if (nSchema <= 7)
        m_flags = IsSoft() ? (m_flags | kDESmooth) : (m_flags & ~kDESmooth);
    m_flags &= ~kClearedAfterLoad;
}

// ---- visibility and colour

bool CDrawingElement::IsOnHiddenLayer(IModelView* pView)
{
    // The element's own layer decides alone. Without one, the view's current layer is asked before
    // the default layer, so the answer can depend on the view.
    if (m_pLayer != nullptr)
        return IsLayerHidden(m_pLayer);
    if (pView != nullptr)
    {
        if (CLayer* pCurrent = GetViewCurrentLayer(pView))
            return IsLayerHidden(pCurrent);
    }
    return IsLayerHidden(DefaultLayerOf(GetModel()));
}

bool CDrawingElement::IsHidden(IModelView* pView)
{
    if (!IsHiddenFlag())
        return IsOnHiddenLayer(pView);
    if (pView == nullptr)
        return true;
    CRenderingOptions* pOptions = GetViewRenderingOptions(pView);
    // The draw-hidden option lifts the element's own flag but not a hidden layer, which is still
    // asked below.
    if (pOptions == nullptr || !pOptions->GetDrawHidden())
        return true;
    return IsOnHiddenLayer(pView);
}

bool CDrawingElement::IsVisible(IModelView* pView)
{
    KV_ASSERT(GetId() > 0);
    // The view's context comes first and beats selection. After it, a selected element shows even
    // with its hidden flag set or its layer hidden.
    if (pView != nullptr && IsHiddenByViewContext(pView))
        return false;
    if (IsSelected())
        return true;
    return !IsHidden(pView);
}

CColor CDrawingElement::GetDefaultColor(IModelView*, const CRenderingOptions& options)
{
    return options.GetForegroundColor();
}

CColor CDrawingElement::GetColor(const CColor* pContextDefault)
{
    if (m_pMaterial != nullptr && m_pMaterial->IsColorOnly())
        return m_pMaterial->GetColor();
    return pContextDefault != nullptr ? *pContextDefault : CColor();
}

bool CDrawingElement::UsesContextColor()
{
    return true;
}

// ---- drawing, picking and bounds: what elements without geometry do

void CDrawingElement::OnPropagatedNotification(int) {}

void CDrawingElement::OnMoved(int kind)
{
    OnPropagatedNotification(kind);
}

void CDrawingElement::OnDrawingHook() {}

void CDrawingElement::Draw(IModelView*) {}

bool CDrawingElement::GetPickDepth(IPickHelper&, double& dNear, double& dFar)
{
    KV_ASSERT(0);
    dNear = 0.0;
    dFar = 0.0;
    return false;
}

void CDrawingElement::DrawShadows(IModelView*, CShadowDrawContext&) {}

void CDrawingElement::AddBounds(CBoundingBox3d& box)
{
    // Because this forwards with a default transformation, a class that overrides
    // AddTransformedBounds gets AddBounds and GetBoundingBox with it.
    AddTransformedBounds(CTransformation(), box);
}

// An element of no kind of its own (the earliest files hold such elements as their colour alone) has
// no extent: it adds nothing to a box.
void CDrawingElement::AddScreenBounds(IModelView*, CBoundingBox3d&) {}

void CDrawingElement::AddTransformedBounds(const CTransformation&, CBoundingBox3d&) {}

bool CDrawingElement::PassesBoundsTest(const tavrel::geometry::IGeomFilter&)
{
    return true;
}

CBoundingBox3d CDrawingElement::GetBoundingBox()
{
    CBoundingBox3d box;
    AddBounds(box);
    return box;
}

int CDrawingElement::Pick(IPickHelper&)
{
    return 0;
}

int CDrawingElement::Intersect(const CRay3d&, CPoint3d&)
{
    KV_ASSERT(0);
    return 0;
}

bool CDrawingElement::IntersectPickRay(const CRay3d&)
{
    return false;
}

bool CDrawingElement::IntersectPickRay(const tavrel::geometry::CLine3d&, double, CPoint3d&, CInstancePath&,
                                       bool)
{
    return false;
}

void CDrawingElement::Explode(CEntitySet*)
{
    // Callers are to ask CanExplode first, which answers false for this class.
    KV_ASSERT(0);
}

bool CDrawingElement::CanExplode()
{
    return false;
}

bool CDrawingElement::ExportGeometry(IGeometryExportSink&)
{
    return true;
}

// ---- validity

int CDrawingElement::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    CEntity* pParent = GetParent();
    // The class checks of parent, material and layer run even without a status map and end at the
    // first failure; the membership checks further down need a map.
    if (pParent != nullptr && !pParent->IsKindOf(RUNTIME_CLASS(CEntity)))
    {
        AppendToMessageLog(21726u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        StoreStatus(pParent, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (m_pMaterial != nullptr && !m_pMaterial->IsKindOf(RUNTIME_CLASS(CMaterial)))
    {
        AppendToMessageLog(21727u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        StoreStatus(m_pMaterial, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (m_pLayer != nullptr && !m_pLayer->IsKindOf(RUNTIME_CLASS(CLayer)))
    {
        AppendToMessageLog(21898u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        StoreStatus(m_pLayer, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (pStatuses == nullptr)
        return 0;
    if (m_pMaterial != nullptr)
    {
        CKorvantaModel* pModel = GetModel();
        // A missing link on the way to the manager skips the check, so an element outside a model
        // is not reported.
        CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
        CMaterialManager* pMaterials = pRoot != nullptr ? pRoot->GetMaterialManager() : nullptr;
        if (pMaterials != nullptr)
        {
            if (!pMaterials->IsKindOf(RUNTIME_CLASS(CMaterialManager)))
            {
                AppendToMessageLog(21728u, static_cast<LPCTSTR>(GetEntityDescription(this)));
                StoreStatus(pMaterials, 3, pStatuses);
                return SetValidityStatus(this, 3, pStatuses);
            }
            if (!pMaterials->HasMaterial(m_pMaterial))
            {
                AppendToMessageLog(20838u, static_cast<LPCTSTR>(GetEntityDescription(this)));
                // True in mode 1, where the stray material is dropped here; in other modes it
                // stays and the status becomes 1.
                if (ReportValidityFix(this, mode))
                {
                    RecordChange(true);
                    m_pMaterial->RemoveReference(false);
                    m_pMaterial = nullptr;
                }
                else
                {
                    status = 1;
                }
            }
        }
    }
    if (m_pLayer != nullptr)
    {
        CKorvantaModel* pModel = GetModel();
        CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
        CLayerManager* pManager = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
        if (pManager != nullptr)
        {
            if (!pManager->IsKindOf(RUNTIME_CLASS(CLayerManager)))
            {
                AppendToMessageLog(21899u, static_cast<LPCTSTR>(GetEntityDescription(this)));
                StoreStatus(pManager, 3, pStatuses);
                return SetValidityStatus(this, 3, pStatuses);
            }
            if (!pManager->Contains(m_pLayer))
            {
                AppendToMessageLog(21900u, static_cast<LPCTSTR>(GetEntityDescription(this)));
                if (ReportValidityFix(this, mode))
                {
                    RecordChange(true);
                    // Null puts the element on the default layer; unlike a material, a layer has
                    // no count to give back.
                    m_pLayer = nullptr;
                }
                else
                {
                    status = 1;
                }
            }
        }
    }
    // Reached after both membership checks, so one run reports a stray material and a stray layer
    // together. In mode 1 both are repaired and the result is 0.
    if (status == 1)
        return SetValidityStatus(this, 1, pStatuses);
    return 0;
}

int CheckDrawingElementValidity(CDrawingElement* pElement, int mode, CValidityStatusMap* pStatuses)
{
    // Asked before the null test: while checks are suspended even a null element gives 0, whereas
    // CheckEntityValidity answers 3 for null regardless.
    if (CKorvantaModel::s_bSuspendValidityChecks)
        return 0;
    if (pElement == nullptr)
    {
        AppendToMessageLog(21700u, u"CDrawingElement");
        return 3;
    }
    return pElement->CheckValidity(mode, pStatuses);
}
