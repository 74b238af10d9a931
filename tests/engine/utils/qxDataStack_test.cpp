/*
 * Drives the stack classes through pushes, pops, growth, trimming, metadata and reference counts.
 * Stacks are created by make and released when their smart pointer leaves scope, which the object
 * tests use to see what a dying stack does to its elements. Elements sit in one contiguous block
 * whose capacity may exceed the depth; push can move that block and clean can shrink it. The
 * matrix tests build their inputs with translation and scale and judge the result by transforming
 * a point, so the order of multiplication shows up in the numbers.
 */
#include "engine/utils/qxDataStack.h"

#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/utils/qxUtilsTest_helpers.h"

using namespace Qon;
using namespace Qon::Utils;
using Qon::Math::qxMatrix44f;

namespace Qon::Utils
{
// A typed stack the way the scene graph declares its attribute and transform stacks.
class qxTestMatrixObjectStack : public qxTNonRefCountedObjectStack<qxMatrixObject>
{
    QX_DECLARE_CLASS(qxTestMatrixObjectStack)
public:
    qxTestMatrixObjectStack() {}
};
// The parent registered here is the untyped qxNonRefCountedObjectStack, while the C++ base is the
// typed template; the template itself does not appear in the registration.
QX_IMPLEMENT_CLASS(qxTestMatrixObjectStack, qxNonRefCountedObjectStack, nullptr, nullptr, nullptr)
} // namespace Qon::Utils

namespace
{
class qxDataStackTest : public qxUtilsEngineTest
{
};

// adopt takes over the reference that comes with the new instance instead of adding one. A fresh
// object therefore has a count of 1, the baseline for the reference count tests below.
template <class S> qxSmartPointer<S> make()
{
    qxSmartPointer<S> s;
    s.adopt(S::_instantiateFromPool(nullptr));
    return s;
}

// Apart from the translation the result has to be an identity matrix, or the point sums in the
// matrix test would not come out.
qxMatrix44f translation(float x, float y, float z)
{
    qxMatrix44f m;
    m.setTranslation(x, y, z);
    return m;
}

qxMatrix44f scale(float s)
{
    qxMatrix44f m;
    m.makeScale(s, s, s);
    return m;
}
} // namespace

TEST_F(qxDataStackTest, PushPopAndTopOfValues)
{
    auto stack = make<qxLongStack>();
    ASSERT_FALSE(stack.isNull());
    EXPECT_EQ(stack->getDepth(), 0);
    // push returns the index of the new element, which equals the depth before the call: 0, then
    // 1.
    EXPECT_EQ(stack->push(10), 0);
    EXPECT_EQ(stack->push(20), 1);
    EXPECT_EQ(stack->top(), 20);
    // top() gives a reference into the block, so the assignment rewrites the stored 20 and the
    // next pop returns 25.
    stack->top() = 25;
    EXPECT_EQ(stack->pop(), 25);
    EXPECT_EQ(stack->pop(), 10);
    EXPECT_EQ(stack->getDepth(), 0);
}

TEST_F(qxDataStackTest, GrowthKeepsElementsAndPoppingKeepsTheBlock)
{
    auto stack = make<qxIntStack>();
    for (int i = 0; i < 5; ++i)
        stack->push(i * 3);
    EXPECT_EQ(stack->getCapacity(), 8); // 4, then doubled
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stack->elementAt(i), i * 3);
    // Five entries plus 1030 make 1035, just past 1024. That takes the block through the doubling
    // steps and into the range where it grows by a fixed amount.
    for (int i = 0; i < 1030; ++i)
        stack->push(i);
    EXPECT_EQ(stack->getCapacity(), 2048); // 1024, then 1024 more
    // Element 4 was pushed as 4 * 3 = 12 and has to survive every move of the block since then.
    EXPECT_EQ(stack->elementAt(4), 12);
    while (stack->getDepth() > 2)
        stack->pop();
    // Two remaining entries plus 1033 give 1035 again, which fits in the 2048 already held.
    for (int i = 0; i < 1033; ++i)
        stack->push(i);
    EXPECT_EQ(stack->getCapacity(), 2048);
}

TEST_F(qxDataStackTest, PushingTheTopAcrossGrowthCopiesTheOldTop)
{
    auto stack = make<qxMatrixStack>();
    for (int i = 0; i < 4; ++i)
        stack->push(translation((float)i, 0, 0));
    // The block must be exactly full here. With a spare slot the next push would not grow it, and
    // the case under test would not occur.
    ASSERT_EQ(stack->getCapacity(), 4);
    stack->push(stack->top()); // the block moves while the value is read
    EXPECT_EQ(stack->getCapacity(), 8);
    // The loop pushed x = 0 to 3, so the old top is translation(3, 0, 0). Because top() refers
    // into the block being replaced, push must take the value before that memory goes away.
    EXPECT_EQ(stack->top(), translation(3, 0, 0));
}

