/*
 * Moves a dither switch between an attribute and a visual context, with the switch and a packed
 * matrix registered as fields. Applying pushes the switch to an OpenGL context, and synchronizing
 * reads it back through the virtual setState; both do nothing without a usable context.
 */
#include "engine/attrs/qxDitherStateAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

QX_IMPLEMENT_ATTRS_CLASS(qxDitherStateAttr, qxVisualAttribute, &qxDitherStateAttr::dazRegisterInitialize,
                         nullptr, nullptr)

void qxDitherStateAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDitherStateAttr, _enabled, qxBoolMetaField),
        QX_FIELD(qxDitherStateAttr, _matrix, qxUnsignedLongMetaField)};
    // The numbers given to as<> below are positions in this table, so reordering it means
    // renumbering them.
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    // Each of the values 0 to 7 twice.
    declared.as<qxUnsignedLongMetaField>(1)->setDefault(0x4071263571603524ull);
    declared.complete();
}

void qxDitherStateAttr::setState(bool enabled)
{
    _enabled = enabled;
}

void qxDitherStateAttr::setMatrix(unsigned long long matrix)
{
    _matrix = matrix;
}

void qxDitherStateAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setDitherState(_enabled);
}

// Only the switch is read back; _matrix keeps its value.
void qxDitherStateAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        setState(ctx->getDitherState());
}

} // namespace Qon::Attrs
