/*
 * Answers capability queries from one of two sources: a visual context, to which the query is
 * forwarded, or a fixed table for use without one. The context-backed manager holds a count on its
 * context from setVisualContext until another is set or userDestruct drops it. Both sources answer
 * 0 when they have nothing to report.
 */
#include "engine/gfx/qxCapabilityManager.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxRegister.h"
#include "engine/gfx/qxVisualContext.h"

namespace Qon::Gfx
{

QX_IMPLEMENT_GFX_ABSTRACT_CLASS(qxCapabilityManager, Core::qxObject, nullptr, nullptr, nullptr)
QX_IMPLEMENT_GFX_CLASS(qxVisualContextCapabilityManager, qxCapabilityManager,
                       &qxVisualContextCapabilityManager::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_GFX_CLASS(qxGenericCapabilityManager, qxCapabilityManager, nullptr, nullptr, nullptr)

void qxCapabilityManager::setShaderDriverRules(Core::qxObject*) {}

void qxVisualContextCapabilityManager::dazRegisterInitialize()
{
    using namespace Core;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVisualContextCapabilityManager, _visualContext, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The 0 is the position in `fields`; the field's class and persistence are set before
    // complete() is called.
    auto* context = declared.as<qxObjectRefMetaField>(0);
    context->_metaObject = qxVisualContext::getClassTypeLazy();
    context->_persistent = false;
    declared.complete();
}

void qxVisualContextCapabilityManager::userDestruct()
{
    // Gives the count back before the parent's destruction runs; queries answer 0 from here on.
    setVisualContext(nullptr);
    qxCapabilityManager::userDestruct();
}

void qxVisualContextCapabilityManager::setVisualContext(qxVisualContext* context)
{
    // The new context is counted before the old one is released: if both are the same object,
    // releasing first could destroy it.
    if (context)
        context->ref();
    if (_visualContext)
        _visualContext->release();
    _visualContext = context;
}

int qxVisualContextCapabilityManager::getIntegerCapability(int code) const
{
    return _visualContext ? _visualContext->getCapability(code) : 0;
}

int qxGenericCapabilityManager::getIntegerCapability(int code) const
{
    // These are fixed answers: one unit of each kind, four blend matrices, six clip planes.
    switch (code)
    {
    case QX_GFX_CAPABILITY_TEXTURE_UNITS:
    case QX_GFX_CAPABILITY_VERTEX_DATA_UNITS:
        return 1;
    case QX_GFX_CAPABILITY_VERTEX_BLEND_MATRICES:
        return 4;
    case QX_GFX_CAPABILITY_CLIP_PLANES:
        return 6;
    }
    return 0;
}

} // namespace Qon::Gfx
