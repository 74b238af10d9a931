/*
 * Draws faces through the face shaders on top of the builder fixture: four more shaders go into
 * the library slots, and a white light without ambient is added. A test makes faces with Face or
 * Square, turns them into a node with Build, draws that with Lit and asks ColourAt about single
 * pixels. The shaders are made with the base fixture's factory, so they are made after the base is
 * set up and deleted before it is torn down.
 */
#include "tests/render/faceframe_helpers.h"

#include "model/components/component.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "render/builders/facebuilder.h"
#include "render/shaders/clipplaneshader.h"
#include "render/shaders/facegraphshader.h"
#include "render/shaders/facegroupshader.h"
#include "render/shaders/imagefaceshader.h"

namespace korvanta::graphics
{

void FaceFrameTest::SetUp()
{
    BuilderFrameTest::SetUp();
    // A skip or failed assertion in the base returns here as usual, perhaps before factory_
    // exists.
    if (IsSkipped() || HasFatalFailure())
        return;
    library_.face_graph_shader_ = new FaceGraphShader(factory_.get());
    library_.face_group_shader_ = new FaceGroupShader(factory_.get());
    library_.image_face_shader_ = new ImageFaceShader(factory_.get());
    library_.clip_plane_shader_ = new ClipPlaneShader(factory_.get());
    frame_info_.lod_flags_ = 1023;
    // Along the view, without ambient light: a face turned to the viewer shows its own colour.
    light_ = std::make_unique<ModelLight>(m_pModel);
    light_->ambient_ = Qon::Math::qxVec4f(0, 0, 0, 1);
    light_->scene_ambient_ = Qon::Math::qxVec4f(0, 0, 0, 1);
    light_->diffuse_ = Qon::Math::qxVec4f(1, 1, 1, 1);
}

void FaceFrameTest::TearDown()
{
    // The skip comes before the model and the engine are set up, so there is nothing to undo.
    if (IsSkipped())
        return;
    light_.reset();
    delete library_.clip_plane_shader_;
    library_.clip_plane_shader_ = nullptr;
    delete library_.image_face_shader_;
    library_.image_face_shader_ = nullptr;
    delete library_.face_group_shader_;
    library_.face_group_shader_ = nullptr;
    delete library_.face_graph_shader_;
    library_.face_graph_shader_ = nullptr;
    BuilderFrameTest::TearDown();
}

CFace* FaceFrameTest::Face(const std::vector<P>& corners, CComponent* component,
                           const tavrel::geometry::CPlane& plane)
{
    std::vector<CEdge*> edges;
    // The modulo closes the loop: with four corners, i = 3 joins corner 3 to corner 0.
    for (size_t i = 0; i < corners.size(); ++i)
        edges.push_back(E(corners[i], corners[(i + 1) % corners.size()], component));
    auto* face = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
    (component ? component : m_pModel->GetRootComponent())->AddElement(face);
    return face;
}

CFace* FaceFrameTest::Square(double x0, double y0, double side, double z, CComponent* component)
{
    // The plane is z + d = 0, so d = -z: a square at height 5 gets (0, 0, 1, -5).
    return Face({{x0, y0, z}, {x0 + side, y0, z}, {x0 + side, y0 + side, z}, {x0, y0 + side, z}}, component,
                tavrel::geometry::CPlane(0, 0, 1, -z));
}

Qon::qxSmartPointer<Qon::Sg::qxGroup> FaceFrameTest::Build(const std::vector<CFace*>& faces,
                                                           CComponent* component)
{
    FaceBuilder builder(&build_context_, component ? component : m_pModel->GetRootComponent());
    for (CFace* face : faces)
        builder.AddFace(face);
    return builder.Build();
}

std::vector<unsigned char> FaceFrameTest::Lit(Qon::Sg::qxNode* graph)
{
    // Traverse makes the surface current and clears it, so the light goes on after it and before
    // Draw issues the geometry.
    Traverse(graph);
    light_->Apply(surface_->GetVisualContext());
    return Draw();
}

bool FaceFrameTest::ColourAt(const std::vector<unsigned char>& image, const P& point,
                             tavrel::utils::CColor colour)
{
    const Qon::Math::qxVec3f at =
        Project(Qon::Math::qxVec3f((float)point.X(), (float)point.Y(), (float)point.Z()));
    return ColourNear(image, at.x, at.y, colour, 0);
}

} // namespace korvanta::graphics
