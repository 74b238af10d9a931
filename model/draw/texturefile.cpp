// Writing a texture's picture to an image file: the stored bytes when the picture is wanted as it
// is, otherwise the placed part of the picture drawn into an off-screen context and read back.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/matrix3x3.h"
#include "image/fileimage.h"
#include "image/imagerep.h"
#include "model/draw/glimagehelper.h"
#include "model/draw/offscreenglcontext.h"
#include "model/materials/dib.h"
#include "model/materials/texture.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CMatrix3x3;
using tavrel::geometry::CPoint3d;

namespace
{

// Relies on a default-constructed CMatrix3x3 being the identity, as WriteTextureFile does when it
// is passed no matrix.
bool IsIdentityWithin(const CMatrix3x3& m, double tolerance)
{
    return m.IsEqual(CMatrix3x3(), tolerance);
}

// The largest power of two not above n (n >= 1).
int PowerOfTwoBelow(int n)
{
    // Doubles while the next power still fits: 300 gives 256, and 1 gives 1.
    int p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

} // namespace

// Tries the cheap way first, writing the stored bytes, and otherwise works out a pixel size and
// leaves the drawing to RenderTextureFile. A missing image and an extension the image can't be
// saved as return different codes.
int CTexture::WriteTextureFile(const CString& path, const CMatrix3x3* pMatrix, const CBoundingBox3d* pBounds,
                               bool bPowerOfTwo)
{
    const CMatrix3x3 matrix = pMatrix != nullptr ? *pMatrix : CMatrix3x3();
    // Without bounds the unit square is drawn.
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
        const double corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (const auto& corner : corners)
        {
            const double xy1[3] = {corner[0], corner[1], 1.0};
            double uvw[3];
            CMatrix3x3::Multiply(xy1, matrix, uvw);
            // A corner with w = 0 has no finite texture position, so it is left out of the mapped
            // box.
            if (uvw[2] != 0.0)
                mapped.Add(CPoint3d(uvw[0] / uvw[2], uvw[1] / uvw[2], 0.0));
        }
        // Mapped x from 0.25 to 0.75 gives 0.5, and 0 to 3 gives 1.0. If no corner could be mapped
        // the cover is 0, which becomes one pixel below.
        coverX = mapped.IsEmpty() ? 0.0 : std::min(1.0, mapped.GetMax().m_x - mapped.GetMin().m_x);
        coverY = mapped.IsEmpty() ? 0.0 : std::min(1.0, mapped.GetMax().m_y - mapped.GetMin().m_y);
    }
    const CString extension = GetFileExtension(path);
    if (m_pDib == nullptr)
        return kTextureFileFailed;
    if (!m_pDib->CanSaveAs(extension))
        return kTextureFileWrongType;

    const FileImage* pStored = m_pDib->GetFileImage();
    const bool bWhole = pBounds == nullptr || (coverX == 1.0 && coverY == 1.0);
    // The stored bytes serve only if nothing would change the picture: no resizing, colour,
    // cropping or placement. If WriteFile fails, control goes on to the rendered way.
    if (!bPowerOfTwo && m_colorizeColor.GetRGBA() == 0 && bWhole && IsIdentityWithin(matrix, 1e-6) &&
        pStored != nullptr && pStored->IsValid() && pStored->WriteFile(ustring(static_cast<LPCTSTR>(path))))
        return kTextureFileWritten;

    auto pixels = [](double fraction, int size)
    {
        // Rounds to the nearest pixel and never below one: 0.5 of 101 gives 51.
        const int n = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * size + 0.5);
        return std::max(n, 1);
    };
    int width = pixels(coverX, m_pDib->GetWidth());
    int height = pixels(coverY, m_pDib->GetHeight());
    if (bPowerOfTwo)
    {
        // Rounded down after the cover is applied, so 300 by 200 becomes 256 by 128.
        width = PowerOfTwoBelow(width);
        height = PowerOfTwoBelow(height);
    }
    // Power-of-two output uses a fixed 35; otherwise the image's own quality is used if positive,
    // else 70.
    const int quality = bPowerOfTwo ? 35 : (m_pDib->GetFileQuality() > 0 ? m_pDib->GetFileQuality() : 70);
    return RenderTextureFile(path, matrix, left, bottom, right, top, pBounds != nullptr, width, height,
                             quality);
}

