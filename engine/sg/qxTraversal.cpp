/*
 * Walks a scene graph by looking up a function for each node's exact class and calling it. apply
 * hands the root to dispatch, which finds the function in the instance's table; for groups that
 * function is by default qxTraverseGroup, which calls dispatch again for each child. Tables are
 * indexed by the _id kept in a node class's meta object, an index shared by all tables.
 * Registration must fill the class table before a walk, since a class without an entry is passed
 * over silently.
 */
#include "engine/sg/qxTraversal.h"

#include <cstring>

#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxTimer.h"
#include "engine/sg/qxNode.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

qxMetaEnum* getQX_TRAVERSAL_RETURNMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    // Names and values pair up by position and the count is passed separately, so a new enumerator
    // needs a change in all three places.
    static const char* const names[] = {"QX_TRAVERSAL_CONTINUE", "QX_TRAVERSAL_PRUNE", "QX_TRAVERSAL_STOP"};
    static const int values[] = {0, 1, 2};
    return qxMetaEnum::getOrCreate(&meta, "QX_TRAVERSAL_RETURN", names, values, 3);
}

qxMetaEnum* getQX_TRAVERSAL_SELECT_NODE_RETURNMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"QX_SELECT_NODE_TRAVERSE", "QX_SELECT_NODE_IGNORE",
                                        "QX_SELECT_NODE_PASS_THROUGH"};
    static const int values[] = {0, 1, 2};
    return qxMetaEnum::getOrCreate(&meta, "QX_TRAVERSAL_SELECT_NODE_RETURN", names, values, 3);
}

qxMetaEnum* getFIELD_MODEMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"PUSH", "PULL"};
    static const int values[] = {0, 1};
    return qxMetaEnum::getOrCreate(&meta, "FIELD_MODE", names, values, 2);
}

// ---- qxTraversalFunctionList

QX_IMPLEMENT_SG_CLASS(qxTraversalFunctionList, ::Qon::Core::qxDataList,
                      &qxTraversalFunctionList::dazRegisterInitialize, nullptr, nullptr)

void qxTraversalFunctionList::dazRegisterInitialize()
{
    // Function addresses mean nothing in another process: the table is never stored.
    if (!qxRawRefMetaField::_MetaField)
        qxRawRefMetaField::dazRegister();
    if (qxMemoryRefMetaField* data =
            qxDataList::redeclareData(_Meta, &k_data, qxRawRefMetaField::_MetaField, false))
        data->_persistent = false;
}

// ---- qxTraversal

qxTraversalFunctionList* qxTraversal::travProcs = nullptr;

// Registering this class also registers the table class, which is the type its _travProcs field
// refers to; the null ends the list.
static const qxVoidFunction traversalThen[] = {&qxTraversalFunctionList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxTraversal, ::Qon::Core::qxObject, &qxTraversal::dazRegisterInitialize,
                      &qxTraversal::dazRegisterUser, traversalThen)

void qxTraversal::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTraversal, _nodeSelectProcEnabled, qxBoolMetaField),
        QX_FIELD(qxTraversal, _nodeSelectProc, qxRawRefMetaField),
        QX_FIELD(qxTraversal, _timeLong, qxLongMetaField),
        QX_FIELD(qxTraversal, _userTimeState, qxBoolMetaField),
        QX_FIELD(qxTraversal, _travProcs, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // 2 and 4 are positions in the array above, counted from 0 (_timeLong and _travProcs), so
    // reordering the fields means changing these numbers too.
    declared.as<qxLongMetaField>(2)->setDefault(-1);
    qxMetaField* table = declared.field(4);
    Utils::qxRestrictReference(table, qxTraversalFunctionList::getClassTypeLazy(), false);
    // An instance shares its class's table: copies refer to it, never duplicate it.
    table->_shallowCopyMethod = qxMetaField::kCopyByReference;
    table->_deepCopyMethod = qxMetaField::kCopyByReference;
    table->_constructCopyMethod = qxMetaField::kCopyByReference;
    // A reset keeps the table. With a null table _getFunction finds nothing, and a walk would do
    // nothing at any node.
    table->_resetMethod = qxMetaField::kResetByNoReset;
    declared.complete();
}

void qxTraversal::createClassTable(qxTraversalFunctionList** table, void (*registerFn)(qxMetaObject*),
                                   void (*destructor)())
{
    // The table has to exist before the callback is registered: registerFn also runs for classes
    // already known, and _setFunction ignores a null table, so their entries would be lost.
    if (!*table)
        *table = qxTraversalFunctionList::_instantiateFromPool(qxMemoryPool::getDefaultMemoryPool());
    qxMetaObject::registerClassDestructor(destructor);
    qxMetaObject::registerClassRegistrationCallback(registerFn);
}

// Both userUnregister and _classDestructor come here. The pointer is cleared after the release, so
// whichever runs second does nothing.
void qxTraversal::releaseClassTable(qxTraversalFunctionList** table)
{
    if (*table)
        (*table)->release();
    *table = nullptr;
}

void qxTraversal::dazRegisterUser()
{
    createClassTable(&travProcs, &qxTraversal::registerClass, &qxTraversal::_classDestructor);
}

void qxTraversal::userUnregister()
{
    releaseClassTable(&travProcs);
}

void qxTraversal::_classDestructor()
{
    releaseClassTable(&travProcs);
}

void qxTraversal::userInstantiate(bool fromFile)
{
    qxObject::userInstantiate(fromFile);
    // The instance points at the shared class table, so setFunction on one instance changes the
    // walk for the others that use the same table.
    if (!fromFile)
        Utils::qxSetReference(this, k_travProcs, travProcs);
}

void qxTraversal::begin(qxNode*) {}
void qxTraversal::end(qxNode*) {}

