// Whether the frame just drawn on the current context shows anything: more than one colour in its
// viewport, read back. The frame benchmarks check it once before timing, so that a road that draws
// nothing fails instead of reporting a fast time.
#pragma once

// Defined as the other frame benchmarks define it, so that whichever header comes first declares the
// buffer functions for all.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kvbench
{

inline bool FrameShowsSomething()
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return false;
    std::vector<uint32_t> pixels(static_cast<size_t>(viewport[2]) * static_cast<size_t>(viewport[3]));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    return std::any_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p != pixels.front(); });
}

} // namespace kvbench
