/*
 * Turns 24- or 32-bit pixels into textures and draws them as quads, either from one texture padded
 * to power-of-two sides or from a grid of tiles. Loading first drops what the image held, then
 * checks its input, records the sizes and uploads. The tiled path goes through Plan and then
 * UploadTiles, which cuts out each tile with ExtractImageBlock. Drawing reads the recorded sizes
 * to leave the padding out, and walks the tiles in the row-major order they were uploaded in. It
 * ends with GL_TEXTURE_2D disabled, whatever its state was before.
 */
#include "model/draw/glimage.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/cexception.h"

namespace
{

// Starts at 2, so a side of 1 also becomes 2; 100 gives 128, and 128 stays 128.
int PowerOfTwoAtLeast(int value)
{
    int size = 2;
    while (size < value)
        size *= 2;
    return size;
}

// Acts on the texture bound at the moment, so the bind has to come first.
void SetTextureParameters(bool bLinear, bool mipmap)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, bLinear ? GL_LINEAR : GL_NEAREST);
    // Has to be set even without mipmaps: GL's default minifying filter expects them, and a
    // texture with level 0 alone would be incomplete.
    GLint minFilter = bLinear ? GL_LINEAR : GL_NEAREST;
    if (mipmap)
        minFilter = bLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}

// The one format is both the internal format and the layout of the data. Rows are read with the
// unpack alignment that the caller has set.
void UploadTexture(GLenum format, int w, int h, const unsigned char* data, bool mipmap)
{
    if (mipmap)
        gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format), w, h, format, GL_UNSIGNED_BYTE, data);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, data);
}

// Negative values pass. Load stores a scale without this test and Draw multiplies by it as it is,
// so asking HasValidScale is left to the user of the image.
bool IsScaleValid(double scale)
{
    return std::isfinite(scale) && scale != 0.0;
}

} // namespace

// ---- CGLImage

void CGLImage::Reset()
{
    m_type = 0;
    m_w = m_h = 0;
    m_scale = 1.0;
    // The name is overwritten, not deleted. While the context lives, a held texture has to go
    // through Unload instead.
    m_textureId = 0;
    m_wGl = m_hGl = 0;
}

// The destructor runs this too, so an image still holding a texture needs its context current when
// destroyed, or a Forget before that.
void CGLImage::Unload()
{
    if (m_textureId != 0)
        glDeleteTextures(1, &m_textureId);
    Reset();
}

bool CGLImage::HasValidScale() const
{
    return IsScaleValid(m_scale);
}

void CGLImage::Load(int w, int h, const unsigned char* pixels, int bitsPerPixel, int rowBytes, bool flipRows,
                    double scale, bool mipmap)
{
    // Comes before the checks, so that rejected input leaves an empty image and not the previous
    // picture.
    Unload();
    if (pixels == nullptr || w <= 0 || h <= 0)
        return;
    m_type = GL_ALPHA;
    m_w = w;
    m_h = h;
    m_hGl = PowerOfTwoAtLeast(h);
    m_wGl = PowerOfTwoAtLeast(w);
    KV_ASSERT(m_hGl >= h);
    KV_ASSERT(m_wGl >= w);
    const int bytesPerPixel = bitsPerPixel == 24 ? 3 : 4;
    KV_ASSERT(bitsPerPixel == 24 || bitsPerPixel == 32);
    if (rowBytes == 0)
        rowBytes = w * bytesPerPixel;
    m_scale = scale;

    // Zero is transparent alpha, so the texels right of and below the picture stay invisible even
    // where filtering reaches them.
    std::vector<unsigned char> mask(static_cast<size_t>(m_wGl) * static_cast<size_t>(m_hGl), 0);
    for (int r = 0; r < h; ++r)
    {
        // With flipRows and h = 3, target rows 0, 1, 2 come from source rows 2, 1, 0. The offset
        // is computed in ptrdiff_t so that a large picture does not overflow int.
        const unsigned char* source = pixels + static_cast<ptrdiff_t>(flipRows ? h - 1 - r : r) * rowBytes;
        unsigned char* target = mask.data() + static_cast<size_t>(r) * static_cast<size_t>(m_wGl);
        for (int x = 0; x < w; ++x)
            target[x] = MaskValue(source + x * bytesPerPixel);
    }
    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &m_textureId);
    glBindTexture(GL_TEXTURE_2D, m_textureId);
    // Mask rows are m_wGl bytes without padding. At a width of 2, an alignment of 4 would make GL
    // step 4 bytes a row and read past the mask.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    SetTextureParameters(m_bLinear, mipmap);
    UploadTexture(GL_ALPHA, m_wGl, m_hGl, mask.data(), mipmap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDisable(GL_TEXTURE_2D);
}

