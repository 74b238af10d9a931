/*
 * Exercises the factory that keeps the engine attributes built from the rendering options,
 * materials and layers. Equal requests share one object; a change notification moves the dependent
 * objects to a retired list, where they stay alive until ReleaseRetiredAttributes, and the next
 * request builds a replacement from the current options. The tests therefore change options_
 * first, notify second and ask again third. Line widths work differently, since a new scale
 * rewrites the cached objects in place. Bad indices and null arguments are checked through the
 * assertion text they print.
 */
#include "render/attributefactory.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/undo/undomanager.h"
#include "render/renderengine.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

using Qon::Math::qxVec4f;
using tavrel::utils::CColor;

namespace
{
qxVec4f FactoryVec(CColor c)
{
    return qxVec4f(c.GetRedF(), c.GetGreenF(), c.GetBlueF(), c.GetAlphaF());
}

// Gives a test a factory and a render context that read the same options_. Both are made after the
// base's SetUp and freed before its TearDown, so they live only while what the base provides is in
// place.
class AttributeFactoryTest : public PipelineTest
{
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        factory_ = std::make_unique<AttributeFactory>();
        factory_->SetRenderOptions(options_);
        context_ = std::make_unique<RenderContext>();
        context_->render_options_ = options_;
    }
    void TearDown() override
    {
        factory_.reset();
        context_.reset();
        PipelineTest::TearDown();
    }
    void Notify(int code)
    {
        RenderingOptionsChange change{code, options_};
        factory_->OnRenderingOptionsChange(&change);
    }
    void NotifyMaterial(int kind, CMaterial* material)
    {
        MaterialNotificationData data{kind, material, CString()};
        factory_->OnMaterialNotification(&data);
    }

    std::unique_ptr<AttributeFactory> factory_;
    std::unique_ptr<RenderContext> context_;
};

// Builds the text a failed check prints, so passing false gives failed assertion `false'. Callers
// search for it inside the captured output, since other text may surround it.
std::string Assertion(const char* expression)
{
    return std::string("failed assertion `") + expression + "'";
}
} // namespace

