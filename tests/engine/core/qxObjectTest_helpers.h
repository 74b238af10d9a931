#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObject.h"
#include "engine/core/qxSmartPointer.h"

namespace Qon::Core
{

// Hooks of the test classes append their names here.
std::vector<std::string>& qxTestLog();

// A named object with a scalar, a float, a counted child reference, a string and a fixed array.
class qxTestNode : public qxNamedObject
{
    QX_DECLARE_CLASS(qxTestNode)
public:
    qxTestNode() {}

    void userConstruct() override { qxTestLog().push_back("userConstruct"); }
    void userInstantiate(bool) override { qxTestLog().push_back("userInstantiate"); }
    void clean() override { qxTestLog().push_back("clean"); }
    void userRelease() override { qxTestLog().push_back("userRelease"); }
    void userDestruct() override { qxTestLog().push_back("userDestruct"); }
    void userDeallocateFields() override { qxTestLog().push_back("userDeallocateFields"); }

    static void dazRegisterInitialize();
    static qxMetaField* k_count;
    static qxMetaField* k_weight;
    static qxMetaField* k_child;
    static qxMetaField* k_label;
    static qxMetaField* k_values;
    static qxMetaField* k_floats;
    static qxMetaField* k_items;

    int _count;
    float _weight;
    qxTestNode* _child;
    qxStringRef _label;
    int _values[3];
    qxMemory* _floats; // a block of floats
    qxMemory* _items;  // a block of counted object references
};

// A subclass that declares nothing of its own.
class qxTestLeaf : public qxTestNode
{
    QX_DECLARE_CLASS(qxTestLeaf)
public:
    qxTestLeaf() {}
};

// Registration order: a base and a derived class with user hooks, the derived one depending on
// a third class.
class qxTestBase : public qxObject
{
    QX_DECLARE_CLASS(qxTestBase)
public:
    qxTestBase() {}
    static void dazRegisterUser();
};

class qxTestDerived : public qxTestBase
{
    QX_DECLARE_CLASS(qxTestDerived)
public:
    qxTestDerived() {}
    static void dazRegisterUser();
};

class qxTestOther : public qxObject
{
    QX_DECLARE_CLASS(qxTestOther)
public:
    qxTestOther() {}
    static void dazRegisterUser();
};

// An abstract class without a proxy.
class qxTestAbstract : public qxObject
{
    QX_DECLARE_CLASS(qxTestAbstract)
public:
    qxTestAbstract() {}
    virtual void mustOverride() = 0;
};

// Starts a fresh engine with the malloc pool as the default pool for each test.
class qxEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// A test of one object of class T, made from the default pool for each test and let go before the
// engine stops.
template <class T> class qxEngineObjectTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        object.adopt(T::_instantiateFromPool(nullptr));
    }
    void TearDown() override
    {
        object = static_cast<T*>(nullptr);
        qxEngineTest::TearDown();
    }
    qxSmartPointer<T> object;
};

} // namespace Qon::Core
