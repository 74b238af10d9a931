// The pieces of face display that other code shares: the display tessellator that sends a face's
// triangles to a view, the selection stipple, the working bit of smooth-shaded faces and the switch
// that lets faces hide what lies behind them from picking.
#pragma once

#include <GL/gl.h>

#include "geometry/matrix3x3.h"
#include "geometry/point3d.h"
#include "model/algorithms/facetesselator.h"
#include "model/topology/face.h"

class IModelView;

// The 32 x 32 polygon stipple of the selection highlight, rows as glPolygonStipple reads them.
const unsigned char* GetSelectionStipple();

// Off unless switched on: whether opaque faces block picks of what lies behind them.
bool FacesBlockPicking();
void SetFacesBlockPicking(bool bOn);

// A side's texture projection: u and v as planes over model coordinates, then optionally a 2D
// homogeneous transformation of (u, v, 1).
struct TextureProjection
{
    double u[4] = {1.0, 0.0, 0.0, 0.0};
    double v[4] = {0.0, 1.0, 0.0, 0.0};
    bool bTransform = false;
    tavrel::geometry::CMatrix3x3 transform;
};
void ProjectToTextureUV(const tavrel::geometry::CPoint3d& p, const TextureProjection& projection,
                        tavrel::geometry::CPoint3d& uvq);
// What maps a side's points to texture coordinates before the texture's own scale: the plane frame
// (or the projection direction's) as u and v, then the side's placement when its textured material
// is placed. The caller starts the projection's transform from the identity.
void GetFaceTextureProjection(CFace* pFace, bool bFront, TextureProjection& projection);

// Triangles of the face through the view's primitives; corner normals straight to GL.
class CDisplayTesselator : public CFaceTesselator
{
public:
    CDisplayTesselator(CFace* pFace, IModelView* pView);

    void Begin(GLenum type) override;
    void Normal(const double* pNormal) override;
    void Vertex(const double* pRecord) override;
    void End() override;

private:
    IModelView* m_pView;
};
