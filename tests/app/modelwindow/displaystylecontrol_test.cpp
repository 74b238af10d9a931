/*
 * Checks a six-segment control that shows a model's display style: segment 0 is the X-ray toggle
 * and segments 1 to 5 are the mutually exclusive styles. The tests change a model's rendering
 * options, post notifications or call the control directly, then compare the segments in a compact
 * text form. Clicks are checked the other way round, by the action names that arrive at a
 * recording first responder. The fixture swaps process-wide state (resource path, undo recording,
 * active model) for each test and puts it back or clears it, so tests must reach it through the
 * fixture.
 */
#include "app/modelwindow/displaystylecontrol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/bundle.h"
#include "platform/base/notifications.h"
#include "platform/views/responder.h"

namespace
{

// The first responder: writes down every display-style action it gets.
class ActionRecorder : public platform::Responder
{
public:
    const platform::ActionTable* actionTable() const override
    {
        // Built once and shared by all recorders, so the handlers capture only the action's name
        // and find the recorder through the responder they are passed.
        static const platform::ActionTable table = []
        {
            platform::ActionTable t;
            for (const char* action : {"toggleGlobalTransparency:", "renderWireframe:", "renderHiddenLine:",
                                       "renderShaded:", "renderTextures:", "renderMonochrome:"})
            {
                t[action] = [action](platform::Responder& r, void*)
                { static_cast<ActionRecorder&>(r).actions.push_back(action); };
            }
            return t;
        }();
        return &table;
    }
    std::vector<std::string> actions;
};

// "0" X-ray off, "x" X-ray on, "-" X-ray disabled; then the selected style segment.
std::string Shown(const DisplayStyleControl& control)
{
    // Disabled is tested first, so a disabled X-ray segment reads "-" whether or not it is
    // selected. Every selected style adds its digit: "x2" is X-ray on with segment 2, while two
    // styles on at once would give something like "023" and fail the comparison.
    std::string text = !control.isEnabledForSegment(0) ? "-" : control.isSelectedForSegment(0) ? "x" : "0";
    for (int i = 1; i < control.segmentCount(); ++i)
    {
        if (control.isSelectedForSegment(i))
            text += std::to_string(i);
    }
    return text;
}

// Two fresh models for each test, of which only m_pModel is active at the start; m_pOther serves
// the test of a control bound to a model that is not the active one.
class DisplayStyleControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        // The flag is global: its value is kept here and restored in TearDown, or later tests in
        // the same process would run with recording off.
        m_bSavedRecording = g_bUndoRecording;
        g_bUndoRecording = false;
        m_pModel = new CKorvantaModel();
        m_pOther = new CKorvantaModel();
        CKorvantaModel::SetActiveModel(m_pModel);
    }
    void TearDown() override
    {
        // Cleared before the releases, so that the active model never refers to a released one.
        CKorvantaModel::SetActiveModel(nullptr);
        m_pModel->Release();
        m_pOther->Release();
        g_bUndoRecording = m_bSavedRecording;
        platform::Bundle::main().setResourcePath(m_savedResources);
        // A test's recorder is a local of its body and is gone by now, so it must not remain first
        // responder.
        platform::setFirstResponder(nullptr);
    }
    CRenderingOptions& Options(CKorvantaModel* pModel) { return *pModel->GetRenderingOptions(); }

    CKorvantaModel* m_pModel = nullptr;
    CKorvantaModel* m_pOther = nullptr;
    std::filesystem::path m_savedResources;
    bool m_bSavedRecording = false;
};

} // namespace

