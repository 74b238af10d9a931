/*
 * Tests the cache of render attributes that nodes share. Getters return a cached attribute or
 * material bundle, filled from the rendering options on first request. Later changes arrive as
 * notifications, which just set dirty flags or add to sets of materials; ApplyPendingChanges then
 * refills the existing objects in place, so pointers held elsewhere stay valid. Most tests
 * therefore follow the same order: change the options, notify the context, apply, and read the
 * same object again.
 */
#include "render/rendercontext.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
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
#include "engine/sg/qxAttrSet.h"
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
// Expected colours go through the same channel getters for each comparison, which is why the tests
// can compare the float vectors exactly.
qxVec4f Vec(CColor c)
{
    return qxVec4f(c.GetRedF(), c.GetGreenF(), c.GetBlueF(), c.GetAlphaF());
}

class RenderContextTest : public PipelineTest
{
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        // The context is made after the base set-up, which provides the options it points to, and
        // is released before the base tear-down, so that it does not outlive them.
        context_ = std::make_unique<RenderContext>();
        context_->render_options_ = options_;
    }
    void TearDown() override
    {
        context_.reset();
        PipelineTest::TearDown();
    }
    CMaterial* NewTexturedMaterial(double xScale, double yScale)
    {
        CMaterial* material = NewMaterial(CColor(10, 20, 30, 255));
        material->SetTexture(NewTexture(xScale, yScale));
        // The type is set explicitly along with the texture, so that the material counts as a
        // textured one and not as a plain colour.
        material->SetType(kMaterialTexture);
        return material;
    }
    // Hands the context a change code directly. Setting an option does not reach the context by
    // itself here, so a test that changes an option must also call this before ApplyPendingChanges
    // can pick it up. The change lives on the stack, for the length of the call.
    void Notify(int code)
    {
        RenderingOptionsChange change{code, options_};
        context_->OnRenderingOptionsChange(&change);
    }
    void NotifyMaterial(int kind, CMaterial* material)
    {
        // Kind 2 reports a changed material and kind 1 a deleted one; the name is left empty.
        MaterialNotificationData data{kind, material, CString()};
        context_->OnMaterialNotification(&data);
    }

    std::unique_ptr<RenderContext> context_;
};
} // namespace

TEST_F(RenderContextTest, EqualValuesShareOneAttribute)
{
    RenderContext& rc = *context_;
    EXPECT_EQ(rc.GetColorAttr(CColor(255, 0, 0, 255)).get(), rc.GetColorAttr(CColor(255, 0, 0, 255)).get());
    EXPECT_NE(rc.GetColorAttr(CColor(255, 0, 0, 255)).get(), rc.GetColorAttr(CColor(255, 0, 0, 128)).get());
    EXPECT_EQ(rc.GetColorAttr(CColor(255, 0, 0, 128))->_color, qxVec4f(1.0f, 0.0f, 0.0f, 128 / 255.0f));

    // The cache key is the whole value while the pattern keeps its low 16 bits: 0x18888 and 0x8888
    // both give the pattern 0x8888, yet they must remain two attributes.
    auto wide = rc.GetLineStippleAttr(0x18888);
    auto narrow = rc.GetLineStippleAttr(0x8888);
    EXPECT_NE(wide.get(), narrow.get());
    EXPECT_EQ(wide->_pattern, 0x8888);
    EXPECT_EQ(narrow->_pattern, 0x8888);
    EXPECT_EQ(narrow->_factor, 1);

    EXPECT_EQ(rc.GetLineWidthAttr(0)->_width, 0.0f);
    EXPECT_EQ(rc.GetLineWidthAttr(30)->_width, 30.0f);

    // The key is the ordered pair of slope factor and constant factor, so swapping the two numbers
    // has to give another attribute.
    EXPECT_EQ(rc.GetPolygonOffsetAttr(1.0f, 2.0f), rc.GetPolygonOffsetAttr(1.0f, 2.0f));
    EXPECT_NE(rc.GetPolygonOffsetAttr(1.0f, 2.0f), rc.GetPolygonOffsetAttr(2.0f, 1.0f));
    EXPECT_EQ(rc.GetPolygonOffsetAttr(2.0f, 1.0f)->_slopeFactor, 2.0f);
    EXPECT_EQ(rc.GetPolygonOffsetAttr(2.0f, 1.0f)->_constantFactor, 1.0f);

    EXPECT_EQ(rc.GetAlphaFunctionAttr().get(), rc.GetAlphaFunctionAttr().get());
    EXPECT_EQ(rc.GetAlphaFunctionAttr()->_func, 4);
    EXPECT_EQ(rc.GetAlphaFunctionAttr()->_refValue, 0.0f);
    EXPECT_EQ(rc.GetFrontFaceWindingAttr(1)->_frontFaceWindingOrder, 1);
    EXPECT_EQ(rc.GetBitMask(), rc.GetBitMask());
}

