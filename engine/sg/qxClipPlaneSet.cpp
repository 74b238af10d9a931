/*
 * Registers the clip-plane record, its list type and the group that holds such records, and
 * appends planes to the group's list. A plane given as unit and equation is wrapped in a new
 * record first, then takes the same path as a ready-made one.
 */
#include "engine/sg/qxClipPlaneSet.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

QX_IMPLEMENT_SG_CLASS(qxClipPlane, ::Qon::Core::qxObject, &qxClipPlane::dazRegisterInitialize, nullptr,
                      nullptr)

void qxClipPlane::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxClipPlane, _unitID, qxShortMetaField),
        QX_FIELD(qxClipPlane, _plane, Math::qxVec4fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxClipPlaneList, ::Qon::Core::qxObjectList, qxClipPlane)

static const qxVoidFunction clipPlaneSetThen[] = {&qxClipPlaneList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxClipPlaneSet, qxGroup, &qxClipPlaneSet::dazRegisterInitialize, nullptr,
                      clipPlaneSetThen)

void qxClipPlaneSet::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxClipPlaneSet, _clipPlaneList, qxObjectRefMetaField),
        QX_FIELD(qxClipPlaneSet, _clipPlaneAttrList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The numbers given to field() are positions in the table above, so reordering its rows would
    // restrict the wrong fields.
    Utils::qxRestrictReference(declared.field(0), qxClipPlaneList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(1), Attrs::qxAttrList::getClassTypeSafe(), true);
    declared.field(1)->_persistent = false;
    declared.complete();
}

void qxClipPlaneSet::addClipPlane(qxClipPlane* plane)
{
    // A null plane is dropped without notice, and so is a plane added while the set has no list.
    if (_clipPlaneList && plane)
        _clipPlaneList->append(plane);
}

void qxClipPlaneSet::addClipPlane(int unit, const Math::qxVec4f& plane)
{
    qxSmartPointer<qxClipPlane> record;
    record.adopt(qxClipPlane::_instantiateFromPool(nullptr));
    if (record.isNull())
        return;
    // Units must fit a short: with 16 bits, 65537 would be stored as 1.
    record->_unitID = (short)unit;
    record->_plane = plane;
    addClipPlane(record);
}

} // namespace Qon::Sg
