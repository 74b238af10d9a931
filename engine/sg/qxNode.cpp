/*
 * Implements the scene graph's links and the flags that travel along them. Groups hold child
 * lists, while a node keeps an uncounted list of parents with one entry per link, so it can sit
 * under several groups or twice under one. Insertion and removal go through qxGroup, which updates
 * both sides and then the flags: propagateFlagsUp spreads a new child's flags to its ancestors,
 * and removeFlagsUp withdraws those that no remaining child supplies. Parent lists are not stored,
 * so postFileRead rebuilds them from the children.
 */
#include "engine/sg/qxNode.h"

#include <cstring>
#include <vector>

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxVolume.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

// Only these two climb to the ancestors, telling what a subtree contains; the other flags concern
// the node alone.
unsigned int qxNode::flagMask = qxNode::HAS_LIGHT | qxNode::HAS_TRANSFORM;

// ---- qxNode

// A node creates its parent list with itself, so the list's class must be known first.
static const qxVoidFunction nodeFirst[] = {&qxNonRefCountedNodeList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxNode, ::Qon::Core::qxNamedObject, &qxNode::dazRegisterInitialize, nullptr, nodeFirst)

void qxNode::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxNode, _bound, qxObjectRefMetaField),
        QX_FIELD(qxNode, _parentList, qxObjectRefMetaField),
        QX_FIELD(qxNode, _flags, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), Math::qxVolume::getClassTypeSafe(), false);
    qxMetaField* parents = declared.field(1);
    Utils::qxRestrictReference(parents, qxNonRefCountedNodeList::getClassTypeLazy(), true);
    // Parents are rebuilt from the children lists; they are never stored, copied or reset.
    parents->_persistent = false;
    parents->_resetMethod = qxMetaField::kResetByNoReset;
    parents->_shallowCopyMethod = qxMetaField::kCopyByNoCopy;
    parents->_deepCopyMethod = qxMetaField::kCopyByNoCopy;
    parents->_constructCopyMethod = qxMetaField::kCopyByNoCopy;
    declared.complete();
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxNodeList, ::Qon::Core::qxObjectList, qxNode)
QX_IMPLEMENT_SG_OBJECT_LIST(qxNodeListList, ::Qon::Core::qxObjectList, qxNodeList)
QX_IMPLEMENT_SG_OBJECT_LIST(qxNonRefCountedNodeList, ::Qon::Core::qxNonRefCountedObjectList, qxNode)

qxMetaEnum* qxNode::getNODE_FLAGSMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"START_BIT",
                                        "HAS_LIGHT",
                                        "HAS_TRANSFORM",
                                        "USE_RENDER_LIST",
                                        "USE_RENDER_LIST_DELETE_ORIGINAL",
                                        "IS_COLLIDABLE",
                                        "IS_INVISIBLE",
                                        "IS_DYNAMIC",
                                        "ENDBIT"};
    // Two values occur twice, 1 and 64, so a number does not always lead back to one name.
    static const int values[] = {1, 1, 2, 4, 8, 16, 32, 64, 64};
    return qxMetaEnum::getOrCreate(&meta, "NODE_FLAGS", names, values, 9);
}

void qxNode::userInstantiate(bool fromFile)
{
    qxNamedObject::userInstantiate(fromFile);
    if (!fromFile)
        setFlags(getInherantFlags(), true);
}

void qxNode::userRelease()
{
    qxNamedObject::userRelease();
}

int qxNode::getParentCount() const
{
    return _parentList ? _parentList->getCount() : 0;
}

qxNode* qxNode::getParent(int i) const
{
    return _parentList->get(i);
}

bool qxNode::hasChildren()
{
    return false;
}

bool qxNode::isTransformable() const
{
    // A matrix baked into a node with two parents would move it in both places.
    return getParentCount() < 2;
}

void qxNode::transform(const Math::qxMatrix44f&) {}

void qxNode::setFlags(int flags, bool on)
{
    if (on)
        _flags |= flags;
    else
        _flags &= ~flags;
}

