// Drawing-member stubs of the model's materials, textures and images (drawlayerstubs.h).
#include "model/drawstubs/drawlayerstubs.h"
#include "model/materials/image.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"

// pView is not read, so a null view leads to the same abort as a valid one.
void CMaterial::ApplyToView(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// To the compiler sPlane and tPlane are plain pointers; the 4 tells a reader the expected length
// and is not checked.
void CMaterial::BeginTexGen(const double sPlane[4], const double tPlane[4])
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CMaterial::EndTexGen()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CImage::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// dNear and dFar are not written and false is not returned, so a caller cannot take this for a
// miss.
bool CImage::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Aborts whether or not the texture holds anything to release, so clean-up code must not come here
// in a program without the drawing layer.
void CTexture::ReleaseGLTexture()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CTexture::BindGLTexture(bool bMipmap, bool bUseAlpha, bool bScaleAlpha, double factor)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CTexture::BeginTexGen(const double sPlane[4], const double tPlane[4])
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CTexture::EndTexGen()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No file is opened at path before the abort and no failure code comes back, so this does not act
// like an export that merely fails.
int CTexture::WriteTextureFile(const CString& path, const tavrel::geometry::CMatrix3x3* pMatrix,
                               const tavrel::geometry::CBoundingBox3d* pBounds, bool bPowerOfTwo)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// bOwned stays as the caller set it, and no pointer comes back to be tested for null.
tavrel::imageutils::ImageRep* CTexture::GetPreparedImage(int alpha, bool bPowerOfTwo, bool& bOwned) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CTexture::EnsureGLTexture(bool bMipmap, bool bUseAlpha, bool bScaleAlpha, double factor)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

unsigned int CTexture::CreateGLTexture(bool bMipmap, bool bUseAlpha, bool bScaleAlpha, double factor) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CTexture::RenderTextureFile(const CString& path, const tavrel::geometry::CMatrix3x3& matrix, double left,
                                double bottom, double right, double top, bool bBounded, int width, int height,
                                int quality)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
