/*
 * Numbers, flags and strings pass straight to the registry's own overloads through getScalar and
 * setScalar, while vectors are turned into text by setVector and parsed back by getVector with a
 * matching pair of formats. The public functions mostly just pick a path from the argument type,
 * so a change of behaviour belongs in those four templates; the string-object and list getters add
 * steps of their own. A null registry is accepted throughout and answers false.
 */
#include "engine/utils/qxRegistryShortcuts.h"

#include "engine/core/qxRegistry.h"
#include "engine/core/qxStringObj.h"
#include "engine/math/qxConvertString.h"

namespace Qon::Utils
{

using Core::qxRegistry;

namespace
{
// Without a registry a getter answers as for a missing key that cannot be created.
template <class T, class D>
bool getScalar(qxRegistry* registry, int section, const char* key, T& value, D defaultValue, bool create)
{
    if (!registry)
    {
        // The default has its own type parameter because a string value takes a plain character
        // pointer as its default.
        value = defaultValue;
        return false;
    }
    return registry->getValue(section, key, value, defaultValue, create);
}

template <class T> bool setScalar(qxRegistry* registry, int section, const char* key, T value)
{
    return registry && registry->setValue(section, key, value);
}

// The general form has no body, so a vector type without a specialisation fails to compile instead
// of being stored in an unsuitable format.
template <class V> struct qxRegistryFormats;
template <> struct qxRegistryFormats<Math::qxVec2f>
{
    // The vector (1, 0.5) is stored as "<1.000000,0.500000>"; digits past the sixth decimal do not
    // survive a write and read.
    static constexpr const char* write = "<%f,%f>";
    // In a scan format a space matches any run of white space, even none, so both the stored form
    // and a hand-edited "< 1, 2 >" fit.
    static constexpr const char* read = " < %f , %f > ";
};
template <> struct qxRegistryFormats<Math::qxVec3f>
{
    static constexpr const char* write = "<%f,%f,%f>";
    static constexpr const char* read = " < %f , %f , %f > ";
};
template <> struct qxRegistryFormats<Math::qxVec4f>
{
    static constexpr const char* write = "<%f,%f,%f,%f>";
    static constexpr const char* read = " < %f , %f , %f , %f > ";
};

template <class V> bool setVector(qxRegistry* registry, int section, const char* key, const V& value)
{
    if (!registry)
        return false;
    Core::qxStringRef text = Math::qxConvertToString(value, qxRegistryFormats<V>::write);
    return registry->setValue(section, key, text.c_str());
}

// Unlike getScalar, this does not put the default into value: the default only goes to the
// registry as text, and value can change solely in the final parse. A caller that wants the
// default after a false answer has to store it in value beforehand.
template <class V>
bool getVector(qxRegistry* registry, int section, const char* key, V& value, const V& defaultValue,
               bool create)
{
    if (!registry)
        return false;
    Core::qxStringRef defaultText = Math::qxConvertToString(defaultValue, qxRegistryFormats<V>::write);
    Core::qxStringRef text;
    if (!registry->getValue(section, key, text, defaultText.c_str(), create))
        return false;
    // A key that exists but holds malformed text also gives false, so false alone does not tell a
    // missing key from an unreadable one.
    return Math::qxConvertString(text.c_str(), value, qxRegistryFormats<V>::read);
}
} // namespace

bool qxGetRegistryValue(qxRegistry* registry, int section, const char* key, int& value, int defaultValue,
                        bool create)
{
    return getScalar(registry, section, key, value, defaultValue, create);
}

bool qxGetRegistryValue(qxRegistry* registry, int section, const char* key, float& value, float defaultValue,
                        bool create)
{
    return getScalar(registry, section, key, value, defaultValue, create);
}

bool qxGetRegistryValue(qxRegistry* registry, int section, const char* key, bool& value, bool defaultValue,
                        bool create)
{
    return getScalar(registry, section, key, value, defaultValue, create);
}

bool qxGetRegistryValue(qxRegistry* registry, int section, const char* key, Core::qxStringRef& value,
                        const char* defaultValue, bool create)
{
    return getScalar(registry, section, key, value, defaultValue, create);
}

// The object is filled whether or not the key was found; without a registry, for instance, it
// receives the default text and the answer is false.
bool qxGetRegistryValue(qxRegistry* registry, int section, const char* key,
                        qxSmartPointer<Core::qxStringObj>& value, const char* defaultValue, bool create)
{
    Core::qxStringRef text;
    bool found = getScalar(registry, section, key, text, defaultValue, create);
    // An object already held is rewritten in place, so other holders of it see the new text too.
    if (value.isNull())
        value.adopt(Core::qxStringObj::_instantiateFromPool(nullptr));
    // The pointer can still be null here if no object was made; the text is then dropped, but the
    // registry's answer is still returned.
    if (!value.isNull())
        value->set(text.c_str());
    return found;
}

bool qxGetRegistryValue(qxRegistry* registry, int section, const char* key, Core::qxStringRefList* values,
                        bool create)
{
    // Without a registry the list is left untouched, as this form has no default to fall back on.
    return registry && registry->getValue(section, key, values, create);
}

bool qxSetRegistryValue(qxRegistry* registry, int section, const char* key, int value)
{
    return setScalar(registry, section, key, value);
}

bool qxSetRegistryValue(qxRegistry* registry, int section, const char* key, float value)
{
    return setScalar(registry, section, key, value);
}

// A string literal picks this overload because array-to-pointer ranks above pointer-to-bool;
// without it a literal would convert to bool.
bool qxSetRegistryValue(qxRegistry* registry, int section, const char* key, const char* value)
{
    return setScalar(registry, section, key, value);
}

bool qxSetRegistryValue(qxRegistry* registry, int section, const char* key, bool value)
{
    return setScalar(registry, section, key, value);
}

bool qxSetRegistryValue(qxRegistry* registry, int section, const char* key, const Math::qxVec2f& value)
{
    return setVector(registry, section, key, value);
}

bool qxSetRegistryValue(qxRegistry* registry, int section, const char* key, const Math::qxVec3f& value)
{
    return setVector(registry, section, key, value);
}

bool qxSetRegistryValue(qxRegistry* registry, int section, const char* key, const Math::qxVec4f& value)
{
    return setVector(registry, section, key, value);
}

bool qxGetRegistryValue(qxRegistry* registry, int section, const char* key, Math::qxVec2f& value,
                        const Math::qxVec2f& defaultValue, bool create)
{
    return getVector(registry, section, key, value, defaultValue, create);
}

bool qxGetRegistryValue(qxRegistry* registry, int section, const char* key, Math::qxVec3f& value,
                        const Math::qxVec3f& defaultValue, bool create)
{
    return getVector(registry, section, key, value, defaultValue, create);
}

bool qxGetRegistryValue(qxRegistry* registry, int section, const char* key, Math::qxVec4f& value,
                        const Math::qxVec4f& defaultValue, bool create)
{
    return getVector(registry, section, key, value, defaultValue, create);
}

} // namespace Qon::Utils
