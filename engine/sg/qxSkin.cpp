/*
 * Turns a compiled node graph into a skin driven by matrix palettes, and walks such skins.
 * Extraction first swaps attribute sets that hold blend matrices for nodes that hold palette
 * slots, then swaps model-view transforms for nodes that hold a bone index; both passes read the
 * compile traversal's transform list, which the second one empties. In a common traversal the
 * callbacks at the end look those numbers up in the current palettes and push the resulting
 * matrices around the subtree, while a compile traversal records the numbers themselves. Joints
 * need no palette: they compute their blending matrices during the walk.
 */
#include "engine/sg/qxSkin.h"

#include <vector>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCommonTraverse.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxValueObject.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Attrs::qxModelViewMatrixAttr;
using Math::qxMatrix44f;

// Global because the node select function receives only a traversal and a node, with no room for a
// collector. Two extractions must therefore not overlap.
qxNonRefCountedNodeList* gSkinAttrSets = nullptr;

namespace
{
// Lets only a stop through. Other results become continue, so what a child returned for its own
// subtree does not affect the siblings of the calling node.
QX_TRAVERSAL_RETURN skinPassStop(QX_TRAVERSAL_RETURN r)
{
    return r == QX_TRAVERSAL_STOP ? QX_TRAVERSAL_STOP : QX_TRAVERSAL_CONTINUE;
}

// The result is empty when the pool yields no object, so callers test it before use.
template <class T> qxSmartPointer<T> freshSkinObject()
{
    qxSmartPointer<T> made;
    made.adopt(T::_instantiateFromPool(nullptr));
    return made;
}

// Visits every node of a graph once, parents before children.
template <class F> void eachNode(qxNode* node, F&& f, std::vector<qxNode*>& seen)
{
    if (!node)
        return;
    // A node reachable by two paths must be handled once, because the callers change indices in
    // place: a shared select with index 3 would otherwise be raised to 5 instead of 4. The test
    // also ends the recursion on a cycle. It is a linear search, so the cost grows with the square
    // of the node count.
    for (qxNode* s : seen)
        if (s == node)
            return;
    seen.push_back(node);
    f(node);
    // The callback runs before the children are walked and must not edit child lists, or siblings
    // would shift under this loop. That is why removeBone only collects its nodes here and
    // detaches them afterwards.
    if (auto* group = qxGroup::dynamicCast(node))
        for (int i = 0; i < group->getChildCount(); ++i)
            eachNode(group->getChild(i), f, seen);
}
} // namespace

// ---- qxModelViewMatrixBoneSelect

QX_IMPLEMENT_SG_CLASS(qxModelViewMatrixBoneSelect, qxGroup,
                      &qxModelViewMatrixBoneSelect::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxModelViewMatrixBoneSelectList, ::Qon::Core::qxObjectList,
                            qxModelViewMatrixBoneSelect)

void qxModelViewMatrixBoneSelect::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxModelViewMatrixBoneSelect, _matrixIndex, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // With -1 the common traversal skips the whole subtree, so a select that never got a bone
    // draws nothing.
    declared.as<qxIntMetaField>(0)->setDefault(-1);
    declared.complete();
}

// ---- qxBlendMatrixSelect

QX_IMPLEMENT_SG_CLASS(qxBlendMatrixSelect, qxAttrSet, &qxBlendMatrixSelect::dazRegisterInitialize, nullptr,
                      nullptr)

void qxBlendMatrixSelect::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBlendMatrixSelect, _blendMatrixIndices, qxObjectRefMetaField),
        QX_FIELD(qxBlendMatrixSelect, _skeletonTransform, Math::qxMatrix44fMetaField),
        QX_FIELD(qxBlendMatrixSelect, _skeletonInverseTransform, Math::qxMatrix44fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The numbers given to field() and as() are positions in the table above. Inserting a field in
    // the middle shifts every later number.
    Utils::qxRestrictReference(declared.field(0), qxIntList::getClassTypeLazy(), true);
    declared.as<Math::qxMatrix44fMetaField>(1)->setDefault(qxMatrix44f::identityMatrix);
    declared.as<Math::qxMatrix44fMetaField>(2)->setDefault(qxMatrix44f::identityMatrix);
    declared.complete();
}

