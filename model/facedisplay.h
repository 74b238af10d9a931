// The pieces of face display that other code shares: the display tessellator that sends a face's
// triangles to a view, the selection stipple, the working bit of smooth-shaded faces and the switch
// that lets faces hide what lies behind them from picking.
#pragma once

#include "model/facetesselator.h"

class IModelView;

// Working bit 18 of the flag word: a vertex normal of the face differs from its plane normal.
constexpr unsigned kFaceSmoothShading = 0x00040000u;

// The 32 x 32 polygon stipple of the selection highlight, rows as glPolygonStipple reads them.
const unsigned char* GetSelectionStipple();

// Off unless switched on: whether opaque faces block picks of what lies behind them.
bool FacesBlockPicking();
void SetFacesBlockPicking(bool bOn);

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
