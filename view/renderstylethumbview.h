// CRenderStyleThumbView: the off-screen view that pictures a style. It shows a whole model, as the
// model's current style shows it, in a square 256 x 256 view fitted to the model's extents, and
// renders thumbnails four times larger than asked, scaled down for smooth edges.
#pragma once

#include "view/renderbitmapview.h"

class CDib;

class CRenderStyleThumbView : public CRenderBitmapView
{
public:
    // The styles side asks 24 colour and 0 alpha bits: three bytes per pixel.
    CRenderStyleThumbView(CKorvantaModel* pModel, int colorBits, int alphaBits);
    ~CRenderStyleThumbView() override;

    // A new width x height bitmap of the view, owned by the caller; null when the render fails.
    virtual CDib* RenderThumbnail(int width, int height);
    // Drops the view's GL objects and its render context; later renders fail.
    virtual void ReleaseRenderContext();
    // The screen images' textures belong to one context: they are made again in the next one used.
    virtual void ReleaseWatermarkTextures();

    // The tools draw nothing into a style's picture.
    bool IsThumbnailView() override { return true; }
};
