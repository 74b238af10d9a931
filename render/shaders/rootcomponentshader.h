// The shader of the model root's node: the attributes every element of the model inherits unless a
// component below says otherwise (the default layer and its colour, the line width, the shadow
// stencil) and, while a component is being edited, the inactive fade of everything outside it.
#pragma once

#include "engine/korvanta/ShaderLibrary.h"

class CComponent;

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}

namespace korvanta::graphics
{

class AttributeFactory;

class RootComponentShader : public Qon::korvanta::RootComponentShader
{
public:
    explicit RootComponentShader(AttributeFactory* attr_factory);
    ~RootComponentShader() override = default;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::RootComponent* root_comp,
                                       Qon::Sg::qxCommonTraversal* traversal) override;

    void GetAttributes(CComponent* component, Qon::Sg::qxCommonTraversal* traversal,
                       Qon::Attrs::qxNonRefCountedAttrList* attr_list);

private:
    AttributeFactory* attr_factory_;
};

} // namespace korvanta::graphics
