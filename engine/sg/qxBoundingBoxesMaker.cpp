/*
 * Measures subtrees bottom-up and stores the boxes that cannot change. The work is done by the
 * recursive extendByBoundsOfSubtree, which gathers the children in a local box, adjusts it for the
 * kind of node, adds it to the caller's box and reports whether it was fixed; apply runs it with
 * storing on, getBoundingBox with storing off. A stored box ends the descent, so after a change to
 * the graph removeAll has to run before a new measurement can see it. checkParentBoundingBox goes
 * the other way, from a node up through its parents.
 */
#include "engine/sg/qxBoundingBoxesMaker.h"

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxActor.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxSkin.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxAABox;
using Math::qxVec3f;

namespace
{
// Vertex format bits of the blend weights: geometry with them moves with its skeleton.
constexpr unsigned int kSkinnedFormatBits = 0xF0u;

// The smart pointer takes over the reference that comes with the new box. The result may be null,
// so users test it before they dereference it.
qxSmartPointer<qxAABox> newBox()
{
    qxSmartPointer<qxAABox> box;
    box.adopt(qxAABox::_instantiateFromPool(nullptr));
    return box;
}

void setBound(qxNode* node, Math::qxVolume* bound)
{
    Utils::qxSetReference(node, qxNode::k_bound, bound);
}

// An exact match, not a derived class: extendByBoundsOfGeometry relies on it for a static cast.
bool isExactly(const qxObject* object, const qxMetaObject* meta)
{
    return object && meta && object->getMeta() == meta;
}
// What an actor draws: its appearance's skin's graph, or null.
qxNode* actorSkinnedGraph(qxActor* actor)
{
    qxAppearance* appearance = actor ? actor->_appearance : nullptr;
    qxSkin* skin = appearance ? appearance->_skin : nullptr;
    return skin ? skin->_skinnedGraph : nullptr;
}

} // namespace

// Asking by name lets the code here recognise joints and planar shadow shaders without including
// their headers.
bool qxIsOfNamedType(const qxObject* object, const char* className)
{
    if (!object)
        return false;
    const qxMetaObject* meta = qxMetaObject::findType(className);
    return meta && object->isOfType(meta);
}

static const qxVoidFunction boxMakerFirst[] = {&Math::qxAABox::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxBoundingBoxesMaker, ::Qon::Core::qxObject,
                      &qxBoundingBoxesMaker::dazRegisterInitialize, nullptr, boxMakerFirst)

void qxBoundingBoxesMaker::dazRegisterInitialize()
{
    // The box class must be known before a maker creates its box.
    Math::qxAABox::getClassTypeSafe();
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBoundingBoxesMaker, _time, qxLongMetaField),
        QX_FIELD(qxBoundingBoxesMaker, _useWholeAnimation, qxBoolMetaField),
        QX_FIELD(qxBoundingBoxesMaker, _setBoundingBoxes, qxBoolMetaField),
        QX_FIELD(qxBoundingBoxesMaker, _skinnedBox, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxLongMetaField>(0)->setDefault(-1LL);
    // With the whole animation as the default, _time has no effect until this flag is switched
    // off.
    declared.as<qxBoolMetaField>(1)->setDefault(true);
    declared.as<qxBoolMetaField>(2)->setDefault(true);
    Utils::qxRestrictReference(declared.field(3), Math::qxAABox::getClassTypeSafe(), true);
    declared.complete();
}

bool qxBoundingBoxesMaker::apply(qxSmartPointer<qxNode> root)
{
    if (!root)
        return false;
    _setBoundingBoxes = true;
    if (_skinnedBox)
        _skinnedBox->empty();
    qxSmartPointer<qxAABox> scratch = newBox();
    // The scratch box takes the total and is then dropped; what remains of the run is the boxes on
    // the nodes and _skinnedBox.
    extendByBoundsOfSubtree(scratch.get(), _skinnedBox, root.get(), nullptr, _useWholeAnimation, true, _time);
    return true;
}

