// Screen images drawn: their textures made (kept for them in each GL context), faded and released,
// and the picture laid over the view stretched, positioned or tiled; the cross-fade of a scene
// transition drawn.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/cexception.h"
#include "image/imagerep.h"
#include "model/draw/glimagehelper.h"
#include "model/draw/globjecttable.h"
#include "model/draw/keptbeside.h"
#include "model/materials/dib.h"
#include "model/materials/picturereadscope.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/styles/watermark.h"
#include "viewapi/isketchview.h"

using tavrel::imageutils::ImageRep;
using tavrel::utils::CColor;

namespace
{

// The screen images' copies for drawing: the picture at its GL size, where that is not its own size,
// in its own pixel format, and its texture, counted at what the software renderer holds for it (eight
// bytes a texel: its four-byte texels twice over). A fade makes a texture from the copy for every
// step, so it is kept beside its screen image; it is no GL object, so one serves every context. All
// screen images' copies take no more than half a model's picture budget: those of a screen image that
// would not fit are made smaller, a half on each side at a time.
std::atomic<uint64_t> s_copyBytes{0};

// Not copyable, because the destructor takes its bytes off the shared total and a second owner
// would take them off twice.
struct CScreenImageCopy
{
    // Null when the picture already has the size to be used; PrepareTexture then reads the picture
    // itself.
    std::unique_ptr<ImageRep> resized;
    // Stays 0 until the copy has been counted, so one dropped after a failed resize takes nothing
    // off the total.
    uint64_t bytes = 0;

    CScreenImageCopy() = default;
    CScreenImageCopy(const CScreenImageCopy&) = delete;
    CScreenImageCopy& operator=(const CScreenImageCopy&) = delete;
    ~CScreenImageCopy() { s_copyBytes -= bytes; }
};

// Made on first use and never destroyed, so screen images that go away during program exit can
// still reach it.
CKeptBeside<CWatermark, CScreenImageCopy>& TextureImages()
{
    static auto* pImages = new CKeptBeside<CWatermark, CScreenImageCopy>;
    return *pImages;
}

std::unique_ptr<CScreenImageCopy> MakeCopy(const ImageRep& picture)
{
    int width = picture.GetWidth();
    int height = picture.GetHeight();
    ComputeGLTextureSize(width, height);
    auto bytesAt = [&picture](int w, int h)
    {
        // Widened before multiplying, so large sizes don't overflow an int.
        const uint64_t texels = static_cast<uint64_t>(w) * h;
        // A resized copy adds its own pixels to the eight bytes a texel: at 1024 by 1024 with
        // three-byte pixels that is 11 bytes a texel, 11534336 in all, against 8388608 unresized.
        const bool bResized = w != picture.GetWidth() || h != picture.GetHeight();
        return texels * 8 + (bResized ? texels * static_cast<uint64_t>(picture.GetBytesPerPixel()) : 0);
    };
    const uint64_t budget = CPictureReadScope::GetModelBudget() / 2;
    const uint64_t held = s_copyBytes;
    // The min keeps the unsigned subtraction from wrapping when more than the budget is held; the
    // room left is then 0. Halving stops once either side is below 32, so 2048 by 64 ends at 512
    // by 16 at the smallest, even if that is still over the budget.
    while (bytesAt(width, height) > budget - std::min(held, budget) && width >= 32 && height >= 32)
    {
        width /= 2;
        height /= 2;
    }
    auto copy = std::make_unique<CScreenImageCopy>();
    // Resized straight from the picture: a large one is not copied whole first.
    if (width != picture.GetWidth() || height != picture.GetHeight())
    {
        copy->resized = std::make_unique<ImageRep>();
        if (!copy->resized->CreateResizedCopy(picture, width, height) || !copy->resized->IsValid())
            return nullptr;
    }
    // Counted only after the resize has succeeded, at the final size, which is the amount the
    // destructor gives back.
    copy->bytes = bytesAt(width, height);
    s_copyBytes += copy->bytes;
    return copy;
}

} // namespace

unsigned int CWatermark::GetTextureId() const
{
    return CGLObjectTable::Get().GetName(this, CGLObjectTable::kTexture);
}

// Lets go of the texture only. The resized copy stays, so the next PrepareTexture need not resize
// again.
void CWatermark::ReleaseTexture()
{
    CGLObjectTable::Get().Release(this, CGLObjectTable::kTexture);
}

// Drops the copy, not the texture. A resized copy is used in preference to the picture for as long
// as it is kept.
void CWatermark::DeleteTextureImage()
{
    TextureImages().Release(this);
}

