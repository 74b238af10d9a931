/*
 * Implements a picture placed in the model as a component instance whose definition holds one
 * textured face. Pixel size and file name come from that face's texture, while the placed size,
 * origin and normal come from the instance's transformation. The placement setters all rebuild the
 * transformation through SetPlacement, which keeps the z scale at 1. Exploding gives the instance
 * its own definition, finds or creates a material with the same bitmap, puts it on the face with
 * matching texture coordinates and then releases the contents.
 */
#include "model/materials/modelimage.h"

#include <cmath>

#include <memory>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/messagelog.h"
#include "foundation/tchar.h"
#include "geometry/matrix3x3.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "geometry/vector3d.h"
#include "model/components/componentcontroller.h"
#include "model/components/componentdefinition.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CImage, CComponentInstance, VERSIONABLE_SCHEMA | 1)

CImage::CImage() : m_bAlwaysNear(false), m_bGluedAtDraw(false), m_bFrontFacingAtDraw(false)
{
    SetCastsShadows(false);
}

// The three flags start again as false and are not taken from the source.
CImage::CImage(const CImage& other)
    : CEntityInherit(other), m_bAlwaysNear(false), m_bGluedAtDraw(false), m_bFrontFacingAtDraw(false)
{
}

CImage::~CImage() = default;

// Refuses whatever material is offered, because the picture's material belongs to the face in the
// definition. DropOwnMaterial removes one that arrives by another way, such as from a file.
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
    // Runs after the base class, since a material stored with the instance is known only once that
    // has read it.
    DropOwnMaterial();
    if (ar.IsLoading())
        NormalizeTransform();
}

// Rebuilds the axes so that z is perpendicular to the picture, then applies the x and y scales
// again with 1 for z. Scales of 2, 3 and 5 become 2, 3 and 1.
void CImage::NormalizeTransform()
{
    const CTransformation& t = m_transform;
    const CUnitVector3d x = t.GetXAxis();
    const CUnitVector3d y = t.GetYAxis();
    // Swapping the operands turns z round, which keeps a mirrored picture left-handed; x cross y
    // would silently undo the mirroring.
    const CVector3d z = t.IsMirrored() ? CrossProduct(y, x) : CrossProduct(x, y);
    const CTransformation frame(CVector3d(x), CVector3d(y), z, t.GetOrigin());
    m_transform = frame * CTransformation::Scaling(t.GetXScale(), t.GetYScale(), 1.0);
    CComponentInstance::NormalizeTransform();
}

// ---- the picture

CFace* CImage::GetImageFace(CComponentDefinition* pDef)
{
    if (pDef == nullptr)
        return nullptr;
    KV_ASSERT(pDef->GetType() == CComponentDefinition::kImageComponent);
    CDrawingElement* pElement = pDef->GetElementAt(4);
    if (pElement == nullptr)
        return nullptr;
    if (pElement->GetEntityType() == KVR_Face)
        return static_cast<CFace*>(pElement);
    // Reached when the element at index 4 exists but is not a face. The scan goes up from 0, so
    // the lowest-numbered face wins.
    for (int i = 0; i < pDef->GetElementCount(); ++i)
    {
        CDrawingElement* pCandidate = pDef->GetElementAt(i);
        if (pCandidate != nullptr && pCandidate->GetEntityType() == KVR_Face)
            return static_cast<CFace*>(pCandidate);
    }
    return nullptr;
}

