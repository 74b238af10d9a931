/*
 * Keeps the current render state as an array of stacks, where a class's _id plus a unit gives the
 * index. Classes reach the process-wide list through registerClass, and each manager turns that
 * list into stacks with shared defaults once setup has given it its two helper managers. From then
 * on pushes and pops go through noteChange, which queues the index for both flushes, and a flush
 * reads the effective value of the queued stacks alone. Because _id is shared by all managers, one
 * that needs more room moves the indices in the others too. Lights take their index from a slot
 * table instead of a unit.
 */
#include "engine/sg/qxAttrStackManager.h"

#include "engine/attrs/qxAttrDefaultManager.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/sg/qxCompositeMatrix.h"
#include "engine/sg/qxObjectPool.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Attrs::qxAttr;
using Attrs::qxLightAttr;
using Attrs::qxLightStateAttr;

// Created by the first registerClass call that accepts a class, and released when the manager
// class is destroyed.
qxMetaObjectList* _gAttrMetaObjectList = nullptr;
// Holds plain pointers, so a manager must take itself out before it goes; the list lives from the
// first manager appended until the last one is removed.
qxNonRefCountedAttrStackManagerList* _gAttrStackManagerList = nullptr;

namespace
{
// Restricts the field to a type and decides whether the pointer is counted. Fields that merely
// remember an object pass false for counted.
void objectReference(qxMetaField* field, qxMetaObject* type, bool built, bool counted)
{
    Utils::qxRestrictReference(field, type, built);
    static_cast<qxObjectRefMetaField*>(field)->_refCounted = counted;
}
} // namespace

// ---- qxAttrStack

QX_IMPLEMENT_SG_CLASS(qxAttrStack, ::Qon::Utils::qxNonRefCountedObjectStack,
                      &qxAttrStack::dazRegisterInitialize, nullptr, nullptr)

void qxAttrStack::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAttrStack, _default, qxObjectRefMetaField),
        QX_FIELD(qxAttrStack, _cachedOverride, qxIntMetaField),
        QX_FIELD(qxAttrStack, _popProc, qxRawRefMetaField),
        QX_FIELD(qxAttrStack, _hasChangedFromLastIncrementalFlush, qxBoolMetaField),
        QX_FIELD(qxAttrStack, _lastIncrementalFlushedAttr, qxObjectRefMetaField),
        QX_FIELD(qxAttrStack, _hasChangedFromRoot, qxBoolMetaField),
        QX_FIELD(qxAttrStack, _lastFlushedAttr, qxObjectRefMetaField),
        QX_FIELD(qxAttrStack, _cachedRenderPackage, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxMetaObject* attr = qxAttr::getClassTypeSafe();
    // The numbers given to field() are positions in the table above, so inserting or reordering an
    // entry means adjusting them as well.
    objectReference(declared.field(0), attr, false, true);
    // 0 is a valid position for an override, so "none" has to be -1 from the start.
    declared.as<qxIntMetaField>(1)->setDefault(-1);
    objectReference(declared.field(4), attr, false, false);
    objectReference(declared.field(6), attr, false, false);
    objectReference(declared.field(7), nullptr, false, false);
    declared.complete();
}

// Nested overrides leave _cachedOverride alone. With one plain entry below, the first override
// records position 1; a second one at position 2 is stored but has no effect until the first is
// gone.
void qxAttrStack::pushOverride(const qxAttr* attr)
{
    if (_cachedOverride < 0)
        _cachedOverride = _count;
    push(const_cast<qxAttr*>(attr));
}

// Example: push A, override B, push C gives count 3 and _cachedOverride 1, so B is the answer
// although C is on top. Popping C changes nothing; popping B as an override clears the mark and A
// takes effect.
qxAttr* qxAttrStack::getTopOrDefault() const
{
    // The upper bound matters when entries were removed without the mark being cleared: a position
    // at or past _count is no longer a live entry.
    if (_cachedOverride >= 0 && _cachedOverride < _count)
        return elementAt(_cachedOverride);
    if (_count > 0)
        return top();
    return _default;
}