int qxBlendMatrixSelect::getBlendMatrixIndexCount() const
{
    return _blendMatrixIndices ? _blendMatrixIndices->getCount() : 0;
}

void qxBlendMatrixSelect::setBlendMatrixIndexCount(int n)
{
    // Does nothing when there is no index list or n is negative; the list itself is not created
    // here.
    if (_blendMatrixIndices && n >= 0)
    {
        const int old = _blendMatrixIndices->getCount();
        _blendMatrixIndices->resizeAndSetCount(n, (int)sizeof(int));
        // Entries gained by growing are set to slot 0: going from 2 to 4 writes entries 2 and 3
        // and leaves 0 and 1 alone. The bound is the count read back from the list, so a resize
        // that fell short is not overrun.
        for (int i = old; i < _blendMatrixIndices->getCount(); ++i)
            _blendMatrixIndices->get(i) = 0;
    }
}

int qxBlendMatrixSelect::getBlendMatrixIndex(int i) const
{
    // Out-of-range positions answer -1, which the common traversal turns into an identity matrix.
    return i >= 0 && i < getBlendMatrixIndexCount() ? _blendMatrixIndices->get(i) : -1;
}

void qxBlendMatrixSelect::setBlendMatrixIndex(int i, int slot)
{
    if (i >= 0 && i < getBlendMatrixIndexCount())
        _blendMatrixIndices->get(i) = slot;
}

// Stores both matrices as given. Nothing checks or computes the inverse, so the caller must pass a
// matching pair.
void qxBlendMatrixSelect::setSkeletonTransform(const qxMatrix44f& transform, const qxMatrix44f& inverse)
{
    _skeletonTransform = transform;
    _skeletonInverseTransform = inverse;
}

// ---- qxJoint

QX_IMPLEMENT_SG_CLASS(qxJoint, qxTransform, &qxJoint::dazRegisterInitialize, nullptr, nullptr)

void qxJoint::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxJoint, _inverseOriginalTransform, Math::qxMatrix44fMetaField),
        QX_FIELD(qxJoint, _blendingMatrix, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<Math::qxMatrix44fMetaField>(0)->setDefault(qxMatrix44f::identityMatrix);
    Utils::qxRestrictReference(declared.field(1), Utils::qxMatrixObject::getClassTypeLazy(), false);
    declared.complete();
}

// The inverse takes a vertex from its original pose into the joint's space, and m carries it to
// the current pose. If the inverse moves by -10 in y and m by +12, the vertex ends up shifted by
// +2. Joints without a blending matrix skip this.
void qxJoint::computeBlendingMatrix(const qxMatrix44f& m)
{
    if (_blendingMatrix)
        _blendingMatrix->_m.multiply(_inverseOriginalTransform, m);
}

void qxJoint::traverseJoint(qxCommonTraversal* traversal, const qxMatrix44f& parent, long long time)
{
    // The update comes before _m is read, so that the matrix used below belongs to the given time.
    update(time);
    qxMatrix44f world;
    // Local matrix first, parent second: the product takes joint space through the parent into the
    // space the chain started from.
    world.multiply(_m, parent);
    computeBlendingMatrix(world);
    for (int i = 0; i < getChildCount(); ++i)
    {
        qxNode* child = getChild(i);
        if (!child)
            continue;
        // Child joints are called directly and receive the parent matrix as an argument, so no
        // attribute is pushed between the links of a chain. The comparison is for the exact class;
        // a derived class goes through dispatch, where world is on top of the stack.
        if (child->getMeta() == qxJoint::_Meta)
        {
            static_cast<qxJoint*>(child)->traverseJoint(traversal, world, time);
            continue;
        }
        auto* attr = traversal->allocateAttrFromPool<qxModelViewMatrixAttr>();
        // When the pool gives no attribute the child is still dispatched, under whatever matrix is
        // already on the stack. The pop is guarded by the same test to keep push and pop paired.
        if (attr)
        {
            attr->setMatrix(world);
            traversal->_attrStack->fastPushAttr(attr);
        }
        traversal->dispatch(child);
        if (attr)
            traversal->_attrStack->fastPopAttr(attr);
    }
}

