// The shader of a group of component instances that share one key: the key's material, layer,
// hidden stipples, shadow stencil and mirrored winding around all of them, and the highlight colour
// of a selected group as an override that wins over every colour inside.
#pragma once

#include "engine/korvanta/ShaderLibrary.h"

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}
namespace Qon::korvanta
{
struct ComponentInstanceProperty;
}

namespace korvanta::graphics
{

class AttributeFactory;

class ComponentInstanceGroupShader : public Qon::korvanta::ComponentInstanceGroupShader
{
public:
    explicit ComponentInstanceGroupShader(AttributeFactory* attr_factory);
    ~ComponentInstanceGroupShader() override = default;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::ComponentInstanceGroup* comp_inst_group,
                                       Qon::Sg::qxCommonTraversal* traversal) override;

    void GetAttributes(const Qon::korvanta::ComponentInstanceProperty& key,
                       Qon::Sg::qxCommonTraversal* traversal, Qon::Attrs::qxNonRefCountedAttrList* attr_list,
                       Qon::Attrs::qxNonRefCountedAttrList* override_attr_list);

private:
    AttributeFactory* attr_factory_;
};

} // namespace korvanta::graphics