// Both stores answer equal requests with one object and unequal ones with two.
TEST_F(AttributeFactoryTest, BothStoresShareOneObjectPerValue)
{
    // first and same make the same request and must give one address; other must give a different
    // one. Returning const void* lets attributes of unrelated types share the table. The alpha
    // function takes no key, so its row uses a cull face as the other object.
    struct Case
    {
        const char* what;
        std::function<const void*()> first;
        std::function<const void*()> same;
        std::function<const void*()> other;
    };
    AttributeFactory& f = *factory_;
    RenderContext& rc = *context_;
    const Case cases[] = {
        {"factory colour", [&] { return f.GetColor(kColorForeground); },
         [&] { return f.GetColor(kColorForeground); }, [&] { return f.GetColor(kColorBackground); }},
        {"factory state", [&] { return f.GetState(kStateBlend, true); },
         [&] { return f.GetState(kStateBlend, true); }, [&] { return f.GetState(kStateBlend, false); }},
        {"factory stipple", [&] { return f.GetLineStipple(0); }, [&] { return f.GetLineStipple(0); },
         [&] { return f.GetLineStipple(1); }},
        {"factory offset", [&] { return f.GetPolygonOffset(0); }, [&] { return f.GetPolygonOffset(0); },
         [&] { return f.GetPolygonOffset(5); }},
        {"factory width", [&] { return f.GetLineWidth(2); }, [&] { return f.GetLineWidth(2); },
         [&] { return f.GetLineWidth(3); }},
        {"factory clip plane", [&] { return f.GetClipPlaneState(2, true); },
         [&] { return f.GetClipPlaneState(2, true); }, [&] { return f.GetClipPlaneState(3, true); }},
        {"factory alpha function", [&] { return f.GetAlphaFunction(); }, [&] { return f.GetAlphaFunction(); },
         [&] { return f.GetCullFace(0); }},
        {"context colour", [&] { return rc.GetColorAttr(CColor(1, 2, 3, 255)).get(); },
         [&] { return rc.GetColorAttr(CColor(1, 2, 3, 255)).get(); },
         [&] { return rc.GetColorAttr(CColor(1, 2, 3, 254)).get(); }},
        {"context state", [&] { return rc.GetStateAttr(kStateBlend, false).get(); },
         [&] { return rc.GetStateAttr(kStateBlend, false).get(); },
         [&] { return rc.GetStateAttr(kStateBlend, true).get(); }},
        {"context width", [&] { return rc.GetLineWidthAttr(2).get(); },
         [&] { return rc.GetLineWidthAttr(2).get(); }, [&] { return rc.GetLineWidthAttr(3).get(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const void* first = c.first();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, c.same());
        EXPECT_NE(first, c.other());
    }
    EXPECT_NE(f.GetColor(kColorForeground), rc.GetForegroundColorAttr()); // the two stores are independent
    EXPECT_EQ(f.GetLineStipple(kLineStippleDashed)->_pattern, 0x0F0F);
    EXPECT_EQ(f.GetLineStipple(kLineStippleDotted)->_pattern, 0x3333);
    EXPECT_TRUE(static_cast<Qon::Attrs::qxBlendStateAttr*>(f.GetState(kStateBlend, true))->_enabled);
    EXPECT_EQ(f.GetClipPlaneState(3, true)->_unitID, 3);
    EXPECT_TRUE(f.GetClipPlaneState(3, true)->_state);
    // The factory passes cull modes unchanged; the render context turns mode 0 into front culling.
    EXPECT_EQ(f.GetCullFace(0)->_mode, 0);
    EXPECT_EQ(rc.GetCullFaceAttr(0)->_mode, 1);
    EXPECT_EQ(f.GetFrontFaceWinding(1)->_frontFaceWindingOrder, 1);
    EXPECT_EQ(f.GetPolygonOffset(4)->_slopeFactor, -1.5f);
}

// Expects two things from each request in the table: a null result and the text of the check that
// refused it. Some indices are the first one past the end, such as line stipple 2, where 0 and 1
// are valid. The clip plane -1 becomes 65535 in 16 unsigned bits, so it is the upper bound that
// stops it.
TEST_F(AttributeFactoryTest, OutOfRangeIndicesReportAndTouchNothingOutsideTheirSlots)
{
    struct Case
    {
        const char* expression;
        std::function<const void*()> call;
    };
    const Case cases[] = {
        {"(color >= 0) && (color < kColorLast)", [&] { return factory_->GetColor(kColorLast); }},
        {"(color >= 0) && (color < kColorLast)", [&] { return factory_->GetColor(-1); }},
        {"(stipple >= 0) && (stipple < kLineStippleLast)", [&] { return factory_->GetLineStipple(2); }},
        {"(offset >= 0) && (offset < kPolygonOffsetLast)", [&] { return factory_->GetPolygonOffset(6); }},
        {"(stipple >= 0) && (stipple < kPolygonStippleLast)",
         [&] { return factory_->GetPolygonStipple(-1); }},
        {"(unit_id >= 0) && (unit_id < kClipPlanesMax)",
         [&] { return factory_->GetClipPlaneState(static_cast<uint16_t>(-1), true); }},
        {"(unit_id >= 0) && (unit_id < kClipPlanesMax)",
         [&] { return factory_->GetClipPlaneState(6, false); }},
        {"(state >= 0) && (state < kComponentStateLast)", [&] { return factory_->GetComponentState(3); }},
        {"layer != NULL", [&] { return factory_->GetLayerAttr(nullptr); }},
        {"false", [&] { return factory_->GetCullFace(2); }},
        {"false", [&] { return factory_->GetState(kStateLast, true); }},
        {"material != NULL", [&] { return factory_->GetMaterial(nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        const void* result = reinterpret_cast<const void*>(1);
        const std::string printed = CapturedOutput([&] { result = c.call(); });
        EXPECT_EQ(result, nullptr);
        EXPECT_NE(printed.find(Assertion(c.expression)), std::string::npos) << printed;
    }
    // This getter has no pointer to return, so a bad index gives 0xFFFF, the pattern with all 16
    // bits set, which leaves the line unbroken.
    std::string printed = CapturedOutput([&] { EXPECT_EQ(factory_->GetLineStipplePattern(5), 0xFFFF); });
    EXPECT_NE(printed.find(Assertion("false")), std::string::npos);
    printed = CapturedOutput([&] { factory_->SetComponentStateAttr(1, nullptr); });
    EXPECT_NE(printed.find(Assertion("state_attr != NULL")), std::string::npos);
    // The plus sign turns each lambda into a plain function pointer. Without it the three would
    // have three different types and the loop could not deduce one for the braced list.
    for (auto* call : {+[](AttributeFactory& f) { f.OnRenderingOptionsChange(nullptr); },
                       +[](AttributeFactory& f) { f.OnMaterialNotification(nullptr); },
                       +[](AttributeFactory& f) { f.OnLayerNotification(nullptr); }})
    {
        printed = CapturedOutput([&] { call(*factory_); });
        EXPECT_NE(printed.find(Assertion("notification != NULL")), std::string::npos);
    }
    // The null is reported but still takes effect, as the next GetColor shows by finding no
    // options. These two steps stay last because the factory has no options to build from
    // afterwards.
    printed = CapturedOutput([&] { factory_->SetRenderOptions(nullptr); });
    EXPECT_NE(printed.find(Assertion("render_options != NULL")), std::string::npos);
    printed = CapturedOutput([&] { factory_->GetColor(kColorBackground); });
    EXPECT_NE(printed.find(Assertion("(render_options() != NULL) && (color_attr != NULL)")),
              std::string::npos);
}

TEST_F(AttributeFactoryTest, LineWidthsClampAndFollowTheScale)
{
    std::string printed = CapturedOutput(
        [&]
        {
            // Requested widths are clamped to 1..22, so 0 shares the object of 1 and 30 that of
            // 22.
            EXPECT_EQ(factory_->GetLineWidth(0), factory_->GetLineWidth(1));
            EXPECT_EQ(factory_->GetLineWidth(30), factory_->GetLineWidth(22));
        });
    EXPECT_NE(printed.find(Assertion("(width >= kLineWidthMin) && (width <= kLineWidthMax)")),
              std::string::npos);

    // At scale 0.5 width 3 gives 1.5, while width 1 would give 0.5 and is raised to 1.0.
    factory_->SetLineWidthScale(0.5);
    auto* one = factory_->GetLineWidth(1);
    auto* three = factory_->GetLineWidth(3);
    auto* widest = factory_->GetLineWidth(22);
    EXPECT_EQ(one->_width, 1.0f); // never thinner than a pixel
    EXPECT_EQ(three->_width, 1.5f);
    // A new scale updates the objects already handed out, so their holders see the new width
    // without asking again: 3 x 2.0 = 6.0 and 22 x 2.0 = 44.0. The limit of 22 applies to the
    // requested width and not to the scaled one.
    factory_->SetLineWidthScale(2.0);
    EXPECT_EQ(factory_->GetLineWidth(3), three);
    EXPECT_EQ(three->_width, 6.0f);
    EXPECT_EQ(widest->_width, 44.0f);
    // A change as small as 0.0005 is ignored and the stored scale stays 2.0; applied, it would
    // have made width 3 come out as 6.0015.
    factory_->SetLineWidthScale(2.0005);
    EXPECT_EQ(factory_->GetLineWidthScale(), 2.0f);
    EXPECT_EQ(three->_width, 6.0f);

    auto* before = factory_->GetPolygonOffset(1);
    EXPECT_EQ(before->_constantFactor, 3.0f);
    // Unlike a line width, the cached polygon offset keeps its values when the scale changes;
    // offset 2 is first requested after the change.
    factory_->SetPolygonOffsetScale(2.0);
    EXPECT_EQ(before->_constantFactor, 3.0f);
    EXPECT_EQ(factory_->GetPolygonOffset(2)->_constantFactor, 4.0f);
    EXPECT_EQ(factory_->GetPolygonOffset(2)->_slopeFactor, 2.0f);
}

TEST_F(AttributeFactoryTest, ChangesRetireExactlyTheDependentAttributes)
{
    options_->SetForegroundColor(CColor(10, 20, 30, 255));
    auto* oldForeground = factory_->GetColor(kColorForeground);
    auto* highlight = factory_->GetColor(kColorHighlight);
    // This extra reference keeps the object alive after ReleaseRetiredAttributes, so its count can
    // still be read there. It falls from 2 to 1, and the release below gives up the last one.
    oldForeground->ref(); // a node holding it
    options_->SetForegroundColor(CColor(40, 50, 60, 255));
    Notify(13);
    EXPECT_EQ(factory_->GetRetiredCount(), 1u);
    EXPECT_EQ(oldForeground->getRefCount(), 2u); // the node and the retired list
    auto* newForeground = factory_->GetColor(kColorForeground);
    EXPECT_NE(newForeground, oldForeground);
    EXPECT_EQ(newForeground->_color, FactoryVec(CColor(40, 50, 60, 255)));
    EXPECT_EQ(oldForeground->_color, FactoryVec(CColor(10, 20, 30, 255)));
    EXPECT_EQ(factory_->GetColor(kColorHighlight), highlight);
    factory_->ReleaseRetiredAttributes();
    EXPECT_EQ(oldForeground->getRefCount(), 1u);
    oldForeground->release();

    // Invalidating an empty slot retires nothing.
    factory_->InvalidateColor(kColorLocked);
    EXPECT_EQ(factory_->GetRetiredCount(), 0u);

    CMaterial* red = NewMaterial(CColor(255, 0, 0, 255));
    auto* redAttr = factory_->GetMaterial(red);
    auto* back = factory_->GetDefaultMaterial(0);
    // The same code 12 is sent twice with different outcomes: with render mode 2 the material
    // attribute survives, with mode 1 it is dropped. The code alone therefore does not decide what
    // is retired; the options matter too.
    options_->SetRenderMode(2);
    Notify(12);
    EXPECT_EQ(factory_->FindMaterial(red), redAttr);
    options_->SetRenderMode(1);
    Notify(12);
    EXPECT_EQ(factory_->FindMaterial(red), nullptr);
    // Retired objects stay allocated until they are released, so a replacement cannot reuse the
    // old address and comparing pointers is enough.
    EXPECT_NE(factory_->GetDefaultMaterial(0), back);

    redAttr = factory_->GetMaterial(red);
    NotifyMaterial(3, red);
    EXPECT_EQ(factory_->FindMaterial(red), redAttr);
    NotifyMaterial(2, red);
    EXPECT_EQ(factory_->FindMaterial(red), nullptr);

    auto* states = factory_->GetComponentState(kComponentStateInactive);
    Notify(27);
    EXPECT_NE(factory_->GetComponentState(kComponentStateInactive), states);

    CLayer layer;
    layer.SetColor(CColor(1, 1, 1, 255));
    // Puts the layer's own material in the cache, so that removing the layer has something to
    // drop; the layer's attribute itself is kept.
    factory_->GetMaterial(layer.GetMaterial());
    auto* layerAttr = factory_->GetLayerAttr(&layer);
    EXPECT_EQ(layerAttr->_layer, &layer);
    CLayerChangeData data{kLayerRemoved, &layer};
    factory_->OnLayerNotification(&data);
    EXPECT_EQ(factory_->FindMaterial(layer.GetMaterial()), nullptr);
    EXPECT_EQ(factory_->GetLayerAttr(&layer), layerAttr);

    // Codes that name nothing the factory caches change nothing.
    const size_t retired = factory_->GetRetiredCount();
    for (int code : {0, 2, 16, 43, 44, 55})
        Notify(code);
    EXPECT_EQ(factory_->GetRetiredCount(), retired);
}

TEST_F(AttributeFactoryTest, MaterialAttributesFromTheFactory)
{
    options_->SetFaceFrontColor(CColor(250, 250, 250, 255));
    options_->SetFaceBackColor(CColor(90, 90, 160, 255));
    auto* front = factory_->GetDefaultMaterial(1);
    auto* back = factory_->GetDefaultMaterial(0);
    EXPECT_EQ(front->_color->_color, FactoryVec(CColor(250, 250, 250, 255)));
    EXPECT_EQ(back->_material->_diffuse, FactoryVec(CColor(90, 90, 160, 255)));
    // A null state is absent from the bundle, while one with _enabled false is present and
    // switches the feature off. The back material carries the second kind for texturing and
    // nothing for blending.
    EXPECT_FALSE(back->_texture_state->_enabled);
    EXPECT_EQ(back->_blend_state, nullptr);

    CMaterial* glass = NewMaterial(CColor(0, 255, 0, 255));
    glass->SetUseTransparency(true);
    glass->SetTransparency(0.4);
    options_->SetModelTransparency(true);
    options_->SetModelTransparencyAlpha(0.5);
    auto* xray = factory_->GetMaterial(glass);
    // Transparency 0.4 leaves an opacity of 0.6, the model's alpha of 0.5 halves it to 0.3, and
    // 0.3 x 255 = 76.5 is cut to 76.
    EXPECT_FLOAT_EQ(xray->_color->_color.w, 76 / 255.0f);
    EXPECT_EQ(xray->_texture_state, nullptr); // an untextured material leaves texturing alone
    EXPECT_TRUE(xray->_blend_state->_enabled);
    EXPECT_FALSE(xray->_depth_write_state->_enabled);
    EXPECT_FALSE(xray->_stencil_state->_enabled);
    EXPECT_EQ(xray->_alpha_state, nullptr);

    options_->SetModelTransparency(false);
    options_->SetMaterialTransparency(true);
    glass->SetTransparency(1.0);
    // The notification drops the cached xray, which was built under the earlier options; the next
    // request then builds a bundle for the new ones.
    Notify(38);
    auto* clear = factory_->GetMaterial(glass);
    EXPECT_NE(clear, xray);
    EXPECT_TRUE(clear->_alpha_state->_enabled);
    EXPECT_EQ(clear->_alpha_function, factory_->GetAlphaFunction());
    EXPECT_EQ(factory_->GetAlphaFunction()->_func, 4);

    // Shaded with textures on: texturing, the picture bound, repeats per model length.
    CMaterial* textured = NewMaterial(CColor(1, 2, 3, 255));
    textured->SetTexture(NewTexture(2.0, 4.0));
    textured->SetType(kMaterialTexture);
    options_->SetRenderMode(2);
    options_->SetTexture(true);
    Notify(3);
    auto* bundle = factory_->GetMaterial(textured);
    EXPECT_TRUE(bundle->_texture_state->_enabled);
    ASSERT_NE(bundle->_texture_bind, nullptr);
    EXPECT_NE(bundle->_texture_bind->_texture, nullptr);
    // The texture's second size is 4.0, so one model unit covers 1/4 of the picture; the minus
    // sign reverses the direction along that axis.
    EXPECT_FLOAT_EQ(bundle->_texture_matrix->_m(1, 1), -0.25f);
}

} // namespace korvanta::graphics
