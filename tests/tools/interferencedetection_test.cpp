/*
 * Runs the interference helper through whole moves in a component model: boxes are placed as
 * instances, one is selected and moved in steps, and the answers, object lists, world boxes and
 * sound counter are compared. BeginMove or BeginFixedOnly comes before the checks, because they
 * collect the objects that CheckMove and CheckBox then compare. The enabling switch is a global,
 * so the fixture saves it, turns it on and puts it back. The sound counter runs on across steps,
 * so it is read as a difference.
 */
#include "tools/interferencedetection.h"

#include <gtest/gtest.h>

#include <numbers>

#include "model/entity/entityset.h"
#include "platform/application/sound.h"
#include "tests/support/component_helpers.h"
#include "view/document/preferences.h"

using namespace tavrel::geometry;

namespace
{

constexpr unsigned kSound = 209;

class InterferenceTest : public kvtest::ComponentViewTest
{
protected:
    void SetUp() override
    {
        ComponentViewTest::SetUp();
        // The old value is taken before it is overwritten, so TearDown can restore it even after a
        // test that clears the switch itself.
        m_bSaved = gInterferenceDetectionEnabled;
        gInterferenceDetectionEnabled = true;
    }
    void TearDown() override
    {
        gInterferenceDetectionEnabled = m_bSaved;
        ComponentViewTest::TearDown();
    }

    // A definition whose bounds are the box lo..hi: one edge along its diagonal.
    CComponentDefinition* BoxDefinition(const P& lo, const P& hi)
    {
        CComponentDefinition* pDefinition = Definition(u"Box");
        CUndoSuspend suspend(true);
        // Two opposite corners are enough to span the box, so no faces are needed. The suspension
        // lasts until the function returns and so covers the adding.
        pDefinition->AddElement(new CEdge(new CVertex(lo), new CVertex(hi), false));
        return pDefinition;
    }

    // A move of instance b by the increments; answers the results of CheckMove.
    std::vector<bool> Drag(CComponentInstance* pMoving, const std::vector<T>& increments)
    {
        CEntitySet selection;
        selection.Add(pMoving);
        // BeginMove starts a new move, so one test can drag several instances in turn. The helper
        // keeps the state reached by the last increment, and a test may go on calling CheckMove
        // from there.
        m_helper.BeginMove(&selection);
        std::vector<bool> results;
        for (const T& t : increments)
            results.push_back(m_helper.CheckMove(t));
        return results;
    }

