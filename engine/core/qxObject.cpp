#include "engine/core/qxObject.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/core/__internalObjectList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

qxMetaObject* qxObject::_Meta = nullptr;

namespace
{

qxMemoryPool* poolOrCurrent(qxMemoryPool* pool)
{
    return pool ? pool : qxMemoryPool::_CurrentMemoryPool;
}

unsigned int poolIndexOfBlock(const void* block)
{
    qxMemoryPool* pool = qxMemoryPool::getContainingMemoryPool(block);
    return pool ? qxMemoryPool::getMemoryPoolIndex(pool) : 0;
}

bool isRefField(qxMetaField* field)
{
    return qxRefMetaField::_Meta && field->_meta && field->_meta->isOfType(qxRefMetaField::_Meta);
}

} // namespace

// ---- Construction

qxObject::qxObject(qxMetaObject* meta, bool)
{
    _meta = meta;
    _refCount = 1;
    if (DazCore && DazCore->_bootstrapDone)
        setMemoryPoolIndex(poolIndexOfBlock(this));
}

qxObject::qxObject(qxMetaObject*)
{
    constructDerived(qxObject::_Meta);
}

qxObject* qxObject::constructInPlace(void* object, qxMetaObject* meta)
{
    qxObject* instance = meta->_constructFunction(object);
    instance->constructDerived(meta);
    return instance;
}

int qxObject::firstField() const
{
    return qxObject::_Meta ? qxObject::_Meta->getMetaFieldCount() : 0;
}

void qxObject::constructDerived(qxMetaObject* meta)
{
    _meta = meta;
    _refCount = 1;
    _runTimeArea = meta->_runTimeSize > 0 ? (unsigned int)meta->_runTimeSize : 0;
    setMemoryPoolIndex(poolIndexOfBlock(reinterpret_cast<char*>(this) - _runTimeArea));
    commission();
    construct();
    int n = meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
    {
        qxMetaField* field = meta->getIndexedMetaField(i);
        if ((isRefField(field) && static_cast<qxRefMetaField*>(field)->_construct) || !holdsField(field))
            continue;
        field->reset(this);
    }
    userResetFields(true);
    userConstruct();
    userInstantiate(false);
    ++meta->_instanceCount;
    meta->appendInstance(this);
}

void qxObject::commission()
{
    bool bootstrapping = DazCore && DazCore->_started && !DazCore->_bootstrapDone;
    if (bootstrapping && !(_meta && _meta->hasInternals()))
        return;
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i); holdsField(field))
            field->commission(this);
}

void qxObject::construct()
{
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i); holdsField(field))
            field->construct(this);
    userAllocateFields(true);
}

void qxObject::destruct()
{
    userDeallocateFields();
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i); holdsField(field))
            field->destruct(this);
}

void qxObject::decommission()
{
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i); holdsField(field))
            field->decommission(this);
}

void qxObject::resetFields()
{
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i); holdsField(field))
            field->reset(this);
    userResetFields(true);
}

void qxObject::resetField(qxMetaField* field)
{
    if (field && holdsField(field))
        field->reset(this);
}

// ---- Release

void qxObject::internalRelease() const
{
    if (!DazCore)
        return;
    qxObject* self = const_cast<qxObject*>(this);
    if (_meta)
    {
        --_meta->_instanceCount;
        _meta->findAndRemoveInstance(self);
    }
    self->clean();
    self->userRelease();
    self->userDestruct();
    if (_meta)
    {
        self->destruct();
        self->decommission();
    }
    qxMemory::qxFree(getClassStorage());
}

// ---- Hooks

void qxObject::userAllocateFields(bool) {}
void qxObject::userDeallocateFields() {}
void qxObject::userCopyDeep(const qxObject*) {}
void qxObject::userCopyShallow(const qxObject*) {}
bool qxObject::userIsAlikeDeep(const qxObject*) const
{
    return true;
}
bool qxObject::userIsAlikeShallow(const qxObject*) const
{
    return true;
}
void qxObject::userInstantiate(bool) {}
void qxObject::userRelease() {}
void qxObject::userConstruct() {}
void qxObject::userDestruct() {}
void qxObject::userResetFields(bool) {}
void qxObject::preWrite() {}
void qxObject::postRead() {}
void qxObject::postFileRead() {}
void qxObject::clean() {}
void qxObject::makeAbstract(qxMetaObject*) {}
void qxObject::makeConcrete(qxMetaObject*) {}

