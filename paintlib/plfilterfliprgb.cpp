/*
 * Copies the source and then swaps red and blue in the copy, so the source stays unchanged.
 */
#include "paintlib/plfilterfliprgb.h"

#include "paintlib/plbmp.h"
#include "paintlib/plexcept.h"

#include <utility>

PLFilterFlipRGB::PLFilterFlipRGB() = default;

PLFilterFlipRGB::~PLFilterFlipRGB() = default;

void PLFilterFlipRGB::Apply(PLBmpBase* src, PLBmp* dst) const
{
    if (!src || !dst || src == dst || src->IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "Flip RGB needs a source and another destination.");
    const int bpp = src->GetBitsPerPixel();
    // Checked before the copy, so an unsupported format leaves the destination alone.
    if (bpp != 8 && bpp != 24 && bpp != 32)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Flip RGB needs 8, 24 or 32 bits per pixel.");
    dst->CreateCopy(*src);
    if (bpp == 8)
    {
        // 8-bit pixels are palette indices: swapping the colours in the table recolours them all
        // without touching a pixel.
        PLPixel32 palette[256];
        for (int i = 0; i < 256; ++i)
        {
            palette[i] = src->GetPalette()[i];
            std::swap(palette[i].r, palette[i].b);
        }
        dst->SetPalette(palette, 256);
        return;
    }
    const int step = bpp / 8;
    for (int y = 0; y < dst->GetHeight(); ++y)
    {
        PLBYTE* p = dst->GetLine(y);
        // Bytes 0 and 2 trade places; green and, at 32 bits, the fourth byte keep theirs.
        for (int x = 0; x < dst->GetWidth(); ++x, p += step)
            std::swap(p[0], p[2]);
    }
}