TEST_F(RenderContextTest, StatesAreCachedByKindAndSwitch)
{
    struct Case
    {
        int kind;
        const char* className;
    };
    const Case cases[] = {{kStateAlpha, "qxAlphaStateAttr"},
                          {kStateBlend, "qxBlendStateAttr"},
                          {kStateDepthWrite, "qxDepthWriteStateAttr"},
                          {kStateLighting, "qxLightingStateAttr"},
                          {kStateLineStipple, "qxLineStippleStateAttr"},
                          {kStateNormalizeNormals, "qxNormalizeNormalsStateAttr"},
                          {kStatePolygonOffset, "qxPolygonOffsetStateAttr"},
                          {kStatePolygonStipple, "qxPolygonStippleStateAttr"},
                          {kStateStencil, "qxStencilStateAttr"},
                          {kStateTexture, "qxTextureStateAttr"},
                          {kStateTextureMatrix, "qxTextureMatrixStateAttr"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        // The second argument switches the state off: false gives the enabled attribute and true
        // the disabled one, as the checks of _enabled below confirm.
        auto on = context_->GetStateAttr(c.kind, false);
        auto off = context_->GetStateAttr(c.kind, true);
        ASSERT_FALSE(on.isNull());
        EXPECT_STREQ(on->getMeta()->getName(), c.className);
        EXPECT_NE(on.get(), off.get());
        EXPECT_EQ(on.get(), context_->GetStateAttr(c.kind, false).get());
    }
    // The getter returns a base type, so the cast relies on the class name that the loop above has
    // checked for this kind.
    EXPECT_TRUE(static_cast<Qon::Attrs::qxBlendStateAttr*>(context_->GetStateAttr(kStateBlend, false).get())
                    ->_enabled);
    EXPECT_FALSE(static_cast<Qon::Attrs::qxBlendStateAttr*>(context_->GetStateAttr(kStateBlend, true).get())
                     ->_enabled);
    EXPECT_FALSE(static_cast<Qon::Attrs::qxLineStippleStateAttr*>(
                     context_->GetStateAttr(kStateLineStipple, true).get())
                     ->_enabled);
}

TEST_F(RenderContextTest, CullModesStipplesAndTheirAssertions)
{
    // The argument and the stored mode run in opposite directions: 0 gives mode 1 and 1 gives mode
    // 0. Another value such as 2 prints an assertion and yields a null pointer, which callers have
    // to expect.
    auto front = context_->GetCullFaceAttr(0);
    EXPECT_TRUE(front->_enabled);
    EXPECT_EQ(front->_mode, 1);
    EXPECT_EQ(context_->GetCullFaceAttr(1)->_mode, 0);
    std::string printed = CapturedOutput([&] { EXPECT_TRUE(context_->GetCullFaceAttr(2).isNull()); });
    EXPECT_NE(printed.find("failed assertion `false'"), std::string::npos);

    printed = CapturedOutput([&] { EXPECT_EQ(context_->GetPolygonStippleAttr(2), nullptr); });
    EXPECT_NE(printed.find("failed assertion `(stipple >= 0) && (stipple < kPolygonStippleLast)'"),
              std::string::npos);

    const unsigned char* grid = context_->GetPolygonStippleAttr(kPolygonStippleGrid)->_stipplePattern;
    const unsigned char* dots = context_->GetPolygonStippleAttr(kPolygonStippleDots)->_stipplePattern;
    // The patterns have 32 rows of 4 bytes. The grid is a full row at intervals of 8 and a single
    // bit per byte in between, so its lines are 8 pixels apart both ways. The dots have two bits
    // per byte in rows 0 and 4 of each 8, with the second row shifted by two bits.
    for (int row = 0; row < 32; ++row)
    {
        const unsigned char g = row % 8 == 0 ? 0xFF : 0x01;
        const unsigned char d = row % 8 == 0 ? 0x11 : (row % 8 == 4 ? 0x44 : 0x00);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(grid[row * 4 + i], g) << row;
            EXPECT_EQ(dots[row * 4 + i], d) << row;
        }
    }
}