// ---- Type queries

bool qxObject::isOfType(const qxMetaObject* meta) const
{
    return meta && _meta && _meta->isOfType(meta);
}

void* qxObject::getClassStorage() const
{
    return const_cast<char*>(reinterpret_cast<const char*>(this)) - _runTimeArea;
}

bool qxObject::holdsField(const qxMetaField* field) const
{
    return !field->_isRunTime || field->_offset >= -(int)_runTimeArea;
}

qxMemoryPool* qxObject::getMemoryPool() const
{
    return qxMemoryPool::getMemoryPoolByIndex(getMemoryPoolIndex());
}

// ---- Copies and comparisons

qxObject* qxObject::createCopy(CopyMethod method) const
{
    return createCopyFromMemoryPool(nullptr, method);
}

qxObject* qxObject::createCopyFromMemoryPool(qxMemoryPool* pool, CopyMethod method) const
{
    qxObject* copy = _meta->createInstance(pool);
    if (copy)
        copy->copy(this, method);
    return copy;
}

qxSmartPointer<qxObject> qxObject::createCopyRef(CopyMethod method) const
{
    return createCopyRefFromMemoryPool(nullptr, method);
}

qxSmartPointer<qxObject> qxObject::createCopyRefFromMemoryPool(qxMemoryPool* pool, CopyMethod method) const
{
    qxSmartPointer<qxObject> result;
    result.adopt(createCopyFromMemoryPool(pool, method));
    return result;
}

qxSmartPointer<qxObject> qxObject::createCopyRef(qxObject* source, CopyMethod method)
{
    return source ? source->createCopyRef(method) : qxSmartPointer<qxObject>();
}

void qxObject::copy(const qxObject* source, CopyMethod method)
{
    switch (method)
    {
    case kCopyShallow:
        copyShallow(source);
        break;
    case kCopyDeep:
        copyDeep(source);
        break;
    case kCopyConstruct:
        copyConstruct(source);
        break;
    default:
        break;
    }
}

void qxObject::copyShallow(const qxObject* source)
{
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i);
            holdsField(field) && source->holdsField(field))
            field->copyShallow(this, source);
    userCopyShallow(source);
}

void qxObject::copyDeep(const qxObject* source)
{
    clean();
    const_cast<qxObject*>(source)->clean();
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i);
            holdsField(field) && source->holdsField(field))
            field->copyDeep(this, source);
    userCopyDeep(source);
}

void qxObject::copyConstruct(const qxObject* source)
{
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i);
            holdsField(field) && source->holdsField(field))
            field->copyConstruct(this, source);
}

bool qxObject::isAlikeExactly(const qxObject* other) const
{
    if (!other || !isOfExactType(other->_meta))
        return false;
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i);
            holdsField(field) && other->holdsField(field) && !field->isAlikeExactly(this, other))
            return false;
    return true;
}

bool qxObject::isAlikeDeep(const qxObject* other) const
{
    if (!other || !isOfExactType(other->_meta))
        return false;
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i);
            holdsField(field) && other->holdsField(field) && !field->isAlikeDeep(this, other))
            return false;
    return userIsAlikeDeep(other);
}

bool qxObject::isAlikeShallow(const qxObject* other) const
{
    if (!other || !isOfExactType(other->_meta))
        return false;
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i);
            holdsField(field) && other->holdsField(field) && !field->isAlikeShallow(this, other))
            return false;
    return userIsAlikeShallow(other);
}

// ---- Fields as a whole

void qxObject::traverseFields(int (*visit)(qxObject*, qxMetaField*, void*), void* data)
{
    if (visit(this, nullptr, data) == qxMetaField::kTerminate)
        return;
    clean();
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
    {
        qxMetaField* field = _meta->getIndexedMetaField(i);
        if (!holdsField(field))
            continue;
        if (visit(this, field, data) != qxMetaField::kTerminate)
            field->traverse(this, visit, data);
    }
}

const char* qxObject::getFieldByString(qxMetaField* field) const
{
    if (!field || !holdsField(field))
        return nullptr;
    qxStringRef text = field->getByString(this, nullptr);
    if (!DazCore)
        return nullptr;
    DazCore->_lastFieldText = text;
    return DazCore->_lastFieldText.c_str();
}

int qxObject::setFieldByString(const char* name, const char* value)
{
    qxMetaField* field = name ? _meta->getMetaField(name) : nullptr;
    return field && holdsField(field) ? field->setByString(this, value, nullptr) : 0;
}

