// The attribute base classes. Every piece of render state the scene graph carries is an attribute:
// an engine object whose state lives in meta fields, applied to a visual context, read back from
// one as a default, and addressed per class and unit.
//
// A new visual attribute class:
//
//   class qxThingAttr : public qxVisualAttribute {           // qxThingAttr.h
//       QX_DECLARE_ATTRS_CLASS(qxThingAttr)
//   public:
//       qxThingAttr() {}
//       QX_VISUAL_ATTRIBUTE_OPERATIONS
//       static void dazRegisterInitialize();
//       static inline Core::qxMetaField* k_enabled = nullptr;
//       bool _enabled;
//   };
//
//   QX_IMPLEMENT_ATTRS_CLASS(qxThingAttr, qxVisualAttribute,   // qxThingAttr.cpp
//                            &qxThingAttr::dazRegisterInitialize, nullptr, nullptr)
//   void qxThingAttr::dazRegisterInitialize() { ...QX_FIELD(qxThingAttr, _enabled, qxBoolMetaField)... }
//   void qxThingAttr::apply(Gfx::qxVisualContext* ctx) {
//       if (Gfx::qxOglVisualContext* gl = oglContext(ctx)) gl->qxOglVisualContext::setThing(_enabled); }
//   void qxThingAttr::synchronizeDefault(Gfx::qxVisualContext* ctx) { if (ctx) _enabled = ctx->getThing(); }
#pragma once

#include "engine/attrs/qxAttrsLibrary.h"
#include "engine/core/qxObject.h"

namespace Qon::Core
{
class qxContext;
}

namespace Qon::Gfx
{
class qxVisualContext;
class qxOglVisualContext;
class qxCapabilityManager;
} // namespace Qon::Gfx

namespace Qon::Attrs
{

// The root of all attributes; abstract. Every operation does nothing here: a class without units
// reports unit 0 and one unit.
class qxAttr : public Core::qxObject
{
    QX_DECLARE_ATTRS_CLASS(qxAttr)
public:
    qxAttr() {}

    void postFileRead() override;

    virtual void apply(Core::qxContext* context);
    virtual void apply(Gfx::qxVisualContext* context);
    virtual short getUnitID() const;
    virtual void setUnitID(short unit);
    virtual void synchronizeDefault(Gfx::qxVisualContext* context);
    virtual void synchronizeDefault(Core::qxContext* context);
    // Gives back what apply created inside a context and forgets the handles.
    virtual void reset();
    virtual int getUnitCount(Gfx::qxCapabilityManager* capabilities);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_applyMode = nullptr;

    // Persisted and compared, never interpreted.
    short _applyMode;
};

// An attribute that sets state of a visual context; abstract. Concrete classes implement apply and
// synchronizeDefault for a visual context (QX_VISUAL_ATTRIBUTE_OPERATIONS declares both).
class qxVisualAttribute : public qxAttr
{
    QX_DECLARE_ATTRS_CLASS(qxVisualAttribute)
public:
    qxVisualAttribute() {}

    using qxAttr::apply;
    using qxAttr::synchronizeDefault;
    void apply(Gfx::qxVisualContext* context) override = 0;
    void synchronizeDefault(Gfx::qxVisualContext* context) override = 0;

protected:
    // The OpenGL context that fixed-function attributes send their state to; null when the context
    // is null or of another kind, and such an attribute then sends nothing.
    static Gfx::qxOglVisualContext* oglContext(Gfx::qxVisualContext* context);
};

} // namespace Qon::Attrs

// The two operations every concrete visual attribute implements, with the base forms kept visible.
#define QX_VISUAL_ATTRIBUTE_OPERATIONS                                                                       \
    using ::Qon::Attrs::qxAttr::apply;                                                                       \
    using ::Qon::Attrs::qxAttr::synchronizeDefault;                                                          \
    void apply(::Qon::Gfx::qxVisualContext* context) override;                                               \
    void synchronizeDefault(::Qon::Gfx::qxVisualContext* context) override;

// The class of an attribute that carries one value of the context in one field, for the families that
// differ only in the field's type (qxSwitchAttr.h, qxModeAttr.h). SETTER is the class's own setter, or
// nothing.
#define QX_DECLARE_ONE_FIELD_ATTR(Name, Type, member, SETTER)                                                \
    class Name : public ::Qon::Attrs::qxVisualAttribute                                                      \
    {                                                                                                        \
        QX_DECLARE_ATTRS_CLASS(Name)                                                                         \
    public:                                                                                                  \
        Name() {}                                                                                            \
        QX_VISUAL_ATTRIBUTE_OPERATIONS                                                                       \
        SETTER                                                                                               \
        static void dazRegisterInitialize();                                                                 \
        static inline ::Qon::Core::qxMetaField* k##member = nullptr;                                         \
        Type member;                                                                                         \
    };

// Applies VALUE (the field, as the context's SETTER takes it) and reads the field back through QUERY.
// Needs engine/gfx/qxOglVisualContext.h where it is used.
#define QX_IMPLEMENT_ONE_FIELD_OPERATIONS(Name, member, VALUE, SETTER, QUERY)                                \
    void Name::apply(::Qon::Gfx::qxVisualContext* context)                                                   \
    {                                                                                                        \
        if (::Qon::Gfx::qxOglVisualContext* gl = oglContext(context))                                        \
            gl->::Qon::Gfx::qxOglVisualContext::SETTER(VALUE);                                               \
    }                                                                                                        \
    void Name::synchronizeDefault(::Qon::Gfx::qxVisualContext* context)                                      \
    {                                                                                                        \
        if (context)                                                                                         \
            member = context->QUERY();                                                                       \
    }
