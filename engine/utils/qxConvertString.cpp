/*
 * Converts small vectors and 4x4 matrices to and from text, optionally under a scanf or printf
 * format given by the caller. Each value is viewed as a plain array of its components, so one
 * template per direction serves all types. Both directions pass sixteen arguments whatever the
 * type, which keeps a format with more conversions than components within existing storage. A
 * macro at the end stamps out the public overloads.
 */
#include "engine/utils/qxConvertString.h"

#include <cstdio>

#include "engine/core/qxStringObj.h"
#include "engine/math/qxConvertString.h"

namespace Qon::Utils
{

namespace
{
// The largest component count, that of a matrix. The scan and print calls below spell out this
// many arguments by hand, so they must change along with it.
constexpr int kMostComponents = 16;

// Components of a value type: how many, of which scalar type.
template <class V> struct qxComponents;
template <class T> struct qxComponents<Math::qxTVec2<T>>
{
    typedef T Scalar;
    static constexpr int count = 2;
};
template <class T> struct qxComponents<Math::qxTVec3<T>>
{
    typedef T Scalar;
    static constexpr int count = 3;
};
template <class T> struct qxComponents<Math::qxTVec4<T>>
{
    typedef T Scalar;
    static constexpr int count = 4;
};
template <class T> struct qxComponents<Math::qxTMatrix44<T>>
{
    typedef T Scalar;
    static constexpr int count = 16;
};

template <class V> bool convertString(const char* text, V& value, const char* format)
{
    typedef typename qxComponents<V>::Scalar Scalar;
    constexpr int n = qxComponents<V>::count;
    // Reading the value as an array of scalars is valid only without padding or extra members,
    // which this size check enforces.
    static_assert(sizeof(V) == n * sizeof(Scalar));
    if (!text)
        return false;
    Scalar* components = reinterpret_cast<Scalar*>(&value);
    // Without a format the maths library parses the text; its last argument is false for byte
    // components and true for the others.
    if (!format)
        return Math::qxConvertStringToArray(text, components, n, (int)sizeof(Scalar),
                                            !std::is_same_v<Scalar, unsigned char>) != 0;
    // Every address the scan may take exists: the components, then room for conversions that a
    // format holds beyond them.
    alignas(16) unsigned char spare[kMostComponents][16];
    void* at[kMostComponents];
    for (int i = 0; i < kMostComponents; ++i)
        at[i] = i < n ? static_cast<void*>(components + i) : static_cast<void*>(spare[i]);
    // The format must suit the scalar type, such as %f for float and %lf for double, since the
    // addresses are untyped. Arguments beyond the format's conversions are ignored.
    int assigned = std::sscanf(text, format, at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7], at[8],
                               at[9], at[10], at[11], at[12], at[13], at[14], at[15]);
    // Exactly n conversions must succeed. Scanning "1 2" into a 3-vector with "%f %f %f" assigns
    // two and returns false, yet the first two components are already overwritten; a format that
    // fills spare slots fails as well.
    return assigned == n;
}

// The text goes through a string object, which cuts it at its buffer length as every engine format
// does.
template <class A> Core::qxStringRef formatComponents(const char* format, const A* a)
{
    if (!format)
        return Core::qxStringRef("");
    qxSmartPointer<Core::qxStringObj> text;
    text.adopt(Core::qxStringObj::_instantiateFromPool(nullptr));
    if (text.isNull())
        return Core::qxStringRef("");
    // The argument types are fixed by A, so the format needs floating conversions for double and
    // integer ones for int.
    text->printf(format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                 a[13], a[14], a[15]);
    return Core::qxStringRef(text->c_str());
}

template <class V> Core::qxStringRef convertToString(const V& value, const char* format)
{
    typedef typename qxComponents<V>::Scalar Scalar;
    constexpr int n = qxComponents<V>::count;
    const Scalar* components = reinterpret_cast<const Scalar*>(&value);
    // Floating components go to the format as doubles, bytes as ints (the default promotions).
    typedef std::conditional_t<std::is_same_v<Scalar, unsigned char>, int, double> Argument;
    // Unused entries are zero, so a format asking for more values than the type has prints zeros
    // for them.
    Argument a[kMostComponents] = {};
    for (int i = 0; i < n; ++i)
        a[i] = (Argument)components[i];
    return formatComponents(format, a);
}
} // namespace

// Generates both directions as ordinary overloads for one type; the templates above are local to
// this source, so callers can reach them only through these.
#define QX_CONVERT_STRING(V)                                                                                 \
    bool qxConvertString(const char* text, V& value, const char* format)                                     \
    {                                                                                                        \
        return convertString(text, value, format);                                                           \
    }                                                                                                        \
    Core::qxStringRef qxConvertToString(const V& value, const char* format)                                  \
    {                                                                                                        \
        return convertToString(value, format);                                                               \
    }

QX_CONVERT_STRING(Math::qxVec2f)
QX_CONVERT_STRING(Math::qxVec2d)
QX_CONVERT_STRING(Math::qxVec3f)
QX_CONVERT_STRING(Math::qxVec3d)
QX_CONVERT_STRING(Math::qxVec3uc)
QX_CONVERT_STRING(Math::qxVec4f)
QX_CONVERT_STRING(Math::qxVec4d)
QX_CONVERT_STRING(Math::qxVec4uc)
QX_CONVERT_STRING(Math::qxMatrix44f)
QX_CONVERT_STRING(Math::qxMatrix44d)

#undef QX_CONVERT_STRING

} // namespace Qon::Utils
