/*
 * Fills the view's whole bounds with opaque white, whatever part was dirty, and restores the cairo
 * state afterwards.
 */
#include "app/panels/aboutpanelbackingview.h"

#include <cairo.h>

void AboutPanelBackingView::drawRect(platform::Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const platform::Rect area = bounds();
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_fill(cr);
    cairo_restore(cr);
}
