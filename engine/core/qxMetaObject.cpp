/*
 * Builds the run-time descriptions of classes and creates objects from them. A new class is linked
 * to its parent, from which it takes over layout values and a list of shared field objects, then
 * its own fields are appended and configured, and validate computes the layout that createInstance
 * needs. Run-time fields are placed in front of the object, so a memory block starts with that
 * area and the object pointer lies behind it. Classes form a tree that the queries walk depth
 * first, and the core object DazCore holds the list of all classes and the pool for their
 * descriptions, so it must exist while classes are built.
 */
#include "engine/core/qxMetaObject.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/__internalObjectList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaField.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

qxMetaEnum* qxMetaObject::Validity_Meta = nullptr;
qxMetaField* qxMetaObject::k_id = nullptr;
qxMetaField* qxMetaObject::k_index = nullptr;
qxMetaField* qxMetaObject::k_majorVersion = nullptr;
qxMetaField* qxMetaObject::k_minorVersion = nullptr;
qxMetaField* qxMetaObject::k_volatile = nullptr;
qxMetaField* qxMetaObject::k_persistent = nullptr;
qxMetaField* qxMetaObject::k_abstractState = nullptr;
qxMetaField* qxMetaObject::k_name = nullptr;
qxMetaField* qxMetaObject::k_runTimeSize = nullptr;
qxMetaField* qxMetaObject::k_validity = nullptr;
qxMetaField* qxMetaObject::k_metaFields = nullptr;
qxMetaField* qxMetaObject::k_instanceCount = nullptr;
qxMetaField* qxMetaObject::k_instances = nullptr;
qxMetaField* qxMetaObject::k_children = nullptr;
qxMetaField* qxMetaObject::k_parent = nullptr;
qxMetaField* qxMetaObject::k_abstractProxy = nullptr;
qxMetaField* qxMetaObject::k_writeProxy = nullptr;
qxMetaField* qxMetaObject::k_templateObject = nullptr;
qxMetaField* qxMetaObject::k_sizeofSize = nullptr;
qxMetaField* qxMetaObject::k_setupFunction = nullptr;
qxMetaField* qxMetaObject::k_cleanupFunction = nullptr;
qxMetaField* qxMetaObject::k_instanceFunction = nullptr;
qxMetaField* qxMetaObject::k_getMetaObjectFunction = nullptr;
qxMetaField* qxMetaObject::k_requiredAlignment = nullptr;
qxMetaField* qxMetaObject::k_vTablePointer = nullptr;

QX_IMPLEMENT_BOOTSTRAP_CLASS(qxMetaObject, qxObject, &qxMetaObject::dazRegisterInitialize, nullptr, nullptr)

namespace
{

// Class and field descriptions made during registration come from this one pool, whatever pool is
// current for ordinary objects.
qxMemoryPool* metaPool()
{
    return DazCore->_metaObjectMemoryPool;
}

__internalObjectList* newList(qxMemoryPool* pool)
{
    return static_cast<__internalObjectList*>(__internalObjectList::instanceFunction(pool));
}

} // namespace

// ---- Creation of meta objects

qxMetaObject::qxMetaObject(qxMetaObject* meta, bool) : qxObject(meta, true)
{
    // These values describe a class about which nothing is known yet: no validity bit is set, and
    // the -1 in _sizeofSize makes validate leave the run-time size alone.
    _id = 0;
    _index = 0;
    _majorVersion = 1;
    _minorVersion = 0;
    _volatile = false;
    _persistent = true;
    _abstractState = false;
    _runTimeSize = 0;
    _validity = 0;
    _metaFields = newList(qxMemoryPool::_CurrentMemoryPool);
    _instanceCount = 0;
    _instances = nullptr;
    _children = nullptr;
    _parent = nullptr;
    _abstractProxy = nullptr;
    _writeProxy = nullptr;
    _templateObject = nullptr;
    _sizeofSize = -1;
    _setupFunction = nullptr;
    _cleanupFunction = nullptr;
    _instanceFunction = nullptr;
    _getMetaObjectFunction = nullptr;
    _requiredAlignment = 4;
    _vTablePointer = nullptr;
}

