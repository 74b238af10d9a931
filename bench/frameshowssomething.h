// Whether the frame just drawn on the current context shows anything: a pixel of its viewport, read
// back, that is not the colour it was cleared to (a model filling the frame in one lit colour shows
// too). The frame benchmarks check it once before timing, so that a road that draws nothing fails
// instead of reporting a fast time. Those that draw a model's edges check also that they show.
#pragma once

// Defined as the other frame benchmarks define it, so that whichever header comes first declares the
// buffer functions for all.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kvbench
{

// The viewport's pixels, RGBA; none where it has no size.
inline std::vector<uint8_t> ViewportPixels()
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(viewport[2]) * static_cast<size_t>(viewport[3]) * 4);
    // From the buffer the frame was drawn into, whatever buffer the context reads from by default (a
    // double-buffered pbuffer may read its front buffer, which a frame not yet shown never reached).
    GLint drawBuffer = GL_BACK, readBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(static_cast<GLenum>(drawBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glReadBuffer(static_cast<GLenum>(readBuffer));
    return pixels;
}

// The colour the frame was cleared to, as bytes.
inline void ClearColour(int background[3])
{
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (int k = 0; k < 3; ++k)
        background[k] = static_cast<int>(std::lround(std::clamp(clear[k], 0.0f, 1.0f) * 255.0f));
}

inline bool FrameShowsSomething()
{
    int background[3];
    ClearColour(background);
    const std::vector<uint8_t> pixels = ViewportPixels();
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        for (int k = 0; k < 3; ++k)
        {
            // A step of rounding either way is still the clear colour.
            if (std::abs(pixels[i + k] - background[k]) > 1)
                return true;
        }
    }
    return false;
}

// Whether the frame just drawn shows an edge: a pixel of its viewport in the edges' black, on a frame
// cleared to a light colour (on a dark one the background would pass for an edge).
inline bool FrameShowsEdges()
{
    constexpr int kDark = 32;
    int background[3];
    ClearColour(background);
    if (background[0] < kDark && background[1] < kDark && background[2] < kDark)
        return false;
    const std::vector<uint8_t> pixels = ViewportPixels();
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        if (pixels[i] < kDark && pixels[i + 1] < kDark && pixels[i + 2] < kDark)
            return true;
    }
    return false;
}

} // namespace kvbench
