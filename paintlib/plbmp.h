// A bitmap that can be created: from pixels of a given format, or as a converted copy of another.
#pragma once

#include "paintlib/plbmpbase.h"

class PLBmp : public PLBmpBase
{
public:
    ~PLBmp() override;

    // Makes a width x height bitmap of the format. With pixels, copies them (their rows lie stride bytes
    // apart; stride 0 means packed); without, the pixels are undefined. Throws on a bad size or format
    // and leaves the bitmap empty.
    virtual void Create(int width, int height, const PLPixelFormat& pf, const PLBYTE* pixels = nullptr,
                        int stride = 0, const PLPoint& resolution = PLPoint(0, 0));
    // Replaces this bitmap by a copy of source converted to pf (DONTCARE keeps source's format).
    void CreateCopy(const PLBmpBase& source, const PLPixelFormat& pf = PLPixelFormat::DONTCARE);
    // Releases the pixels; the bitmap is empty afterwards.
    void Clear();

protected:
    PLBmp();
    // Allocation of the pixel buffer is the concrete class's: size bytes, or throws PL_ERRNO_MEMORY.
    virtual PLBYTE* allocBits(long long size) = 0;
    virtual void freeBits(PLBYTE* bits) = 0;
};