void qxObject::printFields(unsigned int depth, const char* indent)
{
    if (!indent)
        indent = "";
    qxOutput::toStandardOut("%s0x%x (type %s)\n", indent, (unsigned int)reinterpret_cast<uintptr_t>(this),
                            _meta ? _meta->getName() : "");
    qxOutput::flushStandardOut();
    if (depth == 0)
        return;
    size_t length = std::strlen(indent);
    char* inner = reinterpret_cast<char*>(malloc(4 * length + 8));
    if (!inner)
        return;
    std::snprintf(inner, 4 * length + 8, "\t%s", indent);
    clean();
    qxOutput::toStandardOut("%s{\n", indent);
    qxOutput::flushStandardOut();
    int n = _meta->getMetaFieldCount();
    for (int i = firstField(); i < n; ++i)
        if (qxMetaField* field = _meta->getIndexedMetaField(i); holdsField(field))
            field->print(this, depth - 1, inner);
    qxOutput::toStandardOut("%s}\n", indent);
    qxOutput::flushStandardOut();
    free(inner);
}

// ---- Memory in the object's own pool

qxMemory* qxObject::malloc(size_t size) const
{
    return getMemoryPool()->malloc((unsigned int)size);
}
qxMemory* qxObject::mallocAligned(unsigned int size, unsigned short alignment) const
{
    return getMemoryPool()->mallocAligned(size, alignment);
}
qxMemory* qxObject::calloc(unsigned int count, unsigned int size) const
{
    return getMemoryPool()->calloc(count, size);
}
qxMemory* qxObject::callocAligned(unsigned int count, unsigned int size, unsigned short alignment) const
{
    return getMemoryPool()->callocAligned(count, size, alignment);
}
qxMemory* qxObject::realloc(void* block, unsigned int size) const
{
    return getMemoryPool()->realloc(block, size);
}
qxMemory* qxObject::reallocAligned(void* block, unsigned int size, unsigned short alignment) const
{
    return getMemoryPool()->reallocAligned(block, size, alignment);
}
void qxObject::free(void* block) const
{
    if (block)
        getMemoryPool()->free(block);
}
char* qxObject::strdup(const char* text) const
{
    size_t n = std::strlen(text);
    char* copy = reinterpret_cast<char*>(malloc(n + 1));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}