// ---- qxSkin

QX_IMPLEMENT_SG_CLASS(qxSkin, ::Qon::Core::qxNamedObject, &qxSkin::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxSkinList, ::Qon::Core::qxObjectList, qxSkin)

void qxSkin::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSkin, _skinnedGraph, qxObjectRefMetaField),
        QX_FIELD(qxSkin, _bound, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxNode::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), Math::qxAABox::getClassTypeLazy(), false);
    declared.complete();
}

QX_TRAVERSAL_RETURN qxSkin::traverse(qxCommonTraversal* traversal)
{
    return _skinnedGraph && traversal ? traversal->dispatch(_skinnedGraph) : QX_TRAVERSAL_CONTINUE;
}

bool qxSkin::extractFromCompileTraversal(qxCompileTraversal* traversal, qxNode* node, const char* name)
{
    if (name)
        setName(name);
    // The root must be set before the two passes below: each compares the nodes it replaces with
    // _skinnedGraph and redirects it when the root itself is swapped.
    Utils::qxSetReference(this, k_skinnedGraph, node);
    if (traversal && traversal->_bound)
    {
        // The skin takes a copy, so it does not share the box object with the traversal.
        qxSmartPointer<qxObject> box = traversal->_bound->createCopyRef(qxObject::kCopyShallow);
        Utils::qxSetReference(this, k_bound, box.get());
    }
    // The order matters. The blend pass finds its joints in the transform list, and the bone pass
    // empties that list at its end. Both results are stored before they are combined, so a failed
    // blend pass does not keep the bone pass from running.
    const bool blend = extractBlendMatrices(node, traversal);
    const bool bones = extractBones(traversal);
    return blend && bones;
}

bool qxSkin::findMatrixObjects(Utils::qxNonRefCountedMatrixObjectList* list,
                               qxNonRefCountedTransformList* transforms)
{
    if (!transforms)
        return false;
    // The order of this list defines the blend slots. For the transforms joint, plain transform,
    // joint, with a matrix on both joints, the slots are 0 and 1, although extractBones numbers
    // the same entries 1, 2 and 3. Joints without a blending matrix take no slot.
    for (int i = 0; list && i < transforms->getCount(); ++i)
        if (auto* joint = qxJoint::dynamicCast(transforms->get(i)); joint && joint->_blendingMatrix)
            list->append(joint->_blendingMatrix);
    return true;
}

qxSmartPointer<qxBlendMatrixSelect>
qxSkin::computeMatrixIndices(qxAttrSet* set, Utils::qxNonRefCountedMatrixObjectList* matrixObjects)
{
    if (!set)
        return qxSmartPointer<qxBlendMatrixSelect>();
    Attrs::qxVertexBlendMatrixListAttr* list = nullptr;
    for (int i = 0; i < set->getAttrCount() && !list; ++i)
        list = Attrs::qxVertexBlendMatrixListAttr::dynamicCast(set->getAttr(i));
    // An empty result tells the caller that this set holds no matrix list and stays as it is.
    if (!list)
        return qxSmartPointer<qxBlendMatrixSelect>();
    qxSmartPointer<qxBlendMatrixSelect> select = freshSkinObject<qxBlendMatrixSelect>();
    if (!select)
        return select;
    select->setName(set->getName());
    // The matrix list is left out because the palette slots stored below take its place; the other
    // attributes are carried over in their order.
    for (int i = 0; i < set->getAttrCount(); ++i)
        if (set->getAttr(i) != list)
            select->appendAttr(set->getAttr(i));
    const qxMatrix44f* transform = nullptr;
    const qxMatrix44f* inverse = nullptr;
    list->getSkeletonTransform(transform, inverse);
    if (transform && inverse)
        select->setSkeletonTransform(*transform, *inverse);
    const int n = list->getMatrixCount();
    select->setBlendMatrixIndexCount(n);
    for (int i = 0; i < n; ++i)
    {
        // Matrices are matched by object identity, not by value. One that is not in matrixObjects
        // keeps slot 0.
        int slot = 0;
        Utils::qxMatrixObject* object = list->getMatrixPointer(i);
        for (int k = 0; matrixObjects && k < matrixObjects->getCount(); ++k)
            if (matrixObjects->get(k) == object)
            {
                slot = k;
                break;
            }
        select->setBlendMatrixIndex(i, slot);
    }
    return select;
}

