// The width a picture of a box model draws the box's profile, measured where the model's saved
// camera puts it: the run of dark pixels across the edge of the box's bounds that stands nearly
// upright on screen and lies leftmost (a profile, with the background on one side), at its middle.
// The picture is the model's window at its saved camera at the picture's size, as a snapshot or a
// raster print renders it.
#pragma once

#include <cmath>
#include <cstdint>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "geometry/boundingbox.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "platform/images/bitmapimagerep.h"

namespace kvtest
{

// The width in pixels a line of the width is drawn with at the line scale: never below one pixel.
inline double ScaledLineWidth(double width, double scale)
{
    return width * scale < 1.0 ? 1.0 : width * scale;
}

// What shows of a profile that wide: the line is centred on the edge, and the face beside it, at the
// edge's depth, covers the half that lies over it, in the window as in every picture; the half over
// the background shows.
inline double ShownProfileWidth(double drawnWidth)
{
    return drawnWidth / 2.0;
}

// The width the model's profiles have at a line scale of 1.
inline double ProfileWidth(CKorvantaModel* pModel)
{
    const CRenderingOptions* pOptions = pModel->GetRenderingOptions();
    return pOptions != nullptr && pOptions->GetDrawSilhouettes() ? pOptions->GetSilhouetteWidth() : 1.0;
}

// The run of ink across the leftmost upright edge of the model's bounds, found within two pixels of
// where the camera puts the edge; 0 without ink there, -1 when the edge cannot be predicted.
inline int MeasureProfileWidth(const platform::BitmapImageRep& picture, CKorvantaModel* pModel)
{
    const int width = picture.pixelsWide(), height = picture.pixelsHigh();
    // The camera's picture scales with its size: a large one is predicted in a smaller view.
    int divisor = 1;
    while (width / divisor > 1024 && width % (2 * divisor) == 0 && height % (2 * divisor) == 0)
        divisor *= 2;
    const tavrel::geometry::CBoundingBox3d box = pModel->GetRootComponent()->GetBounds();
    if (box.IsEmpty())
        return -1;
    double x = 1e30, y = 0.0;
    {
        KorvantaGLView view(platform::Rect{0.0, 0.0, static_cast<double>(width / divisor),
                                           static_cast<double>(height / divisor)});
        view.setModel(pModel);
        CMacKorvantaView* pView = view.GetView();
        if (pView == nullptr)
            return -1;
        // Of the box's twelve edges, those nearly upright on screen; the leftmost is on the outline.
        bool bProjected = true;
        for (int i = 0; i < 8; ++i)
            for (int axis = 1; axis <= 4; axis *= 2)
            {
                if ((i & axis) != 0)
                    continue;
                tavrel::geometry::CPoint3d a, b;
                bProjected = pView->ModelToScreen(box.GetCorner(i), &a) &&
                             pView->ModelToScreen(box.GetCorner(i | axis), &b) && bProjected;
                const double mid = (a.m_x + b.m_x) / 2.0;
                if (std::fabs(b.m_x - a.m_x) < 0.3 * std::fabs(b.m_y - a.m_y) && mid < x)
                {
                    x = mid;
                    y = (a.m_y + b.m_y) / 2.0;
                }
            }
        pView->ReleaseGLObjects();
        if (!bProjected)
            return -1;
    }
    x *= divisor;
    y *= divisor;
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    if (py < 0 || py >= height)
        return -1;
    // Ink: the edges' dark grey or black, not a face's shaded red.
    const auto ink = [&](int u)
    {
        if (u < 0 || u >= width)
            return false;
        uint8_t c[4];
        picture.colorAt(u, py, c);
        return c[0] < 90 && c[1] < 90 && c[2] < 90 && c[0] - c[1] < 30;
    };
    int u = px - 2;
    while (u <= px + 2 && !ink(u))
        ++u;
    if (!ink(u))
        return 0;
    while (ink(u - 1))
        --u;
    int run = 0;
    for (; ink(u); ++u)
        ++run;
    return run;
}

} // namespace kvtest
