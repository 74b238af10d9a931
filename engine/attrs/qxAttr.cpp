#include "engine/attrs/qxAttr.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;

QX_IMPLEMENT_ATTRS_ABSTRACT_CLASS(qxAttr, ::Qon::Core::qxObject, &qxAttr::dazRegisterInitialize, nullptr,
                                  nullptr)
QX_IMPLEMENT_ATTRS_ABSTRACT_CLASS(qxVisualAttribute, qxAttr, nullptr, nullptr, nullptr)

void qxAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxAttr, _applyMode, qxShortMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxShortMetaField>(0)->setDefault(1);
    declared.complete();
}

void qxAttr::postFileRead()
{
    qxObject::postFileRead();
}

void qxAttr::apply(qxContext*) {}
void qxAttr::apply(Gfx::qxVisualContext*) {}
short qxAttr::getUnitID() const
{
    return 0;
}
void qxAttr::setUnitID(short) {}
void qxAttr::synchronizeDefault(Gfx::qxVisualContext*) {}
void qxAttr::synchronizeDefault(qxContext*) {}
void qxAttr::reset() {}
int qxAttr::getUnitCount(Gfx::qxCapabilityManager*)
{
    return 1;
}

Gfx::qxOglVisualContext* qxVisualAttribute::oglContext(Gfx::qxVisualContext* context)
{
    Core::qxMetaObject* ogl = Gfx::qxOglVisualContext::getClassMeta();
    if (!context || !ogl || !context->isOfType(ogl))
        return nullptr;
    return static_cast<Gfx::qxOglVisualContext*>(context);
}

} // namespace Qon::Attrs
