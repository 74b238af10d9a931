#include "engine/attrs/qxAttrList.h"

namespace Qon::Attrs
{

QX_IMPLEMENT_ATTR_LIST(qxAttrList, ::Qon::Core::qxObjectList, qxAttr)
QX_IMPLEMENT_ATTR_LIST(qxNonRefCountedAttrList, ::Qon::Core::qxNonRefCountedObjectList, qxAttr)
QX_IMPLEMENT_ATTR_LIST(qxAttrListList, ::Qon::Core::qxObjectList, qxAttrList)

} // namespace Qon::Attrs
