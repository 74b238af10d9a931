// The view's pictures away from its window: the model's two thumbnails, image files of any size and
// of what the window shows. The off-screen ones are drawn by a CRenderBitmapView made for the one
// request; the view only chooses sizes, formats and scales and hands the result on.
#include <GL/gl.h>

#include <climits>
#include <new>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "foundation/ustring.h"
#include "image/imagerep.h"
#include "model/draw/displayoverride.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "view/document/preferences.h"
#include "view/renderbitmapview.h"
#include "view/sketchview.h"

using tavrel::imageutils::ImageRep;

namespace
{

// Thumbnails are drawn this many times larger, then scaled down, for smooth edges.
constexpr int kThumbnailOversampling = 4;

// A null path becomes an empty string.
ustring PathOf(const unsigned short* path)
{
    return path != nullptr ? ustring(reinterpret_cast<const char16_t*>(path)) : ustring();
}

// Whether a picture of that many pixels fits the int sizes of the image and GL calls.
bool FitsInt(int width, int height, int bytesPerPixel)
{
    // Multiplied as long long, since the product could overflow an int before it is compared:
    // 30000 by 30000 at 4 bytes is 3.6 billion. Zero and negative sizes are refused too.
    return width > 0 && height > 0 &&
           static_cast<long long>(width) * height * bytesPerPixel <= static_cast<long long>(INT_MAX);
}

} // namespace

// Renders the model's two thumbnails, with the longer side of each equal to size and the window's
// proportions kept.
void CSketchView::RenderToDib(int size)
{
    if (m_pModel == nullptr || size <= 0)
        return;
    CNotificationSuspender quiet;
    // Thumbnails draw through the model, without the render Scene and its surface.
    CSuspendSceneGraphUse noSceneGraph(false, true);

    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    // A window of 1600 by 800 and a size of 256 give 256 by 128, drawn at 1024 by 512. Without a
    // usable viewport the picture stays square.
    int width = size, height = size;
    if (viewport[2] > 0 && viewport[3] > 0)
    {
        const double aspect = static_cast<double>(viewport[2]) / viewport[3];
        if (aspect > 1.0)
            height = static_cast<int>(size / aspect);
        else if (aspect < 1.0)
            width = static_cast<int>(aspect * size);
    }

    // The first pass makes the plain thumbnail, the second the preview with the sketch axes. The
    // passes are independent: one can fail and the other still succeed.
    for (int which = 0; which < 2; ++which)
    {
        const int renderWidth = kThumbnailOversampling * width,
                  renderHeight = kThumbnailOversampling * height;
        CDib* pThumbnail = nullptr;
        std::vector<unsigned char> buffer;
        // A very narrow window can truncate one side to 0; the check then fails and this thumbnail
        // stays null.
        if (FitsInt(renderWidth, renderHeight, 4))
        {
            try
            {
                buffer.resize(static_cast<size_t>(renderWidth) * renderHeight * 4);
            }
            catch (const std::bad_alloc&)
            {
                // Running out of memory costs the thumbnail, not the whole operation: the empty
                // buffer skips the drawing below.
                buffer.clear();
            }
        }
        if (!buffer.empty())
        {
            int drawFlags = which == 0 ? CDisplayOverride::kPlain : CDisplayOverride::kShowSketchAxes;
            // Shadows are dropped when the view's frames have been slow on average.
            if (GetAverageFrameTime() > 2.0)
                drawFlags += CDisplayOverride::kNoShadows;
            ResetOpenGL();
            int result = CRenderBitmapView::kRenderFailed;
            {
                // The block ends the bitmap view's life before the pixels are converted; the
                // buffer outlives it.
                CRenderBitmapView bitmap(this, IsAccelerated(), 24, 8);
                result = bitmap.RenderToBitmap(renderWidth, renderHeight, 4, renderWidth * 4, 0, GL_RGBA,
                                               GL_UNSIGNED_BYTE, 0, 72.0, buffer.data(), drawFlags, 3.0);
            }
            if (result == 0)
            {
                pThumbnail = new CDib;
                if (!pThumbnail->Create(renderWidth, renderHeight, 32, buffer.data(),
                                        1.0 / kThumbnailOversampling))
                {
                    delete pThumbnail;
                    pThumbnail = nullptr;
                }
            }
        }
        // Set even when null, so a failed rendering does not leave an older picture in place as if
        // it were current.
        if (which == 0)
            m_pModel->SetThumbnail(pThumbnail);
        else
            m_pModel->SetPreviewThumbnail(pThumbnail);
    }
}

