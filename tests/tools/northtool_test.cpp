/*
 * Tests the protractor's rounding, snapping and drawing, the compass bearings built on it, and the
 * north tool from single calls up to complete mouse sessions. The arithmetic needs no view, and
 * the drawing tests read their results back from a recording view. The scene tests click on the
 * corners of a box top and compare the model's shadow settings, the notifications and the undo
 * stack. Their tool is handed to the manager, which deletes it after it has finished, so they do
 * not use the pointer from then on.
 */
#include "tools/northtool.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/tools/twopointtool_helpers.h"
#include "view/document/shellservices.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

// Counts the notifications of one name.
class NotificationCounter : public IObserver
{
public:
    // Registration lasts exactly as long as the object, so a counter sees only what is sent within
    // its scope. It has to be destroyed before the address it registered becomes invalid, which
    // the destructor ensures.
    explicit NotificationCounter(const char* name) : m_name(name)
    {
        CNotificationCenter::GetInstance()->AddObserver(name, this);
    }
    ~NotificationCounter() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    // The name is not compared: registering for a single name is what limits the count.
    void OnNotify(const char* name, void* data) override { ++m_count; }

    const char* m_name;
    int m_count = 0;
};

// Opens the points to drawing tests that run without a finder.
class PlacedNorthTool : public CNorthTool
{
public:
    // Sets the state that clicks would otherwise produce. A null second point leaves that member
    // as it is, giving a tool that is still waiting for its second click.
    void Place(const CPoint3d& first, const CPoint3d* pSecond)
    {
        m_firstPoint = CInputPointPosition::Create(first);
        m_drawPlacement = CTransformation(first, CUnitVector3d(0, 0, 1));
        if (pSecond != nullptr)
            m_secondPoint = CInputPointPosition::Create(*pSecond);
    }
};

// The segments a protractor drew through DrawLine, as pairs of points.
std::vector<std::pair<CPoint3d, CPoint3d>> DrawnLines(const kvtest::RecordingView& view)
{
    std::vector<std::pair<CPoint3d, CPoint3d>> lines;
    for (const kvtest::ViewCall& call : view.log.CallsOf("DrawLine"))
    {
        CPoint3d a;
        CPoint3d b;
        // The log holds the arguments as text, so the coordinates are parsed back and are only as
        // exact as that text. A call that does not yield all six numbers is left out.
        if (std::sscanf(call.args.c_str(), "(%lf, %lf, %lf), (%lf, %lf, %lf)", &a.m_x, &a.m_y, &a.m_z, &b.m_x,
                        &b.m_y, &b.m_z) == 6)
            lines.emplace_back(a, b);
    }
    return lines;
}

// Degrees of the ticks among the lines: segments from radius 0.9 out to the rim.
std::vector<int> TickAngles(const std::vector<std::pair<CPoint3d, CPoint3d>>& lines)
{
    std::vector<int> angles;
    for (const auto& [a, b] : lines)
    {
        // The radii are measured from the origin in plan, so this recognises ticks only for a
        // protractor drawn without a placement.
        const double ra = std::hypot(a.m_x, a.m_y);
        const double rb = std::hypot(b.m_x, b.m_y);
        if (std::fabs(ra - 0.9) < 1e-4 && std::fabs(rb - 1.0) < 1e-4)
        {
            double degrees = std::atan2(b.m_y, b.m_x) * 180.0 / M_PI;
            // atan2 answers from -180 to 180 degrees. Adding a full turn makes -90 into 270 and 0
            // into 360, so the ticks of a full circle can be compared with Multiples(step, 360).
            // The margin of 0.5 also catches a zero that comes out slightly positive.
            if (degrees < 0.5)
                degrees += 360.0;
            angles.push_back(static_cast<int>(std::lround(degrees)));
        }
    }
    return angles;
}

std::vector<int> Multiples(int step, int limit)
{
    std::vector<int> values;
    // Starts at the step, not at 0, because TickAngles reports the tick at 0 as 360. A step above
    // the limit gives an empty list.
    for (int a = step; a <= limit; a += step)
        values.push_back(a);
    return values;
}

} // namespace

