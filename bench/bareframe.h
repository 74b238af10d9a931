// The snapshot benchmark's baseline frame: the grid's triangles drawn by bare OpenGL on an off-screen
// context of the picture's size, read back and encoded as PNG. Shared by the benchmark's warm
// in-process baseline and its fresh-process baseline program, so that both do the same work.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/gridmodelfile.h"
#include "model/draw/iglcontext.h"
#include "platform/images/bitmapimagerep.h"

namespace kvbench
{

inline std::vector<uint8_t> BareFrameAsPng(IGLContext& context, const std::vector<float>& positions,
                                           int width, int height)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    context.MakeCurrent();
    glViewport(0, 0, width, height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kModelColumns, 0, kModelRows * 1.2, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glColor3f(0.8f, 0.8f, 0.8f);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)), positions.data(),
                 GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(positions.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());

    std::unique_ptr<platform::BitmapImageRep> bitmap = platform::BitmapImageRep::create(
        width, height, 8, 3, false, false, platform::BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        std::copy_n(rgb.data() + static_cast<size_t>(height - 1 - y) * width * 3, width * 3,
                    bitmap->bitmapData() + static_cast<size_t>(y) * bitmap->bytesPerRow());
    return bitmap->representationUsingType(platform::BitmapImageRep::FileType::PNG, {});
}

} // namespace kvbench