void qxAttrStack::customReset()
{
    // The entries are not counted, so dropping the count is enough and there is nothing to
    // release.
    _count = 0;
    _cachedOverride = -1;
    _hasChangedFromLastIncrementalFlush = false;
    _hasChangedFromRoot = false;
    // The next incremental flush compares against this, so after a reset the default counts as
    // already handed out and a stack left untouched yields nothing.
    _lastIncrementalFlushedAttr = _default;
    _cachedRenderPackage = nullptr;
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxAttrStackList, ::Qon::Core::qxObjectList, qxAttrStack)
QX_IMPLEMENT_SG_OBJECT_LIST(qxNonRefCountedAttrStackManagerList, ::Qon::Core::qxNonRefCountedObjectList,
                            qxAttrStackManager)

QX_IMPLEMENT_SG_CLASS(qxAttrStackManagerPopFunctionList, ::Qon::Core::qxDataList,
                      &qxAttrStackManagerPopFunctionList::dazRegisterInitialize, nullptr, nullptr)

void qxAttrStackManagerPopFunctionList::dazRegisterInitialize()
{
    // Function addresses mean nothing in another process: never stored.
    if (!qxRawRefMetaField::_MetaField)
        qxRawRefMetaField::dazRegister();
    if (qxMemoryRefMetaField* data =
            qxDataList::redeclareData(_Meta, &k_data, qxRawRefMetaField::_MetaField, false))
        data->_persistent = false;
}

// ---- qxAttrStackManager

static const qxVoidFunction managerThen[] = {&qxAttrStackList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxAttrStackManager, ::Qon::Core::qxObject, &qxAttrStackManager::dazRegisterInitialize,
                      &qxAttrStackManager::dazRegisterUser, managerThen)

void qxAttrStackManager::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAttrStackManager, _numAttrs, qxIntMetaField),
        QX_FIELD(qxAttrStackManager, _attrStacks, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _attrDefaults, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _attrIncrementalUpdateList, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _attrRootUpdateList, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _nextAttrUpdateList, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _lightAttrAddrs, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _lightAttrStackAddrs, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _updateLightAttrs, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _popProcData, qxRawRefMetaField),
        QX_FIELD(qxAttrStackManager, _capabilityManager, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _defaultManager, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _simpleLightMgr, qxBoolMetaField),
        QX_FIELD(qxAttrStackManager, _lightDisableAttrPool, qxObjectRefMetaField),
        QX_FIELD(qxAttrStackManager, _stackChanged, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxMetaObject* intList = qxIntList::getClassTypeSafe();
    qxMetaObject* plainAttrs = Attrs::qxNonRefCountedAttrList::getClassTypeSafe();
    // Here too the positions follow the table above. Lists of attributes that others keep alive
    // use the uncounted list class, while the defaults are held in a counted one.
    objectReference(declared.field(1), qxAttrStackList::getClassTypeLazy(), true, true);
    objectReference(declared.field(2), Attrs::qxAttrList::getClassTypeSafe(), true, true);
    for (int i = 3; i <= 5; ++i)
        objectReference(declared.field(i), intList, true, true);
    objectReference(declared.field(6), plainAttrs, true, true);
    objectReference(declared.field(7), intList, true, true);
    objectReference(declared.field(8), plainAttrs, true, true);
    objectReference(declared.field(10), Gfx::qxCapabilityManager::getClassTypeSafe(), false, true);
    objectReference(declared.field(11), Attrs::qxAttrDefaultManager::getClassTypeSafe(), false, true);
    objectReference(declared.field(13), qxLightStateAttrPool::getClassTypeSafe(), true, true);
    declared.complete();
}