TEST_F(RenderContextTest, AppendersAddOneListEntryAndOneReference)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
    set = Qon::qxTypeWrapper<Qon::Sg::qxAttrSet>();
    auto width = context_->GetLineWidthAttr(3);
    // The count is taken while the local pointer already holds a reference, so that the increase
    // measured below comes from the list alone.
    const unsigned int before = width->getRefCount();
    context_->AddLineWidthAttr(3, set);
    EXPECT_EQ(set->getAttrCount(), 1);
    EXPECT_EQ(set->getAttr(0), width.get());
    EXPECT_EQ(width->getRefCount(), before + 1);
    context_->AddStateAttr(kStateBlend, false, set);
    context_->AddPolygonOffsetAttr(1.0f, 1.0f, set);
    context_->AddColorAttr(CColor(1, 2, 3, 255), set);
    context_->AddLineStippleAttr(0x3333, set);
    context_->AddCullFaceAttr(0, set);
    EXPECT_EQ(set->getAttrCount(), 6);
    // An attribute released by the context lives on in the list.
    context_.reset();
    // The two remaining references are the local pointer and the list. Were the list to hold a
    // bare pointer, releasing the context would leave it dependent on the local one.
    EXPECT_EQ(width->getRefCount(), 2u);
}

TEST_F(RenderContextTest, OptionAttributesKeepTheirIdentityWhenOptionsChange)
{
    // These options are set before the first request, because that is when the attribute is
    // filled; no notification is needed at this point. The fade colour is the background colour,
    // so faded geometry blends towards it.
    options_->SetInstanceHidden(false);
    options_->SetInstanceFade(0.5);
    options_->SetBackgroundColor(CColor(0, 0, 255, 255));
    auto* instance = context_->GetComponentStateAttr(kComponentStateOtherInstance);
    EXPECT_EQ(instance->_state, Qon::korvanta::GEOMETRY_STATE_FADED);
    EXPECT_EQ(instance->_fadeWeight, 0.5f);
    EXPECT_EQ(instance->_fadeColor, Vec(CColor(0, 0, 255, 255)));
    EXPECT_EQ(context_->GetComponentStateAttr(kComponentStateNormal)->_state,
              Qon::korvanta::GEOMETRY_STATE_NORMAL);
    EXPECT_EQ(context_->GetComponentStateAttr(kComponentStateNormal)->_fadeWeight, 0.0f);

    auto* highlight = context_->GetHighlightColorAttr();
    auto* width = context_->GetSectionCutWidthAttr();
    auto* foreground = context_->GetForegroundColorAttr();
    // This has to be a copy of the value. The attribute is refilled in place, so a reference would
    // be compared with itself and the check could not fail.
    const qxVec4f oldForeground = foreground->_color;

    // Four options change but just three codes are sent. The fade of 0.5 is still set, so the
    // instance also shows that hiding takes precedence over fading.
    options_->SetInstanceHidden(true);
    options_->SetHighlightColor(CColor(0, 255, 0, 255));
    options_->SetSectionCutWidth(7);
    options_->SetForegroundColor(CColor(9, 9, 9, 255));
    Notify(27);
    Notify(14);
    Notify(43);
    EXPECT_EQ(instance->_state, Qon::korvanta::GEOMETRY_STATE_FADED); // nothing until the update
    context_->ApplyPendingChanges();
    // The getter must return the old object with new contents. A replacement would leave nodes
    // that hold the earlier pointer with outdated values.
    EXPECT_EQ(context_->GetComponentStateAttr(kComponentStateOtherInstance), instance);
    EXPECT_EQ(instance->_state, Qon::korvanta::GEOMETRY_STATE_HIDDEN);
    EXPECT_EQ(context_->GetHighlightColorAttr(), highlight);
    EXPECT_EQ(highlight->_color, Vec(CColor(0, 255, 0, 255)));
    EXPECT_EQ(width->_width, 7.0f);
    EXPECT_EQ(foreground->_color, oldForeground); // its code never came
    EXPECT_EQ(context_->GetDirtyFlags(), 0u);
}

