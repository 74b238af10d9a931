// What the model shaders ask of a traversal: whether a component or an edge group is drawn this
// frame, and the component state and winding order that enclosing shaders pushed.
#pragma once

#include "engine/korvanta/ExtensionAttrs.h"

class CComponent;
class CRenderingOptions;

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}
namespace Qon::Sg
{
class qxAttrStackManager;
class qxCommonTraversal;
} // namespace Qon::Sg
namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}
namespace Qon::korvanta
{
struct EdgeProperty;
class MaterialAttr;
} // namespace Qon::korvanta

namespace korvanta::graphics
{

class AttributeFactory;

// The frame's rendering options; a missing traversal, frame information or options is reported.
CRenderingOptions* GetFrameRenderOptions(Qon::Sg::qxCommonTraversal* traversal);
bool IsEdgeVisible(Qon::Sg::qxCommonTraversal* traversal, const Qon::korvanta::EdgeProperty& key);
// A group key with this layer and hidden flag: hidden only drawn while "DrawHidden" is on, and never
// on a hidden layer; a key on the default layer (null) takes the layer the enclosing instances
// pushed.
bool IsKeyVisible(const void* layer, bool hidden, Qon::Sg::qxCommonTraversal* traversal);
// The shared visibility test of component-instance and face keys.
template <class Key> bool IsVisible(const Key& key, Qon::Sg::qxCommonTraversal* traversal)
{
    return IsKeyVisible(key.layer, key.hidden, traversal);
}
// The material whose colour draws a material-coloured edge group: its own (or its layer's, while
// colouring by layer), else the one the enclosing instance pushed; null when there is none.
Qon::korvanta::MaterialAttr* GetEdgeMaterialAttr(const Qon::korvanta::EdgeProperty& key,
                                                 Qon::Sg::qxCommonTraversal* traversal,
                                                 AttributeFactory* attr_factory);
// With none of the mask's bits in the frame's level-of-detail flags, only the component being
// edited is drawn.
bool ShouldDrawComponent(CComponent* parent_component, unsigned int lod_mask,
                         Qon::Sg::qxCommonTraversal* traversal);
Qon::korvanta::GeometryState GetComponentState(Qon::Sg::qxCommonTraversal* traversal);
int GetFrontFaceWinding(Qon::Sg::qxCommonTraversal* traversal);
// The shading frame of the model shaders: a node's scratch list pushed in list order around its
// children, then popped and emptied.
void PushAttributes(Qon::Sg::qxAttrStackManager* stack_mgr, Qon::Attrs::qxNonRefCountedAttrList* attr_list);
void PopAttributes(Qon::Sg::qxAttrStackManager* stack_mgr, Qon::Attrs::qxNonRefCountedAttrList* attr_list);
// The shading frame around a draw: PushAttrList pushes the list's attributes from `first` on and
// answers the list's length; PopAttrList pops them in the same order and shortens the list back
// to `first`.
int PushAttrList(Qon::Sg::qxAttrStackManager* stack_mgr, Qon::Attrs::qxNonRefCountedAttrList* list,
                 int first);
void PopAttrList(Qon::Sg::qxAttrStackManager* stack_mgr, Qon::Attrs::qxNonRefCountedAttrList* list, int first,
                 int count);

} // namespace korvanta::graphics