void qxBoundingBoxesMaker::getBoundingBox(qxNode* node, qxAABox* box)
{
    // Records the kind of the last run. The recursion does not read the field, it gets the choice
    // as an argument.
    _setBoundingBoxes = false;
    if (box)
        box->empty();
    if (_skinnedBox)
        _skinnedBox->empty();
    if (box)
        extendByBoundsOfSubtree(box, _skinnedBox, node, nullptr, _useWholeAnimation, false, _time);
}

qxAABox* qxBoundingBoxesMaker::getBoundingBox(qxNode* node)
{
    qxAABox* box = qxAABox::_instantiateFromPool(nullptr);
    getBoundingBox(node, box);
    return box;
}

void qxBoundingBoxesMaker::optimize(qxNode* node)
{
    if (!node)
        return;
    qxGroup* group = qxGroup::dynamicCast(node);
    // A node without a parent keeps its box, and so does one shared by several parents or holding
    // more than one child.
    if (node->_bound && node->getParentCount() == 1 && group && group->getChildCount() <= 1 &&
        !qxGeometry::dynamicCast(node))
        setBound(node, nullptr);
    if (group)
        for (int i = 0; i < group->getChildCount(); ++i)
            optimize(group->getChild(i));
}

void qxBoundingBoxesMaker::removeAll(qxNode* node)
{
    if (!node)
        return;
    // Joints and light sets keep the bounds they have, though the walk still goes on below them.
    if (!qxIsOfNamedType(node, "qxJoint") && !qxLightSet::dynamicCast(node))
        setBound(node, nullptr);
    // An actor is followed into the graph its skin draws, the same one that the measuring visits.
    if (qxActor* actor = qxActor::dynamicCast(node))
        removeAll(actorSkinnedGraph(actor));
    else if (qxGroup* group = qxGroup::dynamicCast(node))
        for (int i = 0; i < group->getChildCount(); ++i)
            removeAll(group->getChild(i));
}

