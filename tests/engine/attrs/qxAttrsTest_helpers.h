#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxOglVisualContext.h"

namespace Qon::Attrs
{

// A visual attribute with a unit (among 3) and one value, which synchronizeDefault reads from the
// context's stencil reference value and apply sends there.
class qxTestUnitAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxTestUnitAttr)
public:
    qxTestUnitAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    short getUnitID() const override { return _unitID; }
    void setUnitID(short unit) override { _unitID = unit; }
    int getUnitCount(Gfx::qxCapabilityManager*) override { return 3; }

    static void dazRegisterInitialize();
    static Core::qxMetaField* k_unitID;
    static Core::qxMetaField* k_value;

    short _unitID;
    int _value;
};

// Starts a fresh engine (malloc pool by default) for each test; no graphics context.
class qxAttrsEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// Also makes a realised OpenGL context drawing into a 32 x 24 pbuffer, recording every call into
// `calls`. Skips when no EGL display exists.
class qxAttrsGfxTest : public qxAttrsEngineTest
{
protected:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 24;

    void SetUp() override;
    void TearDown() override;

    // The surface read back as RGBA pixels packed red from the lowest byte up.
    std::vector<unsigned int> readPixels();
    // Calls recorded since the last clear whose text starts with `prefix` (all when empty).
    std::vector<std::string> recorded(const std::string& prefix = "") const;
    // The names of the calls recorded since the last clear ("setLightPosition", ...).
    std::vector<std::string> names() const;

    Gfx::qxOglVisualContext* context = nullptr;
    std::vector<std::string> calls;
};

} // namespace Qon::Attrs
