/*
 * Checks what class registration leaves in the meta object registry: names that can be found,
 * direct parents, the abstract flag, and a total that a second registration does not change. Each
 * test runs inside its own start and release of the engine core, so it has to register the classes
 * it uses. The later tests move on to objects made through the pool functions and look at their
 * reference counts and at casts along the class tree.
 */
#include "engine/utils/qxUtilsLibrary.h"

#include "engine/core/qxMetaObject.h"
#include "engine/utils/qxDataPump.h"
#include "engine/utils/qxDataPumpInfo.h"
#include "engine/utils/qxDataStack.h"
#include "engine/utils/qxRandomNumber.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/utils/qxUtilsTest_helpers.h"

#include <string>

using namespace Qon;
using namespace Qon::Utils;

namespace
{
class qxUtilsLibraryTest : public qxUtilsEngineTest
{
};

// Both loops of the first test walk this table, once before and once after registration, so a
// class that is not listed here goes unchecked there.
const char* const kClasses[] = {"qxVec4fObject",
                                "qxVec4fObjectList",
                                "qxNonRefCountedVec4fObjectList",
                                "qxVec3fObject",
                                "qxVec3fObjectList",
                                "qxNonRefCountedVec3fObjectList",
                                "qxIntStack",
                                "qxUnsignedCharStack",
                                "qxDoubleStack",
                                "qxUnsignedLongStack",
                                "qxLongStack",
                                "qxHistogramBase",
                                "qxRandomNumber",
                                "qxObjectStack",
                                "qxNonUniformIntHistogram",
                                "qxNonRefCountedObjectStack",
                                "qxMersenneTwisterRandomNumber",
                                "qxMeanAndStandardDeviation",
                                "qxMatrixStack",
                                "qxMatrixObject",
                                "qxMatrixObjectList",
                                "qxNonRefCountedMatrixObjectList",
                                "qxNonRefCountedMatrixObjectListStack",
                                "qxIntObject",
                                "qxIntObjectList",
                                "qxNonRefCountedIntObjectList",
                                "qxIntHistogram",
                                "qxFloatObject",
                                "qxFloatObjectList",
                                "qxNonRefCountedFloatObjectList",
                                "qxFloatHistogram",
                                "qxDataPumpVec4fSource",
                                "qxDataPumpVec4fLinearInterface",
                                "qxDataPumpVec4fBezierInterface",
                                "qxDataPumpVec3fSource",
                                "qxDataPumpVec3fLinearInterface",
                                "qxDataPumpSource",
                                "qxDataPumpManager",
                                "qxDataPumpList",
                                "qxDataPumpInterface",
                                "qxDataPumpInfo",
                                "qxDataPumpFloatSource",
                                "qxDataPumpFloatLinearInterface",
                                "qxDataPump",
                                "qxCompression",
                                "qxBoolObject",
                                "qxBoolObjectList",
                                "qxNonRefCountedBoolObjectList",
                                "qxAdaptiveFloatHistogramBuilder"};
} // namespace

TEST_F(qxUtilsLibraryTest, RegistersEveryClassOnce)
{
    // Shows that the names are absent at first, so a hit further down can only come from the
    // registration in between.
    for (const char* name : kClasses)
        EXPECT_EQ(Core::qxMetaObject::findType(name), nullptr) << name;
    libQXUtils_dazRegister();
    // Taken after the first registration and compared after the second: a class entered twice
    // would raise the total.
    int count = Core::qxMetaObject::getTypeCount();
    for (const char* name : kClasses)
    {
        Core::qxMetaObject* meta = Core::qxMetaObject::findType(name);
        ASSERT_NE(meta, nullptr) << name;
        EXPECT_TRUE(meta->hasInternals()) << name;
        // A std::string makes the comparisons below compare text; two const char pointers would be
        // compared by address.
        std::string n = name;
        // The flag must be set for exactly these two names. qxDataPumpSource, for instance, must
        // read as concrete although qxDataPumpFloatSource derives from it.
        EXPECT_EQ(meta->_abstractState, n == "qxRandomNumber" || n == "qxDataPumpInterface") << name;
    }
    libQXUtils_dazRegister();
    EXPECT_EQ(Core::qxMetaObject::getTypeCount(), count);
    EXPECT_EQ(_libQXUtils_Init(), 1);
    EXPECT_STREQ(qxMemoryTrackingGroup, "Utils");
    EXPECT_EQ(qxMemoryTrackingTargetFlags, 0x200u);
}

