// The shape shared by the attributes that carry one enumerated mode of the OpenGL context: one Enum
// field named by its meta enum, applied through one setter of the context and read back through the
// matching query. The field is kept as an int, as scene files store it.
//
//   QX_DECLARE_MODE_ATTR(qxThingModeAttr, _mode, QX_MODE_SETTER(setMode, QX_GFX_THING, _mode))  // header
//   QX_IMPLEMENT_MODE_ATTR(qxThingModeAttr, _mode, QX_GFX_THING, QX_GFX_THING_A, setThing, getThing)
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrFields.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxGfxEnums.h"

// The class's own setter of the mode (virtual), when the class has one.
#define QX_MODE_SETTER(setter, Enum, member)                                                                 \
    virtual void setter(::Qon::Gfx::Enum value)                                                              \
    {                                                                                                        \
        member = value;                                                                                      \
    }

#define QX_DECLARE_MODE_ATTR(Name, member, SETTER) QX_DECLARE_ONE_FIELD_ATTR(Name, int, member, SETTER)

// Needs engine/gfx/qxOglVisualContext.h where it is used.
#define QX_IMPLEMENT_MODE_ATTR(Name, member, Enum, DEFAULT, SETTER, QUERY)                                   \
    QX_IMPLEMENT_ATTRS_CLASS(Name, ::Qon::Attrs::qxVisualAttribute, &Name::dazRegisterInitialize, nullptr,   \
                             nullptr)                                                                        \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        static const ::Qon::Core::qxFieldDeclaration fields[] = {                                            \
            QX_FIELD(Name, member, ::Qon::Core::qxEnumMetaField)};                                           \
        ::Qon::Core::qxFieldDeclarations declared(_Meta, fields);                                            \
        ::Qon::Attrs::qxSetEnumField(declared.field(0), &::Qon::Gfx::get##Enum##MetaEnum, DEFAULT);          \
        declared.complete();                                                                                 \
    }                                                                                                        \
    QX_IMPLEMENT_ONE_FIELD_OPERATIONS(Name, member, (::Qon::Gfx::Enum)member, SETTER, QUERY)
