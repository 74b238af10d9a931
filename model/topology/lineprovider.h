// ILineProvider: what edges and construction lines share: a line that snapping and inference use.
#pragma once

#include "geometry/line3d.h"

class ILineProvider
{
public:
    virtual ~ILineProvider() = default;
    virtual tavrel::geometry::CLine3d GetLine() const = 0;
};
