/*
 * Passes a decal offset to an extension object obtained from a context. synchronizeDefault must
 * have found the extension before apply has any effect; until then apply does nothing.
 */
#include "engine/attrs/qxDecalAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxGfxExtension.h"
#include "engine/gfx/qxVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;

Gfx::qxDecalExt* qxDecalAttr::_extension = nullptr;

QX_IMPLEMENT_ATTRS_CLASS(qxDecalAttr, qxVisualAttribute, &qxDecalAttr::dazRegisterInitialize, nullptr,
                         nullptr)

void qxDecalAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxDecalAttr, _decalOffset, qxUnsignedIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedIntMetaField>(0)->setDefault(0);
    declared.complete();
}

void qxDecalAttr::userDestruct()
{
    // Once the class counts no instances the shared pointer is dropped, and a later
    // synchronizeDefault looks it up again.
    if (_Meta && _Meta->getInstanceCount(true) == 0)
        _extension = nullptr;
    qxVisualAttribute::userDestruct();
}

void qxDecalAttr::apply(Gfx::qxVisualContext*)
{
    if (_extension)
        _extension->setDecalOffset(_decalOffset);
}

void qxDecalAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    if (!_extension)
    {
        qxObject* found = ctx->getExtension("qxDecalExt");
        qxMetaObject* meta = Gfx::qxDecalExt::getClassTypeSafe();
        // The type is checked before the static_cast. If the extension or its class is missing,
        // the pointer stays null, _decalOffset keeps its value and the next call searches again.
        _extension = found && meta && found->isOfType(meta) ? static_cast<Gfx::qxDecalExt*>(found) : nullptr;
    }
    if (_extension)
        _decalOffset = _extension->getDecalOffset();
}

} // namespace Qon::Attrs
