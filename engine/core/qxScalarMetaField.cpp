#include "engine/core/qxScalarMetaField.h"

#include <strings.h>

#include <cstdio>
#include <type_traits>

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxRefMetaField.h"

namespace Qon::Core
{

// ---- Text forms, kind by kind

namespace
{

// sscanf with a conversion and %n: characters used, 0 when nothing was read.
template <class V> int scan(const char* text, const char* format, V* value)
{
    int used = 0;
    return (text && std::sscanf(text, format, value, &used) == 1) ? used : 0;
}

template <class T, class V> int parseInto(T* value, const char* text, const char* format)
{
    V read;
    int used = scan(text, format, &read);
    if (used)
        *value = (T)read;
    return used;
}

} // namespace

template <> void qxScalarText<bool>::format(char* b, size_t n, bool v)
{
    std::snprintf(b, n, "%s", v ? "true" : "false");
}
template <> int qxScalarText<bool>::parse(bool* value, const char* text)
{
    int number;
    if (int used = scan(text, "%d%n", &number))
    {
        *value = number != 0;
        return used;
    }
    if (text && strncasecmp(text, "true", 4) == 0)
    {
        *value = true;
        return 4;
    }
    if (text && strncasecmp(text, "false", 5) == 0)
    {
        *value = false;
        return 5;
    }
    return 0;
}

// The character kinds keep the low 8 bits of what was read, and 0 when nothing was.
template <> void qxScalarText<char>::format(char* b, size_t n, char v)
{
    std::snprintf(b, n, "%d", (int)(signed char)v);
}
template <> int qxScalarText<char>::parse(char* value, const char* text)
{
    int number = 0;
    int used = scan(text, "%d%n", &number);
    *value = (char)(used ? number : 0);
    return used;
}
template <> void qxScalarText<unsigned char>::format(char* b, size_t n, unsigned char v)
{
    std::snprintf(b, n, "%u", (unsigned)v);
}
template <> int qxScalarText<unsigned char>::parse(unsigned char* value, const char* text)
{
    unsigned int number = 0;
    int used = scan(text, "%u%n", &number);
    *value = (unsigned char)(used ? number : 0);
    return used;
}

template <> void qxScalarText<short>::format(char* b, size_t n, short v)
{
    std::snprintf(b, n, "%hd", v);
}
template <> int qxScalarText<short>::parse(short* value, const char* text)
{
    return parseInto<short, short>(value, text, "%hd%n");
}

// Written as a signed short: 65535 prints as -1 and reads back as 65535.
template <> void qxScalarText<unsigned short>::format(char* b, size_t n, unsigned short v)
{
    std::snprintf(b, n, "%hd", (short)v);
}
template <> int qxScalarText<unsigned short>::parse(unsigned short* value, const char* text)
{
    return parseInto<unsigned short, short>(value, text, "%hd%n");
}

template <> void qxScalarText<int>::format(char* b, size_t n, int v)
{
    std::snprintf(b, n, "%d", v);
}
template <> int qxScalarText<int>::parse(int* value, const char* text)
{
    return parseInto<int, int>(value, text, "%d%n");
}

template <> void qxScalarText<unsigned int>::format(char* b, size_t n, unsigned int v)
{
    std::snprintf(b, n, "%u", v);
}
template <> int qxScalarText<unsigned int>::parse(unsigned int* value, const char* text)
{
    return parseInto<unsigned int, unsigned int>(value, text, "%u%n");
}

template <> void qxScalarText<long long>::format(char* b, size_t n, long long v)
{
    std::snprintf(b, n, "%lld", v);
}
template <> int qxScalarText<long long>::parse(long long* value, const char* text)
{
    return parseInto<long long, long long>(value, text, "%lld%n");
}

// Written as a signed number: values from 2^63 up print as negative numbers.
template <> void qxScalarText<unsigned long long>::format(char* b, size_t n, unsigned long long v)
{
    std::snprintf(b, n, "%lld", (long long)v);
}
template <> int qxScalarText<unsigned long long>::parse(unsigned long long* value, const char* text)
{
    return parseInto<unsigned long long, long long>(value, text, "%lld%n");
}

template <> void qxScalarText<float>::format(char* b, size_t n, float v)
{
    std::snprintf(b, n, "%f", (double)v);
}
template <> int qxScalarText<float>::parse(float* value, const char* text)
{
    return parseInto<float, float>(value, text, "%f%n");
}

template <> void qxScalarText<double>::format(char* b, size_t n, double v)
{
    std::snprintf(b, n, "%g", v);
}
template <> int qxScalarText<double>::parse(double* value, const char* text)
{
    return parseInto<double, double>(value, text, "%lg%n");
}

// A value in memory. A bool field may hold any byte; it reads as true when the byte is not 0.
template <class T> static T load(const void* mem)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        return *static_cast<const unsigned char*>(mem) != 0;
    }
    else
    {
        T value;
        std::memcpy(&value, mem, sizeof(T));
        return value;
    }
}

