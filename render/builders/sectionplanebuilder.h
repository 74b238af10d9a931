// The on-screen symbol of a component's section planes: a translucent rectangle in the plane over the
// component's extent, its outline broken around the middle of each side, a stub with an arrowhead at
// each corner, in colours that tell selection and whether the plane cuts.
#pragma once

#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/sg/qxAttrSet.h"
#include "render/builders/nodebuilder.h"

class CSectionPlane;
struct RenderingOptionsChange;

namespace Qon::Attrs
{
class qxGeometryAttr;
}
namespace Qon::Math
{
class qxAABox;
}

namespace korvanta::graphics
{

// Collects section planes through Add and turns them into one node with Build. ComponentGraph
// makes one builder per component it builds, asks ShouldBuild before adding a plane, and calls
// Build once the component's elements have been gone through.
class SectionPlaneBuilder : public NodeBuilder
{
public:
    explicit SectionPlaneBuilder(const BuildContext* build_context);
    ~SectionPlaneBuilder() override;

    static bool ShouldBuild(const CSectionPlane* section_plane, const CRenderingOptions* render_options);
    // ComponentGraph answers a relevant change with a rebuild of the whole graph.
    static bool IsRelevantChange(const RenderingOptionsChange* notification);
    static bool IsActiveWithCuts(const CSectionPlane* section_plane, const CRenderingOptions* render_options);

    void Add(const CSectionPlane* section_plane);
    // ComponentGraph reads this first and skips Build when it is 0, so that no empty node is hung
    // into the graph.
    int NumSectionPlanes() const { return (int)planes.size(); }
    // ComponentGraph hangs the result beside the component's clip node, not below it, so a section
    // plane does not clip its own symbol.
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> Build();
    // Null (reported) for a null plane.
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildSectionPlane(const CSectionPlane* section_plane);

    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> BuildOutline(float x0, float y0, float x1, float y1);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> BuildCornerMarkers(float x0, float y0, float x1, float y1, float h,
                                                             float s, bool active);
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> BuildCornerStubs(float x0, float y0, float x1,
                                                                        float y1, float h);
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> BuildCornerArrows(float x0, float y0, float x1,
                                                                         float y1, float h, float s);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildFill(float x0, float y0, float x1, float y1);
    static void AddBrokenEdge(unsigned int first, float ax, float ay, float bx, float by,
                              Qon::Attrs::qxGeometryAttr* geometry, Qon::Math::qxAABox* bound);
    static void AddCornerStub(unsigned int first, float x, float y, float h,
                              Qon::Attrs::qxGeometryAttr* geometry, Qon::Math::qxAABox* bound);
    static void AddArrow(unsigned int first, float x, float y, float z, float s,
                         Qon::Attrs::qxGeometryAttr* geometry, Qon::Math::qxAABox* bound);

    // Raw pointers that keep no plane alive: the planes must outlive the builder's use of them.
    std::vector<const CSectionPlane*> planes;

private:
    // Null when the builder has no build context, and also when the context holds no render
    // context, so one check by the caller covers both cases.
    RenderContext* render_context() const
    {
        return build_context_ ? build_context_->render_context_ : nullptr;
    }
    // Null under the same two conditions; the pointer is read from the context at each call, not
    // kept here.
    CRenderingOptions* render_options() const
    {
        return build_context_ ? build_context_->rendering_options_ : nullptr;
    }
};

} // namespace korvanta::graphics
