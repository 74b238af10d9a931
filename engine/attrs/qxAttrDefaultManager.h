// Producers of the default attribute of an attribute class and unit: read from a visual context's
// current state, made with the registered field defaults, or none at all (scene files). Alike
// defaults are shared through the process-wide attribute pool.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxSmartPointer.h"

namespace Qon::Core
{
class qxMetaObject;
}

namespace Qon::Attrs
{

class qxAttrDefaultManager : public Core::qxObject
{
    QX_DECLARE_ATTRS_CLASS(qxAttrDefaultManager)
public:
    qxAttrDefaultManager() {}

    // A new default from createDefaultAttr, exchanged for its shared equivalent in the static pool;
    // null when this manager has no default for the class and unit.
    virtual qxSmartPointer<qxAttr> getSharedDefaultAttr(Core::qxMetaObject* meta, int unit) const;
    virtual qxSmartPointer<qxAttr> createDefaultAttr(Core::qxMetaObject* meta, int unit) const = 0;
};

// Defaults synchronised with the current state of a visual context.
class qxVisualContextAttrDefaultManager : public qxAttrDefaultManager
{
    QX_DECLARE_ATTRS_CLASS(qxVisualContextAttrDefaultManager)
public:
    qxVisualContextAttrDefaultManager() {}

    qxSmartPointer<qxAttr> createDefaultAttr(Core::qxMetaObject* meta, int unit) const override;
    void setVisualContext(Gfx::qxVisualContext* context);
    Gfx::qxVisualContext* getVisualContext() const { return _visualContext; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_visualContext = nullptr;

    Gfx::qxVisualContext* _visualContext; // counted
};

// Defaults with the registered field defaults; the unit is not set.
class qxGenericAttrDefaultManager : public qxAttrDefaultManager
{
    QX_DECLARE_ATTRS_CLASS(qxGenericAttrDefaultManager)
public:
    qxGenericAttrDefaultManager() {}

    qxSmartPointer<qxAttr> createDefaultAttr(Core::qxMetaObject* meta, int unit) const override;
};

// No defaults.
class qxFileAttrDefaultManager : public qxAttrDefaultManager
{
    QX_DECLARE_ATTRS_CLASS(qxFileAttrDefaultManager)
public:
    qxFileAttrDefaultManager() {}

    qxSmartPointer<qxAttr> createDefaultAttr(Core::qxMetaObject* meta, int unit) const override;
};

} // namespace Qon::Attrs
