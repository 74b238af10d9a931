// The shader of edge groups in frames without edge effects: plain lines in the group's colour,
// stipple and width, pushed once around the whole group.
#pragma once

#include "engine/korvanta/ShaderLibrary.h"

class CRenderingOptions;

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}
namespace Qon::korvanta
{
struct EdgeProperty;
}

namespace korvanta::graphics
{

class AttributeFactory;

class EdgeGroupShaderSimple : public Qon::korvanta::EdgeGroupShader
{
public:
    explicit EdgeGroupShaderSimple(AttributeFactory* attr_factory);
    ~EdgeGroupShaderSimple() override = default;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::EdgeGroup* edge_group,
                                       Qon::Sg::qxCommonTraversal* traversal) override;

    bool IsVisible(const Qon::korvanta::EdgeProperty& key, Qon::Sg::qxCommonTraversal* traversal);
    void AddColorAttr(const Qon::korvanta::EdgeProperty& key, Qon::Sg::qxCommonTraversal* traversal,
                      Qon::Attrs::qxNonRefCountedAttrList* list);
    void AddStippleAttrs(const Qon::korvanta::EdgeProperty& key, Qon::Sg::qxCommonTraversal* traversal,
                         Qon::Attrs::qxNonRefCountedAttrList* list);
    // The colour index the group draws with: -1 for the material's own colour.
    static int GetColorIndex(const Qon::korvanta::EdgeProperty& key, CRenderingOptions* options);

private:
    AttributeFactory* attr_factory_;
};

} // namespace korvanta::graphics
