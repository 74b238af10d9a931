/*
 * Checks a model's rendering options: defaults, setter rules, access by key, change notifications,
 * validity repairs and the record of each file version, and then the temporary override that
 * strips a drawing and puts the settings back. Settings reached through Live() belong to the model
 * and post codes, which ChangeCodes collects; stand-alone objects post nothing. Body and ReadBody
 * write and read the record without its entity part, under a chosen file version or class schema.
 * SetEverything and Snapshot serve comparisons over the whole record.
 */
#include "model/options/renderingoptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/draw/displayoverride.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/options/shadowinfo.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/notificationlog_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/records_helpers.h"

using tavrel::utils::CColor;
using tavrel::utils::CTypedValue;

namespace
{

class RenderingOptionsTest : public UnrecordedModelTest
{
protected:
    // The model's own object. Tests that expect notifications have to use it, since a stand-alone
    // CRenderingOptions has no model and stays silent.
    CRenderingOptions& Live() { return *m_pModel->GetRenderingOptions(); }
};

// The codes of "Rendering Options Change" while it lives.
struct ChangeCodes : kvtest::NotificationValues<RenderingOptionsChange, int>
{
    ChangeCodes()
        : NotificationValues("Rendering Options Change",
                             [](RenderingOptionsChange* pChange) { return pChange->code; })
    {
    }
};

// The record after the entity part, written as the file version does.
Bytes Body(CRenderingOptions& options, int version)
{
    // Covers both stores below, so the entity part is measured under the same version as the whole
    // record.
    kvtest::FileVersionScope scope(version);
    const Bytes whole = StoreBytes([&](CArchive& ar) { options.Serialize(ar); });
    const Bytes entity = StoreBytes([&](CArchive& ar) { options.CEntity::Serialize(ar); });
    // The entity part comes first, so dropping as many bytes as it takes alone leaves the options'
    // own fields.
    return Bytes(whole.begin() + static_cast<std::ptrdiff_t>(entity.size()), whole.end());
}

// Reads a record body (no entity part) as the schema gives it, followed by a sentinel that must be the
// next thing read.
void ReadBody(CRenderingOptions& options, UINT schema, Bytes body)
{
    // Makes the archive report this schema for the class, so Serialize takes the branch for that
    // age of record without a full file around it.
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CRenderingOptions), schema}});
    // A reader that stops short takes leftover field bytes for the sentinel, and one that goes too
    // far has eaten into it. Either way the length error shows, even when the fields look right.
    kvtest::Append(body, kvtest::LittleEndian<LONG>(0x5A5A5A5A));
    LoadBytes(body,
              [&](CArchive& ar)
              {
                  options.Serialize(ar);
                  LONG sentinel = 0;
                  ar >> sentinel;
                  EXPECT_EQ(sentinel, 0x5A5A5A5A) << "schema " << schema << " read a different length";
              });
}

// Options that differ from the defaults in every stored setting.
void SetEverything(CRenderingOptions& o)
{
    // The band colour and the view name switch are not set here; tests that need them set them
    // themselves.
    o.SetRenderMode(5);
    o.SetModelTransparency(true);
    o.SetMaterialTransparency(false);
    o.SetJitterEdges(true);
    o.SetEdgeDisplayMode(2);
    // The colours count on from 1, 2, 3 here to 40, 41, 42 for the locked colour. No component
    // occurs twice, so fields that are swapped or shifted can't pass for one another.
    o.SetBackgroundColor(CColor(1, 2, 3, 255));
    o.SetForegroundColor(CColor(4, 5, 6, 255));
    o.SetHighlightColor(CColor(7, 8, 9, 255));
    o.SetConstructionColor(CColor(10, 11, 12, 255));
    o.SetDisplayShadowsCopy(true);
    o.SetDisplayInstanceAxes(true);
    o.SetDisplayColorByLayer(true);
    o.SetTexture(false);
    o.SetEdgeColorMode(2);
    o.SetExtendLines(true);
    o.SetLineExtension(12);
    o.SetDrawSilhouettes(false);
    o.SetSilhouetteWidth(7);
    o.SetDrawDepthQue(true);
    o.SetDepthQueWidth(6);
    o.SetDrawLineEnds(true);
    o.SetLineEndWidth(9);
    o.SetDrawProfilesOnly(true);
    o.SetDrawHidden(true);
    o.SetFaceColorMode(1);
    o.SetFaceFrontColor(CColor(13, 14, 15, 255));
    o.SetFaceBackColor(CColor(16, 17, 18, 255));
    o.SetInactiveFade(0.3);
    o.SetInstanceFade(0.2);
    o.SetInactiveHidden(true);
    o.SetInstanceHidden(true);
    o.SetDisplayFog(true);
    o.SetFogColor(CColor(19, 20, 21, 255));
    o.SetFogUseBkColor(false);
    o.SetFogStartDist(5.0);
    o.SetFogEndDist(50.0);
    o.SetFogHint(2);
    o.SetEdgeType(1);
    o.SetDisplaySketchAxes(false);
    o.SetDisplayText(false);
    o.SetDisplayDims(false);
    o.SetHideConstructionGeometry(true);
    o.SetSkyColor(CColor(22, 23, 24, 255));
    o.SetHorizonColor(CColor(25, 26, 27, 255));
    o.SetGroundColor(CColor(28, 29, 30, 255));
    o.SetDrawHorizon(true);
    o.SetDrawGround(true);
    o.SetDrawUnderground(false);
    o.SetGroundTransparency(33);
    o.SetSectionActiveColor(CColor(31, 32, 33, 255));
    o.SetSectionInactiveColor(CColor(34, 35, 36, 255));
    o.SetSectionDefaultCutColor(CColor(37, 38, 39, 255));
    o.SetSectionCutWidth(9);
    o.SetSectionDisplayFlags(1);
    o.SetTransparencySort(2);
    o.SetLockedColor(CColor(40, 41, 42, 255));
    o.SetDisplayWatermarks(false);
    o.SetModelTransparencyAlpha(0.8);
}

