/*
 * Turns text into vector and matrix components and back. The strict path runs through
 * qxScanStringToArray, which parses into a scratch block and copies it out only on success;
 * qxConvertStringToArray adds the demand that nothing but white space follows. The formatted path
 * treats a value as a packed array of scalars and hands its elements to sscanf or to a pooled
 * string object's printf. qxComponents tells both templates the scalar type and the count, and a
 * macro at the end stamps out the public overloads.
 */
#include "engine/math/qxConvertString.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/qxStringObj.h"

namespace Qon::Math
{

namespace
{

// A fixed set of six characters, so the result does not depend on the locale, and a negative char
// is simply no match.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The 0 for any other character doubles as "no bracket was opened" in the scanner.
char closingBracket(char c)
{
    switch (c)
    {
    case '<':
        return '>';
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    default:
        return 0;
    }
}

} // namespace

int qxScanStringToArray(const char* text, void* out, int count, int bytesPerComponent, bool floatingPoint)
{
    if (!text || !out || count <= 0)
        return 0;
    // The flag and the size must agree: 4 or 8 bytes for floating point, 1 byte for integers. Any
    // other pair is refused before the text is looked at.
    bool supported =
        floatingPoint ? (bytesPerComponent == 4 || bytesPerComponent == 8) : bytesPerComponent == 1;
    if (!supported)
        return 0;

    std::string_view s(text);
    size_t pos = 0;
    auto skipSpace = [&]
    {
        while (pos < s.size() && isSpace(s[pos]))
            ++pos;
    };
    skipSpace();
    // Empty or blank text gives 0 here and then fails at the first number, since from_chars finds
    // no digits.
    char close = pos < s.size() ? closingBracket(s[pos]) : 0;
    if (close)
        ++pos;

    // Parsed into a scratch block first so that a text that fails half-way leaves the value as it was.
    std::vector<unsigned char> parsed(size_t(count) * size_t(bytesPerComponent));
    for (int i = 0; i < count; ++i)
    {
        // Remembering the position lets the check below see whether any separator was consumed. In
        // "1.5.5" the first number ends before ".5", nothing is skipped, and the scan fails.
        size_t before = pos;
        skipSpace();
        // At most one comma is taken per gap. In "1,,2" the second comma reaches from_chars, which
        // rejects it, and a comma before the first number fails the same way.
        if (i > 0 && pos < s.size() && s[pos] == ',')
        {
            ++pos;
            skipSpace();
        }
        // Numbers need a comma or white space between them: "1.5.5" is not two numbers.
        if (i > 0 && pos == before)
            return 0;
        const char* first = s.data() + pos;
        const char* last = s.data() + s.size();
        unsigned char* slot = parsed.data() + size_t(i) * size_t(bytesPerComponent);
        std::from_chars_result r{};
        if (floatingPoint)
        {
            double value = 0;
            // from_chars ignores the locale, so the decimal point is a dot everywhere. It accepts
            // a leading minus but no plus, and it does not skip white space itself.
            r = std::from_chars(first, last, value);
            if (r.ec != std::errc())
                return 0;
            if (bytesPerComponent == 4)
            {
                // A finite 1e39 is refused because it exceeds the float range of about 3.4e38,
                // while an infinity written as such in the text passes.
                if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
                    return 0; // too large for a float
                float f = float(value);
                std::memcpy(slot, &f, sizeof f);
            }
            else
                std::memcpy(slot, &value, sizeof value);
        }
        else
        {
            // With an unsigned target from_chars takes no minus sign, so "-1" fails there, and
            // "256" parses but fails the range check.
            unsigned int value = 0;
            r = std::from_chars(first, last, value);
            if (r.ec != std::errc() || value > 255)
                return 0;
            *slot = static_cast<unsigned char>(value);
        }
        pos = size_t(r.ptr - s.data());
    }
    // An opened bracket must be closed by its own partner: "<1,2,3" and "<1,2,3)" both fail.
    if (close)
    {
        skipSpace();
        if (pos >= s.size() || s[pos] != close)
            return 0;
        ++pos;
    }
    std::memcpy(out, parsed.data(), parsed.size());
    // Leading white space and brackets are counted too. At least one number was read, so a success
    // is never 0 and cannot be mistaken for a failure.
    return int(pos);
}

int qxConvertStringToArray(const char* text, void* out, int count, int bytesPerComponent, bool floatingPoint)
{
    // The whole text must be used: scan into a scratch block, check the rest, then store.
    if (!out || count <= 0 || bytesPerComponent <= 0)
        return 0;
    std::vector<unsigned char> scratch(size_t(count) * size_t(bytesPerComponent));
    // Null text and unsupported sizes come back as 0, so the loop below runs only on valid text.
    int used = qxScanStringToArray(text, scratch.data(), count, bytesPerComponent, floatingPoint);
    if (used == 0)
        return 0;
    for (const char* rest = text + used; *rest; ++rest)
        if (!isSpace(*rest))
            return 0;
    std::memcpy(out, scratch.data(), scratch.size());
    return 1;
}

// ---- The formatted scan and print

namespace
{
// Matches the largest value type, the 4 by 4 matrix. The sscanf and printf calls spell out this
// many arguments by hand, so they must change together with it.
constexpr int kMostComponents = 16;

// Components of a value type: how many, of which scalar type.
template <class V> struct qxComponents;
// The primary template has no body, so converting a type without a specialisation here fails to
// compile.
template <class T> struct qxComponents<qxTVec2<T>>
{
    typedef T Scalar;
    static constexpr int count = 2;
};
template <class T> struct qxComponents<qxTVec3<T>>
{
    typedef T Scalar;
    static constexpr int count = 3;
};
template <class T> struct qxComponents<qxTVec4<T>>
{
    typedef T Scalar;
    static constexpr int count = 4;
};
template <class T> struct qxComponents<qxTMatrix44<T>>
{
    typedef T Scalar;
    static constexpr int count = 16;
};

template <class V> bool convertString(const char* text, V& value, const char* format)
{
    typedef typename qxComponents<V>::Scalar Scalar;
    constexpr int n = qxComponents<V>::count;
    // Without padding the value can be addressed as n scalars in a row, which the cast below
    // relies on.
    static_assert(sizeof(V) == n * sizeof(Scalar));
    if (!text)
        return false;
    Scalar* components = reinterpret_cast<Scalar*>(&value);
    if (!format)
        return qxConvertStringToArray(text, components, n, (int)sizeof(Scalar),
                                      !std::is_same_v<Scalar, unsigned char>) != 0;
    // Every address the scan may take exists: the components, then room for conversions that a
    // format holds beyond them.
    alignas(16) unsigned char spare[kMostComponents][16];
    void* at[kMostComponents];
    // For a qxVec3f, entries 0 to 2 point at x, y and z and entries 3 to 15 at spare slots. A
    // matrix uses all 16 itself.
    for (int i = 0; i < kMostComponents; ++i)
        at[i] = i < n ? static_cast<void*>(components + i) : static_cast<void*>(spare[i]);
    // The compiler cannot check the format against these pointers: its conversions must suit the
    // scalar, such as %f for float, %lf for double and %hhu for bytes.
    int assigned = std::sscanf(text, format, at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7], at[8],
                               at[9], at[10], at[11], at[12], at[13], at[14], at[15]);
    // Empty text gives EOF, which is negative, and so counts as a failure. A format that fills
    // spare slots as well gives more than n and is also answered with false.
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
    // All 16 arguments go along whatever the value type; those the format does not use are
    // ignored.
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
    // The zeros give defined values to conversions beyond the last component: a fourth %d on a
    // qxVec3uc prints 0.
    Argument a[kMostComponents] = {};
    for (int i = 0; i < n; ++i)
        a[i] = (Argument)components[i];
    return formatComponents(format, a);
}
} // namespace

// The templates above are local to this file, so these overloads are what other code links
// against. Each line below must match a pair of declarations in the header.
#define QX_CONVERT_STRING(V)                                                                                 \
    bool qxConvertString(const char* text, V& value, const char* format)                                     \
    {                                                                                                        \
        return convertString(text, value, format);                                                           \
    }                                                                                                        \
    Core::qxStringRef qxConvertToString(const V& value, const char* format)                                  \
    {                                                                                                        \
        return convertToString(value, format);                                                               \
    }

QX_CONVERT_STRING(qxVec2f)
QX_CONVERT_STRING(qxVec2d)
QX_CONVERT_STRING(qxVec3f)
QX_CONVERT_STRING(qxVec3d)
QX_CONVERT_STRING(qxVec3uc)
QX_CONVERT_STRING(qxVec4f)
QX_CONVERT_STRING(qxVec4d)
QX_CONVERT_STRING(qxVec4uc)
QX_CONVERT_STRING(qxMatrix44f)
QX_CONVERT_STRING(qxMatrix44d)

#undef QX_CONVERT_STRING

} // namespace Qon::Math
