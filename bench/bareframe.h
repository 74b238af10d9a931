// The snapshot benchmark's baseline frame: what the picture draws of the loaded model, converted from
// it as the program converts it - its faces' triangles from the program's own face tessellation, every
// edge as a 1-pixel line and the profiles (the edges of a single face) again at the model's profile
// width - drawn by bare OpenGL as the other frame benchmarks' baselines draw faces and edges, seen
// through the model's own camera as the picture is, on an off-screen context of the picture's size,
// read back and encoded as PNG. Shared by the benchmark's
// warm in-process baseline and its fresh-process baseline program, so that both do the same work.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/barefacesandedges.h"
#include "bench/gridmodelfile.h"
#include "model/components/component.h"
#include "model/draw/iglcontext.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "platform/images/bitmapimagerep.h"
#include "render/builders/facebuilder.h"

namespace kvbench
{

// The triangles of the model's top-level faces, x y z each, from the program's own face tessellation;
// with normals, each corner's normal beside them.
inline void ModelTriangles(CKorvantaModel& model, std::vector<float>& positions,
                           std::vector<float>* normals = nullptr)
{
    positions.clear();
    if (normals != nullptr)
        normals->clear();
    korvanta::graphics::FaceVertexList corners;
    for (CDrawingElement* pElement : model.GetRootComponent()->GetElements())
    {
        auto* pFace = dynamic_cast<CFace*>(pElement);
        if (pFace == nullptr)
            continue;
        corners.clear();
        korvanta::graphics::FaceBuilder::TessellateFace(pFace, &corners);
        for (const korvanta::graphics::FaceVertex& corner : corners)
        {
            positions.insert(positions.end(), corner.position, corner.position + 3);
            if (normals != nullptr)
                normals->insert(normals->end(), corner.normal, corner.normal + 3);
        }
    }
}

// The segments of the model's top-level edges, two ends of x y z each, and those of its profiles again.
inline void ModelEdgeSegments(CKorvantaModel& model, std::vector<float>& edges, std::vector<float>& profiles)
{
    edges.clear();
    profiles.clear();
    for (CDrawingElement* pElement : model.GetRootComponent()->GetElements())
    {
        auto* pEdge = dynamic_cast<CEdge*>(pElement);
        if (pEdge == nullptr)
            continue;
        const tavrel::geometry::CPoint3d& start = pEdge->GetStart()->GetPosition();
        const tavrel::geometry::CPoint3d& end = pEdge->GetEnd()->GetPosition();
        const float ends[6] = {static_cast<float>(start.m_x), static_cast<float>(start.m_y),
                               static_cast<float>(start.m_z), static_cast<float>(end.m_x),
                               static_cast<float>(end.m_y),   static_cast<float>(end.m_z)};
        edges.insert(edges.end(), ends, ends + 6);
        if (pEdge->CountEdgeUses() == 1)
            profiles.insert(profiles.end(), ends, ends + 6);
    }
}

// What the frame draws of a model.
struct BareModelFrame
{
    std::vector<float> triangles;
    std::vector<float> edges;
    std::vector<float> profiles;
    float profileWidth = 1.0f;
    // The model's view, from which the picture is taken.
    CCamera camera;
};

inline void ConvertModel(CKorvantaModel& model, BareModelFrame& frame)
{
    ModelTriangles(model, frame.triangles);
    ModelEdgeSegments(model, frame.edges, frame.profiles);
    frame.profileWidth = static_cast<float>(model.GetRenderingOptions()->GetSilhouetteWidth());
    frame.camera = model.GetCamera();
}

// Whether the conversion gave what the generated grid holds: two triangles a face, every edge once and
// the border's edges as the profiles.
inline bool IsTheGrid(const BareModelFrame& frame)
{
    return frame.triangles.size() == static_cast<size_t>(kModelColumns) * kModelRows * 18 &&
           frame.edges.size() == kModelEdges * 6 && frame.profiles.size() == kModelProfiles * 6;
}

// The camera's projection over a frame of this size and its look from the eye at the target, so that
// the model covers as many pixels as in the program's picture.
inline void LoadCameraMatrices(const CCamera& camera, int width, int height)
{
    const double aspect = static_cast<double>(width) / height;
    const double eye[3] = {camera.GetEye().m_x, camera.GetEye().m_y, camera.GetEye().m_z};
    const double target[3] = {camera.GetTarget().m_x, camera.GetTarget().m_y, camera.GetTarget().m_z};
    const double up[3] = {camera.GetUp().X(), camera.GetUp().Y(), camera.GetUp().Z()};
    double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double distance = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f)
        c /= distance;
    double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    const double sLength = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& c : s)
        c /= sLength;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const double zNear = distance / 100.0;
    const double zFar = distance * 100.0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (camera.GetPerspective())
    {
        const double top = zNear * std::tan(camera.GetVerticalFOV(aspect) * M_PI / 360.0);
        glFrustum(-top * aspect, top * aspect, -top, top, zNear, zFar);
    }
    else
    {
        const double half = camera.GetHeight() / 2.0;
        glOrtho(-half * aspect, half * aspect, -half, half, -zFar, zFar);
    }
    glMatrixMode(GL_MODELVIEW);
    const double look[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    glLoadMatrixd(look);
    glTranslated(-eye[0], -eye[1], -eye[2]);
}

inline std::vector<uint8_t> BareFrameAsPng(IGLContext& context, const BareModelFrame& frame, int width,
                                           int height)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    context.MakeCurrent();
    glViewport(0, 0, width, height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    LoadCameraMatrices(frame.camera, width, height);
    BareBuffers buffers;
    buffers.Make(frame.triangles, frame.edges, frame.profiles, frame.profileWidth);
    DrawBareFacesAndEdges(buffers);
    buffers.Delete();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());

    std::unique_ptr<platform::BitmapImageRep> bitmap = platform::BitmapImageRep::create(
        width, height, 8, 3, false, false, platform::BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        std::copy_n(rgb.data() + static_cast<size_t>(height - 1 - y) * width * 3, width * 3,
                    bitmap->bitmapData() + static_cast<size_t>(y) * bitmap->bytesPerRow());
    // Encoded as the program's snapshot encodes: soon rather than small.
    platform::BitmapImageRep::Properties properties;
    properties.fastest = true;
    return bitmap->representationUsingType(platform::BitmapImageRep::FileType::PNG, properties);
}

} // namespace kvbench
