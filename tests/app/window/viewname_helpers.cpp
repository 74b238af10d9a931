/*
 * Draws a view's frame, reads it back as RGBA and measures the dark pixels in its top left corner,
 * from which IsText tells letters from a solid block.
 */
#include "tests/app/window/viewname_helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/modelview/korvantaglview.h"

ViewNameInk LookAtViewName(KorvantaGLView* pView)
{
    ViewNameInk ink;
    if (pView == nullptr)
        return ink;
    const double scale = pView->backingScaleFactor();
    const int width = static_cast<int>(std::lround(pView->bounds().width * scale));
    const int height = static_cast<int>(std::lround(pView->bounds().height * scale));
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    pView->setKeepsPresentedFrame(true);
    if (!pView->displayGL() ||
        !pView->readPixels({0.0, 0.0, double(width), double(height)}, rgba.data(), true))
        return ink;
    // Rows come bottom first.
    const int right = std::min(width, static_cast<int>(80 * scale));
    const int rows = std::min(height, static_cast<int>(24 * scale));
    // Each bound starts at the far end of its range, so the first dark pixel sets all four.
    int left = right, top = rows, last = -1, bottom = -1;
    ink.dark = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < right; ++x)
        {
            // With a height of 600, y = 0 reads stored row 599, the topmost.
            const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
            if (rgba[i] >= 96 || rgba[i + 1] >= 96 || rgba[i + 2] >= 96)
                continue;
            ++ink.dark;
            left = std::min(left, x);
            last = std::max(last, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ink.boxed = ink.dark > 0 ? (last - left + 1) * (bottom - top + 1) : 0;
    return ink;
}

bool IsText(const ViewNameInk& ink)
{
    // For a box of 300 pixels, 100 dark ones pass and 150 do not; the -1 of an unread view fails
    // the first test.
    return ink.dark > 20 && ink.dark * 2 < ink.boxed;
}