TEST_F(qxUtilsLibraryTest, ParentsAndAbstractProxies)
{
    libQXUtils_dazRegister();
    struct Case
    {
        const char* name;
        const char* parent;
    };
    // Each row gives the direct parent, not just some ancestor: qxNonUniformIntHistogram has to
    // sit under qxIntHistogram.
    const Case cases[] = {
        {"qxVec4fObjectList", "qxObjectList"},
        {"qxNonRefCountedMatrixObjectList", "qxNonRefCountedObjectList"},
        {"qxNonRefCountedMatrixObjectListStack", "qxNonRefCountedObjectStack"},
        {"qxLongStack", "qxDataList"},
        {"qxNonUniformIntHistogram", "qxIntHistogram"},
        {"qxMersenneTwisterRandomNumber", "qxRandomNumber"},
        {"qxDataPumpFloatSource", "qxDataPumpSource"},
        {"qxDataPumpVec4fBezierInterface", "qxDataPumpInterface"},
        {"qxDataPumpList", "qxObjectList"},
    };
    for (const Case& c : cases)
    {
        Core::qxMetaObject* meta = Core::qxMetaObject::findType(c.name);
        ASSERT_NE(meta, nullptr) << c.name;
        ASSERT_NE(meta->getParent(), nullptr) << c.name;
        EXPECT_STREQ(meta->getParent()->getName(), c.parent) << c.name;
    }
    // The abstract interface has nothing to build, so its pool function gives null. qxRandomNumber
    // is flagged abstract too, yet its pool function yields a generator, as the last test shows.
    EXPECT_EQ(qxDataPumpInterface::_instantiateFromPool(nullptr), nullptr);
}

TEST_F(qxUtilsLibraryTest, RegisteringAListRegistersItsElementClassFirst)
{
    EXPECT_EQ(Core::qxMetaObject::findType("qxVec4fObject"), nullptr);
    // Registers the list alone, not the whole library, so the element class found afterwards must
    // have been brought in by the list.
    qxVec4fObjectList::dazRegister();
    EXPECT_NE(Core::qxMetaObject::findType("qxVec4fObject"), nullptr);
}

TEST_F(qxUtilsLibraryTest, BoxedListsNameTheirElementAndCountAsDeclared)
{
    qxSmartPointer<qxMatrixObject> m;
    // adopt takes over the reference the new object already has and adds none, so m starts with a
    // count of 1.
    m.adopt(qxMatrixObject::_instantiateFromPool(nullptr));
    {
        // This scope ends before the last check, so the lists and the stack are gone by then. The
        // stack is declared last and destroyed first, so the plain list outlives the stack that
        // points to it.
        qxSmartPointer<qxMatrixObjectList> counted;
        counted.adopt(qxMatrixObjectList::_instantiateFromPool(nullptr));
        qxSmartPointer<qxNonRefCountedMatrixObjectList> plain;
        plain.adopt(qxNonRefCountedMatrixObjectList::_instantiateFromPool(nullptr));
        EXPECT_EQ(counted->getElementType(), qxMatrixObject::getClassMeta());
        EXPECT_EQ(plain->getElementType(), qxMatrixObject::getClassMeta());
        counted->append(m);
        plain->append(m);
        // One reference is m and one is the counted list. The plain list keeps the pointer without
        // counting it, otherwise this would be 3.
        EXPECT_EQ(m->getRefCount(), 2u);

        qxSmartPointer<qxNonRefCountedMatrixObjectListStack> stack;
        stack.adopt(qxNonRefCountedMatrixObjectListStack::_instantiateFromPool(nullptr));
        stack->push(plain);
        EXPECT_EQ(stack->top(), plain.get());
        // Pushing onto the uncounted stack adds no reference either, so the smart pointer is still
        // the only counted holder.
        EXPECT_EQ(plain->getRefCount(), 1u);
    }
    // The counted list gave back its one reference, 2 to 1, and the plain list gave back nothing
    // because it had taken nothing.
    EXPECT_EQ(m->getRefCount(), 1u);
}

TEST_F(qxUtilsLibraryTest, DynamicCastFollowsTheClassTree)
{
    qxSmartPointer<qxRandomNumber> generator;
    generator.adopt(qxRandomNumber::_instantiateFromPool(nullptr));
    // The casts start from the root type, so their results depend on the object's run-time class
    // and not on the type of the pointer.
    Core::qxObject* object = generator;
    EXPECT_EQ(qxMersenneTwisterRandomNumber::dynamicCast(object), generator.get());
    EXPECT_EQ(qxRandomNumber::dynamicCast(object), generator.get());
    EXPECT_EQ(qxDataPump::dynamicCast(object), nullptr);
    EXPECT_EQ(qxDataPump::dynamicCast(nullptr), nullptr);
}
