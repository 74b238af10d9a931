#include "engine/attrs/qxAttrList.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"

namespace Qon::Attrs
{

QX_IMPLEMENT_ATTR_LIST(qxAttrList, ::Qon::Core::qxObjectList, qxAttr)
QX_IMPLEMENT_ATTR_LIST(qxNonRefCountedAttrList, ::Qon::Core::qxNonRefCountedObjectList, qxAttr)
QX_IMPLEMENT_ATTR_LIST(qxAttrListList, ::Qon::Core::qxObjectList, qxAttrList)
QX_IMPLEMENT_ATTRS_CLASS(qxVec3fAlignedList, ::Qon::Math::qxVec3fList, nullptr,
                         &qxVec3fAlignedList::dazRegisterUser, nullptr)

// The core's scene-file resources keep the table of alignment types; a name it does not know
// leaves the block's alignment as it is.
void qxVec3fAlignedList::dazRegisterUser()
{
    Core::qxMetaField* data = _Meta->getMetaField("_data");
    Core::qxMetaObject* memoryRef = Core::qxMemoryRefMetaField::getClassMeta();
    if (data && memoryRef && data->isOfType(memoryRef))
        static_cast<Core::qxMemoryRefMetaField*>(data)->setAlignmentType("VertexData");
}

} // namespace Qon::Attrs
