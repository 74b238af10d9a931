/*
 * Drives a two-point tool with presses, moves, keys and typed text sent through the tool manager
 * and checks the points it hands on. State 0 waits for a first point, state 1 for a second; a
 * completed pair goes to OnPointsPicked, whose answer decides whether the first point is kept. The
 * click style set at the start of a test decides what completes a pair: a second press with 1, the
 * release of a drag with 0, either of them with 2. Times come from the fixture's virtual clock, so
 * nothing here really waits.
 */
#include "tools/twopointtool.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "geometry/vector3d.h"
#include "model/components/sketchcs.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "tests/foundation/decimalseparator_helpers.h"
#include "tests/tools/twopointtool_helpers.h"
#include "view/document/preferences.h"
#include "view/document/shellservices.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

// A two-point tool that keeps what it is handed.
class RecordingTwoPointTool : public CTwoPointTool
{
public:
    // Positions are copied at the moment of the pick, because the tool drops its input points once
    // a pair is done.
    struct Pick
    {
        CPoint3d first;
        CPoint3d second;
        bool bTyped;
    };

    // Runs while both points are still set. A non-null pText marks a pair finished by typing;
    // returning true keeps the first point for another pick, except after a drag.
    bool OnPointsPicked(CKorvantaModel* pModel, const CString* pText) override
    {
        m_picks.push_back({m_firstPoint->GetPosition(), m_secondPoint->GetPosition(), pText != nullptr});
        return m_bKeepPicking;
    }
    void OnUnusedText(const CString& text) override { m_unused.push_back(text.ToUTF8()); }
    int GetPromptId() override { return m_state == 0 ? 20440 : 20441; }
    int GetValueLabelId() override { return m_labelId; }
    void EnableArrowKeys() { m_bArrowKeysEnabled = true; }

    std::vector<Pick> m_picks;
    std::vector<std::string> m_unused;
    bool m_bKeepPicking = false;
    int m_labelId = 0;
};

// Pixels low in the view: nothing but the ground in front of the model lies under them.
constexpr POINT kGroundA{60, 215};
constexpr POINT kGroundB{160, 225};
constexpr POINT kGroundC{250, 205};

class TwoPointToolTest : public kvtest::TwoPointSceneTest
{
protected:
    // The base comes first: it registers the tool classes and makes the manager current before a
    // tool is selected. The fixture does not delete the tool itself; TearDown clears the manager
    // it was handed to.
    void SetUp() override
    {
        TwoPointSceneTest::SetUp();
        tool = new RecordingTwoPointTool;
        manager.SelectTool(tool, kToolId);
    }
    // Comparing with the loaded resource text keeps the tests free of the wording itself.
    std::string LoadText(UINT id)
    {
        CString text;
        text.LoadString(id);
        return text.ToUTF8();
    }

    RecordingTwoPointTool* tool = nullptr;
};

} // namespace

TEST_F(TwoPointToolTest, ClickMoveClickCompletesOnASecondPressAwayFromTheFirst)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    const POINT a = kGroundA;
    const POINT b = kGroundB;
    Move(a);
    EXPECT_EQ(tool->GetState(), 0);
    Press(a);
    Release(a);
    EXPECT_EQ(tool->GetState(), 1);
    ASSERT_FALSE(tool->GetFirstPoint().IsNull());
    EXPECT_TRUE(IsVCBEditable());
    EXPECT_EQ(GetShellState().m_panes[0].ToUTF8(), LoadText(20441));
    Move(b);
    // A move alone already sets a second point; the pair is handed on later, with the press.
    EXPECT_FALSE(tool->GetSecondPoint().IsNull());
    Press(b);
    Release(b);
    ASSERT_EQ(tool->m_picks.size(), 1u);
    EXPECT_FALSE(tool->m_picks[0].bTyped);
    EXPECT_GT(tool->m_picks[0].first.Distance(tool->m_picks[0].second), 1.0);
    EXPECT_EQ(tool->GetState(), 0);
    EXPECT_TRUE(tool->GetFirstPoint().IsNull() && tool->GetSecondPoint().IsNull());
    EXPECT_EQ(GetShellState().m_panes[0].ToUTF8(), LoadText(20440));

    // A second press on the same pixel, or one pixel away, is no second point.
    Press(a);
    // Offsets of (0, 0), (1, 0) and (1, -1) pixels from the first press. Each has to leave the
    // state at 1 and the count of picks at the one made above.
    for (const POINT p : {a, POINT{a.x + 1, a.y}, POINT{a.x + 1, a.y - 1}})
    {
        Move(p);
        Press(p);
        Release(p);
        EXPECT_EQ(tool->GetState(), 1) << p.x << "," << p.y;
    }
    EXPECT_EQ(tool->m_picks.size(), 1u);
}

