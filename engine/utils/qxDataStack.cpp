/*
 * Describes the stack classes to the engine's field system and holds the stack operations that the
 * header leaves out. Each class made by the macro redeclares the inherited data block with its own
 * element type. The matrix pushes build on one another: a multiplied push copies the top and then
 * multiplies the copy in place, which leaves the matrix below intact for the matching pop.
 */
#include "engine/utils/qxDataStack.h"

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

using namespace Qon::Core;

namespace
{
// A stack class describes its block with its own element type in the place of the inherited _data.
// The object stacks' field never counts references, so copying, resetting or destroying it through
// the field machinery leaves the elements alone.
template <class ElementField>
void redeclareStackData(qxMetaObject* meta, qxMetaField** handle, bool refCounted)
{
    // The element's meta field is passed on by value below, so it has to exist first.
    if (!ElementField::_MetaField)
        ElementField::dazRegister();
    qxDataList::redeclareData(meta, handle, ElementField::_MetaField, refCounted);
}
} // namespace

#define QX_IMPLEMENT_DATA_STACK(Name, ElementField, RefCounted)                                              \
    QX_IMPLEMENT_UTILS_CLASS(Name, ::Qon::Core::qxDataList, &Name::dazRegisterInitialize, nullptr)           \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        redeclareStackData<ElementField>(_Meta, &Name::k_data, RefCounted);                                  \
    }

QX_IMPLEMENT_DATA_STACK(qxIntStack, qxIntMetaField, true)
QX_IMPLEMENT_DATA_STACK(qxUnsignedCharStack, qxUnsignedCharMetaField, true)
QX_IMPLEMENT_DATA_STACK(qxDoubleStack, qxDoubleMetaField, true)
QX_IMPLEMENT_DATA_STACK(qxUnsignedLongStack, qxUnsignedLongMetaField, true)
QX_IMPLEMENT_DATA_STACK(qxLongStack, qxLongMetaField, true)
QX_IMPLEMENT_DATA_STACK(qxMatrixStack, Math::qxMatrix44fMetaField, true)
QX_IMPLEMENT_DATA_STACK(qxObjectStack, qxObjectRefMetaField, false)
QX_IMPLEMENT_DATA_STACK(qxNonRefCountedObjectStack, qxObjectRefMetaField, false)

#undef QX_IMPLEMENT_DATA_STACK

static const qxVoidFunction matrixListFirst[] = {&qxNonRefCountedMatrixObjectList::dazRegister, nullptr};
QX_IMPLEMENT_UTILS_CLASS(qxNonRefCountedMatrixObjectListStack, qxNonRefCountedObjectStack, nullptr,
                         matrixListFirst)

void qxObjectStack::userDestruct()
{
    qxObject::userDestruct();
    // Null elements are legal, since push stores them without taking a reference.
    for (int i = 0; i < _count; ++i)
        if (qxObject* object = elementAt(i))
            object->release();
    _count = 0;
}

int qxMatrixStack::push()
{
    // Growing may replace the block, so both elements are addressed only afterwards. At depth 3
    // element 2 is copied to slot 3 and 3 is returned; if growing fails, the answer is 2, the old
    // top.
    int depth = _count;
    if (!grow())
        return depth - 1;
    elementAt(depth).copyMatrix(elementAt(depth - 1));
    return depth;
}

void qxMatrixStack::preMultiply(const Math::qxMatrix44f& m)
{
    top().multiply(m);
}

void qxMatrixStack::postMultiply(const Math::qxMatrix44f& m)
{
    Math::qxMatrix44f& t = top();
    t.multiply(t, m);
}

int qxMatrixStack::pushPreMultiply(const Math::qxMatrix44f& m)
{
    if (_count == 0)
        return push(m);
    int depth = _count;
    int index = push();
    // Without a new slot the top is still the caller's saved matrix, and multiplying would
    // overwrite it.
    if (_count > depth)
        preMultiply(m);
    return index;
}

int qxMatrixStack::pushPostMultiply(const Math::qxMatrix44f& m)
{
    if (_count == 0)
        return push(m);
    int depth = _count;
    int index = push();
    // Same guard as in pushPreMultiply: only a fresh copy may be multiplied.
    if (_count > depth)
        postMultiply(m);
    return index;
}

} // namespace Qon::Utils
