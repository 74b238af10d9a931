// CImage: a raster picture placed in the model, a component instance of an image-type definition whose
// one rectangular face carries the picture as a texture material. The image keeps its transformation
// flat and never holds a material of its own.
#pragma once

#include "foundation/ctime.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "model/components/componentinstance.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

class CFace;
class CMaterial;
class CTexture;

class CImage : public CEntityInherit<CComponentInstance, CImage, KVR_Image>
{
    DECLARE_SERIAL(CImage)
    friend CEntityInherit;

public:
    CImage();
    ~CImage() override;

    // The instance's form; an own material read or held is dropped.
    void Serialize(CArchive& ar) override;
    bool CanHaveMaterial(CMaterial* pMaterial) override;
    // Z becomes perpendicular to the picture with scale 1, then the instance's normalisation.
    void NormalizeTransform() override;
    // The picture as a textured face, offset towards or away from the eye so that it shows over or
    // under coplanar geometry.
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    // The distance along the pick ray to the picture's plane.
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;
    // Into ordinary geometry with a texture material of the model.
    void Explode(CEntitySet* pResult) override;
    bool CanExplode() override;

    // The picture's face: normally the definition's element at index 4, else its first face.
    static CFace* GetImageFace(CComponentDefinition* pDef);
    static CMaterial* GetImageMaterial(CComponentDefinition* pDef);
    static CTexture* GetImageTexture(CComponentDefinition* pDef);
    CFace* GetFace() const { return GetImageFace(m_definition); }
    CTexture* GetTexture() const { return GetImageTexture(m_definition); }

    // The picture's size in pixels (the texture's scales, truncated).
    int GetPixelWidth() const;
    int GetPixelHeight() const;
    // The placed size in model units.
    double GetWidth() const;
    double GetHeight() const;
    tavrel::geometry::CPoint3d GetOrigin() const;
    tavrel::geometry::CUnitVector3d GetNormal() const;
    CString GetFileName() const;

    // Placement (undo-recorded): frame at the origin with z along the normal, turned by the angle
    // (radians) about z, scaled in x and y.
    void SetPlacement(const tavrel::geometry::CPoint3d& origin, const tavrel::geometry::CUnitVector3d& normal,
                      double angle, double sx, double sy);
    void SetOrigin(const tavrel::geometry::CPoint3d& origin);
    void SetNormal(const tavrel::geometry::CUnitVector3d& normal);
    // Keeps the origin corner and the orientation; a size within the tolerance changes nothing.
    void SetSize(double newWidth, double newHeight);
    static tavrel::geometry::CTransformation MakeScaling(double sx, double sy);

    // The hidden flag of the edges around the picture.
    static void SetFaceEdgesHidden(CFace* pFace, bool bHidden);
    static bool AreFaceEdgesHidden(CFace* pFace);
    void SetEdgesHidden(bool bHidden) { SetFaceEdgesHidden(GetFace(), bHidden); }
    bool AreEdgesHidden() const { return AreFaceEdgesHidden(GetFace()); }

    // The picture was last drawn pulled towards the viewer over coplanar faces; picking orders it so.
    bool UsesNearOffset() const;
    void SetAlwaysNear(bool bNear) { m_bAlwaysNear = bNear; }

    // A material of the model whose texture shows the same bitmap, or null.
    CMaterial* FindMaterialForImage();
    // A new texture material of the model for the picture at its placed size.
    CMaterial* CreateMaterialForImage();

protected:
    // The undo snapshot.
    CImage(const CImage& other);

private:
    void DropOwnMaterial();

    bool m_bAlwaysNear;
    bool m_bGluedAtDraw;
    bool m_bFrontFacingAtDraw;
};

// What the image utilities remember of an image file to notice that it changed.
struct ImageFileStatus
{
    explicit ImageFileStatus(const CString& filePath);

    CString path;
    bool bExists;
    // Meaningless while the file does not exist.
    CTime modified;
};