// Expects a definition whose face has a texture material marked as used by an image. Without a
// face or a material it asserts and returns null, so callers still have to test the result.
CMaterial* CImage::GetImageMaterial(CComponentDefinition* pDef)
{
    CFace* pFace = GetImageFace(pDef);
    CMaterial* pMaterial = pFace != nullptr ? pFace->GetMaterial() : nullptr;
    if (pMaterial == nullptr)
    {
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

namespace
{

// Scales read from a file may be anything; only whole numbers an int holds are sizes.
int TruncatedScale(double scale)
{
    // Written as a negated "less than" so that NaN, which fails every comparison, also gives 0. A
    // scale of 640.9 gives 640 and one of 3e9 gives 0, where the cast alone would be undefined.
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
    // The x scale is model units per pixel: 640 pixels at a scale of 0.5 are 320 units wide.
    // Without a texture the width is 0.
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

CString CImage::GetFileName() const
{
    const CTexture* pTexture = GetTexture();
    return pTexture != nullptr ? pTexture->GetFileName() : CString();
}

// ---- placement

CTransformation CImage::MakeScaling(double sx, double sy)
{
    return CTransformation::Scaling(sx, sy, 1.0);
}

// The factors apply from right to left: the picture is scaled along its own axes, turned about its
// own z and then moved into the frame. Scaling after the turn would skew a picture whose x and y
// scales differ.
void CImage::SetPlacement(const CPoint3d& origin, const CUnitVector3d& normal, double angle, double sx,
                          double sy)
{
    const CTransformation frame(origin, normal);
    const CTransformation turn = CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1), angle);
    SetTransform(frame * turn * MakeScaling(sx, sy));
}

// Reads the other parts of the placement back from the transformation and passes them on
// unchanged. This relies on the angle being measured from the same x axis that the frame in
// SetPlacement starts from.
void CImage::SetOrigin(const CPoint3d& origin)
{
    SetPlacement(origin, GetNormal(), m_transform.GetRotationAboutZAxis(), m_transform.GetXScale(),
                 m_transform.GetYScale());
}

void CImage::SetNormal(const CUnitVector3d& normal)
{
    SetPlacement(GetOrigin(), normal, m_transform.GetRotationAboutZAxis(), m_transform.GetXScale(),
                 m_transform.GetYScale());
}

void CImage::SetSize(double newWidth, double newHeight)
{
    KV_ASSERT(newWidth > 0);
    KV_ASSERT(newHeight > 0);
    // Both sides must be within the tolerance to skip the change; one differing side is enough to
    // go on.
    if (std::fabs(GetWidth() - newWidth) < g_lengthTolerance &&
        std::fabs(GetHeight() - newHeight) < g_lengthTolerance)
        return;
    const int pixelWidth = GetPixelWidth();
    const int pixelHeight = GetPixelHeight();
    // Without a picture size there is no scale that gives the new size.
    if (pixelWidth == 0 || pixelHeight == 0)
        return;
    // The new scale is the wanted size over the pixel count, so 320 units across 640 pixels give
    // 0.5. Width and height are independent, and the proportions may change.
    SetPlacement(GetOrigin(), GetNormal(), m_transform.GetRotationAboutZAxis(), newWidth / pixelWidth,
                 newHeight / pixelHeight);
}

// ---- the edges around the picture

void CImage::SetFaceEdgesHidden(CFace* pFace, bool bHidden)
{
    CLoop* pLoop = pFace != nullptr ? pFace->GetOuterLoop() : nullptr;
    if (pLoop == nullptr)
        return;
    // The caller owns the enumerator, hence the unique_ptr. Edges of inner loops are not visited.
    std::unique_ptr<CEnumEdge> edges(pLoop->EnumEdges());
    CEdge* pEdge = nullptr;
    while (edges != nullptr && edges->Next(pEdge))
        if (pEdge != nullptr)
            pEdge->SetHidden(bHidden);
}

// Lets the first edge of the outer loop answer for the others, which holds as long as they are set
// together through SetFaceEdgesHidden. A missing face, loop or edge counts as not hidden.
bool CImage::AreFaceEdgesHidden(CFace* pFace)
{
    CLoop* pLoop = pFace != nullptr ? pFace->GetOuterLoop() : nullptr;
    CEdgeUse* pUse = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
    return pUse != nullptr && pUse->GetEdge() != nullptr && pUse->GetEdge()->IsHiddenFlag();
}

bool CImage::UsesNearOffset() const
{
    // True when the two drawing flags agree, both set or both clear. They start clear, so a new
    // image answers true.
    return m_bAlwaysNear || m_bGluedAtDraw == m_bFrontFacingAtDraw;
}

// ---- exploding

namespace
{

// The manager the image's material lives in and the texture's bitmap, both needed to look for or
// make a material of the model; the failed assertions are the callers' answers when either is missing.
bool ImageMaterialSources(CImage* pImage, CMaterial*& pMaterial, CTexture*& pTexture,
                          CMaterialManager*& pManager)
{
    pMaterial = CImage::GetImageMaterial(pImage->GetDefinition());
    pTexture = pMaterial != nullptr ? pMaterial->GetTexture() : nullptr;
    if (pMaterial == nullptr || pTexture == nullptr)
    {
        KV_ASSERT(pTexture);
        KV_ASSERT(0);
        return false;
    }
    pManager = dynamic_cast<CMaterialManager*>(pMaterial->GetParent());
    // The bitmap is required because the search compares bitmap pointers: a null one would match
    // some other texture that has none either.
    if (pManager == nullptr || pTexture->GetDib() == nullptr)
    {
        KV_ASSERT(0);
        return false;
    }
    return true;
}

} // namespace

// Matches by the identity of the bitmap object, not by pixels, name or scale, and returns the
// first hit. CreateMaterialForImage shares the image's bitmap, so its material can be found this
// way later.
CMaterial* CImage::FindMaterialForImage()
{
    CMaterial* pImageMaterial = nullptr;
    CTexture* pImageTexture = nullptr;
    CMaterialManager* pManager = nullptr;
    if (!ImageMaterialSources(this, pImageMaterial, pImageTexture, pManager))
        return nullptr;
    std::unique_ptr<IEntityIterator> materials(pManager->CreateIterator());
    CEntity* pEntity = nullptr;
    while (materials != nullptr && materials->Next(pEntity))
    {
        auto* pMaterial = dynamic_cast<CMaterial*>(pEntity);
        CTexture* pTexture = pMaterial != nullptr ? pMaterial->GetTexture() : nullptr;
        if (pTexture != nullptr && pTexture->GetDib() == pImageTexture->GetDib())
            return pMaterial;
    }
    return nullptr;
}

CMaterial* CImage::CreateMaterialForImage()
{
    CMaterial* pImageMaterial = nullptr;
    CTexture* pImageTexture = nullptr;
    CMaterialManager* pManager = nullptr;
    if (!ImageMaterialSources(this, pImageMaterial, pImageTexture, pManager))
        return nullptr;
    auto* pMaterial = new CMaterial;
    auto* pTexture = new CTexture;
    pMaterial->SetType(pImageMaterial->GetType());
    pMaterial->SetSecondaryName(pImageMaterial->GetSecondaryName());
    pMaterial->SetColorizeType(pImageMaterial->GetColorizeType());
    pMaterial->SetColor(pImageMaterial->GetColor());
    pMaterial->SetTransparency(pImageMaterial->GetTransparency());
    pMaterial->SetUseTransparency(pImageMaterial->GetUseTransparency());
    pMaterial->SetTexture(pTexture);

    CString fileName = pImageTexture->GetFileName();
    fileName.TrimLeft();
    fileName.TrimRight();
    // Only the base name is used: "pics/wall.jpg" gives "wall". A texture without a usable file
    // name gets "Image".
    TCHAR name[_MAX_FNAME] = {};
    _tsplitpath(fileName, nullptr, nullptr, name, nullptr);
    CString materialName(name);
    if (materialName.IsEmpty())
        materialName = u"Image";
    // Looked up before AddMaterial, or the new material could collide with its own name.
    if (pManager->GetMaterialByName(materialName) != nullptr)
        materialName = pManager->GetUniqueName(materialName);
    pMaterial->SetName(materialName);

    // The image's texture scale counts pixels, while the new one is the placed size: 640 pixels at
    // 0.5 units each give 320.
    pTexture->SetXScale(m_transform.GetXScale() * pImageTexture->GetXScale());
    pTexture->SetYScale(m_transform.GetYScale() * pImageTexture->GetYScale());
    // SetDib does not work out an average colour, so it is copied here.
    pTexture->SetAverageColor(pImageTexture->GetAverageColor());
    pTexture->SetFileName(pImageTexture->GetFileName());
    pTexture->SetDib(pImageTexture->GetDib());
    pManager->AddMaterial(pMaterial);
    return pMaterial;
}

bool CImage::CanExplode()
{
    return true;
}

void CImage::Explode(CEntitySet* pResult)
{
    // The face belongs to the definition, which other instances may share. Making this instance
    // unique first keeps the changes below away from them, and the face must be fetched afterwards
    // because the definition may have changed.
    CComponentController::MakeInstanceUnique(GetModel(), this);
    CMaterial* pMaterial = FindMaterialForImage();
    if (pMaterial == nullptr)
        pMaterial = CreateMaterialForImage();
    if (pMaterial == nullptr)
    {
        KV_ASSERT(0);
        return;
    }
    CFace* pFace = GetFace();
    CTexture* pTexture = pMaterial->GetTexture();
    // A picture of no pixels has no texture placement to give the face.
    if (pFace == nullptr || pTexture == nullptr || pTexture->GetWidth() <= 0 || pTexture->GetHeight() <= 0)
    {
        KV_ASSERT(0);
        return;
    }
    pFace->SetMaterial(pMaterial);
    pFace->SetBackMaterial(pMaterial);
    // Scales are model units per pixel, for example 320 / 640 = 0.5. The inverse, 2 pixels per
    // unit, is what goes into the texture matrices for both sides.
    const CTransformation scaling = CTransformation::Scaling(
        pTexture->GetXScale() / pTexture->GetWidth(), pTexture->GetYScale() / pTexture->GetHeight(), 1.0);
    double inverse[16];
    scaling.GetInverse().GetMatrix(inverse);
    CMatrix3x3 matrix;
    matrix.SetFromMatrix4x4(CMatrix4x4(inverse));
    auto* pCoords = new CFaceTextureCoords;
    pCoords->SetFrontMatrix(matrix);
    pCoords->SetBackMatrix(matrix);
    pCoords->SetFrontProjection(CUnitVector3d(0, 0, 1), true);
    pCoords->SetBackProjection(CUnitVector3d(0, 0, 1), true);
    pFace->AddAttribute(pCoords);
    // Comes last so that the face leaves the instance with its material and texture coordinates
    // already set.
    ExplodeContents(pResult, true);
}

// ---- the file of an image

ImageFileStatus::ImageFileStatus(const CString& filePath) : path(filePath), bExists(false)
{
    CFileStatus status;
    // Records the state at this moment and does not refresh it; to notice a change, a caller
    // compares it with a newer one. When the call fails, only the path is of use.
    if (CFile::GetStatus(path, status))
    {
        bExists = true;
        modified = status.m_mtime;
    }
}