// Works in two stages. Once the class that describes classes is itself complete, an instance is
// built from its description; before that, the hand-written constructor has to do it, because
// there is nothing to build from.
qxObject* qxMetaObject::instanceFunction(qxMemoryPool* pool)
{
    if (!pool)
        pool = qxMemoryPool::_CurrentMemoryPool;
    if (_Meta && _Meta->hasInternals())
    {
        // The block holds the run-time area first and the object after it, so the object is
        // constructed _runTimeSize bytes in.
        char* block =
            reinterpret_cast<char*>(pool->malloc((unsigned int)(_Meta->_runTimeSize + sizeof(qxMetaObject))));
        return block ? constructInPlace(block + _Meta->_runTimeSize, _Meta) : nullptr;
    }
    void* memory = allocateInstanceMemory(sizeof(qxMetaObject), 0, pool);
    return memory ? ::new (memory) qxMetaObject(_Meta, true) : nullptr;
}

// A null parent gives a class without a base. The result is null when the instance could not be
// created, and the parent is then left unchanged.
qxMetaObject* qxMetaObject::_instantiate(qxMetaObject* parent, qxMemoryPool* pool)
{
    qxMetaObject* meta = static_cast<qxMetaObject*>(_Meta->createInstance(pool));
    if (meta)
        meta->initParentInfo(parent);
    return meta;
}