TEST_F(RenderingOptionsTest, NewSettingsAndTheValuesDerivedFromThem)
{
    CRenderingOptions o;
    EXPECT_EQ(o.GetRenderMode(), 2);
    EXPECT_TRUE(o.GetTexture());
    EXPECT_TRUE(o.GetMaterialTransparency());
    EXPECT_FALSE(o.GetModelTransparency());
    EXPECT_EQ(o.GetEdgeDisplayMode(), 1);
    EXPECT_EQ(o.GetEntityType(), 30);
    EXPECT_EQ(o.GetBackgroundColor(), CColor::kWhite);
    EXPECT_EQ(o.GetForegroundColor(), CColor::kBlack);
    const CTypedValue background = o.GetValue("BackgroundColor");
    EXPECT_EQ(background.GetType(), tavrel::utils::kVtColor);
    CColor packed;
    ASSERT_TRUE(background.GetColor(packed));
    // Through its key a colour keeps the colour type, and opaque white packs to all bits set.
    EXPECT_EQ(packed.GetRGBA(), 0xFFFFFFFFu);

    // A quarter of the default sky over white.
    EXPECT_EQ(o.GetDisplayHorizonColor(), CColor(226, 232, 255, 255));
    // Without a horizon colour the blend is used: the default sky has 140 red, and (140 + 3 * 255)
    // / 4 gives 226. Once a colour is set it is handed back as it is, alpha 4 included.
    o.SetHorizonColor(CColor(1, 2, 3, 4));
    EXPECT_EQ(o.GetDisplayHorizonColor(), CColor(1, 2, 3, 4));

    // Fog: the drawn colour follows the background while asked to, the stored one does not.
    EXPECT_EQ(o.GetFogColor(), CColor::kWhite);
    o.SetFogColor(CColor(9, 9, 9, 255));
    EXPECT_EQ(o.GetDisplayFogColor(), CColor::kWhite);
    EXPECT_EQ(o.GetFogColor(), CColor(9, 9, 9, 255));
    o.SetBackgroundColor(CColor(7, 7, 7, 255));
    EXPECT_EQ(o.GetDisplayFogColor(), CColor(7, 7, 7, 255));
    o.SetFogUseBkColor(false);
    EXPECT_EQ(o.GetDisplayFogColor(), CColor(9, 9, 9, 255));

    // Axes 1 to 3 are red, green and blue, and 7 and 8 share magenta. Other numbers, 0 and -1
    // among them, fall back to black.
    const struct
    {
        int axis;
        CColor color;
    } axes[] = {{1, CColor::kRed},     {2, CColor::kGreen}, {3, CColor::kBlue},   {7, CColor::kMagenta},
                {8, CColor::kMagenta}, {4, CColor::kBlack}, {-1, CColor::kBlack}, {0, CColor::kBlack}};
    for (const auto& c : axes)
        EXPECT_EQ(o.GetAxisColor(c.axis), c.color) << c.axis;

    // Edge effects by mask, in the order silhouettes, extensions, jitter, depth cue, line ends, edge type.
    EXPECT_TRUE(o.UsesEdgeEffect(1));
    // The mask asks whether any of the named effects is on. One false answer for 2 | 4 | 8 | 16 |
    // 32 thus shows all five to be off by default.
    EXPECT_FALSE(o.UsesEdgeEffect(2 | 4 | 8 | 16 | 32));
    o.SetEdgeType(1);
    EXPECT_TRUE(o.UsesEdgeEffect(32));
}

TEST_F(RenderingOptionsTest, GroundIsDrawnAtFullDetailFromAboveOrWithTheUnderground)
{
    CRenderingOptions o;
    kvtest::RecordingView view;
    CViewDefinition definition;
    // The view hands out this definition, so setting a camera on it below is how the test moves
    // the eye.
    view.answers.pViewDefinition = &definition;
    using tavrel::geometry::CPoint3d;
    using tavrel::geometry::CUnitVector3d;
    CCamera above(CPoint3d(0.0, -10.0, 0.0), CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0));
    // The eye and the target are both at z = -5, so the camera looks level from below the ground.
    CCamera below(CPoint3d(0.0, -10.0, -5.0), CPoint3d(0.0, 0.0, -5.0), CUnitVector3d(0.0, 0.0, 1.0));
    definition.SetCamera(above);             // an eye on the ground counts as above it
    EXPECT_FALSE(o.ShouldDrawGround(&view)); // off by default
    o.SetDrawGround(true);
    EXPECT_TRUE(o.ShouldDrawGround(&view));
    // 96 is the first transparency at which the ground is no longer drawn; 95 still is. It goes
    // back to 95 below, so the camera alone decides the next checks.
    o.SetGroundTransparency(96);
    EXPECT_FALSE(o.ShouldDrawGround(&view));
    o.SetGroundTransparency(95);
    definition.SetCamera(below);
    EXPECT_TRUE(o.ShouldDrawGround(&view)); // the underground is drawn by default
    o.SetDrawUnderground(false);
    EXPECT_FALSE(o.ShouldDrawGround(&view));
    // Level of detail 0 rules the ground out on its own, though the underground is drawn again and
    // the transparency is within its limit.
    view.answers.levelOfDetail = 0;
    o.SetDrawUnderground(true);
    EXPECT_FALSE(o.ShouldDrawGround(&view));
}

TEST_F(RenderingOptionsTest, FiftyFourKeysWithTheirTypesAndRefusals)
{
    ASSERT_EQ(CRenderingOptions::GetAccessorMap().size(), 54u);
    CRenderingOptions o;
    // Every key reads back what was set through it, in the type of its setting.
    int n = 0;
    for (const auto& [key, accessor] : CRenderingOptions::GetAccessorMap())
    {
        // The type the key answers with now decides which new value is tried, so the loop needs no
        // list of types.
        const CTypedValue before = o.GetValue(key.c_str());
        CTypedValue value;
        switch (before.GetType())
        {
        case tavrel::utils::kVtInt:
            // RenderMode already defaults to 2, so it takes 5 to make the change visible.
            value = key == "RenderMode" ? 5 : 2;
            break;
        case tavrel::utils::kVtBool:
        {
            bool b = false;
            before.GetBool(b);
            // Turning the present value round gives a change whatever the default is.
            value = !b;
            break;
        }
        case tavrel::utils::kVtDouble:
            value = 17.5;
            break;
        case tavrel::utils::kVtColor:
            value = CColor(10, 20, 30, 40);
            break;
        default:
            // A key of another type is a failure and is also left out of n, so the count at the
            // end falls short as well.
            ADD_FAILURE() << key << " has type " << before.GetType();
            continue;
        }
        ++n;
        ASSERT_TRUE(o.SetValue(key.c_str(), value)) << key;
        const CTypedValue after = o.GetValue(key.c_str());
        EXPECT_EQ(after.GetType(), before.GetType()) << key;
        if (key == "ShowViewName" || after.GetType() == tavrel::utils::kVtBool)
        {
            bool a = false, b = false;
            after.GetBool(a);
            value.GetBool(b);
            EXPECT_EQ(a, b) << key;
        }
        else
        {
            double a = 0.0, b = 0.0;
            if (after.GetType() == tavrel::utils::kVtColor)
            {
                CColor ca, cb;
                after.GetColor(ca);
                value.GetColorValue(cb);
                EXPECT_EQ(ca, cb) << key;
            }
            else
            {
                // Int and double settings share this branch, since GetDouble answers for both.
                after.GetDouble(a);
                value.GetDouble(b);
                EXPECT_EQ(a, b) << key;
            }
        }
    }
    // Confirms that the loop went through to the end for each key and skipped none.
    EXPECT_EQ(n, 54);

    // Colour keys take names, hex text and arrays; a text that names no colour is refused untouched.
    EXPECT_TRUE(o.SetValue("SkyColor", CTypedValue("red")));
    EXPECT_EQ(o.GetSkyColor(), CColor::kRed);
    // Three numbers are taken as red, green and blue, and the alpha is filled in as 255.
    EXPECT_TRUE(o.SetValue("SkyColor", CTypedValue(std::vector<CTypedValue>{1, 2, 3})));
    EXPECT_EQ(o.GetSkyColor(), CColor(1, 2, 3, 255));
    EXPECT_FALSE(o.SetValue("SkyColor", CTypedValue("no such colour")));
    // Still the colour set from the array: a refused text leaves the old value in place.
    EXPECT_EQ(o.GetSkyColor(), CColor(1, 2, 3, 255));
    EXPECT_FALSE(o.SetValue("RenderMode", CTypedValue("five")));
    EXPECT_FALSE(o.SetValue("NoSuchKey", CTypedValue(1)));
    // Keys are matched with their case, so "rendermode" is as unknown as "NoSuchKey".
    EXPECT_FALSE(o.SetValue("rendermode", CTypedValue(1)));
    EXPECT_EQ(o.GetValue("NoSuchKey").GetType(), tavrel::utils::kVtEmpty);
    // Reading with an unknown or null key gives an empty value instead of an error.
    EXPECT_EQ(o.GetValue(nullptr).GetType(), tavrel::utils::kVtEmpty);
    // Settings without keys are not reachable by name.
    for (const char* hidden : {"FogHint", "InactiveFade", "InstanceFade", "ModelTransparencyAlpha",
                               "SectionDisplayFlags", "DisplayShadowsCopy", "PersistedFlag2"})
        EXPECT_EQ(o.GetValue(hidden).GetType(), tavrel::utils::kVtEmpty) << hidden;
}

