/*
 * Holds a list of attributes on a group node and passes changes to it: reset goes to each
 * attribute, while a new list is set through the k_attributes field.
 */
#include "engine/sg/qxAttrSet.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

QX_IMPLEMENT_SG_CLASS(qxAttrSet, qxGroup, &qxAttrSet::dazRegisterInitialize, nullptr, nullptr)

void qxAttrSet::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAttrSet, _attributes, qxObjectRefMetaField),
        QX_FIELD(qxAttrSet, _trigger, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), Attrs::qxAttrList::getClassTypeSafe(), true);
    declared.complete();
}

void qxAttrSet::reset()
{
    // A node without a list has count 0, so getAttr is not reached with a null _attributes; null
    // entries are skipped.
    for (int i = 0; i < getAttrCount(); ++i)
        if (Attrs::qxAttr* attr = getAttr(i))
            attr->reset();
}

void qxAttrSet::setAttrs(Attrs::qxAttrList* list)
{
    Utils::qxSetReference(this, k_attributes, list);
}

void qxAttrSet::setTriggerState(bool on)
{
    _trigger = on;
}

// Without a list the attribute is dropped silently, so setAttrs must have supplied one first.
void qxAttrSet::appendAttr(Attrs::qxAttr* attr)
{
    if (_attributes)
        _attributes->append(attr);
}

QX_IMPLEMENT_SG_CLASS(qxOverrideAttrSet, qxAttrSet, nullptr, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxNonRefCountedAttrSetList, ::Qon::Core::qxNonRefCountedObjectList, qxAttrSet)

} // namespace Qon::Sg