void qxMetaObject::dazRegisterInitialize()
{
    // The loops and calls below address these entries by position, counted from 0, so a new entry
    // in the middle shifts the numbers after it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMetaObject, _id, qxIntMetaField),
        QX_FIELD(qxMetaObject, _index, qxIntMetaField),
        QX_FIELD(qxMetaObject, _majorVersion, qxIntMetaField),
        QX_FIELD(qxMetaObject, _minorVersion, qxIntMetaField),
        QX_FIELD(qxMetaObject, _volatile, qxBoolMetaField),
        QX_FIELD(qxMetaObject, _persistent, qxBoolMetaField),
        QX_FIELD(qxMetaObject, _abstractState, qxBoolMetaField),
        QX_FIELD(qxMetaObject, _name, qxStringMetaField),
        QX_FIELD(qxMetaObject, _runTimeSize, qxIntMetaField),
        QX_FIELD(qxMetaObject, _validity, qxIntMetaField),
        QX_FIELD(qxMetaObject, _metaFields, qxObjectRefMetaField),
        QX_FIELD(qxMetaObject, _instanceCount, qxIntMetaField),
        QX_FIELD(qxMetaObject, _instances, qxObjectRefMetaField),
        QX_FIELD(qxMetaObject, _children, qxObjectRefMetaField),
        QX_FIELD(qxMetaObject, _parent, qxObjectRefMetaField),
        QX_FIELD(qxMetaObject, _abstractProxy, qxRawRefMetaField),
        QX_FIELD(qxMetaObject, _writeProxy, qxRawRefMetaField),
        QX_FIELD(qxMetaObject, _templateObject, qxObjectRefMetaField),
        QX_FIELD(qxMetaObject, _sizeofSize, qxIntMetaField),
        QX_FIELD(qxMetaObject, _setupFunction, qxRawRefMetaField),
        QX_FIELD(qxMetaObject, _cleanupFunction, qxRawRefMetaField),
        QX_FIELD(qxMetaObject, _instanceFunction, qxRawRefMetaField),
        QX_FIELD(qxMetaObject, _getMetaObjectFunction, qxRawRefMetaField),
        QX_FIELD(qxMetaObject, _requiredAlignment, qxUnsignedShortMetaField),
        QX_FIELD(qxMetaObject, _vTablePointer, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // For the id, the list index and the two sizes, 0 could be a real value, so -1 marks them as
    // not yet known.
    for (int k : {0, 1, 8, 18})
        declared.as<qxIntMetaField>(k)->setDefault(-1);
    declared.as<qxBoolMetaField>(5)->setDefault(true);
    declared.as<qxUnsignedShortMetaField>(23)->setDefault((unsigned short)4);
    // These hold only for the running process: positions, counts, the run-time size that validate
    // computes again, and addresses of functions and tables.
    for (int k : {0, 1, 8, 11, 15, 16, 17, 19, 20, 21, 22, 24})
        declared.field(k)->_persistent = false;
    qxMetaObject* listClass = __internalObjectList::getClassTypeLazy();
    for (int k : {10, 12, 13, 14, 17})
    {
        qxObjectRefMetaField* ref = declared.as<qxObjectRefMetaField>(k);
        // The references are not counted, so the lifetime of what they point to is handled by hand
        // in userDestruct and postFileRead.
        ref->_refCounted = false;
        ref->_metaObject = k == 14 ? _Meta : k == 17 ? qxObject::_Meta : listClass;
    }
    qxObjectRefMetaField* fieldList = declared.as<qxObjectRefMetaField>(10);
    // The field list is made and destroyed together with the class description, unlike the list of
    // children, which appendChild makes when it is first needed.
    fieldList->_construct = fieldList->_destruct = true;
    declared.as<qxObjectRefMetaField>(12)->_destruct = true;
    declared.as<qxObjectRefMetaField>(17)->_destruct = true;
    // Without this a deep copy of a class would also clone its parent, and through it the chain
    // above.
    declared.as<qxObjectRefMetaField>(14)->_deepCopyMethod = qxMetaField::kCopyByReference;
    declared.complete();
}

// ---- Queries

bool qxMetaObject::isOfType(const qxMetaObject* other) const
{
    if (!other)
        return false;
    for (const qxMetaObject* m = this; m; m = m->_parent)
        if (m == other)
            return true;
    return false;
}

int qxMetaObject::getChildCount() const
{
    return _children ? _children->getCount() : 0;
}

qxMetaObject* qxMetaObject::getChild(int i) const
{
    // Needs an existing list of children, so i must be below getChildCount(), which is 0 when
    // there is no list.
    return static_cast<qxMetaObject*>(_children->get(i));
}

qxMetaObject* qxMetaObject::getChild(const char* name) const
{
    // Looks at direct children only; deeper descendants are not searched.
    if (!_children || !name)
        return nullptr;
    for (int i = 0; i < _children->getCount(); ++i)
    {
        qxMetaObject* child = getChild(i);
        if (child->_name.c_str() && std::strcmp(child->_name.c_str(), name) == 0)
            return child;
    }
    return nullptr;
}

int qxMetaObject::getDerivedTypeCount() const
{
    // The class counts itself, so the result is at least 1 and a loop over derived types that
    // starts at 0 includes the class.
    int count = 1;
    for (int i = 0; i < getChildCount(); ++i)
        count += getChild(i)->getDerivedTypeCount();
    return count;
}

// Numbers the tree depth first, with 0 for the class itself. If it has children A and B, and A has
// one child, then A is 1, A's child 2 and B 3. For n = 3 the step below leaves 2, A's subtree of 2
// is skipped, and B is asked for 0. A number past the end gives null.
qxMetaObject* qxMetaObject::getDerivedType(int n) const
{
    if (n == 0)
        return const_cast<qxMetaObject*>(this);
    --n;
    for (int i = 0; i < getChildCount(); ++i)
    {
        qxMetaObject* child = getChild(i);
        int k = child->getDerivedTypeCount();
        if (n < k)
            return child->getDerivedType(n);
        n -= k;
    }
    return nullptr;
}

int qxMetaObject::getMetaFieldCount() const
{
    return _metaFields ? _metaFields->getCount() : 0;
}

qxMetaField* qxMetaObject::getIndexedMetaField(int i) const
{
    return static_cast<qxMetaField*>(_metaFields->get(i));
}

// Returns the first match, and inherited fields come first in the list, so a field of the same
// name in a derived class is not found this way. A null name matches nothing.
qxMetaField* qxMetaObject::getMetaField(const char* name) const
{
    int n = getMetaFieldCount();
    for (int i = 0; i < n; ++i)
    {
        qxMetaField* field = getIndexedMetaField(i);
        if (field->_fieldName.c_str() && name && std::strcmp(field->_fieldName.c_str(), name) == 0)
            return field;
    }
    return nullptr;
}

int qxMetaObject::getRegularFieldCount()
{
    int count = 0;
    for (int i = 0; i < getMetaFieldCount(); ++i)
        if (!getIndexedMetaField(i)->_isRunTime)
            ++count;
    return count;
}

// Uses the counter and not the list of instances, so it also works for a class that keeps no list.
int qxMetaObject::getInstanceCount(bool withSubclasses) const
{
    int count = _instanceCount;
    if (withSubclasses)
        for (int i = 0; i < getChildCount(); ++i)
            count += getChild(i)->getInstanceCount(true);
    return count;
}

// Numbers the class's own instances first and then those of each child's subtree. With 2 own
// instances and a first child holding 3, i = 4 becomes 2 and selects that child's third. The walk
// is right only while each class's counter agrees with the length of its list.
qxObject* qxMetaObject::getInstance(int i, bool withSubclasses) const
{
    if (!_instances)
        return nullptr;
    if (i < _instances->getCount())
        return _instances->get(i);
    if (!withSubclasses || getChildCount() == 0)
        return nullptr;
    i -= _instances->getCount();
    for (int c = 0; c < getChildCount(); ++c)
    {
        qxMetaObject* child = getChild(c);
        int k = child->getInstanceCount(true);
        if (i < k)
            return child->getInstance(i, true);
        i -= k;
    }
    return nullptr;
}

qxObject* qxMetaObject::getInstance(qxStringMetaField* field, const char* text, bool withSubclasses) const
{
    if (!_instances)
        return nullptr;
    // Own instances are searched before those of derived classes, and the children in order, so
    // the first match in that order wins. A class without a list of instances ends the search for
    // its whole subtree.
    if (qxObject* found = _instances->searchMetas(field, text))
        return found;
    if (!withSubclasses)
        return nullptr;
    for (int c = 0; c < getChildCount(); ++c)
        if (qxObject* found = getChild(c)->getInstance(field, text, true))
            return found;
    return nullptr;
}

// ---- Creation of instances

qxObject* qxMetaObject::createInstance(qxMemoryPool* pool) const
{
    // A class whose layout is not complete has no dependable sizes, so nothing is created from it.
    if (!hasInternals())
        return nullptr;
    // This comes before the test for abstract classes, so that an abstract class with a proxy
    // still yields an object, of the class the proxy names. That class must not lead back to this
    // one, or the call would never end.
    if (_abstractProxy)
    {
        qxMetaObject* concrete = _abstractProxy();
        return concrete ? concrete->createInstance(pool) : nullptr;
    }
    if (_abstractState)
        return nullptr;
    if (!pool)
        pool = qxMemoryPool::_CurrentMemoryPool;
    // Until the bootstrap is done objects come from the class's own factory; afterwards they are
    // built from the description.
    if (!DazCore->_bootstrapDone)
        return _instanceFunction ? _instanceFunction(pool) : nullptr;
    if (!_constructFunction)
        return nullptr;
    // With a run-time area of 16 bytes and an object size of 40, the block has 56 bytes and the
    // object starts at byte 16. A run-time field with offset -4 then lies at byte 12. _sizeofSize
    // must be known by now.
    char* block = reinterpret_cast<char*>(pool->malloc((unsigned int)(_runTimeSize + _sizeofSize)));
    if (!block)
        return nullptr;
    return qxObject::constructInPlace(block + _runTimeSize, const_cast<qxMetaObject*>(this));
}

// n counts as in getDerivedType: 0 creates this class, higher numbers a descendant.
qxObject* qxMetaObject::createInstance(int n, qxMemoryPool* pool) const
{
    qxMetaObject* type = getDerivedType(n);
    return type ? type->createInstance(pool) : nullptr;
}

qxObject* qxMetaObject::createInstance(const char* className)
{
    qxMetaObject* type = findType(className);
    return type ? type->createInstance() : nullptr;
}

qxObject* qxMetaObject::createInstanceByGlobalIndex(int index)
{
    qxMetaObject* type = getType(index);
    return type ? type->createInstance() : nullptr;
}

static qxSmartPointer<qxObject> adopted(qxObject* object)
{
    qxSmartPointer<qxObject> result;
    result.adopt(object);
    return result;
}

qxSmartPointer<qxObject> qxMetaObject::createInstanceRef(qxMemoryPool* pool) const
{
    return adopted(createInstance(pool));
}
qxSmartPointer<qxObject> qxMetaObject::createInstanceRef(int n, qxMemoryPool* pool) const
{
    return adopted(createInstance(n, pool));
}
qxSmartPointer<qxObject> qxMetaObject::createInstanceRef(const char* className)
{
    return adopted(createInstance(className));
}
qxSmartPointer<qxObject> qxMetaObject::createInstanceRefByGlobalIndex(int index)
{
    return adopted(createInstanceByGlobalIndex(index));
}

// Follows createInstance in its checks, but has no path through the factory for the time of the
// bootstrap.
qxObject* qxMetaObject::createPersistentInstance(qxMemoryPool* pool) const
{
    if (!hasInternals())
        return nullptr;
    if (_abstractProxy)
    {
        qxMetaObject* concrete = _abstractProxy();
        return concrete ? concrete->createPersistentInstance(pool) : nullptr;
    }
    if (_abstractState || !_constructFunction)
        return nullptr;
    if (!pool)
        pool = qxMemoryPool::_CurrentMemoryPool;
    char* block = reinterpret_cast<char*>(pool->malloc((unsigned int)(_runTimeSize + _sizeofSize)));
    if (!block)
        return nullptr;
    // An empty object for the scene file reader: table, class, count and pool, commissioned; the
    // reader fills and completes it.
    qxObject* object = _constructFunction(block + _runTimeSize);
    // These members are set here because constructInPlace is not used on this path. The class must
    // be in place before commission is called.
    object->_meta = const_cast<qxMetaObject*>(this);
    object->_refCount = 1;
    // Records how far the object lies behind the start of its block.
    object->_runTimeArea = (unsigned int)_runTimeSize;
    // The pool is looked up from the start of the block and not from the object. Index 0 is used
    // when no pool contains it.
    qxMemoryPool* holder = qxMemoryPool::getContainingMemoryPool(block);
    object->setMemoryPoolIndex(holder ? qxMemoryPool::getMemoryPoolIndex(holder) : 0);
    object->commission();
    return object;
}

// ---- The class list

qxMetaObject* qxMetaObject::findType(const char* name)
{
    return DazCore ? DazCore->getObjectMeta(name) : nullptr;
}
qxMetaObject* qxMetaObject::getType(int index)
{
    return DazCore ? DazCore->getObjectMeta(index) : nullptr;
}
int qxMetaObject::getTypeCount()
{
    // Without a core the count is -1, so the loops over all types below simply do not run.
    return DazCore ? DazCore->getNumObjectMetas() : -1;
}

// Makes each concrete class that stands in for an abstract one refer back to it through
// _writeProxy. When several abstract classes share a concrete class, the last one in the class
// list wins. forceWriteConcrete clears the setting for all classes.
void qxMetaObject::forceWriteAbstract()
{
    for (int i = 0; i < getTypeCount(); ++i)
    {
        qxMetaObject* type = getType(i);
        if (type && type->_abstractProxy)
        {
            qxMetaObject* concrete = type->_abstractProxy();
            if (concrete)
                concrete->_writeProxy = type->_getMetaObjectFunction;
        }
    }
}

void qxMetaObject::forceWriteConcrete()
{
    for (int i = 0; i < getTypeCount(); ++i)
        if (qxMetaObject* type = getType(i))
            type->_writeProxy = nullptr;
}

int qxMetaObject::appendUniqueMetaObjectToListWithParents(qxMetaObjectList* list, qxMetaObject* meta)
{
    // A class already in the list is left where it is and its position returned, so repeated calls
    // add nothing.
    int found = list->find(meta);
    if (found >= 0)
        return found;
    int position = list->getCount();
    list->insert(position, meta);
    // Each ancestor goes in at the same position and pushes the later ones back, so bases end up
    // before the classes derived from them. With [A] in the list and C derived from B derived from
    // A, the list becomes [A, C] and then [A, B, C]; A is found, the walk stops, and 2 is returned
    // as C's position. Stopping there is right only if a listed class already has its own
    // ancestors in the list.
    for (qxMetaObject* ancestor = meta->_parent; ancestor && list->find(ancestor) < 0;
         ancestor = ancestor->_parent)
        list->insert(position, ancestor);
    return list->getCount() - 1;
}

void qxMetaObject::registerClassDestructor(void (*fn)())
{
    DazCore->registerClassDestructor(fn);
}

void qxMetaObject::registerClassRegistrationCallback(void (*cb)(qxMetaObject*))
{
    DazCore->registerClassRegistrationCallback(cb);
}

qxMetaEnum* qxMetaObject::getValidityMetaEnum()
{
    static const char* const names[] = {"kInheritance", "kFields", "kInternals", "kBusy"};
    // The values are separate bits that are combined in _validity, so 5 means kInheritance
    // together with kInternals.
    static const int values[] = {1, 2, 4, 8};
    return qxMetaEnum::getOrCreate(&Validity_Meta, "Validity", names, values, 4);
}

// ---- Building a class

void qxMetaObject::appendChild(qxMetaObject* child)
{
    if (!_children)
        _children = newList(metaPool());
    _children->append(child);
}

// Takes a snapshot of the parent, which therefore must have its fields and layout already. Later
// changes to the parent do not arrive here by themselves; appendRunTimeField has to enter its
// field in each derived class.
void qxMetaObject::initParentInfo(qxMetaObject* parent)
{
    if (!parent)
        return;
    parent->appendChild(this);
    _parent = parent;
    _vTablePointer = parent->_vTablePointer;
    _constructFunction = parent->_constructFunction;
    _requiredAlignment = parent->_requiredAlignment;
    _runTimeSize = parent->_runTimeSize;
    _sizeofSize = parent->_sizeofSize;
    int n = parent->getMetaFieldCount();
    for (int i = 0; i < n; ++i)
        _metaFields->append(parent->getIndexedMetaField(i));
}

void qxMetaObject::appendMetaField(qxMetaField* field)
{
    _metaFields->append(field);
}

void qxMetaObject::validateAndAppendMetaField(qxMetaField* field)
{
    // Validation comes first, so the list never shows a field without size and default.
    field->validate();
    appendMetaField(field);
}

void qxMetaObject::validateAndSetMetaField(int i, qxMetaField* field)
{
    // Can put another field in an inherited position. userDestruct recognises such a replacement
    // because it differs from the parent's entry.
    field->validate();
    _metaFields->set(i, field);
}

void qxMetaObject::instantiateAndAppendFields(qxInstanceFunction* factories, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // A factory that yields null adds no entry, and the fields after it move up one place.
        qxObject* field = factories[i](metaPool());
        if (field)
            appendMetaField(static_cast<qxMetaField*>(field));
    }
}