TEST_F(RenderingOptionsTest, EachKeyedSettingPostsItsCode)
{
    // Key, a value other than the default, the code posted (-1: none).
    const struct
    {
        const char* key;
        CTypedValue value;
        // A code doesn't always tell which key changed: both fog distances post 23, both hidden
        // switches 27 and both face colours 36.
        int code;
    } table[] = {
        {"RenderMode", 5, 1},
        {"EdgeDisplayMode", 2, 4},
        {"EdgeColorMode", 2, 5},
        {"FaceColorMode", 1, 10},
        {"EdgeType", 1, 37},
        {"LineExtension", 3, 18},
        {"SilhouetteWidth", 4, 9},
        {"DepthQueWidth", 5, 31},
        {"LineEndWidth", 6, 32},
        {"FogStartDist", 2.0, 23},
        {"FogEndDist", 3.0, 23},
        {"TransparencySort", 1, 28},
        {"GroundTransparency", 10, 50},
        {"SectionCutWidth", 6, 43},
        {"ModelTransparency", true, 38},
        {"MaterialTransparency", false, 39},
        {"Texture", false, 3},
        {"JitterEdges", true, 6},
        {"DisplayInstanceAxes", true, 11},
        {"DisplayColorByLayer", true, 16},
        {"DrawHorizon", true, 47},
        {"DrawGround", true, 48},
        {"DrawUnderground", false, 49},
        {"ExtendLines", true, 17},
        {"DrawSilhouettes", false, 8},
        {"DrawDepthQue", true, 29},
        {"DrawLineEnds", true, 30},
        {"DrawProfilesOnly", true, 33},
        {"DrawHidden", true, 26},
        {"InactiveHidden", true, 27},
        {"InstanceHidden", true, 27},
        {"DisplayWatermarks", false, 54},
        {"DisplayFog", true, 19},
        {"FogUseBkColor", false, 53},
        {"HideConstructionGeometry", true, 44},
        {"ShowViewName", false, -1},
        {"DisplayDims", false, 52},
        {"DisplayText", false, 51},
        {"DisplaySketchAxes", false, 35},
        {"BackgroundColor", CColor(1, 1, 1, 255), 12},
        {"ForegroundColor", CColor(2, 2, 2, 255), 13},
        {"GroundColor", CColor(3, 3, 3, 255), 46},
        {"SkyColor", CColor(4, 4, 4, 255), 45},
        {"HorizonColor", CColor(5, 5, 5, 255), -1},
        {"HighlightColor", CColor(6, 6, 6, 255), 14},
        {"ConstructionColor", CColor(7, 7, 7, 255), 15},
        {"FaceFrontColor", CColor(8, 8, 8, 255), 36},
        {"FaceBackColor", CColor(9, 9, 9, 255), 36},
        {"FogColor", CColor(10, 10, 10, 255), 22},
        {"SectionActiveColor", CColor(11, 11, 11, 255), 40},
        {"SectionInactiveColor", CColor(12, 12, 12, 255), 41},
        {"SectionDefaultCutColor", CColor(13, 13, 13, 255), 42},
        {"BandColor", CColor(14, 14, 14, 255), -1},
        {"LockedColor", CColor(15, 15, 15, 255), 34},
    };
    // Ties the table to the number of keys in the accessor map, so a new key needs a row here too.
    ASSERT_EQ(std::size(table), 54u);
    for (const auto& row : table)
    {
        // A new recorder on each pass holds the codes of this row alone, although all rows change
        // the same live settings.
        ChangeCodes log;
        ASSERT_TRUE(Live().SetValue(row.key, row.value)) << row.key;
        EXPECT_EQ(log.values, row.code < 0 ? std::vector<int>{} : std::vector<int>{row.code}) << row.key;
        // Starts listening after the first change, so it would catch just what the repeated value
        // posts, and that has to be nothing.
        ChangeCodes again;
        Live().SetValue(row.key, row.value);
        EXPECT_TRUE(again.values.empty()) << row.key << " posted for an unchanged value";
    }
}

