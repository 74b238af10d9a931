// Attributes through a scene file: persisted fields come back, transient ones take their defaults,
// and derived members are rebuilt after reading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/core/qxQXBFile.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Math::qxVec3f;
using Math::qxVec4f;

// Each test works on a file of its own under the temporary directory. The process id in the name
// keeps test processes that run side by side from overwriting each other's file.
class qxAttrSceneFileTest : public qxAttrsEngineTest
{
protected:
    void SetUp() override
    {
        qxAttrsEngineTest::SetUp();
        // The file class is registered by hand once the base SetUp has started the engine, before
        // a test creates a qxQXBFile from the pool.
        Core::qxQXBFile::dazRegister();
        file = ::testing::TempDir() + "kv_attrs_" + std::to_string(getpid()) + ".qxb";
    }
    void TearDown() override
    {
        // Removing a file that was never written just returns an error, which is ignored, so a
        // test that stops early still tears down.
        std::remove(file.c_str());
        qxAttrsEngineTest::TearDown();
    }

    std::string file;
};

TEST_F(qxAttrSceneFileTest, PersistedFieldsReturnTransientOnesAreRebuilt)
{
    {
        // The inner block ends the writing side's smart pointers before the reading side begins,
        // so the checks below work on what the reader hands back.
        qxSmartPointer<qxClearAttr> clear;
        clear.adopt(qxClearAttr::_instantiateFromPool(nullptr));
        clear->setColor(qxVec4f(1, 0, 0, 1));
        clear->_clearMode = Gfx::QX_GFX_CLEAR_COLOR;
        clear->_colorPacked = 0x01020304u; // stale on purpose: the reader must rebuild it
        qxSmartPointer<qxColorAttr> color;
        color.adopt(qxColorAttr::_instantiateFromPool(nullptr));
        color->_color = qxVec4f(0, 1, 0, 1);
        qxSmartPointer<qxLightAttr> light;
        light.adopt(qxLightAttr::_instantiateFromPool(nullptr));
        light->setPosition(qxVec3f(1, 2, 3));
        // These three values are the opposite of what is expected after reading (-1, true, true),
        // so a transient field that did reach the file would show up.
        light->_lightId = 4;
        light->_changed = false;
        light->_cacheable = false;
        qxSmartPointer<qxLightStateAttr> state;
        state.adopt(qxLightStateAttr::_instantiateFromPool(nullptr));
        // The light gets no entry of its own in the file. It can come back only through the
        // state's reference to it.
        state->setLight(light);
        state->setState(false);
        qxSmartPointer<qxPolygonStippleAttr> stipple;
        stipple.adopt(qxPolygonStippleAttr::_instantiateFromPool(nullptr));
        unsigned char pattern[128];
        for (int i = 0; i < 128; ++i)
            pattern[i] = 0xA5;
        stipple->setPattern(pattern);
        qxSmartPointer<qxStencilFunctionAttr> stencil;
        stencil.adopt(qxStencilFunctionAttr::_instantiateFromPool(nullptr));
        stencil->setRefVal(9);
        stencil->_applyMode = 3;

        qxSmartPointer<Core::qxQXBFile> out;
        out.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
        out->addObject(clear, "clear", 0);
        out->addObject(color, "color", 0);
        out->addObject(state, "state", 0);
        out->addObject(stipple, "stipple", 0);
        out->addObject(stencil, "stencil", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }

    qxSmartPointer<Core::qxQXBFile> in;
    in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
    ASSERT_GT(in->readFile(file.c_str()), 0);

    auto* clear = qxClearAttr::dynamicCast(in->findObjectRefByEntryName("clear"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->_color, qxVec4f(1, 0, 0, 1));
    EXPECT_EQ(clear->_clearMode, (unsigned)Gfx::QX_GFX_CLEAR_COLOR);
    // Red 1 and alpha 1 give 0xFF in the lowest and the highest byte, with green and blue 0
    // between them: 0xFF0000FF. The stale 0x01020304 must be gone.
    EXPECT_EQ(clear->_colorPacked, 0xFF0000FFu);

    auto* color = qxColorAttr::dynamicCast(in->findObjectRefByEntryName("color"));
    ASSERT_NE(color, nullptr);
    // The writing side never set this packed value, so it has to come from _color.
    EXPECT_EQ(color->_colorPacked, qxVec4f(0, 1, 0, 1).packColor(1));

    auto* state = qxLightStateAttr::dynamicCast(in->findObjectRefByEntryName("state"));
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->_enabled);
    ASSERT_NE(state->_light, nullptr);
    EXPECT_EQ(state->_light->_position, qxVec3f(1, 2, 3));
    EXPECT_EQ(state->_light->_lightId, -1);
    EXPECT_TRUE(state->_light->_changed);
    EXPECT_TRUE(state->_light->_cacheable);
    EXPECT_EQ(state->_light->_vc, nullptr);

    auto* stipple = qxPolygonStippleAttr::dynamicCast(in->findObjectRefByEntryName("stipple"));
    ASSERT_NE(stipple, nullptr);
    EXPECT_NE(stipple->_stipplePattern[0], 0xA5) << "the pattern never reaches a file";

    auto* stencil = qxStencilFunctionAttr::dynamicCast(in->findObjectRefByEntryName("stencil"));
    ASSERT_NE(stencil, nullptr);
    EXPECT_EQ(stencil->getRefVal(), 9u);
    EXPECT_EQ(stencil->_applyMode, 3);
    // Nothing above sets _func, so 7 is the value a new attribute starts with.
    EXPECT_EQ(stencil->_func, 7);
}

} // namespace Qon::Attrs