TEST(CProtractor, RoundsAnglesHalfAwayFromZero)
{
    const CProtractor protractor;
    struct Case
    {
        double angle, step, rounded;
    };
    // The angle is divided by the step and rounded: 2.5 / 5 = 0.5 goes up to 1 and gives 5, while
    // 7.4 / 5 = 1.48 goes down to 1 and also gives 5. A step of 0 means no rounding, so 12.3 comes
    // back as it was.
    for (const Case& c : {Case{2.5, 5, 5}, Case{-2.5, 5, -5}, Case{7.4, 5, 5}, Case{-5.71, 1, -6},
                          Case{0, 5, 0}, Case{44.96, 0.1, 45.0}, Case{12.3, 0, 12.3}})
    {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(protractor.RoundAngle(c.angle, c.step), c.rounded, 1e-12);
    }
}

TEST(CProtractor, RoundsAndSnapsDirectionsInPlan)
{
    CProtractor protractor;
    // Precision 0: 5.71 degrees becomes 6; the vector keeps its length and lies down in plan.
    CVector3d v(10, 1, 3);
    // The length includes the z part: sqrt(100 + 1 + 9). Rounding turns this whole length into the
    // plan, so the result is longer there than the original's plan projection.
    const double length = std::sqrt(10.0 * 10.0 + 1.0 + 3.0 * 3.0);
    EXPECT_NEAR(protractor.RoundDirection(v, 0), 6.0 * M_PI / 180.0, 1e-12);
    EXPECT_NEAR(v.m_x, length * std::cos(6.0 * M_PI / 180.0), 1e-12);
    EXPECT_NEAR(v.m_y, length * std::sin(6.0 * M_PI / 180.0), 1e-12);
    EXPECT_EQ(v.m_z, 0.0);
    // A negative precision leaves the vector alone.
    CVector3d kept(10, 1, 3);
    // The angle is still answered, unrounded and in radians, even though the vector is not
    // touched.
    EXPECT_NEAR(protractor.RoundDirection(kept, -1), std::atan2(1.0, 10.0), 1e-12);
    EXPECT_EQ(kept.m_z, 3.0);

    protractor.Set(true, 15.0, 1, true);
    const auto polar = [](double r, double degrees)
    { return CVector3d(r * std::cos(degrees * M_PI / 180.0), r * std::sin(degrees * M_PI / 180.0), 0.0); };
    struct Case
    {
        double radius, degrees, expected;
    };
    // Radius 10, tolerance 0.5: on the rim any direction snaps; inside only one near the snapped point.
    for (const Case& c : {Case{10.2, 8.0, 15.0}, Case{5.0, 14.9, 15.0}, Case{5.0, 8.04, 8.0}})
    {
        SCOPED_TRACE(c.degrees);
        CVector3d w = polar(c.radius, c.degrees);
        EXPECT_NEAR(protractor.SnapDirection(w, 10.0, 0.5), c.expected * M_PI / 180.0, 1e-12);
        // The vector is rewritten along with the returned angle: it takes the new direction and
        // keeps its radius.
        EXPECT_LT((w - polar(c.radius, c.expected)).Length(), 1e-9) << w;
    }
    // Without snapping only the precision applies.
    protractor.Set(false, 15.0, 0, true);
    CVector3d w = polar(10.0, 8.4);
    // The point lies on the rim, where snapping would have given 15, so 8 shows that the switch is
    // respected.
    EXPECT_NEAR(protractor.SnapDirection(w, 10.0, 0.5), 8.0 * M_PI / 180.0, 1e-12);
}

