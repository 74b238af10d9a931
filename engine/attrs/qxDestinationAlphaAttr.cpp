/*
 * Defines a marker switch, an enabled flag with an alpha value, and a reference value, all as
 * plain data. Their fields are declared to the meta system with defaults, so other code can read
 * them from the attributes. Since applying and synchronizing are empty for the two classes written
 * out here, their values change just when something writes to the fields or calls a setter.
 */
#include "engine/attrs/qxDestinationAlphaAttr.h"

#include "engine/attrs/qxAttrFields.h"

namespace Qon::Attrs
{

using namespace Qon::Core;

QX_IMPLEMENT_MARKER_SWITCH(qxDestinationAlphaStateAttr, _enabled, true)

QX_IMPLEMENT_ATTRS_CLASS(qxDestinationAlphaAttr, qxVisualAttribute,
                         &qxDestinationAlphaAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxDestinationAlphaFunctionAttr, qxVisualAttribute,
                         &qxDestinationAlphaFunctionAttr::dazRegisterInitialize, nullptr, nullptr)

void qxDestinationAlphaAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDestinationAlphaAttr, _enabled, qxBoolMetaField),
        QX_FIELD(qxDestinationAlphaAttr, _alpha, qxUnsignedCharMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    // 255 is the largest value the unsigned char can hold.
    declared.as<qxUnsignedCharMetaField>(1)->setDefault(255);
    declared.complete();
}

void qxDestinationAlphaAttr::apply(Gfx::qxVisualContext*) {}
// With nothing read from the context, _enabled and _alpha keep the values they had.
void qxDestinationAlphaAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

void qxDestinationAlphaFunctionAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDestinationAlphaFunctionAttr, _refValue, qxFloatMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxFloatMetaField>(0)->setDefault(1.0f);
    declared.complete();
}

void qxDestinationAlphaFunctionAttr::setRefValue(float ref)
{
    // Stored as given, without clamping; the declared default is 1.0.
    _refValue = ref;
}

void qxDestinationAlphaFunctionAttr::apply(Gfx::qxVisualContext*) {}
void qxDestinationAlphaFunctionAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

} // namespace Qon::Attrs
