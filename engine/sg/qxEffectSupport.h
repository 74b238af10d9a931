// What the effect shaders share: render states held for a whole class (made when its first
// instance appears, dropped with its last), and the push and pop of override sequences around the
// drawing of a pass.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxObject.h"

namespace Qon::Attrs
{
class qxAttr;
}
namespace Qon::Core
{
class qxMetaField;
class qxMetaObject;
} // namespace Qon::Core

namespace Qon::Sg
{

class qxCommonTraversal;

class qxClassRenderStates
{
public:
    // Counts one more instance; answers true for the first, which then makes the states.
    bool retain() { return _users++ == 0; }
    // Counts one instance less; the last one drops every state made through make().
    void release();
    // Drops the states now; the count stays.
    void dropHeld();
    int users() const { return _users; }

    // A new object of class A held until the last instance goes; null when no memory was had.
    template <class A> A* make(Core::qxMemoryPool* pool)
    {
        A* a = A::_instantiateFromPool(pool);
        if (a)
            _held.push_back(a);
        return a;
    }
    // Takes over one reference the caller holds.
    void hold(Core::qxObject* object)
    {
        if (object)
            _held.push_back(object);
    }

private:
    int _users = 0;
    std::vector<Core::qxObject*> _held;
};

// Overrides pushed in order and popped last first; null entries are skipped both ways, so the
// optional states of a pass can stand in one list.
void qxPushOverrides(qxCommonTraversal* traversal, std::initializer_list<Attrs::qxAttr*> attrs);
void qxPopOverrides(qxCommonTraversal* traversal, std::initializer_list<Attrs::qxAttr*> attrs);
// The same for ordinary attributes.
void qxPushAttrs(qxCommonTraversal* traversal, std::initializer_list<Attrs::qxAttr*> attrs);
void qxPopAttrs(qxCommonTraversal* traversal, std::initializer_list<Attrs::qxAttr*> attrs);
// A list of a pass kept as a value.
typedef std::vector<Attrs::qxAttr*> qxAttrSequence;
void qxPushOverrides(qxCommonTraversal* traversal, const qxAttrSequence& attrs);
void qxPopOverrides(qxCommonTraversal* traversal, const qxAttrSequence& attrs);
void qxPushAttrs(qxCommonTraversal* traversal, const qxAttrSequence& attrs);
void qxPopAttrs(qxCommonTraversal* traversal, const qxAttrSequence& attrs);

// The engine ini flag `key` of section "SG", `current` when the registry has none.
bool qxSgIniFlag(const char* key, bool current);

// A reference field held for the running program only: never written to scene files; `created`
// makes the object together with its owner.
void qxRunTimeReference(Core::qxMetaField* field, Core::qxMetaObject* target, bool created);

// A new object of class T in pool (the current pool when null), held by the caller.
template <class T> qxSmartPointer<T> qxNewPooledObject(Core::qxMemoryPool* pool)
{
    qxSmartPointer<T> object;
    object.adopt(T::_instantiateFromPool(pool));
    return object;
}

} // namespace Qon::Sg
