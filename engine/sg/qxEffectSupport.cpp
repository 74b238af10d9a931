/*
 * Keeps class-wide render states alive by counting instances, and moves lists of attributes on and
 * off the traversal's stack. The public push and pop functions all end in the two templates
 * pushAll() and popAll(), so both list types follow the same order and the same treatment of null.
 */
#include "engine/sg/qxEffectSupport.h"

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxRegistry.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

void qxClassRenderStates::release()
{
    // From 2 the count drops to 1 and nothing else happens; from 1 it reaches 0 and the states go.
    // At 0 it does not turn negative, but whatever is held is still dropped.
    if (_users > 0 && --_users > 0)
        return;
    dropHeld();
}

void qxClassRenderStates::dropHeld()
{
    // The list is emptied before the first release, so an object whose release reaches back into
    // this holder cannot disturb the loop.
    std::vector<Core::qxObject*> held;
    held.swap(_held);
    for (Core::qxObject* object : held)
        object->release();
}

bool qxSgIniFlag(const char* key, bool current)
{
    // Starting from `current` gives the right answer when there is no core or registry to ask.
    bool value = current;
    if (Core::DazCore && Core::DazCore->_registry)
        Core::DazCore->_registry->getValue(7, key, value, current, true);
    return value;
}

void qxRunTimeReference(Core::qxMetaField* field, Core::qxMetaObject* target, bool created)
{
    Utils::qxRestrictReference(field, target, created);
    field->_persistent = false;
}

namespace
{
// Needs the same list, with the same null entries, in the matching popAll(): {a, null, b} pushes
// a, b and pops b, a.
template <class Range> void pushAll(qxCommonTraversal* traversal, const Range& attrs, bool override)
{
    qxAttrStackManager* stack = traversal->getAttrStackManager();
    for (Attrs::qxAttr* a : attrs)
        if (a)
            override ? stack->fastPushOverride(a) : stack->fastPushAttr(a);
}
template <class Range> void popAll(qxCommonTraversal* traversal, const Range& attrs, bool override)
{
    qxAttrStackManager* stack = traversal->getAttrStackManager();
    // The iterator starts one past the end, so it steps back before it reads; an empty list does
    // nothing.
    for (auto it = attrs.end(); it != attrs.begin();)
        if (Attrs::qxAttr* a = *--it)
            override ? stack->fastPopOverride(a) : stack->fastPopAttr(a);
}
} // namespace

void qxPushOverrides(qxCommonTraversal* traversal, std::initializer_list<Attrs::qxAttr*> attrs)
{
    pushAll(traversal, attrs, true);
}
void qxPopOverrides(qxCommonTraversal* traversal, std::initializer_list<Attrs::qxAttr*> attrs)
{
    popAll(traversal, attrs, true);
}
void qxPushAttrs(qxCommonTraversal* traversal, std::initializer_list<Attrs::qxAttr*> attrs)
{
    pushAll(traversal, attrs, false);
}
void qxPopAttrs(qxCommonTraversal* traversal, std::initializer_list<Attrs::qxAttr*> attrs)
{
    popAll(traversal, attrs, false);
}
void qxPushOverrides(qxCommonTraversal* traversal, const qxAttrSequence& attrs)
{
    pushAll(traversal, attrs, true);
}
void qxPopOverrides(qxCommonTraversal* traversal, const qxAttrSequence& attrs)
{
    popAll(traversal, attrs, true);
}
void qxPushAttrs(qxCommonTraversal* traversal, const qxAttrSequence& attrs)
{
    pushAll(traversal, attrs, false);
}
void qxPopAttrs(qxCommonTraversal* traversal, const qxAttrSequence& attrs)
{
    popAll(traversal, attrs, false);
}

} // namespace Qon::Sg
