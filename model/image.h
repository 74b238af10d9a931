// CImage: a raster picture placed in the model, a component instance of an image-type definition whose
// one rectangular face carries the picture as a texture material. The image keeps its transformation
// flat and never holds a material of its own.
#pragma once

#include "common/geometry/point3d.h"
#include "common/geometry/unitvector3d.h"
#include "model/componentinstance.h"

class CFace;
class CMaterial;
class CTexture;

class CImage : public CComponentInstance
{
    DECLARE_SERIAL(CImage)

public:
    CImage();
    ~CImage() override;

    // The instance's form; an own material read or held is dropped.
    void Serialize(CArchive& ar) override;
    CEntity* Clone() const override;
    int GetEntityType() const override;
    int CheckValidity(int mode, CValidityStatusMap* pStatuses) override;
    bool CanHaveMaterial(CMaterial* pMaterial) override;
    // Z becomes perpendicular to the picture with scale 1, then the instance's normalisation.
    void NormalizeTransform() override;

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
    // The picture was last drawn pulled towards the viewer over coplanar faces; picking orders it so.
    bool UsesNearOffset() const { return m_bAlwaysNear || m_bGluedAtDraw == m_bFrontFacingAtDraw; }

protected:
    // The undo snapshot.
    CImage(const CImage& other);

private:
    void DropOwnMaterial();

    bool m_bAlwaysNear;
    bool m_bGluedAtDraw;
    bool m_bFrontFacingAtDraw;
};