QX_TRAVERSAL_SELECT_NODE_RETURN qxSelectForSkinExtraction(qxTraversal*, qxObject* node)
{
    auto* set = qxAttrSet::dynamicCast(node);
    // Sets that were already converted are passed over. Outside an extraction the global is null
    // and the function only lets the walk continue.
    if (gSkinAttrSets && set && !qxBlendMatrixSelect::dynamicCast(node))
    {
        bool holdsList = false;
        for (int i = 0; i < set->getAttrCount() && !holdsList; ++i)
            holdsList = Attrs::qxVertexBlendMatrixListAttr::dynamicCast(set->getAttr(i)) != nullptr;
        // A set shared by several parents is met more than once but must be converted once, hence
        // the search before appending.
        if (holdsList && gSkinAttrSets->find(node) < 0)
            gSkinAttrSets->append(node);
    }
    return QX_SELECT_NODE_TRAVERSE;
}

bool qxSkin::extractBlendMatrices(qxNode* node, qxCompileTraversal* traversal)
{
    if (!traversal || !traversal->_transformList)
        return false;
    qxSmartPointer<Utils::qxNonRefCountedMatrixObjectList> matrices =
        freshSkinObject<Utils::qxNonRefCountedMatrixObjectList>();
    if (!matrices || !findMatrixObjects(matrices.get(), traversal->_transformList))
        return false;
    qxSmartPointer<qxCommonTraversal> walk = freshSkinObject<qxCommonTraversal>();
    qxSmartPointer<qxNonRefCountedNodeList> sets = freshSkinObject<qxNonRefCountedNodeList>();
    if (!walk || !sets || !node)
        return true;
    walk->setVisualContext(traversal->getVisualContext());
    qxMatrix44f identity;
    walk->setViewMatrix(&identity);
    // The walk only gathers the sets; replacing them waits until it has ended, so the graph does
    // not change while it is being traversed.
    walk->setNodeSelectFunction(&qxSelectForSkinExtraction, true);
    gSkinAttrSets = sets.get();
    walk->apply(node);
    gSkinAttrSets = nullptr;
    for (int i = 0; i < sets->getCount(); ++i)
    {
        // The cast holds because the select function appends nothing but attribute sets.
        auto* set = static_cast<qxAttrSet*>(sets->get(i));
        qxSmartPointer<qxBlendMatrixSelect> select = computeMatrixIndices(set, matrices.get());
        if (!select)
            continue;
        // replaceNode works through the parents of a node, and the skin's own pointer to its root
        // is not one of them, so it is redirected here.
        if (set == _skinnedGraph)
            Utils::qxSetReference(this, k_skinnedGraph, select.get());
        replaceNode(set, select.get());
    }
    return true;
}

bool qxSkin::extractBones(qxCompileTraversal* traversal)
{
    if (!traversal || !traversal->_transformList)
        return false;
    qxNonRefCountedTransformList* transforms = traversal->_transformList;
    for (int i = 0; i < transforms->getCount(); ++i)
    {
        qxTransform* transform = transforms->get(i);
        // Entries passed over here still count in i, so a bone number follows the position in the
        // transform list and not the number of selects made.
        if (!transform || transform->getTarget() != qxTransform::MODEL_VIEW_MATRIX)
            continue;
        qxSmartPointer<qxModelViewMatrixBoneSelect> select = freshSkinObject<qxModelViewMatrixBoneSelect>();
        if (!select)
            continue;
        select->setName(transform->getName());
        // Palette entry 0 is the matrix multiplied into each bone when the skin is traversed, so
        // list position i becomes bone i + 1. With entry 1 skipped, entries 0 and 2 give bones 1
        // and 3.
        select->_matrixIndex = i + 1;
        if (transform == _skinnedGraph)
            Utils::qxSetReference(this, k_skinnedGraph, select.get());
        replaceNode(transform, select.get());
    }
    // The list holds no references: emptying it is dropping the entries.
    transforms->_count = 0;
    return true;
}