qxMemory* qxObject::mallocTracked(size_t size, QX_TRACKING_PARAMS) const
{
    return getMemoryPool()->mallocTracked((unsigned int)size, QX_TRACKING_ARGS_DEEPER(1));
}
qxMemory* qxObject::mallocAlignedTracked(unsigned int size, unsigned short alignment,
                                         QX_TRACKING_PARAMS) const
{
    return getMemoryPool()->mallocAlignedTracked(size, alignment, QX_TRACKING_ARGS_DEEPER(1));
}
qxMemory* qxObject::callocTracked(unsigned int count, unsigned int size, QX_TRACKING_PARAMS) const
{
    return getMemoryPool()->callocTracked(count, size, QX_TRACKING_ARGS_DEEPER(1));
}
qxMemory* qxObject::callocAlignedTracked(unsigned int count, unsigned int size, unsigned short alignment,
                                         QX_TRACKING_PARAMS) const
{
    return getMemoryPool()->callocAlignedTracked(count, size, alignment, QX_TRACKING_ARGS_DEEPER(1));
}
qxMemory* qxObject::reallocTracked(void* block, unsigned int size, QX_TRACKING_PARAMS) const
{
    return getMemoryPool()->reallocTracked(block, size, QX_TRACKING_ARGS_DEEPER(1));
}
qxMemory* qxObject::reallocAlignedTracked(void* block, unsigned int size, unsigned short alignment,
                                          QX_TRACKING_PARAMS) const
{
    return getMemoryPool()->reallocAlignedTracked(block, size, alignment, QX_TRACKING_ARGS_DEEPER(1));
}
void qxObject::freeTracked(void* block, QX_TRACKING_PARAMS) const
{
    if (block)
        getMemoryPool()->freeTracked(block, QX_TRACKING_ARGS_DEEPER(1));
}
char* qxObject::strdupTracked(const char* text, QX_TRACKING_PARAMS) const
{
    size_t n = std::strlen(text);
    char* copy = reinterpret_cast<char*>(mallocTracked(n + 1, QX_TRACKING_ARGS_DEEPER(1)));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

void* qxObject::allocateInstanceMemory(size_t size, size_t prefix, qxMemoryPool* pool)
{
    char* block = reinterpret_cast<char*>(poolOrCurrent(pool)->malloc((unsigned int)(size + prefix)));
    return block ? block + prefix : nullptr;
}

void qxObject::freeInstanceMemory(void* object, size_t prefix)
{
    if (object)
        qxMemory::qxFree(static_cast<char*>(object) - prefix);
}

// ---- The root of the registration family

qxPendingList qxObject::dazRegisterInternal()
{
    qxPendingList list;
    list.adopt(__internalObjectList::_instantiateFromPool(nullptr));
    return list;
}

void qxObject::dazRegister()
{
    if (_Meta->hasInternals())
        return;
    _Meta->_vTablePointer = retrieveVTablePointer();
    _Meta->_constructFunction = &placementConstruct;
    _Meta->_instanceFunction = &qxObject::_instantiateFromPool;
    _Meta->_sizeofSize = (int)sizeof(qxObject);
    _Meta->validate();
}

qxObject* qxObject::_instantiateFromPool(qxMemoryPool* pool)
{
    pool = poolOrCurrent(pool);
    if (_Meta && _Meta->hasInternals())
    {
        char* block =
            reinterpret_cast<char*>(pool->malloc((unsigned int)(_Meta->_runTimeSize + sizeof(qxObject))));
        return block ? constructInPlace(block + _Meta->_runTimeSize, _Meta) : nullptr;
    }
    void* memory = allocateInstanceMemory(sizeof(qxObject), 0, pool);
    return memory ? ::new (memory) qxObject(_Meta, true) : nullptr;
}

qxObject* qxObject::_instantiate()
{
    return _instantiateFromPool(nullptr);
}
qxObject* qxObject::_instantiate(qxMemoryPool* pool)
{
    return _instantiateFromPool(pool);
}

void* qxObject::retrieveVTablePointer()
{
    return qxRetrieveVTablePointer<qxObject>();
}
qxObject* qxObject::placementConstruct(void* memory)
{
    return qxPlacementConstruct<qxObject>(memory);
}
qxMetaObject* qxObject::getClassTypeSafe()
{
    return _Meta;
}
qxMetaObject* qxObject::getClassMetaSafe()
{
    return _Meta;
}
qxMetaObject* qxObject::getClassTypeLazy()
{
    return qxGetClassTypeLazy(&_Meta);
}
qxMetaObject* qxObject::getClassMeta()
{
    return _Meta;
}

void qxObject::addMetaFields()
{
    qxMemoryPool* pool = DazCore->_metaObjectMemoryPool;
    qxObjectRefMetaField* meta = qxObjectRefMetaField::_instantiateFromPool(pool);
    meta->_metaObject = qxMetaObject::_Meta;
    meta->_refCounted = false;
    meta->_persistent = false;
    meta->_resetMethod = qxMetaField::kResetByNoReset;
    meta->_shallowCopyMethod = meta->_deepCopyMethod = qxMetaField::kCopyByReference;
    qxUnsignedIntMetaField* refCount = qxUnsignedIntMetaField::_instantiateFromPool(pool);
    qxUnsignedIntMetaField* poolIndex = qxUnsignedIntMetaField::_instantiateFromPool(pool);
    for (qxMetaField* field : {static_cast<qxMetaField*>(refCount), static_cast<qxMetaField*>(poolIndex)})
    {
        field->_persistent = false;
        field->_resetMethod = qxMetaField::kResetByNoReset;
    }
    const qxFieldDeclaration fields[] = {
        {"_meta", &k_meta, (int)offsetof(qxObject, _meta), nullptr},
        {"_refCount", &k_refCount, (int)offsetof(qxObject, _refCount), nullptr},
        {"_memPoolIndex", &k_memPoolIndex, (int)offsetof(qxObject, _refCount), nullptr},
    };
    _Meta->appendMetaField(meta);
    _Meta->appendMetaField(refCount);
    _Meta->appendMetaField(poolIndex);
    _Meta->setMetaFieldBasicPropertiesAndValidateAll(fields, 0);
}

// ---- qxNamedObject

QX_IMPLEMENT_CLASS(qxNamedObject, qxObject, &qxNamedObject::dazRegisterInitialize, nullptr, nullptr)

void qxNamedObject::setName(const char* name)
{
    _name = name;
}

void qxNamedObject::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxNamedObject, _name, qxStringMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

} // namespace Qon::Core
