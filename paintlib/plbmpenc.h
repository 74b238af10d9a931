// Windows BMP encoder: 8-bit bitmaps with their palette, 32-bit ones as 32 bits with the alpha (or 255)
// in the fourth byte, everything else as 24 bits. Rows bottom up, uncompressed.
#pragma once

#include "paintlib/plpicenc.h"

class PLBmpEncoder : public PLPicEncoder
{
public:
    PLBmpEncoder();
    ~PLBmpEncoder() override;

protected:
    void encode(const PLBmpBase& bmp, PLDataSink& sink) override;
};
