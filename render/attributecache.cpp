#include "render/attributecache.h"

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxShadeModelAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "foundation/cexception.h"

using Qon::qxSmartPointer;
using Qon::qxTypeWrapper;
using namespace Qon::Attrs;
using Qon::korvanta::GeometryStateAttr;
using Qon::korvanta::MaterialAttr;

namespace korvanta::graphics
{

namespace
{
template <class T> T* MakeInSlot(qxSmartPointer<T>& slot)
{
    slot = qxTypeWrapper<T>();
    return slot.get();
}

// A state kind switches either through setState or through its _enabled flag.
template <class T> qxSmartPointer<qxVisualAttribute> MakeSetStateAttr(bool enabled)
{
    qxSmartPointer<T> attr;
    MakeInSlot(attr)->setState(enabled);
    return qxSmartPointer<qxVisualAttribute>(attr.get());
}

template <class T> qxSmartPointer<qxVisualAttribute> MakeFlagStateAttr(bool enabled)
{
    qxSmartPointer<T> attr;
    MakeInSlot(attr)->_enabled = enabled;
    return qxSmartPointer<qxVisualAttribute>(attr.get());
}

bool IsPair(int index)
{
    return index == 0 || index == 1;
}
} // namespace

AttributeCache::AttributeCache() = default;

AttributeCache::~AttributeCache() = default;

qxSmartPointer<qxVisualAttribute> AttributeCache::CreateStateAttr(int state, bool enabled)
{
    // In the order of the states.
    using Maker = qxSmartPointer<qxVisualAttribute> (*)(bool);
    static const Maker kMakers[kStateLast] = {
        &MakeSetStateAttr<qxAlphaStateAttr>,          &MakeSetStateAttr<qxBlendStateAttr>,
        &MakeSetStateAttr<qxDepthWriteStateAttr>,     &MakeSetStateAttr<qxLightingStateAttr>,
        &MakeFlagStateAttr<qxLineStippleStateAttr>,   &MakeFlagStateAttr<qxNormalizeNormalsStateAttr>,
        &MakeFlagStateAttr<qxPolygonOffsetStateAttr>, &MakeFlagStateAttr<qxPolygonStippleStateAttr>,
        &MakeSetStateAttr<qxStencilStateAttr>,        &MakeSetStateAttr<qxTextureStateAttr>,
        &MakeSetStateAttr<qxTextureMatrixStateAttr>,
    };
    if (state < 0 || state >= kStateLast)
        return {};
    return kMakers[state](enabled);
}

// 32 rows of 4 equal bytes; the row's number modulo 8 picks the byte.
void AttributeCache::MakePolygonStipplePattern(int stipple, unsigned char pattern[128])
{
    for (int row = 0; row < 32; ++row)
    {
        unsigned char byte;
        if (stipple == kPolygonStippleGrid)
            byte = row % 8 == 0 ? 0xFF : 0x01;
        else
            byte = row % 8 == 0 ? 0x11 : (row % 8 == 4 ? 0x44 : 0x00);
        for (int i = 0; i < 4; ++i)
            pattern[row * 4 + i] = byte;
    }
}

qxVisualAttribute* AttributeCache::GetState(int state, bool enabled)
{
    if (state < 0 || state >= kStateLast)
        return nullptr;
    auto& slot = states_[state][enabled ? 1 : 0];
    if (slot.isNull())
        slot = CreateStateAttr(state, enabled);
    return slot.get();
}

qxPolygonStippleAttr* AttributeCache::GetPolygonStipple(int stipple)
{
    if (stipple < 0 || stipple >= kPolygonStippleLast)
    {
        KV_ASSERT((stipple >= 0) && (stipple < kPolygonStippleLast));
        return nullptr;
    }
    auto& slot = polygon_stipples_[stipple];
    if (slot.isNull())
    {
        unsigned char pattern[128];
        MakePolygonStipplePattern(stipple, pattern);
        MakeInSlot(slot)->setPattern(pattern);
    }
    return slot.get();
}

qxAlphaFunctionAttr* AttributeCache::GetAlphaFunction()
{
    if (alpha_function_.isNull())
    {
        MakeInSlot(alpha_function_)->setAlphaFunc(Qon::Gfx::QX_GFX_ALPHA_FUNCTION_GREATER);
        alpha_function_->setRefValue(0.0f);
    }
    return alpha_function_.get();
}

qxCullFaceAttr* AttributeCache::GetCullFace(int engine_mode)
{
    if (!IsPair(engine_mode))
    {
        KV_ASSERT(false);
        return nullptr;
    }
    auto& slot = cull_faces_[engine_mode];
    if (slot.isNull())
    {
        MakeInSlot(slot)->setState(true);
        slot->setMode(static_cast<Qon::Gfx::QX_GFX_CULL_FACE_MODE>(engine_mode));
    }
    return slot.get();
}

qxFrontFaceWindingOrderAttr* AttributeCache::GetFrontFaceWinding(int order)
{
    if (!IsPair(order))
        return nullptr;
    auto& slot = front_faces_[order];
    if (slot.isNull())
        MakeInSlot(slot)->setFrontFaceWindingOrder(static_cast<Qon::Gfx::QX_GFX_WINDING_ORDER>(order));
    return slot.get();
}

MaterialAttr* AttributeCache::FindMaterial(CMaterial* material) const
{
    auto found = materials_.find(material);
    return found == materials_.end() ? nullptr : found->second.get();
}

bool AttributeCache::IsComponentState(int state)
{
    KV_ASSERT((state >= 0) && (state < kComponentStateLast));
    return state >= 0 && state < kComponentStateLast;
}

bool AttributeCache::IsSide(int side)
{
    KV_ASSERT((side == 0) || (side == 1));
    return IsPair(side);
}

GeometryStateAttr* AttributeCache::MakeIn(qxSmartPointer<GeometryStateAttr>& slot)
{
    return MakeInSlot(slot);
}

MaterialAttr* AttributeCache::MakeIn(qxSmartPointer<MaterialAttr>& slot)
{
    return MakeInSlot(slot);
}

} // namespace korvanta::graphics
