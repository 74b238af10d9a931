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

// A rectangle and a depth range kept in one attribute; apply hands all six values to the context
// in a single setViewport call.
class qxViewportAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxViewportAttr)
public:
    // Sets nothing itself; the defaults, 0, 0, 639, 447 and depth 0 to 1, are declared on the meta
    // fields in dazRegisterInitialize.
    qxViewportAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setRegion(int x, int y, int w, int h, float nearZ, float farZ);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_x = nullptr;
    static inline Core::qxMetaField* k_y = nullptr;
    static inline Core::qxMetaField* k_w = nullptr;
    static inline Core::qxMetaField* k_h = nullptr;
    static inline Core::qxMetaField* k_scissorExt = nullptr;
    static inline Core::qxMetaField* k_nearZ = nullptr;
    static inline Core::qxMetaField* k_farZ = nullptr;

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
    static inline Core::qxMetaField* k_enb = nullptr;
    static inline Core::qxMetaField* k_x = nullptr;
    static inline Core::qxMetaField* k_y = nullptr;
    static inline Core::qxMetaField* k_w = nullptr;
    static inline Core::qxMetaField* k_h = nullptr;

    // False by default; setRegion, apply and synchronizeDefault all leave it alone.
    bool _enb;
    int _x;
    int _y;
    int _w;
    int _h;
};

// The scissor type is an attribute of its own, tied in the .cpp to setScissorType and
// getScissorType; applying a qxScissorAttr sends no type.
QX_DECLARE_MODE_ATTR(qxScissorTypeAttr, _type, )

} // namespace Qon::Attrs
