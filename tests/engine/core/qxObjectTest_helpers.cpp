/*
 * Defines the test classes, their registration and the fixture that runs the engine around a test.
 * The class macros tie each class to its parent and to the functions run while it registers.
 * qxTestNode describes its fields there, and the base, derived and other classes write to a shared
 * log that shows the order.
 */
#include "tests/engine/core/qxObjectTest_helpers.h"

#include "engine/core/qxMallocMemoryPool.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

std::vector<std::string>& qxTestLog()
{
    // A local static is built on first use, so the log is ready whenever a registration function
    // writes to it.
    static std::vector<std::string> log;
    return log;
}

qxMetaField* qxTestNode::k_count = nullptr;
qxMetaField* qxTestNode::k_weight = nullptr;
qxMetaField* qxTestNode::k_child = nullptr;
qxMetaField* qxTestNode::k_label = nullptr;
qxMetaField* qxTestNode::k_values = nullptr;
qxMetaField* qxTestNode::k_floats = nullptr;
qxMetaField* qxTestNode::k_items = nullptr;

QX_IMPLEMENT_CLASS(qxTestNode, qxNamedObject, &qxTestNode::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxTestLeaf, qxTestNode, nullptr, nullptr, nullptr)
QX_IMPLEMENT_ABSTRACT_CLASS(qxTestAbstract, qxObject, nullptr, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxTestBase, qxObject, nullptr, &qxTestBase::dazRegisterUser, nullptr)
static const qxVoidFunction derivedDependents[] = {&qxTestOther::dazRegister, nullptr};
// Registering qxTestDerived also registers qxTestOther, through the list above, which ends with a
// null entry.
QX_IMPLEMENT_CLASS(qxTestDerived, qxTestBase, nullptr, &qxTestDerived::dazRegisterUser, derivedDependents)
QX_IMPLEMENT_CLASS(qxTestOther, qxObject, nullptr, &qxTestOther::dazRegisterUser, nullptr)

void qxTestBase::dazRegisterUser()
{
    qxTestLog().push_back("baseUser");
}
void qxTestDerived::dazRegisterUser()
{
    qxTestLog().push_back("derivedUser");
}
void qxTestOther::dazRegisterUser()
{
    qxTestLog().push_back("otherUser");
}

void qxTestNode::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTestNode, _count, qxIntMetaField),
        QX_FIELD(qxTestNode, _weight, qxFloatMetaField),
        QX_FIELD(qxTestNode, _child, qxObjectRefMetaField),
        QX_FIELD(qxTestNode, _label, qxStringMetaField),
        QX_FIELD(qxTestNode, _values, qxIntArrayMetaField),
        QX_FIELD(qxTestNode, _floats, qxMemoryRefMetaField),
        QX_FIELD(qxTestNode, _items, qxMemoryRefMetaField),
    };
    // The fields are reached by their position in the table above, so a change in its order must
    // be repeated in the indices below.
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(7);
    declared.as<qxFloatMetaField>(1)->setDefault(0.5f);
    // The class refers to itself while it is still registering, so the lazy getter is used; it
    // returns the meta object without starting registration again.
    declared.as<qxObjectRefMetaField>(2)->_metaObject = qxTestNode::getClassTypeLazy();
    // The searches by label in the tests rely on this default.
    declared.as<qxStringMetaField>(3)->setDefault("fresh");
    qxIntArrayMetaField* values = declared.as<qxIntArrayMetaField>(4);
    values->_num = 3;
    values->setDefault(2);
    qxMemoryRefMetaField* floats = declared.as<qxMemoryRefMetaField>(5);
    // _memType gives the type of the elements in the block, and _destruct makes the node release
    // it.
    floats->_memType = qxFloatMetaField::_MetaField;
    floats->_destruct = true;
    qxMemoryRefMetaField* items = declared.as<qxMemoryRefMetaField>(6);
    items->_memType = qxObjectRefMetaField::_MetaField;
    items->_destruct = true;
    // This comes last, once the fields have their defaults and types.
    declared.complete();
}

void qxEngineTest::SetUp()
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    // The log outlives a single test, so entries from an earlier one have to go.
    qxTestLog().clear();
    // Settings come from this text, never from an ini file on the disk.
    qxSetVorthexIniContents("[CORE]\n");
    // The pool class and the settings text must be in place before the start, which makes use of
    // them.
    Qon::qxRefVorthex(3200);
}

void qxEngineTest::TearDown()
{
    Qon::qxReleaseVorthex();
    // The text is withdrawn only after the engine has stopped.
    qxSetVorthexIniContents(nullptr);
}

} // namespace Qon::Core