void qxNode::setFlags(int flags)
{
    _flags = flags;
}

int qxNode::getInherantFlags()
{
    return 0;
}

void qxNode::reset() {}

bool qxNode::addParent(qxNode* parent)
{
    if (_parentList)
        _parentList->qxTDataList<qxObject*>::append(parent);
    return true;
}

bool qxNode::removeParent(qxNode* parent)
{
    if (!_parentList)
        return false;
    int i = _parentList->qxTDataList<qxObject*>::find(static_cast<qxObject*>(parent), 0);
    if (i < 0)
        return false;
    // Removes one entry only: a node listed twice under a parent keeps the other link.
    _parentList->qxTDataList<qxObject*>::remove(i);
    return true;
}

void qxNode::propagateFlagsUp(unsigned int flags)
{
    unsigned int m = flags & flagMask;
    // Flags already present here were passed to the ancestors when they were added, so the climb
    // can stop. With HAS_LIGHT and IS_INVISIBLE coming in (33), the mask 3 leaves 1, and a node
    // that already has bit 1 ends it.
    if ((m & ~(unsigned int)_flags) == 0)
        return;
    _flags |= (int)m;
    for (int i = 0; i < getParentCount(); ++i)
        getParent(i)->propagateFlagsUp((unsigned int)_flags);
}

void qxNode::insertGroupAbove(qxGroup* group)
{
    if (!group || group == this)
        return;
    // Keeps this node alive while it is out of the graph: the loop may remove it from the last
    // list that holds it.
    qxSmartPointer<qxNode> self(this);
    // The parents on entry, each once: the loop below changes the parent list.
    std::vector<qxNode*> parents;
    for (int i = 0; i < getParentCount(); ++i)
    {
        qxNode* p = getParent(i);
        bool seen = false;
        for (qxNode* q : parents)
            seen = seen || q == p;
        if (!seen)
            parents.push_back(p);
    }
    for (qxNode* p : parents)
    {
        qxGroup* parent = qxGroup::dynamicCast(p);
        if (!parent)
            continue;
        int i = parent->getChild(this);
        if (i < 0)
            continue;
        // Inserting first keeps the place: A, this, B becomes A, group, this, B and then A, group,
        // B.
        parent->insertChild(i, group);
        parent->removeChild(this);
    }
    // Comes last so that this node's flags climb through the group into the parents the group has
    // just joined.
    group->appendChild(this);
}

qxNode* qxNode::findNamedNodeOfType(qxNode* root, const char* name, qxMetaObject* type)
{
    if (!root)
        return nullptr;
    const char* own = root->getName();
    // A node is tested before its children and the first match wins. A null type, a null name or
    // an empty own name never matches.
    if (type && root->isOfType(type) && name && own && *own && std::strcmp(own, name) == 0)
        return root;
    if (qxGroup* group = qxGroup::dynamicCast(root))
    {
        int n = group->getChildCount();
        for (int i = 0; i < n; ++i)
            if (qxNode* found = findNamedNodeOfType(group->getChild(i), name, type))
                return found;
    }
    return nullptr;
}

// ---- qxGroup

static const qxVoidFunction groupThen[] = {&qxNodeList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxGroup, qxNode, &qxGroup::dazRegisterInitialize, nullptr, groupThen)

void qxGroup::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxGroup, _childList, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxNodeList::getClassTypeLazy(), true);
    declared.field(0)->_resetMethod = qxMetaField::kResetByNoReset;
    declared.complete();
}

void qxGroup::userRelease()
{
    // Children hold uncounted pointers to this group, so these must go before the group does.
    int n = getChildCount();
    for (int i = 0; i < n; ++i)
        if (qxNode* child = getChild(i))
            child->removeParent(this);
    qxNode::userRelease();
}