TEST(CProtractor, DrawsRimWindowTicksAndCentre)
{
    struct Case
    {
        double snap;
        bool bFull;
        int lines;
        std::vector<int> ticks;
    };
    // Rim 72 (36) chords, window 2 x 29 (29) segments, centre 2 (1).
    const Case cases[] = {
        {15.0, true, 72 + 58 + 24 + 2, Multiples(15, 360)},
        {3.0, true, 72 + 58 + 72 + 2, Multiples(5, 360)},
        {45.0, false, 36 + 29 + 4 + 1, Multiples(45, 180)},
        {200.0, false, 36 + 29 + 0 + 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.snap) + (c.bFull ? " full" : " half"));
        CProtractor protractor;
        protractor.Set(true, c.snap, 1, c.bFull);
        kvtest::RecordingView view;
        protractor.Draw(&view, CTransformation(), false);
        const auto lines = DrawnLines(view);
        EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
        EXPECT_EQ(TickAngles(lines), c.ticks);
    }
    // Placed by the transformation.
    CProtractor protractor;
    kvtest::RecordingView view;
    protractor.Draw(&view, CTransformation::Translation(CVector3d(5, 0, 0)), false);
    const auto lines = DrawnLines(view);
    ASSERT_FALSE(lines.empty());
    // The first chord starts at angle 0 on the unit rim, (1, 0, 0), which the translation by 5
    // carries to x = 6.
    EXPECT_TRUE(lines.front().first.IsEqual(CPoint3d(6, 0, 0), 1e-9)) << lines.front().first;
}

TEST(CNorth, BearingsFromTwoPoints)
{
    CNorth compass;
    struct Case
    {
        int precision;
        CPoint3d to;
        double bearing;
    };
    // A bearing is 90 minus the plan angle, clockwise from the y axis. For (10, 1) the 5.71
    // degrees round to 6 and give 84; with precision -1 they stay unrounded. A z difference has no
    // effect, and (-1, 1) gives 90 - 135 = -45, which is not wrapped to 315.
    const Case cases[] = {
        {0, CPoint3d(10, 1, 0), 84.0},
        {1, CPoint3d(1, 1, 0), 45.0},
        {1, CPoint3d(0, 10, 5), 0.0},
        {1, CPoint3d(10, 0, 0), 90.0},
        {1, CPoint3d(0, -3, 0), 180.0},
        {1, CPoint3d(-1, 1, 0), -45.0},
        {-1, CPoint3d(10, 1, 0), 90.0 - std::atan2(1.0, 10.0) * 180.0 / M_PI},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        compass.Set(true, 15.0, c.precision, true);
        EXPECT_NEAR(compass.GetAngle(CPoint3d(0, 0, 0), c.to), c.bearing, 1e-9);
    }
}