bool CSketchView::RenderToImage(const unsigned short* path, int width, int height, int mode, int jpegQuality,
                                bool bThickLines, bool bSupersample)
{
    if (m_pModel == nullptr)
        return false;
    // Supersampling draws at twice the size in each direction and halves the result, so 800 by 600
    // is rendered as 1600 by 1200.
    const int factor = bSupersample ? 2 : 1;
    const double scale = bSupersample ? 0.5 : 1.0;
    // Thick lines are doubled so that the halving brings them back to their width; otherwise they
    // come out thinner.
    const double lineScale = bSupersample && bThickLines ? 2.0 : 1.0;
    const bool bAlpha = mode == 2;
    const int bytesPerPixel = bAlpha ? 4 : 3;
    // Dividing the limit, rather than multiplying the sizes, keeps the check itself from
    // overflowing. It has to come before the products below.
    if (width <= 0 || height <= 0 || width > INT_MAX / factor || height > INT_MAX / factor)
        return false;
    const int renderWidth = width * factor, renderHeight = height * factor;
    if (!FitsInt(renderWidth, renderHeight, bytesPerPixel))
        return false;

    ImageRep image;
    image.Create(renderWidth, renderHeight, bAlpha ? ImageRep::kFormatRGBA : ImageRep::kFormatRGB, 0,
                 nullptr);
    if (!image.IsValid() || image.GetBits() == nullptr)
        return false;
    {
        CRenderBitmapView bitmap(this, IsAccelerated(), 24, bAlpha ? 8 : 0);
        bitmap.SetOutputFlag(true);
        // Any result but 0 is a failure, and nothing is saved.
        if (bitmap.RenderToBitmap(renderWidth, renderHeight, bytesPerPixel, renderWidth * bytesPerPixel, mode,
                                  bAlpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0, image.GetBits(), 0,
                                  lineScale) != 0)
            return false;
    }
    if (scale != 1.0 && !image.Scale(scale))
        return false;
    return image.SaveToFile(PathOf(path), jpegQuality);
}

// Saves the window's current pixels at the window's size; nothing is drawn again, unlike in
// RenderToImage.
bool CSketchView::RenderImage(const unsigned short* path, int jpegQuality)
{
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    if (!FitsInt(viewport[2], viewport[3], 4))
        return false;
    ImageRep image;
    image.Create(viewport[2], viewport[3], ImageRep::kFormatRGBA, 0, nullptr);
    if (!image.IsValid() || image.GetBits() == nullptr)
        return false;
    ReadPixels(image);
    return image.SaveToFile(PathOf(path), jpegQuality);
}

// The image must already be allocated with 4 bytes a pixel, and its size decides how much is read,
// starting at the window's lower left corner.
void CSketchView::ReadPixels(ImageRep& image)
{
    // The GL calls below act on whichever context is current, so this view's must be made current
    // first.
    MakeCurrent();
    if (image.GetBytesPerPixel() != 4 || image.GetBits() == nullptr)
    {
        // Reading 4 bytes a pixel into anything else would overrun it.
        AfxAssertFailedLine("baseapp/sketchview", __LINE__, "image.GetBytesPerPixel() == 4");
        return;
    }
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    // The front buffer holds what is on screen; the back buffer's contents are undefined after a
    // swap.
    glReadBuffer(GL_FRONT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows have to be packed without gaps. With an alignment of 8, a row of 5 pixels would take 24
    // bytes instead of 20, and a leftover row length or skip would shift the writes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, image.GetWidth(), image.GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE, image.GetBits());
    // GL counts rows from the bottom; images start at the top.
    image.FlipVertical();
    glPopClientAttrib();
    // The read buffer is not part of the client state popped above, so it is restored by hand.
    glReadBuffer(static_cast<GLenum>(readBuffer));
}
