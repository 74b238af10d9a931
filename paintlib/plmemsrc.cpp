/*
 * Refuses a null pointer or a size of zero or less before attaching the base to the bytes.
 */
#include "paintlib/plmemsrc.h"

#include "paintlib/plexcept.h"

PLMemSource::PLMemSource() = default;

PLMemSource::~PLMemSource() = default;

void PLMemSource::Open(const PLBYTE* data, int size)
{
    if (!data || size <= 0)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No data to decode.");
    attach("memory", data, size);
}
