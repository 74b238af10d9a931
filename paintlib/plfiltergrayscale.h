// Makes an 8-bit grey bitmap (luminance 0.299 R + 0.587 G + 0.114 B).
#pragma once

#include "paintlib/plfilter.h"

class PLFilterGrayscale : public PLFilter
{
public:
    PLFilterGrayscale();
    ~PLFilterGrayscale() override;

    void Apply(PLBmpBase* src, PLBmp* dst) const override;
};
