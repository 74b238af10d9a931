// Drawing-member stubs of the model's background images, pages and view definitions (drawlayerstubs.h).
#include "geometry/transformation.h"
#include "model/drawstubs/drawlayerstubs.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/viewdefinition.h"
#include "model/scenes/viewpage.h"

// Not a no-op for an image that never had a texture: the call itself ends the program.
void CBackgroundImage::ReleaseTexture()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// m points to the caller's sixteen doubles; none of them is set, not even to an identity matrix.
void CBackgroundImage::ComputeImageToFrameMatrix(double aspect, double dx, double dy, double m[16])
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Returns by value, and defining such a function needs the complete CTransformation type, not just
// a forward declaration, even though no object is ever built.
tavrel::geometry::CTransformation CBackgroundImage::GetImageToFrameTransform() const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// scale, xCenter and yCenter are not tested for null, since nothing is written through them.
void CBackgroundImage::GetViewportMapping(double viewAspect, double* scale, double* xCenter,
                                          double* yCenter) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CBackgroundImage::GetDrawingExtents(const CViewDefinition& definition, double* l, double* r, double* b,
                                         double* t) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CBackgroundImage::PrepareTexture()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CBackgroundImage::Draw(ISketchView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

unsigned char CBackgroundImage::GetAlphaByte() const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Even this query aborts instead of answering false, so it cannot be used to decide whether
// PrepareTexture or ReleaseTexture may be called. HasDrawingLayer is the test that returns.
bool CBackgroundImage::HasTexture() const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CBackgroundImage::DrawNotice(int viewportWidth, int viewportHeight)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No transition object is made, and null is not returned to mean that there is none.
CPageTransition* CKorvantaPage::CreateTransition(ISketchView* pView, CKorvantaPage* pLeaving)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CViewDefinition::LoadGLMatrices()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

CPageTransition* CViewPage::CreateTransition(ISketchView* pView, CKorvantaPage* pLeaving)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No bit of mask is looked at, so even a mask of 0, which selects nothing, ends the program.
void CViewPage::UpdateFromView(IModelView* pView, UINT mask, bool bApplyLayerOverrides)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
