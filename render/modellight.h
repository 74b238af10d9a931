// A light set up from the model's shadow settings: the sun when the model shades with it, else a
// fixed light over the viewer's shoulder.
#pragma once

#include "engine/math/qxVec.h"

class CKorvantaModel;

namespace Qon::Gfx
{
class qxVisualContext;
}

namespace korvanta::graphics
{

class ModelLight
{
public:
    explicit ModelLight(CKorvantaModel* model);
    ModelLight(const ModelLight&) = delete;
    ModelLight& operator=(const ModelLight&) = delete;

    // Takes direction and colours from the model's shadow settings.
    void Update();
    // Creates and enables the light on first use, then sets it; the ambient goes to the scene.
    void Apply(Qon::Gfx::qxVisualContext* context);

    bool use_sun_ = false;
    Qon::Math::qxVec3f direction_{0.0f, 0.0f, -1.0f};
    Qon::Math::qxVec4f ambient_{0.2f, 0.2f, 0.2f, 1.0f};
    Qon::Math::qxVec4f diffuse_{0.8f, 0.8f, 0.8f, 1.0f};
    Qon::Math::qxVec4f scene_ambient_{0.2f, 0.2f, 0.2f, 1.0f};
    int light_ = -1;

private:
    CKorvantaModel* model_;
    Qon::Gfx::qxVisualContext* context_ = nullptr;
};

} // namespace korvanta::graphics
