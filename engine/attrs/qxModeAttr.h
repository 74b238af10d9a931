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

#define QX_DECLARE_MODE_ATTR(Name, member, SETTER)                                                           \
    class Name : public ::Qon::Attrs::qxVisualAttribute                                                      \
    {                                                                                                        \
        QX_DECLARE_ATTRS_CLASS(Name)                                                                         \
    public:                                                                                                  \
        Name() {}                                                                                            \
        QX_VISUAL_ATTRIBUTE_OPERATIONS                                                                       \
        SETTER                                                                                               \
        static void dazRegisterInitialize();                                                                 \
        static inline ::Qon::Core::qxMetaField* k##member = nullptr;                                         \
        int member;                                                                                          \
    };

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
    void Name::apply(::Qon::Gfx::qxVisualContext* context)                                                   \
    {                                                                                                        \
        if (::Qon::Gfx::qxOglVisualContext* gl = oglContext(context))                                        \
            gl->::Qon::Gfx::qxOglVisualContext::SETTER((::Qon::Gfx::Enum)member);                            \
    }                                                                                                        \
    void Name::synchronizeDefault(::Qon::Gfx::qxVisualContext* context)                                      \
    {                                                                                                        \
        if (context)                                                                                         \
            member = context->QUERY();                                                                       \
    }
