// Helpers of the library's field declarations: the field settings its classes share.
#pragma once

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxStructMetaField.h"

namespace Qon::korvanta
{

// A block of `size` bytes that scene files never hold: a key or a pointer into the model, which
// would mean nothing in another process.
inline void declareTransientBlock(Core::qxMetaField* field, int size, int alignment)
{
    auto* block = static_cast<Core::qxStructMetaField*>(field);
    block->_size = (unsigned short)size;
    block->_alignment = alignment;
    block->_persistent = false;
}

// A plain pointer into the model.
inline void declareModelPointer(Core::qxMetaField* field)
{
    declareTransientBlock(field, (int)sizeof(void*), (int)alignof(void*));
}

// A counted reference to an object of `target`; `built`: the object is made with the owner.
inline void declareReference(Core::qxMetaField* field, Core::qxMetaObject* target, bool built)
{
    auto* ref = static_cast<Core::qxObjectRefMetaField*>(field);
    ref->_metaObject = target;
    ref->_construct = built;
    ref->_refCounted = true;
}

} // namespace Qon::korvanta
