// Run-time fields: slots that this library appends to engine classes at start-up, so that every
// object of the class made afterwards carries one more value that the engine itself never reads.
// The render traversals carry three: the shader library, the frame information and the current
// component identifier.
#pragma once

#include <cstring>

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Sg
{
class qxCommonTraversal;
}

namespace Qon::korvanta
{

// Field descriptions of run-time fields by value type.
template <class T> struct MetaField;

// A raw, non-owning pointer: default null, never written to a scene file.
template <class T> struct MetaField<T*>
{
    static qxSmartPointer<Core::qxRawRefMetaField> Create(const char* name);
};

template <class T, class Container> class RunTimeField;

// A pointer to a T in every traversal. The pointee is the attacher's: the traversal never deletes,
// copies or counts it.
template <class T> class RunTimeField<T*, Sg::qxTraversal>
{
public:
    // Appends the field to the traversal base class (so every traversal class carries it) and keeps
    // its description; the class keeps the reference.
    static void AddFieldToContainerClass(const char* name);

    // The stored pointer; null before the field exists or in a traversal made before it existed.
    static T* Get(const Sg::qxTraversal* traversal)
    {
        const Core::qxMetaField* field = meta_field_;
        if (!field || !traversal || !carries(traversal, field))
            return nullptr;
        T* value;
        std::memcpy(&value, reinterpret_cast<const char*>(traversal) + field->_offset, sizeof value);
        return value;
    }
    // Does nothing where Get answers null for want of the slot.
    static void Set(T* value, Sg::qxTraversal* traversal)
    {
        const Core::qxMetaField* field = meta_field_;
        if (!field || !traversal || !carries(traversal, field))
            return;
        std::memcpy(reinterpret_cast<char*>(traversal) + field->_offset, &value, sizeof value);
    }

    static Core::qxMetaField* meta_field_;

private:
    static bool carries(const Sg::qxTraversal* traversal, const Core::qxMetaField* field)
    {
        return field->_offset >= -(int)traversal->_runTimeArea;
    }
};

// The component identifier of the render traversals: a 32-bit integer run-time field of
// qxCommonTraversal, default 0, found by name on every call.
extern const char* const kComponentIDFieldName;

class ComponentIDField
{
public:
    static void Register();
    // Adds one to the traversal's identifier; a null traversal is ignored.
    static void GenerateComponentID(Sg::qxCommonTraversal* traversal);
    // 0 for a null traversal.
    static int GetCurrentID(const Sg::qxCommonTraversal* traversal);
};

class ShaderLibrary;
class FrameInfo;
extern template class RunTimeField<ShaderLibrary*, Sg::qxTraversal>;
extern template class RunTimeField<FrameInfo*, Sg::qxTraversal>;

} // namespace Qon::korvanta