void CGLImage::Draw()
{
    if (m_textureId == 0)
        return;
    // The share of the texture that the picture covers: 100 pixels in 128 texels give 0.78125, so
    // the quad stops where the padding starts.
    const double s = static_cast<double>(m_w) / m_wGl;
    const double t = static_cast<double>(m_h) / m_hGl;
    const double width = m_w * m_scale;
    const double height = m_h * m_scale;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_textureId);
    glBegin(GL_QUADS);
    glTexCoord2d(0.0, 0.0);
    glVertex3d(0.0, 0.0, 0.0);
    glTexCoord2d(s, 0.0);
    glVertex3d(width, 0.0, 0.0);
    glTexCoord2d(s, t);
    glVertex3d(width, height, 0.0);
    glTexCoord2d(0.0, t);
    glVertex3d(0.0, height, 0.0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// ---- CGLTiledImage

void CGLTiledImage::Reset()
{
    m_type = 0;
    m_w = m_h = 0;
    m_scale = 1.0;
    std::memset(m_tileHeights, 0, sizeof(m_tileHeights));
    std::memset(m_tileWidths, 0, sizeof(m_tileWidths));
    m_rowCount = m_columnCount = 0;
    m_lastTileHeight = m_lastTileWidth = 0;
    // Clears the pointer without freeing it; Unload and Forget release the array before they get
    // here.
    m_textureIds = nullptr;
}

void CGLTiledImage::Unload()
{
    if (m_textureIds != nullptr)
    {
        // The count comes from fields that Reset clears, so the deletion must precede it.
        glDeleteTextures(m_rowCount * m_columnCount, m_textureIds);
        delete[] m_textureIds;
    }
    Reset();
}

// The array of names is ordinary memory that outlives the context, so it is still freed, while the
// names in it are simply dropped.
void CGLTiledImage::Forget()
{
    delete[] m_textureIds;
    Reset();
}

bool CGLTiledImage::HasValidScale() const
{
    return IsScaleValid(m_scale);
}

// Greedy: each round starts at 1024 and halves until the tile overshoots the remaining pixels by
// at most 32. An extent of 1500 gives 1024, 256, 128, 64 and 32 with lastExtent 28, as 1472 pixels
// precede the last tile. Sizes never grow along the list, which UploadTiles relies on. The extent
// must be positive; both loaders check that.
int CGLTiledImage::PlanTiles(int extent, int sizes[kMaxTiles], int& lastExtent)
{
    int remaining = extent;
    int count = 0;
    int size = 1024;
    lastExtent = 0;
    while (remaining != 0)
    {
        // With 476 pixels remaining, 512 would waste 36 texels and is refused, so 256 is taken.
        // Halving stops at 32 at the latest, where even a single pixel wastes only 31.
        if (remaining - size < -32)
        {
            size /= 2;
            continue;
        }
        sizes[count++] = size;
        lastExtent = remaining;
        // The tile reaches past the picture, so it is the last one: 1000 pixels end here with a
        // single 1024 tile and lastExtent 1000.
        if (remaining - size < 0)
            break;
        if (count == kMaxTiles)
            return -count;
        remaining -= size;
        // A remainder this small gets a 16-texel tile, a size the halving above does not reach.
        // 1030 becomes 1024 and 16, with lastExtent 6.
        if (remaining >= 1 && remaining <= 15)
        {
            if (count == kMaxTiles)
                return -count;
            sizes[count++] = 16;
            lastExtent = remaining;
            break;
        }
        size = 1024;
    }
    return count;
}

// Must run after Unload, because the Reset on refusal would otherwise lose the texture names.
bool CGLTiledImage::Plan(int w, int h)
{
    m_rowCount = PlanTiles(h, m_tileHeights, m_lastTileHeight);
    m_columnCount = PlanTiles(w, m_tileWidths, m_lastTileWidth);
    // A picture needing more than ten tiles a side is refused: the caller gets an empty image.
    if (m_rowCount <= 0 || m_columnCount <= 0)
    {
        Reset();
        return false;
    }
    return true;
}

// Needs a successful Plan, and m_w and m_h already set. A mask block keeps the input depth, since
// MaskValue looks at three bytes only; a colour block is widened to 32 bits for GL_RGBA.
void CGLTiledImage::UploadTiles(const unsigned char* pixels, int bitsPerPixel, int rowBytes, bool bMask,
                                int fill, bool mipmap)
{
    const int outBits = bMask ? bitsPerPixel : 32;
    const int outBytes = outBits / 8;
    // The first row and column have the largest sizes, so one buffer of this size serves every
    // tile.
    const size_t largest = static_cast<size_t>(m_tileHeights[0]) * static_cast<size_t>(m_tileWidths[0]);
    std::vector<unsigned char> block(largest * static_cast<size_t>(outBytes));
    std::vector<unsigned char> mask(bMask ? largest : 0);
    m_textureIds = new unsigned[static_cast<size_t>(m_rowCount * m_columnCount)];
    glGenTextures(m_rowCount * m_columnCount, m_textureIds);
    glEnable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, bMask ? 1 : 4);
    int y = 0;
    for (int row = 0; row < m_rowCount; ++row)
    {
        int x = 0;
        for (int column = 0; column < m_columnCount; ++column)
        {
            const int tw = m_tileWidths[column];
            const int th = m_tileHeights[row];
            // Tiles at the right and bottom edges can extend beyond the picture. There a mask gets
            // 255, which is white and becomes alpha 0, and a colour tile gets the alpha argument
            // in all four bytes.
            ExtractImageBlock(pixels, m_w, m_h, bitsPerPixel, rowBytes, x, y, x + tw, y + th, block.data(),
                              outBits, static_cast<unsigned char>(fill));
            glBindTexture(GL_TEXTURE_2D, m_textureIds[row * m_columnCount + column]);
            if (bMask)
            {
                const size_t count = static_cast<size_t>(tw) * static_cast<size_t>(th);
                for (size_t i = 0; i < count; ++i)
                    mask[i] = MaskValue(block.data() + i * static_cast<size_t>(outBytes));
                SetTextureParameters(m_bLinear, mipmap);
                UploadTexture(GL_ALPHA, tw, th, mask.data(), mipmap);
            }
            else
            {
                // Colour tiles are sampled with nearest filtering whatever m_bLinear says.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                mipmap ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
                UploadTexture(GL_RGBA, tw, th, block.data(), mipmap);
            }
            x += tw;
        }
        y += m_tileHeights[row];
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDisable(GL_TEXTURE_2D);
}

void CGLTiledImage::Load(int w, int h, const unsigned char* pixels, int bitsPerPixel, int rowBytes,
                         bool flipRows, double scale, bool mipmap)
{
    KV_ASSERT(pixels);
    KV_ASSERT(w > 0 && h > 0);
    KV_ASSERT(bitsPerPixel == 24 || bitsPerPixel == 32);
    Unload();
    if (pixels == nullptr || w <= 0 || h <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return;
    const int bytesPerPixel = bitsPerPixel / 8;
    if (rowBytes == 0)
        rowBytes = w * bytesPerPixel;
    if (rowBytes < w * bytesPerPixel)
        return;
    // The caller's rows stay as given: the reversed copy is ours.
    std::vector<unsigned char> flipped;
    if (flipRows)
    {
        flipped.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(h));
        // Whole rows are copied, padding included, so the source's last row has to be rowBytes
        // long too. The vector stays alive until UploadTiles has returned.
        for (int r = 0; r < h; ++r)
            std::memcpy(flipped.data() + static_cast<size_t>(r) * static_cast<size_t>(rowBytes),
                        pixels + static_cast<ptrdiff_t>(h - 1 - r) * rowBytes, static_cast<size_t>(rowBytes));
        pixels = flipped.data();
    }
    if (!Plan(w, h))
        return;
    m_scale = scale;
    m_type = GL_ALPHA;
    m_w = w;
    m_h = h;
    UploadTiles(pixels, bitsPerPixel, rowBytes, true, 255, mipmap);
}

void CGLTiledImage::LoadRGBA(int w, int h, const unsigned char* pixels, int bitsPerPixel, int alpha,
                             bool mipmap)
{
    KV_ASSERT(pixels);
    KV_ASSERT(w > 0 && h > 0);
    KV_ASSERT(bitsPerPixel == 24 || bitsPerPixel == 32);
    Unload();
    if (pixels == nullptr || w <= 0 || h <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return;
    if (!Plan(w, h))
        return;
    // m_scale is not a parameter here and stays at the 1.0 set by Unload.
    m_type = GL_RGBA;
    m_w = w;
    m_h = h;
    // A row size of 0 means packed rows, top row first; ExtractImageBlock works out the real
    // value.
    UploadTiles(pixels, bitsPerPixel, 0, false, alpha, mipmap);
}

void CGLTiledImage::Draw()
{
    if (m_textureIds == nullptr)
        return;
    glEnable(GL_TEXTURE_2D);
    int y = 0;
    for (int row = 0; row < m_rowCount; ++row)
    {
        const bool lastRow = row == m_rowCount - 1;
        const int nominalHeight = m_tileHeights[row];
        const int drawnHeight = lastRow ? m_lastTileHeight : nominalHeight;
        // Cuts the padding off the last tile: 28 covered texels of 32 give 0.875.
        const double t = lastRow ? static_cast<double>(drawnHeight) / nominalHeight : 1.0;
        int x = 0;
        for (int column = 0; column < m_columnCount; ++column)
        {
            const bool lastColumn = column == m_columnCount - 1;
            const int nominalWidth = m_tileWidths[column];
            const int drawnWidth = lastColumn ? m_lastTileWidth : nominalWidth;
            const double s = lastColumn ? static_cast<double>(drawnWidth) / nominalWidth : 1.0;
            // Half a texel: for 28 of 32, 0.5 * 0.875 / 28 is 1/64. Linear filtering right at the
            // edge would mix in the border colour under GL_CLAMP, or padding in the last tile, and
            // show as seams.
            const double ds = m_bLinear ? 0.5 * s / drawnWidth : 0.0;
            const double dt = m_bLinear ? 0.5 * t / drawnHeight : 0.0;
            const double x0 = x * m_scale, x1 = (x + drawnWidth) * m_scale;
            const double y0 = y * m_scale, y1 = (y + drawnHeight) * m_scale;
            glBindTexture(GL_TEXTURE_2D, m_textureIds[row * m_columnCount + column]);
            glBegin(GL_QUADS);
            glTexCoord2d(ds, dt);
            glVertex3d(x0, y0, 0.0);
            glTexCoord2d(s - ds, dt);
            glVertex3d(x1, y0, 0.0);
            glTexCoord2d(s - ds, t - dt);
            glVertex3d(x1, y1, 0.0);
            glTexCoord2d(ds, t - dt);
            glVertex3d(x0, y1, 0.0);
            glEnd();
            x += nominalWidth;
        }
        y += nominalHeight;
    }
    glDisable(GL_TEXTURE_2D);
}

// The two alpha tests split the fragments, so none is drawn in both passes. With GL's modulate
// environment the current colour's alpha multiplies the mask, so a translucent colour leaves
// everything to the second pass.
void DrawGLImageWithAlpha(CGLImageBase& image)
{
    if (image.m_type != GL_ALPHA)
    {
        image.Draw();
        return;
    }
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_EQUAL, 1.0f);
    image.Draw();
    glAlphaFunc(GL_LESS, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Fully transparent texels pass the GL_LESS test as well; writing their depth would hide
    // things drawn behind them later.
    glDepthMask(GL_FALSE);
    image.Draw();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

unsigned char* ExtractImageBlock(const unsigned char* pixels, int w, int h, int bitsPerPixel, int rowBytes,
                                 int x0, int y0, int x1, int y1, unsigned char* block, int bitsPerPixelOut,
                                 unsigned char fill)
{
    if (bitsPerPixelOut == 0)
        bitsPerPixelOut = bitsPerPixel;
    const int bytesPerPixel = bitsPerPixel / 8;
    if (rowBytes == 0)
        rowBytes = w * bytesPerPixel;
    KV_ASSERT(pixels);
    KV_ASSERT(w > 0 && h > 0);
    KV_ASSERT(bitsPerPixel == 24 || bitsPerPixel == 32);
    KV_ASSERT(bitsPerPixelOut == 24 || bitsPerPixelOut == 32);
    KV_ASSERT(w * bytesPerPixel <= rowBytes);
    // Equal bounds pass and give an empty block; reversed or negative ones are refused. Bounds
    // beyond w or h are allowed, as edge tiles need them.
    if (pixels == nullptr || w <= 0 || h <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        (bitsPerPixelOut != 24 && bitsPerPixelOut != 32) || w * bytesPerPixel > rowBytes || x1 < x0 ||
        y1 < y0 || x0 < 0 || y0 < 0)
        return nullptr;
    const int outBytes = bitsPerPixelOut / 8;
    const size_t blockWidth = static_cast<size_t>(x1 - x0);
    if (block == nullptr)
        block =
            new unsigned char[blockWidth * static_cast<size_t>(y1 - y0) * static_cast<size_t>(bytesPerPixel)];
    unsigned char* out = block;
    for (int y = y0; y < y1; ++y)
    {
        // Below the picture no source address is formed; the null marks the whole line as fill.
        const unsigned char* row = y < h ? pixels + static_cast<ptrdiff_t>(y) * rowBytes : nullptr;
        for (int x = x0; x < x1; ++x, out += outBytes)
        {
            if (row == nullptr || x >= w)
            {
                std::memset(out, fill, static_cast<size_t>(outBytes));
                continue;
            }
            const unsigned char* pixel = row + x * bytesPerPixel;
            out[0] = pixel[0];
            out[1] = pixel[1];
            out[2] = pixel[2];
            // A 24-bit source has no fourth byte, so the fill value becomes its alpha.
            if (outBytes == 4)
                out[3] = bytesPerPixel == 4 ? pixel[3] : fill;
        }
    }
    return block;
}
