// The viewport and the scissor rectangle.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxModeAttr.h"

namespace Qon::Gfx
{
class qxScissorExt;
}

namespace Qon::Attrs
{

class qxViewportAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxViewportAttr)
public:
    qxViewportAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setRegion(int x, int y, int w, int h, float nearZ, float farZ);

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_x;
    static Core::qxMetaField* k_y;
    static Core::qxMetaField* k_w;
    static Core::qxMetaField* k_h;
    static Core::qxMetaField* k_scissorExt;
    static Core::qxMetaField* k_nearZ;
    static Core::qxMetaField* k_farZ;

    int _x;
    int _y;
    int _w;
    int _h;
    Gfx::qxScissorExt* _scissorExt; // carried only (counted)
    float _nearZ;
    float _farZ;
};

// The scissor rectangle; _enb is carried, the rectangle is sent whatever it holds.
class qxScissorAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxScissorAttr)
public:
    qxScissorAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setRegion(int x, int y, int w, int h);

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_enb;
    static Core::qxMetaField* k_x;
    static Core::qxMetaField* k_y;
    static Core::qxMetaField* k_w;
    static Core::qxMetaField* k_h;

    bool _enb;
    int _x;
    int _y;
    int _w;
    int _h;
};

QX_DECLARE_MODE_ATTR(qxScissorTypeAttr, _type, )

} // namespace Qon::Attrs