void qxMetaObject::setMetaFieldBasicPropertiesAndValidateAll(const char* const* names,
                                                             qxMetaField** const* handles, const int* offsets,
                                                             int first)
{
    int n = getMetaFieldCount();
    // Only fields from position first onward are touched, so inherited ones keep their name and
    // owner. With 5 fields and first = 3, entries 0 and 1 of the tables go to fields 3 and 4. The
    // tables need an entry for every field from first to the end, in the same order.
    for (int k = 0; first + k < n; ++k)
    {
        qxMetaField* field = getIndexedMetaField(first + k);
        field->setBasicProperties(names[k], handles[k], offsets[k], this);
        field->validate();
    }
}

void qxMetaObject::setMetaFieldBasicPropertiesAndValidateAll(const qxFieldDeclaration* fields, int first)
{
    int n = getMetaFieldCount();
    for (int k = 0; first + k < n; ++k)
    {
        // The field's offset and handle must be set before validate, which publishes it through
        // that handle.
        qxMetaField* field = getIndexedMetaField(first + k);
        field->setBasicProperties(fields[k].name, fields[k].handle, fields[k].offset, this);
        field->validate();
    }
}

void qxMetaObject::appendToDazCore()
{
    int position = DazCore->_metaObjects->find(this);
    // Looking first keeps a class from being listed twice when this runs again. The position is
    // searched for anew after adding, and becomes the index that getType takes.
    if (position < 0)
    {
        DazCore->addObjectMeta(this);
        position = DazCore->_metaObjects->find(this);
    }
    _index = position;
}

