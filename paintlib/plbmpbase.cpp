/*
 * Holds what all bitmaps share: the size limits, the palette and the conversion of rows between
 * the stored format and 32-bit pixels. ReadRow and WriteRow are counterparts, so any format
 * converts to any other by reading a row and writing it into a second bitmap. Neither checks the
 * row number or the buffer, which must hold one entry per pixel of the width.
 */
#include "paintlib/plbmpbase.h"

#include "paintlib/plexcept.h"

#include <algorithm>

PLBmpBase::PLBmpBase()
{
    SetGreyPalette();
}

PLBmpBase::~PLBmpBase() = default;

bool PLBmpBase::IsGreyscale() const
{
    if (m_PixelFormat != PLPixelFormat::I8)
        return false;
    // Alpha is not compared; a single entry off the ramp is enough to answer false.
    for (int i = 0; i < 256; ++i)
    {
        const PLPixel32& p = m_Palette[i];
        if (p.r != i || p.g != i || p.b != i)
            return false;
    }
    return true;
}

void PLBmpBase::SetPalette(const PLPixel32* palette, int count)
{
    // A count outside 0 to 256 is clamped, and entries beyond it become opaque black, so every
    // 8-bit pixel value has a defined colour.
    count = std::clamp(count, 0, 256);
    std::copy(palette, palette + count, m_Palette);
    std::fill(m_Palette + count, m_Palette + 256, PLPixel32(0, 0, 0, 255));
}

void PLBmpBase::SetGreyPalette()
{
    for (int i = 0; i < 256; ++i)
        m_Palette[i] = PLPixel32(PLBYTE(i), PLBYTE(i), PLBYTE(i), 255);
}

void PLBmpBase::SetHasAlpha(bool alpha)
{
    m_PixelFormat = m_PixelFormat.UseAlpha(alpha);
}

void PLBmpBase::CheckSize(long long width, long long height)
{
    if (width < 1 || height < 1)
        throw PLTextException(PL_ERRBAD_PARAMETER, "Bitmap size must be at least one pixel.");
    // The sides are tested first and the product is 64 bits wide, so it cannot overflow. 16384 x
    // 8192 is exactly MaxPixels and passes; one more row throws.
    if (width > MaxSide || height > MaxSide || width * height > MaxPixels)
        throw PLTextException(PL_ERRDIB_TOO_LARGE, "Bitmap is too large.");
}

void PLBmpBase::ReadRow(int y, PLPixel32* out) const
{
    const PLBYTE* p = GetLine(y);
    const int w = m_Width;
    switch (m_PixelFormat.GetId())
    {
    case PLPixelFormat::Id::I8:
        for (int x = 0; x < w; ++x)
            out[x] = m_Palette[p[x]];
        break;
    case PLPixelFormat::Id::R5G6B5:
        for (int x = 0; x < w; ++x, p += 2)
        {
            const unsigned v = p[0] | (p[1] << 8);
            const unsigned r = (v >> 11) & 0x1f, g = (v >> 5) & 0x3f, b = v & 0x1f;
            // The top bits are repeated at the bottom so that the full range is reached: 31 gives
            // 248 | 7 = 255, and 16 gives 128 | 4 = 132.
            out[x] = PLPixel32(PLBYTE((r << 3) | (r >> 2)), PLBYTE((g << 2) | (g >> 4)),
                               PLBYTE((b << 3) | (b >> 2)));
        }
        break;
    case PLPixelFormat::Id::R8G8B8:
        for (int x = 0; x < w; ++x, p += 3)
            out[x] = PLPixel32(p[0], p[1], p[2]);
        break;
    case PLPixelFormat::Id::X8R8G8B8:
    case PLPixelFormat::Id::A8R8G8B8:
    {
        // Red is the first byte in memory here. The fourth byte counts only in the alpha format;
        // otherwise the pixel reads as opaque.
        const bool alpha = m_PixelFormat.HasAlpha();
        for (int x = 0; x < w; ++x, p += 4)
            out[x] = PLPixel32(p[0], p[1], p[2], alpha ? p[3] : 255);
        break;
    }
    case PLPixelFormat::Id::X8B8G8R8:
    case PLPixelFormat::Id::A8B8G8R8:
    {
        const bool alpha = m_PixelFormat.HasAlpha();
        // The same layout with blue first, so bytes 0 and 2 change places.
        for (int x = 0; x < w; ++x, p += 4)
            out[x] = PLPixel32(p[2], p[1], p[0], alpha ? p[3] : 255);
        break;
    }
    case PLPixelFormat::Id::DontCare:
        throw PLTextException(PL_ERRINTERNAL, "Bitmap has no pixel format.");
    }
}

void PLBmpBase::WriteRow(int y, const PLPixel32* in)
{
    PLBYTE* p = GetLine(y);
    const int w = m_Width;
    switch (m_PixelFormat.GetId())
    {
    case PLPixelFormat::Id::I8:
        // Colour to 8 bits gives grey levels; the palette becomes the grey ramp.
        for (int x = 0; x < w; ++x)
            p[x] = PLBYTE((in[x].r * 299 + in[x].g * 587 + in[x].b * 114 + 500) / 1000);
        // This replaces the palette of the whole bitmap, so rows written earlier under another
        // palette would change their colours.
        SetGreyPalette();
        break;
    case PLPixelFormat::Id::R5G6B5:
        for (int x = 0; x < w; ++x, p += 2)
        {
            // The low bits are dropped, so a round trip is not exact: red 100 is stored as 12 and
            // read back as 99.
            const unsigned v = ((in[x].r >> 3) << 11) | ((in[x].g >> 2) << 5) | (in[x].b >> 3);
            p[0] = PLBYTE(v & 0xff);
            p[1] = PLBYTE(v >> 8);
        }
        break;
    case PLPixelFormat::Id::R8G8B8:
        for (int x = 0; x < w; ++x, p += 3)
        {
            p[0] = in[x].r;
            p[1] = in[x].g;
            p[2] = in[x].b;
        }
        break;
    case PLPixelFormat::Id::X8R8G8B8:
    case PLPixelFormat::Id::A8R8G8B8:
    {
        const bool alpha = m_PixelFormat.HasAlpha();
        for (int x = 0; x < w; ++x, p += 4)
        {
            p[0] = in[x].r;
            p[1] = in[x].g;
            p[2] = in[x].b;
            // The unused byte is set to 255, so the pixels stay opaque if SetHasAlpha later turns
            // alpha on.
            p[3] = alpha ? in[x].a : 255;
        }
        break;
    }
    case PLPixelFormat::Id::X8B8G8R8:
    case PLPixelFormat::Id::A8B8G8R8:
    {
        const bool alpha = m_PixelFormat.HasAlpha();
        for (int x = 0; x < w; ++x, p += 4)
        {
            p[0] = in[x].b;
            p[1] = in[x].g;
            p[2] = in[x].r;
            p[3] = alpha ? in[x].a : 255;
        }
        break;
    }
    case PLPixelFormat::Id::DontCare:
        throw PLTextException(PL_ERRINTERNAL, "Bitmap has no pixel format.");
    }
}