    CInterferenceDetectionHelper m_helper;
    bool m_bSaved = false;
};

TEST_F(InterferenceTest, BoxesTouchingFaceToFaceInterfereAndApartDoNot)
{
    CComponentDefinition* pCube = BoxDefinition(P(0, 0, 0), P(1, 1, 1));
    Place(pCube, Root());
    CComponentInstance* pMoving = Place(pCube, Root(), Move(5, 0, 0));
    // To x = 1 (touching: the grown boxes overlap by 0.002), then 0.003 away, then back.
    EXPECT_EQ(Drag(pMoving, {Move(-4, 0, 0), Move(0.003, 0, 0), Move(-0.003, 0, 0)}),
              (std::vector<bool>{true, false, true}));
    EXPECT_EQ(m_helper.GetMoving().GetObjects().size(), 1u);
    EXPECT_EQ(m_helper.GetFixed().GetObjects().size(), 1u);
    // The moves accumulate on the moving object, not on the instance.
    EXPECT_NEAR(m_helper.GetMoving().GetObjects()[0].GetWorldBox().GetMin().X(), 1.0 - 0.001, 1e-9);
    EXPECT_NEAR(pMoving->GetTransform().GetOrigin().X(), 5.0, 1e-12);
}

TEST_F(InterferenceTest, ThinBoxesTurnedSideBySideDoNotInterfere)
{
    // Plates 4 long and 0.2 thick, turned 45 degrees about z, 1 apart across their thickness.
    CComponentDefinition* pPlate = BoxDefinition(P(0, 0, 0), P(4, 0.2, 1));
    const T turn = T::Rotation(P(0, 0, 0), CUnitVector3d(0, 0, 1), std::numbers::pi / 4);
    // The sine and cosine of 45 degrees, so (-s, s, 0) is a step of length 1 along the turned
    // plate's thickness.
    const double s = std::numbers::sqrt2 / 2;
    Place(pPlate, Root(), turn);
    // The offset stands to the left of the turn and so applies in world directions. With plates
    // 0.2 thick this leaves a gap of 0.8.
    CComponentInstance* pMoving = Place(pPlate, Root(), Move(-s, s, 0) * turn);
    EXPECT_EQ(Drag(pMoving, {T()}), (std::vector<bool>{false}));
    // Their world boxes do overlap: only the frames tell them apart.
    EXPECT_TRUE(m_helper.GetFixed().GetWorldBox().Intersects(m_helper.GetMoving().GetWorldBox()));
    // Pushed together across their thickness they do.
    EXPECT_TRUE(m_helper.CheckMove(Move(s * 0.9, -s * 0.9, 0)));
}

TEST_F(InterferenceTest, TheSoundMarksOnlyTheStartOfInterference)
{
    CComponentDefinition* pCube = BoxDefinition(P(0, 0, 0), P(1, 1, 1));
    Place(pCube, Root());
    CComponentInstance* pMoving = Place(pCube, Root(), Move(3, 0, 0));
    const int before = platform::soundResourcePlayCount(kSound);
    // The lower face goes to 1.5, 0.9, 0.8 and 0.7 against a fixed cube ending at 1, so contact
    // begins at the second step and then lasts.
    EXPECT_EQ(Drag(pMoving, {Move(-1.5, 0, 0), Move(-0.6, 0, 0), Move(-0.1, 0, 0), Move(-0.1, 0, 0)}),
              (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(platform::soundResourcePlayCount(kSound), before + 1);
    EXPECT_TRUE(m_helper.IsInterfering());
    // Out and in again: a second sound.
    m_helper.CheckMove(Move(5, 0, 0));
    m_helper.CheckMove(Move(-5, 0, 0));
    EXPECT_EQ(platform::soundResourcePlayCount(kSound), before + 2);

    // An overlap present when the move begins plays nothing.
    CComponentInstance* pOverlapping = Place(pCube, Root(), Move(0.5, 0, 0));
    const int atStart = platform::soundResourcePlayCount(kSound);
    EXPECT_EQ(Drag(pOverlapping, {T(), Move(0.1, 0, 0)}), (std::vector<bool>{true, true}));
    EXPECT_EQ(platform::soundResourcePlayCount(kSound), atStart);
}

TEST_F(InterferenceTest, EmptySelectionAndBoxProbes)
{
    CComponentDefinition* pCube = BoxDefinition(P(0, 0, 0), P(1, 1, 1));
    Place(pCube, Root());
    Place(pCube, Root(), Move(3, 0, 0));
    CEntitySet none;
    // With nothing selected both cubes count as fixed, and a check has no moving object that could
    // hit them.
    m_helper.BeginMove(&none);
    EXPECT_TRUE(m_helper.GetMoving().GetObjects().empty());
    EXPECT_EQ(m_helper.GetFixed().GetObjects().size(), 2u);
    EXPECT_FALSE(m_helper.CheckMove(Move(0.5, 0, 0)));
    EXPECT_FALSE(m_helper.IsInterfering());

    m_helper.BeginFixedOnly();
    EXPECT_EQ(m_helper.GetFixed().GetObjects().size(), 2u);
    CBoundingBox3d probe;
    probe += P(0, 0, 0);
    probe += P(0.5, 0.5, 0.5);
    const int before = platform::soundResourcePlayCount(kSound);
    // The probe lies from 1.8 to 2.3, between the cube ending at 1 and the one starting at 3. At
    // 2.6 it reaches 3.1 and hits.
    EXPECT_FALSE(m_helper.CheckBox(probe, Move(1.8, 0, 0)));
    EXPECT_TRUE(m_helper.CheckBox(probe, Move(2.6, 0, 0)));
    // The transformation places the probe afresh instead of adding to the previous one. This
    // second hit follows directly on the first, so the count below rises by one, not two.
    EXPECT_TRUE(m_helper.CheckBox(probe, T()));
    EXPECT_EQ(platform::soundResourcePlayCount(kSound), before + 1);
    std::vector<CInterferenceDetectionObject> hits;
    CBoundingBox3d everything;
    everything += P(-10, -10, -10);
    everything += P(10, 10, 10);
    EXPECT_EQ(m_helper.GetFixed().FindIntersecting(everything, hits), 2);
    // The list still holds the two hits from the call before, so finding it empty afterwards shows
    // that a search replaces its contents and does not append.
    EXPECT_EQ(m_helper.GetFixed().FindIntersecting(everything, Move(100, 0, 0), hits), 0);
    EXPECT_TRUE(hits.empty());
    m_helper.Clear();
    EXPECT_TRUE(m_helper.GetFixed().GetObjects().empty());
    EXPECT_TRUE(m_helper.GetFixed().GetWorldBox().IsEmpty());
}

TEST_F(InterferenceTest, WithTheSwitchOffNothingIsChecked)
{
    CComponentDefinition* pCube = BoxDefinition(P(0, 0, 0), P(1, 1, 1));
    Place(pCube, Root());
    CComponentInstance* pMoving = Place(pCube, Root(), Move(0.5, 0, 0));
    // The switch has to go off before the move begins, because it also keeps BeginMove from
    // collecting objects. The cubes overlap by half, so with the switch on both answers would be
    // true.
    gInterferenceDetectionEnabled = false;
    const int before = platform::soundResourcePlayCount();
    EXPECT_EQ(Drag(pMoving, {T(), Move(0.1, 0, 0)}), (std::vector<bool>{false, false}));
    EXPECT_TRUE(m_helper.GetMoving().GetObjects().empty());
    EXPECT_TRUE(m_helper.GetFixed().GetObjects().empty());
    m_helper.BeginFixedOnly();
    EXPECT_TRUE(m_helper.GetFixed().GetObjects().empty());
    CBoundingBox3d probe;
    probe += P(0, 0, 0);
    probe += P(1, 1, 1);
    EXPECT_FALSE(m_helper.CheckBox(probe, T()));
    EXPECT_EQ(platform::soundResourcePlayCount(), before);
}

TEST_F(InterferenceTest, ThePreferenceLoaderSwitchesItOff)
{
    // SetUp has just turned the switch on, so a false value here can only come from the loading.
    Preferences::Load();
    EXPECT_FALSE(gInterferenceDetectionEnabled);
}

} // namespace
