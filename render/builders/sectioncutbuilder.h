// The lines where a component's active section plane cuts its faces, also inside the instances it
// holds, as one engine node in the plane's component coordinates: an attribute set with the cut
// colour and width over one geometry of line segments. The lines are found by clipping each face
// that crosses a plane in force against all of them (moved by the length tolerance) and keeping the
// clipped edges that lie on the builder's own plane.
#pragma once

#include "engine/core/qxSmartPointer.h"
#include "engine/sg/qxAttrSet.h"
#include "model/draw/activesectionplanestack.h"
#include "render/builders/nodebuilder.h"

class CComponentInstance;
class CFace;
class CSectionPlane;
struct RenderingOptionsChange;

namespace tavrel::geometry
{
class CBoundingBox3d;
class CPlane;
class CTransformation;
} // namespace tavrel::geometry
namespace Qon::Math
{
class qxMatrix44fList;
class qxVec3fList;
} // namespace Qon::Math

namespace korvanta::graphics
{

// Moves the plane along its normal by the length tolerance; a null plane is reported.
void OffsetByTolerance(tavrel::geometry::CPlane* plane);

class SectionCutBuilder : public NodeBuilder
{
public:
    explicit SectionCutBuilder(const BuildContext* build_context);
    ~SectionCutBuilder() override;

    // Null when the plane cuts nothing.
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> Build(const CSectionPlane* section_plane);

    static bool IsSectionCutVisible(const CSectionPlane* section_plane,
                                    const CRenderingOptions* render_options);
    static bool IsRelevantChange(const RenderingOptionsChange* notification);

    void ProcessComponent(CComponent* component);
    void ProcessInstance(CComponentInstance* instance);
    void PushTransform(const tavrel::geometry::CTransformation& transform);
    void PopTransform();
    bool IsComponentCut(CComponent* component);
    bool IsFaceCut(CFace* face);
    bool IsBoxCut(const tavrel::geometry::CBoundingBox3d& box) const;

private:
    CRenderingOptions* render_options() const;

    CActiveSectionPlaneStack section_plane_stack_;
    Qon::qxSmartPointer<Qon::Math::qxMatrix44fList> transform_stack_;
    Qon::qxSmartPointer<Qon::Math::qxVec3fList> vertices_;
};

} // namespace korvanta::graphics
