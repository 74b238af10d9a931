// Turns a bitmap upside down: the top row becomes the bottom row.
#pragma once

#include "paintlib/plfilter.h"

class PLFilterFlip : public PLFilter
{
public:
    PLFilterFlip();
    ~PLFilterFlip() override;

    void Apply(PLBmpBase* src, PLBmp* dst) const override;
};
