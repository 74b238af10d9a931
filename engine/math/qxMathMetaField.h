// Field descriptions of the math value types, so that engine classes can declare vector and matrix
// fields: a fixed number of floats inside the instance. Their text is the components in order,
// "<x,y,z>"; scene files hold the floats one after another, each swapped on its own between byte
// orders. A new field's default is all zeros until its class gives it one with setDefault.
#pragma once

#include "engine/core/qxMetaField.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

#include <cstring>

namespace Qon::Math
{

template <class V> class qxFloatsMetaFieldOf : public Core::qxMetaField
{
public:
    static constexpr int kComponents = int(sizeof(V) / sizeof(float));

    qxFloatsMetaFieldOf() {}

    int computeSize() override { return int(sizeof(V)); }
    int computeRequiredAlignment() override { return int(alignof(float)); }
    void endianSwapMemory(void* mem, int count) override;
    Core::qxStringRef getStringFromMemory(const void* mem, const Core::qxDirectory* dir) override;
    int setMemoryByString(void* mem, const char* text, const Core::qxDirectory* dir) override;

    void setDefault(const V& value) { setDefaultMemory(&value); }
    V get(const Core::qxObject* obj) const
    {
        V value;
        std::memcpy(&value, fieldAddress(obj), sizeof value);
        return value;
    }
    void set(Core::qxObject* obj, const V& value) const
    {
        std::memcpy(fieldAddress(obj), &value, sizeof value);
    }
};

#define QX_MATH_META_FIELD(Name, V)                                                                          \
    class Name : public qxFloatsMetaFieldOf<V>                                                               \
    {                                                                                                        \
        QX_DECLARE_META_FIELD(Name)                                                                          \
    public:                                                                                                  \
        Name() {}                                                                                            \
    };

QX_MATH_META_FIELD(qxVec3fMetaField, qxVec3f)
QX_MATH_META_FIELD(qxVec4fMetaField, qxVec4f)
QX_MATH_META_FIELD(qxMatrix44fMetaField, qxMatrix44f)

#undef QX_MATH_META_FIELD

extern template class qxFloatsMetaFieldOf<qxVec3f>;
extern template class qxFloatsMetaFieldOf<qxVec4f>;
extern template class qxFloatsMetaFieldOf<qxMatrix44f>;

} // namespace Qon::Math
