// The render states shared by every environment-map shader, of either class.
#pragma once

#include "engine/sg/qxEffectSupport.h"

namespace Qon::Attrs
{
class qxAlphaStateAttr;
class qxBlendStateAttr;
class qxColorMaskAttr;
class qxLightingStateAttr;
class qxTextureMatrixStateAttr;
class qxTextureStateAttr;
} // namespace Qon::Attrs

namespace Qon::Sg
{

// Plain pointers to the states, next to the holder that dropHeld() is called on. The pointers
// start null and return to null in dropAll(), so code that uses one has to run between its being
// filled in and that call.
struct qxEnvironmentMapStates
{
    qxClassRenderStates holder;
    Attrs::qxTextureStateAttr* _texEnableStage0 = nullptr;
    Attrs::qxBlendStateAttr* _blendingEnable = nullptr;
    Attrs::qxBlendStateAttr* _blendingDisable = nullptr;
    Attrs::qxAlphaStateAttr* _alphaTestDisable = nullptr;
    // Those of the OpenGL class.
    Attrs::qxTextureMatrixStateAttr* _textureMatrixEnableStage0 = nullptr;
    Attrs::qxTextureMatrixStateAttr* _textureMatrixEnableStage1 = nullptr;
    Attrs::qxTextureStateAttr* _texDisableStage0 = nullptr;
    Attrs::qxTextureStateAttr* _texEnableStage1 = nullptr;
    Attrs::qxLightingStateAttr* _lightingDisable = nullptr;
    Attrs::qxColorMaskAttr* _alphaColorMask = nullptr;

    void dropAll()
    {
        // The holder lets go first, then each pointer is cleared by hand. A pointer added to this
        // struct needs its own line here, or it would keep its old address after the drop.
        holder.dropHeld();
        _texEnableStage0 = _texDisableStage0 = _texEnableStage1 = nullptr;
        _blendingEnable = _blendingDisable = nullptr;
        _alphaTestDisable = nullptr;
        _textureMatrixEnableStage0 = _textureMatrixEnableStage1 = nullptr;
        _lightingDisable = nullptr;
        _alphaColorMask = nullptr;
    }
};

// One instance serves both shader classes, so dropAll() on it clears the states for both at once.
extern qxEnvironmentMapStates g_envMapStates;

} // namespace Qon::Sg
