/*
 * Registers the math list classes and implements the growth of the matrix list. Each registration
 * first registers the element's field kind and then redeclares the list's data field with it. In
 * the matrix list, set goes through setCount for indices past the end, so gaps hold identity
 * matrices.
 */
#include "engine/math/qxMathList.h"

#include "engine/core/qxMetaObject.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Math
{

// The element kind registers first: the list's own description of _data names its generic field.
#define QX_IMPLEMENT_MATH_DATA_LIST(Name, ElementField)                                                      \
    QX_IMPLEMENT_CLASS(Name, ::Qon::Core::qxDataList, &Name::dazRegisterInitialize, nullptr, nullptr)        \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        ElementField::dazRegister();                                                                         \
        redeclareData(_Meta, &Name::k_data, ElementField::_MetaField, true);                                 \
    }

QX_IMPLEMENT_MATH_DATA_LIST(qxVec3fList, qxVec3fMetaField)
QX_IMPLEMENT_MATH_DATA_LIST(qxVec4fList, qxVec4fMetaField)
QX_IMPLEMENT_MATH_DATA_LIST(qxQuaternionfList, qxVec4fMetaField)
QX_IMPLEMENT_MATH_DATA_LIST(qxMatrix44fList, qxMatrix44fMetaField)

#undef QX_IMPLEMENT_MATH_DATA_LIST

QX_IMPLEMENT_OBJECT_LIST(qxVec3fListList, ::Qon::Core::qxObjectList)

void qxMatrix44fList::setCount(int count)
{
    if (count < 0)
        return;
    int old = _count;
    if (count > _capacity)
        resizeAndSetCount(count, int(sizeof(qxMatrix44f)));
    if (count > _capacity)
        return; // the pool had no memory: the list stays as it was
    _count = count;
    // Shrinking only lowers the count, so entries that come back into use are reset here as well.
    for (int i = old; i < count; ++i)
        getArray()[i].makeIdentity();
}

void qxMatrix44fList::set(int i, const qxMatrix44f& m)
{
    if (i < 0)
        return;
    // On a list of 2, set(5, m) grows it to 6, makes entries 2 to 5 identity and then overwrites
    // entry 5.
    if (i >= _count)
        setCount(i + 1);
    // Checked again because growth can fail; m is then dropped.
    if (i < _count)
        getArray()[i] = m;
}

} // namespace Qon::Math
