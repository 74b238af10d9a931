/*
 * Follows a light attribute through its life in a context: the first apply creates a light there
 * and sends its parameters, later ones send only what is needed, and reset or destruction deletes
 * it. The handle, the context reference and the changed flag decide what an apply sends, so the
 * tests set or read them directly and compare the call trace. The light state attribute builds on
 * this by applying its light before switching it on or off.
 */
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <string>
#include <vector>

#include "engine/attrs/qxLightAttr.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Math::qxVec3f;
using Math::qxVec4f;
using Strings = std::vector<std::string>;

class qxLightAttrTest : public qxAttrsGfxTest
{
protected:
    // The light goes first, because destroying an applied light still sends a call to its context
    // and so needs the base fixture in working order.
    void TearDown() override
    {
        light = nullptr;
        qxAttrsGfxTest::TearDown();
    }
    // Puts a new light in the fixture's pointer, which drops the one held before. The returned
    // pointer is borrowed and stays valid only until the next makeLight or reset of the member.
    qxLightAttr* makeLight(int type)
    {
        light.adopt(qxLightAttr::_instantiateFromPool(nullptr));
        light->_lightType = type;
        return light;
    }

    qxSmartPointer<qxLightAttr> light;
};

TEST_F(qxLightAttrTest, DefaultsAreThoseOfAPointLight)
{
    makeLight(1);
    qxSmartPointer<qxLightAttr> fresh;
    fresh.adopt(qxLightAttr::_instantiateFromPool(nullptr));
    EXPECT_EQ(fresh->_lightType, 1);
    EXPECT_EQ(fresh->_lightId, -1);
    EXPECT_EQ(fresh->_ambient, qxVec4f(0.6f, 0.6f, 0.6f, 1));
    EXPECT_EQ(fresh->_diffuse, qxVec4f(1, 1, 1, 1));
    EXPECT_EQ(fresh->_specular, qxVec4f(0, 0, 0, 1));
    EXPECT_EQ(fresh->_direction, qxVec3f(0, 0, 1));
    EXPECT_EQ(fresh->_cutoff, 180.0f);
    EXPECT_EQ(fresh->_attenuation, qxVec3f(1, 0, 0));
    EXPECT_EQ(fresh->_cachedDirection, qxVec3f(0, 0, -1));
    EXPECT_EQ(fresh->_vc, nullptr);
    EXPECT_TRUE(fresh->_changed);
    EXPECT_TRUE(fresh->_cacheable);
    // The handle, the context and the changed flag have meaning only while the program runs, so
    // they are not stored with the light; the position is.
    EXPECT_FALSE(qxLightAttr::k_lightId->isPersistent());
    EXPECT_FALSE(qxLightAttr::k_vc->isPersistent());
    EXPECT_FALSE(qxLightAttr::k_changed->isPersistent());
    EXPECT_TRUE(qxLightAttr::k_position->isPersistent());
}

TEST_F(qxLightAttrTest, FirstApplySendsEverythingTheSecondOnlyThePosition)
{
    makeLight(1);
    light->setPosition(qxVec3f(1, 2, 3));
    light->apply(context);
    EXPECT_EQ(names(), (Strings{"createLight", "setLightAmbient", "setLightDiffuse", "setLightSpecular",
                                "setLightAttenuation", "setLightPosition"}));
    EXPECT_EQ(calls.front(), "createLight(1)");
    EXPECT_GE(light->_lightId, 0);
    EXPECT_EQ(light->_vc, context);
    EXPECT_FALSE(light->_changed);

    calls.clear();
    light->apply(context);
    // The position goes out even when nothing changed. OpenGL transforms it by the model view
    // matrix in force at the time of the call, so a cached one would be wrong after the view
    // moves.
    EXPECT_EQ(calls, (Strings{"setLightPosition(" + std::to_string(light->_lightId) + ", (1, 2, 3))"}));

    // A setter marks the light changed, so everything goes again.
    light->setDiffuse(qxVec4f(0.5f, 0.5f, 0.5f, 1));
    calls.clear();
    light->apply(context);
    EXPECT_EQ(names(), (Strings{"setLightAmbient", "setLightDiffuse", "setLightSpecular",
                                "setLightAttenuation", "setLightPosition"}));

    // Not cacheable: every apply sends the parameters.
    light->_cacheable = false;
    // The flag was cleared by the apply before, so the five calls come from _cacheable alone. The
    // second round shows that they are sent again, and there is no createLight since the handle is
    // kept.
    for (int i = 0; i < 2; ++i)
    {
        calls.clear();
        light->apply(context);
        EXPECT_EQ(names().size(), 5u);
    }
}