TEST_F(DisplayStyleControlTest, SegmentsFollowTheRenderingOptions)
{
    DisplayStyleControl control;
    struct Case
    {
        int renderMode;
        bool texture;
        bool xray;
        const char* shown;
    };
    // Texture matters only in mode 2, which shows segment 4 with it and 3 without; modes 1, 3 and
    // 5 show 2, 3 and 5 either way.
    const Case cases[] = {
        {0, false, true, "-1"}, // wireframe: X-ray off and unavailable
        {1, false, false, "02"}, {1, true, true, "x2"},   {2, true, false, "04"},
        {2, false, true, "x3"},  {3, false, false, "03"}, {5, true, false, "05"},
    };
    for (const Case& c : cases)
    {
        Options(m_pModel).SetTexture(c.texture);
        Options(m_pModel).SetModelTransparency(c.xray);
        Options(m_pModel).SetRenderMode(c.renderMode);
        EXPECT_EQ(Shown(control), c.shown) << c.renderMode << c.texture << c.xray;
    }

    // Texture off on a shaded model: from textures to shaded.
    Options(m_pModel).SetRenderMode(2);
    Options(m_pModel).SetModelTransparency(false);
    Options(m_pModel).SetTexture(true);
    EXPECT_EQ(Shown(control), "04");
    Options(m_pModel).SetTexture(false);
    EXPECT_EQ(Shown(control), "03");

    // Codes that do not touch the style leave the segments alone, however the options stand.
    {
        // Changes the mode without the control hearing of it: the options now say hidden line
        // while the segments still say "03". Only with this mismatch can the codes below reveal
        // whether the control reads the options again.
        CNotificationSuspender quiet;
        Options(m_pModel).SetRenderMode(1);
    }
    for (int code : {4, 5, -1, 47})
    {
        RenderingOptionsChange change{code, &Options(m_pModel)};
        control.onROPChange(&change);
        EXPECT_EQ(Shown(control), "03") << code;
    }
    // Code 0 does touch the style, so the control catches up with the mode set quietly above.
    RenderingOptionsChange change{0, &Options(m_pModel)};
    control.onROPChange(&change);
    EXPECT_EQ(Shown(control), "02");
    // A null change has to be tolerated; returning from the call is the whole check.
    control.onROPChange(nullptr);
}

TEST_F(DisplayStyleControlTest, ABoundControlIgnoresOtherModels)
{
    for (CKorvantaModel* pModel : {m_pModel, m_pOther})
    {
        Options(pModel).SetTexture(false);
        Options(pModel).SetModelTransparency(false);
        Options(pModel).SetRenderMode(2);
    }
    // Bound to the model that is not active, so following the active model by mistake would show
    // up.
    DisplayStyleControl bound(m_pOther, 0);
    DisplayStyleControl following;
    EXPECT_EQ(Shown(bound), "03");

    Options(m_pModel).SetRenderMode(1);
    EXPECT_EQ(Shown(bound), "03");
    EXPECT_EQ(Shown(following), "02");
    Options(m_pOther).SetRenderMode(5);
    EXPECT_EQ(Shown(bound), "05");
    EXPECT_EQ(Shown(following), "05"); // an unbound control follows every model's changes

    // A new active model: the unbound control shows it; the bound one does not listen, and after a
    // revert it shows its own model, not the active one.
    CKorvantaModel::SetActiveModel(m_pOther);
    // Moves the unbound control off "05", since it follows this model too. The "05" expected next
    // therefore proves that the notification made it read the new active model.
    Options(m_pModel).SetRenderMode(0);
    platform::NotificationCenter::defaultCenter().postNotificationName("ModelChangedNotification");
    EXPECT_EQ(Shown(following), "05");
    CKorvantaModel::SetActiveModel(m_pModel);
    platform::NotificationCenter::defaultCenter().postNotificationName("ModelDidRevert");
    EXPECT_EQ(Shown(following), "-1");
    EXPECT_EQ(Shown(bound), "05");
}

