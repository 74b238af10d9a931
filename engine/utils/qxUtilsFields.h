// Helpers of the library's sources for object-reference fields.
#pragma once

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"

namespace Qon::Utils
{

// Stores value in the reference field through its description, so that the field's counting rule
// takes the new reference and drops the old one.
inline void qxSetReference(Core::qxObject* owner, Core::qxMetaField* field, Core::qxObject* value)
{
    static_cast<Core::qxObjectRefMetaField*>(field)->set(owner, value);
}

// Restricts a reference field to a class; `built` makes the field create its object with the owner.
inline void qxRestrictReference(Core::qxMetaField* field, Core::qxMetaObject* target, bool built)
{
    auto* ref = static_cast<Core::qxObjectRefMetaField*>(field);
    ref->_metaObject = target;
    ref->_construct = built;
}

} // namespace Qon::Utils