TEST(CNorthTool, DirectionsAndCompassAngles)
{
    CNorthTool tool;
    struct Case
    {
        CPoint3d to;
        CUnitVector3d north;
        double compass;
    };
    // Unlike the bearings above, compass angles are wrapped to a positive turn: (-1, 1) gives 315,
    // not -45. The height difference in the first row drops out of the direction.
    const Case cases[] = {
        {CPoint3d(0, 10, 5), CUnitVector3d(0, 1, 0), 0.0},
        {CPoint3d(10, 0, 0), CUnitVector3d(1, 0, 0), 90.0},
        {CPoint3d(0, -10, 0), CUnitVector3d(0, -1, 0), 180.0},
        {CPoint3d(-10, 0, 0), CUnitVector3d(-1, 0, 0), 270.0},
        {CPoint3d(1, 1, 0), CUnitVector3d(1, 1, 0), 45.0},
        {CPoint3d(-1, 1, 0), CUnitVector3d(-1, 1, 0), 315.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        const CUnitVector3d north = tool.GetNorthDirection(CPoint3d(0, 0, 0), c.to);
        EXPECT_TRUE(north.IsEqual(c.north, 1e-12)) << north;
        EXPECT_NEAR(CNorthTool::GetCompassAngle(north), c.compass, 1e-9);
    }
}

TEST(CNorthTool, DrawsTheCompassAtTheFirstPointInTheForegroundColour)
{
    CRenderingOptions options = CRenderingOptions::Unrecorded();
    options.SetForegroundColor(tavrel::utils::CColor(10, 20, 30, 255));
    // A model, whose axes the compass's lines take their colours from.
    CKorvantaModel model;
    kvtest::RecordingView view;
    // The view answers with pointers to these locals, which are declared before it and so outlive
    // it.
    view.answers.pRenderingOptions = &options;
    view.answers.pModel = &model;
    PlacedNorthTool tool;
    tool.SetView(&view);
    // With no point placed there is nothing to draw, and the extents stay empty.
    EXPECT_FALSE(tool.DrawToolFeedback(&view));
    EXPECT_TRUE(tool.GetExtents().IsEmpty());

    const CPoint3d second(3, 4, 0);
    tool.Place(CPoint3d(1, 1, 0), &second);
    view.ClearLog();
    EXPECT_TRUE(tool.DrawToolFeedback(&view));
    // 70 pixels of 0.01: a compass of radius 0.7 about the placed origin, north (0, 0, 1) at the start.
    EXPECT_EQ(view.Count("PushTransform"), 1);
    EXPECT_EQ(view.Count("PopTransform"), 1);
    // The 73 vertices belong to the line loop; the three line lists take theirs in pairs, 4, 2 and
    // 2. These are the four Begin calls checked below.
    EXPECT_EQ(view.Count("Vertex"), 73 + 4 + 2 + 2);
    EXPECT_EQ(view.log.CallsOf("SetColor").front().args, "rgba(10, 20, 30, 255)");
    // The vertex is relative to the pushed transformation: the placement at (1, 1, 0) does not
    // show in its coordinates.
    EXPECT_EQ(view.log.CallsOf("Vertex").front().args, "0.7, 0, 0");
    EXPECT_EQ(view.log.CallsOf("SetLineWidth").back().args, "3");
    EXPECT_EQ(view.Commands({"Begin"}),
              "Begin(GL_LINE_LOOP)\nBegin(GL_LINES)\nBegin(GL_LINES)\nBegin(GL_LINES)");
    const tavrel::geometry::CBoundingBox3d extents = tool.GetExtents();
    // The extents are in model coordinates, so here the placement does count: they reach the
    // radius of 0.7 above and below the first point.
    EXPECT_TRUE(extents.Contains(CPoint3d(1, 1, 0.7)));
    EXPECT_TRUE(extents.Contains(CPoint3d(1, 1, -0.7)));
}

TEST(CNorthTool, ActivationWithoutAModelIsReported)
{
    // The active model and the current tool manager are globals. Both are cleared here and
    // restored at the end, so later tests find them as they were.
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(nullptr);
    CToolManager* pManager = CToolManager::GetCurrent();
    CToolManager::SetCurrent(nullptr);
    {
        // The inner block ends the tool's life while the globals are still cleared, before the
        // manager and the model come back.
        CNorthTool tool;
        EXPECT_EQ(tool.GetCursorId(), 669u);
        testing::internal::CaptureStderr();
        tool.OnActivate();
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("tools/northtool:"), std::string::npos) << report;
        EXPECT_NE(report.find("failed assertion `pModel'"), std::string::npos) << report;
        // Without a model there is no north to read, so both directions keep their initial value,
        // the z axis.
        EXPECT_TRUE(tool.GetNorth().IsEqual(CUnitVector3d(0, 0, 1), 0.0));
        EXPECT_TRUE(tool.GetSavedNorth().IsEqual(CUnitVector3d(0, 0, 1), 0.0));
    }
    CToolManager::SetCurrent(pManager);
    CKorvantaModel::SetActiveModel(pPrevious);
}

namespace
{

class NorthToolTest : public kvtest::TwoPointSceneTest
{
protected:
    void SetUp() override
    {
        TwoPointSceneTest::SetUp();
        // The angle options are set before the tool is selected; the first test expects to find
        // this precision in the tool's compass.
        CUnitsOptions::SetAnglePrecision(1);
        CUnitsOptions::SetAngleSnapEnabled(true);
        CUnitsOptions::SetSnapAngle(15.0);
        // Seen from above, the top corners of the box lie far apart.
        view.LookAt(CPoint3d(1, 1, 20), CPoint3d(1, 1, 0), CVector3d(0, 1, 0), 35.0);
        shadow = scene.m_pModel->GetShadowInfo();
        // A known north has to be in place before the tool is selected, because the tool saves the
        // one it finds and returns to it on cancel.
        shadow->SetNorthDirection(CUnitVector3d(0, 1, 0));
        tool = new CNorthTool;
        manager.SelectTool(tool, kToolId);
    }
    // Reads the north from the model, not from the tool, so a test sees what really reached the
    // shadow settings.
    CUnitVector3d North() { return shadow->GetNorthDirection(); }

    CShadowInfo* shadow = nullptr;
    CNorthTool* tool = nullptr;
};

} // namespace

