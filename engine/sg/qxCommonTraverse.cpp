/*
 * Carries out the default visit for each kind of scene node. The usual shape of a visit is to push
 * the node's state on the traversal's attribute stack, walk the children, and pop the state so
 * that siblings find the stack as it was. Matrices build up on that stack: a transform combines
 * its own matrix with the top one, and geometry, levels of detail, lights and clip planes use the
 * top they find. Geometry ends the path by handing itself and the stack to the sorter. Pushed
 * attributes mostly come from the traversal's pool.
 */
#include "engine/sg/qxCommonTraverse.h"

#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/attrs/qxFrameStateAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/core/qxTimer.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBillboard.h"
#include "engine/sg/qxClipPlaneSet.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxSwitch.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxValueObject.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Attrs::qxAttr;
using Attrs::qxModelViewMatrixAttr;

namespace
{
qxCommonTraversal* common(qxTraversal* t)
{
    // The cast is unchecked, so these functions may only be run by a qxCommonTraversal or a class
    // derived from it.
    return static_cast<qxCommonTraversal*>(t);
}

// Keeps a prune local: PRUNE from a child comes out as CONTINUE, so the node's siblings are still
// visited, while STOP goes on up.
QX_TRAVERSAL_RETURN passStop(QX_TRAVERSAL_RETURN r)
{
    return r == QX_TRAVERSAL_STOP ? QX_TRAVERSAL_STOP : QX_TRAVERSAL_CONTINUE;
}

// The stack class and unit a transform's target addresses; null outside the targets.
qxMetaObject* targetClass(int target, short& unit)
{
    unit = 0;
    if (target == qxTransform::MODEL_VIEW_MATRIX)
        return qxModelViewMatrixAttr::getClassTypeSafe();
    if (target >= qxTransform::TEXTURE_MATRIX_0 && target <= qxTransform::TEXTURE_MATRIX_7)
    {
        // The distance from the first target of the range is the unit, so TEXTURE_MATRIX_3 gives
        // unit 3. The enumerators of each range have to stay consecutive for this to hold.
        unit = (short)(target - qxTransform::TEXTURE_MATRIX_0);
        return Attrs::qxTextureMatrixAttr::getClassTypeSafe();
    }
    if (target >= qxTransform::VERTEX_BLEND_MATRIX_0 && target <= qxTransform::VERTEX_BLEND_MATRIX_7)
    {
        unit = (short)(target - qxTransform::VERTEX_BLEND_MATRIX_0);
        return Attrs::qxVertexBlendMatrixAttr::getClassTypeSafe();
    }
    return nullptr;
}

// Pushes a pooled matrix attribute of class A holding m x (the top's matrix), or m alone.
template <class A> Math::qxMatrix44f* pushCombined(qxCommonTraversal* t, qxTransform* x, short unit)
{
    qxAttrStackManager* m = t->_attrStack;
    auto* top = static_cast<A*>(m->getTop(A::getClassTypeSafe(), unit));
    auto* attr = t->allocateAttrFromPool<A>();
    // Nothing has been pushed at this point, so the null answer tells finishTransformTraversal to
    // skip its pop.
    if (!attr)
        return nullptr;
    attr->setUnitID(unit);
    // On an empty stack the node's own matrix stands alone. Otherwise the local matrix is the
    // first operand and the inherited one the second, the same order in which the billboard visit
    // combines a world matrix with the view.
    Math::qxMatrix44f combined = x->_m;
    if (top)
        combined.multiply(x->_m, top->_m);
    attr->setMatrix(combined);
    m->fastPushAttr(attr);
    // Replaced on each visit, so a node reached by two paths refers to the attribute of the later
    // one.
    Utils::qxSetReference(x, qxTransform::k_mvm, attr);
    return &attr->_m;
}

// One body serves plain and override sets. Push and Pop are fixed at compile time and must be a
// matching pair.
template <void (qxAttrStackManager::*Push)(const qxAttr*), void (qxAttrStackManager::*Pop)(const qxAttr*)>
QX_TRAVERSAL_RETURN traverseAttrs(qxTraversal* traversal, qxObject* node)
{
    qxCommonTraversal* t = common(traversal);
    auto* set = static_cast<qxAttrSet*>(node);
    qxAttrStackManager* m = t->_attrStack;
    // The count is read once and used by both loops, so the set must not gain or lose attributes
    // while its children are walked, or pushes and pops would no longer pair up.
    int n = set->getAttrCount();
    for (int i = 0; i < n; ++i)
        (m->*Push)(set->getAttr(i));
    // Done with this set's attributes already on the stack and before any child can add to the
    // sorter.
    if (set->_trigger)
        t->_sorter->appendAttrs(t->flushUpdateAttrs());
    QX_TRAVERSAL_RETURN r = qxTraverseGroup(traversal, node);
    // Goes backwards so that, of two attributes with the same class and unit, the one pushed last
    // comes off first.
    for (int i = n - 1; i >= 0; --i)
        (m->*Pop)(set->getAttr(i));
    return passStop(r);
}
} // namespace