// Computes the layout from the complete field list and can be repeated whenever that list has
// changed. Offsets of regular fields are left alone; only run-time fields are placed here.
void qxMetaObject::validate()
{
    // The run-time area keeps the object behind it aligned for pointers at least.
    int largest = (int)alignof(void*);
    int largestRegular = (int)alignof(void*);
    int runTimeOffset = 0;
    int runTimeCount = 0;
    int n = getMetaFieldCount();
    for (int i = 0; i < n; ++i)
    {
        qxMetaField* field = getIndexedMetaField(i);
        int alignment = field->computeRequiredAlignment();
        if (alignment < 1)
            alignment = 1;
        if (alignment > largest)
            largest = alignment;
        if (field->_isRunTime)
        {
            // Run-time fields grow downward from the object. Masking with the negated alignment
            // rounds towards the lower address, which needs a power of two. A 4-byte field goes to
            // -4; an 8-byte field after it gives -12, rounded to -16.
            runTimeOffset = (runTimeOffset - field->_size) & -alignment;
            field->_offset = runTimeOffset;
            ++runTimeCount;
            continue;
        }
        // A field at the same position in the parent keeps the index and owner it got there.
        // Without this test a derived class would claim the fields it shares.
        bool inherited =
            _parent && i < _parent->getMetaFieldCount() && _parent->getIndexedMetaField(i) == field;
        if (!inherited)
        {
            // Run-time fields are left out of the numbering, so adding one does not renumber the
            // regular fields.
            field->_internalIndex = (short)(i - runTimeCount);
            field->_parentMetaObject = this;
        }
        if (alignment > largestRegular)
            largestRegular = alignment;
    }
    _requiredAlignment = (unsigned short)largest;
    // The area is rounded up to the regular fields' alignment, so the object behind it stays
    // aligned: a lowest offset of -4 gives 8 bytes with an alignment of 8. With an unknown object
    // size the value is left as it was.
    if (_sizeofSize != -1)
        _runTimeSize = -(runTimeOffset & -largestRegular);
    _validity |= kInternals;
    // The callbacks run last, so that they see the finished layout.
    DazCore->callClassRegistrationFunctions(this);
}