TEST_F(qxDataStackTest, CleanGivesBackTheRoomAboveTheDepth)
{
    auto stack = make<qxDoubleStack>();
    for (int i = 0; i < 4; ++i)
        stack->push(i);
    EXPECT_EQ(stack->getCapacity(), 4);
    // Depth and capacity are both 4, so there is nothing to trim and the elements stay.
    stack->clean();
    EXPECT_EQ(stack->getCapacity(), 4);
    EXPECT_EQ(stack->elementAt(3), 3.0);
    // The fifth push doubles the capacity to 8 and the pop brings the depth back to 4, which
    // leaves four unused slots for clean to give back.
    stack->push(4);
    stack->pop();
    stack->clean();
    EXPECT_EQ(stack->getCapacity(), 4);
    while (stack->getDepth())
        stack->pop();
    // At depth 0 clean releases the whole block, leaving a null data pointer. The push that
    // follows shows that a stack can grow again from capacity 0.
    stack->clean();
    EXPECT_EQ(stack->getCapacity(), 0);
    EXPECT_EQ(stack->getData(), nullptr);
    EXPECT_EQ(stack->push(7), 0);
    EXPECT_EQ(stack->top(), 7.0);
}

TEST_F(qxDataStackTest, EachStackDescribesItsBlockWithItsElementType)
{
    // One row per stack class: its meta object, its own handle for _data, the element type that
    // field should name, and the expected _refCounted flag.
    struct Case
    {
        Core::qxMetaObject* meta;
        Core::qxMetaField* handle;
        Core::qxMetaField* elementType;
        bool refCounted;
    };
    // The table below copies the metas and handles as they are when it is built, so registration
    // has to come first.
    qxIntStack::dazRegister();
    qxUnsignedCharStack::dazRegister();
    qxDoubleStack::dazRegister();
    qxUnsignedLongStack::dazRegister();
    qxLongStack::dazRegister();
    qxMatrixStack::dazRegister();
    qxObjectStack::dazRegister();
    qxNonRefCountedObjectStack::dazRegister();
    // _refCounted is false for both object stacks, including qxObjectStack, which does hold
    // references to its elements. The flag therefore cannot be read as saying whether a stack
    // counts references to its elements.
    const Case cases[] = {
        {qxIntStack::getClassMeta(), qxIntStack::k_data, Core::qxIntMetaField::_MetaField, true},
        {qxUnsignedCharStack::getClassMeta(), qxUnsignedCharStack::k_data,
         Core::qxUnsignedCharMetaField::_MetaField, true},
        {qxDoubleStack::getClassMeta(), qxDoubleStack::k_data, Core::qxDoubleMetaField::_MetaField, true},
        {qxUnsignedLongStack::getClassMeta(), qxUnsignedLongStack::k_data,
         Core::qxUnsignedLongMetaField::_MetaField, true},
        {qxLongStack::getClassMeta(), qxLongStack::k_data, Core::qxLongMetaField::_MetaField, true},
        {qxMatrixStack::getClassMeta(), qxMatrixStack::k_data, Math::qxMatrix44fMetaField::_MetaField, true},
        {qxObjectStack::getClassMeta(), qxObjectStack::k_data, Core::qxObjectRefMetaField::_MetaField, false},
        {qxNonRefCountedObjectStack::getClassMeta(), qxNonRefCountedObjectStack::k_data,
         Core::qxObjectRefMetaField::_MetaField, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.meta, nullptr);
        // Names the class in any failure message, since the rows share the same checks.
        SCOPED_TRACE(c.meta->getName());
        EXPECT_EQ(c.meta->getParent(), Core::qxDataList::getClassMeta());
        auto* data = static_cast<Core::qxMemoryRefMetaField*>(c.meta->getMetaField("_data"));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data, c.handle);
        // Each stack replaces the inherited _data field with its own rather than adding one. The
        // handle differs from the list's, yet the field count compared at the end of the loop
        // stays equal to the parent's.
        EXPECT_NE(data, Core::qxDataList::k_data);
        EXPECT_NE(c.elementType, nullptr);
        EXPECT_EQ(data->_memType, c.elementType);
        EXPECT_EQ(data->_memSize, 0);
        EXPECT_EQ(data->_refCounted, c.refCounted);
        EXPECT_EQ(c.meta->getMetaFieldCount(), Core::qxDataList::getClassMeta()->getMetaFieldCount());
    }
}