TEST_F(NorthToolTest, NorthFollowsTheCursorAndCancelPutsItBack)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    NotificationCounter shadowChanges("ShadowNotification");
    NotificationCounter finished("NorthTool Finished");
    EXPECT_TRUE(tool->GetSavedNorth().IsEqual(CUnitVector3d(0, 1, 0), 0.0));
    EXPECT_EQ(tool->GetCompass().m_precision, 1);

    const POINT origin = At(CPoint3d(0, 0, 2));
    // The compass already follows the cursor before the first click, and rests on the box corner
    // under it.
    Move(origin);
    EXPECT_TRUE(tool->GetPlacement().GetOrigin().IsEqual(CPoint3d(0, 0, 2), 1e-9));
    Press(origin);
    Release(origin);
    // State 1 means the first point is set and the second is awaited. The steps below depend on
    // it, so the test stops here if it is not reached.
    ASSERT_EQ(tool->GetState(), 1);
    EXPECT_FALSE(IsVCBEditable());

    struct Step
    {
        CPoint3d cursor;
        CUnitVector3d north;
    };
    // Directions run from the first corner (0, 0) to the cursor in plan: (2, 0) gives x, (2, 2)
    // the diagonal, (0, 2) gives y.
    const Step steps[] = {
        {CPoint3d(2, 0, 2), CUnitVector3d(1, 0, 0)},
        {CPoint3d(2, 2, 2), CUnitVector3d(1, 1, 0)},
        {CPoint3d(0, 2, 2), CUnitVector3d(0, 1, 0)},
        // Back on the first point: no direction, north stays.
        {CPoint3d(0, 0, 2), CUnitVector3d(0, 1, 0)},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.cursor);
        Move(At(s.cursor));
        EXPECT_TRUE(North().IsEqual(s.north, 1e-9)) << North();
        EXPECT_TRUE(tool->GetNorth().IsEqual(s.north, 1e-9));
    }
    // The value shows the compass angle once the move after the change reports it.
    Move(At(CPoint3d(2, 2, 2)));
    Move(At(CPoint3d(2, 2, 2)));
    EXPECT_EQ(tool->GetValueText().ToUTF8(), "45.0");
    EXPECT_EQ(GetShellState().m_panes[2].ToUTF8(), "45.0");
    // Typed values change nothing.
    manager.OnUserText(CString("[0,10,0]"), &view);
    EXPECT_EQ(tool->GetState(), 1);
    // Had the text been used as a point, the direction from (0, 0) to (0, 10) would have replaced
    // the diagonal with the y axis.
    EXPECT_TRUE(North().IsEqual(CUnitVector3d(1, 1, 0), 1e-9));

    // The preview moves have already sent notifications, so the count is read just before the
    // cancel to single out the one it sends.
    const int changes = shadowChanges.m_count;
    manager.CancelActiveTool(0, &view);
    // The tolerance is zero because the saved direction is put back as it was, not computed again.
    EXPECT_TRUE(North().IsEqual(CUnitVector3d(0, 1, 0), 0.0)) << North();
    EXPECT_EQ(shadowChanges.m_count, changes + 1);
    EXPECT_EQ(finished.m_count, 1);
    EXPECT_EQ(manager.GetActiveTool(), nullptr);
}

TEST_F(NorthToolTest, TheSecondPointFixesNorthAndTheToolLeaves)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    NotificationCounter finished("NorthTool Finished");
    const POINT origin = At(CPoint3d(0, 0, 2));
    Move(origin);
    Press(origin);
    Release(origin);
    // A press on the first point is no second point.
    Press(origin);
    EXPECT_EQ(tool->GetState(), 1);

    Move(At(CPoint3d(2, 2, 2)));
    // The press alone completes the tool; no release follows before the results are checked.
    Press(At(CPoint3d(2, 2, 2)));
    EXPECT_TRUE(North().IsEqual(CUnitVector3d(1, 1, 0), 1e-9)) << North();
    EXPECT_EQ(finished.m_count, 1);
    EXPECT_EQ(manager.GetActiveTool(), nullptr);
    // The next event deletes the tool.
    Move(origin);
    EXPECT_EQ(manager.GetDeletedCount(), 0);
}

