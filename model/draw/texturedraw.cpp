// A texture turned into what GL draws: the prepared image (GL-sized, colourized, translucent), the
// GL texture kept for it in each context, binding it and the generated texture coordinates.
#include <GL/gl.h>

#include <memory>

#include "foundation/cexception.h"
#include "image/imagerep.h"
#include "model/draw/glimagehelper.h"
#include "model/draw/globjecttable.h"
#include "model/materials/dib.h"
#include "model/materials/texture.h"

using tavrel::imageutils::ImageRep;

// ---- the drawn image and OpenGL

ImageRep* CTexture::GetPreparedImage(int alpha, bool bPowerOfTwo, bool& bOwned) const
{
    // Cleared before the first return, so a caller that gets null or the stored image never
    // deletes it.
    bOwned = false;
    if (m_pDib == nullptr || m_pDib->GetImageRep() == nullptr)
        return nullptr;
    // -1 stands for the texture's own alpha; 0 to 255 are taken as given.
    if (alpha == -1)
        alpha = m_alpha;
    double hue = 0.0, saturation = 0.0, lightness = 0.0;
    if (m_colorizeColor.IsSet())
        ComputeColorizeOffsets(hue, saturation, lightness, m_colorizeColor, m_bShiftHue);
    const ImageRep* pSource = m_pDib->GetImageRep();
    const bool bResize = bPowerOfTwo && NeedsGLResize(pSource);
    const bool bOffsets = hue != 0.0 || saturation != 0.0 || lightness != 0.0;
    // With nothing to change, the stored image itself is handed out, so the caller must neither
    // alter nor delete it. One-byte images don't qualify, because they are expanded below.
    if (!bResize && !bOffsets && alpha == 255 && pSource->GetBytesPerPixel() != 1)
        return const_cast<ImageRep*>(pSource);

    auto image = std::make_unique<ImageRep>();
    if (bResize)
    {
        int width = pSource->GetWidth();
        int height = pSource->GetHeight();
        ComputeGLTextureSize(width, height);
        image->CreateResizedCopy(*pSource, width, height);
    }
    else
    {
        image->CopyFrom(*pSource);
    }
    if (!image->IsValid())
    {
        static bool s_bReported = false;
        if (!s_bReported)
        {
            s_bReported = true;
            KV_ASSERT(0);
        }
        return nullptr;
    }
    // Expanded before the colour and opacity steps; opacity needs the fourth byte, so a
    // translucent image goes straight to 32 bits.
    if (image->GetBytesPerPixel() == 1)
    {
        if (alpha == 255)
            image->ConvertTo24Bit();
        else
            image->ConvertTo32Bit();
    }
    if (bOffsets)
        image->ApplyHSLOffset(hue, saturation, lightness, m_bShiftHue);
    if (alpha != 255)
        image->ApplyOpacity(static_cast<float>(alpha) / 255.0f);
    bOwned = true;
    return image.release();
}

GLuint CTexture::CreateGLTexture(bool bMipmap, bool bUseAlpha, bool bScaleAlpha, double factor) const
{
    if (m_pDib == nullptr)
        return 0;
    int alpha = 255;
    // bScaleAlpha wins over bUseAlpha. The product is truncated: factor 0.5 with m_alpha 255 gives
    // 127.
    if (bScaleAlpha)
        alpha = static_cast<int>(factor * m_alpha) & 0xFF;
    else if (bUseAlpha)
        alpha = m_alpha;
    bool bOwned = false;
    ImageRep* pImage = GetPreparedImage(alpha, true, bOwned);
    const GLuint name = CreateGLTextureFromImage(pImage, bMipmap);
    // Only a working copy is deleted; an unowned pointer still belongs to m_pDib.
    if (bOwned)
        delete pImage;
    return name;
}

unsigned int CTexture::GetGLTexture() const
{
    return CGLObjectTable::Get().GetName(this, CGLObjectTable::kTexture);
}

// A name already kept is used whatever the arguments say; they count only when the texture is
// made.
bool CTexture::EnsureGLTexture(bool bMipmap, bool bUseAlpha, bool bScaleAlpha, double factor)
{
    if (m_pDib == nullptr)
        return false;
    CGLObjectTable& table = CGLObjectTable::Get();
    GLuint name = table.GetName(this, CGLObjectTable::kTexture);
    if (name == 0)
    {
        name = CreateGLTexture(bMipmap, bUseAlpha, bScaleAlpha, factor);
        table.KeepName(this, CGLObjectTable::kTexture, name);
    }
    return name != 0;
}

void CTexture::ReleaseGLTexture()
{
    CGLObjectTable::Get().Release(this, CGLObjectTable::kTexture);
}

void CTexture::ForgetGLTexture()
{
    CGLObjectTable::Get().Forget(this, CGLObjectTable::kTexture);
}

// Leaves texturing and both coordinate generators enabled. EndTexGen turns them off, so the order
// is BindGLTexture, BeginTexGen, the drawing, then EndTexGen.
void CTexture::BindGLTexture(bool bMipmap, bool bUseAlpha, bool bScaleAlpha, double factor)
{
    KV_ASSERT(GetId() > 0);
    glEnable(GL_TEXTURE_2D);
    CGLObjectTable& table = CGLObjectTable::Get();
    GLuint name = table.GetName(this, CGLObjectTable::kTexture);
    if (name == 0 && m_pDib != nullptr)
    {
        name = CreateGLTexture(bMipmap, bUseAlpha, bScaleAlpha, factor);
        table.KeepName(this, CGLObjectTable::kTexture, name);
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

void CTexture::BeginTexGen(const double sPlane[4], const double tPlane[4])
{
    const float xScale = static_cast<float>(GetXScale());
    const float yScale = static_cast<float>(GetYScale());
    // Only s and t are generated, so r = 0 and q = 1 come from this current coordinate.
    glTexCoord4f(0.0f, 0.0f, 0.0f, 1.0f);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGendv(GL_S, GL_OBJECT_PLANE, sPlane);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGendv(GL_T, GL_OBJECT_PLANE, tPlane);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    // Scales the generated coordinates into repeats: with an x scale of 4, s = 2 becomes 0.5. The
    // minus sign turns t over, and neither scale may be zero. The matrix mode stays GL_TEXTURE
    // until EndTexGen.
    glScalef(1.0f / xScale, -1.0f / yScale, 1.0f);
}

void CTexture::EndTexGen()
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    // The texture stack is selected again because drawing since BeginTexGen may have changed the
    // mode; popping another stack would leave the scale in force.
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
