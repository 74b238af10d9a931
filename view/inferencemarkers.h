// The markers inference draws over the view: an icon, or a filled square, centred on a point's
// screen position, drawn in window pixels on top of the model.
#pragma once

#include "foundation/color.h"
#include "geometry/point3d.h"

class ISketchView;

// The icon centred on the point's screen position; nothing without an icon manager or off screen.
void DrawInferenceIcon(ISketchView* pView, const tavrel::geometry::CPoint3d& point, int iconIndex);
// A filled square of size pixels centred on the point's screen position; nothing in the item buffer.
void DrawSquareMarker(ISketchView* pView, const tavrel::geometry::CPoint3d& point,
                      tavrel::utils::CColor color, int size);
