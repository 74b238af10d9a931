// Growable lists of the math value types: typed data lists of the engine core whose elements are
// described by the math field kinds, so that scene files store them like any other list.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxQuaternion.h"
#include "engine/math/qxVec.h"

namespace Qon::Math
{

#define QX_DECLARE_MATH_DATA_LIST(Name, T)                                                                   \
    class Name : public Core::qxTDataList<T>                                                                 \
    {                                                                                                        \
        QX_DECLARE_CLASS(Name)                                                                               \
    public:                                                                                                  \
        Name() {}                                                                                            \
        /* The object as this list class, or null when it is none (or null). */                              \
        static Name* dynamicCast(Core::qxObject* object)                                                     \
        {                                                                                                    \
            return object && object->isOfType(_Meta) ? static_cast<Name*>(object) : nullptr;                 \
        }                                                                                                    \
        static void dazRegisterInitialize();                                                                 \
        static inline Core::qxMetaField* k_data = nullptr;                                                   \
    };

QX_DECLARE_MATH_DATA_LIST(qxVec3fList, qxVec3f)
QX_DECLARE_MATH_DATA_LIST(qxVec4fList, qxVec4f)
// Rotations as four floats each; scene files describe them as 4-vectors.
QX_DECLARE_MATH_DATA_LIST(qxQuaternionfList, qxQuaternionf)

#undef QX_DECLARE_MATH_DATA_LIST

// Matrices lie one after another, 16 floats each.
class qxMatrix44fList : public Core::qxTDataList<qxMatrix44f>
{
    QX_DECLARE_CLASS(qxMatrix44fList)
public:
    qxMatrix44fList() {}

    // Entries added by a larger count are identity matrices.
    void setCount(int count);
    // Copies m into entry i, growing the list (with identity matrices) when i lies beyond its end.
    void set(int i, const qxMatrix44f& m);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_data = nullptr;
};

// One list of vectors per entry (the morph targets of a vertex array, one displacement list per target).
QX_DECLARE_OBJECT_LIST(qxVec3fListList, Core::qxTObjectList, qxVec3fList)

} // namespace Qon::Math
