// The nodes that carry the model's structure into the scene graph: the root component, component
// definitions, groups of component instances, the edges and faces of each component grouped by
// drawing properties, image faces and section planes. They point back into the model without
// owning anything there and draw nothing themselves: a render traversal hands each one to the
// shader in its slot of the traversal's ShaderLibrary, which decides whether and how the children
// are visited. Without a library or with an empty slot the node and its subtree produce nothing.
//
// The model pointers and the keys (which hold model pointers) are pointer-sized in memory and never
// written to or taken from a scene file: every node clears them when it is reset, which a node read
// from a file is after its fields were read.
#pragma once

#include <cstdint>

#include "engine/korvanta/VorthexExtLibrary.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

class CComponent;
class CComponentDefinition;

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}
namespace Qon::Sg
{
class qxGeometry;
}

namespace Qon::korvanta
{

class EdgeList;
class FaceList;

// ---- The keys under which the builders group model entities. Pointers are compared as unsigned
// addresses, flags as 0 before 1, field by field in declaration order.

struct EdgeProperty
{
    const void* material = nullptr;
    const void* layer = nullptr;
    bool hidden = false;
    bool highlighted = false;
    bool soft = false;
};

struct FaceProperty
{
    const void* front_material = nullptr;
    const void* back_material = nullptr;
    bool front_projective = false;
    bool back_projective = false;
    const void* layer = nullptr;
    bool hidden = false;
    bool selected = false;
    bool receives_shadows = false;
};

struct ComponentInstanceProperty
{
    const void* material = nullptr;
    const void* layer = nullptr;
    bool hidden = false;
    bool selected = false;
    bool receives_shadows = false;
    bool locked = false;
    bool mirrored = false;
};

// Strict "less than" for ordered maps of the keys.
struct CompareEdgeProperty
{
    bool operator()(const EdgeProperty& a, const EdgeProperty& b) const;
};
struct CompareFaceProperty
{
    bool operator()(const FaceProperty& a, const FaceProperty& b) const;
};
struct CompareComponentInstanceProperty
{
    bool operator()(const ComponentInstanceProperty& a, const ComponentInstanceProperty& b) const;
};

// ---- The nodes

// The members every node class of this file declares: its registration work, which installs its
// traversal function in the common traversal's table.
#define QX_KORVANTA_NODE_REGISTRATION                                                                        \
    static void dazRegisterInitialize();                                                                     \
    static void dazRegisterUser();                                                                           \
    static void userRegister();                                                                              \
    static void userUnregister();

// The model's root component.
class RootComponent : public Sg::qxGroup
{
    QX_DECLARE_KORVANTA_CLASS(RootComponent)
public:
    RootComponent() {}
    void userResetFields(bool atCreation) override;
    QX_KORVANTA_NODE_REGISTRATION
    static inline Core::qxMetaField* k_component = nullptr;
    static inline Core::qxMetaField* k_attrList = nullptr;

    CComponent* _component;
    Attrs::qxNonRefCountedAttrList* _attrList;
};

// One component definition of the model.
class ComponentDefinition : public Sg::qxGroup
{
    QX_DECLARE_KORVANTA_CLASS(ComponentDefinition)
public:
    ComponentDefinition() {}
    void userResetFields(bool atCreation) override;
    QX_KORVANTA_NODE_REGISTRATION
    static inline Core::qxMetaField* k_definition = nullptr;
    static inline Core::qxMetaField* k_componentBounds = nullptr;
    static inline Core::qxMetaField* k_componentAxes = nullptr;
    static inline Core::qxMetaField* k_attrList = nullptr;

    CComponentDefinition* _definition;
    Sg::qxNode* _componentBounds;
    Sg::qxNode* _componentAxes;
    Attrs::qxNonRefCountedAttrList* _attrList;
};

// Component instances that share drawing properties.
class ComponentInstanceGroup : public Sg::qxGroup
{
    QX_DECLARE_KORVANTA_CLASS(ComponentInstanceGroup)
public:
    ComponentInstanceGroup() {}
    void userResetFields(bool atCreation) override;
    QX_KORVANTA_NODE_REGISTRATION
    static inline Core::qxMetaField* k_compInstProperty = nullptr;
    static inline Core::qxMetaField* k_attrList = nullptr;
    static inline Core::qxMetaField* k_overrideAttrList = nullptr;

    ComponentInstanceProperty _compInstProperty;
    Attrs::qxNonRefCountedAttrList* _attrList;
    Attrs::qxNonRefCountedAttrList* _overrideAttrList;
};

// The edges of one component.
class EdgeGraph : public Sg::qxGroup
{
    QX_DECLARE_KORVANTA_CLASS(EdgeGraph)
public:
    EdgeGraph() {}
    void userResetFields(bool atCreation) override;
    QX_KORVANTA_NODE_REGISTRATION
    static inline Core::qxMetaField* k_parentComponent = nullptr;

    CComponent* _parentComponent;
};

// Edges that share drawing properties.
class EdgeGroup : public Sg::qxGroup
{
    QX_DECLARE_KORVANTA_CLASS(EdgeGroup)
public:
    EdgeGroup() {}
    void userResetFields(bool atCreation) override;
    QX_KORVANTA_NODE_REGISTRATION
    static inline Core::qxMetaField* k_edgeProperty = nullptr;
    static inline Core::qxMetaField* k_edgeList = nullptr;
    static inline Core::qxMetaField* k_attrList = nullptr;

