// Lists of attributes: with one reference per element (qxAttrList) and without (flush lists and
// recorded attributes). A typed list of another attribute class is declared beside that class:
//
//   QX_DECLARE_ATTR_LIST(qxThingAttrList, ::Qon::Core::qxTObjectList, qxThingAttr)     // header
//   QX_IMPLEMENT_ATTR_LIST(qxThingAttrList, ::Qon::Core::qxObjectList, qxThingAttr)    // source
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMathList.h"

// A registered typed list of attributes (or of any element class); Base is Core::qxTObjectList or
// Core::qxTNonRefCountedObjectList; registering the list registers its element class after it.
#define QX_DECLARE_ATTR_LIST(Name, Base, Element)                                                            \
    class Name : public Base<Element>                                                                        \
    {                                                                                                        \
        QX_DECLARE_ATTRS_CLASS(Name)                                                                         \
    public:                                                                                                  \
        Name() {}                                                                                            \
    };

#define QX_IMPLEMENT_ATTR_LIST(Name, Parent, Element)                                                        \
    static const ::Qon::Core::qxVoidFunction Name##_dependents[] = {&Element::dazRegister, nullptr};         \
    QX_IMPLEMENT_ATTRS_CLASS(Name, Parent, nullptr, nullptr, Name##_dependents)

namespace Qon::Attrs
{

QX_DECLARE_ATTR_LIST(qxAttrList, Core::qxTObjectList, qxAttr)
QX_DECLARE_ATTR_LIST(qxNonRefCountedAttrList, Core::qxTNonRefCountedObjectList, qxAttr)
QX_DECLARE_ATTR_LIST(qxAttrListList, Core::qxTObjectList, qxAttrList)

// A list of 3-float vectors whose data block is aligned for vertex data ("VertexData", 16 bytes).
class qxVec3fAlignedList : public Math::qxVec3fList
{
    QX_DECLARE_ATTRS_CLASS(qxVec3fAlignedList)
public:
    qxVec3fAlignedList() {}

    // Names the alignment of the class's data block, once, when the class registers.
    static void dazRegisterUser();
};

} // namespace Qon::Attrs
