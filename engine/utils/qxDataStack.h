// Stacks of plain values, of object pointers and of matrices, kept in one contiguous block of the
// engine core's data list: the list's count is the depth and the top is the last element. Popping
// keeps the block, so a stack used frame after frame stops allocating at its deepest depth.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/utils/qxUtilsLibrary.h"
#include "engine/utils/qxValueObject.h"

namespace Qon::Utils
{

template <class T> class qxTDataStack : public Core::qxDataList
{
public:
    qxTDataStack() {}

    // Stores a copy as the new top; answers the index it went to (the depth before the push).
    int push(const T& value)
    {
        // The value may lie in the block itself (a push of the top), which growing replaces.
        T copy = value;
        int depth = _count;
        if (!grow())
            return depth;
        elementAt(depth) = copy;
        return depth;
    }
    // Removes the top and yields it; the slot is neither cleared nor given back.
    T pop() { return elementAt(--_count); }
    T& top() const { return elementAt(_count - 1); }
    T& elementAt(int i) const { return reinterpret_cast<T*>(_data)[i]; }
    int getDepth() const { return _count; }

    // Gives back the room above the depth.
    void clean() override
    {
        if (_count < _capacity)
            setCapacity(_count, (int)sizeof(T));
    }

protected:
    // One more slot at the top; false when the pool had no memory for it.
    bool grow()
    {
        if (_count < _capacity)
        {
            ++_count;
            return true;
        }
        int depth = _count;
        resizeAndSetCount(depth + 1, (int)sizeof(T));
        return _count == depth + 1;
    }
};

#define QX_DECLARE_DATA_STACK(Name, T)                                                                       \
    class Name : public qxTDataStack<T>                                                                      \
    {                                                                                                        \
        QX_DECLARE_UTILS_CLASS(Name)                                                                         \
    public:                                                                                                  \
        Name() {}                                                                                            \
        static void dazRegisterInitialize();                                                                 \
        static inline Core::qxMetaField* k_data = nullptr;                                                   \
    };

QX_DECLARE_DATA_STACK(qxIntStack, int)
QX_DECLARE_DATA_STACK(qxUnsignedCharStack, unsigned char)
QX_DECLARE_DATA_STACK(qxDoubleStack, double)
QX_DECLARE_DATA_STACK(qxUnsignedLongStack, unsigned long long)
QX_DECLARE_DATA_STACK(qxLongStack, long long)

// Object pointers without references: the stack never touches reference counts.
QX_DECLARE_DATA_STACK(qxNonRefCountedObjectStack, Core::qxObject*)

#undef QX_DECLARE_DATA_STACK

// Object pointers with one reference per element. A push takes a reference; a pop hands that
// reference to the caller, who releases it; destroying the stack releases the references of the
// elements still on it.
class qxObjectStack : public qxTDataStack<Core::qxObject*>
{
    QX_DECLARE_UTILS_CLASS(qxObjectStack)
public:
    qxObjectStack() {}

    int push(Core::qxObject* object)
    {
        if (object)
            object->ref();
        int depth = _count;
        int index = qxTDataStack<Core::qxObject*>::push(object);
        if (_count == depth && object)
            object->release(); // not stored
        return index;
    }

    void userDestruct() override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_data = nullptr;
};

// A typed view of the non-counting object stack.
template <class T> class qxTNonRefCountedObjectStack : public qxNonRefCountedObjectStack
{
public:
    qxTNonRefCountedObjectStack() {}

    int push(T* object) { return qxNonRefCountedObjectStack::push(object); }
    T* pop() { return static_cast<T*>(qxNonRefCountedObjectStack::pop()); }
    T* top() const { return static_cast<T*>(qxNonRefCountedObjectStack::top()); }
    T* elementAt(int i) const { return static_cast<T*>(qxNonRefCountedObjectStack::elementAt(i)); }
};

// Matrices, with the multiplied pushes of the traversals. preMultiply makes the top m x top (m is
// applied first), postMultiply top x m.
class qxMatrixStack : public qxTDataStack<Math::qxMatrix44f>
{
    QX_DECLARE_UTILS_CLASS(qxMatrixStack)
public:
    qxMatrixStack() {}

    using qxTDataStack<Math::qxMatrix44f>::push;
    // Pushes a copy of the top; answers the new top's index. The stack must not be empty.
    int push();
    void preMultiply(const Math::qxMatrix44f& m);
    void postMultiply(const Math::qxMatrix44f& m);
    // Push a multiplied copy of the top (m itself on an empty stack); answer the new top's index.
    int pushPreMultiply(const Math::qxMatrix44f& m);
    int pushPostMultiply(const Math::qxMatrix44f& m);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_data = nullptr;
};

// Lists of boxed matrices, without references (the skinning code's blend matrices).
class qxNonRefCountedMatrixObjectListStack
    : public qxTNonRefCountedObjectStack<qxNonRefCountedMatrixObjectList>
{
    QX_DECLARE_UTILS_CLASS(qxNonRefCountedMatrixObjectListStack)
public:
    qxNonRefCountedMatrixObjectListStack() {}
};

} // namespace Qon::Utils
