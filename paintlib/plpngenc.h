// PNG encoder over libpng. Grey bitmaps are written as grey, other 8-bit ones with their palette,
// bitmaps with alpha as RGBA and all others as RGB.
#pragma once

#include "paintlib/plpicenc.h"

class PLPNGEncoder : public PLPicEncoder
{
public:
    PLPNGEncoder();
    ~PLPNGEncoder() override;

    // zlib's levels 0 (none) to 9 (best); other values are clamped. 6 until set.
    void SetCompressionLevel(unsigned short level);
    int GetCompressionLevel() const { return m_Level; }

protected:
    void encode(const PLBmpBase& bmp, PLDataSink& sink) override;

private:
    int m_Level = 6;
};