void qxSkin::replaceNode(qxNode* old, qxNode* replacement)
{
    if (!old || !replacement || old == replacement)
        return;
    // Holds a reference for the whole call, because taking the node out of its parents may drop
    // the last other one.
    qxSmartPointer<qxNode> keep(old);
    auto* oldGroup = qxGroup::dynamicCast(old);
    auto* newGroup = qxGroup::dynamicCast(replacement);
    if (oldGroup && newGroup)
        while (oldGroup->getChildCount() > 0)
        {
            // Taking the front child and appending it keeps the children in order. If either node
            // is not a group, the children stay where they are.
            qxSmartPointer<qxNode> child = oldGroup->removeChild(0);
            newGroup->appendChild(child.get());
        }
    // Parents as they are now: replacing changes the list.
    std::vector<qxNode*> parents;
    for (int i = 0; i < old->getParentCount(); ++i)
        parents.push_back(old->getParent(i));
    for (qxNode* parent : parents)
    {
        auto* group = qxGroup::dynamicCast(parent);
        if (const int at = group ? group->getChild(old) : -1; at >= 0)
        {
            // Remove and insert use the same position, so the replacement keeps the old node's
            // place among its siblings and the draw order does not change.
            group->removeChild(at);
            group->insertChild(at, replacement);
            continue;
        }
        // A parent that holds no child list knows the node only by the link.
        old->removeParent(parent);
        replacement->addParent(parent);
    }
}

// Makes room for a bone inserted at the given index: for bone 2, selects with indices 1, 2 and 3
// become 1, 3 and 4. Returns false only when there is no graph.
bool qxSkin::incrementBoneIndices(int bone)
{
    if (!_skinnedGraph)
        return false;
    std::vector<qxNode*> seen;
    eachNode(
        _skinnedGraph,
        [bone](qxNode* node)
        {
            if (auto* select = qxModelViewMatrixBoneSelect::dynamicCast(node);
                select && select->_matrixIndex >= bone)
                ++select->_matrixIndex;
        },
        seen);
    return true;
}

// Closes the gap left by a removed bone: for bone 2, index 3 becomes 2, index 1 stays, and selects
// with index 2 are taken out, their children moving up into each parent group.
bool qxSkin::removeBone(int bone)
{
    if (!_skinnedGraph)
        return false;
    std::vector<qxNode*> seen, removed;
    eachNode(
        _skinnedGraph,
        [bone, &removed](qxNode* node)
        {
            if (auto* select = qxModelViewMatrixBoneSelect::dynamicCast(node))
            {
                if (select->_matrixIndex > bone)
                    --select->_matrixIndex;
                else if (select->_matrixIndex == bone)
                    removed.push_back(select);
            }
        },
        seen);
    for (qxNode* node : removed)
    {
        auto* select = static_cast<qxModelViewMatrixBoneSelect*>(node);
        // Keeps the select alive while its parents let go of it.
        qxSmartPointer<qxNode> keep(select);
        std::vector<qxNode*> parents;
        for (int i = 0; i < select->getParentCount(); ++i)
            parents.push_back(select->getParent(i));
        for (qxNode* parent : parents)
            if (auto* group = qxGroup::dynamicCast(parent))
            {
                const int at = group->getChild(select);
                if (at < 0)
                    continue;
                // The children go in ahead of the select, in order, pushing it back each time:
                // with the select at 1 and two children they land at 1 and 2 and the select at 3.
                // It is then removed by pointer, since its position has moved.
                for (int c = 0; c < select->getChildCount(); ++c)
                    group->insertChild(at + c, select->getChild(c));
                group->removeChild(select);
            }
        // Emptying the detached select ends its hold on children that now belong to the parents.
        // It also means a matching select nested inside it is later handled through its new
        // parents only.
        while (select->getChildCount() > 0)
            select->removeChild(select->getChildCount() - 1);
    }
    return true;
}

