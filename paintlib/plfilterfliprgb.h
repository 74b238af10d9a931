// Exchanges the red and blue channels of every pixel (of the palette for 8-bit bitmaps).
#pragma once

#include "paintlib/plfilter.h"

class PLFilterFlipRGB : public PLFilter
{
public:
    PLFilterFlipRGB();
    ~PLFilterFlipRGB() override;

    void Apply(PLBmpBase* src, PLBmp* dst) const override;
};
