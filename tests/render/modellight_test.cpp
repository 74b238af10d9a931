/*
 * Checks what light a model's shadow settings give and which calls carry it to the graphics
 * context. Update turns the settings into colours and a direction; Apply then sends these to the
 * context, making the light on its first use. The second test records the context's calls by name,
 * so it pins their order as well as their presence.
 */
#include "render/modellight.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gfx/qxVisualContext.h"
#include "model/options/shadowinfo.h"
#include "platform/gl/glcontext.h"
#include "render/renderengine.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using ModelLightTest = PipelineTest;

std::vector<std::string> Prefixes(const std::vector<std::string>& calls)
{
    // A call is cut at its first parenthesis so that arguments do not matter. Without one, find
    // gives npos and the whole text is kept.
    std::vector<std::string> names;
    for (const std::string& call : calls)
        names.push_back(call.substr(0, call.find('(')));
    return names;
}
} // namespace

TEST_F(ModelLightTest, SettingsComeFromTheSunOrAreFixed)
{
    CShadowInfo* shadows = m_pModel->GetShadowInfo();
    ModelLight light(m_pModel);
    shadows->SetUseSunForAllShading(false);
    light.Update();
    EXPECT_FALSE(light.use_sun_);
    EXPECT_EQ(light.direction_.z, -1.0f);
    EXPECT_FLOAT_EQ(light.ambient_.x, 0.2f);
    EXPECT_FLOAT_EQ(light.diffuse_.y, 0.8f);
    EXPECT_EQ(light.diffuse_.w, 1.0f);

    shadows->SetUseSunForAllShading(true);
    // Dark and Light are percentages: 30 becomes an ambient of 0.3 and 90 a diffuse of 0.9. The
    // scene ambient stays at 0.2.
    shadows->SetDark(30);
    shadows->SetLight(90);
    light.Update();
    tavrel::geometry::CUnitVector3d sun = shadows->GetSunDirection();
    EXPECT_TRUE(light.use_sun_);
    // The light's direction is opposite to the vector the settings give for the sun.
    EXPECT_FLOAT_EQ(light.direction_.x, (float)-sun.X());
    EXPECT_FLOAT_EQ(light.direction_.y, (float)-sun.Y());
    EXPECT_FLOAT_EQ(light.direction_.z, (float)-sun.Z());
    EXPECT_FLOAT_EQ(light.ambient_.z, 0.3f);
    EXPECT_FLOAT_EQ(light.diffuse_.x, 0.9f);
    EXPECT_EQ(light.ambient_.w, 1.0f);
    EXPECT_FLOAT_EQ(light.scene_ambient_.x, 0.2f);
}

TEST_F(ModelLightTest, ApplyMakesTheLightOnceAndTakesTheFixedDirectionInEyeSpace)
{
    std::string why;
    if (!platform::gl::displayAvailable(&why))
        GTEST_SKIP() << why;
    RenderSurface surface;
    RenderSurface::Description description;
    description.width = 8;
    description.height = 8;
    ASSERT_TRUE(surface.Create(description));
    surface.MakeCurrent();
    Qon::Gfx::qxVisualContext* context = surface.GetVisualContext();
    std::vector<std::string> calls;
    context->setCallTrace([](void* user, const char* call)
                          { static_cast<std::vector<std::string>*>(user)->push_back(call); },
                          &calls);
    m_pModel->GetShadowInfo()->SetUseSunForAllShading(false);
    ModelLight light(m_pModel);
    light.Update();
    light.Apply(context);
    EXPECT_GE(light.light_, 0);
    EXPECT_EQ(Prefixes(calls), (std::vector<std::string>{"createLight", "setLightState", "pushMatrix",
                                                         "setMatrix", "setLightDirection", "setLightAmbient",
                                                         "setLightDiffuse", "popMatrix", "setSceneAmbient"}));
    // The light exists by now, so creation and state calls are gone. The sun's direction is set
    // under the current matrix, without the push, set and pop that the fixed direction needs.
    calls.clear();
    m_pModel->GetShadowInfo()->SetUseSunForAllShading(true);
    light.Update();
    light.Apply(context);
    EXPECT_EQ(Prefixes(calls), (std::vector<std::string>{"setLightDirection", "setLightAmbient",
                                                         "setLightDiffuse", "setSceneAmbient"}));
    // The trace holds the address of calls, which is destroyed before the surface; it has to be
    // cut while the vector is alive.
    context->setCallTrace(nullptr, nullptr);
}

} // namespace korvanta::graphics
