#include "engine/sg/qxBlendListRecord.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

QX_IMPLEMENT_SG_CLASS(qxBlendListRecord, ::Qon::Core::qxObject, &qxBlendListRecord::dazRegisterInitialize,
                      nullptr, nullptr)

void qxBlendListRecord::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBlendListRecord, _attr, qxObjectRefMetaField),
        QX_FIELD(qxBlendListRecord, _fwdPtr, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The palette attribute class belongs to the vertex-blending attributes; the record names the
    // attribute base class so that it does not depend on them.
    qxMetaObject* attr = Attrs::qxAttr::getClassTypeSafe();
    Utils::qxRestrictReference(declared.field(0), attr, false);
    declared.field(0)->_persistent = false;
    Utils::qxRestrictReference(declared.field(1), attr, false);
    static_cast<qxObjectRefMetaField*>(declared.field(1))->_refCounted = false;
    declared.field(1)->_persistent = false;
    declared.complete();
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxBlendListRecordList, ::Qon::Core::qxObjectList, qxBlendListRecord)

} // namespace Qon::Sg
