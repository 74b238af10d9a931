#include "engine/core/qxMetaEnum.h"

#include <cstring>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

qxMetaField* qxMetaEnum::k_name = nullptr;
qxMetaField* qxMetaEnum::k_names = nullptr;
qxMetaField* qxMetaEnum::k_values = nullptr;

QX_IMPLEMENT_CLASS(qxMetaEnum, qxObject, &qxMetaEnum::dazRegisterInitialize, nullptr, nullptr)

void qxMetaEnum::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMetaEnum, _name, qxStringMetaField),
        QX_FIELD(qxMetaEnum, _names, qxMemoryRefMetaField),
        QX_FIELD(qxMetaEnum, _values, qxMemoryRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxMemoryRefMetaField* names = declared.as<qxMemoryRefMetaField>(1);
    names->_memType = qxStringMetaField::_MetaField;
    names->_destruct = true;
    qxMemoryRefMetaField* values = declared.as<qxMemoryRefMetaField>(2);
    values->_memType = qxIntMetaField::_MetaField;
    values->_destruct = true;
    declared.complete();
}

// The names are interned texts that the block holds one reference on each.
void qxMetaEnum::userDestruct()
{
    int count = getEnumCount();
    qxStringRef* names = reinterpret_cast<qxStringRef*>(_names);
    for (int i = 0; i < count; ++i)
        names[i] = qxStringRef();
}

qxMetaEnum* qxMetaEnum::createMetaEnum(const char* name, const char* const* names, const int* values,
                                       int count)
{
    qxMemoryPool* pool = DazCore->_metaObjectMemoryPool;
    qxMetaEnum* metaEnum = _instantiateFromPool(pool);
    if (!metaEnum)
        return nullptr;
    metaEnum->_name = name;
    if (count > 0)
    {
        metaEnum->_names = pool->calloc((unsigned int)count, sizeof(qxStringRef));
        metaEnum->_values = pool->calloc((unsigned int)count, sizeof(int));
        if (metaEnum->_names && metaEnum->_values)
        {
            qxStringRef* texts = reinterpret_cast<qxStringRef*>(metaEnum->_names);
            int* numbers = reinterpret_cast<int*>(metaEnum->_values);
            for (int i = 0; i < count; ++i)
            {
                texts[i] = names[i];
                numbers[i] = values[i];
            }
        }
    }
    DazCore->registerMetaEnum(metaEnum);
    return metaEnum;
}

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
    if (!_names || !_values)
        return 0;
    return (int)(_values->getSize() / sizeof(int));
}

qxStringRef qxMetaEnum::getIndexedEnumName(int i) const
{
    if (i < 0 || i >= getEnumCount())
        return qxStringRef();
    return reinterpret_cast<const qxStringRef*>(_names)[i];
}

int qxMetaEnum::getIndexedEnumValue(int i) const
{
    if (i < 0 || i >= getEnumCount())
        return 0;
    return reinterpret_cast<const int*>(_values)[i];
}

qxStringRef qxMetaEnum::getEnumName(int value) const
{
    int count = getEnumCount();
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<const int*>(_values)[i] == value)
            return getIndexedEnumName(i);
    return qxStringRef();
}

qxResult qxMetaEnum::getEnumValue(const char* name, int& value) const
{
    int count = getEnumCount();
    const qxStringRef* names = reinterpret_cast<const qxStringRef*>(_names);
    for (int i = 0; i < count && name; ++i)
        if (names[i].c_str() && std::strcmp(names[i].c_str(), name) == 0)
        {
            value = reinterpret_cast<const int*>(_values)[i];
            return Qon::kSuccess;
        }
    return Qon::kFailure;
}

} // namespace Qon::Core

namespace Qon
{

static Core::qxMetaEnum* EmptyEnum_Meta = nullptr;

Core::qxMetaEnum* getqxEnumMetaEnum()
{
    return Core::qxMetaEnum::getOrCreate(&EmptyEnum_Meta, "", nullptr, nullptr, 0);
}

} // namespace Qon
