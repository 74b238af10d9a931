/*
 * Describes an enumeration at run time as two parallel lists, where entry i of _names belongs to
 * entry i of _values. An enumeration is built on the first request through getOrCreate, which has
 * the lists filled and the result registered with DazCore, then keeps it in the caller's slot. The
 * lookups go by position, by value or by name, and treat a missing list as an empty enumeration.
 */
#include "engine/core/qxMetaEnum.h"

#include <cstring>

#include "engine/core/qxDataList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringRefList.h"

namespace Qon::Core
{

static const qxVoidFunction metaEnumDependents[] = {&qxStringRefList::dazRegister, &qxIntList::dazRegister,
                                                    nullptr};
QX_IMPLEMENT_CLASS(qxMetaEnum, qxObject, &qxMetaEnum::dazRegisterInitialize, nullptr, metaEnumDependents)

void qxMetaEnum::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMetaEnum, _name, qxStringMetaField),
        QX_FIELD(qxMetaEnum, _names, qxObjectRefMetaField),
        QX_FIELD(qxMetaEnum, _values, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The numbers are positions in the fields array, 1 for _names and 2 for _values, so reordering
    // the declarations means changing them too.
    declared.as<qxObjectRefMetaField>(1)->_metaObject = qxStringRefList::getClassTypeLazy();
    declared.as<qxObjectRefMetaField>(2)->_metaObject = qxIntList::getClassTypeLazy();
    declared.complete();
}

qxMetaEnum* qxMetaEnum::createMetaEnum(const char* name, const char* const* names, const int* values,
                                       int count)
{
    qxMemoryPool* pool = DazCore->_metaObjectMemoryPool;
    qxMetaEnum* metaEnum = _instantiateFromPool(pool);
    if (!metaEnum)
        return nullptr;
    metaEnum->_name = name;
    // The fields hold the lists' creation references.
    metaEnum->_names = qxStringRefList::_instantiateFromPool(pool);
    metaEnum->_values = qxIntList::_instantiateFromPool(pool);
    if (metaEnum->_names && metaEnum->_values && count > 0)
    {
        metaEnum->_names->setCount(count);
        metaEnum->_values->resizeAndSetCount(count, (int)sizeof(int));
        // Either list may have come out shorter than asked, so only the positions present in both
        // are filled.
        int made = metaEnum->_names->getCount() < metaEnum->_values->getCount()
                       ? metaEnum->_names->getCount()
                       : metaEnum->_values->getCount();
        for (int i = 0; i < made; ++i)
        {
            metaEnum->_names->set(i, qxStringRef(names[i]));
            metaEnum->_values->get(i) = values[i];
        }
    }
    DazCore->registerMetaEnum(metaEnum);
    return metaEnum;
}

// A failed creation leaves the slot null, so the next call tries again. The slot's address is
// handed to the core, so it should be a static variable.
qxMetaEnum* qxMetaEnum::getOrCreate(qxMetaEnum** slot, const char* name, const char* const* names,
                                    const int* values, int count)
{
    if (!*slot)
    {
        *slot = createMetaEnum(name, names, values, count);
        if (*slot)
            DazCore->registerStaticReset(reinterpret_cast<void**>(slot));
    }
    return *slot;
}

int qxMetaEnum::getEnumCount() const
{
    return _names ? _names->getCount() : 0;
}

qxStringRef qxMetaEnum::getIndexedEnumName(int i) const
{
    if (!_names || i < 0 || i >= _names->getCount())
        return qxStringRef();
    return _names->get(i);
}

// The 0 returned for an index out of range can also be a real member value; check against
// getEnumCount() first.
int qxMetaEnum::getIndexedEnumValue(int i) const
{
    if (!_values || i < 0 || i >= _values->getCount())
        return 0;
    return _values->get(i);
}

// Where members share a value the first one wins: with values 0, 1, 1, looking up 1 gives the name
// at position 1.
qxStringRef qxMetaEnum::getEnumName(int value) const
{
    if (!_names || !_values)
        return qxStringRef();
    for (int i = 0; i < _values->getCount() && i < _names->getCount(); ++i)
        if (_values->get(i) == value)
            return _names->get(i);
    return qxStringRef();
}

// The match is exact, including case, and value is written only on success, so a caller's default
// survives a failure.
qxResult qxMetaEnum::getEnumValue(const char* name, int& value) const
{
    if (!_names || !_values || !name)
        return Qon::kFailure;
    for (int i = 0; i < _names->getCount() && i < _values->getCount(); ++i)
    {
        const char* member = _names->get(i).c_str();
        if (member && std::strcmp(member, name) == 0)
        {
            value = _values->get(i);
            return Qon::kSuccess;
        }
    }
    return Qon::kFailure;
}

} // namespace Qon::Core

namespace Qon
{

static Core::qxMetaEnum* EmptyEnum_Meta = nullptr;

Core::qxMetaEnum* getqxEnumMetaEnum()
{
    // With a count of 0 the null arrays are not read.
    return Core::qxMetaEnum::getOrCreate(&EmptyEnum_Meta, "", nullptr, nullptr, 0);
}

} // namespace Qon
