// Drawing-member stubs of the model's watermarks and edge strokes (drawlayerstubs.h).
#include "model/drawstubs/drawlayerstubs.h"
#include "model/styles/npredge.h"
#include "model/styles/watermark.h"

void CWatermark::Draw(ISketchView* pView, bool bBackgroundPass)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CWatermark::PrepareFadedTexture(double factor)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A result of false could pass for an ordinary failure to prepare the texture; the abort keeps the
// two apart.
bool CWatermark::PrepareTexture(bool bOverrideAlpha, double alpha)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CWatermark::ReleaseTexture()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CWatermark::DrawPositioned(double z, double l, double r, double b, double t)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CWatermark::DrawStretched(double z, double l, double r, double b, double t)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CWatermark::DrawTiled(ISketchView* pView, double z, double l, double r, double b, double t)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CWatermark::DrawQuad(double z, double l, double r, double b, double t, double u, double v)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Setting a weight looks like a plain change of state, but it is a drawing member too: t is not
// stored, whatever its value.
void CWatermarkTransition::SetWeight(double t)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CWatermarkTransition::Draw(ISketchView* pView, bool bBackgroundPass)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// width and height are references and keep the caller's values. Like IsFaceFrontFacing this is a
// free function, so a changed parameter list would still compile and show up only when linking.
bool ComputeGLTextureSize(int& width, int& height)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The qualified name lets the body stand outside tavrel without a namespace block, and tavrel::
// also appears in the printed text.
void tavrel::NPREdge::CreateTextures()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

unsigned int tavrel::NPREdge::GetStrokeTexture(double screenLength, unsigned index) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void tavrel::NPREdge::ReleaseTextures()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Does not answer 0 for an edge style without textures: a loop over the count ends the program
// before its first round.
int tavrel::NPREdge::TextureCount() const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