TEST_F(RenderContextTest, ChangeCodesMarkTheirAttributes)
{
    struct Case
    {
        int code;
        uint32_t flags;
    };
    // One code can mark several attributes: 12 gives 0x804, which is 0x800 and 0x4 together. Codes
    // 1, 3, 38 and 39 share the bit 0x2, which stands for refilling the material bundles. The last
    // four codes concern nothing that is cached and leave the flags at zero.
    const Case cases[] = {{1, 0x2},   {3, 0x2},    {12, 0x804}, {13, 0x8},   {14, 0x10},
                          {15, 0x40}, {27, 0x800}, {34, 0x20},  {36, 0x1},   {38, 0x2},
                          {39, 0x2},  {40, 0x80},  {41, 0x100}, {42, 0x200}, {43, 0x400},
                          {0, 0},     {2, 0},      {26, 0},     {55, 0}};
    for (const Case& c : cases)
    {
        Notify(c.code);
        EXPECT_EQ(context_->GetDirtyFlags(), c.flags) << c.code;
        // Applying clears the flags. Without it the bits would add up from row to row and the
        // comparison for the next code would fail.
        context_->ApplyPendingChanges();
    }
    options_->SetRenderMode(1);
    Notify(12);
    // In this mode the bits are the usual 0x804 plus 0x2, since the material bundles now depend on
    // the background as well.
    EXPECT_EQ(context_->GetDirtyFlags(), 0x806u); // hidden-line faces take the background colour
    context_->ApplyPendingChanges();

    // Null input is reported and then ignored: the call returns, and a null material is not queued
    // for a refill.
    std::string printed = CapturedOutput([&] { context_->OnRenderingOptionsChange(nullptr); });
    EXPECT_NE(printed.find("failed assertion `notification != NULL'"), std::string::npos);
    printed = CapturedOutput([&] { NotifyMaterial(2, nullptr); });
    EXPECT_NE(printed.find("failed assertion `material != NULL'"), std::string::npos);
    EXPECT_TRUE(context_->GetChangedMaterials().empty());
}