TEST_F(TwoPointToolTest, PressAndDragCompletesOnTheReleaseAndAClickStartsOver)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(0);
    const POINT a = kGroundA;
    const POINT b = kGroundB;
    const POINT c = kGroundC;
    // A click without motion leaves the first point waiting.
    Press(a);
    Release(a);
    EXPECT_EQ(tool->GetState(), 1);
    const CPoint3d firstAtA = tool->GetFirstPosition();
    // The next press starts a new first point.
    Press(b);
    EXPECT_EQ(tool->GetState(), 1);
    EXPECT_FALSE(tool->GetFirstPosition().IsEqual(firstAtA, 0.5));
    // The left-button flag on the move makes it a drag, which this style completes on the release.
    Move(c, kLeft);
    Release(c);
    ASSERT_EQ(tool->m_picks.size(), 1u);
    EXPECT_TRUE(tool->m_picks[0].first.IsEqual(tool->GetFirstPosition(), 1e-9));
    EXPECT_EQ(tool->GetState(), 0);

    // A release never chains, even when the tool asks to go on.
    tool->m_bKeepPicking = true;
    Press(a);
    Move(b, kLeft);
    Release(b);
    EXPECT_EQ(tool->m_picks.size(), 2u);
    EXPECT_EQ(tool->GetState(), 0);
}

TEST_F(TwoPointToolTest, AutomaticStyleCountsADragByHoldTimeAndDistance)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(2);
    const POINT a = kGroundA;

    // Held 0.5 s: the radius is (0.7 - 0.5) x 6 / 0.35, about 3.43 pixels.
    Press(a);
    // The drag radius shrinks from 6 pixels at 0.35 s to 0 at 0.7 s, so at 0.5 s a move of 3
    // pixels stays inside and one of 4 is a drag.
    Wait(0.5);
    Move(POINT{a.x + 3, a.y}, kLeft);
    EXPECT_FALSE(tool->IsDragDetected());
    Move(POINT{a.x + 4, a.y}, kLeft);
    EXPECT_TRUE(tool->IsDragDetected());
    Release(POINT{a.x + 4, a.y});
    EXPECT_EQ(tool->m_picks.size(), 1u);
    EXPECT_EQ(tool->GetState(), 0);
    EXPECT_FALSE(tool->IsDragDetected());

    // Within the first 0.35 s no distance is a drag: the release waits, the next press completes.
    Press(a);
    Wait(0.3);
    Move(POINT{a.x + 60, a.y}, kLeft);
    EXPECT_FALSE(tool->IsDragDetected());
    Release(POINT{a.x + 60, a.y});
    EXPECT_EQ(tool->GetState(), 1);
    EXPECT_EQ(tool->m_picks.size(), 1u);
    // The distance that counts is the one from the first press, 60 pixels; that the pointer has
    // not moved since the release makes no difference.
    Press(POINT{a.x + 60, a.y});
    EXPECT_EQ(tool->m_picks.size(), 2u);
    EXPECT_EQ(tool->GetState(), 0);
    Release(POINT{a.x + 60, a.y});

    // Held beyond twice the delay, the first move is a drag.
    Press(a);
    // At 0.8 s the formula would give (0.7 - 0.8) x 6 / 0.35, which is below zero, so a single
    // pixel is enough.
    Wait(0.8);
    Move(POINT{a.x + 1, a.y}, kLeft);
    EXPECT_TRUE(tool->IsDragDetected());
}

