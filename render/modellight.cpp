/*
 * Keeps one directional light in step with the model's shadow settings. Update reads the settings
 * into the public fields, and Apply sends those fields to a visual context, making the light there
 * if it has none yet. A changed setting shows only when Update has run before the next Apply.
 */
#include "render/modellight.h"

#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxMatrix44.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"

namespace korvanta::graphics
{

using Qon::Math::qxVec3f;
using Qon::Math::qxVec4f;

ModelLight::ModelLight(CKorvantaModel* model) : model_(model) {}

void ModelLight::Update()
{
    // Without a model or shadow settings the fixed light below is used.
    CShadowInfo* shadows = model_ ? model_->GetShadowInfo() : nullptr;
    use_sun_ = shadows && shadows->GetUseSunForAllShading();
    if (use_sun_)
    {
        tavrel::geometry::CUnitVector3d sun = shadows->GetSunDirection();
        // The sun vector is reversed: a sun at (0, 0, 1) gives a light direction of (0, 0, -1).
        direction_ = qxVec3f((float)-sun.X(), (float)-sun.Y(), (float)-sun.Z());
        // The settings count in hundredths, so a dark value of 45 becomes an ambient of 0.45.
        float dark = shadows->GetDark() * 0.01f;
        float light = shadows->GetLight() * 0.01f;
        ambient_ = qxVec4f(dark, dark, dark, 1.0f);
        diffuse_ = qxVec4f(light, light, light, 1.0f);
    }
    else
    {
        direction_ = qxVec3f(0.0f, 0.0f, -1.0f);
        ambient_ = qxVec4f(0.2f, 0.2f, 0.2f, 1.0f);
        diffuse_ = qxVec4f(0.8f, 0.8f, 0.8f, 1.0f);
    }
}

void ModelLight::Apply(Qon::Gfx::qxVisualContext* context)
{
    if (!context)
        return;
    // A light belongs to the context it was made in.
    if (context != context_)
    {
        context_ = context;
        light_ = -1;
    }
    if (light_ < 0)
    {
        light_ = context->createLight(Qon::Gfx::QX_GFX_LIGHT_TYPE_DIRECTIONAL);
        // light_ stays negative here, so the next Apply tries again.
        if (light_ < 0)
            return;
        context->setLightState(light_, true);
    }
    // Without the sun the direction is the viewer's, taken in eye space.
    if (!use_sun_)
    {
        context->pushMatrix(Qon::Gfx::QX_GFX_MATRIX_STACK_MODELVIEW);
        context->setMatrix(Qon::Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, Qon::Math::qxMatrix44f::identityMatrix);
    }
    context->setLightDirection(light_, direction_);
    context->setLightAmbient(light_, ambient_);
    context->setLightDiffuse(light_, diffuse_);
    if (!use_sun_)
        context->popMatrix(Qon::Gfx::QX_GFX_MATRIX_STACK_MODELVIEW);
    // Update never touches scene_ambient_, so it keeps its default grey unless someone sets the
    // field.
    context->setSceneAmbient(scene_ambient_);
}

} // namespace korvanta::graphics