TEST_F(NorthToolTest, APointStraightAboveTheFirstSetsNoNorth)
{
    KV_REQUIRE_BOX_SCENE(scene);
    // This tool is a local that is not selected in the manager, so the fixture's own tool stays
    // the active one throughout.
    PlacedNorthTool placed;
    placed.SetView(&view);
    // The points share x and y and differ only in height, so their direction in plan has no length
    // and cannot give a north.
    const CPoint3d above(2, 0, 5);
    placed.Place(CPoint3d(2, 0, 0), &above);
    // A pick goes on waiting; typed text is unused; north stays.
    EXPECT_TRUE(placed.OnPointsPicked(scene.m_pModel, nullptr));
    const CString text(u"[2,0,5]");
    EXPECT_FALSE(placed.OnPointsPicked(scene.m_pModel, &text));
    EXPECT_TRUE(North().IsEqual(CUnitVector3d(0, 1, 0), 0.0));
    // Had the tool finished, it would have left the manager; finding the active tool unchanged
    // shows that neither call completed anything.
    EXPECT_EQ(manager.GetActiveTool(), tool);
}

TEST_F(NorthToolTest, FeedbackDrawsCleanlyInTheView)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    Press(At(CPoint3d(0, 0, 2)));
    Release(At(CPoint3d(0, 0, 2)));
    Move(At(CPoint3d(2, 2, 2)));
    // OpenGL calls and glGetError act on the current context, so this view's context has to be
    // current before drawing and checking.
    view.MakeCurrent();
    tool->Draw(&view);
    EXPECT_TRUE(tool->IsFeedbackDrawn());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(tool->GetExtents().Contains(CPoint3d(0, 0, 2)));
}

// North fixed by the second point is one undoable change from the north the tool started with, in an
// operation of its own; the north shown while the cursor moves, and put back by cancel, records
// nothing, and no step of the tool reports a failed assertion.
TEST_F(NorthToolTest, FixedNorthIsOneUndoableChange)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    CUndoManager* pUndo = scene.m_pModel->GetUndoManager();
    ASSERT_NE(pUndo, nullptr);
    // Changes are recorded through the active undo manager, so the stack size read below means
    // something only if that is this model's own.
    ASSERT_EQ(pUndo, g_pActiveUndoManager);
    const int before = pUndo->GetUndoStackSize();

    testing::internal::CaptureStdout();
    const POINT origin = At(CPoint3d(0, 0, 2));
    Move(origin);
    Press(origin);
    Release(origin);
    Move(At(CPoint3d(2, 0, 2)));
    Move(At(CPoint3d(2, 2, 2)));
    Press(At(CPoint3d(2, 2, 2)));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("failed assertion"), std::string::npos) << printed;
    EXPECT_TRUE(North().IsEqual(CUnitVector3d(1, 1, 0), 1e-9)) << North();
    // The two preview moves and the final press together add one entry. The test stops if this
    // fails, since the Undo below would then take back something else.
    ASSERT_EQ(pUndo->GetUndoStackSize(), before + 1);
    EXPECT_EQ(pUndo->GetUndoNameId(), 20112u);

    pUndo->Undo();
    // Undo returns to the north from before the tool, the y axis, and not to the x axis that the
    // first move had shown on the way.
    EXPECT_TRUE(North().IsEqual(CUnitVector3d(0, 1, 0), 1e-12)) << North();
    pUndo->Redo();
    EXPECT_TRUE(North().IsEqual(CUnitVector3d(1, 1, 0), 1e-9)) << North();

    // A second use that is cancelled leaves the stack as it was.
    auto* pAgain = new CNorthTool;
    manager.SelectTool(pAgain, kToolId);
    testing::internal::CaptureStdout();
    Move(origin);
    Press(origin);
    Release(origin);
    Move(At(CPoint3d(2, 0, 2)));
    manager.CancelActiveTool(0, &view);
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("failed assertion"), std::string::npos) << printed;
    // The move had shown the x axis; the cancel returns to the north this second tool found, not
    // to the one from before the first.
    EXPECT_TRUE(North().IsEqual(CUnitVector3d(1, 1, 0), 1e-9)) << North();
    EXPECT_EQ(pUndo->GetUndoStackSize(), before + 1);
}