TEST_F(TwoPointToolTest, ATypedPointCompletesInTheDrawingAxes)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    // Drawing axes turned a quarter about z and moved to (10, 0, 0): x runs along +y.
    // Axes the model is given from outside, with undo recording off.
    const CSketchCS turned = []
    {
        // The suspension ends with the lambda, so it covers just the building of the axes.
        CUndoSuspend suspend(true);
        return CSketchCS(CPoint3d(10, 0, 0), CUnitVector3d(0, 1, 0), CUnitVector3d(-1, 0, 0),
                         CUnitVector3d(0, 0, 1));
    }();
    const auto placeAxes = [&](const CSketchCS& axes)
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->CopySketchCS(axes);
    };
    struct Case
    {
        const char* text;
        bool bTurnedAxes;
        bool bAccepted;
        CPoint3d expected; // absolute, or relative to the first point for '<'
    };
    // In the turned axes [1,2,3] is (10, 0, 0) + 1 x (0, 1, 0) + 2 x (-1, 0, 0) + 3 x (0, 0, 1) =
    // (8, 1, 3). <1,2,3> leaves out the origin and gives the offset (-2, 1, 3). A missing closing
    // bracket is accepted, but not a leading blank, a round bracket or a count of numbers other
    // than three.
    const Case cases[] = {
        {"[1,2,3]", false, true, CPoint3d(1, 2, 3)}, {"[1,2,3", false, true, CPoint3d(1, 2, 3)},
        {" [1,2,3]", false, false, CPoint3d()},      {"[1,2,3]", true, true, CPoint3d(8, 1, 3)},
        {"<1,2,3>", false, true, CPoint3d(1, 2, 3)}, {"<1,2,3>", true, true, CPoint3d(-2, 1, 3)},
        {"<1,2>", false, false, CPoint3d()},         {"[1,2]", false, false, CPoint3d()},
        {"[1,2,3,4]", false, false, CPoint3d()},     {"(1,2,3)", false, false, CPoint3d()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + (c.bTurnedAxes ? " turned" : ""));
        if (c.bTurnedAxes)
            placeAxes(turned);
        view.m_tips.clear();
        tool->m_picks.clear();
        Press(kGroundA);
        Release(kGroundA);
        // Typed text is used once there is a second point, so the cursor has to move before the
        // text is sent.
        Move(kGroundB);
        ASSERT_EQ(tool->GetState(), 1);
        const CPoint3d first = tool->GetFirstPosition();
        manager.OnUserText(CString(c.text), &view);
        if (c.bAccepted)
        {
            ASSERT_EQ(tool->m_picks.size(), 1u);
            EXPECT_TRUE(tool->m_picks[0].bTyped);
            // Subtracting the origin turns the expected point into an offset that can be added to
            // the first point.
            const CPoint3d expected = c.text[0] == '<' ? first + (c.expected - CPoint3d()) : c.expected;
            EXPECT_TRUE(tool->m_picks[0].second.IsEqual(expected, 1e-9)) << tool->m_picks[0].second;
            EXPECT_EQ(tool->GetState(), 0);
            EXPECT_TRUE(tool->GetSecondPoint().IsNull());
            EXPECT_TRUE(view.TipsOf(0).empty());
        }
        else
        {
            EXPECT_TRUE(tool->m_picks.empty());
            EXPECT_EQ(tool->GetState(), 1);
            EXPECT_EQ(view.TipsOf(0), std::vector<std::string>{LoadText(10555)});
            // A refused text leaves the tool in state 1; the cancel takes it back to 0 so that the
            // next row begins with a new first point.
            manager.CancelActiveTool(1, &view);
        }
        // The default axes go back after every row, so rows that are not turned do not inherit the
        // turned ones.
        placeAxes(
            []
            {
                CUndoSuspend suspend(true);
                return CSketchCS();
            }());
    }
}

