// Read and pixel access of a bitmap: size, pixel format, packed rows top first, palette.
#pragma once

#include "paintlib/plpixelformat.h"
#include "paintlib/plpoint.h"

class PLBmpBase
{
public:
    // Every bitmap the library makes stays within these limits; decoders check a file's size against
    // them before anything is allocated.
    static constexpr int MaxSide = 65535;
    static constexpr long long MaxPixels = 1LL << 27;

    PLBmpBase(const PLBmpBase&) = delete;
    PLBmpBase& operator=(const PLBmpBase&) = delete;
    virtual ~PLBmpBase();

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const PLPixelFormat& GetPixelFormat() const { return m_PixelFormat; }
    int GetBitsPerPixel() const { return m_PixelFormat.GetBitsPerPixel(); }
    bool HasAlpha() const { return m_PixelFormat.HasAlpha(); }
    // An 8-bit bitmap whose palette is the grey ramp.
    bool IsGreyscale() const;
    bool IsEmpty() const { return m_pBits == nullptr; }
    const PLPoint& GetResolution() const { return m_Resolution; }

    // Rows are packed: row y starts at GetPixels() + y * GetBytesPerLine().
    int GetBytesPerLine() const { return BytesPerLine(m_Width, m_PixelFormat); }
    PLBYTE* GetPixels() { return m_pBits; }
    const PLBYTE* GetPixels() const { return m_pBits; }
    PLBYTE* GetLine(int y) { return m_pBits + static_cast<long long>(y) * GetBytesPerLine(); }
    const PLBYTE* GetLine(int y) const { return m_pBits + static_cast<long long>(y) * GetBytesPerLine(); }

    // 256 entries; only 8-bit bitmaps use them.
    const PLPixel32* GetPalette() const { return m_Palette; }
    void SetPalette(const PLPixel32* palette, int count);
    void SetGreyPalette();

    // Marks a 32-bit bitmap as carrying alpha or not; the bytes are kept. Other depths are unchanged.
    void SetHasAlpha(bool alpha);

    // One row as 32-bit pixels (alpha 255 for formats without alpha), and back.
    void ReadRow(int y, PLPixel32* out) const;
    void WriteRow(int y, const PLPixel32* in);

    static int BytesPerLine(int width, const PLPixelFormat& pf) { return width * (pf.GetBitsPerPixel() / 8); }
    // Throws PL_ERRDIB_TOO_LARGE (or PL_ERRBAD_PARAMETER for sides below 1) unless a bitmap of this
    // size may be allocated.
    static void CheckSize(long long width, long long height);

protected:
    PLBmpBase();

    int m_Width = 0;
    int m_Height = 0;
    PLPixelFormat m_PixelFormat;
    PLPoint m_Resolution;
    PLBYTE* m_pBits = nullptr;
    PLPixel32 m_Palette[256];
};