// ---- traversal callbacks

QX_TRAVERSAL_RETURN qxCommonTraverseModelViewMatrixBoneSelect(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    auto* select = static_cast<qxModelViewMatrixBoneSelect*>(node);
    qxMatrix44f* palette = t->getCurrentBoneMatrixPalette();
    const int length = t->getCurrentBoneMatrixPaletteLength();
    const int index = select->_matrixIndex;
    // Without a usable bone the subtree is skipped, but the traversal goes on. A negative length
    // means the length is not known, and then only the lower bound is tested.
    if (!palette || index < 0 || (length >= 0 && index >= length))
        return QX_TRAVERSAL_CONTINUE;
    auto* attr = t->allocateAttrFromPool<qxModelViewMatrixAttr>();
    if (!attr)
        return QX_TRAVERSAL_CONTINUE;
    qxMatrix44f m;
    // The bone's matrix comes first and entry 0 second, so index 3 yields palette[3] times
    // palette[0].
    m.multiply(palette[index], palette[0]);
    attr->setMatrix(m);
    t->_attrStack->fastPushAttr(attr);
    QX_TRAVERSAL_RETURN r = qxTraverseGroup(traversal, node);
    t->_attrStack->fastPopAttr(attr);
    return skinPassStop(r);
}

QX_TRAVERSAL_RETURN qxCommonTraverseBlendMatrixSelect(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    auto* select = static_cast<qxBlendMatrixSelect*>(node);
    const qxMatrix44f* palette = t->getCurrentBlendMatrixPalette();
    const int length = t->getCurrentBlendMatrixPaletteLength();
    auto* attr = t->allocateAttrFromPool<Attrs::qxBlendMatricesAttr>();
    if (attr)
    {
        const int n = select->getBlendMatrixIndexCount();
        attr->configure((unsigned int)n);
        // The loop is also bounded by the count the attribute really holds, in case configure
        // provided fewer matrices than asked for.
        for (int i = 0; i < n && attr->getMatrices() && i < (int)attr->_currentMatrixCount; ++i)
        {
            const int slot = select->getBlendMatrixIndex(i);
            // A slot outside the palette (a damaged file) blends by the identity.
            attr->getMatrices()[i] =
                palette && slot >= 0 && slot < length ? palette[slot] : qxMatrix44f::identityMatrix;
        }
        t->_attrStack->fastPushAttr(attr);
    }
    // Unlike a bone select, this node is traversed even without a palette or an attribute, so its
    // geometry is still reached.
    QX_TRAVERSAL_RETURN r = qxCommonTraverseAttributeSet(traversal, node);
    if (attr)
        t->_attrStack->fastPopAttr(attr);
    return skinPassStop(r);
}

