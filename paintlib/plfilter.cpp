/*
 * Filters in place through a temporary bitmap, because Apply needs two different ones.
 */
#include "paintlib/plfilter.h"

#include "paintlib/planybmp.h"
#include "paintlib/plexcept.h"

PLFilter::PLFilter() = default;

PLFilter::~PLFilter() = default;

void PLFilter::ApplyInPlace(PLBmp* bmp) const
{
    if (!bmp || bmp->IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "No bitmap to filter.");
    PLAnyBmp result;
    Apply(bmp, &result);
    // Reached only when Apply succeeded.
    bmp->CreateCopy(result);
}
