/*
 * Implements byte swapping and text conversion once for all float-based math fields, as a template
 * over the value type, and registers the three concrete kinds. Writing and reading text share the
 * bracketed, comma-separated form.
 */
#include "engine/math/qxMathMetaField.h"

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxStringRef.h"
#include "engine/math/qxConvertString.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Qon::Math
{

// count is in values, not floats: two qxVec3f make six separate 4-byte reversals.
template <class V> void qxFloatsMetaFieldOf<V>::endianSwapMemory(void* mem, int count)
{
    auto* bytes = static_cast<unsigned char*>(mem);
    for (int i = 0; i < count * kComponents; ++i)
        std::reverse(bytes + 4 * i, bytes + 4 * i + 4);
}

template <class V>
Core::qxStringRef qxFloatsMetaFieldOf<V>::getStringFromMemory(const void* mem, const Core::qxDirectory*)
{
    float values[kComponents];
    std::memcpy(values, mem, sizeof values);
    std::string text = "<";
    // The largest float needs 39 digits, a point, 6 decimals, a sign and a comma, 48 characters,
    // so nothing is cut.
    char number[64];
    for (int i = 0; i < kComponents; ++i)
    {
        std::snprintf(number, sizeof number, i ? ",%f" : "%f", double(values[i]));
        text += number;
    }
    text += ">";
    return Core::qxStringRef(text.c_str());
}

template <class V>
int qxFloatsMetaFieldOf<V>::setMemoryByString(void* mem, const char* text, const Core::qxDirectory*)
{
    // Answers the characters used, so a caller can go on behind the value; 0 leaves mem unchanged.
    return qxScanStringToArray(text, mem, kComponents, int(sizeof(float)), true);
}

template class qxFloatsMetaFieldOf<qxVec3f>;
template class qxFloatsMetaFieldOf<qxVec4f>;
template class qxFloatsMetaFieldOf<qxMatrix44f>;

// The kinds register with qxMetaField as their parent; the template level is not a class of its own.
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxVec3fMetaField, ::Qon::Core::qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxVec4fMetaField, ::Qon::Core::qxMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxMatrix44fMetaField, ::Qon::Core::qxMetaField, nullptr)

} // namespace Qon::Math