// Connects the class list to type registration: registerClass is the callback that receives
// classes, and the destructor frees the list.
void qxAttrStackManager::dazRegisterUser()
{
    qxMetaObject::registerClassDestructor(&qxAttrStackManager::_classDestructor);
    qxMetaObject::registerClassRegistrationCallback(&qxAttrStackManager::registerClass);
}

void qxAttrStackManager::userUnregister()
{
    if (_gAttrMetaObjectList)
        _gAttrMetaObjectList->release();
    // Cleared so that a later registerClass starts a new list instead of using the released one.
    _gAttrMetaObjectList = nullptr;
}

void qxAttrStackManager::_classDestructor()
{
    userUnregister();
}

// A manager read from a file stops after the base call: it is not entered in the live list and
// keeps the _simpleLightMgr value it has.
void qxAttrStackManager::userInstantiate(bool fromFile)
{
    qxObject::userInstantiate(fromFile);
    if (fromFile)
        return;
    if (!_gAttrStackManagerList)
        _gAttrStackManagerList =
            qxNonRefCountedAttrStackManagerList::_instantiateFromPool(qxMemoryPool::getDefaultMemoryPool());
    // Entered before the registration below, because placeListedClasses gives stacks only to
    // managers found in this list.
    if (_gAttrStackManagerList)
        _gAttrStackManagerList->qxTDataList<qxObject*>::append(this);
    registerKnownAttributes();
    // Without a registry the slot-based light handling stays in force.
    bool simple = false;
    if (DazCore && DazCore->_registry)
        DazCore->_registry->getValue(7, "simpleLightManagementState", simple, false, false);
    _simpleLightMgr = simple;
}

// Leaving the list comes first, so that class registration no longer reaches this manager while
// the base class tears it down.
void qxAttrStackManager::userRelease()
{
    if (_gAttrStackManagerList)
    {
        _gAttrStackManagerList->qxTDataList<qxObject*>::removeByValue(this);
        if (_gAttrStackManagerList->getCount() == 0)
        {
            _gAttrStackManagerList->release();
            _gAttrStackManagerList = nullptr;
        }
    }
    qxObject::userRelease();
}

// Both managers must be stored before registration, which returns at once if either is null.
// Removing the old stacks first makes a repeated call rebuild from index 0 with the new defaults
// and unit counts.
void qxAttrStackManager::setup(qxMetaObject*, Attrs::qxAttrDefaultManager* defaults,
                               Gfx::qxCapabilityManager* capabilities)
{
    Utils::qxSetReference(this, k_defaultManager, defaults);
    Utils::qxSetReference(this, k_capabilityManager, capabilities);
    removeAttributes();
    registerKnownAttributes();
}

// Places one class in this manager, at its known _id or, for a class not yet placed anywhere, at
// the given index. A missing helper manager, a null type or a negative index leaves everything
// unchanged.
void qxAttrStackManager::registerAttribute(qxMetaObject* type, int index)
{
    if (!_defaultManager || !_capabilityManager || !type || index < 0)
        return;
    int base;
    // -1 means no manager has placed the class. The first to do so fixes _id for all of them.
    if (type->_id == -1)
    {
        type->_id = index;
        base = index;
    }
    else
        base = type->_id > index ? type->_id : index;
    // A class without a fixed unit count is asked through its default attribute, and that answer
    // depends on this manager's capabilities. Two managers can therefore need different room for
    // the same class. At least one unit is kept.
    int units = qxGetNumUnits(type);
    if (units <= 0)
    {
        qxSmartPointer<qxAttr> first = _defaultManager->getSharedDefaultAttr(type, 0);
        units = first ? first->getUnitCount(_capabilityManager) : 1;
        if (units < 1)
            units = 1;
    }
    // The lists only grow here. With _numAttrs 3, _id 5 and 2 units, n becomes 7; indices 5 and 6
    // are filled below, and 3 and 4 are left for getStack callers to find without a stack.
    int n = base + units;
    if (n > _numAttrs)
    {
        _attrDefaults->setCount(n);
        _attrStacks->setCount(n);
        // If either list could not grow, _numAttrs keeps its old value, so lookups stay within
        // what both lists hold.
        if (_attrStacks->getCount() != n || _attrDefaults->getCount() != n)
            return;
        _numAttrs = n;
    }
    for (int k = 0; k < units; ++k)
    {
        qxSmartPointer<qxAttr> d = _defaultManager->getSharedDefaultAttr(type, k);
        qxSmartPointer<qxAttrStack> stack;
        stack.adopt(qxAttrStack::_instantiateFromPool(getMemoryPool()));
        // A stack that could not be created leaves its index as it was; the remaining units are
        // still tried.
        if (stack.isNull())
            continue;
        Utils::qxSetReference(stack, qxAttrStack::k_default, d);
        stack->_popProc = nullptr;
        // Marks the default as already handed out, so a push and pop before the first flush
        // produces no output.
        stack->_lastIncrementalFlushedAttr = d;
        _attrStacks->set(base + k, stack);
        _attrDefaults->set(base + k, d);
    }
}

