/*
 * Carries a viewport with its depth range, and a scissor rectangle, to and from the visual
 * context. In both classes setRegion only stores values, apply sends them to the OpenGL context,
 * and synchronizeDefault goes the other way, overwriting the stored values with those of the
 * context. Each dazRegisterInitialize picks fields by their position in a local table, so the
 * table order and the indices must change together.
 */
#include "engine/attrs/qxViewportAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxGfxExtension.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;

// Null-terminated. qxScissorExt is listed because the _scissorExt field below is declared with its
// class type.
static const qxVoidFunction qxViewportAttr_dependents[] = {&Gfx::qxScissorExt::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_CLASS(qxViewportAttr, qxVisualAttribute, &qxViewportAttr::dazRegisterInitialize, nullptr,
                         qxViewportAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxScissorAttr, qxVisualAttribute, &qxScissorAttr::dazRegisterInitialize, nullptr,
                         nullptr)
QX_IMPLEMENT_MODE_ATTR(qxScissorTypeAttr, _type, QX_GFX_SCISSOR_TYPE, 0, setScissorType, getScissorType)

void qxViewportAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxViewportAttr, _x, qxIntMetaField),
        QX_FIELD(qxViewportAttr, _y, qxIntMetaField),
        QX_FIELD(qxViewportAttr, _w, qxIntMetaField),
        QX_FIELD(qxViewportAttr, _h, qxIntMetaField),
        QX_FIELD(qxViewportAttr, _scissorExt, qxObjectRefMetaField),
        QX_FIELD(qxViewportAttr, _nearZ, qxFloatMetaField),
        QX_FIELD(qxViewportAttr, _farZ, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    const int region[] = {0, 0, 639, 447};
    // Fields 0 to 3 are _x, _y, _w and _h in table order; k = 2, for example, gives _w the default
    // 639.
    for (int k = 0; k < 4; ++k)
        declared.as<qxIntMetaField>(k)->setDefault(region[k]);
    qxSetSharedReference(declared.field(4), Gfx::qxScissorExt::getClassTypeLazy(), false);
    qxSetTransient(declared.field(4));
    declared.as<qxFloatMetaField>(5)->setDefault(0.0f);
    declared.as<qxFloatMetaField>(6)->setDefault(1.0f);
    declared.complete();
}

void qxViewportAttr::setRegion(int x, int y, int w, int h, float nearZ, float farZ)
{
    _x = x;
    _y = y;
    _w = w;
    _h = h;
    _nearZ = nearZ;
    _farZ = farZ;
}

void qxViewportAttr::apply(Gfx::qxVisualContext* ctx)
{
    // The qualified name bypasses virtual dispatch, so an override of setViewport in a derived
    // context is not reached from here. Without an OpenGL context nothing is sent.
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setViewport(_x, _y, _w, _h, _nearZ, _farZ);
}

// A null context leaves the stored values as they are; _scissorExt is not touched in either case.
void qxViewportAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        ctx->getViewport(&_x, &_y, &_w, &_h, &_nearZ, &_farZ);
}

void qxScissorAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxScissorAttr, _enb, qxBoolMetaField), QX_FIELD(qxScissorAttr, _x, qxIntMetaField),
        QX_FIELD(qxScissorAttr, _y, qxIntMetaField),    QX_FIELD(qxScissorAttr, _w, qxIntMetaField),
        QX_FIELD(qxScissorAttr, _h, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    const int region[] = {0, 0, 640, 480};
    // The + 1 steps over _enb at index 0: k = 2 sets field 3, _w, to 640.
    for (int k = 0; k < 4; ++k)
        declared.as<qxIntMetaField>(k + 1)->setDefault(region[k]);
    declared.complete();
}

void qxScissorAttr::setRegion(int x, int y, int w, int h)
{
    _x = x;
    _y = y;
    _w = w;
    _h = h;
}

void qxScissorAttr::apply(Gfx::qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setScissorRegion(_x, _y, _w, _h);
}

void qxScissorAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        ctx->getScissorRegion(&_x, &_y, &_w, &_h);
}

} // namespace Qon::Attrs
