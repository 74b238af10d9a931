// What every node builder shares: the build context the component graph hands it, the visibility,
// display-material, display-list and element-key rules, and the base of the construction-geometry
// builders.
#pragma once

#include <cstdint>

class CComponent;
class CDrawingElement;
class CEntity;
class CMaterial;
class CRenderingOptions;
struct RenderingOptionsChange;

namespace Qon::korvanta
{
struct ComponentInstanceProperty;
struct EdgeProperty;
} // namespace Qon::korvanta

namespace korvanta::graphics
{

class RenderContext;

class BuildContext
{
public:
    BuildContext() = default;
    virtual ~BuildContext() = default;

    CRenderingOptions* rendering_options_ = nullptr;
    RenderContext* render_context_ = nullptr;
};

// The order of the builders' keys: null first, then by entity id without its sign, the address
// deciding only between entities that share an id. Groups so draw in the same order in every run.
// Answers -1, 0 or 1.
int CompareEntityOrder(const CEntity* a, const CEntity* b);

// Material, layer (null on the default layer), hidden and selected of an instance's key; nothing is
// written for a null argument.
void GetElementProperty(CDrawingElement* element, Qon::korvanta::ComponentInstanceProperty* element_property);

class NodeBuilder
{
public:
    explicit NodeBuilder(const BuildContext* build_context) : build_context_(build_context) {}
    virtual ~NodeBuilder() = default;
    NodeBuilder(const NodeBuilder&) = delete;
    NodeBuilder& operator=(const NodeBuilder&) = delete;

    static bool IsElementVisible(CDrawingElement* element, CRenderingOptions* options);
    static CMaterial* GetDisplayMaterial(CDrawingElement* element, CRenderingOptions* options);
    // Display lists only for components other than the one being edited, and only when the
    // engine's ini file asks for them.
    static bool UseDisplayList(CComponent* parent_component);
    // Material, layer, hidden and highlighted of the key; nothing is written for a null argument.
    static void GetElementProperty(CDrawingElement* element, Qon::korvanta::EdgeProperty* element_property);

protected:
    const BuildContext* build_context_;
};

class ConstructionGeometryBuilder : public NodeBuilder
{
public:
    explicit ConstructionGeometryBuilder(const BuildContext* build_context) : NodeBuilder(build_context) {}
    ~ConstructionGeometryBuilder() override = default;

    static bool IsVisible(CDrawingElement* element, CRenderingOptions* options);
    // Whether the change asks for the construction geometry to be rebuilt.
    static bool IsRelevantNotification(const RenderingOptionsChange* notification);
};

} // namespace korvanta::graphics
