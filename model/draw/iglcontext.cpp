/*
 * Keeps the size and pixel format of an OpenGL context, remakes it when the size changes, and
 * copies its back buffer into images. A resize runs through Destroy, Create and MakeCurrent before
 * the viewport is set. Both read-back paths, to a bitmap and to a file, share ReadImageRep, which
 * reads from whichever context is current, so the caller makes this one current first.
 */
#include "model/draw/iglcontext.h"

#include <GL/gl.h>

#include <memory>

#include "foundation/cexception.h"
#include "foundation/ustring.h"
#include "image/imagerep.h"
#include "model/materials/dib.h"

using tavrel::imageutils::ImageRep;

bool IGLContext::ReadImage(const unsigned short* path, int jpegQuality)
{
    AfxAssertFailedLine(__FILE__, __LINE__, "0");
    return false;
}

CDib* IGLContext::ReadPixels()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "0");
    return nullptr;
}

CGLContext::CGLContext(int width, int height, int colorBits, int alphaBits, int stencilBits, int depthBits)
    : m_width(width), m_height(height), m_colorBits(colorBits), m_alphaBits(alphaBits),
      m_stencilBits(stencilBits), m_depthBits(depthBits)
{
}

// The limit comes from the GL driver, so a context must already be current.
bool CGLContext::GetMaxViewportSize(int& width, int& height)
{
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    width = dims[0];
    height = dims[1];
    return true;
}

void CGLContext::GetSize(int& width, int& height)
{
    width = m_width;
    height = m_height;
}

bool CGLContext::SetViewport(int width, int height)
{
    // The rounded width serves only the comparison: 101 becomes 104, and 0 becomes 4. Resize and
    // glViewport get the width as asked.
    int rounded = width;
    if (int remainder = rounded % 4; remainder > 0)
        rounded += 4 - remainder;
    if (rounded == 0)
        rounded = 4;
    // The stored width is the asked one, so a width off the multiple of 4 recreates on every call.
    if (rounded == m_width && height == m_height)
        return true;
    // Checked before Resize, so a size that is too large leaves the existing context and stored
    // size untouched.
    int maxWidth = 0, maxHeight = 0;
    if (!GetMaxViewportSize(maxWidth, maxHeight))
        return false;
    if (width > maxWidth || height > maxHeight)
        return false;
    if (!Resize(width, height) || !MakeCurrent())
        return false;
    glViewport(0, 0, width, height);
    return glGetError() != GL_OUT_OF_MEMORY;
}

bool CGLContext::Resize(int width, int height)
{
    Destroy();
    // Create takes no arguments, so the new size must be stored first; it stays stored even if
    // Create fails.
    m_width = width;
    m_height = height;
    return Create();
}

ImageRep* CGLContext::ReadImageRep()
{
    const int bitsPerPixel = m_colorBits + m_alphaBits;
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        AfxAssertFailedLine(__FILE__, __LINE__, "bits_per_pixel == 24 || bits_per_pixel == 32");
    const bool bRGB = bitsPerPixel == 24;
    if (m_width <= 0 || m_height <= 0)
        return nullptr;
    auto image = std::make_unique<ImageRep>();
    image->Create(m_width, m_height, bRGB ? ImageRep::kFormatRGB : ImageRep::kFormatRGBA, 0, nullptr);
    if (!image->IsValid() || image->GetBits() == nullptr)
        return nullptr;
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Rows are written without padding: a 5-pixel RGB row takes 15 bytes, where an alignment of 4
    // would make it 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, m_width, m_height, bRGB ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, image->GetBits());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    // GL counts rows from the bottom; images start at the top.
    image->FlipVertical();
    return image.release();
}

CDib* CGLContext::ReadPixels()
{
    ImageRep* pImage = ReadImageRep();
    if (pImage == nullptr)
        return nullptr;
    CDib* pDib = new CDib();
    pDib->SetImageRep(pImage);
    return pDib;
}

bool CGLContext::ReadImage(const unsigned short* path, int jpegQuality)
{
    std::unique_ptr<ImageRep> image(ReadImageRep());
    if (!image)
        return false;
    // A null path leaves the name empty, and SaveToFile still decides the result.
    ustring filePath;
    if (path != nullptr)
        filePath = ustring(reinterpret_cast<const char16_t*>(path));
    return image->SaveToFile(filePath, jpegQuality);
}
