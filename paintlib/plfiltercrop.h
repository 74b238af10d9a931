// Keeps the rectangle from (x1, y1) inclusive to (x2, y2) exclusive.
#pragma once

#include "paintlib/plfilter.h"

class PLFilterCrop : public PLFilter
{
public:
    PLFilterCrop(int x1, int y1, int x2, int y2);
    ~PLFilterCrop() override;

    void Apply(PLBmpBase* src, PLBmp* dst) const override;

private:
    int m_x1, m_y1, m_x2, m_y2;
};