TEST_F(TwoPointToolTest, ATypedLengthGoesTowardsTheCursorAndTextBeforeTheFirstPointIsUnused)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    manager.OnUserText(CString("[1,2,3]"), &view);
    EXPECT_EQ(tool->m_unused, std::vector<std::string>{"[1,2,3]"});
    EXPECT_TRUE(tool->m_picks.empty());

    Press(kGroundA);
    Release(kGroundA);
    Move(kGroundC);
    const CPoint3d first = tool->GetFirstPosition();
    // Both positions are taken before the text arrives, because the text completes the pair.
    const CPoint3d cursor = tool->GetSecondPoint()->GetPosition();
    tool->m_bKeepPicking = true;
    manager.OnUserText(CString("5"), &view);
    ASSERT_EQ(tool->m_picks.size(), 1u);
    // The cursor gives the direction and the text the length: the unit vector towards the cursor,
    // times 5, from the first point.
    CVector3d along = cursor - first;
    along.Normalize();
    EXPECT_TRUE(tool->m_picks[0].second.IsEqual(first + along * 5.0, 1e-9)) << tool->m_picks[0].second;
    // Going on keeps the first point; the typed length is the two-point tools' own.
    EXPECT_EQ(tool->GetState(), 1);
    EXPECT_FALSE(tool->GetFirstPoint().IsNull());
    EXPECT_EQ(tool->GetInferenceDistance(), 5.0);
}

TEST(CTwoPointTool, PointsAreReadWithTheUsersSeparators)
{
    // The threadsafe style starts the test program anew for the child, and EXPECT_EXIT keeps the
    // changed separator out of the process that runs the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithDecimalSeparator(
                    ",",
                    []
                    {
                        // Failures are gathered as text, since a failed expectation inside the
                        // child would not show up in the parent.
                        std::string failures;
                        CTwoPointTool parser;
                        CPoint3d point;
                        // With the comma as decimal sign the semicolon separates the numbers, so
                        // this reads as 1.5, 2 and 3.
                        if (!parser.ParseCoordinateText(CString("[1,5;2;3]"), CPoint3d(), point) ||
                            !point.IsEqual(CPoint3d(1.5, 2, 3), 1e-12))
                            failures += "[1,5;2;3]\n";
                        if (parser.ParseCoordinateText(CString("[1,2,3]"), CPoint3d(), point))
                            failures += "[1,2,3] is one number with a comma\n";
                        // Relative to (1, 1, 1): 1 + 0.5, 1 + 0 and 1 - 1 give (1.5, 1, 0).
                        if (!parser.ParseCoordinateText(CString("<0,5;0;-1>"), CPoint3d(1, 1, 1), point) ||
                            !point.IsEqual(CPoint3d(1.5, 1, 0), 1e-12))
                            failures += "<0,5;0;-1>\n";
                        return failures;
                    }),
                testing::ExitedWithCode(0), "");
}

TEST_F(TwoPointToolTest, ShiftLocksTheInferenceUntilReleased)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    Press(kGroundA);
    Release(kGroundA);
    // On the front face the lock holds the point to the face's plane.
    const POINT face = At(kvtest::BoxScene::FrontCentroid());
    Move(face);
    ASSERT_FALSE(tool->GetSecondPoint().IsNull());
    ASSERT_EQ(tool->GetSecondPoint()->GetType(), kInputPointOnFace);

    // An auto-repeated Shift is no press.
    manager.OnKeyDown(kShift, 1, 0x4000, &view);
    EXPECT_FALSE(tool->IsInferenceLocked());
    manager.OnKeyDown(kShift, 1, 0, &view);
    EXPECT_TRUE(tool->IsInferenceLocked());
    // A lock mode below 3 is a lock and 3 is none, as the checks after the release show.
    const int lockMode = finder.GetLockMode();
    EXPECT_LT(lockMode, 3);
    // Shift again while the finder holds a lock changes nothing; moving with Shift keeps it.
    manager.OnKeyDown(kShift, 1, 0, &view);
    Move(POINT{face.x + 5, face.y}, kShift);
    EXPECT_TRUE(tool->IsInferenceLocked());
    EXPECT_EQ(finder.GetLockMode(), lockMode);
    // Released away from where it was pressed: unlocked and searched again.
    manager.OnKeyUp(kShift, 1, 0, &view);
    EXPECT_FALSE(tool->IsInferenceLocked());
    EXPECT_EQ(finder.GetLockMode(), 3);

    // Released where it was pressed: only the feedback is refreshed.
    Move(face);
    manager.OnKeyDown(kShift, 1, 0, &view);
    ASSERT_TRUE(tool->IsInferenceLocked());
    const int invalidations = view.m_invalidations;
    manager.OnKeyUp(kShift, 1, 0, &view);
    EXPECT_FALSE(tool->IsInferenceLocked());
    EXPECT_EQ(finder.GetLockMode(), 3);
    EXPECT_EQ(view.m_invalidations, invalidations + 1);
    // A move without Shift unlocks as well.
    manager.OnKeyDown(kShift, 1, 0, &view);
    EXPECT_TRUE(tool->IsInferenceLocked());
    // The flags here lack kShift, which tells the tool that the key is up even though no key-up
    // message came.
    Move(POINT{face.x + 5, face.y});
    EXPECT_FALSE(tool->IsInferenceLocked());
    EXPECT_EQ(finder.GetLockMode(), 3);
}