void qxGroup::postFileRead()
{
    qxNode::postFileRead();
    int n = getChildCount();
    for (int i = 0; i < n; ++i)
    {
        qxNode* child = getChild(i);
        if (!child)
            continue;
        // k counts the child in this list, l this group in the child's parent list; the loops
        // below bring l to k. A child listed twice with no parent entry gets two, and its second
        // turn finds nothing to do.
        int k = 0;
        for (int j = 0; j < n; ++j)
            k += getChild(j) == child;
        int l = 0;
        for (int j = 0; j < child->getParentCount(); ++j)
            l += child->getParent(j) == this;
        for (; l < k; ++l)
            child->addParent(this);
        for (; l > k; --l)
            child->removeParent(this);
    }
}

bool qxGroup::hasChildren()
{
    return getChildCount() > 0;
}

bool qxGroup::isTransformable() const
{
    if (getParentCount() > 1)
        return false;
    int n = getChildCount();
    for (int i = 0; i < n; ++i)
    {
        qxNode* child = getChild(i);
        if (child && !child->isTransformable())
            return false;
    }
    return true;
}

void qxGroup::transform(const Math::qxMatrix44f& m)
{
    // isTransformable should be asked first: a child listed twice would get the matrix twice, and
    // its two parent entries make that test fail.
    int n = getChildCount();
    for (int i = 0; i < n; ++i)
        if (qxNode* child = getChild(i))
            child->transform(m);
}

bool qxGroup::isChildrenOrdered() const
{
    return false;
}

bool qxGroup::insertChild(int index, qxNode* child)
{
    if (!child || !_childList)
        return false;
    // An index equal to the child count is allowed and appends.
    if (index < 0 || index > getChildCount())
        return false;
    if (!child->addParent(this))
        return false;
    _childList->insert(index, child);
    propagateFlagsUp((unsigned int)child->_flags);
    return true;
}

int qxGroup::appendChild(qxNode* child)
{
    int n = getChildCount();
    // Gives the new child count, not the index: appending to 2 children returns 3.
    return insertChild(n, child) ? n + 1 : -1;
}

qxSmartPointer<qxNode> qxGroup::removeChild(int index)
{
    qxSmartPointer<qxNode> child;
    if (index < 0 || index >= getChildCount())
        return child;
    // The smart pointer keeps the child alive once the list lets go, for the flag update below and
    // for the caller.
    child = getChild(index);
    if (child)
        child->removeParent(this);
    _childList->remove(index);
    // Runs after the removal, because removeFlagsUp looks at the children that are left.
    if (child)
        removeFlagsUp((unsigned int)child->_flags);
    return child;
}

int qxGroup::removeChild(qxNode* child)
{
    int i = getChild(child);
    // The returned pointer is dropped, so the child may be destroyed here if nothing else holds
    // it.
    if (i >= 0)
        removeChild(i);
    return i;
}

qxNode* qxGroup::getChild(int index) const
{
    return _childList->get(index);
}

int qxGroup::getChild(qxNode* child) const
{
    if (!_childList)
        return -1;
    return _childList->qxTDataList<qxObject*>::find(static_cast<qxObject*>(child), 0);
}

int qxGroup::getChildCount() const
{
    // A list whose block was already given back (a graph being torn down) has no children left.
    return _childList && _childList->getData() ? _childList->getCount() : 0;
}

void qxGroup::removeFlagsUp(unsigned int flags)
{
    // Flags inherent to the group itself stay, whatever its children do.
    unsigned int m = flags & flagMask & ~(unsigned int)getInherantFlags();
    if (m == 0)
        return;
    unsigned int c = 0;
    int n = getChildCount();
    for (int i = 0; i < n; ++i)
        if (qxNode* child = getChild(i))
            c |= (unsigned int)child->_flags;
    // With both flags going (3) and a remaining child that has HAS_TRANSFORM (2), r is 1: only the
    // light flag is cleared and passed up.
    unsigned int r = m & ~c & flagMask;
    if (r == 0)
        return;
    // Cleared before the climb, as each parent group reads this node's flags to decide for itself.
    setFlags((int)r, false);
    for (int i = 0; i < getParentCount(); ++i)
        if (qxGroup* parent = qxGroup::dynamicCast(getParent(i)))
            parent->removeFlagsUp(r);
}

} // namespace Qon::Sg
