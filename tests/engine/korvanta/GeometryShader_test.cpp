/*
 * Draws a red quad through a GeometryShader and reads back pixels to see how the geometry state
 * and the pushed attributes change the result. SetUp builds one shader and one state; a test
 * alters them, and each call of centre() puts them in a new scene and draws one frame. The pushed
 * attributes stay with the shader between frames until a draw uses them up, so the order of draws
 * within a test matters.
 */
#include "engine/korvanta/GeometryShader.h"

#include "engine/attrs/qxAttrList.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "tests/engine/korvanta/korvantaTest_helpers.h"

namespace Qon::korvanta
{

using Math::qxVec4f;

namespace
{
class GeometryShaderTest : public KorvantaRenderTest
{
protected:
    void SetUp() override
    {
        KorvantaRenderTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before anything is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        shader = make<GeometryShader>();
        auto quad = makeTriangles({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
        for (int i = 0; i < quad->getGeometryAttrCount(); ++i)
            shader->addGeometryAttr(quad->getGeometryAttr(i));
        state = make<GeometryStateAttr>();
    }
    void TearDown() override
    {
        // Released here because the fixture's members would otherwise outlive the base TearDown.
        shader = nullptr;
        state = nullptr;
        KorvantaRenderTest::TearDown();
    }
    // A red quad filling the middle of the view, under the geometry state.
    qxVec4f centre(bool withState = true)
    {
        // Without the state the scene has no geometry state attribute at all, which is a different
        // case from one set to normal.
        auto root = withState ? scene({colorAttr(1, 0, 0), state}) : scene({colorAttr(1, 0, 0)});
        root->appendChild(shader);
        return pixel(frame(root), kSize / 2, kSize / 2);
    }
    qxSmartPointer<GeometryShader> shader;
    qxSmartPointer<GeometryStateAttr> state;
};

void expectColor(const qxVec4f& seen, const qxVec4f& expected)
{
    // Two steps of an 8-bit channel are allowed, since 0.5 falls between 127 and 128. Alpha is not
    // compared.
    EXPECT_NEAR(seen.x, expected.x, 2.0f / 255);
    EXPECT_NEAR(seen.y, expected.y, 2.0f / 255);
    EXPECT_NEAR(seen.z, expected.z, 2.0f / 255);
}
} // namespace

TEST_F(GeometryShaderTest, NormalStateDrawsAsAnyGeometry)
{
    EXPECT_EQ(state->_state, GEOMETRY_STATE_NORMAL);
    EXPECT_EQ(state->_fadeWeight, 0.0f);
    expectColor(centre(false), qxVec4f(1, 0, 0, 1));
    expectColor(centre(), qxVec4f(1, 0, 0, 1));
}

TEST_F(GeometryShaderTest, HiddenStateDrawsNothingAndKeepsThePushedAttributes)
{
    state->_state = GEOMETRY_STATE_HIDDEN;
    shader->_pushedAttrs->append(colorAttr(0, 0, 1));
    EXPECT_EQ(litPixels(frame(
                  [&]
                  {
                      auto root = scene({colorAttr(1, 0, 0), state});
                      root->appendChild(shader);
                      return root;
                  }())),
              0);
    // A hidden draw does not use up the list, unlike the visible draws in the tests below.
    EXPECT_EQ(shader->_pushedAttrs->getCount(), 1);
}

TEST_F(GeometryShaderTest, FadedStateDrawsBetweenTheFadeColourAndTheCurrentOne)
{
    state->_state = GEOMETRY_STATE_FADED;
    state->_fadeColor = qxVec4f(0, 1, 0, 1);
    // The weight is the share of the current colour: 0 gives the green fade colour, 1 the scene's
    // red, and 0.5 half of each.
    state->_fadeWeight = 0;
    expectColor(centre(), qxVec4f(0, 1, 0, 1));
    state->_fadeWeight = 1;
    expectColor(centre(), qxVec4f(1, 0, 0, 1));
    state->_fadeWeight = 0.5f;
    expectColor(centre(), qxVec4f(0.5f, 0.5f, 0, 1));
    // The fade colour went into the pushed attributes for the draw only.
    EXPECT_EQ(shader->_pushedAttrs->getCount(), 0);
}

TEST_F(GeometryShaderTest, PushedAttributesApplyToOneDraw)
{
    // The frame's display list holds no references: the attribute lives until the frame is drawn.
    auto blue = colorAttr(0, 0, 1);
    shader->_pushedAttrs->append(blue);
    expectColor(centre(), qxVec4f(0, 0, 1, 1));
    // The first draw emptied the list, so the second shows the scene's red again.
    EXPECT_EQ(shader->_pushedAttrs->getCount(), 0);
    expectColor(centre(), qxVec4f(1, 0, 0, 1));
}

TEST_F(GeometryShaderTest, FadeWithoutACurrentColourAddsNothing)
{
    auto list = make<Attrs::qxAttrList>();
    // After the reset no scene is entered, so the traversal has no colour to blend with.
    traversal->reset();
    shader->getFadeAttrs(0.5f, qxVec4f(0, 1, 0, 1), traversal, list);
    EXPECT_EQ(list->getCount(), 0);
}

} // namespace Qon::korvanta
