#include "paintlib/planybmp.h"

#include "paintlib/plexcept.h"

#include <cstdlib>

PLAnyBmp::PLAnyBmp() = default;

PLAnyBmp::~PLAnyBmp()
{
    Clear();
}

PLBYTE* PLAnyBmp::allocBits(long long size)
{
    void* bits = size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
    if (!bits)
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the bitmap.");
    return static_cast<PLBYTE*>(bits);
}

void PLAnyBmp::freeBits(PLBYTE* bits)
{
    std::free(bits);
}