namespace
{
// Creating a default attribute can register further attribute classes (the shared pool names its
// non-sharable classes, fields name their classes). While stacks are being built such classes are
// only listed; they are placed once the outermost registration is done, so that two classes never
// receive the same index.
int registrationDepth = 0;
} // namespace

// Walks the class list in order and appends each class at the end of this manager's stacks,
// keeping _id values equal across managers. Needs both helper managers, hence the early return
// before setup.
void qxAttrStackManager::registerKnownAttributes()
{
    if (!_defaultManager || !_capabilityManager || !_gAttrMetaObjectList)
        return;
    // While the depth is above zero, placeListedClasses returns immediately, so classes that
    // appear while a default is created are only added to the list.
    ++registrationDepth;
    // The count is read on every step: classes listed on the way are placed here too.
    for (int i = 0; i < _gAttrMetaObjectList->getCount(); ++i)
    {
        qxMetaObject* type = _gAttrMetaObjectList->get(i);
        // Read before the call, which may assign it. A class that was unplaced until now took the
        // end index, so no shift is worked out for it.
        int placed = type->_id;
        registerAttribute(type, _numAttrs);
        if (placed == -1 || i + 1 >= _gAttrMetaObjectList->getCount())
            continue;
        // This manager needs more units for the class than the others left room for: move every
        // later class up, in every other manager as well, so that indices stay the same everywhere.
        int next = _gAttrMetaObjectList->get(i + 1)->_id;
        // A next class that is unplaced, or that starts at or after the end of the current one,
        // leaves no overlap to resolve.
        if (next < 0 || next >= _numAttrs)
            continue;
        // Example: a class at 2 needs 4 units here, so _numAttrs is 6, but the next class has _id
        // 4. The delta is 2: the other managers get two empty indices at 4, and later classes move
        // from 4 to 6.
        int delta = _numAttrs - next;
        if (_gAttrStackManagerList)
            for (int m = 0; m < _gAttrStackManagerList->getCount(); ++m)
            {
                qxAttrStackManager* other = _gAttrStackManagerList->get(m);
                // This manager is left out because the later classes are still to be placed by
                // this loop, at their raised _id values.
                if (other != this)
                    other->shiftAttributeLists(next, delta);
            }
        for (int j = i + 1; j < _gAttrMetaObjectList->getCount(); ++j)
        {
            qxMetaObject* later = _gAttrMetaObjectList->get(j);
            if (later->_id >= 0)
                later->_id += delta;
        }
    }
    --registrationDepth;
    // Has an effect only once the outermost registration has ended; it then brings the other
    // managers up to date with classes placed here.
    placeListedClasses();
}

