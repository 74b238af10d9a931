/*
 * Runs a component instance as a picture whose size, material and texture are looked up through
 * the definition's face instead of being stored on the image. GetImageTexture goes through
 * GetImageMaterial, and that through GetImageFace, so a gap at one step comes back as null and as
 * a pixel size of 0. Loading drops a material of the image's own and then flattens the
 * transformation, on which the size and normal queries rely.
 */
#include "model/image.h"

#include <cmath>

#include "common/geometry/transformation.h"
#include "common/geometry/vector3d.h"
#include "macapp/cppwrapper/messagelog.h"
#include "macwin/carchive.h"
#include "macwin/cexception.h"
#include "model/componentdefinition.h"
#include "model/face.h"
#include "model/material.h"
#include "model/texture.h"
#include "model/versionmap.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CImage, CComponentInstance, VERSIONABLE_SCHEMA | 1)
KV_REGISTER_SCHEMAS(CImage, 1, 1, 1, 1, 1)

CImage::CImage() : m_bAlwaysNear(false), m_bGluedAtDraw(false), m_bFrontFacingAtDraw(false)
{
    SetCastsShadows(false);
}

// The three draw flags start false in the copy instead of being taken from the source.
CImage::CImage(const CImage& other)
    : CComponentInstance(other), m_bAlwaysNear(false), m_bGluedAtDraw(false), m_bFrontFacingAtDraw(false)
{
}

CImage::~CImage() = default;

CEntity* CImage::Clone() const
{
    return new CImage(*this);
}

int CImage::GetEntityType() const
{
    return KVR_Image;
}

bool CImage::CanHaveMaterial(CMaterial*)
{
    return false;
}

void CImage::DropOwnMaterial()
{
    if (m_pMaterial == nullptr)
        return;
    m_pMaterial->RemoveReference(true);
    m_pMaterial = nullptr;
}

void CImage::Serialize(CArchive& ar)
{
    CComponentInstance::Serialize(ar);
    // The base class may have read a material into the instance; it goes here, in keeping with
    // CanHaveMaterial refusing every one.
    DropOwnMaterial();
    if (ar.IsLoading())
        NormalizeTransform();
}

void CImage::NormalizeTransform()
{
    const CTransformation& t = m_transform;
    const CUnitVector3d x = t.GetXAxis();
    const CUnitVector3d y = t.GetYAxis();
    // Z is rebuilt at right angles to the picture, with the operands swapped for a mirrored image
    // so that it stays mirrored: x (1,0,0) and y (0,1,0) give (0,0,1) plain and (0,0,-1) mirrored.
    const CVector3d z = t.IsMirrored() ? CrossProduct(y, x) : CrossProduct(x, y);
    const CTransformation frame(CVector3d(x), CVector3d(y), z, t.GetOrigin());
    m_transform = frame * CTransformation::Scaling(t.GetXScale(), t.GetYScale(), 1.0);
    CComponentInstance::NormalizeTransform();
}

int CImage::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    int settled = 0;
    if (IsValidityCheckSettled(pStatuses, RUNTIME_CLASS(CImage), u"CImage", settled))
        return settled;
    const int status = CComponentInstance::CheckValidity(mode, pStatuses);
    return status == 0 ? 0 : SetValidityStatus(this, status, pStatuses);
}

// ---- the picture

CFace* CImage::GetImageFace(CComponentDefinition* pDef)
{
    if (pDef == nullptr)
        return nullptr;
    KV_ASSERT(pDef->GetType() == CComponentDefinition::kImageComponent);
    CDrawingElement* pElement = pDef->GetElementAt(4);
    // An empty place at index 4 ends the lookup; the scan below runs only when another kind of
    // element stands there.
    if (pElement == nullptr)
        return nullptr;
    if (pElement->GetEntityType() == KVR_Face)
        return static_cast<CFace*>(pElement);
    for (int i = 0; i < pDef->GetElementCount(); ++i) {
        CDrawingElement* pCandidate = pDef->GetElementAt(i);
        if (pCandidate != nullptr && pCandidate->GetEntityType() == KVR_Face)
            return static_cast<CFace*>(pCandidate);
    }
    return nullptr;
}

CMaterial* CImage::GetImageMaterial(CComponentDefinition* pDef)
{
    CFace* pFace = GetImageFace(pDef);
    CMaterial* pMaterial = pFace != nullptr ? pFace->GetMaterial() : nullptr;
    if (pMaterial == nullptr) {
        KV_ASSERT(0);
        return nullptr;
    }
    KV_ASSERT(pMaterial->IsUsedByImage());
    KV_ASSERT(pMaterial->GetType() == kMaterialTexture);
    return pMaterial;
}

CTexture* CImage::GetImageTexture(CComponentDefinition* pDef)
{
    CMaterial* pMaterial = GetImageMaterial(pDef);
    CTexture* pTexture = pMaterial != nullptr ? pMaterial->GetTexture() : nullptr;
    KV_ASSERT(pTexture);
    return pTexture;
}

namespace {

// Scales read from a file may be anything; only whole numbers an int holds are sizes.
int TruncatedScale(double scale)
{
    // The negated test also catches NaN, which fails every comparison; casting it or a value too
    // large for int would be undefined. 640.9 gives 640.
    if (!(std::abs(scale) < 2147483647.0))
        return 0;
    return static_cast<int>(scale);
}

} // namespace

int CImage::GetPixelWidth() const
{
    const CTexture* pTexture = GetTexture();
    return pTexture != nullptr ? TruncatedScale(pTexture->GetXScale()) : 0;
}

int CImage::GetPixelHeight() const
{
    const CTexture* pTexture = GetTexture();
    return pTexture != nullptr ? TruncatedScale(pTexture->GetYScale()) : 0;
}

double CImage::GetWidth() const
{
    // A texture 640 wide at an x scale of 0.5 measures 320 model units.
    return m_transform.GetXScale() * GetPixelWidth();
}

double CImage::GetHeight() const
{
    return m_transform.GetYScale() * GetPixelHeight();
}

CPoint3d CImage::GetOrigin() const
{
    return m_transform * CPoint3d(0, 0, 0);
}

CUnitVector3d CImage::GetNormal() const
{
    return m_transform.GetZAxis();
}
