#pragma once

#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"

namespace Qon::Core
{

class qxMetaEnum;

// Text conversion of one scalar type: the engine's printf and scanf forms of each kind.
template <class T> struct qxScalarText
{
    static void format(char* buffer, size_t size, T value);
    // Characters used, 0 when nothing could be read; the value is stored only on success, except
    // for the two character kinds, which store 0 when nothing was read.
    static int parse(T* value, const char* text);
};

// The scalar kinds: one plain value of type T in the instance.
template <class T> class qxScalarMetaFieldOf : public qxMetaField
{
public:
    typedef T ValueType;
    qxScalarMetaFieldOf() {}
    qxScalarMetaFieldOf(qxMetaObject* meta, bool) : qxMetaField(meta, true) { _size = sizeof(T); }

    int computeSize() override { return (int)sizeof(T); }
    int computeRequiredAlignment() override { return (int)alignof(T); }
    qxStringRef getStringFromMemory(const void* mem, const qxDirectory* dir) override;
    int setMemoryByString(void* mem, const char* text, const qxDirectory* dir) override;

    void setDefault(T value) { setDefaultMemory(&value); }
    T get(const qxObject* obj) const
    {
        T value;
        std::memcpy(&value, fieldAddress(obj), sizeof(T));
        return value;
    }
    void set(qxObject* obj, T value) const { std::memcpy(fieldAddress(obj), &value, sizeof(T)); }
};

// The array kinds: _num consecutive elements of the scalar kind Scalar, inside the instance.
template <class Scalar> class qxArrayMetaFieldOf : public Scalar
{
public:
    typedef typename Scalar::ValueType T;
    qxArrayMetaFieldOf() {}

    int computeSize() override { return (unsigned short)(_num * sizeof(T)); }
    // Each element is reversed on its own, through the element kind's generic field.
    void endianSwapMemory(void* mem, int count) override
    {
        if (!Scalar::_MetaField)
            Scalar::dazRegister();
        if (Scalar::_MetaField)
            Scalar::_MetaField->endianSwapMemory(mem, count * _num);
    }
    void setDefault(T value)
    {
        this->setDefaultMemory(nullptr);
        for (int i = 0; i < _num; ++i)
            std::memcpy(static_cast<char*>(this->getDefault()) + i * sizeof(T), &value, sizeof(T));
    }
    void setDefault(unsigned int i, T value)
    {
        this->setDefaultMemory(nullptr);
        std::memcpy(static_cast<char*>(this->getDefault()) + i * sizeof(T), &value, sizeof(T));
    }

    int _num;
};

#define QX_SCALAR_META_FIELD(Name, T)                                                                        \
    class Name : public qxScalarMetaFieldOf<T>                                                               \
    {                                                                                                        \
        QX_DECLARE_META_FIELD(Name)                                                                          \
    public:                                                                                                  \
        Name() {}                                                                                            \
        Name(qxMetaObject* meta, bool b) : qxScalarMetaFieldOf<T>(meta, b) {}                                \
        static qxObject* instanceFunction(qxMemoryPool* pool) { return qxInstantiateFieldKind<Name>(pool); } \
    };

#define QX_ARRAY_META_FIELD(Name, Scalar)                                                                    \
    class Name : public qxArrayMetaFieldOf<Scalar>                                                           \
    {                                                                                                        \
        QX_DECLARE_META_FIELD(Name)                                                                          \
    public:                                                                                                  \
        Name() {}                                                                                            \
        static void dazRegisterInitialize();                                                                 \
        static inline qxMetaField* k_num = nullptr;                                                          \
    };

QX_SCALAR_META_FIELD(qxBoolMetaField, bool)
QX_SCALAR_META_FIELD(qxCharMetaField, char)
QX_SCALAR_META_FIELD(qxUnsignedCharMetaField, unsigned char)
QX_SCALAR_META_FIELD(qxShortMetaField, short)
QX_SCALAR_META_FIELD(qxUnsignedShortMetaField, unsigned short)
QX_SCALAR_META_FIELD(qxIntMetaField, int)
QX_SCALAR_META_FIELD(qxUnsignedIntMetaField, unsigned int)
QX_SCALAR_META_FIELD(qxLongMetaField, long long)
QX_SCALAR_META_FIELD(qxUnsignedLongMetaField, unsigned long long)
QX_SCALAR_META_FIELD(qxFloatMetaField, float)
QX_SCALAR_META_FIELD(qxDoubleMetaField, double)

// An enumeration value; its text is the number. The function names the enumeration for callers
// that look member names up (the shader description reader).
//
// A value is 32 bits, but a class may describe an 8- or 16-bit member with this kind (the meta
// fields' own method codes are 8-bit): it sets _size to the member's width before the
// description is validated, and every operation then keeps to that width.
class qxEnumMetaField : public qxScalarMetaFieldOf<int>
{
    QX_DECLARE_META_FIELD(qxEnumMetaField)
public:
    qxEnumMetaField() {}
    qxEnumMetaField(qxMetaObject* meta, bool b) : qxScalarMetaFieldOf<int>(meta, b)
    {
        _getMetaEnumFunction = nullptr;
    }
    static qxObject* instanceFunction(qxMemoryPool* pool)
    {
        return qxInstantiateFieldKind<qxEnumMetaField>(pool);
    }
    int computeSize() override { return width(); }
    int computeRequiredAlignment() override { return width(); }
    qxStringRef getStringFromMemory(const void* mem, const qxDirectory* dir) override;
    int setMemoryByString(void* mem, const char* text, const qxDirectory* dir) override;
    void setDefault(const int& value);
    int get(const qxObject* obj) const { return load(fieldAddress(obj)); }
    void set(qxObject* obj, int value) const { store(fieldAddress(obj), value); }
    // Makes the description one of an 8- or 16-bit member.
    void setWidth(int bytes);
    int width() const { return _size == 1 || _size == 2 ? _size : (int)sizeof(int); }
    int load(const void* mem) const;
    void store(void* mem, int value) const;
    static void dazRegisterInitialize();
    static inline qxMetaField* k_getMetaEnumFunction = nullptr;

    qxMetaEnum* (*_getMetaEnumFunction)();
};

QX_ARRAY_META_FIELD(qxBoolArrayMetaField, qxBoolMetaField)
QX_ARRAY_META_FIELD(qxCharArrayMetaField, qxCharMetaField)
QX_ARRAY_META_FIELD(qxUnsignedCharArrayMetaField, qxUnsignedCharMetaField)
QX_ARRAY_META_FIELD(qxShortArrayMetaField, qxShortMetaField)
QX_ARRAY_META_FIELD(qxUnsignedShortArrayMetaField, qxUnsignedShortMetaField)
QX_ARRAY_META_FIELD(qxIntArrayMetaField, qxIntMetaField)
QX_ARRAY_META_FIELD(qxUnsignedIntArrayMetaField, qxUnsignedIntMetaField)
QX_ARRAY_META_FIELD(qxLongArrayMetaField, qxLongMetaField)
QX_ARRAY_META_FIELD(qxUnsignedLongArrayMetaField, qxUnsignedLongMetaField)
QX_ARRAY_META_FIELD(qxFloatArrayMetaField, qxFloatMetaField)
QX_ARRAY_META_FIELD(qxDoubleArrayMetaField, qxDoubleMetaField)
QX_ARRAY_META_FIELD(qxEnumArrayMetaField, qxEnumMetaField)

} // namespace Qon::Core
