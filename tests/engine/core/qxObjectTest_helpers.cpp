#include "tests/engine/core/qxObjectTest_helpers.h"

#include "engine/core/qxMallocMemoryPool.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core {

std::vector<std::string>& qxTestLog() {
    static std::vector<std::string> log;
    return log;
}

qxMetaField* qxTestNode::k_count = nullptr;
qxMetaField* qxTestNode::k_weight = nullptr;
qxMetaField* qxTestNode::k_child = nullptr;
qxMetaField* qxTestNode::k_label = nullptr;
qxMetaField* qxTestNode::k_values = nullptr;

QX_IMPLEMENT_CLASS(qxTestNode, qxNamedObject, &qxTestNode::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxTestLeaf, qxTestNode, nullptr, nullptr, nullptr)
QX_IMPLEMENT_ABSTRACT_CLASS(qxTestAbstract, qxObject, nullptr, nullptr, nullptr)

void qxTestNode::dazRegisterInitialize() {
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTestNode, _count, qxIntMetaField),
        QX_FIELD(qxTestNode, _weight, qxFloatMetaField),
        QX_FIELD(qxTestNode, _child, qxObjectRefMetaField),
        QX_FIELD(qxTestNode, _label, qxStringMetaField),
        QX_FIELD(qxTestNode, _values, qxIntArrayMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(7);
    declared.as<qxFloatMetaField>(1)->setDefault(0.5f);
    declared.as<qxObjectRefMetaField>(2)->_metaObject = qxTestNode::getClassTypeLazy();
    declared.as<qxStringMetaField>(3)->setDefault("fresh");
    qxIntArrayMetaField* values = declared.as<qxIntArrayMetaField>(4);
    values->_num = 3;
    values->setDefault(2);
    declared.complete();
}

void qxEngineTest::SetUp() {
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    qxTestLog().clear();
    Qon::qxRefVorthex(3200);
}

void qxEngineTest::TearDown() { Qon::qxReleaseVorthex(); }

}  // namespace Qon::Core
