// The shader of a component definition's node, drawn once per instance that places it: the fade of
// the component-edit context, the turn of components that face the camera, the selection box, the
// instance axes, and a plain box in place of components too small on screen to be worth drawing.
#pragma once

#include "engine/korvanta/ShaderLibrary.h"

class CComponentDefinition;
class CComponentInstance;

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}

namespace korvanta::graphics
{

class AttributeFactory;

class ComponentDefinitionShader : public Qon::korvanta::ComponentDefinitionShader
{
public:
    explicit ComponentDefinitionShader(AttributeFactory* attr_factory);
    ~ComponentDefinitionShader() override = default;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::ComponentDefinition* comp_defn,
                                       Qon::Sg::qxCommonTraversal* traversal) override;

    void GetAttributes(CComponentDefinition* definition, Qon::Attrs::qxNonRefCountedAttrList* attr_list,
                       Qon::Sg::qxCommonTraversal* traversal);
    // 0 drawn through the edited instance path, 1 the edited definition through another instance,
    // 2 anything else.
    static int GetComponentState(Qon::Sg::qxCommonTraversal* traversal, CComponentDefinition* definition);
    static bool ShouldTraverse(CComponentDefinition* definition, Qon::Sg::qxCommonTraversal* traversal);
    // The instance through which the definition is being drawn.
    static CComponentInstance* GetCurrentInstance(Qon::Sg::qxCommonTraversal* traversal);
    void DrawBounds(Qon::korvanta::ComponentDefinition* comp_defn, int color, int width,
                    Qon::Sg::qxCommonTraversal* traversal);

private:
    // The model-view matrix that turns the component about its z axis until its y axis points away
    // from the viewer, and the instance turned to match.
    void AddFaceCameraMatrix(Qon::Attrs::qxNonRefCountedAttrList* attr_list,
                             Qon::Sg::qxCommonTraversal* traversal);

    AttributeFactory* attr_factory_;
};

} // namespace korvanta::graphics