TEST_F(RenderContextTest, BurstsOfMaterialChangesRefillOnceAtTheUpdate)
{
    CMaterial* red = NewMaterial(CColor(255, 0, 0, 255));
    CMaterial* blue = NewMaterial(CColor(0, 0, 255, 255));
    auto* redAttr = context_->GetMaterialAttr(red);
    auto* blueAttr = context_->GetMaterialAttr(blue);
    EXPECT_EQ(context_->GetMaterialAttr(red), redAttr);
    // Stands in for a scene node that holds the bundle while the context drops it.
    Qon::qxSmartPointer<Qon::korvanta::MaterialAttr> heldByNode(redAttr);

    // Changed then deleted: dropped, not refilled.
    NotifyMaterial(2, red);
    NotifyMaterial(1, red);
    for (int i = 0; i < 20; ++i)
    {
        // The colour ends at 200 + 19 = 219, the value expected after the update; the 19 earlier
        // ones must leave no trace.
        blue->SetColor(CColor(0, 0, static_cast<unsigned char>(200 + i), 255));
        NotifyMaterial(2, blue);
    }
    // Twenty notices about one material make a single entry. The deleted material is still counted
    // among the changed ones, because the removal is sorted out when the changes are applied.
    EXPECT_EQ(context_->GetChangedMaterials().size(), 2u);
    context_->ApplyPendingChanges();
    // FindMaterialAttr looks a bundle up without making one, so null shows that it is gone.
    // GetMaterialAttr would create a fresh bundle and hide that.
    EXPECT_EQ(context_->FindMaterialAttr(red), nullptr);
    EXPECT_EQ(heldByNode->getRefCount(), 1u); // the node's reference keeps it alive
    EXPECT_EQ(context_->FindMaterialAttr(blue), blueAttr);
    EXPECT_EQ(blueAttr->_color->_color, Vec(CColor(0, 0, 219, 255)));
    EXPECT_TRUE(context_->GetChangedMaterials().empty());
    EXPECT_TRUE(context_->GetRemovedMaterials().empty());

    // A render-mode change after a material change empties the changed set: the full refill covers it.
    NotifyMaterial(2, blue);
    Notify(1);
    EXPECT_TRUE(context_->GetChangedMaterials().empty());
    // With the full refill pending, a further notice about one material adds no entry either.
    NotifyMaterial(4, blue);
    EXPECT_TRUE(context_->GetChangedMaterials().empty());
    // The mode and the background are set after the notice and still count, because the refill
    // reads the options when the changes are applied and not when they are announced.
    options_->SetRenderMode(1);
    options_->SetBackgroundColor(CColor(1, 2, 3, 255));
    context_->ApplyPendingChanges();
    EXPECT_EQ(blueAttr->_material->_diffuse, Vec(CColor(1, 2, 3, 255)));

    // A layer removed with its own material drops that material's bundle.
    CLayer layer;
    layer.SetColor(CColor(9, 8, 7, 255));
    CMaterial* own = layer.GetMaterial();
    ASSERT_NE(own, nullptr);
    // The bundle has to exist first, otherwise the null result below would hold even if the
    // removal did nothing.
    context_->GetMaterialAttr(own);
    CLayerChangeData data{kLayerRemoved, &layer};
    context_->OnLayerNotification(&data);
    context_->ApplyPendingChanges();
    EXPECT_EQ(context_->FindMaterialAttr(own), nullptr);
    EXPECT_EQ(context_->FindMaterialAttr(blue), blueAttr);
}

TEST_F(RenderContextTest, MaterialBundlesFollowTheRenderMode)
{
    options_->SetBackgroundColor(CColor(200, 210, 220, 255));
    options_->SetRenderMode(1);
    CMaterial* red = NewMaterial(CColor(255, 0, 0, 255));
    auto* bundle = context_->GetMaterialAttr(red);
    // In mode 1 the lit colours, diffuse and ambient, come from the background, while the plain
    // colour attribute keeps the material's own red.
    EXPECT_EQ(bundle->_material->_diffuse, Vec(CColor(200, 210, 220, 255)));
    EXPECT_EQ(bundle->_material->_ambient, Vec(CColor(200, 210, 220, 255)));
    EXPECT_EQ(bundle->_color->_color, qxVec4f(1, 0, 0, 1));
    EXPECT_FALSE(bundle->_texture_state->_enabled);
    // Null members mean that the bundle leaves those states alone. That differs from the texture
    // state above, which is present and switches texturing off.
    EXPECT_EQ(bundle->_texture_bind, nullptr);
    EXPECT_EQ(bundle->_blend_state, nullptr);
    EXPECT_EQ(bundle->_alpha_state, nullptr);
    EXPECT_EQ(bundle->_depth_write_state, nullptr);
    EXPECT_EQ(bundle->_stencil_state, nullptr);

    // Textures of ordinary materials show only shaded with "Texture" on; pictures of images always.
    CMaterial* textured = NewTexturedMaterial(2.0, 4.0);
    struct Case
    {
        int mode;
        bool texture;
        bool usedByImage;
        bool drawn;
    };
    // Modes 2 and 3 draw the texture when the option is on; modes 0, 1 and 5 do not. The second
    // row is the exception for images, which wins even in mode 1.
    const Case cases[] = {{1, true, false, false}, {1, true, true, true},  {2, false, false, false},
                          {2, true, false, true},  {3, true, false, true}, {5, true, false, false},
                          {0, true, false, false}};
    for (const Case& c : cases)
    {
        options_->SetRenderMode(c.mode);
        options_->SetTexture(c.texture);
        textured->SetUsedByImage(c.usedByImage);
        EXPECT_EQ(RenderContext::IsTextureDrawn(textured, options_), c.drawn)
            << c.mode << c.texture << c.usedByImage;
    }
    options_->SetRenderMode(2);
    options_->SetTexture(false);
    textured->SetUsedByImage(false);
    // This is the first request for this material, as the loop above called just the static check.
    // The bundle is thus built from the current options without a notification.
    auto* plain = context_->GetMaterialAttr(textured);
    EXPECT_EQ(plain->_material->_diffuse, Vec(textured->GetDisplayColor())); // the average colour
    EXPECT_EQ(plain->_texture_bind, nullptr);
}