void qxAttrStackManager::placeListedClasses()
{
    if (registrationDepth > 0 || !_gAttrMetaObjectList || !_gAttrStackManagerList)
        return;
    // Raised here too, since registerAttribute may create defaults that list more classes. Those
    // are reached by this same loop, which reads the count again at each step.
    ++registrationDepth;
    for (int i = 0; i < _gAttrMetaObjectList->getCount(); ++i)
    {
        qxMetaObject* type = _gAttrMetaObjectList->get(i);
        if (type->_id < 0)
        {
            // The new index must be free everywhere, so the largest manager decides. With sizes 10
            // and 12 the class goes to 12 in both, and the smaller one has no stacks at 10 and 11.
            int top = 0;
            for (int m = 0; m < _gAttrStackManagerList->getCount(); ++m)
            {
                int n = _gAttrStackManagerList->get(m)->_numAttrs;
                top = n > top ? n : top;
            }
            for (int m = 0; m < _gAttrStackManagerList->getCount(); ++m)
                _gAttrStackManagerList->get(m)->registerAttribute(type, top);
            continue;
        }
        // Placed by one manager while it was building its stacks: the others follow.
        for (int m = 0; m < _gAttrStackManagerList->getCount(); ++m)
        {
            qxAttrStackManager* manager = _gAttrStackManagerList->get(m);
            if (!manager->getStack(type->_id))
                manager->registerAttribute(type, manager->_numAttrs);
        }
    }
    --registrationDepth;
}

// Accepts concrete classes derived from qxAttr, each one once. Placement follows directly, unless
// a registration is already running, in which case the class waits in the list.
void qxAttrStackManager::registerClass(qxMetaObject* type)
{
    if (!type || type->_abstractState || !qxAttr::_Meta || !type->isOfType(qxAttr::_Meta))
        return;
    if (!_gAttrMetaObjectList)
        _gAttrMetaObjectList = qxMetaObjectList::_instantiateFromPool(qxMemoryPool::getDefaultMemoryPool());
    if (!_gAttrMetaObjectList || _gAttrMetaObjectList->qxTDataList<qxObject*>::find(type, 0) >= 0)
        return;
    _gAttrMetaObjectList->append(type);
    placeListedClasses();
}

// The reset has to come first: it detaches the lights through _attrDefaults, which is emptied
// right after. The _id values of the classes stay, so registering again uses them as the lowest
// index.
void qxAttrStackManager::removeAttributes()
{
    reset();
    _attrDefaults->removeAll();
    _attrStacks->removeAll();
    _numAttrs = 0;
}

// Opens a gap of empty indices at the given position in both lists, which must stay parallel. A
// position at or past the end needs no gap, since nothing lies behind it.
void qxAttrStackManager::shiftAttributeLists(int at, int count)
{
    if (at >= _numAttrs || at < 0 || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        _attrStacks->insert(at, nullptr);
        _attrDefaults->insert(at, nullptr);
    }
    _numAttrs += count;
}

// Returns null for an index out of range as well as for one inside a gap; the push and pop methods
// rely on this to ignore such indices.
qxAttrStack* qxAttrStackManager::getStack(int index) const
{
    if (index < 0 || index >= _numAttrs || index >= _attrStacks->getCount())
        return nullptr;
    return _attrStacks->get(index);
}

// Entries can be null where no class has a stack. Do not keep the pointer across registration,
// which resizes the list.
qxAttrStack** qxAttrStackManager::getStacksArray() const
{
    return reinterpret_cast<qxAttrStack**>(_attrStacks->getArray());
}

// The two flags keep an index from being queued twice, however often its stack changes between
// flushes. They are separate because the two flushes run independently and clear their own flag.
void qxAttrStackManager::noteChange(qxAttrStack* stack, int index)
{
    if (!stack->_hasChangedFromLastIncrementalFlush)
    {
        _attrIncrementalUpdateList->append(index);
        stack->_hasChangedFromLastIncrementalFlush = true;
    }
    if (!stack->_hasChangedFromRoot)
    {
        _attrRootUpdateList->append(index);
        stack->_hasChangedFromRoot = true;
    }
    _stackChanged = true;
}

