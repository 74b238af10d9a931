// What a window's content shows, the same question under both backends: through the Qt peer's own
// painting when the window has one, else drawn headless from the views into a cairo image.
#pragma once

#include <cstdint>

#include "platform/qt/qtreadback.h"

namespace platform
{
class Window;
}

// Rows from the top, one point a pixel.
platform::qt::ShownImage ShownPixels(const platform::Window& window);

// Whether the pixel is plainly darker than the grounds panels draw, the selection's blue included (ink of
// text or lines).
bool IsInk(uint32_t pixel);
// Whether the pixel is mostly the colour (0xRRGGBB) within the tolerance per channel, alpha opaque.
bool IsColour(uint32_t pixel, uint32_t rgb, int tolerance = 40);
// The count of ink pixels in the rectangle (from the top left).
int InkIn(const platform::qt::ShownImage& image, int x, int y, int width, int height);