TEST_F(RenderingOptionsTest, SetterRulesAndTheirCodes)
{
    // The live settings are needed for the codes. They also carry over from step to step, so the
    // steps can't be reordered freely.
    CRenderingOptions& o = Live();
    // Each step lists the codes in the order they are posted. With edges off, switching to
    // wireframe first turns them back on (4) and then changes the mode (1). A cut width of 25 is
    // held at 20, so setting 20 next posts nothing. Mask 4 names no section flag, so toggling 5 =
    // 4 | 1 posts once, for the bit of value 1.
    const struct
    {
        const char* what;
        std::function<void()> act;
        std::vector<int> codes;
    } steps[] = {
        {"edges off", [&] { o.SetEdgeDisplayMode(0); }, {4}},
        {"wireframe forces edges", [&] { o.SetRenderMode(0); }, {4, 1}},
        {"no edges in wireframe", [&] { o.SetEdgeDisplayMode(0); }, {}},
        {"hidden line keeps edges", [&] { o.SetRenderMode(1); }, {1}},
        {"cut width above 20", [&] { o.SetSectionCutWidth(25); }, {43}},
        {"cut width 20 again", [&] { o.SetSectionCutWidth(20); }, {}},
        {"cut width below 1", [&] { o.SetSectionCutWidth(-3); }, {43}},
        {"fog within the tolerance", [&] { o.SetFogStartDist(-1.0 + 0.0005); }, {}},
        {"fog beyond it", [&] { o.SetFogStartDist(-0.5); }, {23}},
        {"toggle mask 4", [&] { o.ToggleSectionDisplayFlags(4); }, {}},
        {"toggle mask 5", [&] { o.ToggleSectionDisplayFlags(5); }, {25}},
        {"flag already clear", [&] { o.SetSectionDisplayFlag(1, false); }, {}},
        {"flag on", [&] { o.SetSectionDisplayFlag(1, true); }, {25}},
        {"fades",
         [&]
         {
             // The two fades share code 27, so it arrives twice, once for each setter.
             o.SetInactiveFade(0.1);
             o.SetInstanceFade(0.1);
         },
         {27, 27}},
        {"alpha and hint",
         [&]
         {
             o.SetModelTransparencyAlpha(0.9);
             o.SetFogHint(3);
         },
         {55, 24}},
        {"silent ones",
         [&]
         {
             o.SetHorizonColor(CColor::kRed);
             o.SetBandColor(CColor::kRed);
             o.SetShowViewName(false);
         },
         {}},
    };
    for (const auto& step : steps)
    {
        ChangeCodes log;
        step.act();
        EXPECT_EQ(log.values, step.codes) << step.what;
    }
    // The last width asked for was -3, which is raised to the lower limit of 1.
    EXPECT_EQ(o.GetSectionCutWidth(), 1);
    // Wireframe raised it from 0 to 1 and then refused the attempt to switch the edges off again.
    EXPECT_EQ(o.GetEdgeDisplayMode(), 1);
    // Both flags are set: the one cleared by toggling mask 5 was switched on again by a later
    // step.
    EXPECT_EQ(o.GetSectionDisplayFlags(), kSectionDisplayPlanes | kSectionDisplayCuts);
    EXPECT_DOUBLE_EQ(o.GetFogStartDist(), -0.5);
}

TEST_F(RenderingOptionsTest, AssignmentAnnouncesEachChangeThenZeroAndCopiesAnnounceNothing)
{
    CRenderingOptions source;
    source.SetBackgroundColor(CColor(1, 2, 3, 255));
    source.SetDrawHidden(true);
    source.SetSectionCutWidth(7);
    source.SetBandColor(CColor(5, 5, 5, 5));
    {
        ChangeCodes log;
        m_pModel->SetRenderingOptions(source);
        // The codes come in the order in which the assignment goes through the settings, not the
        // order in which the source was filled: hidden 26, background 12, cut width 43. A 0 closes
        // the list.
        EXPECT_EQ(log.values, (std::vector<int>{26, 12, 43, 0}));
    }
    EXPECT_EQ(Live().GetBackgroundColor(), CColor(1, 2, 3, 255));
    EXPECT_EQ(Live().GetBandColor(), CColor(0, 0, 0, 127)); // not copied
    {
        ChangeCodes log;
        Live() = source;
        EXPECT_EQ(log.values, std::vector<int>{0}); // nothing changed, still announced
    }
    {
        // Copies of the live settings have no owner: nothing they do is announced.
        ChangeCodes log;
        CRenderingOptions copy(Live());
        // Clone hands out a new entity that the caller has to delete, hence the unique_ptr and the
        // cast to reach the setter.
        std::unique_ptr<CEntity> clone(Live().Clone());
        copy.SetRenderMode(0);
        copy.SetBackgroundColor(CColor::kRed);
        // Even the assignment, which posts a closing 0 for the live settings, stays silent on an
        // object without a model.
        copy = CRenderingOptions();
        static_cast<CRenderingOptions*>(clone.get())->SetDrawGround(true);
        EXPECT_TRUE(log.values.empty());
        EXPECT_EQ(copy.GetModel(), nullptr);
    }
    // Assigning from an object without a model copies its settings but not its lack of an owner.
    EXPECT_EQ(Live().GetModel(), m_pModel);
}

TEST_F(RenderingOptionsTest, SwapExchangesTheStoredSettingsOnly)
{
    CRenderingOptions a;
    CRenderingOptions b;
    SetEverything(b);
    b.SetBandColor(CColor(1, 1, 1, 1));
    b.SetShowViewName(false);
    a.Swap(b);
    EXPECT_EQ(a.GetRenderMode(), 5);
    EXPECT_DOUBLE_EQ(a.GetModelTransparencyAlpha(), 0.8);
    // Swap takes the band colour along, though assignment leaves it out.
    EXPECT_EQ(a.GetBandColor(), CColor(1, 1, 1, 1));
    EXPECT_TRUE(a.GetShowViewName()); // past the stored settings: stays
    EXPECT_EQ(b.GetRenderMode(), 2);
    EXPECT_FALSE(b.GetShowViewName());
}