void qxAttrStackManager::fastPushAttr(const qxAttr* attr, int index)
{
    qxAttrStack* stack = getStack(index);
    if (!stack)
        return;
    stack->push(const_cast<qxAttr*>(attr));
    noteChange(stack, index);
}

void qxAttrStackManager::fastPopAttr(int index)
{
    qxAttrStack* stack = getStack(index);
    if (!stack || stack->getDepth() == 0)
        return;
    // The callback needs the entry still on the stack, so the count goes down afterwards.
    if (stack->_popProc)
        stack->_popProc(stack->top(), _popProcData);
    --stack->_count;
    noteChange(stack, index);
}

void qxAttrStackManager::fastPushOverride(const qxAttr* attr, int index)
{
    qxAttrStack* stack = getStack(index);
    if (!stack)
        return;
    stack->pushOverride(attr);
    noteChange(stack, index);
}

// The callback runs only if the given attribute is the one on top, but an entry is removed either
// way.
void qxAttrStackManager::fastPopOverride(const qxAttr* attr, int index)
{
    qxAttrStack* stack = getStack(index);
    if (!stack || stack->getDepth() == 0)
        return;
    if (stack->_popProc && stack->top() == attr)
        stack->_popProc(stack->top(), _popProcData);
    int old = stack->_count--;
    // The removed entry sat at old - 1. If that is the remembered position, the outermost override
    // has ended: old 2 with _cachedOverride 1 clears it, while old 3 was a nested one and leaves
    // it.
    if (old == stack->_cachedOverride + 1)
        stack->_cachedOverride = -1;
    noteChange(stack, index);
}

// Stored on the stack itself, so it has to be set again after the stacks were rebuilt by setup.
void qxAttrStackManager::setPopFunction(qxMetaObject* type, qxAttrPopFunction fn, int unit)
{
    if (qxAttrStack* stack = getStack(type, unit))
        stack->_popProc = fn;
}

// The class must have been placed. A class at 20 with unit 2 gives 22.
int qxAttrStackManager::getAttrHandle(const qxAttr* attr)
{
    return attr->getMeta()->_id + attr->getUnitID();
}

int qxAttrStackManager::getAttrHandle(const qxAttr* attr, int unit)
{
    return attr->getMeta()->_id + unit;
}

// The two light lists are parallel: the first is sorted by address for the search, the second
// holds the slot. If the second light has the lower address, the lists read (second, first) and
// (1, 0), so a position must not be taken for a slot.
int qxAttrStackManager::findLightSlot(const qxLightAttr* light) const
{
    int i = _lightAttrAddrs->qxTDataList<qxObject*>::sortedFind(const_cast<qxLightAttr*>(light));
    return i < 0 ? -1 : _lightAttrStackAddrs->get(i);
}

int qxAttrStackManager::getLightAttrHandle(qxLightStateAttr* state) const
{
    return classIndex(qxLightStateAttr::_Meta) + findLightSlot(state->_light);
}

int qxAttrStackManager::getAttrHandleSafe(qxAttr* attr) const
{
    // Light states are found by the slot of their light, whereas other attributes use their own
    // unit.
    if (attr->isOfExactType(qxLightStateAttr::_Meta))
        return getLightAttrHandle(static_cast<qxLightStateAttr*>(attr));
    return getAttrHandle(attr);
}