// A texture already kept for this context is accepted whatever alpha is asked for, so a new alpha
// needs ReleaseTexture first.
bool CWatermark::PrepareTexture(bool bOverrideAlpha, double alpha)
{
    CGLObjectTable& table = CGLObjectTable::Get();
    if (table.GetName(this, CGLObjectTable::kTexture) != 0)
        return true;
    if (m_pDib == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "m_pDib");
        return false;
    }
    float effective = 1.0f;
    // An override replaces m_alphaScale and is not multiplied by it; PrepareFadedTexture does that
    // multiplication itself.
    if (m_alphaScale != 1.0 || bOverrideAlpha)
        effective = static_cast<float>(bOverrideAlpha ? alpha : m_alphaScale);
    CColor color;
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (m_bIntensityForAlpha && pModel != nullptr && pModel->GetRenderingOptions() != nullptr)
        color = pModel->GetRenderingOptions()->GetBackgroundColor();
    CScreenImageCopy* pCopy = TextureImages().Find(this);
    if (pCopy == nullptr)
    {
        const ImageRep* pPicture = m_pDib->GetImageRep();
        if (pPicture == nullptr)
            return false;
        std::unique_ptr<CScreenImageCopy> made = MakeCopy(*pPicture);
        if (made == nullptr)
            return false;
        pCopy = TextureImages().Keep(this, std::move(made));
    }
    const ImageRep* pTextureImage = pCopy->resized != nullptr ? pCopy->resized.get() : m_pDib->GetImageRep();
    if (pTextureImage == nullptr)
        return false;
    glEnable(GL_TEXTURE_2D);
    GLuint name = 0;
    if (m_alphaScale != 1.0 || bOverrideAlpha || m_bIntensityForAlpha)
    {
        // The alpha is changed in a temporary, so the kept copy stays at full strength. Otherwise
        // fades would pile up: 0.5 followed by 0.25 would give 0.125.
        ImageRep working;
        working.CopyFrom(*pTextureImage);
        working.ConvertTo32Bit();
        if (m_bIntensityForAlpha)
            working.ApplyLuminanceMask(color, effective);
        else
            working.ScaleAlpha(effective);
        name = CreateGLTextureFromImage(&working, false);
    }
    else
    {
        name = CreateGLTextureFromImage(pTextureImage, false, true);
    }
    table.KeepName(this, CGLObjectTable::kTexture, name);
    glDisable(GL_TEXTURE_2D);
    return name != 0;
}

void CWatermark::PrepareFadedTexture(double factor)
{
    // Released first, or PrepareTexture would find the old texture and return at once. With factor
    // 0.25 and m_alphaScale 0.8 the new alpha is 0.2.
    ReleaseTexture();
    PrepareTexture(true, factor * m_alphaScale);
}

// The picture's first row, v = 0, goes to the top edge. Values of u or v above 1 ask for repeats.
void CWatermark::DrawQuad(double z, double l, double r, double b, double t, double u, double v)
{
    glBegin(GL_QUADS);
    glNormal3d(0.0, 0.0, 1.0);
    glTexCoord2d(0.0, 0.0);
    glVertex3d(l, t, z);
    glTexCoord2d(u, 0.0);
    glVertex3d(r, t, z);
    glTexCoord2d(u, v);
    glVertex3d(r, b, z);
    glTexCoord2d(0.0, v);
    glVertex3d(l, b, z);
    glEnd();
}