TEST_F(DisplayStyleControlTest, SizesImagesAndTips)
{
    struct Case
    {
        double height;
        int size;
        double segmentWidth;
    };
    // Heights 28 and 29 lie on either side of the switch from small to regular. The given width of
    // 200 is not kept: the frame becomes six segments wide, 6 * 25 = 150 or 6 * 29 = 174.
    for (const Case& c : {Case{28, 1, 25}, Case{29, 0, 29}, Case{32, 0, 29}})
    {
        DisplayStyleControl control(platform::Rect{5, 6, 200, c.height});
        EXPECT_EQ(control.controlSize(), c.size) << c.height;
        EXPECT_EQ(control.widthForSegment(5), c.segmentWidth) << c.height;
        EXPECT_EQ(control.frame().width, 6 * c.segmentWidth) << c.height;
        EXPECT_EQ(control.model(), nullptr);
    }
    // With a model the size is given outright and the height follows from it.
    DisplayStyleControl small(m_pModel, 1);
    EXPECT_EQ(small.frame().height, 20);
    DisplayStyleControl regular(m_pModel, 0);
    EXPECT_EQ(regular.frame().height, 32);
    // Any number of segments may be on in this mode, which X-ray needs beside a style; keeping the
    // styles exclusive is thus left to the control.
    EXPECT_EQ(regular.trackingMode(), platform::kSegmentSwitchTrackingSelectAny);

    const char* images[] = {"tbXRay_Small",  "DisplayWireframe", "DisplayHidden",
                            "DisplayShaded", "DisplayTexture",   "16x16_render_monochrome"};
    ASSERT_EQ(regular.segmentCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(regular.imageName(i), images[i]);
        EXPECT_EQ(regular.tagForSegment(i), i);
    }
    EXPECT_EQ(regular.toolTip(1), platform::String(u"Wireframe")); // the last line of the resource
    EXPECT_EQ(regular.toolTip(0), platform::String(u"X-ray"));
}

TEST_F(DisplayStyleControlTest, ClicksSendTheSegmentsActionsAlongTheChain)
{
    ActionRecorder recorder;
    platform::setFirstResponder(&recorder);
    Options(m_pModel).SetRenderMode(2);
    DisplayStyleControl control;
    // Each segment once and out of order, so a mix-up of actions shows. The recorder changes no
    // options, so the model stays in mode 2 and X-ray stays clickable.
    for (int segment : {2, 0, 4, 1, 5, 3})
        control.performClickOnSegment(segment);
    const std::vector<std::string> expected = {
        "renderHiddenLine:", "toggleGlobalTransparency:", "renderTextures:",
        "renderWireframe:",  "renderMonochrome:",         "renderShaded:"};
    EXPECT_EQ(recorder.actions, expected);

    // In wireframe the X-ray segment takes no click.
    Options(m_pModel).SetRenderMode(0);
    recorder.actions.clear();
    control.performClickOnSegment(0);
    EXPECT_TRUE(recorder.actions.empty());
}

// The style segments are one choice: clicking the segment already on (its action changes nothing)
// leaves it on, and so does a click whose action changes the style elsewhere than in the control.
TEST_F(DisplayStyleControlTest, TheSegmentOnStaysOnWhenClickedAgain)
{
    ActionRecorder recorder;
    platform::setFirstResponder(&recorder);
    Options(m_pModel).SetRenderMode(2);
    Options(m_pModel).SetTexture(false);
    DisplayStyleControl control;
    ASSERT_EQ(Shown(control), "03");
    for (int click = 0; click < 2; ++click)
    {
        // Select-any tracking by itself would switch the clicked segment off and leave "0".
        control.performClickOnSegment(3);
        EXPECT_EQ(Shown(control), "03") << click;
    }
    // A segment of another style whose action was not taken: the shown style keeps its segment.
    control.performClickOnSegment(2);
    // Without the correction both styles would be on and the text would be "023". The click still
    // sends its action, as the third entry below shows.
    EXPECT_EQ(Shown(control), "03");
    EXPECT_EQ(recorder.actions,
              (std::vector<std::string>{"renderShaded:", "renderShaded:", "renderHiddenLine:"}));
}