// A false answer makes the calling group refuse to store its own box, so one moving part keeps the
// ancestors above it unstored as well. The extent is added to box either way.
bool extendByBoundsOfSubtree(qxAABox* box, qxAABox* skinnedBox, qxNode* node, qxNode* parent,
                             bool wholeAnimation, bool setBoxes, long long time)
{
    (void)parent;
    // A missing node adds nothing and cannot move, so it does not stop the parent from storing its
    // box.
    if (!box || !node)
        return true;
    // A stored box is taken as measured: nothing below it is visited again.
    if (node->_bound)
    {
        // The stored box of a planar shadow shader is not passed upwards, and false keeps the
        // parent from storing a box that lacks it.
        if (qxIsOfNamedType(node, "qxPlanarShadowShader"))
            return false;
        box->extendBy(node->_bound);
        return true;
    }

    // The subtree is gathered apart from box, because the transform below must move this subtree
    // alone and not the siblings that box already holds.
    qxSmartPointer<qxAABox> local = newBox();
    qxSmartPointer<qxAABox> localSkinned = newBox();
    if (!local || !localSkinned)
        return false;
    // Without setBoxes this starts false and nothing sets it back to true, so such a run writes no
    // box on the node.
    bool store = setBoxes && (node->getFlags() & qxNode::IS_DYNAMIC) == 0;

    // The loop goes on after a false answer, so that the remaining children are still measured and
    // can store their own boxes.
    if (qxGroup* group = qxGroup::dynamicCast(node))
        for (int i = 0; i < group->getChildCount(); ++i)
            if (!extendByBoundsOfSubtree(local.get(), skinnedBox, group->getChild(i), node, wholeAnimation,
                                         setBoxes, time))
                store = false;

    if (qxGeometry* geometry = qxGeometry::dynamicCast(node))
    {
        // False also comes back for geometry with an attribute of another kind, which then lands
        // in the skinned box too.
        if (!extendByBoundsOfGeometry(local.get(), geometry))
        {
            // Skinned geometry counts in both boxes.
            extendByBoundsOfGeometry(localSkinned.get(), geometry);
            store = false;
        }
    }
    else if (qxTransform* transform = qxTransform::dynamicCast(node))
    {
        // An input can change the matrix while the graph runs, so the box is measured but not
        // stored.
        if (transform->_transformInput)
            store = false;
        if (qxIsOfNamedType(node, "qxJoint"))
            store = false; // the children's box stays untransformed
        else if (!wholeAnimation)
            extendByBoundsOfTransform(local.get(), transform, time);
        else if (!transform->_transformInput)
            extendByBoundsOfTransform(local.get(), transform, 0);
        else if (auto* sequence = qxTransformSequence::dynamicCast(transform->_transformInput))
        {
            // Swept over the key frames: the union of the children's box placed by every key.
            qxSmartPointer<qxAABox> swept = newBox();
            // A box from 0 to 1 in x with two keys that move it by 0 and by 5 is swept to 0 to 6.
            const int keys = sequence->getKeyFrameCount();
            for (int k = 0; swept && k < keys; ++k)
            {
                Math::qxMatrix44f m;
                m.makeIdentity();
                sequence->getMatrix(k, &m);
                qxAABox placed(local->_min, local->_max);
                placed.transform(m);
                swept->extendBy(&placed);
            }
            if (swept)
                local = swept;
        }
        // Over the whole animation, any other input leaves the box as it is.
    }
    else if (qxActor* actor = qxActor::dynamicCast(node))
    {
        // The skinned graph is measured with storing off, so its answer says nothing about this
        // node and is ignored; the tests below decide instead.
        extendByBoundsOfSubtree(local.get(), skinnedBox, actorSkinnedGraph(actor), node, wholeAnimation,
                                false, time);
        if (local->isEmpty())
            store = false;
        else
        {
            // A unit last element: an affine placement that moves the box; a smaller positive one
            // scales by its inverse, which the box cannot keep.
            const float s = actor->_transform[15];
            if (s >= 0.9999995f && s <= 1.0000005f)
                local->transform(actor->_transform);
            else if (s > 0.0f && s < 0.9999995f)
                store = false;
        }
    }
    else if (qxIsOfNamedType(node, "qxPlanarShadowShader"))
    {
        // The shader keeps its own box, its ancestors do not.
        if (!local->isEmpty() && store)
            setBound(node, local.get());
        store = false;
    }

    if (skinnedBox)
        skinnedBox->extendBy(localSkinned.get());
    // The caller's box grows even when this node may not store its own: the total covers moving
    // parts as they were measured.
    box->extendBy(local.get());
    if (store && !local->isEmpty())
        setBound(node, local.get());
    return store;
}

bool extendByBoundsOfGeometry(qxAABox* box, qxGeometry* geometry)
{
    if (!box || !geometry)
        return false;
    bool fixed = true;
    for (int i = 0; i < geometry->getAttrCount(); ++i)
    {
        Attrs::qxAttr* attr = geometry->getAttr(i);
        if (Attrs::qxGeometryAttr* g = Attrs::qxGeometryAttr::dynamicCast(attr))
        {
            qxVec3f min, max;
            g->computeBound(&min, &max);
            qxAABox part(min, max);
            box->extendBy(&part);
            if (g->_vertexArray && (g->_vertexArray->_format & kSkinnedFormatBits) != 0)
                fixed = false;
        }
        else if (isExactly(attr, Attrs::qxGeometryAttr2::_Meta))
        {
            auto* g = static_cast<Attrs::qxGeometryAttr2*>(attr);
            // The extremes start inverted so that the first vertex sets both ends: positions 2 and
            // 5 in x give 2 to 5.
            qxVec3f min(1e20f, 1e20f, 1e20f), max(-1e20f, -1e20f, -1e20f);
            if (Gfx::qxVertexArray2* vertices = g->_vertexArray)
            {
                const unsigned int end = g->_offset + g->getNumVerts();
                for (unsigned int v = g->_offset; v < end; ++v)
                {
                    qxVec3f p;
                    if (vertices->getPosition(v, p))
                        UPDATE_BOUND(p, p, min, max);
                }
                if (vertices->findVertexData(5, 0))
                    fixed = false;
            }
            qxAABox part(min, max);
            box->extendBy(&part);
        }
        else
            fixed = false;
    }
    return fixed;
}

