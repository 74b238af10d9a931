/*
 * Checks the cache that makes an attribute on first request, hands it to the caller's fill
 * function once, and returns the same object from then on. Slots and the material map are open to
 * the owner, who empties them to force a new object. The tests record fills to tell a cached
 * answer from a fresh one, and capture printed output to see which bad values are reported.
 */
#include "render/attributecache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "tests/render/pipeline_helpers.h"
#include "tests/support/model_helpers.h"

namespace korvanta::graphics
{

using Qon::korvanta::GeometryStateAttr;
using Qon::korvanta::MaterialAttr;

using AttributeCacheTest = PipelineTest;

// The owner fills an attribute once, when it is made; a slot the owner empties is made and filled
// again on the next request.
TEST_F(AttributeCacheTest, TheOwnerFillsEachAttributeWhenItIsMade)
{
    AttributeCache cache;
    std::vector<int> filled;
    // Records the key of each call, so filled shows how often and for what an attribute was made.
    // ASSERT_NE is allowed here because the lambda returns void.
    auto fill = [&filled](int key, GeometryStateAttr* attr)
    {
        ASSERT_NE(attr, nullptr);
        filled.push_back(key);
    };
    GeometryStateAttr* inactive = cache.GetComponentState(kComponentStateInactive, fill);
    EXPECT_EQ(cache.GetComponentState(kComponentStateInactive, fill), inactive);
    EXPECT_EQ(cache.ComponentStateSlot(kComponentStateInactive).get(), inactive);
    EXPECT_EQ(filled, std::vector<int>{kComponentStateInactive});
    // The slot is a reference to the cache's own pointer, so clearing it drops the cached object.
    // The next request is checked only for non-null, because a new object may land at the old
    // address; the second entry in filled is what proves the remake.
    cache.ComponentStateSlot(kComponentStateInactive) = nullptr;
    EXPECT_NE(cache.GetComponentState(kComponentStateInactive, fill), nullptr);
    EXPECT_EQ(filled, (std::vector<int>{kComponentStateInactive, kComponentStateInactive}));

    int sides = 0;
    auto countSides = [&sides](int, MaterialAttr*) { ++sides; };
    EXPECT_NE(cache.GetDefaultMaterial(0, countSides), cache.GetDefaultMaterial(1, countSides));
    EXPECT_EQ(sides, 2);

    CMaterial* red = NewMaterial(tavrel::utils::CColor(255, 0, 0, 255));
    // FindMaterial only looks and makes nothing, so it answers null until GetMaterial has built
    // the entry, and again once the entry is erased.
    EXPECT_EQ(cache.FindMaterial(red), nullptr);
    CMaterial* seen = nullptr;
    MaterialAttr* attr =
        cache.GetMaterial(red, [&seen](CMaterial* material, MaterialAttr*) { seen = material; });
    EXPECT_EQ(seen, red);
    EXPECT_EQ(cache.FindMaterial(red), attr);
    cache.Materials().erase(red);
    EXPECT_EQ(cache.FindMaterial(red), nullptr);
}

// Fixed values are keyed by what the engine draws with: the cull mode is the engine's own.
TEST_F(AttributeCacheTest, FixedValuesAreKeyedByTheEnginesValues)
{
    AttributeCache cache;
    EXPECT_EQ(cache.GetState(kStateBlend, true), cache.GetState(kStateBlend, true));
    EXPECT_NE(cache.GetState(kStateBlend, true), cache.GetState(kStateBlend, false));
    for (int mode : {Qon::Gfx::QX_GFX_CULL_FACE_MODE_BACK, Qon::Gfx::QX_GFX_CULL_FACE_MODE_FRONT})
    {
        SCOPED_TRACE(mode);
        ASSERT_NE(cache.GetCullFace(mode), nullptr);
        EXPECT_EQ(cache.GetCullFace(mode)->_mode, mode);
        EXPECT_TRUE(cache.GetCullFace(mode)->_enabled);
    }
}

// A value out of range answers null and, where both owners report it alike, is reported here.
TEST_F(AttributeCacheTest, ValuesOutOfRangeAnswerNull)
{
    AttributeCache cache;
    int fills = 0;
    struct Case
    {
        const char* expression;
        std::function<const void*()> call;
    };
    const Case cases[] = {
        {"(state >= 0) && (state < kComponentStateLast)", [&]
         { return cache.GetComponentState(kComponentStateLast, [&](int, GeometryStateAttr*) { ++fills; }); }},
        {"(side == 0) || (side == 1)",
         [&] { return cache.GetDefaultMaterial(2, [&](int, MaterialAttr*) { ++fills; }); }},
        {"(stipple >= 0) && (stipple < kPolygonStippleLast)", [&] { return cache.GetPolygonStipple(-1); }},
        {"(stipple >= 0) && (stipple < kPolygonStippleLast)",
         [&] { return cache.GetPolygonStipple(kPolygonStippleLast); }},
        {"false", [&] { return cache.GetCullFace(2); }},
        // The owners report these in their own words.
        {nullptr, [&] { return cache.GetState(kStateLast, true); }},
        {nullptr, [&] { return cache.GetFrontFaceWinding(-1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression ? c.expression : "silent");
        // Starts as a non-null value, so a null afterwards must have come from the call.
        const void* result = reinterpret_cast<const void*>(1);
        const std::string printed = CapturedOutput([&] { result = c.call(); });
        EXPECT_EQ(result, nullptr);
        if (c.expression)
            EXPECT_NE(printed.find(std::string("failed assertion `") + c.expression + "'"), std::string::npos)
                << printed;
        else
            EXPECT_EQ(printed, "");
    }
    // A rejected key must not reach the fill function, which could otherwise index its own tables
    // with it.
    EXPECT_EQ(fills, 0);
}

} // namespace korvanta::graphics
