/*
 * Checks how a context finds its extension classes and creates their instances. Two extension
 * classes, one that accepts a context and one that refuses it, and a concrete context class are
 * defined here because qxContext itself cannot be instantiated. A test registers the extension
 * classes first, then makes a context and asks it for extensions by class name. A shared counter
 * tells how often an extension was initialised.
 */
#include "engine/core/qxContext.h"

#include <gtest/gtest.h>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

// Both extension classes count here, so a test that reads it sets it to zero first.
int initialised = 0;

} // namespace

// Outside the anonymous namespace, as the engine's own classes: the class macros define members that
// no test here calls.
class qxTestGoodExt : public qxContextExt
{
    QX_DECLARE_CLASS(qxTestGoodExt)
public:
    qxTestGoodExt() {}
    bool isSupported(qxContext*) override { return true; }
    void initialize(qxContext*) override { ++initialised; }
};

class qxTestRefusingExt : public qxContextExt
{
    QX_DECLARE_CLASS(qxTestRefusingExt)
public:
    qxTestRefusingExt() {}
    bool isSupported(qxContext*) override { return false; }
    // Counts as well, so a call made in spite of the refusal would show up in the total.
    void initialize(qxContext*) override { ++initialised; }
};

// The engine's contexts are abstract: a concrete one as the graphics library would make.
class qxTestContext : public qxContext
{
    QX_DECLARE_CLASS(qxTestContext)
public:
    qxTestContext() {}
};

QX_IMPLEMENT_CLASS(qxTestGoodExt, qxContextExt, nullptr, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxTestRefusingExt, qxContextExt, nullptr, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxTestContext, qxContext, nullptr, nullptr, nullptr)

namespace
{

class ContextTest : public qxEngineTest
{
protected:
    qxSmartPointer<qxContext> make()
    {
        qxSmartPointer<qxContext> c;
        c.adopt(qxTestContext::_instantiateFromPool(nullptr));
        return c;
    }
};

} // namespace

TEST_F(ContextTest, ContextsAreAbstract)
{
    EXPECT_TRUE(qxContext::getClassTypeSafe()->_abstractState);
    EXPECT_EQ(qxContext::_instantiateFromPool(nullptr), nullptr);
}

TEST_F(ContextTest, WithoutExtensionClassesThereIsNoList)
{
    // Only the base class is registered here, and it does not count as an extension: the context
    // has no list at all, not an empty one.
    qxContextExt::dazRegister();
    auto context = make();
    EXPECT_EQ(context->getExtList(), nullptr);
    EXPECT_EQ(context->getExt("qxTestGoodExt"), nullptr);
}

TEST_F(ContextTest, ExtensionsAreMadeOncePerContext)
{
    qxTestGoodExt::dazRegister();
    qxTestRefusingExt::dazRegister();
    initialised = 0;
    auto context = make();
    qxContextExtInfoList* list = context->getExtList();
    ASSERT_NE(list, nullptr);
    // The refusing class is counted too, so a count of 2 does not mean that two instances can be
    // had.
    EXPECT_EQ(context->getExtCount(), 2);
    qxObject* ext = context->getExt("qxTestGoodExt");
    ASSERT_NE(ext, nullptr);
    // A second request must return the instance made by the first, which is why the counter stays
    // at 1.
    EXPECT_EQ(context->getExt("qxTestGoodExt"), ext);
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(context->getExt("qxTestRefusingExt"), nullptr);
    EXPECT_EQ(context->getExt("qxNoSuchExt"), nullptr);
    EXPECT_EQ(initialised, 1);
    // The search is by class and accepts derived ones: asking for the base class finds the
    // qxTestGoodExt instance.
    EXPECT_EQ(context->findExtInstance(qxContextExt::_Meta), ext);
    auto other = make();
    // The first context is still alive, so its extension's address cannot have been reused, and
    // different pointers really mean different instances.
    EXPECT_NE(other->getExt("qxTestGoodExt"), ext);
}

} // namespace Qon::Core