// Number 0 is the class itself, so it is laid out before its descendants. Each of them needs its
// own pass, because sizes and run-time offsets are computed from its own list.
void qxMetaObject::validateWithChildren()
{
    int n = getDerivedTypeCount();
    for (int i = 0; i < n; ++i)
        getDerivedType(i)->validate();
}

// Leaves this class and its descendants without kInternals, and they stay so until validate has
// run on each; appendRunTimeFieldAndValidate does both steps.
void qxMetaObject::appendRunTimeField(qxMetaField* field)
{
    _validity &= ~kInternals;
    field->_parentMetaObject = this;
    field->_isRunTime = true;
    field->validate();
    appendMetaField(field);
    int position = getMetaFieldCount() - 1;
    int n = getDerivedTypeCount();
    // Starts at 1 to leave out the class itself. The field goes to the same position in every
    // descendant, in front of their own fields, which keeps each list beginning with its parent's
    // list.
    for (int i = 1; i < n; ++i)
    {
        qxMetaObject* type = getDerivedType(i);
        type->_validity &= ~kInternals;
        type->_metaFields->insert(position, field);
    }
    // The class takes a reference of its own, which userDestruct gives back, so the caller's
    // reference stays with the caller.
    field->ref();
}

void qxMetaObject::appendRunTimeFieldAndValidate(qxMetaField* field)
{
    appendRunTimeField(field);
    validateWithChildren();
}