TEST_F(TwoPointToolTest, ArrowKeysLockAndReleaseAxesWhenTheToolAllowsThem)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    Press(kGroundA);
    Release(kGroundA);
    // Not allowed in the base tool.
    manager.OnKeyDown(kKeyRightArrow, 1, 0, &view);
    EXPECT_FALSE(tool->IsAxisLocked());

    tool->EnableArrowKeys();
    struct Step
    {
        UINT key;
        UINT repeat;
        bool bLocked;
        int axis;
    };
    // Right, Left and Up stand for axes 1, 2 and 3. Right pressed twice locks and then releases;
    // Left followed by Up moves the lock from 2 to 3; Down releases. A repeat count of 2 and the
    // letter change nothing. GetLockedAxis keeps the last axis after a release, so it has to be
    // read together with IsAxisLocked.
    const Step steps[] = {
        {kKeyRightArrow, 1, true, 1}, {kKeyRightArrow, 1, false, 1}, {kKeyLeftArrow, 1, true, 2},
        {kKeyUpArrow, 1, true, 3},    {kKeyDownArrow, 1, false, 3},  {kKeyLeftArrow, 2, false, 3},
        {'a', 1, false, 3},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.key);
        manager.OnKeyDown(s.key, s.repeat, 0, &view);
        EXPECT_EQ(tool->IsAxisLocked(), s.bLocked);
        EXPECT_EQ(tool->GetLockedAxis(), s.axis);
        EXPECT_EQ(finder.GetLockMode() < 3, s.bLocked);
    }
    // A lock lasts until the button comes up.
    manager.OnKeyDown(kKeyRightArrow, 1, 0, &view);
    Move(kGroundB);
    EXPECT_TRUE(tool->IsAxisLocked());
    Press(kGroundB);
    EXPECT_TRUE(tool->IsAxisLocked());
    Release(kGroundB);
    EXPECT_FALSE(tool->IsAxisLocked());
    EXPECT_EQ(finder.GetLockMode(), 3);
}