QX_TRAVERSAL_RETURN qxCommonTraverseJoint(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    auto* top =
        static_cast<qxModelViewMatrixAttr*>(t->_attrStack->getTop(qxModelViewMatrixAttr::getClassTypeSafe()));
    // A chain starts from the matrix in force where its first joint hangs, or from the identity
    // when none was pushed. It is copied because the walk pushes further matrices.
    const qxMatrix44f parent = top ? top->_m : qxMatrix44f::identityMatrix;
    static_cast<qxJoint*>(node)->traverseJoint(t, parent, t->getTimeAsLong());
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCompileTraverseModelViewMatrixBoneSelect(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCompileTraversal*>(traversal);
    auto* select = static_cast<qxModelViewMatrixBoneSelect*>(node);
    t->_isSkin = true;
    qxSmartPointer<qxModelViewMatrixAttr> attr = freshSkinObject<qxModelViewMatrixAttr>();
    qxSmartPointer<qxCompiledTransform> record = freshSkinObject<qxCompiledTransform>();
    // Both objects are needed before either list grows, so a failed allocation adds neither a
    // matrix nor a record. The subtree is still compiled.
    if (!attr || !record)
        return skinPassStop(qxTraverseGroup(traversal, node));
    // No matrix is computed here: the record names the palette bone as its parent, and -1 says
    // that it has no bone of its own.
    record->_parentIdx = select->_matrixIndex;
    record->_boneIndex = -1;
    t->_mvmList->append(attr.get());
    t->_xformInfoList->append(record.get());
    t->_attrStack->fastPushAttr(attr.get());
    QX_TRAVERSAL_RETURN r = qxTraverseGroup(traversal, node);
    t->_attrStack->fastPopAttr(qxModelViewMatrixAttr::getClassTypeSafe());
    return skinPassStop(r);
}

QX_TRAVERSAL_RETURN qxCompileTraverseBlendMatrixSelect(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCompileTraversal*>(traversal);
    auto* select = static_cast<qxBlendMatrixSelect*>(node);
    t->_isSkin = true;
    qxSmartPointer<Attrs::qxBlendMatrixPaletteAttr> attr = freshSkinObject<Attrs::qxBlendMatrixPaletteAttr>();
    if (!attr)
        return skinPassStop(qxCommonTraverseAttributeSet(traversal, node));
    const int n = select->getBlendMatrixIndexCount();
    attr->configureWithoutCache((unsigned int)n);
    // Copies slots, not matrices: slots 4, 0, 7 go into the attribute as they are, to be resolved
    // against a palette later.
    for (int i = 0; i < n && attr->getMatrixIndices() && i < (int)attr->_currentMatrixCount; ++i)
        attr->getMatrixIndices()[i] = (unsigned int)select->getBlendMatrixIndex(i);
    if (t->_bmpaList)
        t->_bmpaList->append(attr.get());
    t->_attrStack->fastPushAttr(attr.get());
    QX_TRAVERSAL_RETURN r = qxCommonTraverseAttributeSet(traversal, node);
    t->_attrStack->fastPopAttr(attr.get());
    return skinPassStop(r);
}

QX_TRAVERSAL_RETURN qxCompileTraverseJoint(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCompileTraversal*>(traversal);
    auto* joint = static_cast<qxJoint*>(node);
    // The counter holds the joint nesting depth, so zero means this joint has no joint above it.
    // Only then is the matrix below the chain looked up; deeper joints keep the index found by the
    // first one.
    const bool chainStart = t->_jointChainCount == 0;
    if (chainStart)
    {
        Attrs::qxAttr* top = t->_attrStack->getTop(qxModelViewMatrixAttr::getClassTypeSafe());
        t->_jointBaseMvmIndex = top ? t->_mvmList->find(static_cast<qxObject*>(top)) : -1;
    }
    ++t->_jointChainCount;
    // The joint's record is the next one the transform compile makes: it carries the joint's
    // blending-matrix slot and inverse joint matrix for skeleton extraction. A joint whose
    // target is not the model-view matrix makes no record.
    const int at = t->_xformInfoList ? t->_xformInfoList->getCount() : 0;
    // The slot is the list's length before the append, so with two matrices already listed this
    // joint gets slot 2. Appending before the subtree is compiled puts parents ahead of their
    // children.
    const int slot = joint->_blendingMatrix && t->_moList ? t->_moList->getCount() : -1;
    if (slot >= 0)
        t->_moList->append(joint->_blendingMatrix);
    QX_TRAVERSAL_RETURN r = qxCompileTraverseTransform(traversal, node);
    if (joint->_target == qxTransform::MODEL_VIEW_MATRIX && t->_xformInfoList &&
        at < t->_xformInfoList->getCount())
        if (qxCompiledTransform* record = t->_xformInfoList->get(at))
        {
            record->_moIdx = slot;
            // Points into the joint itself, so the joint must outlive the use of the record.
            record->_invJoint = slot >= 0 ? &joint->_inverseOriginalTransform : nullptr;
            record->_isJointChainStart = chainStart;
        }
    --t->_jointChainCount;
    return skinPassStop(r);
}

} // namespace Qon::Sg