void qxAttrStackManager::pushLightState(qxLightStateAttr* state, bool override)
{
    if (!state || !state->_light)
        return;
    // In this mode no stack or slot is involved; the state goes straight into the list that the
    // next incremental flush hands out.
    if (_simpleLightMgr)
    {
        _updateLightAttrs->qxTDataList<qxObject*>::append(state);
        return;
    }
    qxLightAttr* light = state->_light;
    int slot = findLightSlot(light);
    if (slot < 0)
    {
        // Slots are numbered in order of first use, so the count before insertion is the next free
        // one. It does not change when later lights move this one within the sorted list.
        slot = _lightAttrAddrs->getCount();
        if (slot >= getSgMaxLightStateCount())
            return; // more distinct lights than slots: ignored
        // The light and its slot must go in at the same position, or findLightSlot would return
        // the slot of another light.
        int at = _lightAttrAddrs->qxTDataList<qxObject*>::binaryInsert(light);
        qxObject* entry = light;
        _lightAttrAddrs->qxTDataList<qxObject*>::insert(at, 1, &entry);
        _lightAttrStackAddrs->insert(at, 1, &slot);
        int index = classIndex(qxLightStateAttr::_Meta) + slot;
        if (index >= 0 && index < _attrDefaults->getCount())
            if (auto* d = qxLightStateAttr::dynamicCast(_attrDefaults->get(index)))
            {
                // The default of the slot becomes "this light, off", so popping the last state of
                // the light makes the next incremental flush switch it off.
                d->setLight(light);
                d->setState(false);
            }
    }
    int index = classIndex(qxLightStateAttr::_Meta) + slot;
    if (override)
        fastPushOverride(state, index);
    else
        fastPushAttr(state, index);
}

void qxAttrStackManager::popLightState(qxLightStateAttr* state, bool override)
{
    if (!state || !state->_light)
        return;
    // With no stack to fall back on, the pop is expressed as a state of its own with the opposite
    // switch: popping an enabled state queues a disabled one for the same light.
    if (_simpleLightMgr)
    {
        auto* off = static_cast<qxLightStateAttr*>(_lightDisableAttrPool ? _lightDisableAttrPool->allocate()
                                                                         : nullptr);
        if (!off)
            return;
        off->setLight(state->_light);
        off->setState(!state->_enabled);
        _updateLightAttrs->qxTDataList<qxObject*>::append(off);
        return;
    }
    int slot = findLightSlot(state->_light);
    // A light that was refused for lack of slots has nothing to pop, which keeps its push and pop
    // balanced.
    if (slot < 0)
        return;
    int index = classIndex(qxLightStateAttr::_Meta) + slot;
    if (override)
        fastPopOverride(state, index);
    else
        fastPopAttr(index);
}

// A light that has no slot was not pushed since the last reset and counts as off.
bool qxAttrStackManager::getLightState(qxLightAttr* light) const
{
    if (!light)
        return false;
    int slot = findLightSlot(light);
    if (slot < 0)
        return false;
    auto* state = qxLightStateAttr::dynamicCast(getTopOrDefault(classIndex(qxLightStateAttr::_Meta) + slot));
    return state && state->_enabled;
}

// Detaches the lights from the defaults while the slot list still tells which defaults were used;
// only then are both lists emptied.
void qxAttrStackManager::clearLightHandles()
{
    int base = classIndex(qxLightStateAttr::_Meta);
    for (int i = 0; i < _lightAttrStackAddrs->getCount(); ++i)
    {
        int index = base + _lightAttrStackAddrs->get(i);
        if (base >= 0 && index < _attrDefaults->getCount())
            if (auto* d = qxLightStateAttr::dynamicCast(_attrDefaults->get(index)))
                d->setLight(nullptr);
    }
    _lightAttrAddrs->_count = 0;
    _lightAttrStackAddrs->_count = 0;
}

qxAttr* qxAttrStackManager::getTop(int index) const
{
    qxAttrStack* stack = getStack(index);
    return stack && stack->getDepth() > 0 ? stack->top() : nullptr;
}

qxAttr* qxAttrStackManager::getTopOrDefault(int index) const
{
    qxAttrStack* stack = getStack(index);
    return stack ? stack->getTopOrDefault() : nullptr;
}

