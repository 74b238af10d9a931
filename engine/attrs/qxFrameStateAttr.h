// Per-frame state that the traversals set: the frame time, the vertex components drawing may use,
// the vertex and pixel pipeline modes, and two markers for the scene graph (matrix optimisation and
// the number of passes) that change nothing in the context.
#pragma once

#include "engine/attrs/qxModeAttr.h"
#include "engine/attrs/qxSwitchAttr.h"

namespace Qon::Attrs
{

class qxTimeAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTimeAttr)
public:
    qxTimeAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_time = nullptr;

    long long _time; // nanoseconds
};

class qxGeometryMaskAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxGeometryMaskAttr)
public:
    qxGeometryMaskAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_mask = nullptr;

    unsigned int _mask; // bits of the vertex format word
};

QX_DECLARE_MODE_ATTR(qxVertexPipelineModeAttr, _mode, )

QX_DECLARE_MODE_ATTR(qxPixelPipelineModeAttr, _pipelineMode, )

QX_DECLARE_SWITCH_ATTR(qxMatrixOptStateAttr, _enabled, QX_SWITCH_SET_STATE(_enabled))

class qxMultiPassStateAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxMultiPassStateAttr)
public:
    qxMultiPassStateAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    virtual void setNumPasses(int passes);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_numPasses = nullptr;

    int _numPasses;
};

} // namespace Qon::Attrs