TEST_F(RenderContextTest, TransparencyStatesOfXRayAndMaterialTransparency)
{
    CMaterial* glass = NewMaterial(CColor(0, 255, 0, 255));
    glass->SetUseTransparency(true);
    glass->SetTransparency(0.4);
    options_->SetModelTransparency(true);
    options_->SetModelTransparencyAlpha(0.5);
    auto* xray = context_->GetMaterialAttr(glass);
    // A transparency of 0.4 leaves an opacity of 0.6, or 153 of 255. The model's alpha of 0.5
    // halves that to 76.5, and the fraction is dropped, giving 76.
    EXPECT_FLOAT_EQ(xray->_color->_color.w, 76 / 255.0f);
    EXPECT_TRUE(xray->_blend_state->_enabled);
    // Depth writing is off while blending, so that a transparent face does not keep geometry
    // behind it from being drawn later.
    EXPECT_FALSE(xray->_depth_write_state->_enabled);
    EXPECT_FALSE(xray->_stencil_state->_enabled);
    EXPECT_EQ(xray->_alpha_state, nullptr);
    EXPECT_EQ(xray->_alpha_function, nullptr);

    options_->SetModelTransparency(false);
    options_->SetMaterialTransparency(true);
    // Full transparency maps to an alpha of 0. The model's alpha no longer takes part, since that
    // option is now off.
    glass->SetTransparency(1.0);
    Notify(38);
    context_->ApplyPendingChanges();
    EXPECT_EQ(context_->GetMaterialAttr(glass), xray);
    EXPECT_EQ(xray->_color->_color.w, 0.0f);
    EXPECT_TRUE(xray->_alpha_state->_enabled);
    // The bundle refers to the context's shared alpha function and does not make one of its own.
    EXPECT_EQ(xray->_alpha_function, context_->GetAlphaFunctionAttr().get());
    EXPECT_FALSE(xray->_depth_write_state->_enabled);

    // With both transparency options off the refill has to clear the members set before, not just
    // stop setting them. The alpha returns to 1 although the material still has a transparency of
    // 0.4.
    options_->SetMaterialTransparency(false);
    glass->SetTransparency(0.4);
    Notify(39);
    context_->ApplyPendingChanges();
    EXPECT_EQ(xray->_blend_state, nullptr);
    EXPECT_EQ(xray->_alpha_state, nullptr);
    EXPECT_EQ(xray->_color->_color.w, 1.0f);
}

