// The shader of edge groups in frames with edge effects (profiles, extensions, depth cue, jitter,
// end strokes, colours by axis): the effects turn the group's edges into segments sorted by style,
// and each style is drawn as one line geometry under its colour, stipple and width.
#pragma once

#include "engine/core/qxSmartPointer.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "render/edgeeffects.h"

namespace Qon::Attrs
{
class qxAttrList;
}
namespace Qon::korvanta
{
class GeometryShader;
struct EdgeProperty;
} // namespace Qon::korvanta

namespace korvanta::graphics
{

class AttributeFactory;

class EdgeGroupShaderFancy : public Qon::korvanta::EdgeGroupShader
{
public:
    explicit EdgeGroupShaderFancy(AttributeFactory* attr_factory);
    ~EdgeGroupShaderFancy() override;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::EdgeGroup* edge_group,
                                       Qon::Sg::qxCommonTraversal* traversal) override;

    bool ShouldDraw(const Qon::korvanta::EdgeProperty& key, Qon::Sg::qxCommonTraversal* traversal);
    bool FillBuckets(Qon::korvanta::EdgeGroup* edge_group, Qon::Sg::qxCommonTraversal* traversal,
                     EdgeBuckets* buckets);
    void DrawBuckets(const EdgeBuckets& buckets, Qon::korvanta::EdgeGroup* edge_group,
                     Qon::Sg::qxCommonTraversal* traversal);

    // Every line geometry this shader made; they live as long as the shader, so the frame's
    // gathered draws can use them until the next frame replaces the shader.
    Qon::Attrs::qxAttrList* geometry_attrs() const { return geometry_attrs_.get(); }

private:
    AttributeFactory* attr_factory_;
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> geometry_shader_;
    Qon::qxSmartPointer<Qon::Attrs::qxAttrList> geometry_attrs_;
};

} // namespace korvanta::graphics
