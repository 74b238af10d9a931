// The shape shared by the attributes that carry one on/off switch: one Bool field, applied through
// one setter of the OpenGL context and read back through the matching query, or (markers) carried
// for the scene graph without touching the context.
//
//   QX_DECLARE_SWITCH_ATTR(qxThingStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))     // header
//   QX_IMPLEMENT_SWITCH_ATTR(qxThingStateAttr, _enabled, false, setThingState, getThingState)
//   QX_IMPLEMENT_MARKER_SWITCH(qxOtherStateAttr, _state, false)                          // source
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"

// The class's own setter of the switch (virtual), when the class has one.
#define QX_SWITCH_SET_STATE(field)                                                                           \
    virtual void setState(bool enabled)                                                                      \
    {                                                                                                        \
        field = enabled;                                                                                     \
    }

#define QX_DECLARE_SWITCH_ATTR(Name, field, SETTER) QX_DECLARE_ONE_FIELD_ATTR(Name, bool, field, SETTER)

#define QX_IMPLEMENT_SWITCH_COMMON(Name, field, DEFAULT)                                                     \
    QX_IMPLEMENT_ATTRS_CLASS(Name, ::Qon::Attrs::qxVisualAttribute, &Name::dazRegisterInitialize, nullptr,   \
                             nullptr)                                                                        \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        static const ::Qon::Core::qxFieldDeclaration fields[] = {                                            \
            QX_FIELD(Name, field, ::Qon::Core::qxBoolMetaField)};                                            \
        ::Qon::Core::qxFieldDeclarations declared(_Meta, fields);                                            \
        declared.as<::Qon::Core::qxBoolMetaField>(0)->setDefault(DEFAULT);                                   \
        declared.complete();                                                                                 \
    }

// Needs engine/gfx/qxOglVisualContext.h where it is used.
#define QX_IMPLEMENT_SWITCH_ATTR(Name, field, DEFAULT, SETTER, QUERY)                                        \
    QX_IMPLEMENT_SWITCH_COMMON(Name, field, DEFAULT)                                                         \
    QX_IMPLEMENT_ONE_FIELD_OPERATIONS(Name, field, field, SETTER, QUERY)

#define QX_IMPLEMENT_MARKER_SWITCH(Name, field, DEFAULT)                                                     \
    QX_IMPLEMENT_SWITCH_COMMON(Name, field, DEFAULT)                                                         \
    void Name::apply(::Qon::Gfx::qxVisualContext*) {}                                                        \
    void Name::synchronizeDefault(::Qon::Gfx::qxVisualContext*) {}