int CTexture::RenderTextureFile(const CString& path, const CMatrix3x3& matrix, double left, double bottom,
                                double right, double top, bool bBounded, int width, int height, int quality)
{
    std::unique_ptr<IGLContext> pContext(
        CreateOffscreenGLContext(0, 0, false, width, height, 24, 0, 0, 0, 0));
    // Tested before PushMaxTextureSize, so this return leaves no pushed limit behind.
    if (pContext == nullptr)
        return kTextureFileFailed;
    int savedMaxSize = 0;
    PushMaxTextureSize(savedMaxSize);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    int actualWidth = 0;
    int actualHeight = 0;
    pContext->GetSize(actualWidth, actualHeight);
    // A context narrower or wider than asked still shows the whole picture across its width.
    if (!bBounded && actualWidth != width && width > 0)
        right *= static_cast<double>(actualWidth) / width;
    // Near 1 and far -1 put the quad, drawn at z = 0, inside the depth range.
    glOrtho(left, right, bottom, top, 1.0, -1.0);
    glViewport(0, 0, actualWidth, actualHeight);

    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    bool bOwned = false;
    // 255 leaves the texture's own translucency out of the file, while its colourizing still
    // applies.
    tavrel::imageutils::ImageRep* pImage = GetPreparedImage(255, true, bOwned);
    const GLuint texture = CreateGLTextureFromImage(pImage, false);
    if (bOwned)
        delete pImage;
    glBindTexture(GL_TEXTURE_2D, texture);
    // White lighting passes the texture's colours through unchanged.
    glEnable(GL_LIGHTING);
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);

    // Texture coordinates: the placement with t turned upside down, the picture's rows running down.
    const tavrel::geometry::CMatrix4x4 placement(matrix);
    tavrel::geometry::CMatrix4x4 flip;
    flip.SetIdentity();
    // Element 5 is the second diagonal element whether the matrix is stored by rows or by columns,
    // so only t changes sign.
    flip[5] = -1.0;
    const tavrel::geometry::CMatrix4x4 st = flip * placement;
    const double corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    double coords[4][4];
    for (int i = 0; i < 4; ++i)
    {
        coords[i][0] = corners[i][0];
        coords[i][1] = corners[i][1];
        coords[i][2] = 0.0;
        coords[i][3] = 1.0;
        st.Transform(coords[i]);
        // The third component should stay zero, because glTexCoord4d below is given 0.0 in its
        // place.
        if (coords[i][2] != 0.0)
            AfxAssertFailedLine(__FILE__, __LINE__, "rp == 0");
        // The coordinates are divided by this component below, so a value near zero is replaced by
        // 1.
        if (std::fabs(coords[i][3]) < 1e-10)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "0");
            coords[i][3] = 1.0;
        }
    }
    // Whole repeats moved away keep the coordinates small, where the precision is.
    int nearestS = 0;
    int nearestT = 0;
    // Start values larger than any expected coordinate; if none is smaller, corner 0 is used.
    double smallestS = 999999999.0;
    double smallestT = 999999999.0;
    for (int i = 0; i < 4; ++i)
    {
        const double s = coords[i][0] / coords[i][3];
        const double t = coords[i][1] / coords[i][3];
        if (std::fabs(s) < smallestS)
        {
            smallestS = std::fabs(s);
            nearestS = i;
        }
        if (std::fabs(t) < smallestT)
        {
            smallestT = std::fabs(t);
            nearestT = i;
        }
    }
    // For corners at s = 5.25 and 6.25 the nearest is 5.25, so 5 is taken off and 0.25 and 1.25
    // remain. Truncation goes towards zero: -3.4 gives -3 and leaves -0.4.
    const double shiftS = std::trunc(coords[nearestS][0] / coords[nearestS][3]);
    const double shiftT = std::trunc(coords[nearestT][1] / coords[nearestT][3]);
    for (auto& c : coords)
    {
        // The shift is made on the divided coordinate and multiplied back, so q keeps its value
        // and GL's division for each pixel still follows the perspective.
        c[0] = (c[0] / c[3] - shiftS) * c[3];
        c[1] = (c[1] / c[3] - shiftT) * c[3];
    }

    glEnable(GL_BLEND);
    // Source times one plus destination times zero: the quad replaces the white background without
    // blending with it.
    glBlendFunc(GL_ONE, GL_ZERO);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i)
    {
        glTexCoord4d(coords[i][0], coords[i][1], 0.0, coords[i][3]);
        glVertex2d(corners[i][0], corners[i][1]);
    }
    glEnd();
    glDeleteTextures(1, &texture);
    glFlush();

    // ReadImage gets the output path, and its result decides the code returned.
    const bool bWritten =
        pContext->ReadImage(reinterpret_cast<const unsigned short*>(static_cast<LPCTSTR>(path)), quality);
    pContext->Destroy();
    pContext.reset();
    // Reached whether or not the file was written, so the push above is matched on both outcomes.
    PopMaxTextureSize(savedMaxSize);
    return bWritten ? kTextureFileWritten : kTextureFileFailed;
}
