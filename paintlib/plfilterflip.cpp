/*
 * Copies whole rows in reverse order, leaving the pixels within a row as they are.
 */
#include "paintlib/plfilterflip.h"

#include "paintlib/plbmp.h"
#include "paintlib/plexcept.h"

#include <cstring>

PLFilterFlip::PLFilterFlip() = default;

PLFilterFlip::~PLFilterFlip() = default;

void PLFilterFlip::Apply(PLBmpBase* src, PLBmp* dst) const
{
    if (!src || !dst || src == dst || src->IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "Flip needs a source and another destination.");
    const int h = src->GetHeight();
    dst->Create(src->GetWidth(), h, src->GetPixelFormat());
    dst->SetPalette(src->GetPalette(), 256);
    // With four rows, destination rows 0, 1, 2, 3 come from 3, 2, 1, 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst->GetLine(y), src->GetLine(h - 1 - y), static_cast<size_t>(src->GetBytesPerLine()));
}
