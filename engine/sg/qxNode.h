// The node model of the scene graph: qxNode, the base of every node, and qxGroup, the node with an
// ordered list of children. A graph is acyclic but may share nodes; every node knows its parents
// (without holding them) so that summary flags can travel upwards.
#pragma once

#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Core
{
class qxMetaEnum;
}
namespace Qon::Math
{
class qxVolume;
}

namespace Qon::Sg
{

class qxGroup;
class qxNode;
class qxNonRefCountedNodeList;
class qxNodeList;

class qxNode : public Core::qxNamedObject
{
    QX_DECLARE_SG_CLASS(qxNode)
public:
    enum NODE_FLAGS
    {
        START_BIT = 1,
        HAS_LIGHT = 1,
        HAS_TRANSFORM = 2,
        USE_RENDER_LIST = 4,
        USE_RENDER_LIST_DELETE_ORIGINAL = 8,
        IS_COLLIDABLE = 16,
        IS_INVISIBLE = 32,
        IS_DYNAMIC = 64,
        ENDBIT = 64
    };

    qxNode() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;

    virtual int getParentCount() const;
    // No range check: the caller keeps the index below the count.
    virtual qxNode* getParent(int i) const;
    virtual bool hasChildren();
    // Whether a matrix could be folded into the node without changing other paths through it.
    virtual bool isTransformable() const;
    virtual void transform(const Math::qxMatrix44f& m);
    // on: the bits are or-ed in; off: they are cleared.
    virtual void setFlags(int flags, bool on);
    virtual void setFlags(int flags);
    virtual int getInherantFlags();
    virtual void reset();
    // Puts the group in this node's place under each of its parents and adopts the node into it.
    virtual void insertGroupAbove(qxGroup* group);
    // A node class may refuse a parent by answering false.
    virtual bool addParent(qxNode* parent);
    virtual bool removeParent(qxNode* parent);

    int getFlags() const { return _flags; }
    // Sets the propagating bits of flags here and on every ancestor that lacks them.
    void propagateFlagsUp(unsigned int flags);

    // Pre-order, depth-first search from root for a node of the class (or a derived one) named name.
    static qxNode* findNamedNodeOfType(qxNode* root, const char* name, Core::qxMetaObject* type);

    static unsigned int getPropagationMask() { return flagMask; }
    static void setPropagationMask(unsigned int mask) { flagMask = mask; }
    static Core::qxMetaEnum* getNODE_FLAGSMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_bound = nullptr;
    static inline Core::qxMetaField* k_parentList = nullptr;
    static inline Core::qxMetaField* k_flags = nullptr;

    // The flags that travel to ancestors; process-wide.
    static unsigned int flagMask;

    Math::qxVolume* _bound;
    qxNonRefCountedNodeList* _parentList;
    int _flags;
};

QX_DECLARE_SG_OBJECT_LIST(qxNodeList, Core::qxTObjectList, qxNode)
QX_DECLARE_SG_OBJECT_LIST(qxNodeListList, Core::qxTObjectList, qxNodeList)
QX_DECLARE_SG_OBJECT_LIST(qxNonRefCountedNodeList, Core::qxTNonRefCountedObjectList, qxNode)

class qxGroup : public qxNode
{
    QX_DECLARE_SG_CLASS(qxGroup)
public:
    qxGroup() {}

    void userRelease() override;
    void postFileRead() override;
    bool hasChildren() override;
    bool isTransformable() const override;
    void transform(const Math::qxMatrix44f& m) override;
    // Whether the order of the children carries meaning (switches, levels of detail).
    virtual bool isChildrenOrdered() const;

    // 0 <= index <= child count. False for a null or refusing child; nothing changes then.
    bool insertChild(int index, qxNode* child);
    // The new child count, or -1 when the child was refused.
    int appendChild(qxNode* child);
    // The removed child with one reference, or null when the index is not below the count.
    qxSmartPointer<qxNode> removeChild(int index);
    // The index the first occurrence stood at, or -1.
    int removeChild(qxNode* child);
    qxNode* getChild(int index) const;
    int getChild(qxNode* child) const;
    int getChildCount() const;
    // Clears upwards the propagating bits of flags that no remaining child still brings.
    void removeFlagsUp(unsigned int flags);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_childList = nullptr;

    qxNodeList* _childList;
};

} // namespace Qon::Sg
