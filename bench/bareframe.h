// The snapshot benchmark's baseline frame: the loaded model's faces converted to triangles as the
// program converts them, drawn by bare OpenGL on an off-screen context of the picture's size, read back
// and encoded as PNG. Shared by the benchmark's warm in-process baseline and its fresh-process baseline
// program, so that both do the same work.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/gridmodelfile.h"
#include "model/components/component.h"
#include "model/draw/iglcontext.h"
#include "model/root/korvantamodel.h"
#include "model/topology/face.h"
#include "platform/images/bitmapimagerep.h"
#include "render/builders/facebuilder.h"

namespace kvbench
{

// The triangles of the model's top-level faces, x y z each, from the program's own face tessellation.
inline void ModelTriangles(CKorvantaModel& model, std::vector<float>& positions)
{
    positions.clear();
    korvanta::graphics::FaceVertexList corners;
    for (CDrawingElement* pElement : model.GetRootComponent()->GetElements())
    {
        auto* pFace = dynamic_cast<CFace*>(pElement);
        if (pFace == nullptr)
            continue;
        corners.clear();
        korvanta::graphics::FaceBuilder::TessellateFace(pFace, &corners);
        for (const korvanta::graphics::FaceVertex& corner : corners)
            positions.insert(positions.end(), corner.position, corner.position + 3);
    }
}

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