TEST_F(RenderingOptionsTest, ValidityTableReportsAndRepairs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* what;
        std::function<void(CRenderingOptions&)> spoil;
        UINT message;
        // Tells whether the value is back at its default. It is asked twice: it has to say no
        // after a check that just reports, and yes after a repair.
        std::function<bool(const CRenderingOptions&)> repaired;
    } table[] = {
        {"render mode", [](auto& o) { o.SetRenderMode(-1); }, 21808u,
         [](auto& o) { return o.GetRenderMode() == 2; }},
        {"edge display", [](auto& o) { o.SetEdgeDisplayMode(3); }, 21809u,
         [](auto& o) { return o.GetEdgeDisplayMode() == 1; }},
        {"edge colour", [](auto& o) { o.SetEdgeColorMode(3); }, 21810u,
         [](auto& o) { return o.GetEdgeColorMode() == 1; }},
        {"edge type", [](auto& o) { o.SetEdgeType(2); }, 21811u,
         [](auto& o) { return o.GetEdgeType() == 0; }},
        {"face colour", [](auto& o) { o.SetFaceColorMode(-2); }, 21811u,
         [](auto& o) { return o.GetFaceColorMode() == 0; }},
        {"fog start",
         [&](auto& o)
         {
             // Fog is switched on first, because repairing the start distance also switches it
             // off, and that couldn't be seen otherwise. The repair sets both distances back to
             // -1.
             o.SetDisplayFog(true);
             o.SetFogStartDist(nan);
         },
         21813u,
         [](auto& o)
         { return !o.GetDisplayFog() && o.GetFogStartDist() == -1.0 && o.GetFogEndDist() == -1.0; }},
        {"fog end", [&](auto& o) { o.SetFogEndDist(std::numeric_limits<double>::infinity()); }, 21813u,
         [](auto& o) { return o.GetFogEndDist() == -1.0; }},
        {"inactive fade", [](auto& o) { o.SetInactiveFade(1.5); }, 21814u,
         [](auto& o) { return o.GetInactiveFade() == 0.0; }},
        {"instance fade", [](auto& o) { o.SetInstanceFade(-0.01); }, 21815u,
         [](auto& o) { return o.GetInstanceFade() == 0.0; }},
        {"sort", [](auto& o) { o.SetTransparencySort(3); }, 21816u,
         [](auto& o) { return o.GetTransparencySort() == 0; }},
    };
    // Three modes are tried on each spoiled object: 2 answers 0 despite the bad value, 0 reports
    // it and answers 1, and 1 repairs it and answers 0.
    for (const auto& row : table)
    {
        CRenderingOptions o;
        // New settings have to be valid, or the 1 found later could come from something other than
        // the spoiled value.
        EXPECT_EQ(o.CheckValidity(0, nullptr), 0) << row.what;
        row.spoil(o);
        EXPECT_EQ(o.CheckValidity(2, nullptr), 0) << row.what;
        ClearMessageLog();
        EXPECT_EQ(o.CheckValidity(0, nullptr), 1) << row.what;
        // The expected text is built from the message number and the entity's description, so the
        // test doesn't depend on the wording.
        const CString expected = MessageText(row.message, static_cast<LPCTSTR>(GetEntityDescription(&o)));
        // Emptied again, so the text found below must come from the check that follows.
        ClearMessageLog();
        o.CheckValidity(0, nullptr);
        EXPECT_GE(GetMessageLog().Find(expected), 0) << row.what;
        // A reporting check leaves the bad value as it was.
        EXPECT_FALSE(row.repaired(o)) << row.what;
        EXPECT_EQ(o.CheckValidity(1, nullptr), 0) << row.what;
        EXPECT_TRUE(row.repaired(o)) << row.what;
        // After the repair the same check that gave 1 finds nothing more.
        EXPECT_EQ(o.CheckValidity(0, nullptr), 0) << row.what;
    }
    // Fades within the tolerance of their range are good.
    CRenderingOptions edge;
    // 1.0005 is 0.0005 past the upper end and -0.0005 as much below the lower one. Both pass,
    // while the -0.01 and 1.5 of the table don't.
    edge.SetInactiveFade(1.0005);
    edge.SetInstanceFade(-0.0005);
    EXPECT_EQ(edge.CheckValidity(0, nullptr), 0);

    // A stored angle that is no number, and the status kept in a results map.
    CRenderingOptions o;
    Bytes body = Body(o, KORVANTA7_0);
    const double bad = nan;
    // Overwrites the eight bytes of the angle in place. In this record of 187 bytes they are at
    // offsets 165 to 172; a field added behind the angle would shift them.
    std::memcpy(body.data() + body.size() - 22, &bad, sizeof(bad));
    // The bad angle gets into the object by being read: the reader takes it as it is and leaves
    // finding it to the validity check.
    ReadBody(o, 35, body);
    CValidityStatusMap statuses;
    EXPECT_EQ(o.CheckValidity(0, &statuses), 1);
    // The status is returned and also filed in the map under the entity's address.
    EXPECT_EQ(statuses[&o], 1);
    EXPECT_EQ(o.CheckValidity(1, nullptr), 0);
    // The repair replaces an angle that is no number by 0.
    EXPECT_EQ(o.GetPersistedAngle(), 0.0);
    // A null entity is answered with 3 even in the mode that just reports, as the highest status
    // seen here.
    EXPECT_EQ(CheckEntityValidity(nullptr, 0, nullptr), 3);
}

TEST_F(RenderingOptionsTest, RecordLengthsAndExactBytesByFileVersion)
{
    CRenderingOptions o;
    const struct
    {
        int version;
        // Lengths without the entity part. From KORVANTA3_0 to KORVANTA4_0 the record grows by 129
        // - 125 = 4 bytes, the size of the horizon colour that version starts to store.
        size_t length;
    } lengths[] = {
        {KORVANTA3_0, 125}, {KORVANTA4_0, 129}, {KORVANTA5_0, 144}, {KORVANTA6_0, 179}, {KORVANTA7_0, 187}};
    for (const auto& row : lengths)
        EXPECT_EQ(Body(o, row.version).size(), row.length) << row.version;
    // The fixtures hold the defaults byte for byte, so a changed default, a changed field order or
    // a changed field size shows up here, even where the total length stays the same.
    EXPECT_EQ(Body(o, KORVANTA3_0), ReadFixture("renderingoptions_defaults_3000.bin"));
    EXPECT_EQ(Body(o, KORVANTA7_0), ReadFixture("renderingoptions_defaults_7000.bin"));

    // An unknown version leaves the horizon colour out and says so; the rest is written.
    size_t unknownLength = 0;
    const std::string printed = CapturedOutput([&] { unknownLength = Body(o, 8000).size(); });
    EXPECT_NE(printed.find("failed assertion `0'"), std::string::npos);
    // The KORVANTA7_0 length less the four bytes of the horizon colour: 187 - 4 = 183.
    EXPECT_EQ(unknownLength, 183u);
}