void CWatermark::Draw(ISketchView* pView, bool bBackgroundPass)
{
    if (m_pDib == nullptr || pView == nullptr)
        return;
    // Makes the plain texture only if none is kept, so one left by PrepareFadedTexture is drawn
    // with its fade.
    PrepareTexture(false, 1.0);
    glEnable(GL_TEXTURE_2D);
    pView->SetLighting(false);
    // The texture's colour is used as it is, whatever the current colour; GL_MODULATE is set again
    // at the end.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, GetTextureId());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    double left = -1.0, right = 1.0, bottom = -1.0, top = 1.0;
    if (const CViewDefinition* pDefinition = pView->GetViewDefinition())
        pDefinition->GetFrustum(left, right, bottom, top);
    glOrtho(left, right, bottom, top, -1.0, 1.0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    // With the depth test off GL neither compares nor writes depth, so what covers what is decided
    // by the order of drawing and not by z.
    glDisable(GL_DEPTH_TEST);
    double z = bBackgroundPass ? 0.0 : -0.9999;
    double l = left, r = right, b = bottom, t = top;
    // The projection spans the whole frustum, while these four start from it and bound only the
    // part the picture is laid over.
    pView->GetPictureFrustum(l, r, b, t);
    // Tiling takes precedence over stretching when both flags are set.
    if (m_bTiled)
        DrawTiled(pView, z, l, r, b, t);
    else if (m_bStretched)
        DrawStretched(z, l, r, b, t);
    else
        DrawPositioned(z, l, r, b, t);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    pView->SetLighting(true);
    // The mode is still GL_PROJECTION here, so that stack is popped first, then the model-view
    // one. The drawing methods called above must not change the matrix mode.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void CWatermark::DrawPositioned(double z, double l, double r, double b, double t)
{
    const double W = m_pDib->GetWidth();
    const double H = m_pDib->GetHeight();
    if (W <= 0.0 || H <= 0.0)
        return;
    double w, h;
    // The longer side is measured against the matching side of the area and the other follows the
    // picture's shape: 200 by 100 at scale 0.5 in an area 4 wide gives 2 by 1. A square picture
    // goes by height.
    if (W > H)
    {
        w = (r - l) * m_scale;
        h = w * H / W;
    }
    else
    {
        h = (t - b) * m_scale;
        w = h * W / H;
    }
    double x = 0.0;
    double y = 0.0;
    // Positions 0 to 8 form a grid of three by three, read along the rows from the top left; this
    // switch picks the column. Any other value leaves the picture's lower left corner at the
    // origin.
    switch (m_position)
    {
    case 0:
    case 3:
    case 6:
        x = l;
        break;
    case 1:
    case 4:
    case 7:
        x = ((r + l) - w) * 0.5;
        break;
    case 2:
    case 5:
    case 8:
        x = r - w;
        break;
    default:
        break;
    }
    // The row of the same grid: 0 to 2 top, 3 to 5 middle, 6 to 8 bottom. Position 4 is thus the
    // centre.
    switch (m_position)
    {
    case 0:
    case 1:
    case 2:
        y = t - h;
        break;
    case 3:
    case 4:
    case 5:
        y = ((t + b) - h) * 0.5;
        break;
    case 6:
    case 7:
    case 8:
        y = b;
        break;
    default:
        break;
    }
    DrawQuad(z, x, x + w, y, y + h, 1.0, 1.0);
}

void CWatermark::DrawStretched(double z, double l, double r, double b, double t)
{
    const double W = m_pDib->GetWidth();
    const double H = m_pDib->GetHeight();
    if (m_bMaintainAspectRatio && W > 0.0 && H > 0.0 && t != b)
    {
        const double R = (r - l) / (t - b);
        const double A = W / H;
        // The area is wider than the picture, so equal margins are taken at left and right: for a
        // square picture in an area 4 by 2, d is 1 and the width left is 2.
        if (R >= A)
        {
            double d = (r - l) * (1.0 - A / R) * 0.5;
            l += d;
            r -= d;
        }
        else
        {
            // The same at top and bottom: a square picture in an area 2 by 4 also gives d = 1.
            double d = (t - b) * (1.0 - R / A) * 0.5;
            b += d;
            t -= d;
        }
    }
    DrawQuad(z, l, r, b, t, 1.0, 1.0);
}

void CWatermark::DrawTiled(ISketchView* pView, double z, double l, double r, double b, double t)
{
    int pictureWidth = 0;
    int pictureHeight = 0;
    pView->GetPictureSize(pictureWidth, pictureHeight);
    const double k = pView->GetScreenScale() * m_scale;
    const double W = m_pDib->GetWidth();
    const double H = m_pDib->GetHeight();
    double u = 1.0;
    double v = 1.0;
    if (k > 0.0 && W > 0.0 && H > 0.0)
    {
        // The number of repeats across: 800 pixels with k = 2 and a picture 100 wide give 4. The
        // picture's own size is used, so a copy made smaller for the budget doesn't change the
        // tiles.
        u = pictureWidth / (k * W);
        v = pictureHeight / (k * H);
    }
    DrawQuad(z, l, r, b, t, u, v);
}

// ---- the cross-fade of a scene transition

void CWatermarkTransition::SetWeight(double t)
{
    // At t = 0.25 those going are at 0.75 of their own alpha and those coming at 0.25; the common
    // ones are left alone. Draw then reuses these textures, so both calls need the same GL
    // context.
    for (auto* pList : {&m_fadingOutBackground, &m_fadingOutOverlay})
        for (CWatermark* pWatermark : *pList)
            pWatermark->PrepareFadedTexture(1.0 - t);
    for (auto* pList : {&m_fadingInBackground, &m_fadingInOverlay})
        for (CWatermark* pWatermark : *pList)
            pWatermark->PrepareFadedTexture(t);
}

void CWatermarkTransition::Draw(ISketchView* pView, bool bBackgroundPass)
{
    // Those that come in over those that stay, over those that go.
    const std::array<std::vector<CWatermark*>*, 3> lists =
        bBackgroundPass ? std::array{&m_fadingOutBackground, &m_commonBackground, &m_fadingInBackground}
                        : std::array{&m_fadingOutOverlay, &m_commonOverlay, &m_fadingInOverlay};
    // The order of the lists matters, as each picture is blended over what is already drawn.
    for (std::vector<CWatermark*>* pList : lists)
        for (CWatermark* pWatermark : *pList)
            pWatermark->Draw(pView, bBackgroundPass);
}