QX_TRAVERSAL_RETURN qxCommonTraverseAttributeSet(qxTraversal* traversal, qxObject* node)
{
    // The casts spell out the overloads that take an attribute; fastPopAttr also has one that
    // takes a class and a unit.
    return traverseAttrs<
        static_cast<void (qxAttrStackManager::*)(const qxAttr*)>(&qxAttrStackManager::fastPushAttr),
        static_cast<void (qxAttrStackManager::*)(const qxAttr*)>(&qxAttrStackManager::fastPopAttr)>(traversal,
                                                                                                    node);
}

QX_TRAVERSAL_RETURN qxCommonTraverseOverrideAttributeSet(qxTraversal* traversal, qxObject* node)
{
    return traverseAttrs<
        static_cast<void (qxAttrStackManager::*)(const qxAttr*)>(&qxAttrStackManager::fastPushOverride),
        static_cast<void (qxAttrStackManager::*)(const qxAttr*)>(&qxAttrStackManager::fastPopOverride)>(
        traversal, node);
}

Math::qxMatrix44f* combineTransformMatrix(qxTransform* x, qxCommonTraversal* t)
{
    // Has to run before pushCombined reads _m, because the matrix is evaluated for the traversal's
    // current time.
    x->update(t->getTimeAsLong());
    short unit;
    qxMetaObject* type = targetClass(x->_target, unit);
    if (type == qxModelViewMatrixAttr::_Meta)
        return pushCombined<qxModelViewMatrixAttr>(t, x, unit);
    if (type == Attrs::qxTextureMatrixAttr::_Meta)
        return pushCombined<Attrs::qxTextureMatrixAttr>(t, x, unit);
    if (type == Attrs::qxVertexBlendMatrixAttr::_Meta)
        return pushCombined<Attrs::qxVertexBlendMatrixAttr>(t, x, unit);
    // A target outside the three families pushes nothing, yet finishTransformTraversal still walks
    // the children.
    return nullptr;
}

QX_TRAVERSAL_RETURN finishTransformTraversal(Math::qxMatrix44f* matrix, qxTransform* x, qxCommonTraversal* t)
{
    QX_TRAVERSAL_RETURN r = qxTraverseGroup(t, x);
    short unit;
    // Without a push, a pop here would take off an ancestor's matrix. The stack is worked out
    // again from _target, so that must not change while the children are walked.
    if (matrix)
        if (qxMetaObject* type = targetClass(x->_target, unit))
            t->_attrStack->fastPopAttr(type, unit);
    return passStop(r);
}

QX_TRAVERSAL_RETURN qxCommonTraverseTransform(qxTraversal* traversal, qxObject* node)
{
    auto* x = static_cast<qxTransform*>(node);
    qxCommonTraversal* t = common(traversal);
    // The push happens while the argument is evaluated, and so before the children are walked.
    return finishTransformTraversal(combineTransformMatrix(x, t), x, t);
}

