#pragma once

namespace Qon
{

namespace Core
{
class qxMemoryPool;
}

// Assigning one of these to a smart pointer creates a new T in the current pool...
template <class T> class qxTypeWrapper
{
};

// ... or in the pool given here.
template <class T> class qxTypeWrapperWithMemoryPool
{
public:
    explicit qxTypeWrapperWithMemoryPool(Core::qxMemoryPool* pool) : _pool(pool) {}
    Core::qxMemoryPool* _pool;
};

// Holds one counted reference to an engine object. A new reference is taken before the old one is
// dropped, so assigning the object that the pointer already holds is safe.
template <class T> class qxSmartPointer
{
public:
    qxSmartPointer() : _object(nullptr) {}
    qxSmartPointer(T* object) : _object(object)
    {
        if (_object)
            _object->ref();
    }
    qxSmartPointer(const qxSmartPointer& other) : _object(other._object)
    {
        if (_object)
            _object->ref();
    }
    ~qxSmartPointer()
    {
        if (_object)
            _object->release();
    }

    qxSmartPointer& operator=(T* object)
    {
        if (object)
            object->ref();
        T* old = _object;
        _object = object;
        if (old)
            old->release();
        return *this;
    }
    qxSmartPointer& operator=(const qxSmartPointer& other) { return *this = other._object; }
    // The new object's creation reference passes to the pointer.
    qxSmartPointer& operator=(const qxTypeWrapper<T>&) { return adopt(T::_instantiateFromPool(nullptr)); }
    qxSmartPointer& operator=(const qxTypeWrapperWithMemoryPool<T>& wrapper)
    {
        return adopt(T::_instantiateFromPool(wrapper._pool));
    }

    // Takes over a reference that the caller already owns (a creation reference).
    qxSmartPointer& adopt(T* object)
    {
        T* old = _object;
        _object = object;
        if (old)
            old->release();
        return *this;
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    T& operator*() const { return *_object; }
    operator T*() const { return _object; }
    bool isNull() const { return _object == nullptr; }

private:
    T* _object;
};

} // namespace Qon