TEST_F(qxDataStackTest, MatrixStackPushesCopiesAndMultipliedCopies)
{
    auto stack = make<qxMatrixStack>();
    qxMatrix44f t = translation(1, 2, 3), s = scale(2);

    // On an empty stack the multiplied pushes leave m itself.
    EXPECT_EQ(stack->pushPreMultiply(t), 0);
    EXPECT_EQ(stack->top(), t);
    stack->pop();
    EXPECT_EQ(stack->pushPostMultiply(s), 0);
    EXPECT_EQ(stack->top(), s);

    // push() without an argument duplicates the top, so entries 0 and 1 are equal afterwards.
    EXPECT_EQ(stack->push(), 1);
    EXPECT_EQ(stack->elementAt(0), stack->elementAt(1));
    stack->pop();

    // top = s; post-multiplying by t scales first, then translates.
    EXPECT_EQ(stack->pushPostMultiply(t), 1);
    // The product goes into the new entry; the one beneath must stay s, as the later pop returns
    // to it.
    EXPECT_EQ(stack->elementAt(0), s);
    Math::qxVec3f p;
    // (1, 1, 1) scaled by 2 is (2, 2, 2); adding (1, 2, 3) gives (3, 4, 5).
    p.transformPoint(Math::qxVec3f(1, 1, 1), stack->top());
    EXPECT_EQ(p, Math::qxVec3f(3, 4, 5));
    stack->pop();

    // Pre-multiplying by t translates first, then scales.
    EXPECT_EQ(stack->pushPreMultiply(t), 1);
    // (1, 1, 1) moved by (1, 2, 3) is (2, 3, 4); doubling it gives (4, 6, 8).
    p.transformPoint(Math::qxVec3f(1, 1, 1), stack->top());
    EXPECT_EQ(p, Math::qxVec3f(4, 6, 8));
    EXPECT_EQ(stack->elementAt(0), s);

    // The top now scales, translates, then scales again: (2, 2, 2), (3, 4, 5), (6, 8, 10).
    stack->preMultiply(s); // in place, no new entry
    EXPECT_EQ(stack->getDepth(), 2);
    p.transformPoint(Math::qxVec3f(1, 1, 1), stack->top());
    EXPECT_EQ(p, Math::qxVec3f(6, 8, 10));
    // Adds one more translation at the end: (6, 8, 10) becomes (7, 10, 13).
    stack->postMultiply(t);
    p.transformPoint(Math::qxVec3f(1, 1, 1), stack->top());
    EXPECT_EQ(p, Math::qxVec3f(7, 10, 13));
}

TEST_F(qxDataStackTest, ObjectStackHoldsOneReferencePerElement)
{
    auto object = make<qxIntObject>();
    {
        auto stack = make<qxObjectStack>();
        stack->push(object);
        stack->push(nullptr);
        stack->push(object);
        // One reference is held by the local pointer and one by each of the two slots; the null
        // entry is accepted and counts for nothing.
        EXPECT_EQ(object->getRefCount(), 3u);
        qxSmartPointer<Core::qxObject> popped;
        popped.adopt(stack->pop()); // the pop hands its reference over
        EXPECT_EQ(object->getRefCount(), 3u);
        // Dropping the popped reference leaves the local pointer and slot 0.
        popped = nullptr;
        EXPECT_EQ(object->getRefCount(), 2u);
        stack->push(object);
        EXPECT_EQ(object->getRefCount(), 3u);
    }
    // The stack died holding object, null and object, and released the two references it still
    // had.
    EXPECT_EQ(object->getRefCount(), 1u);
}

TEST_F(qxDataStackTest, NonCountingStacksLeaveReferenceCountsAlone)
{
    // These stacks keep plain pointers, so the objects are declared outside the block and outlive
    // both stacks.
    auto a = make<qxMatrixObject>();
    auto b = make<qxMatrixObject>();
    {
        auto stack = make<qxTestMatrixObjectStack>();
        stack->push(a);
        stack->push(b);
        stack->push(a);
        EXPECT_EQ(a->getRefCount(), 1u);
        EXPECT_EQ(stack->top(), a.get());
        EXPECT_EQ(stack->elementAt(1), b.get());
        EXPECT_EQ(stack->pop(), a.get());
        auto copy = make<qxNonRefCountedObjectStack>();
        // The shallow copy goes from the typed stack into the untyped one. It takes over the two
        // remaining pointers, again without touching their counts.
        copy->copy(stack, Core::qxObject::kCopyShallow);
        EXPECT_EQ(copy->getDepth(), 2);
        EXPECT_EQ(copy->elementAt(1), b.get());
        EXPECT_EQ(b->getRefCount(), 1u);
    }
    EXPECT_EQ(a->getRefCount(), 1u);
    EXPECT_EQ(b->getRefCount(), 1u);
}