QX_TRAVERSAL_RETURN qxCommonTraverseTimeTransform(qxTraversal* traversal, qxObject* node)
{
    qxCommonTraversal* t = common(traversal);
    auto* n = static_cast<qxTimeTransform*>(node);
    auto* attr = t->allocateAttrFromPool<Attrs::qxTimeAttr>();
    // The enclosing time is read before the new one is pushed, so a time transform nested in
    // another works on the already transformed time.
    long long time = n->getTransformedTime(t->getTimeAsLong());
    t->pushTime(time);
    // If the pool gives no attribute, the children still run on the new time; only the attribute
    // stack lacks it.
    if (attr)
    {
        attr->_time = time;
        t->_attrStack->fastPushAttr(attr);
    }
    QX_TRAVERSAL_RETURN r = qxTraverseGroup(traversal, node);
    if (attr)
        t->_attrStack->fastPopAttr(attr);
    t->popTime();
    return passStop(r);
}

QX_TRAVERSAL_RETURN qxCommonTraverseBillboard(qxTraversal* traversal, qxObject* node)
{
    qxCommonTraversal* t = common(traversal);
    auto* b = static_cast<qxBillboard*>(node);
    Math::qxMatrix44f w;
    // The top holds model times view, so multiplying by the inverse view cancels the camera and
    // leaves the node's world matrix.
    if (auto* top = static_cast<qxModelViewMatrixAttr*>(
            t->_attrStack->getTop(qxModelViewMatrixAttr::getClassTypeSafe())))
        w.multiply(top->_m, t->_viewMatInv);
    Math::qxMatrix44f r;
    b->computeTransform(r, w, t->_viewMatInv);
    auto* attr = t->allocateAttrFromPool<qxModelViewMatrixAttr>();
    // With no attribute to push, the children are walked under the inherited matrix and there is
    // nothing to pop.
    if (!attr)
        return passStop(qxTraverseGroup(traversal, node));
    Math::qxMatrix44f mv;
    // Puts the view back after the work in world space. The product replaces the inherited top
    // instead of being combined with it, since that matrix already went into computeTransform
    // through w.
    mv.multiply(r, t->_viewMat);
    attr->setMatrix(mv);
    Utils::qxSetReference(b, qxBillboard::k_mvm, attr);
    t->_attrStack->fastPushAttr(attr);
    QX_TRAVERSAL_RETURN result = qxTraverseGroup(traversal, node);
    t->_attrStack->fastPopAttr(attr);
    return passStop(result);
}