TEST_F(RenderingOptionsTest, EveryVersionReadsBackWhatItWrote)
{
    for (int version : kvtest::kFileVersions)
    {
        CRenderingOptions written;
        SetEverything(written);
        const Bytes body = Body(written, version);
        CRenderingOptions read;
        // The schema comes from the version's own map, so the record is read with the number that
        // a file of that version carries for this class.
        ReadBody(read, static_cast<UINT>(CVersionMap::GetVersionMap(version)->Find("CRenderingOptions")),
                 body);
        // Settings first stored by KORVANTA5_0 or KORVANTA6_0 are expected as written from that
        // version on, and with the reader's default before it.
        const bool b5 = version >= KORVANTA5_0;
        const bool b6 = version >= KORVANTA6_0;
        const CRenderingOptions defaults;
        // Settings every version keeps.
        EXPECT_EQ(read.GetRenderMode(), 5) << version;
        // SetEverything chose values that differ from the defaults, so each match below shows a
        // value that came through the record.
        EXPECT_TRUE(read.GetModelTransparency()) << version;
        EXPECT_FALSE(read.GetMaterialTransparency()) << version;
        EXPECT_EQ(read.GetEdgeDisplayMode(), 2) << version;
        EXPECT_EQ(read.GetHighlightColor(), CColor(7, 8, 9, 255)) << version;
        EXPECT_TRUE(read.GetDisplayShadowsCopy()) << version;
        EXPECT_EQ(read.GetSilhouetteWidth(), 7) << version;
        // Written by every version: older readers lost it and every later field with it.
        EXPECT_TRUE(read.GetDrawHidden()) << version;
        EXPECT_EQ(read.GetFaceColorMode(), 1) << version;
        EXPECT_EQ(read.GetFaceBackColor(), CColor(16, 17, 18, 255)) << version;
        EXPECT_DOUBLE_EQ(read.GetInstanceFade(), 0.2) << version;
        EXPECT_EQ(read.GetGroundTransparency(), 33) << version;
        EXPECT_EQ(read.GetSectionCutWidth(), 9) << version;
        EXPECT_EQ(read.GetTransparencySort(), 2) << version;
        // What a version drops keeps the reader's defaults.
        EXPECT_EQ(read.GetDrawDepthQue(), b5) << version;
        // Written as 9. A version that drops it leaves the default of 5.
        EXPECT_EQ(read.GetLineEndWidth(), b5 ? 9 : 5) << version;
        EXPECT_EQ(read.GetLockedColor(), b5 ? CColor(40, 41, 42, 255) : defaults.GetLockedColor()) << version;
        EXPECT_EQ(read.GetDisplayFog(), b6) << version;
        EXPECT_EQ(read.GetFogHint(), b6 ? 2 : 1) << version;
        EXPECT_EQ(read.GetEdgeType(), b6 ? 1 : 0) << version;
        EXPECT_EQ(read.GetHideConstructionGeometry(), b6) << version;
        // Written as off with a default of on, so the expected value is the reverse of b6.
        EXPECT_EQ(read.GetDisplayWatermarks(), !b6) << version;
        EXPECT_EQ(read.GetHorizonColor(), version >= KORVANTA4_0 ? CColor(25, 26, 27, 255) : CColor::kNone)
            << version;
        // Stored from KORVANTA7_0 on; older records leave the default of 0.5 instead of the
        // written 0.8.
        EXPECT_DOUBLE_EQ(read.GetModelTransparencyAlpha(), version >= KORVANTA7_0 ? 0.8 : 0.5) << version;
        // Written again, the same bytes.
        EXPECT_EQ(Body(read, version), body) << version;
    }
}

TEST_F(RenderingOptionsTest, AVersion3000RecordHasNoHorizonNorLockedColourAndBothFlagsOn)
{
    CRenderingOptions written;
    // This version has no room for either colour, so neither (1, 1, 1) nor (2, 2, 2) may turn up
    // in the object read.
    written.SetHorizonColor(CColor(1, 1, 1, 255));
    written.SetLockedColor(CColor(2, 2, 2, 255));
    Bytes body = Body(written, KORVANTA3_0);
    // The stored flags around the angle say off; the reader of this schema takes them as on.
    body[body.size() - 10] = 0;
    // The angle's eight bytes lie between the two flags. In this record of 125 bytes the flags are
    // at offsets 115 and 124, and the angle at 116 to 123.
    body[body.size() - 1] = 0;
    CRenderingOptions read;
    // Set beforehand, so kNone afterwards shows that the reader clears the colour and doesn't just
    // leave it alone.
    read.SetHorizonColor(CColor(9, 9, 9, 255));
    ReadBody(read, 22, body);
    EXPECT_EQ(read.GetHorizonColor(), CColor::kNone);
    EXPECT_EQ(read.GetLockedColor(), CColor::kRed);
    EXPECT_TRUE(read.GetPersistedFlag2());
    EXPECT_TRUE(read.GetPersistedFlag3());
}

TEST_F(RenderingOptionsTest, OlderSchemasFromHandBuiltRecords)
{
    const struct
    {
        UINT schema;
        const char* fixture;
        // Each check looks at the settings whose storage or meaning is special at that schema, not
        // at the whole record.
        std::function<void(const CRenderingOptions&)> check;
    } table[] = {
        {5, "renderingoptions_schema5.bin",
         [](const CRenderingOptions& o)
         {
             EXPECT_EQ(o.GetRenderMode(), 2); // the old textured mode
             EXPECT_TRUE(o.GetTexture());
             EXPECT_EQ(o.GetEdgeDisplayMode(), 1); // a flag then
             EXPECT_TRUE(o.GetDisplayColorByLayer());
             EXPECT_EQ(o.GetHighlightColor(), CColor(255, 255, 0, 255));
         }},
        {9, "renderingoptions_schema9.bin",
         [](const CRenderingOptions& o)
         {
             EXPECT_EQ(o.GetHighlightColor(), CColor::kYellow); // black meant unset
             EXPECT_EQ(o.GetEdgeDisplayMode(), 2);
             EXPECT_TRUE(o.GetDrawHidden());
             EXPECT_EQ(o.GetFaceColorMode(), 1);
             EXPECT_EQ(o.GetConstructionColor(), CColor::kGray);
         }},
        {13, "renderingoptions_schema13.bin",
         [](const CRenderingOptions& o)
         {
             EXPECT_EQ(o.GetSkyColor(), CColor(140, 165, 255, 255)); // a stored 0 is not taken
             EXPECT_EQ(o.GetGroundColor(), CColor(4, 5, 6, 255));
             EXPECT_TRUE(o.GetDrawHorizon());
             EXPECT_TRUE(o.GetDrawGround()); // -1 leaves it as it was
             EXPECT_FALSE(o.GetDrawUnderground());
             EXPECT_EQ(o.GetGroundTransparency(), 70);
             EXPECT_DOUBLE_EQ(o.GetInactiveFade(), 0.25);
             EXPECT_EQ(o.GetConstructionColor(), CColor(7, 8, 9, 255));
         }},
        {16, "renderingoptions_schema16.bin",
         [](const CRenderingOptions& o)
         {
             EXPECT_EQ(o.GetSectionCutWidth(), 20);
             EXPECT_FALSE(o.GetMaterialTransparency()); // stored late at this schema
             EXPECT_TRUE(o.GetModelTransparency());
             EXPECT_TRUE(o.GetPersistedFlag2() && o.GetPersistedFlag3());
         }},
        {18, "renderingoptions_schema18.bin",
         [](const CRenderingOptions& o)
         {
             EXPECT_EQ(o.GetTransparencySort(), 1);
             EXPECT_FALSE(o.GetModelTransparency()); // a mode of 0
         }},
        {19, "renderingoptions_schema19.bin",
         [](const CRenderingOptions& o)
         {
             EXPECT_FALSE(o.GetModelTransparency()); // mode 2
             EXPECT_TRUE(o.GetMaterialTransparency());
             EXPECT_EQ(o.GetTransparencySort(), 2);
         }},
        {23, "renderingoptions_schema23.bin",
         [](const CRenderingOptions& o)
         {
             EXPECT_FALSE(o.GetPersistedFlag2()); // read as stored from here on
             EXPECT_FALSE(o.GetPersistedFlag3());
             EXPECT_EQ(o.GetHorizonColor(), CColor::kNone);
             EXPECT_FALSE(o.GetMaterialTransparency());
         }},
        {33, "renderingoptions_schema33.bin",
         [](const CRenderingOptions& o)
         {
             EXPECT_EQ(o.GetLockedColor(), CColor(50, 51, 52, 255));
             EXPECT_TRUE(o.GetDrawProfilesOnly());
             EXPECT_EQ(o.GetFogHint(), 3);
             EXPECT_TRUE(o.GetHideConstructionGeometry());
             EXPECT_FALSE(o.GetDisplayWatermarks());
             EXPECT_EQ(o.GetHorizonColor(), CColor(30, 31, 32, 255));
             EXPECT_DOUBLE_EQ(o.GetModelTransparencyAlpha(), 0.5);
         }},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.fixture);
        CRenderingOptions o;
        // These two don't have their default state before the read. The texture that is on after
        // schema 5 must then come from the record, and the ground that is still drawn after schema
        // 13 shows that the stored -1 left it alone.
        o.SetTexture(false);
        o.SetDrawGround(true);
        // ReadBody also compares the sentinel, so each fixture proves the length read for its
        // schema besides the values checked next.
        ReadBody(o, row.schema, ReadFixture(row.fixture));
        row.check(o);
    }
}

