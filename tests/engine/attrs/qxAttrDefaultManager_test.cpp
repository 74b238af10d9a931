#include <gtest/gtest.h>

#include "engine/attrs/qxAttrDefaultManager.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxAttrPool.h"
#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/core/qxMetaObject.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

// The managers only read the context's recorded state, so an unrealised context serves.
class qxAttrDefaultManagerTest : public qxAttrsEngineTest
{
protected:
    void SetUp() override
    {
        qxAttrsEngineTest::SetUp();
        context.adopt(Gfx::qxOglVisualContext::_instantiateFromPool(nullptr));
        ASSERT_TRUE(context);
        context->setStencilRefVal(42);
        visual.adopt(qxVisualContextAttrDefaultManager::_instantiateFromPool(nullptr));
        generic.adopt(qxGenericAttrDefaultManager::_instantiateFromPool(nullptr));
        file.adopt(qxFileAttrDefaultManager::_instantiateFromPool(nullptr));
        ASSERT_TRUE(visual && generic && file);
    }
    void TearDown() override
    {
        visual = nullptr;
        generic = nullptr;
        file = nullptr;
        context = nullptr;
        qxAttrsEngineTest::TearDown();
    }

    qxSmartPointer<Gfx::qxOglVisualContext> context;
    qxSmartPointer<qxVisualContextAttrDefaultManager> visual;
    qxSmartPointer<qxGenericAttrDefaultManager> generic;
    qxSmartPointer<qxFileAttrDefaultManager> file;
};

TEST_F(qxAttrDefaultManagerTest, VisualContextManagerSynchronisesEachUnit)
{
    Core::qxMetaObject* meta = qxTestUnitAttr::getClassTypeSafe();
    EXPECT_FALSE(visual->createDefaultAttr(meta, 0)) << "no context yet";
    visual->setVisualContext(context);
    EXPECT_EQ(visual->getVisualContext(), context.get());

    qxSmartPointer<qxAttr> unit0 = visual->getSharedDefaultAttr(meta, 0);
    qxSmartPointer<qxAttr> unit2 = visual->getSharedDefaultAttr(meta, 2);
    ASSERT_TRUE(unit0 && unit2);
    EXPECT_NE(unit0.get(), unit2.get());
    EXPECT_EQ(unit0->getUnitID(), 0);
    EXPECT_EQ(unit2->getUnitID(), 2);
    EXPECT_EQ(static_cast<qxTestUnitAttr*>(unit2.get())->_value, 42);
    EXPECT_EQ(visual->getSharedDefaultAttr(meta, 2).get(), unit2.get());
    // The unit is truncated to 16 bits.
    EXPECT_EQ(visual->createDefaultAttr(meta, 0x10001)->getUnitID(), 1);
}

TEST_F(qxAttrDefaultManagerTest, VisualContextManagerYieldsNullWithoutAnAttributeClass)
{
    visual->setVisualContext(context);
    EXPECT_FALSE(visual->createDefaultAttr(nullptr, 0));
    EXPECT_FALSE(visual->createDefaultAttr(qxAttrList::getClassTypeSafe(), 0));
    EXPECT_FALSE(visual->createDefaultAttr(qxAttr::getClassTypeSafe(), 0)) << "abstract";
    EXPECT_FALSE(visual->getSharedDefaultAttr(nullptr, 0));
}

TEST_F(qxAttrDefaultManagerTest, GenericManagerGivesRegisteredDefaultsSharedAcrossUnits)
{
    Core::qxMetaObject* meta = qxTestUnitAttr::getClassTypeSafe();
    qxSmartPointer<qxAttr> unit0 = generic->getSharedDefaultAttr(meta, 0);
    qxSmartPointer<qxAttr> unit1 = generic->getSharedDefaultAttr(meta, 1);
    ASSERT_TRUE(unit0);
    EXPECT_EQ(unit0.get(), unit1.get());
    EXPECT_EQ(unit1->getUnitID(), 0);
    EXPECT_EQ(static_cast<qxTestUnitAttr*>(unit1.get())->_value, 7);
    EXPECT_FALSE(generic->createDefaultAttr(qxAttrList::getClassTypeSafe(), 0));
}

TEST_F(qxAttrDefaultManagerTest, DefaultsOfLibraryClassesFromAContext)
{
    visual->setVisualContext(context);
    context->setDepthTestState(false);
    context->setClipPlane(3, Math::qxVec4f(0, 0, 1, 2));

    qxSmartPointer<qxAttr> depth = visual->getSharedDefaultAttr(qxDepthStateAttr::getClassTypeSafe(), 0);
    ASSERT_TRUE(depth);
    EXPECT_FALSE(static_cast<qxDepthStateAttr*>(depth.get())->_enabled);
    EXPECT_TRUE(static_cast<qxDepthStateAttr*>(
                    generic->getSharedDefaultAttr(qxDepthStateAttr::getClassTypeSafe(), 0).get())
                    ->_enabled);

    qxSmartPointer<qxAttr> plane3 = visual->getSharedDefaultAttr(qxClipPlaneAttr::getClassTypeSafe(), 3);
    qxSmartPointer<qxAttr> plane0 = visual->getSharedDefaultAttr(qxClipPlaneAttr::getClassTypeSafe(), 0);
    ASSERT_TRUE(plane3 && plane0);
    EXPECT_NE(plane3.get(), plane0.get());
    EXPECT_EQ(static_cast<qxClipPlaneAttr*>(plane3.get())->_plane, Math::qxVec4f(0, 0, 1, 2));

    // Lights are never shared: each request is a light of its own.
    qxSmartPointer<qxAttr> a = visual->getSharedDefaultAttr(qxLightAttr::getClassTypeSafe(), 0);
    qxSmartPointer<qxAttr> b = visual->getSharedDefaultAttr(qxLightAttr::getClassTypeSafe(), 0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
}

TEST_F(qxAttrDefaultManagerTest, FileManagerHasNoDefaults)
{
    EXPECT_FALSE(file->createDefaultAttr(qxTestUnitAttr::getClassTypeSafe(), 0));
    EXPECT_FALSE(file->getSharedDefaultAttr(qxTestUnitAttr::getClassTypeSafe(), 0));
}

TEST_F(qxAttrDefaultManagerTest, ContextReferenceIsCountedAndCopiedByReference)
{
    unsigned int before = context->getRefCount();
    visual->setVisualContext(context);
    EXPECT_EQ(context->getRefCount(), before + 1);
    qxSmartPointer<Core::qxObject> copy = visual->createCopyRef(Core::qxObject::kCopyShallow);
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<qxVisualContextAttrDefaultManager*>(copy.get())->getVisualContext(), context.get());
    copy = nullptr;
    visual->setVisualContext(nullptr);
    EXPECT_EQ(context->getRefCount(), before);
    EXPECT_FALSE(qxVisualContextAttrDefaultManager::k_visualContext->isPersistent());
}

} // namespace Qon::Attrs
