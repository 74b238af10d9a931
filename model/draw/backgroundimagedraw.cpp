// The background image laid into the frame of a 2D camera and drawn over the view; its textures are
// kept for it in each GL context.
#include <GL/gl.h>

#include <cmath>

#include "foundation/measuretext.h"
#include "geometry/transformation.h"
#include "image/imagerep.h"
#include "model/draw/glimage.h"
#include "model/draw/globjecttable.h"
#include "model/draw/gltextcache.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/viewdefinition.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;

bool CBackgroundImage::HasTexture() const
{
    const CGLImageBase* pImage = CGLObjectTable::Get().GetImage(this);
    return pImage != nullptr && pImage->IsLoaded();
}

void CBackgroundImage::ReleaseTexture()
{
    // The image goes with its textures; the next drawing makes a new one.
    CGLObjectTable::Get().Release(this, CGLObjectTable::kImage);
}

void CBackgroundImage::PrepareTexture()
{
    if (HasTexture())
        return;
    // A full image that is not decoded is not replaced by the proxy.
    const CDib* pDib = source_.image_dib_ != nullptr ? source_.image_dib_ : source_.proxy_dib_;
    if (pDib == nullptr || !pDib->HasImage())
        return;
    const tavrel::imageutils::ImageRep* pImage = pDib->GetImageRep();
    CGLObjectTable& table = CGLObjectTable::Get();
    // The cast is unchecked: whatever the table holds under this key has to be a CGLTiledImage. An
    // entry whose textures are not loaded is reused, not replaced.
    auto* pTiled = static_cast<CGLTiledImage*>(table.GetImage(this));
    if (pTiled == nullptr)
    {
        pTiled = new CGLTiledImage;
        table.KeepImage(this, pTiled);
    }
    pTiled->LoadRGBA(pImage->GetWidth(), pImage->GetHeight(), pImage->GetBits(),
                     pImage->GetBytesPerPixel() * 8, GetAlphaByte(), false);
}

void CBackgroundImage::DrawNotice(int viewportWidth, int viewportHeight)
{
    CString text;
    text.LoadString(10107);
    int measuredWidth = 0, measuredHeight = 0;
    // Measured at size 10 and then scaled in proportion: if the text is 100 wide and the view 800,
    // the size is 10 * 400 / 100 = 40.
    MeasureText(text, u"Lucida Grande", false, false, 10, measuredWidth, measuredHeight);
    if (measuredWidth <= 0)
        return;
    // Sized to span half the view's width.
    const int size = static_cast<int>(10.0 * (viewportWidth / 2.0) / measuredWidth + 0.5);
    CGLTiledTextImageCache cache;
    cache.SetText(text, 0, u"Lucida Grande", false, false, size);
    // Replaces the projection without saving it, relying on the caller's push. One unit is now a
    // pixel and the origin is the view's centre, so starting a quarter width to the left centres
    // text that spans half the width.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-viewportWidth / 2.0, viewportWidth / 2.0, -viewportHeight / 2.0, viewportHeight / 2.0, -1.0,
            1.0);
    glTranslated(-viewportWidth / 4.0, 0.0, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glColor4d(1.0, 0.0, 0.0, 0.0);
    cache.Draw();
}

void CBackgroundImage::Draw(ISketchView* pView)
{
    if (!visible_ || pView == nullptr)
        return;
    if (const CRenderingOptions* pOptions = pView->GetRenderingOptions();
        pOptions != nullptr && pOptions->GetDisplayFog())
        return;
    PrepareTexture();
    // A full image counts by its pointer alone: when it is present but not decoded, neither the
    // proxy nor the notice is drawn, only the outlines.
    const bool bFull = source_.image_dib_ != nullptr;
    int w = source_.width_;
    int h = source_.height_;
    // The size has to be that of the pixels drawn, as the matrices below map pixel rows and
    // columns.
    if (!bFull && source_.proxy_dib_ != nullptr)
    {
        w = source_.proxy_dib_->GetWidth();
        h = source_.proxy_dib_->GetHeight();
    }
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    if (w == 0 || h == 0 || pDefinition == nullptr)
        return;
    // The frame is 1 high and F wide, centred on the origin. A 1600 by 800 image gives A = 2 and,
    // without an offset, F = 2, so x runs from -1 to 1; dx = 0.25 with dy = 0 widens F to 2.5.
    const double A = static_cast<double>(w) / h;
    const double dx = delta_.X(), dy = delta_.Y();
    const double F = (A + 2.0 * std::fabs(dx)) / (2.0 * std::fabs(dy) + 1.0);
    int viewport[4];
    pDefinition->GetViewport(viewport);
    double l, r, b, t;
    GetDrawingExtents(*pDefinition, &l, &r, &b, &t);

    double x0 = -F / 2.0, y0 = -0.5, x1 = F / 2.0, y1 = 0.5;
    if (dx != 0.0 || dy != 0.0)
    {
        // Only two opposite corners of the image are mapped, which is enough as long as the matrix
        // scales and shifts but does not rotate.
        double m[16];
        ComputeImageToFrameMatrix(A, dx, dy, m);
        const CTransformation T(m);
        const CPoint3d p0 = T * CPoint3d(0.0, 0.0, 0.0);
        const CPoint3d p1 = T * CPoint3d(A, 1.0, 0.0);
        x0 = p0.X();
        y0 = p0.Y();
        x1 = p1.X();
        y1 = p1.Y();
    }

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(l, r, b, t, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    pView->SetLighting(false);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glNormal3d(0.0, 0.0, 1.0);

    // Pixel rows, counted from the top, laid upwards into the image rectangle.
    glPushMatrix();
    // Column-major, so elements 12 and 13 are the shift. GL applies the matrix multiplied last
    // first: m2 turns row y into h - y, then m1 scales to the rectangle. With h = 800, y0 = -0.5
    // and y1 = 0.5, row 0 becomes 800 and lands at 0.5, the top edge.
    double m1[16] = {};
    m1[0] = (x1 - x0) / w;
    m1[5] = (y1 - y0) / h;
    m1[10] = 1.0;
    m1[15] = 1.0;
    m1[12] = x0;
    m1[13] = y0;
    glMultMatrixd(m1);
    double m2[16] = {};
    m2[0] = 1.0;
    m2[5] = -1.0;
    m2[10] = 1.0;
    m2[13] = h;
    m2[15] = 1.0;
    glMultMatrixd(m2);
    if (HasTexture())
        CGLObjectTable::Get().GetImage(this)->Draw();
    glPopMatrix();

    pView->SetColor(1.0, 0.0, 0.0, 0.5);
    pView->SetLineWidth(2.0);
    glBegin(GL_LINE_LOOP);
    glVertex2d(-F / 2.0, -0.5);
    glVertex2d(F / 2.0, -0.5);
    glVertex2d(F / 2.0, 0.5);
    glVertex2d(-F / 2.0, 0.5);
    glEnd();
    if (dx != 0.0 || dy != 0.0)
    {
        pView->SetColor(0.0, 1.0, 0.0, 0.5);
        pView->SetLineWidth(2.0);
        glBegin(GL_LINE_LOOP);
        glVertex2d(x0, y0);
        glVertex2d(x1, y0);
        glVertex2d(x1, y1);
        glVertex2d(x0, y1);
        glEnd();
    }
    pView->SetLineWidth(1.0);

    // Must come before the matrices are popped, because DrawNotice overwrites the projection; it
    // leaves GL_MODELVIEW current, which the first pop below counts on.
    if (!bFull)
        DrawNotice(viewport[2], viewport[3]);

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