void qxMetaObject::appendInstance(qxObject* object)
{
    // Instances are tracked only in classes that have a list; for others this does nothing, and
    // findAndRemoveInstance returns -1.
    if (_instances)
        _instances->append(object);
}

int qxMetaObject::findAndRemoveInstance(qxObject* object)
{
    return _instances ? _instances->findAndRemove(object) : -1;
}

// ---- Hooks

void qxMetaObject::userDestruct()
{
    if (_metaFields)
    {
        int n = _metaFields->getCount();
        if (_parent)
        {
            int parentCount = _parent->getMetaFieldCount();
            // Entries past the parent's count were added by this class.
            for (int i = parentCount; i < n; ++i)
                getIndexedMetaField(i)->release();
            // Among the leading entries only those that differ from the parent's were put there by
            // this class. The smaller count bounds the loop, so neither list is read past its end.
            for (int i = (parentCount < n ? parentCount : n) - 1; i >= 0; --i)
                if (getIndexedMetaField(i) != _parent->getIndexedMetaField(i))
                    getIndexedMetaField(i)->release();
        }
        else
        {
            for (int i = 0; i < n; ++i)
                getIndexedMetaField(i)->release();
        }
        // The list is emptied by hand but the list object stays, so its later destruction finds no
        // entries and cannot release a field again.
        _metaFields->free(_metaFields->_data);
        _metaFields->_data = nullptr;
        _metaFields->_count = 0;
    }
    if (_children)
    {
        _children->release();
        _children = nullptr;
    }
}