qxAttr* qxAttrStackManager::getDefaultAttr(const qxMetaObject* type, int unit) const
{
    qxAttrStack* stack = getStack(type, unit);
    return stack ? stack->_default : nullptr;
}

// Adds one entry per existing stack in index order, defaults included. The caller's list is not
// cleared, and no change flags are touched.
void qxAttrStackManager::getTopAttrs(Attrs::qxAttrList* list) const
{
    for (int i = 0; i < _numAttrs; ++i)
        if (qxAttrStack* stack = getStack(i))
            list->append(stack->getTopOrDefault());
}

void qxAttrStackManager::flushUpdateAttrs(Attrs::qxNonRefCountedAttrList* list)
{
    list->_count = 0;
    flushUpdateAttrsNoReset(list);
}

// Appends to what the list already holds, which lets a caller collect several flushes in one list.
void qxAttrStackManager::flushUpdateAttrsNoReset(Attrs::qxNonRefCountedAttrList* list)
{
    if (_simpleLightMgr)
    {
        // Queued light states come out in push and pop order, so for one light the latest state
        // comes last.
        list->qxTDataList<qxObject*>::concatenate(_updateLightAttrs);
        _updateLightAttrs->_count = 0;
    }
    int k = _attrIncrementalUpdateList->getCount();
    for (int i = 0; i < k; ++i)
    {
        qxAttrStack* stack = getStack(_attrIncrementalUpdateList->get(i));
        if (!stack)
            continue;
        qxAttr* a = stack->getTopOrDefault();
        stack->_hasChangedFromLastIncrementalFlush = false;
        // Comparing with the last value handed out removes changes that cancel out. After A was
        // flushed, popping and pushing A again yields nothing, while popping A alone yields the
        // default.
        if (a != stack->_lastIncrementalFlushedAttr)
        {
            list->qxTDataList<qxObject*>::append(a);
            stack->_lastIncrementalFlushedAttr = a;
        }
    }
    _attrIncrementalUpdateList->_count = 0;
}

// The root list carries over from one call to the next: a stack that still differs from its
// default is handed out each time, even without a new push.
void qxAttrStackManager::flushAttrs(Attrs::qxNonRefCountedAttrList* list)
{
    list->_count = 0;
    _nextAttrUpdateList->_count = 0;
    int n = _attrRootUpdateList->getCount();
    for (int i = 0; i < n; ++i)
    {
        int index = _attrRootUpdateList->get(i);
        qxAttrStack* stack = getStack(index);
        if (!stack)
            continue;
        qxAttr* a = stack->getTopOrDefault();
        // Back at its default, the stack leaves the root list. The flag must be cleared with it,
        // or noteChange would not queue the stack again.
        if (a == stack->_default)
        {
            stack->_hasChangedFromRoot = false;
            continue;
        }
        _nextAttrUpdateList->append(index);
        list->qxTDataList<qxObject*>::append(a);
    }
    // The survivors become the current list, and the old one is emptied for reuse at the next
    // call. Swapping pointers keeps each list referenced by exactly one field, so no counts
    // change.
    qxIntList* used = _attrRootUpdateList;
    _attrRootUpdateList = _nextAttrUpdateList;
    _nextAttrUpdateList = used;
    _stackChanged = false;
}

void qxAttrStackManager::reset()
{
    if (_numAttrs <= 0)
        return;
    for (int i = 0; i < _attrStacks->getCount(); ++i)
        if (qxAttrStack* stack = _attrStacks->get(i))
            stack->customReset();
    _attrIncrementalUpdateList->_count = 0;
    _attrRootUpdateList->_count = 0;
    clearLightHandles();
    // Emptied before the pool is rewound, because it can hold uncounted pointers to states
    // allocated from that pool.
    _updateLightAttrs->_count = 0;
    if (_lightDisableAttrPool)
        _lightDisableAttrPool->rewind();
}

} // namespace Qon::Sg