QX_TRAVERSAL_RETURN qxCommonTraverseSwitch(qxTraversal* traversal, qxObject* node)
{
    auto* s = static_cast<qxSwitch*>(node);
    for (int i = 0; i < s->getChildCount(); ++i)
    {
        // An inactive child does not end the loop, so several children may be active at once.
        if (!s->isChildActive((unsigned int)i))
            continue;
        QX_TRAVERSAL_RETURN r = traversal->dispatch(s->getChild(i));
        // A prune skips the rest of this switch only. With children 0, 1 and 2 active, PRUNE from
        // 1 leaves 2 unvisited and the switch answers CONTINUE.
        if (r == QX_TRAVERSAL_PRUNE)
            break;
        if (r == QX_TRAVERSAL_STOP)
            return QX_TRAVERSAL_STOP;
    }
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCommonTraverseTimeSwitch(qxTraversal* traversal, qxObject* node)
{
    auto* s = static_cast<qxTimeSwitch*>(node);
    double seconds = qxTimer::getDoubleFromLong(traversal->getTimeAsLong());
    // The smart pointer keeps the chosen child alive until its dispatch has returned.
    qxSmartPointer<qxNode> child = s->getNode(seconds);
    if (!child)
        return QX_TRAVERSAL_CONTINUE;
    return traversal->dispatch(child.get());
}

QX_TRAVERSAL_RETURN qxCommonTraverseLod(qxTraversal* traversal, qxObject* node)
{
    qxCommonTraversal* t = common(traversal);
    auto* lod = static_cast<qxLod*>(node);
    Math::qxVec3f p = lod->_center;
    // Takes the centre into eye space, where the eye is the origin, so its length is the distance
    // from the eye.
    t->getTopMatrix().transformPoints(&p, &p, 1);
    // The argument is the squared distance, which saves a square root: a centre at (0, 3, 4) gives
    // 25, not 5.
    qxNode* child = lod->select(p.x * p.x + p.y * p.y + p.z * p.z);
    if (!child)
        return QX_TRAVERSAL_CONTINUE;
    return passStop(traversal->dispatch(child));
}

QX_TRAVERSAL_RETURN qxCommonTraverseLightSet(qxTraversal* traversal, qxObject* node)
{
    qxCommonTraversal* t = common(traversal);
    auto* s = static_cast<qxLightSet*>(node);
    t->_sorter->addLightSet(s, t->_attrStack);
    Math::qxMatrix44f m;
    // Cancels the view part of the top matrix, so the cached light values are in world space and
    // do not follow the camera.
    m.multiply(t->getTopMatrix(), t->_viewMatInv);
    for (int i = 0; i < s->getLightCount(); ++i)
    {
        Attrs::qxLightAttr* light = s->getLight(i);
        if (!light)
            continue;
        // The result goes to a separate field. Writing it back to _position would apply the matrix
        // again on the next visit.
        m.transformPoints(&light->_position, &light->_cachedPosition, 1);
        // For the other light types _cachedDirection keeps its old value. A direction is
        // transformed as a vector so that translation does not affect it.
        if (light->_lightType == 0 || light->_lightType == 2)
            m.transformVectors(&light->_direction, &light->_cachedDirection, 1);
    }
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCommonTraverseLightStateSet(qxTraversal* traversal, qxObject* node)
{
    qxAttrStackManager* m = common(traversal)->_attrStack;
    auto* s = static_cast<qxLightStateSet*>(node);
    int n = s->getLightStateAttrCount();
    for (int i = 0; i < n; ++i)
        m->pushLightState(s->getLightStateAttr(i), false);
    QX_TRAVERSAL_RETURN r = qxTraverseGroup(traversal, node);
    // Last pushed, first popped, over the same count as the pushing loop.
    for (int i = n - 1; i >= 0; --i)
        m->popLightState(s->getLightStateAttr(i), false);
    return passStop(r);
}

QX_TRAVERSAL_RETURN qxCommonTraverseClipPlaneSet(qxTraversal* traversal, qxObject* node)
{
    qxCommonTraversal* t = common(traversal);
    auto* s = static_cast<qxClipPlaneSet*>(node);
    qxAttrStackManager* m = t->_attrStack;
    auto* top =
        static_cast<qxModelViewMatrixAttr*>(m->getTopOrDefault(qxModelViewMatrixAttr::getClassTypeSafe()));
    const Math::qxMatrix44f& mv = top ? top->_m : Math::qxMatrix44f::identityMatrix;
    Attrs::qxAttrList* attrs = s->_clipPlaneAttrList;
    int n = s->getClipPlaneCount();
    if (attrs)
        attrs->setCount(n);
    for (int i = 0; i < n; ++i)
    {
        qxClipPlane* plane = s->getClipPlane(i);
        auto* attr = t->allocateAttrFromPool<Attrs::qxClipPlaneAttr>();
        // A missing plane or failed allocation writes nothing to its slot, which is why the
        // popping loop tests each slot for null.
        if (!plane || !attr)
            continue;
        attr->setUnitID(plane->_unitID);
        attr->_plane = plane->_plane;
        // Each plane carries the matrix in force at this node, so transforms among the children do
        // not change what the plane is relative to.
        attr->_modelViewMatrix = mv;
        m->fastPushAttr(attr);
        if (attrs)
            attrs->set(i, attr);
    }
    QX_TRAVERSAL_RETURN r = qxTraverseGroup(traversal, node);
    for (int i = 0; attrs && i < attrs->getCount(); ++i)
        if (qxAttr* attr = attrs->get(i))
            m->fastPopAttr(attr);
    // Drops this visit's attributes from the node, so the next visit fills an empty list.
    if (attrs)
        attrs->removeAll();
    return passStop(r);
}

QX_TRAVERSAL_RETURN qxCommonTraverseSegment(qxTraversal* traversal, qxObject* node)
{
    qxCommonTraversal* t = common(traversal);
    auto* s = static_cast<qxSegment*>(node);
    qxNode* replacement = t->getSegmentOverride(s->getName());
    if (!replacement)
        return qxTraverseGroup(traversal, node);
    // Holds the replacement for the length of the dispatch, even if the override table changes
    // meanwhile.
    qxSmartPointer<qxNode> held = replacement;
    // A null entry masks the override while its replacement is walked. Otherwise a replacement
    // containing a segment of the same name, such as the original one, would be replaced by itself
    // without end.
    t->pushSegmentOverride(s->getName(), nullptr);
    QX_TRAVERSAL_RETURN r = traversal->dispatch(replacement);
    t->popSegmentOverride(s->getName());
    return r;
}

QX_TRAVERSAL_RETURN qxCommonTraverseGeometry(qxTraversal* traversal, qxObject* node)
{
    qxCommonTraversal* t = common(traversal);
    auto* g = static_cast<qxGeometry*>(node);
    // Leaves before anything is pushed, so no pop is owed.
    if (!g->_trigger || (g->getFlags() & qxNode::IS_INVISIBLE))
        return QX_TRAVERSAL_CONTINUE;
    qxAttrStackManager* m = t->_attrStack;
    qxMetaObject* listClass = Attrs::qxVertexBlendMatrixListAttr::getClassTypeSafe();
    auto* skin = static_cast<Attrs::qxVertexBlendMatrixListAttr*>(m->getTop(listClass, 0));
    Attrs::qxVertexBlendMatrixListAttr* snapshot = nullptr;
    qxModelViewMatrixAttr* bone = nullptr;
    if (skin)
    {
        // The sorter keeps this moment's blend matrices: they are copied into pooled objects.
        m->fastPushAttr(qxModelViewMatrixAttr::getIdentityAttr());
        snapshot = t->allocateAttrFromPool<Attrs::qxVertexBlendMatrixListAttr>();
        // If the allocation fails, the geometry is still added, with the original list left on its
        // stack.
        if (snapshot)
        {
            int n = skin->getMatrixCount();
            snapshot->setMatrixCount(n);
            const Math::qxMatrix44f* transform = nullptr;
            const Math::qxMatrix44f* inverse = nullptr;
            skin->getSkeletonTransform(transform, inverse);
            // Both pointers start as null and either may stay so; the snapshot then gets no
            // skeleton transform.
            if (transform && inverse)
                snapshot->setSkeletonTransform(*transform, *inverse);
            for (int i = 0; i < n; ++i)
            {
                Utils::qxMatrixObject* copy = t->allocateMatrixObject();
                Utils::qxMatrixObject* from = skin->getMatrixPointer(i);
                if (copy && from)
                    copy->_m = from->_m;
                snapshot->setMatrixPointer(i, copy);
            }
            m->fastPushAttr(snapshot);
        }
    }
    else
    {
        auto* blending = static_cast<Attrs::qxVertexBlendStateAttr*>(
            m->getTopOrDefault(Attrs::qxVertexBlendStateAttr::getClassTypeSafe()));
        Math::qxMatrix44f* palette = t->getCurrentBoneMatrixPalette();
        // Geometry without a matrix list, under an enabled blend state, takes the first palette
        // matrix as its model-view matrix. In other cases bone stays null, and that null also
        // prevents the pop below.
        if (blending && blending->_enabled && palette)
            bone = t->pushMatrix(&palette[0]);
    }
    // Has to stand between the pushes and the pops, since the sorter reads the geometry's state
    // from the live stack.
    t->_sorter->addGeometry(g, m);
    if (skin)
    {
        // Undoes the pushes in reverse. The identity was pushed whether or not a snapshot could be
        // made, so its pop does not depend on one.
        if (snapshot)
            m->fastPopAttr(snapshot);
        m->fastPopAttr(qxModelViewMatrixAttr::getClassTypeSafe());
    }
    else if (bone)
        t->popMatrix(bone);
    return QX_TRAVERSAL_CONTINUE;
}

} // namespace Qon::Sg