    EdgeProperty _edgeProperty;
    EdgeList* _edgeList;
    Attrs::qxNonRefCountedAttrList* _attrList;
};

// The faces of one component.
class FaceGraph : public Sg::qxGroup
{
    QX_DECLARE_KORVANTA_CLASS(FaceGraph)
public:
    FaceGraph() {}
    void userResetFields(bool atCreation) override;
    QX_KORVANTA_NODE_REGISTRATION
    static inline Core::qxMetaField* k_parentComponent = nullptr;
    static inline Core::qxMetaField* k_attrList = nullptr;

    CComponent* _parentComponent;
    Attrs::qxNonRefCountedAttrList* _attrList;
};

// What every triangle of a group's bulk arrays shares when they all lie in one plane or in parallel
// planes of one winding: that unit normal, the largest distance of a triangle's own unit normal from
// it, the range of the planes' offsets along it and the box of the corners, all from the positions
// the arrays hold. Unset for any other group.
struct FacePlanes
{
    bool set = false;
    double normal[3] = {0.0, 0.0, 0.0};
    double deviation = 0.0;
    double offset_low = 0.0;
    double offset_high = 0.0;
    // The smallest triangle's area and the longest edge of any.
    double smallest_area = 0.0;
    double longest_edge = 0.0;
    double low[3] = {0.0, 0.0, 0.0};
    double high[3] = {0.0, 0.0, 0.0};
};

// Faces that share drawing properties, with their geometry in bulk and clustered form.
class FaceGroup : public Sg::qxGroup
{
    QX_DECLARE_KORVANTA_CLASS(FaceGroup)
public:
    FaceGroup() {}
    void userResetFields(bool atCreation) override;
    QX_KORVANTA_NODE_REGISTRATION
    static inline Core::qxMetaField* k_parentComponent = nullptr;
    static inline Core::qxMetaField* k_faceProperty = nullptr;
    static inline Core::qxMetaField* k_faceList = nullptr;
    static inline Core::qxMetaField* k_attrList = nullptr;
    static inline Core::qxMetaField* k_bulkGeometry = nullptr;
    static inline Core::qxMetaField* k_clusteredGeometry = nullptr;
    static inline Core::qxMetaField* k_bulkPlanes = nullptr;
    static inline Core::qxMetaField* k_bulkStandIn = nullptr;

    CComponent* _parentComponent;
    FaceProperty _faceProperty;
    FaceList* _faceList;
    Attrs::qxNonRefCountedAttrList* _attrList;
    // Each side's geometry, or a large group's parts of it under a group.
    Sg::qxNode* _bulkGeometry[2];
    Sg::qxGroup* _clusteredGeometry[2];
    // Made with the bulk arrays.
    FacePlanes _bulkPlanes;
    // Each side's bulk geometry without its arrays: the same nodes and bounds, drawing nothing. A
    // side whose every triangle the culling would drop goes through the frame as this, so that the
    // frame's draws keep their order.
    Sg::qxNode* _bulkStandIn[2];
};

// The face of an image entity; drawn by its own shader slot, not the face group's.
class ImageFace : public FaceGroup
{
    QX_DECLARE_KORVANTA_CLASS(ImageFace)
public:
    ImageFace() {}
    QX_KORVANTA_NODE_REGISTRATION
    static inline Core::qxMetaField* k_faceNormal = nullptr;

    Math::qxVec3f _faceNormal;
};

// A section plane (a, b, c, d).
class ClipPlane : public Sg::qxGroup
{
    QX_DECLARE_KORVANTA_CLASS(ClipPlane)
public:
    ClipPlane() {}
    QX_KORVANTA_NODE_REGISTRATION
    static inline Core::qxMetaField* k_plane = nullptr;
    static inline Core::qxMetaField* k_attrList = nullptr;

    Math::qxVec4f _plane;
    Attrs::qxNonRefCountedAttrList* _attrList;
};

#undef QX_KORVANTA_NODE_REGISTRATION

// The traversal functions of the nodes in the common traversal's table: each hands the node to
// the shader in its slot and answers the shader's result, or continues when there is none.
Sg::QX_TRAVERSAL_RETURN CommonTraverseRootComponent(Sg::qxTraversal* traversal, Core::qxObject* node);
Sg::QX_TRAVERSAL_RETURN CommonTraverseComponentDefinition(Sg::qxTraversal* traversal, Core::qxObject* node);
Sg::QX_TRAVERSAL_RETURN CommonTraverseComponentInstanceGroup(Sg::qxTraversal* traversal,
                                                             Core::qxObject* node);
Sg::QX_TRAVERSAL_RETURN CommonTraverseEdgeGraph(Sg::qxTraversal* traversal, Core::qxObject* node);
Sg::QX_TRAVERSAL_RETURN CommonTraverseEdgeGroup(Sg::qxTraversal* traversal, Core::qxObject* node);
Sg::QX_TRAVERSAL_RETURN CommonTraverseFaceGraph(Sg::qxTraversal* traversal, Core::qxObject* node);
Sg::QX_TRAVERSAL_RETURN CommonTraverseFaceGroup(Sg::qxTraversal* traversal, Core::qxObject* node);
Sg::QX_TRAVERSAL_RETURN CommonTraverseImageFace(Sg::qxTraversal* traversal, Core::qxObject* node);
Sg::QX_TRAVERSAL_RETURN CommonTraverseClipPlane(Sg::qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::korvanta
