// TIFF encoder over libtiff, uncompressed: grey bitmaps as 8-bit grey, bitmaps with alpha as RGBA
// (straight alpha), all others as RGB.
#pragma once

#include "paintlib/plpicenc.h"

class PLTIFFEncoder : public PLPicEncoder
{
public:
    PLTIFFEncoder();
    ~PLTIFFEncoder() override;

protected:
    void encode(const PLBmpBase& bmp, PLDataSink& sink) override;
};