template <class T>
qxStringRef qxScalarMetaFieldOf<T>::getStringFromMemory(const void* mem, const qxDirectory*)
{
    T value = load<T>(mem);
    char buffer[64];
    qxScalarText<T>::format(buffer, sizeof buffer, value);
    return qxStringRef(buffer);
}

template <class T>
int qxScalarMetaFieldOf<T>::setMemoryByString(void* mem, const char* text, const qxDirectory*)
{
    T value = load<T>(mem);
    int used = qxScalarText<T>::parse(&value, text);
    if (used || !std::is_same_v<T, bool>)
        std::memcpy(mem, &value, sizeof(T));
    return used;
}

template class qxScalarMetaFieldOf<bool>;
template class qxScalarMetaFieldOf<char>;
template class qxScalarMetaFieldOf<unsigned char>;
template class qxScalarMetaFieldOf<short>;
template class qxScalarMetaFieldOf<unsigned short>;
template class qxScalarMetaFieldOf<int>;
template class qxScalarMetaFieldOf<unsigned int>;
template class qxScalarMetaFieldOf<long long>;
template class qxScalarMetaFieldOf<unsigned long long>;
template class qxScalarMetaFieldOf<float>;
template class qxScalarMetaFieldOf<double>;

// ---- Registration. The object model's own kinds exist before registration works.

QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxBoolMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxCharMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxUnsignedCharMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxShortMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxUnsignedShortMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxIntMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxUnsignedIntMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxLongMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxUnsignedLongMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxFloatMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxDoubleMetaField, qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxEnumMetaField, qxMetaField,
                        &qxEnumMetaField::dazRegisterInitialize)

qxMetaField* qxEnumMetaField::k_getMetaEnumFunction = nullptr;

int qxEnumMetaField::load(const void* mem) const
{
    switch (width())
    {
    case 1:
        return *static_cast<const signed char*>(mem);
    case 2:
    {
        short value;
        std::memcpy(&value, mem, 2);
        return value;
    }
    default:
    {
        int value;
        std::memcpy(&value, mem, 4);
        return value;
    }
    }
}

void qxEnumMetaField::store(void* mem, int value) const
{
    switch (width())
    {
    case 1:
        *static_cast<signed char*>(mem) = (signed char)value;
        break;
    case 2:
    {
        short narrow = (short)value;
        std::memcpy(mem, &narrow, 2);
        break;
    }
    default:
        std::memcpy(mem, &value, 4);
    }
}

void qxEnumMetaField::setWidth(int bytes)
{
    _size = (unsigned short)(bytes == 1 || bytes == 2 ? bytes : 0);
    _size = (unsigned short)width();
    initDefaultMemory();
}

void qxEnumMetaField::setDefault(const int& value)
{
    initDefaultMemory();
    if (getDefault())
        store(getDefault(), value);
}

qxStringRef qxEnumMetaField::getStringFromMemory(const void* mem, const qxDirectory*)
{
    char buffer[32];
    qxScalarText<int>::format(buffer, sizeof buffer, load(mem));
    return qxStringRef(buffer);
}

int qxEnumMetaField::setMemoryByString(void* mem, const char* text, const qxDirectory*)
{
    int value = load(mem);
    int used = qxScalarText<int>::parse(&value, text);
    if (used)
        store(mem, value);
    return used;
}

void qxEnumMetaField::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxEnumMetaField, _getMetaEnumFunction, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.field(0)->_persistent = false;
    declared.complete();
}

QX_IMPLEMENT_ARRAY_FIELD_KIND(qxBoolArrayMetaField, qxBoolMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxCharArrayMetaField, qxCharMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxUnsignedCharArrayMetaField, qxUnsignedCharMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxShortArrayMetaField, qxShortMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxUnsignedShortArrayMetaField, qxUnsignedShortMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxIntArrayMetaField, qxIntMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxUnsignedIntArrayMetaField, qxUnsignedIntMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxLongArrayMetaField, qxLongMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxUnsignedLongArrayMetaField, qxUnsignedLongMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxFloatArrayMetaField, qxFloatMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxDoubleArrayMetaField, qxDoubleMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxEnumArrayMetaField, qxEnumMetaField)

} // namespace Qon::Core
