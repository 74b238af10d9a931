// Resizes a grey (8-bit with the grey ramp), 24- or 32-bit bitmap to the given size with bilinear
// interpolation (pixel centres aligned).
#pragma once

#include "paintlib/plfilter.h"

class PLFilterResizeBilinear : public PLFilter
{
public:
    PLFilterResizeBilinear(int width, int height);
    ~PLFilterResizeBilinear() override;

    void Apply(PLBmpBase* src, PLBmp* dst) const override;

private:
    int m_Width;
    int m_Height;
};