TEST_F(RenderingOptionsTest, Schema33HandsItsFlagToTheModelsMipMaps)
{
    kvtest::NotificationLog log("ModelMipmapChangedNotification");
    // Mip maps have to be on at the start, or the off state below could not be put down to the
    // record.
    ASSERT_TRUE(m_pModel->GetUseMipMaps());
    // Read into the live settings, since they have a model to pass the flag on to.
    ReadBody(Live(), 33, ReadFixture("renderingoptions_schema33.bin"));
    EXPECT_FALSE(m_pModel->GetUseMipMaps());
    ASSERT_EQ(log.values.size(), 1u);
    // The notification carries the model itself, not its options.
    EXPECT_EQ(log.values[0], m_pModel);
    m_pModel->SetUseMipMaps(false); // unchanged: nothing posted
    EXPECT_EQ(log.values.size(), 1u);
}

TEST_F(RenderingOptionsTest, ATruncatedRecordFailsTheRead)
{
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CRenderingOptions), 35}});
    CRenderingOptions o;
    // Calls Serialize directly instead of ReadBody, which would append a sentinel to a record that
    // is meant to end too early.
    EXPECT_TRUE(kvtest::LoadFails(ReadInvalidFixture("renderingoptions_truncated.bin"),
                                  [&](CArchive& ar) { o.Serialize(ar); }));
}

TEST_F(RenderingOptionsTest, FirstTexturedAndTransparentMaterialsSwitchOnce)
{
    // Erasing deletes an entity while nothing is recorded for undo, so the three Erase calls at
    // the end free the materials.
    CUndoSuspend suspend(true);
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(2 * 2 * 3, 90);
    pDib->Create(2, 2, 24, pixels.data(), 1.0);
    auto* pTextured = new CMaterial;
    pTextured->SetTexture(new CTexture(u"wall.png", pDib, 12.0, 12.0));
    pTextured->SetType(kMaterialTexture);
    auto* pPlain = new CMaterial;
    auto* pClear = new CMaterial;
    // The material is given both the switch and a value below opaque; pPlain has neither and
    // counts as opaque.
    pClear->SetUseTransparency(true);
    pClear->SetTransparency(0.5);

    CRenderingOptions& o = Live();
    // Starts without textures and transparency, so both switches can be seen to come on.
    o.SetRenderMode(1);
    o.SetTexture(false);
    o.SetMaterialTransparency(false);
    {
        ChangeCodes log;
        o.CheckTexturedMaterial(pPlain, false); // not textured: stays armed
        o.CheckMaterialTransparency(pPlain);    // opaque: stays armed
        o.CheckTexturedMaterial(nullptr, false);
        o.CheckMaterialTransparency(nullptr);
        EXPECT_TRUE(log.values.empty());
        o.CheckMaterialTransparency(pClear);
        o.CheckTexturedMaterial(pTextured, false);
        // The transparent material posts 39. The textured one then posts two codes: 1, as the
        // render mode goes from 1 to 2, and 3 for the texture switch.
        EXPECT_EQ(log.values, (std::vector<int>{39, 1, 3}));
    }
    EXPECT_EQ(o.GetRenderMode(), 2);
    EXPECT_TRUE(o.GetTexture());
    EXPECT_TRUE(o.GetMaterialTransparency());
    // The user switches both off again; later materials leave them.
    o.SetTexture(false);
    o.SetMaterialTransparency(false);
    o.CheckMaterialTransparency(pClear);
    // The second argument forces the switch, but not once it has been used up: the texture stays
    // off.
    o.CheckTexturedMaterial(pTextured, true);
    EXPECT_FALSE(o.GetTexture());
    EXPECT_FALSE(o.GetMaterialTransparency());
    // New settings are armed again, and forcing needs no material.
    o.SetDefaults();
    // Defaults have the texture on, so it has to be switched off before the forced call can show
    // an effect.
    o.SetTexture(false);
    o.CheckTexturedMaterial(nullptr, true);
    EXPECT_TRUE(o.GetTexture());
    pTextured->Erase();
    pPlain->Erase();
    pClear->Erase();
}

} // namespace

namespace
{

class DisplayOverrideTest : public RenderingOptionsTest
{
protected:
    void SetUp() override
    {
        RenderingOptionsTest::SetUp();
        // Has to follow the base SetUp, which provides the model. The override reaches the
        // settings and the shadows through the view's answer.
        m_view.answers.pModel = m_pModel;
    }

