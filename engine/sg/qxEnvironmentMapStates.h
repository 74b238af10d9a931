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

struct qxEnvironmentMapStates
{
    qxClassRenderStates holder;
    Attrs::qxTextureStateAttr* texEnableStage0 = nullptr;
    Attrs::qxBlendStateAttr* blendingEnable = nullptr;
    Attrs::qxBlendStateAttr* blendingDisable = nullptr;
    Attrs::qxAlphaStateAttr* alphaTestDisable = nullptr;
    // Those of the OpenGL class.
    Attrs::qxTextureMatrixStateAttr* textureMatrixEnableStage0 = nullptr;
    Attrs::qxTextureMatrixStateAttr* textureMatrixEnableStage1 = nullptr;
    Attrs::qxTextureStateAttr* texDisableStage0 = nullptr;
    Attrs::qxTextureStateAttr* texEnableStage1 = nullptr;
    Attrs::qxLightingStateAttr* lightingDisable = nullptr;
    Attrs::qxColorMaskAttr* alphaColorMask = nullptr;

    void dropAll()
    {
        holder.dropHeld();
        texEnableStage0 = texDisableStage0 = texEnableStage1 = nullptr;
        blendingEnable = blendingDisable = nullptr;
        alphaTestDisable = nullptr;
        textureMatrixEnableStage0 = textureMatrixEnableStage1 = nullptr;
        lightingDisable = nullptr;
        alphaColorMask = nullptr;
    }
};

extern qxEnvironmentMapStates g_envMapStates;

} // namespace Qon::Sg
