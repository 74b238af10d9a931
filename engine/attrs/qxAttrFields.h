// Helpers of the library's field initialisers: the field settings that many attribute classes share.
#pragma once

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Attrs
{

typedef Core::qxMetaEnum* (*qxMetaEnumFunction)();
typedef void (*qxInvarianceFunction)(Core::qxObject*, Core::qxObject*);

// An enum field named by its meta enum, with its default value.
inline void qxSetEnumField(Core::qxMetaField* field, qxMetaEnumFunction metaEnum, int value)
{
    auto* e = reinterpret_cast<Core::qxEnumMetaField*>(field);
    e->_getMetaEnumFunction = metaEnum;
    e->setDefault(value);
}

// A field that scene files neither write nor read.
inline void qxSetTransient(Core::qxMetaField* field)
{
    field->_persistent = false;
}

// An object reference to `target` that copies share and that likeness tests ignore when asked.
inline void qxSetSharedReference(Core::qxMetaField* field, Core::qxMetaObject* target, bool compared)
{
    auto* ref = reinterpret_cast<Core::qxObjectRefMetaField*>(field);
    ref->_metaObject = target;
    ref->_shallowCopyMethod = Core::qxMetaField::kCopyByReference;
    ref->_deepCopyMethod = Core::qxMetaField::kCopyByReference;
    if (!compared)
        ref->_isAlikeShallowMethod = Core::qxMetaField::kIsAlikeCompareNoCompare;
}

// Stores value in a reference field so that the field's counting rule holds.
inline void qxSetReference(Core::qxObject* owner, Core::qxMetaField* field, Core::qxObject* value)
{
    reinterpret_cast<Core::qxObjectRefMetaField*>(field)->set(owner, value);
}

} // namespace Qon::Attrs
