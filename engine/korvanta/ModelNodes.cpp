/*
 * Defines the scene-graph nodes that stand for parts of the model, and the ordering of the
 * property keys that some of them carry. The nodes hold data and leave drawing to shaders:
 * registration installs a CommonTraverse function for each class, which finds the ShaderLibrary of
 * the traversal and passes the node to the shader in the matching slot. Each dazRegisterInitialize
 * declares the fields by table index. Pointers into the model and keys are kept out of scene
 * files, and the userResetFields methods clear them after the parent class has been reset.
 */
#include "engine/korvanta/ModelNodes.h"

#include <initializer_list>

#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxMetaObject.h"
#include "engine/korvanta/KorvantaFields.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"

namespace Qon::korvanta
{

using namespace Qon::Core;
using Attrs::qxNonRefCountedAttrList;
using Sg::QX_TRAVERSAL_CONTINUE;
using Sg::QX_TRAVERSAL_RETURN;

// ---- Keys

namespace
{
// -1, 0 or 1 as a is below, equal to or above b, compared as unsigned values.
int order(const void* a, const void* b)
{
    // The built-in < on pointers to unrelated objects has no specified result, so the addresses
    // are compared as integers. The order is consistent within a run but follows from where
    // objects were allocated, so it can differ between runs.
    uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
int order(bool a, bool b)
{
    // Gives 1 for (true, false) and -1 for (false, true). Object pointers pick the overload above,
    // because conversion to const void* ranks before conversion to bool; without that overload
    // they would compare only as null or not null.
    return (int)a - (int)b;
}
// The first field that differs decides.
template <class... Orders> bool firstDifferenceIsBelow(Orders... orders)
{
    // The results are all computed before the call, and the first one that is not 0 settles the
    // answer: {0, 0, -1, 1, 0} gives true, {0, 1, -1, 0, 0} gives false. Equal keys reach the end
    // and give false, as a strict ordering requires; true there would break sorted containers.
    for (int o : {orders...})
        if (o != 0)
            return o < 0;
    return false;
}
} // namespace

bool CompareEdgeProperty::operator()(const EdgeProperty& a, const EdgeProperty& b) const
{
    // Two keys that differ only in a field missing from this list count as the same key, so a new
    // property that should separate edges has to be added here. The same holds for the two
    // comparisons below.
    return firstDifferenceIsBelow(order(a.material, b.material), order(a.layer, b.layer),
                                  order(a.hidden, b.hidden), order(a.highlighted, b.highlighted),
                                  order(a.soft, b.soft));
}

bool CompareFaceProperty::operator()(const FaceProperty& a, const FaceProperty& b) const
{
    // The materials come first, so in sorted order faces that share a front material lie next to
    // each other, and among those the ones that share a back material.
    return firstDifferenceIsBelow(
        order(a.front_material, b.front_material), order(a.back_material, b.back_material),
        order(a.front_projective, b.front_projective), order(a.back_projective, b.back_projective),
        order(a.layer, b.layer), order(a.hidden, b.hidden), order(a.selected, b.selected),
        order(a.receives_shadows, b.receives_shadows));
}

bool CompareComponentInstanceProperty::operator()(const ComponentInstanceProperty& a,
                                                  const ComponentInstanceProperty& b) const
{
    // Material and layer weigh more than the flags: with equal materials, an instance whose layer
    // has the lower address comes first, whatever its flags say.
    return firstDifferenceIsBelow(order(a.material, b.material), order(a.layer, b.layer),
                                  order(a.hidden, b.hidden), order(a.selected, b.selected),
                                  order(a.receives_shadows, b.receives_shadows), order(a.locked, b.locked),
                                  order(a.mirrored, b.mirrored));
}

// ---- Traversal functions

namespace
{
// The common body of the traversal functions. The slot is a pointer to a member of ShaderLibrary,
// from which the type of the shader is deduced, so a caller names only the node class.
template <class Node, class Shader>
QX_TRAVERSAL_RETURN shadeInSlot(Shader* ShaderLibrary::*slot, Sg::qxTraversal* traversal, qxObject* node)
{
    ShaderLibrary* library = ShaderLibrary::GetShaderLibrary(traversal);
    Shader* shader = library ? library->*slot : nullptr;
    auto* common = Sg::qxCommonTraversal::dynamicCast(traversal);
    // A traversal without a library, an empty slot or a traversal of another kind is no error: the
    // node is passed over and the traversal goes on.
    if (!shader || !common)
        return QX_TRAVERSAL_CONTINUE;
    // The cast is not checked. It relies on each function being installed in the meta object of
    // the very class it names.
    return shader->Shade(static_cast<Node*>(node), common);
}

void declareAttrList(qxMetaField* field)
{
    // With true, the list is made together with its node, unlike the face and edge lists, which
    // are declared with false.
    declareReference(field, qxNonRefCountedAttrList::getClassTypeSafe(), true);
}
} // namespace

// The name is pasted from Class, and QX_KORVANTA_NODE pastes the same name when it installs the
// function. A class registered through that macro therefore needs a line here too.
#define QX_KORVANTA_TRAVERSE(Class, slot)                                                                    \
    QX_TRAVERSAL_RETURN CommonTraverse##Class(Sg::qxTraversal* traversal, qxObject* node)                    \
    {                                                                                                        \
        return shadeInSlot<Class>(&ShaderLibrary::slot, traversal, node);                                    \
    }

// Pairs each node class with the slot that draws it. ImageFace derives from FaceGroup but has a
// slot of its own, so image faces go to a different shader slot than other face groups.
QX_KORVANTA_TRAVERSE(RootComponent, root_component_shader_)
QX_KORVANTA_TRAVERSE(ComponentDefinition, component_definition_shader_)
QX_KORVANTA_TRAVERSE(ComponentInstanceGroup, component_instance_group_shader_)
QX_KORVANTA_TRAVERSE(EdgeGraph, edge_graph_shader_)
QX_KORVANTA_TRAVERSE(EdgeGroup, edge_group_shader_)
QX_KORVANTA_TRAVERSE(FaceGraph, face_graph_shader_)
QX_KORVANTA_TRAVERSE(FaceGroup, face_group_shader_)
QX_KORVANTA_TRAVERSE(ImageFace, image_face_shader_)
QX_KORVANTA_TRAVERSE(ClipPlane, clip_plane_shader_)

#undef QX_KORVANTA_TRAVERSE

// The registration of a node class: FIRST names the classes it needs, and its registration puts its
// traversal function in the common traversal's table.
#define QX_KORVANTA_NODE(Class, Parent, FIRST)                                                               \
    QX_IMPLEMENT_KORVANTA_CLASS(Class, Parent, &Class::dazRegisterInitialize, &Class::dazRegisterUser,       \
                                FIRST)                                                                       \
    QX_IMPLEMENT_KORVANTA_USER_REGISTRATION(Class)                                                           \
    void Class::userRegister()                                                                               \
    {                                                                                                        \
        installCommonTraversalFunction(_Meta, &CommonTraverse##Class);                                       \
    }                                                                                                        \
    void Class::userUnregister() {}

namespace
{
// These lists name the classes that the field declarations below refer to, each closed by a null
// entry. A field with a new target class calls for an entry in the list of its node.
const qxVoidFunction withAttrList[] = {&qxNonRefCountedAttrList::dazRegister, nullptr};
const qxVoidFunction definitionFirst[] = {&Sg::qxNode::dazRegister, &qxNonRefCountedAttrList::dazRegister,
                                          nullptr};
const qxVoidFunction edgeGroupFirst[] = {&EdgeList::dazRegister, &qxNonRefCountedAttrList::dazRegister,
                                         nullptr};
const qxVoidFunction faceGroupFirst[] = {&FaceList::dazRegister, &qxNonRefCountedAttrList::dazRegister,
                                         &Sg::qxGeometry::dazRegister, &Sg::qxGroup::dazRegister, nullptr};
} // namespace

// ---- RootComponent

QX_KORVANTA_NODE(RootComponent, Sg::qxGroup, withAttrList)

void RootComponent::dazRegisterInitialize()
{
    // The position of a row is the index given to declared.field below, here and in the other
    // classes. Inserting or moving a row means renumbering those calls, since a wrong index would
    // configure another field through an unchecked cast.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(RootComponent, _component, qxStructMetaField),
        QX_FIELD(RootComponent, _attrList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareModelPointer(declared.field(0));
    declareAttrList(declared.field(1));
    declared.complete();
}

void RootComponent::userResetFields(bool atCreation)
{
    Sg::qxGroup::userResetFields(atCreation);
    // _attrList is not touched here: it is a counted reference, and overwriting it with null would
    // lose the count.
    _component = nullptr;
}

// ---- ComponentDefinition

QX_KORVANTA_NODE(ComponentDefinition, Sg::qxGroup, definitionFirst)

void ComponentDefinition::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(ComponentDefinition, _definition, qxStructMetaField),
        QX_FIELD(ComponentDefinition, _componentBounds, qxObjectRefMetaField),
        QX_FIELD(ComponentDefinition, _componentAxes, qxObjectRefMetaField),
        QX_FIELD(ComponentDefinition, _attrList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareModelPointer(declared.field(0));
    // Rows 1 and 2, _componentBounds and _componentAxes: counted nodes that are not made with the
    // definition and not stored with it, so they have to be supplied again after loading.
    for (int i : {1, 2})
    {
        declareReference(declared.field(i), Sg::qxNode::getClassTypeSafe(), false);
        declared.field(i)->_persistent = false;
    }
    declareAttrList(declared.field(3));
    declared.complete();
}

void ComponentDefinition::userResetFields(bool atCreation)
{
    Sg::qxGroup::userResetFields(atCreation);
    _definition = nullptr;
}

// ---- ComponentInstanceGroup

QX_KORVANTA_NODE(ComponentInstanceGroup, Sg::qxGroup, withAttrList)

void ComponentInstanceGroup::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(ComponentInstanceGroup, _compInstProperty, qxStructMetaField),
        QX_FIELD(ComponentInstanceGroup, _attrList, qxObjectRefMetaField),
        QX_FIELD(ComponentInstanceGroup, _overrideAttrList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The key lies in the node by value and is declared as one opaque block. declareTransientBlock
    // narrows the size to unsigned short, so a key has to stay below 65536 bytes.
    declareTransientBlock(declared.field(0), (int)sizeof(ComponentInstanceProperty),
                          (int)alignof(ComponentInstanceProperty));
    declareAttrList(declared.field(1));
    declareAttrList(declared.field(2));
    declared.complete();
}

void ComponentInstanceGroup::userResetFields(bool atCreation)
{
    Sg::qxGroup::userResetFields(atCreation);
    // Replaces the whole key, so that no pointer into the model and no flag from earlier use
    // remains. A member added to the key is covered without a change here.
    _compInstProperty = ComponentInstanceProperty();
}

// ---- EdgeGraph

QX_KORVANTA_NODE(EdgeGraph, Sg::qxGroup, nullptr)

void EdgeGraph::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(EdgeGraph, _parentComponent, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // A raw reference, which the graph does not own: it does not keep the parent alive, and it is
    // not stored.
    declared.field(0)->_persistent = false;
    declared.complete();
}

void EdgeGraph::userResetFields(bool atCreation)
{
    Sg::qxGroup::userResetFields(atCreation);
    _parentComponent = nullptr;
}

// ---- EdgeGroup

QX_KORVANTA_NODE(EdgeGroup, Sg::qxGroup, edgeGroupFirst)

void EdgeGroup::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(EdgeGroup, _edgeProperty, qxStructMetaField),
        QX_FIELD(EdgeGroup, _edgeList, qxObjectRefMetaField),
        QX_FIELD(EdgeGroup, _attrList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareTransientBlock(declared.field(0), (int)sizeof(EdgeProperty), (int)alignof(EdgeProperty));
    // False here, so the edge list is not made with the group, and code that reads _edgeList has
    // to allow for null.
    declareReference(declared.field(1), EdgeList::getClassTypeSafe(), false);
    declareAttrList(declared.field(2));
    declared.complete();
}

void EdgeGroup::userResetFields(bool atCreation)
{
    Sg::qxGroup::userResetFields(atCreation);
    // Only the key goes back to its default; the edge list and the attribute list are left alone.
    _edgeProperty = EdgeProperty();
}

// ---- FaceGraph

QX_KORVANTA_NODE(FaceGraph, Sg::qxGroup, withAttrList)

void FaceGraph::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(FaceGraph, _parentComponent, qxRawRefMetaField),
        QX_FIELD(FaceGraph, _attrList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.field(0)->_persistent = false;
    declareAttrList(declared.field(1));
    declared.complete();
}

void FaceGraph::userResetFields(bool atCreation)
{
    Sg::qxGroup::userResetFields(atCreation);
    _parentComponent = nullptr;
}

// ---- FaceGroup

QX_KORVANTA_NODE(FaceGroup, Sg::qxGroup, faceGroupFirst)

void FaceGroup::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(FaceGroup, _parentComponent, qxStructMetaField),
        QX_FIELD(FaceGroup, _faceProperty, qxStructMetaField),
        QX_FIELD(FaceGroup, _faceList, qxObjectRefMetaField),
        QX_FIELD(FaceGroup, _attrList, qxObjectRefMetaField),
        QX_FIELD(FaceGroup, _bulkGeometry, qxObjectRefArrayMetaField),
        QX_FIELD(FaceGroup, _clusteredGeometry, qxObjectRefArrayMetaField),
        QX_FIELD(FaceGroup, _bulkPlanes, qxStructMetaField),
        QX_FIELD(FaceGroup, _bulkStandIn, qxObjectRefArrayMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Declared as an opaque pointer into the model, whereas FaceGraph declares its field of the
    // same name as a raw reference.
    declareModelPointer(declared.field(0));
    declareTransientBlock(declared.field(1), (int)sizeof(FaceProperty), (int)alignof(FaceProperty));
    declareReference(declared.field(2), FaceList::getClassTypeSafe(), false);
    declareAttrList(declared.field(3));
    qxMetaObject* kinds[] = {Sg::qxNode::getClassTypeSafe(), Sg::qxGroup::getClassTypeSafe()};
    // Configures two rows in one loop: i = 0 gives row 4, _bulkGeometry, with qxNode elements, and
    // i = 1 gives row 5, _clusteredGeometry, with qxGroup elements. Each row is an array of two
    // counted references, and _num has to match the length of the member array.
    for (int i : {0, 1})
    {
        auto* pair = declared.as<qxObjectRefArrayMetaField>(4 + i);
        pair->_num = 2;
        pair->_metaObject = kinds[i];
        pair->_refCounted = true;
    }
    // The planes are plain values beside the bulk geometry, so they are declared as a block and
    // not as references.
    declareTransientBlock(declared.field(6), (int)sizeof(FacePlanes), (int)alignof(FacePlanes));
    auto* stand_in = declared.as<qxObjectRefArrayMetaField>(7);
    stand_in->_num = 2;
    stand_in->_metaObject = Sg::qxNode::getClassTypeSafe();
    stand_in->_refCounted = true;
    declared.complete();
}

void FaceGroup::userResetFields(bool atCreation)
{
    Sg::qxGroup::userResetFields(atCreation);
    _parentComponent = nullptr;
    _faceProperty = FaceProperty();
    // Together with the key and the parent pointer, the planes are the members held as plain data.
    // The geometry arrays hold counted references and are not overwritten here.
    _bulkPlanes = FacePlanes();
}

// ---- ImageFace

QX_KORVANTA_NODE(ImageFace, FaceGroup, nullptr)

void ImageFace::dazRegisterInitialize()
{
    // The only field that ImageFace adds; the key, the face list and the geometry arrays are
    // inherited from FaceGroup.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(ImageFace, _faceNormal, Math::qxVec3fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

// ---- ClipPlane

QX_KORVANTA_NODE(ClipPlane, Sg::qxGroup, withAttrList)

void ClipPlane::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(ClipPlane, _plane, Math::qxVec4fMetaField),
        QX_FIELD(ClipPlane, _attrList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Row 0, the plane, needs no setting: it consists of four numbers, not a pointer into the
    // model, so its value also holds in another process.
    declareAttrList(declared.field(1));
    declared.complete();
}

} // namespace Qon::korvanta
