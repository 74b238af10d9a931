/*
 * Sizes images for OpenGL and uploads them as linearly filtered, repeating textures. The largest
 * edge is worked out from the profile and GL's own limit and kept in s_maxTextureSize, which the
 * sizing rule reads through GetMaxTextureSize. The check, the in-place resize and the upload share
 * ComputeGLTextureSize, so an image that ResizeForGL has brought to size is not resampled again
 * while the maximum stays the same.
 */
#include "model/draw/glimagehelper.h"

#include <GL/glu.h>

#include <memory>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "image/imagerep.h"
#include "model/draw/drawnotifications.h"

using tavrel::imageutils::ImageRep;

namespace
{

constexpr int kDefaultMaxSize = 1024;
constexpr int kHardMaxSize = 4096;
const char16_t kSection[] = u"Textures";
const char16_t kEntry[] = u"MaxGLSize";

// -1 means not worked out yet.
int s_maxTextureSize = -1;

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// The next power of two at or above the side; 0 becomes 2.
int PowerOfTwoSide(int d, bool& bChanged)
{
    // Halving in floating point keeps the remainder: 100 ends at 1.5625 after 6 steps, so the
    // result is 1 << 7, or 128, while 64 ends at exactly 1 and is returned unchanged. A side of 1
    // stays 1, which keeps one-pixel-high images eligible for a 1D texture.
    double q = d;
    int n = 0;
    while (q >= 2.0)
    {
        q /= 2.0;
        ++n;
    }
    if (q != 1.0)
    {
        bChanged = true;
        return 1 << (n + 1);
    }
    return d;
}

} // namespace

int GetMaxTextureSize()
{
    if (s_maxTextureSize != -1)
        return s_maxTextureSize;
    int size = GetProfileInt(kSection, kEntry, kDefaultMaxSize);
    // 0 is let through and stands for GL's limit. 1 needs its own test because it counts as a
    // power of two.
    if ((size != 0 && !IsPowerOfTwo(size)) || size == 1)
        size = kDefaultMaxSize;
    // Clears errors left by earlier calls, which would otherwise look like a failure of the query
    // below.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLint limit = -1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (glGetError() == GL_NO_ERROR && limit > 0)
    {
        // Through this cap the preference is bounded too: with a GL limit of 16384, a stored 8192
        // ends up as 4096.
        if (limit > kHardMaxSize)
            limit = kHardMaxSize;
        if (size == 0 || limit < size)
            size = limit;
    }
    s_maxTextureSize = size;
    return s_maxTextureSize;
}

void SetMaxTextureSize(int size)
{
    // Stored as given; GetMaxTextureSize replaces unusable values on reading, so 1000 counts as
    // 1024.
    WriteProfileInt(kSection, kEntry, size);
    CNotificationCenter::GetInstance()->PostNotification(notification::kMaxTextureSizeChanged, nullptr);
    s_maxTextureSize = -1;
}

// The saved value may be -1, and popping it makes the next query compute afresh. As the caller
// holds it, pairs can nest when popped in reverse order.
void PushMaxTextureSize(int& saved)
{
    saved = s_maxTextureSize;
    s_maxTextureSize = kDefaultMaxSize;
}

void PopMaxTextureSize(int saved)
{
    s_maxTextureSize = saved;
}

bool ComputeGLTextureSize(int& width, int& height)
{
    bool bChanged = false;
    width = PowerOfTwoSide(width, bChanged);
    height = PowerOfTwoSide(height, bChanged);
    const int maxSize = GetMaxTextureSize();
    // Both sides are halved together to keep their ratio: with a maximum of 1024, 3000 x 500
    // becomes 4096 x 512 and then 1024 x 128. The tests against 2 keep a side from reaching 0.
    while ((width > maxSize || height > maxSize) && width >= 2 && height >= 2)
    {
        width >>= 1;
        height >>= 1;
        bChanged = true;
    }
    return bChanged;
}

bool NeedsGLResize(const ImageRep* pImage)
{
    if (pImage == nullptr)
        return false;
    int width = pImage->GetWidth();
    int height = pImage->GetHeight();
    ComputeGLTextureSize(width, height);
    return width != pImage->GetWidth() || height != pImage->GetHeight();
}

void ResizeForGL(ImageRep* pImage)
{
    if (pImage == nullptr)
        return;
    int width = pImage->GetWidth();
    int height = pImage->GetHeight();
    ComputeGLTextureSize(width, height);
    if (width != pImage->GetWidth() || height != pImage->GetHeight())
        pImage->Resize(width, height);
}

GLenum GetGLFormat(const ImageRep* pImage)
{
    switch (pImage->GetFormat())
    {
    case ImageRep::kFormatRGBA:
        return GL_RGBA;
    case ImageRep::kFormatGrey:
        return GL_LUMINANCE;
    case ImageRep::kFormatRGB:
        return GL_RGB;
    default:
        KV_ASSERT(0);
        return GL_RGBA;
    }
}

// 4 and 3 are the old component counts that OpenGL accepts in place of GL_RGBA and GL_RGB.
GLint GetGLInternalFormat(const ImageRep* pImage)
{
    switch (pImage->GetFormat())
    {
    case ImageRep::kFormatRGBA:
        return 4;
    case ImageRep::kFormatGrey:
        return GL_LUMINANCE;
    case ImageRep::kFormatRGB:
        return 3;
    default:
        KV_ASSERT(0);
        return 4;
    }
}

GLuint CreateGLTextureFromImage(const ImageRep* pImage, bool bMipmap, bool bOpaque)
{
    if (pImage == nullptr)
        return 0;
    std::unique_ptr<ImageRep> resized;
    if (NeedsGLResize(pImage))
    {
        int width = pImage->GetWidth();
        int height = pImage->GetHeight();
        ComputeGLTextureSize(width, height);
        resized = std::make_unique<ImageRep>();
        // The caller's image is const, so the resampled pixels go into a copy. If that fails, the
        // original is uploaded at its own size.
        if (resized->CreateResizedCopy(*pImage, width, height))
            pImage = resized.get();
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    const int width = pImage->GetWidth();
    const int height = pImage->GetHeight();
    const GLenum target = height == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only 2D textures get mipmaps; a 1D texture asking for them would be incomplete and draw nothing.
    const bool bMipmaps = bMipmap && target == GL_TEXTURE_2D;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, bMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The environment belongs to the texture unit, not to this texture, so these settings stay in
    // force for later drawing.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);

    const GLenum format = GetGLFormat(pImage);
    // With GL_RGBA inside, GL supplies alpha 1 for grey and RGB pixels; an RGBA image keeps its
    // own alpha.
    const GLint internalFormat = bOpaque ? GL_RGBA : GetGLInternalFormat(pImage);
    // Two RGB pixels make a row of 6 bytes, which an alignment of 4 would step over as 8.
    const bool bRealign = (width * pImage->GetBytesPerPixel()) % 4 != 0;
    GLint savedAlignment = 4;
    if (bRealign)
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    const void* pixels = pImage->GetPixelData();
    if (target == GL_TEXTURE_1D)
        glTexImage1D(GL_TEXTURE_1D, 0, internalFormat, width, 0, format, GL_UNSIGNED_BYTE, pixels);
    else if (bMipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, format, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    if (bRealign)
        glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
    return name;
}
