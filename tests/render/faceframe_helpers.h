// Frames of faces through the face shaders: the pipeline frame fixture with the face-graph,
// face-group, image-face and clip-plane shaders in their slots, a light that shows every face
// turned to the viewer in its plain colour, and faces made by corner lists.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/sg/qxNode.h"
#include "geometry/plane.h"
#include "render/modellight.h"
#include "tests/render/pipeline_helpers.h"

class CFace;

namespace korvanta::graphics
{

class FaceFrameTest : public BuilderFrameTest
{
protected:
    using P = tavrel::geometry::CPoint3d;

    void SetUp() override;
    void TearDown() override;

    // A face through the corners in the component (the root by default), facing +z unless told.
    CFace* Face(const std::vector<P>& corners, CComponent* component = nullptr,
                const tavrel::geometry::CPlane& plane = tavrel::geometry::CPlane(0, 0, 1, 0));
    // The square [x0, x0 + side] x [y0, y0 + side] at height z, facing +z.
    CFace* Square(double x0, double y0, double side, double z = 0, CComponent* component = nullptr);
    // The face node the builder makes of the faces.
    Qon::qxSmartPointer<Qon::Sg::qxGroup> Build(const std::vector<CFace*>& faces,
                                                CComponent* component = nullptr);
    // Draws the graph lit and reads the frame back.
    std::vector<unsigned char> Lit(Qon::Sg::qxNode* graph);
    // Whether the window pixel over the model point has the colour (within 3 per channel).
    bool ColourAt(const std::vector<unsigned char>& image, const P& point, tavrel::utils::CColor colour);

    std::unique_ptr<ModelLight> light_;
};

} // namespace korvanta::graphics