// Each type sends only the parameters it uses: type 0 has a direction and no position, type 1 the
// reverse, and type 2 both, along with its cone. The lists are compared in order, so a change in
// the sequence of calls fails as well.
TEST_F(qxLightAttrTest, WhatEachTypeSends)
{
    struct Case
    {
        int type;
        Strings sent;
    } cases[] = {
        {0, {"createLight", "setLightAmbient", "setLightDiffuse", "setLightSpecular", "setLightDirection"}},
        {1,
         {"createLight", "setLightAmbient", "setLightDiffuse", "setLightSpecular", "setLightAttenuation",
          "setLightPosition"}},
        {2,
         {"createLight", "setLightAmbient", "setLightDiffuse", "setLightSpecular", "setLightCutoffAngle",
          "setLightFalloffRate", "setLightAttenuation", "setLightDirection", "setLightPosition"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        makeLight(c.type);
        calls.clear();
        light->apply(context);
        EXPECT_EQ(names(), c.sent);
        // Gives the light back to the context, so that the next type starts with none in use.
        light->reset();
    }
}

TEST_F(qxLightAttrTest, ResetDeletesTheLightAndTheNextApplyCreatesAnother)
{
    makeLight(1);
    // Cleared by hand, so the true seen after the reset must have been set by it.
    light->_changed = false;
    light->reset();
    EXPECT_TRUE(calls.empty()) << "a light never applied has nothing to delete";
    EXPECT_TRUE(light->_changed);
    EXPECT_EQ(light->_lightId, -1);

    light->apply(context);
    int id = light->_lightId;
    // An applied light holds one reference to its context. Reset has to hand it back, so the count
    // falls by one.
    unsigned int held = context->getRefCount();
    calls.clear();
    light->reset();
    EXPECT_EQ(calls, (Strings{"deleteLight(" + std::to_string(id) + ")"}));
    EXPECT_EQ(light->_lightId, -1);
    EXPECT_EQ(light->_vc, nullptr);
    EXPECT_EQ(context->getRefCount(), held - 1);
    calls.clear();
    light->apply(context);
    EXPECT_EQ(names().front(), "createLight");
}

TEST_F(qxLightAttrTest, DestroyingAnAppliedLightDeletesIt)
{
    makeLight(1);
    light->apply(context);
    int id = light->_lightId;
    calls.clear();
    light = nullptr;
    EXPECT_EQ(calls, (Strings{"deleteLight(" + std::to_string(id) + ")"}));
}

// A copy starts with handle -1. If it shared the handle, destroying the copy would delete the
// light the original still uses. The comparison passes in spite of the different handles.
TEST_F(qxLightAttrTest, CopiesDoNotShareTheHandle)
{
    makeLight(1);
    light->apply(context);
    qxSmartPointer<Core::qxObject> copy = light->createCopyRef(Core::qxObject::kCopyShallow);
    auto* other = static_cast<qxLightAttr*>(copy.get());
    EXPECT_EQ(other->_lightId, -1);
    EXPECT_TRUE(other->isAlikeShallow(light));
    copy = nullptr;
    EXPECT_GE(light->_lightId, 0);
}

TEST_F(qxLightAttrTest, SynchronisedDefaultIsAFreshLightAndTheChangeHookMarksIt)
{
    makeLight(1);
    // These values are the opposite of a fresh light's, so the checks below prove that
    // synchronising writes them. It sends no calls, not even a delete for the handle.
    light->_lightId = 3;
    light->_changed = false;
    light->_cacheable = false;
    light->synchronizeDefault(context);
    EXPECT_EQ(light->_lightId, -1);
    EXPECT_TRUE(light->_changed);
    EXPECT_TRUE(light->_cacheable);
    EXPECT_TRUE(calls.empty());
    light->_changed = false;
    qxLightAttr::lightChanged(light);
    EXPECT_TRUE(light->_changed);
}

TEST_F(qxLightAttrTest, LightReachesOpenGL)
{
    makeLight(1);
    light->setPosition(qxVec3f(1, 2, 3));
    light->setDiffuse(qxVec4f(0.25f, 0.5f, 0.75f, 1));
    light->apply(context);
    float v[4];
    // The handle is also the number of the OpenGL light, counted from GL_LIGHT0.
    glGetLightfv(GL_LIGHT0 + light->_lightId, GL_DIFFUSE, v);
    EXPECT_NEAR(v[0], 0.25f, 1e-4);
    EXPECT_NEAR(v[2], 0.75f, 1e-4);
    glGetLightfv(GL_LIGHT0 + light->_lightId, GL_POSITION, v);
    EXPECT_NEAR(v[1], 2.0f, 1e-4);
}

TEST_F(qxLightAttrTest, LightStateCreatesItsLightFirstAndSwitchesIt)
{
    qxSmartPointer<qxLightStateAttr> state;
    state.adopt(qxLightStateAttr::_instantiateFromPool(nullptr));
    EXPECT_TRUE(state->_enabled);
    state->apply(context);
    EXPECT_TRUE(calls.empty()) << "no light";

    makeLight(1);
    state->setLight(light);
    state->apply(context);
    ASSERT_FALSE(calls.empty());
    // Switching needs a handle, so the state applies its light first and a light never used before
    // is created on the way.
    EXPECT_EQ(names().front(), "createLight");
    EXPECT_EQ(calls.back(), "setLightState(" + std::to_string(light->_lightId) + ", true)");
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + light->_lightId));

    state->setState(false);
    calls.clear();
    state->apply(context);
    // Switching off sends a single call: the light is not applied again.
    EXPECT_EQ(calls, (Strings{"setLightState(" + std::to_string(light->_lightId) + ", false)"}));

    // Set to true first, so the false below comes from synchronising and not from the
    // setState(false) above.
    state->setState(true);
    state->synchronizeDefault(context);
    EXPECT_FALSE(state->_enabled);
    state->setLight(nullptr);
}

TEST_F(qxLightAttrTest, LightingStateAndListsOfLights)
{
    qxSmartPointer<qxLightList> lights;
    lights.adopt(qxLightList::_instantiateFromPool(nullptr));
    qxSmartPointer<qxLightStateAttrList> states;
    states.adopt(qxLightStateAttrList::_instantiateFromPool(nullptr));
    EXPECT_EQ(lights->getElementType(), qxLightAttr::getClassTypeSafe());
    EXPECT_EQ(states->getElementType(), qxLightStateAttr::getClassTypeSafe());
}

} // namespace Qon::Attrs