    kvtest::RecordingView m_view;
};

// Every setting a rendering can see, for before-and-after comparisons.
std::string Snapshot(CRenderingOptions& o)
{
    // Uses the newest version here because its record is the longest. Three settings outside the
    // record are added as characters: view name, tool drawing and component context all on end the
    // text with "V12", all off with "v--".
    const Bytes body = Body(o, KORVANTA7_0);
    return std::string(body.begin(), body.end()) + (o.GetShowViewName() ? "V" : "v") +
           (o.GetToolDrawing() ? "1" : "-") + (o.GetComponentContext() ? "2" : "-");
}

TEST_F(DisplayOverrideTest, PlainDrawingIsStrippedQuietlyAndRestoredAloud)
{
    CRenderingOptions& o = Live();
    // The settings changed here differ from what plain drawing asks for, so a failed restore
    // couldn't go unnoticed.
    o.SetBackgroundColor(CColor::kGray);
    o.SetForegroundColor(CColor::kBlue);
    o.SetDrawGround(true);
    m_pModel->GetShadowInfo()->SetDisplayNorth(true);
    const std::string before = Snapshot(o);
    // The recorders start after the settings are made and before the override, so they hold what
    // the override itself posts.
    ChangeCodes codes;
    kvtest::NotificationLog shadows("ShadowNotification");
    kvtest::NotificationLog restored("DisplayOverrideRestoreNotification");
    {
        // The constructor strips the settings and the destructor at the end of the block restores
        // them, so the checks in between see the stripped state.
        CDisplayOverride override(&m_view, CDisplayOverride::kPlain);
        EXPECT_EQ(o.GetBackgroundColor(), CColor::kWhite);
        EXPECT_EQ(o.GetForegroundColor(), CColor::kBlack);
        EXPECT_FALSE(o.GetDrawSilhouettes());
        EXPECT_FALSE(o.GetDrawGround());
        EXPECT_FALSE(o.GetDisplayWatermarks());
        EXPECT_FALSE(o.GetDisplaySketchAxes());
        EXPECT_FALSE(o.GetShowViewName());
        EXPECT_FALSE(o.GetToolDrawing() || o.GetComponentContext());
        EXPECT_FALSE(m_pModel->GetShadowInfo()->GetDisplayNorth());
        EXPECT_TRUE(o.GetDisplayText()); // not asked for
        EXPECT_TRUE(codes.values.empty());
        EXPECT_TRUE(shadows.values.empty());
        EXPECT_TRUE(restored.values.empty());
    }
    EXPECT_EQ(Snapshot(o), before);
    EXPECT_TRUE(m_pModel->GetShadowInfo()->GetDisplayNorth());
    ASSERT_FALSE(codes.values.empty());
    // The same closing 0 that an assignment of the settings posts, so a listener can tell that the
    // set is complete.
    EXPECT_EQ(codes.values.back(), 0);
    // Sketch axes 35, silhouettes 8, ground 48, background 12, foreground 13 and watermarks 54.
    // Their order is left open, and further codes may be among them.
    for (int code : {35, 8, 48, 12, 13, 54})
        EXPECT_NE(std::find(codes.values.begin(), codes.values.end(), code), codes.values.end()) << code;
    ASSERT_EQ(restored.values.size(), 1u);
    // The restore is posted once and carries the address of the view that was drawn.
    EXPECT_EQ(restored.values[0], &m_view);
}

TEST_F(DisplayOverrideTest, FlagsTakeOffWhatTheyName)
{
    CRenderingOptions& o = Live();
    CShadowInfo& shadows = *m_pModel->GetShadowInfo();
    const struct
    {
        int flags;
        // Asked while the override is in force. For the two sketch axes flags it checks that the
        // axes are still there, not that something is gone.
        std::function<bool()> stripped;
    } table[] = {
        {CDisplayOverride::kNoShadows, [&] { return !shadows.AreShadowsDisplayed(); }},
        {CDisplayOverride::kNoTextOrDims, [&] { return !o.GetDisplayText() && !o.GetDisplayDims(); }},
        {CDisplayOverride::kWhiteBackground, [&]
         { return o.GetBackgroundColor() == CColor::kWhite && o.GetForegroundColor() == CColor::kBlack; }},
        {CDisplayOverride::kNoWatermarks, [&] { return !o.GetDisplayWatermarks(); }},
        {CDisplayOverride::kKeepSketchAxes, [&] { return o.GetDisplaySketchAxes(); }},
        {CDisplayOverride::kShowSketchAxes, [&] { return o.GetDisplaySketchAxes(); }},
    };
    for (const auto& row : table)
    {
        // Set again on each pass, so every row starts with shadows to take off and with colours
        // that are neither white nor black.
        shadows.SetDisplayShadows(true);
        o.SetBackgroundColor(CColor::kGray);
        o.SetForegroundColor(CColor::kRed);
        const std::string before = Snapshot(o);
        // Created after the shadows are switched on, so that change isn't counted against the
        // override.
        kvtest::NotificationLog shadowNotes("ShadowNotification");
        {
            CDisplayOverride override(&m_view, row.flags);
            EXPECT_TRUE(row.stripped()) << row.flags;
            EXPECT_TRUE(shadowNotes.values.empty()) << row.flags;
        }
        EXPECT_EQ(Snapshot(o), before) << row.flags;
        EXPECT_TRUE(shadows.AreShadowsDisplayed()) << row.flags;
    }
    // A white background is left alone by the conditional flag, foreground included.
    o.SetBackgroundColor(CColor::kWhite);
    {
        CDisplayOverride override(&m_view, CDisplayOverride::kWhiteBackground);
        // The loop left the foreground red. Since the background is white already, the flag
        // changes neither colour, and red stays where black would otherwise have come.
        EXPECT_EQ(o.GetForegroundColor(), CColor::kRed);
    }
}

TEST_F(DisplayOverrideTest, NoViewDoesNothingAndASecondBeginKeepsTheFirstSettings)
{
    ChangeCodes codes;
    kvtest::NotificationLog restored("DisplayOverrideRestoreNotification");
    {
        CDisplayOverride idle(nullptr, CDisplayOverride::kPlain);
        // An explicit Restore followed by the destructor: without a view both have nothing to put
        // back and post nothing.
        idle.Restore();
    }
    EXPECT_TRUE(codes.values.empty());
    EXPECT_TRUE(restored.values.empty());

    CRenderingOptions& o = Live();
    o.SetBackgroundColor(CColor::kGray);
    const std::string before = Snapshot(o);
    {
        CDisplayOverride override(&m_view, CDisplayOverride::kPlain);
        const std::string printed =
            CapturedOutput([&] { override.Begin(&m_view, CDisplayOverride::kNoTextOrDims); });
        // The second Begin reports that a view is already set but still applies its own flags, so
        // the text goes off as well.
        EXPECT_NE(printed.find("failed assertion `!m_pView'"), std::string::npos);
        EXPECT_FALSE(o.GetDisplayText());
    }
    // The settings of before the first Begin, not the stripped ones the second saw.
    EXPECT_EQ(Snapshot(o), before);
    // Two Begin calls end in a single restore, posted when the object is destroyed.
    EXPECT_EQ(restored.values.size(), 1u);
}

} // namespace