TEST_F(TwoPointToolTest, ErasingWhatAPointDependsOnDropsThatPoint)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    CVertex* pCorner = nullptr;
    for (CEdge* pEdge : scene.m_boxEdges)
        for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
            if (pVertex->GetPosition() == CPoint3d(2, 0, 2))
                pCorner = pVertex;
    ASSERT_NE(pCorner, nullptr);

    // Only the second point depends on the corner: it alone goes.
    Press(kGroundA);
    Release(kGroundA);
    Move(At(CPoint3d(2, 0, 2)));
    ASSERT_TRUE(tool->GetSecondPoint()->References(pCorner));
    // Just the notice is sent; the test does not erase the vertex, which lets the steps below snap
    // to it again.
    manager.OnEntityErased(pCorner);
    EXPECT_TRUE(tool->GetSecondPoint().IsNull());
    EXPECT_FALSE(tool->GetFirstPoint().IsNull());
    EXPECT_EQ(tool->GetState(), 1);
    // Typed text without a second point makes none.
    manager.OnUserText(CString("5"), &view);
    EXPECT_TRUE(tool->m_picks.empty());
    EXPECT_EQ(tool->m_unused, std::vector<std::string>{"5"});
    manager.CancelActiveTool(1, &view);

    // The first point depends on it: back to the start.
    Press(At(CPoint3d(2, 0, 2)));
    Release(At(CPoint3d(2, 0, 2)));
    ASSERT_TRUE(tool->GetFirstPoint()->References(pCorner));
    // Gives the tool a second point away from the corner. It has to go as well, because the tool
    // falls back to waiting for a first point.
    Move(kGroundA);
    manager.OnEntityErased(pCorner);
    EXPECT_EQ(tool->GetState(), 0);
    EXPECT_TRUE(tool->GetFirstPoint().IsNull() && tool->GetSecondPoint().IsNull());

    // A model event drops both.
    Press(kGroundA);
    Release(kGroundA);
    Move(kGroundB);
    manager.OnModelEvent(scene.m_pModel);
    EXPECT_EQ(tool->GetState(), 0);
    EXPECT_TRUE(tool->GetFirstPoint().IsNull() && tool->GetSecondPoint().IsNull());
}

TEST_F(TwoPointToolTest, GoingOnKeepsTheFirstPointAndCancelStartsOver)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    tool->m_bKeepPicking = true;
    tool->m_labelId = 20452;
    Press(kGroundA);
    Release(kGroundA);
    const CPoint3d first = tool->GetFirstPosition();
    Move(kGroundB);
    // The label and the distance show while the second point is sought.
    EXPECT_EQ(GetShellState().m_panes[1].ToUTF8(), LoadText(20452));
    EXPECT_EQ(GetShellState().m_panes[2].ToUTF8(), tool->GetDistanceText().ToUTF8());
    EXPECT_FALSE(tool->GetDistanceText().IsEmpty());
    Press(kGroundB);
    Release(kGroundB);
    Move(kGroundC);
    Press(kGroundC);
    ASSERT_EQ(tool->m_picks.size(), 2u);
    // Both pairs start from the same first point, since a pick that asks to go on replaces the
    // second alone.
    EXPECT_TRUE(tool->m_picks[1].first.IsEqual(first, 1e-9));
    EXPECT_EQ(tool->GetState(), 1);
    // The same pixel again is no new point.
    Press(kGroundC);
    EXPECT_EQ(tool->m_picks.size(), 2u);

    manager.CancelActiveTool(1, &view);
    EXPECT_EQ(tool->GetState(), 0);
    EXPECT_TRUE(tool->GetFirstPoint().IsNull() && tool->GetSecondPoint().IsNull());
    EXPECT_EQ(tool->GetDistanceText().ToUTF8(), "");
}

TEST_F(TwoPointToolTest, FeedbackCoversBothPointsAndDrawsCleanly)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::ClickStyleScope style(1);
    // The preference is not tied to this fixture, so the test switches it off again at the end.
    Preferences::SetDisplayCrosshairs(true);
    view.SetMouseInView(true);
    Press(At(CPoint3d(0, 0, 2)));
    Release(At(CPoint3d(0, 0, 2)));
    Move(At(CPoint3d(2, 0, 2)));
    const tavrel::geometry::CBoundingBox3d extents = tool->GetExtents();
    EXPECT_TRUE(extents.Contains(CPoint3d(0, 0, 2)));
    EXPECT_TRUE(extents.Contains(CPoint3d(2, 0, 2)));
    // GL calls go to the current context, so the view's must be current before the tool draws.
    view.MakeCurrent();
    tool->Draw(&view);
    EXPECT_TRUE(tool->IsFeedbackDrawn());
    EXPECT_TRUE(tool->DrawSegment(&view, tavrel::utils::CColor(), 0x3333));
    // glGetError holds on to an error until it is read, so one check covers Draw and DrawSegment
    // alike.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Preferences::SetDisplayCrosshairs(false);
    view.SetMouseInView(false);
}
