#include "paintlib/plfiltergrayscale.h"

#include "paintlib/plbmp.h"
#include "paintlib/plexcept.h"

#include <vector>

PLFilterGrayscale::PLFilterGrayscale() = default;

PLFilterGrayscale::~PLFilterGrayscale() = default;

void PLFilterGrayscale::Apply(PLBmpBase* src, PLBmp* dst) const
{
    if (!src || !dst || src == dst || src->IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "Greyscale needs a source and another destination.");
    // Writing rows into an 8-bit bitmap computes the grey levels and sets the grey ramp; going through
    // the rows also turns the colours of a palette bitmap to grey.
    dst->Create(src->GetWidth(), src->GetHeight(), PLPixelFormat::I8);
    std::vector<PLPixel32> row(src->GetWidth());
    for (int y = 0; y < src->GetHeight(); ++y)
    {
        src->ReadRow(y, row.data());
        dst->WriteRow(y, row.data());
    }
}
