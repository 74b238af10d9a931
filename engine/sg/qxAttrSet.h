// Render state enters the graph through attribute sets: a group with attributes that a rendering
// traversal pushes around its children. An override set pushes them as overrides.
#pragma once

#include "engine/attrs/qxAttrList.h"
#include "engine/sg/qxNode.h"

namespace Qon::Sg
{

class qxAttrSet : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxAttrSet)
public:
    qxAttrSet() {}

    // Resets every attribute (what they hold in a visual context); children are not visited.
    void reset() override;
    virtual void setAttrs(Attrs::qxAttrList* list);
    virtual void setTriggerState(bool on);

    int getAttrCount() const { return _attributes ? _attributes->getCount() : 0; }
    // No range check.
    Attrs::qxAttr* getAttr(int i) const { return static_cast<Attrs::qxAttr*>(_attributes->get(i)); }
    void appendAttr(Attrs::qxAttr* attr);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_attributes = nullptr;
    static inline Core::qxMetaField* k_trigger = nullptr;

    Attrs::qxAttrList* _attributes;
    // The traversal emits the state change here at once instead of with the next geometry.
    bool _trigger;
};

class qxOverrideAttrSet : public qxAttrSet
{
    QX_DECLARE_SG_CLASS(qxOverrideAttrSet)
public:
    qxOverrideAttrSet() {}
};

QX_DECLARE_SG_OBJECT_LIST(qxNonRefCountedAttrSetList, Core::qxTNonRefCountedObjectList, qxAttrSet)

} // namespace Qon::Sg