TEST_F(RenderContextTest, DefaultBundlesTakeTheFaceColours)
{
    options_->SetFaceFrontColor(CColor(255, 255, 255, 255));
    options_->SetFaceBackColor(CColor(100, 100, 150, 255));
    options_->SetBackgroundColor(CColor(5, 6, 7, 255));
    // Index 0 is the front face and 1 the back face; these bundles serve faces without a material
    // and take their colours from the options.
    auto* front = context_->GetDefaultMaterialAttr(0);
    auto* back = context_->GetDefaultMaterialAttr(1);
    EXPECT_EQ(front->_color->_color, Vec(CColor(255, 255, 255, 255)));
    EXPECT_EQ(back->_material->_diffuse, Vec(CColor(100, 100, 150, 255)));
    EXPECT_FALSE(back->_texture_state->_enabled);
    options_->SetRenderMode(1);
    Notify(1);
    context_->ApplyPendingChanges();
    EXPECT_EQ(context_->GetDefaultMaterialAttr(1), back);
    // In mode 1 the default bundles take the background for the plain colour too, whereas a bundle
    // of an ordinary material keeps its own colour there.
    EXPECT_EQ(back->_color->_color, Vec(CColor(5, 6, 7, 255)));
}

TEST_F(RenderContextTest, TexturesScaleToRepeatsAndFollowMipmapping)
{
    CMaterial* textured = NewTexturedMaterial(2.0, 4.0);
    options_->SetRenderMode(2);
    options_->SetTexture(true);
    // Mipmapping is a setting of the model, not a rendering option, and has to be set before the
    // first request because the texture's filters are chosen then.
    m_pModel->SetUseMipMaps(true);
    auto* bundle = context_->GetMaterialAttr(textured);
    EXPECT_TRUE(bundle->_texture_state->_enabled);
    // The lit colour is white for a drawn texture, so that the picture is not tinted by the
    // material's own colour of 10, 20, 30.
    EXPECT_EQ(bundle->_material->_diffuse, qxVec4f(1, 1, 1, 1));
    ASSERT_NE(bundle->_texture_matrix, nullptr);
    // Coordinates in model units are divided by the size of one repeat: 1 / 2 is 0.5 along x and 1
    // / 4 is 0.25 along y. The minus sign turns the picture over vertically.
    EXPECT_FLOAT_EQ(bundle->_texture_matrix->_m(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(bundle->_texture_matrix->_m(1, 1), -0.25f);
    EXPECT_FLOAT_EQ(bundle->_texture_matrix->_m(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(bundle->_texture_matrix->_m(3, 3), 1.0f);
    ASSERT_NE(bundle->_texture_bind, nullptr);
    Qon::Attrs::qxTextureAttr* texture = bundle->_texture_bind->_texture;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->_mipmapMode, 1);
    EXPECT_EQ(texture->_minFilter, 5);
    EXPECT_EQ(texture->_magFilter, 1);
    EXPECT_EQ(texture->_wrapS, 1);
    EXPECT_EQ(texture->_wrapT, 1);
    ASSERT_NE(texture->_image, nullptr);
    EXPECT_EQ(texture->_image->getPixelFormat(), Qon::Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8A8);

    m_pModel->SetUseMipMaps(false);
    // This setting has a callback of its own and no change code, but it too waits for
    // ApplyPendingChanges.
    context_->OnMipmapSettingChanged();
    context_->ApplyPendingChanges();
    EXPECT_NE(bundle->_texture_bind->_texture, nullptr);
    // The texture is read again through the bundle, not through the earlier local pointer, since
    // the refill may have put another texture attribute in its place.
    EXPECT_EQ(bundle->_texture_bind->_texture->_mipmapMode, 0);
    EXPECT_EQ(bundle->_texture_bind->_texture->_minFilter, 1);

    // A texture without a picture leaves a consistent bundle: texturing on, nothing bound.
    CapturedOutput([&] { textured->GetTexture()->SetDib(nullptr); });
    // Callers of this function have to handle a null result, which is how a texture without a
    // picture is reported.
    EXPECT_TRUE(RenderContext::CreateTextureAttr(textured->GetTexture(), options_).isNull());
}

} // namespace korvanta::graphics
