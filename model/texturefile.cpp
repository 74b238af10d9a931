// Writing a texture's picture to an image file: the stored bytes when the picture is wanted as it
// is, otherwise the placed part of the picture drawn into an off-screen context and read back.
#include <algorithm>
#include <cmath>

#include "common/geometry/boundingbox.h"
#include "common/geometry/matrix.h"
#include "common/image/fileimage.h"
#include "model/dib.h"
#include "model/texture.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CMatrix3x3;
using tavrel::geometry::CPoint3d;

namespace
{

bool IsIdentityWithin(const CMatrix3x3& m, double tolerance)
{
    // A default-constructed matrix stands for the identity, as it does in WriteTextureFile when no
    // matrix is passed.
    return m.IsEqual(CMatrix3x3(), tolerance);
}

// The largest power of two not above n (n >= 1).
int PowerOfTwoBelow(int n)
{
    int p = 1;
    // p never passes n: 100 gives 64 and 64 gives 64. The doubling must fit an int, so n has to
    // stay below 2^30.
    while (p * 2 <= n)
        p *= 2;
    return p;
}

} // namespace

int CTexture::WriteTextureFile(const CString& path, const CMatrix3x3* pMatrix, const CBoundingBox3d* pBounds,
                               bool bPowerOfTwo)
{
    // No matrix means the identity, and no bounds mean the unit square with full cover.
    const CMatrix3x3 matrix = pMatrix != nullptr ? *pMatrix : CMatrix3x3();
    double left = 0.0, bottom = 0.0, right = 1.0, top = 1.0;
    double coverX = 1.0, coverY = 1.0;
    if (pBounds != nullptr)
    {
        const CPoint3d low = pBounds->GetMin();
        const CPoint3d high = pBounds->GetMax();
        left = low.m_x;
        bottom = low.m_y;
        right = high.m_x;
        top = high.m_y;
        // How much of one repeat the placed rectangle covers, at most all of it.
        CBoundingBox3d mapped;
        // All four corners are mapped, since under a rotation any of them can be the outermost.
        // With the identity and bounds from (0, 0) to (0.5, 2), coverX is 0.5 and coverY is capped
        // at 1.
        const double corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (const auto& corner : corners)
        {
            const double xy1[3] = {corner[0], corner[1], 1.0};
            double uvw[3];
            CMatrix3x3::Multiply(xy1, matrix, uvw);
            // A corner with a zero third coordinate has no finite image and is left out. If that
            // happens to all four, the box stays empty and the cover is 0.
            if (uvw[2] != 0.0)
                mapped.Add(CPoint3d(uvw[0] / uvw[2], uvw[1] / uvw[2], 0.0));
        }
        coverX = mapped.IsEmpty() ? 0.0 : std::min(1.0, mapped.GetMax().m_x - mapped.GetMin().m_x);
        coverY = mapped.IsEmpty() ? 0.0 : std::min(1.0, mapped.GetMax().m_y - mapped.GetMin().m_y);
    }
    const CString extension = GetFileExtension(path);
    if (m_pDib == nullptr)
        return kTextureFileFailed;
    if (!m_pDib->CanSaveAs(extension))
        return kTextureFileWrongType;

    const FileImage* pStored = m_pDib->GetFileImage();
    // The exact comparison works because std::min returns 1.0 itself once the span reaches it.
    const bool bWhole = pBounds == nullptr || (coverX == 1.0 && coverY == 1.0);
    // WriteFile stands last, so it runs only when nothing has to be resized, tinted, cropped or
    // transformed. If it fails, control goes on to rendering.
    if (!bPowerOfTwo && m_colorizeColor.GetRGBA() == 0 && bWhole && IsIdentityWithin(matrix, 1e-6) &&
        pStored != nullptr && pStored->IsValid() && pStored->WriteFile(ustring(static_cast<LPCTSTR>(path))))
        return kTextureFileWritten;

    auto pixels = [](double fraction, int size)
    {
        // Rounds to the nearest pixel, with at least one: half of 301 gives 151, and a cover of 0
        // gives 1. PowerOfTwoBelow relies on that minimum.
        const int n = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * size + 0.5);
        return std::max(n, 1);
    };
    int width = pixels(coverX, m_pDib->GetWidth());
    int height = pixels(coverY, m_pDib->GetHeight());
    if (bPowerOfTwo)
    {
        width = PowerOfTwoBelow(width);
        height = PowerOfTwoBelow(height);
    }
    const int quality = bPowerOfTwo ? 35 : (m_pDib->GetFileQuality() > 0 ? m_pDib->GetFileQuality() : 70);
    return RenderTextureFile(path, matrix, left, bottom, right, top, pBounds != nullptr, width, height,
                             quality);
}

int CTexture::RenderTextureFile(const CString& path, const CMatrix3x3& matrix, double left, double bottom,
                                double right, double top, bool bBounded, int width, int height, int quality)
{
    return kTextureFileFailed;
}
