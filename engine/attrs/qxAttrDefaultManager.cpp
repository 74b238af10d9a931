#include "engine/attrs/qxAttrDefaultManager.h"

#include "engine/attrs/qxAttrPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/gfx/qxVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;

static const qxVoidFunction qxVisualContextAttrDefaultManager_dependents[] = {
    &Gfx::qxVisualContext::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_ABSTRACT_CLASS(qxAttrDefaultManager, ::Qon::Core::qxObject, nullptr, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxVisualContextAttrDefaultManager, qxAttrDefaultManager,
                         &qxVisualContextAttrDefaultManager::dazRegisterInitialize, nullptr,
                         qxVisualContextAttrDefaultManager_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxGenericAttrDefaultManager, qxAttrDefaultManager, nullptr, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxFileAttrDefaultManager, qxAttrDefaultManager, nullptr, nullptr, nullptr)

namespace
{

// A new instance of `meta` in the current pool when it is an attribute class; null otherwise.
qxSmartPointer<qxAttr> createAttribute(qxMetaObject* meta)
{
    qxSmartPointer<qxAttr> result;
    if (!meta)
        return result;
    qxObject* instance = meta->createInstance(static_cast<qxMemoryPool*>(nullptr));
    if (!instance)
        return result;
    if (qxAttr* attr = qxAttr::dynamicCast(instance))
        result.adopt(attr);
    else
        instance->release();
    return result;
}

} // namespace

qxSmartPointer<qxAttr> qxAttrDefaultManager::getSharedDefaultAttr(qxMetaObject* meta, int unit) const
{
    qxSmartPointer<qxAttr> created = createDefaultAttr(meta, unit);
    qxAttrPool* pool = qxAttrPool::getStaticAttrPool();
    return pool ? pool->getSharedAttr(created) : created;
}

void qxVisualContextAttrDefaultManager::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVisualContextAttrDefaultManager, _visualContext, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    auto* context = declared.as<qxObjectRefMetaField>(0);
    context->_metaObject = Gfx::qxVisualContext::getClassTypeLazy();
    context->_persistent = false;
    context->_shallowCopyMethod = qxMetaField::kCopyByReference;
    context->_deepCopyMethod = qxMetaField::kCopyByReference;
    declared.complete();
}

void qxVisualContextAttrDefaultManager::setVisualContext(Gfx::qxVisualContext* context)
{
    static_cast<qxObjectRefMetaField*>(k_visualContext)->set(this, context);
}

qxSmartPointer<qxAttr> qxVisualContextAttrDefaultManager::createDefaultAttr(qxMetaObject* meta,
                                                                            int unit) const
{
    if (!meta || !_visualContext)
        return qxSmartPointer<qxAttr>();
    qxSmartPointer<qxAttr> attr = createAttribute(meta);
    if (attr)
    {
        attr->setUnitID((short)unit);
        attr->synchronizeDefault(_visualContext);
    }
    return attr;
}

qxSmartPointer<qxAttr> qxGenericAttrDefaultManager::createDefaultAttr(qxMetaObject* meta, int) const
{
    return createAttribute(meta);
}

qxSmartPointer<qxAttr> qxFileAttrDefaultManager::createDefaultAttr(qxMetaObject*, int) const
{
    return qxSmartPointer<qxAttr>();
}

} // namespace Qon::Attrs