bool extendByBoundsOfTransform(qxAABox* box, qxTransform* transform, long long time)
{
    // Texture and vertex-blend matrices do not move the geometry.
    if (!box || !transform || transform->_target != 0)
        return true;
    // Brings _m up to date for the given time; the next line would otherwise move the box by an
    // older matrix.
    transform->update(time);
    box->transform(transform->_m);
    return true;
}

// The climb ends with true at the first stored box that contains the volume. Where there is none,
// the question goes to the parents and each of them must agree; a node without parents that has
// not answered yet fails the check.
bool checkParentBoundingBox(qxNode* node, const Math::qxVolume* volume)
{
    if (!node || !volume)
        return false;
    // The working copy is the box around the volume (boxes are the only volumes of the engine), so
    // a caller's plain local volume can be checked as well.
    qxVec3f min, max;
    volume->getBounds(min, max);
    qxAABox copy(min, max);
    qxAABox* w = &copy;
    if (qxTransform* transform = qxTransform::dynamicCast(node))
    {
        // A matrix driven by an input may change later, so nothing is promised beyond such a
        // transform.
        if (transform->_transformInput)
            return false;
        Math::qxMatrix44f inverse;
        // A singular matrix has no inverse to carry the volume back: the check fails.
        if (inverse.invert(transform->_m) != kSuccess)
            return false;
        w->transform(inverse);
    }
    // The pointer test skips the node's own box when that is the volume being checked, since it
    // would trivially contain itself.
    if (node->_bound && node->_bound != volume && w->contains(node->_bound) == Math::qxVolume::kInside)
        return true;
    const int parents = node->getParentCount();
    if (parents == 0)
        return false;
    for (int i = 0; i < parents; ++i)
        if (!checkParentBoundingBox(node->getParent(i), w))
            return false;
    return true;
}

void TransformBox(float out[8][4], const qxVec3f& corner, const qxVec3f& size, const Math::qxMatrix44f& m)
{
    for (int k = 0; k < 8; ++k)
    {
        // The bits of k choose the corner: 4 adds size.x, 2 adds size.y, 1 adds size.z, so k = 5
        // is the corner moved in x and z.
        const float p[4] = {corner.x + ((k & 4) ? size.x : 0.0f), corner.y + ((k & 2) ? size.y : 0.0f),
                            corner.z + ((k & 1) ? size.z : 0.0f), 1.0f};
        for (int c = 0; c < 4; ++c)
            out[k][c] = p[0] * m(0, c) + p[1] * m(1, c) + p[2] * m(2, c) + p[3] * m(3, c);
    }
}

// The tests for min and max are independent, since the first point put into inverted extremes has
// to set both. A single point is passed as lo and hi alike.
void UPDATE_BOUND(const qxVec3f& lo, const qxVec3f& hi, qxVec3f& min, qxVec3f& max)
{
    if (lo.x < min.x)
        min.x = lo.x;
    if (lo.y < min.y)
        min.y = lo.y;
    if (lo.z < min.z)
        min.z = lo.z;
    if (hi.x > max.x)
        max.x = hi.x;
    if (hi.y > max.y)
        max.y = hi.y;
    if (hi.z > max.z)
        max.z = hi.z;
}

} // namespace Qon::Sg