// Takes the references that a class built by registration would have, because the reference fields
// are declared as not counted. Each field is counted by its declaring class alone, which matches
// the single release in userDestruct.
void qxMetaObject::postFileRead()
{
    if (_children)
        _children->ref();
    if (_metaFields)
    {
        _metaFields->ref();
        for (int i = 0; i < getMetaFieldCount(); ++i)
            if (getIndexedMetaField(i)->_parentMetaObject == this)
                getIndexedMetaField(i)->ref();
    }
}

// ---- Field declarations

qxFieldDeclarations::qxFieldDeclarations(qxMetaObject* meta, const qxFieldDeclaration* fields, int count)
    : _meta(meta), _fields(fields), _first(meta->getMetaFieldCount())
{
    // _first was taken before this loop adds anything, so it is the number of inherited fields. A
    // parent must therefore be linked before the declarations are made.
    for (int k = 0; k < count; ++k)
    {
        qxObject* field = fields[k].factory(DazCore->_metaObjectMemoryPool);
        if (field)
            meta->appendMetaField(static_cast<qxMetaField*>(field));
    }
}

// k is the position in the declaration table, without the inherited fields: with 4 inherited
// fields, k = 2 is entry 6 of the class's list.
qxMetaField* qxFieldDeclarations::field(int k) const
{
    return _meta->getIndexedMetaField(_first + k);
}

// Sets class and ownership for several reference fields at once. Each index must belong to a
// qxObjectRefMetaField, since as<> is told to treat it as one.
void qxFieldDeclarations::declareReferences(std::initializer_list<Reference> references) const
{
    for (const Reference& reference : references)
    {
        auto* field = as<qxObjectRefMetaField>(reference.index);
        field->_metaObject = reference.kind;
        field->_construct = reference.made;
        field->_destruct = true;
    }
}

// Comes last in a registration, after defaults and flags are set, because it fixes sizes and hands
// the fields out through their handles.
void qxFieldDeclarations::complete()
{
    _meta->setMetaFieldBasicPropertiesAndValidateAll(_fields, _first);
}

} // namespace Qon::Core