void qxTraversal::apply(qxNode* root)
{
    begin(root);
    // The result is dropped, so end runs even after a STOP. A null root visits nothing, but begin
    // and end are still called with it.
    dispatch(root);
    end(root);
}

long long qxTraversal::getTimeAsLong()
{
    // Without a global timer the stored time is used even when _userTimeState is off; that is -1,
    // the field's default, until setTimeAsLong is called.
    if (_userTimeState || !qxTimer::_GlobalTimer)
        return _timeLong;
    return qxTimer::_GlobalTimer->getTimeAsLong();
}

void qxTraversal::setTimeAsLong(long long time)
{
    // Has no effect on getTimeAsLong while a global timer exists and _userTimeState is off.
    _timeLong = time;
}

QX_TRAVERSAL_RETURN qxTraversal::dispatch(qxObject* node)
{
    if (!node)
        return QX_TRAVERSAL_CONTINUE;
    if (_nodeSelectProcEnabled && _nodeSelectProc)
    {
        int selection = _nodeSelectProc(this, node);
        if (selection == QX_SELECT_NODE_PASS_THROUGH)
        {
            // Passing through a group skips the group's own function but still visits its
            // children. A node that is not a group goes on to the normal dispatch below.
            if (qxGroup::dynamicCast(node))
                return qxTraverseGroup(this, node) == QX_TRAVERSAL_STOP ? QX_TRAVERSAL_STOP
                                                                        : QX_TRAVERSAL_CONTINUE;
        }
        else if (selection != QX_SELECT_NODE_TRAVERSE)
            return QX_TRAVERSAL_CONTINUE;
    }
    // Uses the instance's table and not the static travProcs, so a traversal class with its own
    // table gets its own functions.
    return _dispatch(_travProcs, this, node);
}

void qxTraversal::_setFunction(qxTraversalFunctionList* table, qxMetaObject* type, qxTraversalFunction fn)
{
    if (!table || !type || !qxNode::_Meta || !type->isOfType(qxNode::_Meta))
        return;
    if (type->_id < 0)
        type->_id = table->getCount();
    int index = type->_id;
    int count = table->getCount();
    if (index >= count)
    {
        // With 3 entries and an index of 5 the table grows to 6: slots 3 and 4 are set to null and
        // slot 5 receives fn.
        table->resizeAndSetCount(index + 1, (int)sizeof(qxTraversalFunction));
        // If the table did not reach the requested size, stop here; the writes below would fall
        // outside it.
        if (table->getCount() != index + 1)
            return;
        // Slots of classes that have no entry in this table yet do nothing.
        for (int i = count; i < index; ++i)
            table->get(i) = nullptr;
    }
    table->get(index) = fn;
}

bool qxTraversal::_setFunctionByRules(qxTraversalFunctionList* table, qxMetaObject* type,
                                      const qxTraversalClassRule* rules, size_t count)
{
    if (!type)
        return false;
    // The first match wins, so rows for derived classes must come before rows for their bases: a
    // qxNode row placed first would also catch every group. type is a pointer to the meta pointer,
    // read at call time, because the class may be registered after the rules were set up.
    for (size_t i = 0; i < count; ++i)
        if (*rules[i].type && type->isOfType(*rules[i].type))
        {
            _setFunction(table, type, rules[i].function);
            return true;
        }
    return false;
}

qxTraversalFunction qxTraversal::_getFunction(const qxTraversalFunctionList* table, const qxMetaObject* type)
{
    // No search through base classes: a class with index 7 in a table of 5 entries gets null, even
    // if its base has a function.
    if (!table || !type || type->_id < 0 || type->_id >= table->getCount())
        return nullptr;
    return table->get(type->_id);
}

QX_TRAVERSAL_RETURN qxTraversal::_dispatch(const qxTraversalFunctionList* table, qxTraversal* traversal,
                                           qxObject* node)
{
    qxTraversalFunction fn = node ? _getFunction(table, node->getMeta()) : nullptr;
    return fn ? fn(traversal, node) : QX_TRAVERSAL_CONTINUE;
}

void qxTraversal::registerClass(qxMetaObject* type)
{
    _registerClass(travProcs, type);
}

void qxTraversal::_registerClass(qxTraversalFunctionList* table, qxMetaObject* type)
{
    if (!type || !qxNode::_Meta || !type->isOfType(qxNode::_Meta))
        return;
    bool group = qxGroup::_Meta && type->isOfType(qxGroup::_Meta);
    // Replaces an entry the class already has, so a special function has to be set after this
    // default.
    _setFunction(table, type, group ? &qxTraverseGroup : &qxTraverseNode);
}

QX_TRAVERSAL_RETURN qxTraverseGroup(qxTraversal* traversal, qxObject* node)
{
    qxGroup* group = static_cast<qxGroup*>(node);
    if (!group->_childList)
        return QX_TRAVERSAL_CONTINUE;
    // The count is read on every step: a node function may change the list it is walked from.
    for (int i = 0; i < group->getChildCount(); ++i)
    {
        // Goes through dispatch and not straight to the table, so the node selection applies to
        // children as well. Each nested group adds a level of recursion.
        QX_TRAVERSAL_RETURN r = traversal->dispatch(group->getChild(i));
        // PRUNE skips the remaining siblings and goes no further up: if the second of three
        // children returns it, the third is not visited, but this group answers CONTINUE and its
        // own siblings are.
        if (r == QX_TRAVERSAL_PRUNE)
            break;
        if (r == QX_TRAVERSAL_STOP)
            return QX_TRAVERSAL_STOP;
    }
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxTraverseNode(qxTraversal*, qxObject*)
{
    return QX_TRAVERSAL_CONTINUE;
}

} // namespace Qon::Sg
