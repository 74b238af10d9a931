/*
 * Tests picking on a small model seen by a camera that looks along +y at the origin. A helper
 * turns a window point or rectangle into a volume, which it installs as a filter on the view;
 * elements are tested against that volume, hits become records, and the pick sorts the records
 * from front to back and counts those not hidden by a face. Most tests build the geometry, convert
 * a model point to a window point, make a helper there and compare its answers with distances
 * worked out by hand. The view is shared with the helper, so several tests also check that filters
 * and transformations are taken off it again.
 */
#include "view/pickhelper.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/geomfilter.h"
#include "geometry/line3d.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/draw/pickrecord.h"
#include "model/entity/entityset.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/view/pickview_helpers.h"
#include "view/sketchview.h"

using namespace tavrel::geometry;

namespace
{

// Failed assertions in the tested code print to stderr and let execution go on, so a test can run
// the action to its end and then search the text. Captures cannot be nested: the action must not
// call this function itself.
std::string PickOutput(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// Stands in for the component walk: picks its elements and records every hit, as a component does.
class WalkElement : public CDrawingElement
{
public:
    int Pick(IPickHelper& pick) override
    {
        // Becomes 1 as soon as one visible element is hit. Bit 0 of an element's own result is
        // what marks a hit; other bits are ignored.
        int result = 0;
        for (CDrawingElement* pElement : m_elements)
            if (pick.IsElementVisible(pElement) && (pElement->Pick(pick) & 1) != 0)
            {
                // Has to come right after the element's own pick, since the record takes up the
                // hit data, such as the depth, which that pick left in the helper.
                pick.AddPickRecord(pElement, false, false);
                result = 1;
            }
        return result;
    }
    // Tried in this order; the elements are not owned.
    std::vector<CDrawingElement*> m_elements;
};

// Feeds a fixed list of entities to a pick. Past the end, Next sets the output to null and returns
// false until Reset starts the list again.
class ListIterator : public IEntityIterator
{
public:
    explicit ListIterator(std::vector<CEntity*> entities) : m_entities(std::move(entities)) {}
    void Reset() override { m_next = 0; }
    bool Next(CEntity*& out) override
    {
        // The return value depends on the pointer alone, so a null entry would look like the end
        // of the list.
        out = m_next < m_entities.size() ? m_entities[m_next++] : nullptr;
        return out != nullptr;
    }

private:
    std::vector<CEntity*> m_entities;
    size_t m_next = 0;
};

class PickHelperTest : public kvtest::PickModelTest
{
protected:
    // The eye is at y = -10, so geometry at depth y is y + 10 away along the view direction: a
    // square at y = 3 is 13 from the eye.
    PickHelperTest() { view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), true, 6.0); }

    // The square |x|, |z| <= h standing at depth y, facing the camera (-y).
    CFace* Square(double y, double h = 1.0) { return Rectangle(-h, h, -h, h, y); }
    // Picks the elements through the stand-in walk at the window point.
    int PickAt(CPickHelper& helper, const std::vector<CDrawingElement*>& elements)
    {
        // Replaces the list of an earlier pick. The window point is the one the helper was built
        // with.
        m_walk.m_elements = elements;
        ListIterator iterator({&m_walk});
        // Returns the number of records left visible, which can be lower than the helper's record
        // count.
        return helper.Pick(&iterator, nullptr);
    }

    WalkElement m_walk;
};

TEST_F(PickHelperTest, VolumesFromPointsAndRectangles)
{
    struct Case
    {
        const char* name;
        POINT p1, p2;
        int methodOrAperture; // aperture for point picks (p2 unused), else the rectangle method
        bool bPoint;
        // Smallest x, largest x, smallest y, largest y. A point pick reaches half the aperture to
        // either side: 100 with aperture 6 gives 97 to 103, and with aperture 5 gives 97.5 to
        // 102.5.
        double rect[4];
        POINT pickPoint;
        int method;
    };
    // Rectangle corners may come in any order: (150, 20) and (10, 90) become 10 to 150 by 20 to
    // 90, with centre (160 / 2, 110 / 2) = (80, 55). A rectangle without width gets half a pixel
    // on both sides, so x = 40 becomes 39.5 to 40.5. In the last case both centre coordinates are
    // -3 / 2, which integer division cuts to -1.
    const Case cases[] = {
        {"aperture 0 takes 6", {100, 80}, {}, 0, true, {97, 103, 77, 83}, {100, 80}, kPickPoint},
        {"negative aperture takes 6", {100, 80}, {}, -4, true, {97, 103, 77, 83}, {100, 80}, kPickPoint},
        {"odd aperture on half pixels",
         {100, 80},
         {},
         5,
         true,
         {97.5, 102.5, 77.5, 82.5},
         {100, 80},
         kPickPoint},
        {"window", {150, 20}, {10, 90}, kPickWindow, false, {10, 150, 20, 90}, {80, 55}, kPickWindow},
        {"crossing band of one x",
         {40, 10},
         {40, 60},
         kPickCrossing,
         false,
         {39.5, 40.5, 10, 60},
         {40, 35},
         kPickCrossing},
        {"centre rounds towards zero",
         {-3, -5},
         {0, 2},
         kPickCrossing,
         false,
         {-3, 0, -5, 2},
         {-1, -1},
         kPickCrossing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // Both arms are temporaries of the same type, so from C++17 on the chosen one is built
            // directly in helper, without a copy that would have to share the installed filter.
            CPickHelper helper = c.bPoint ? CPickHelper(&view, c.p1, c.methodOrAperture)
                                          : CPickHelper(&view, c.p1, c.p2, c.methodOrAperture);
            for (int i = 0; i < 4; ++i)
                EXPECT_DOUBLE_EQ(helper.GetPickRect()[i], c.rect[i]) << i;
            EXPECT_EQ(helper.GetPickPoint().x, c.pickPoint.x);
            EXPECT_EQ(helper.GetPickPoint().y, c.pickPoint.y);
            EXPECT_EQ(helper.GetPickMethod(), c.method);
            EXPECT_EQ(helper.IsRectanglePick(), !c.bPoint);
            // Exactly the one pick filter, of the method's kind.
            EXPECT_EQ(view.GetGeomFilterDepth(), 1);
            IGeomFilter* pFilter = view.GetGeomFilter();
            // A window pick wants elements wholly inside the volume; point and crossing picks
            // accept those that merely touch it.
            if (c.method == kPickWindow)
                EXPECT_NE(dynamic_cast<CGeomFilterInsideVolume*>(pFilter), nullptr);
            else
                EXPECT_NE(dynamic_cast<CGeomFilterCrossingVolume*>(pFilter), nullptr);
            // The ray runs through the pick point.
            const CRay3d ray = view.GetPickRay(c.pickPoint);
            EXPECT_LT((helper.GetWorldPickRay().GetOrigin() - ray.GetOrigin()).Length(), 1e-12);
        }
        // The helper's destructor has taken its filter off the view. A filter left behind would
        // also act on the next case.
        EXPECT_EQ(view.GetGeomFilterDepth(), 0);
    }

    // Another rectangle method is reported and picks by crossing.
    const std::string output = PickOutput(
        [&]
        {
            CPickHelper helper(&view, POINT{0, 0}, POINT{10, 10}, 7);
            EXPECT_EQ(helper.GetPickMethod(), kPickCrossing);
        });
    EXPECT_NE(output.find("failed assertion `pickMethod == kPickCrossing'"), std::string::npos);
}

TEST_F(PickHelperTest, DepthsAlongTheRayReachTheClippingPlanes)
{
    for (bool bPerspective : {true, false})
    {
        SCOPED_TRACE(bPerspective ? "perspective" : "parallel");
        view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), bPerspective, 6.0);
        const CViewDefinition* pDefinition = view.GetViewDefinition();
        CPickHelper helper(&view, POINT{30, 200}, 6);
        const CRay3d& ray = helper.GetWorldPickRay();
        // The ray's points at those depths lie on the near and far planes.
        const CVector3d d(pDefinition->GetCamera().GetDirection());
        const CPoint3d& eye = pDefinition->GetCamera().GetEye();
        // Near and far are distances along the view direction, while the helper's depths are
        // lengths along the ray. For a slanted ray the length is the larger one: with a cosine of
        // 0.8, a plane 4 away is met at length 5. The eye cancels out of the two products, leaving
        // the same projection from the ray's origin as in the far check below.
        EXPECT_NEAR((ray.GetPoint(helper.GetNearDepth()) - eye).Dot(d) - (ray.GetOrigin() - eye).Dot(d),
                    pDefinition->GetNear(), 1e-9);
        EXPECT_NEAR((ray.GetPoint(helper.GetFarDepth()) - ray.GetOrigin()).Dot(d), pDefinition->GetFar(),
                    1e-9);
    }
}

TEST_F(PickHelperTest, WithoutAViewEverythingIsNeutral)
{
    // Without a view the calls must return zero, null, identity or a fixed fallback, and must not
    // crash.
    CPickHelper helper;
    CBoundingBox3d unitBox;
    unitBox.Add(CPoint3d(0, 0, 0));
    unitBox.Add(CPoint3d(1, 1, 1));
    std::string output = PickOutput(
        [&]
        {
            EXPECT_EQ(helper.Pick(nullptr, nullptr), 0);
            EXPECT_EQ(helper.PickComponent(m_pModel->GetRootComponent(), nullptr), 0);
            EXPECT_EQ(helper.GetPickRecord(0), nullptr);
            EXPECT_FALSE(helper.IsTransformActive());
            EXPECT_TRUE(helper.GetTransformation().IsIdentity());
            EXPECT_EQ(helper.GetGeomFilter(), nullptr);
            EXPECT_EQ(helper.GetActiveSectionPlaneStack(), nullptr);
            helper.PushTransform(CTransformation::Scaling(2.0), false);
            helper.PopTransform(false);
            helper.PushGeomFilter(new CGeomFilterSelectAll);
            helper.PopPickedElement();
            EXPECT_EQ(helper.TestPoint(CPoint3d(0, 0, 0)), 0);
            EXPECT_EQ(helper.TestSegment(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0)), 0);
            EXPECT_EQ(helper.TestBoundingBox(unitBox), 0);
            EXPECT_DOUBLE_EQ(helper.GetVolumePlaneDistance(CPoint3d(0, 0, 0), 0), 0.001);
            CPoint3d point;
            EXPECT_FALSE(helper.PickModelPoint(point));
        });
    // Looks for one message of each kind. The record list is empty, so index 0 is already out of
    // range, and the pop finds no picked element. Calls that need a view report m_pView; the
    // search does not tell which of them did.
    EXPECT_NE(output.find("failed assertion `m_pView'"), std::string::npos);
    EXPECT_NE(output.find("failed assertion `!m_pickedElementStack.empty()'"), std::string::npos);
    EXPECT_NE(
        output.find("failed assertion `nIndex >= 0 && nIndex < static_cast<int>(m_pickRecordList.size())'"),
        std::string::npos);
    // The constructor that is given a view checks its parameter and reports it under that name.
    // The temporary dies at once, so its destructor has to cope with the null view as well.
    EXPECT_NE(PickOutput(
                  [] {
                      CPickHelper(nullptr, POINT{1, 1}, 6);
                  })
                  .find("failed assertion `pView'"),
              std::string::npos);
}

TEST_F(PickHelperTest, LinesAgainstPointAndWindowVolumes)
{
    // The pick ray runs along +y through the origin.
    const POINT centre = view.Screen(CPoint3d(0, 0, 0));
    // Parameter t on this line is the point x = t - 3, so it meets the pick ray at t = 3. That
    // value decides the point column below.
    const CRay3d across(CPoint3d(-3, 0, 0), CUnitVector3d(1, 0, 0));
    struct Case
    {
        const char* name;
        CLine3d line;
        int point;
        int window;
    };
    const double u = CLine3d::kUnbounded;
    // Builds an infinite line and then overwrites its limits; -u or u leaves that end open.
    auto line = [&](const CRay3d& ray, double tmin, double tmax)
    {
        CLine3d l(ray, true, true);
        l.m_tmin = tmin;
        l.m_tmax = tmax;
        return l;
    };
    // The point volume needs the line's range to contain the crossing: 0 to 6 does, while 0 to 2
    // stops at x = -1. The window volume needs the whole range inside, so a line with an open end
    // fails there, and the short segment that misses the cursor passes.
    const Case cases[] = {
        {"infinite line across the ray", line(across, -u, u), 1, 0},
        {"segment across the ray", line(across, 0.0, 6.0), 1, 1},
        {"segment ending before the ray", line(across, 0.0, 2.0), 0, 1},
        {"start bounded, start under the cursor",
         line(CRay3d(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0)), 0.0, u), 1, 0},
        {"start bounded, closest point before the start", line(across, 4.0, u), 0, 0},
        {"start unbounded, reaching across", line(across, -u, 5.0), 1, 0},
        {"start unbounded, ending before", line(across, -u, 1.0), 0, 0},
        {"behind the eye", line(CRay3d(CPoint3d(-3, -20, 0), CUnitVector3d(1, 0, 0)), -u, u), 0, 0},
    };
    // The two helpers live in separate blocks, so the filter of the first is gone from the view
    // before the second installs its own.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            CPickHelper helper(&view, centre, 6);
            EXPECT_EQ(helper.TestLine(c.line), c.point);
        }
        {
            // Covers the full view, so a bounded segment in sight lies inside it wherever the
            // cursor is.
            CPickHelper helper(&view, POINT{0, 0}, POINT{kvtest::PickView::kWidth, kvtest::PickView::kHeight},
                               kPickWindow);
            EXPECT_EQ(helper.TestLine(c.line), c.window);
        }
    }
}

TEST_F(PickHelperTest, PushedTransformationsKeepRayCornersAndDepthsLocal)
{
    CPickHelper helper(&view, POINT{200, 100}, 6);
    // A copy, because it is compared with the helper's ray after the push and again after the pop.
    const CRay3d world = helper.GetWorldPickRay();
    const double nearDepth = helper.GetNearDepth();
    const double farDepth = helper.GetFarDepth();
    CPoint3d worldCorners[4];
    helper.GetLocalVolumeCorners(worldCorners);
    // Scales first and then moves: a local point p lands at 2p + (1, 2, 3). The inverse takes the
    // world point (1, 2, 13) to (0, 0, 5).
    const CTransformation t =
        CTransformation::Translation(CVector3d(1, 2, 3)) * CTransformation::Scaling(2.0);
    // The helper passes the transformation on to the view, and recomputes its own ray, corners and
    // depths in the new local space.
    helper.PushTransform(t, false);
    EXPECT_TRUE(view.IsTransformActive());
    const CTransformation inverse = t.GetInverse();
    EXPECT_LT((helper.GetLocalPickRay().GetOrigin() - inverse * world.GetOrigin()).Length(), 1e-9);
    CPoint3d local[4];
    helper.GetLocalVolumeCorners(local);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT((local[i] - inverse * worldCorners[i]).Length(), 1e-9);
    // Halved by the scaling: the same clipping planes in local lengths.
    EXPECT_NEAR(helper.GetNearDepth(), nearDepth / 2.0, 1e-9);
    EXPECT_NEAR(helper.GetFarDepth(), farDepth / 2.0, 1e-9);
    helper.PopTransform(false);
    EXPECT_FALSE(view.IsTransformActive());
    EXPECT_DOUBLE_EQ(helper.GetNearDepth(), nearDepth);
    EXPECT_DOUBLE_EQ(helper.GetFarDepth(), farDepth);
    EXPECT_LT((helper.GetLocalPickRay().GetOrigin() - world.GetOrigin()).Length(), 1e-12);
}

TEST_F(PickHelperTest, PointPickSortsFrontToBackAndCutsBehindTheFrontFace)
{
    CFace* pFront = Square(0.0);
    CFace* pBack = Square(3.0);
    // Lying in the front face, farther along the ray than the face's nearest point is not possible for
    // a face seen head on, so the diagonal runs on the face through the cursor.
    CEdge* pOnFace = E(CPoint3d(-1, 0, -1), CPoint3d(1, 0, 1));
    // Half of the 0.001 tolerance behind the front face, so it counts as lying on it and is not
    // hidden.
    CEdge* pJustBehind = E(CPoint3d(-1, 0.0005, 1), CPoint3d(1, 0.0005, -1));
    CEdge* pBehind = E(CPoint3d(-1, 2, 0), CPoint3d(1, 2, 0));
    const POINT centre = view.Screen(CPoint3d(0, 0, 0));

    CPickHelper helper(&view, centre, 6);
    // Given out of depth order, so that the order checked below can come only from the helper's
    // sorting.
    const int visible = PickAt(helper, {pBehind, pBack, pJustBehind, pFront, pOnFace});
    // The edge in the face plane first, then the face; the edge within 0.001 behind it stays; what
    // lies behind is hidden.
    ASSERT_EQ(visible, 3);
    // Hidden hits are not dropped. They stay in the list after the visible ones, here at indices 3
    // and 4, so a caller has to stop at the count that Pick returned.
    EXPECT_EQ(helper.GetPickRecordCount(), 5);
    EXPECT_EQ(helper.GetPickRecord(0)->GetLeaf(), pOnFace);
    EXPECT_EQ(helper.GetPickRecord(1)->GetLeaf(), pFront);
    EXPECT_EQ(helper.GetPickRecord(2)->GetLeaf(), pJustBehind);
    EXPECT_EQ(helper.GetFrontFace(), pFront);
    for (int i = 0; i < helper.GetPickRecordCount(); ++i)
    {
        const CPickRecord* pRecord = helper.GetPickRecord(i);
        EXPECT_EQ(pRecord->GetDepth(), 1);
        // Record depths are fractions of the range from the near to the far plane, hence the
        // limits 0 and 1.
        EXPECT_GE(pRecord->m_nearDepth, 0.0);
        EXPECT_LE(pRecord->m_farDepth, 1.0);
        EXPECT_LE(pRecord->m_nearDepth, pRecord->m_farDepth);
    }

    // Transparent faces hide nothing; in wireframe there are no faces to pick, and all three edges show.
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        m_pModel->GetRenderingOptions()->SetRenderMode(mode == 0 ? 0 : 2);
        m_pModel->GetRenderingOptions()->SetModelTransparency(mode == 1);
        CPickHelper seeThrough(&view, centre, 6);
        // In wireframe the two faces give no hits, which leaves the three edges. With transparency
        // all five hits are visible, because no face can serve as the front face.
        EXPECT_EQ(PickAt(seeThrough, {pBehind, pBack, pJustBehind, pFront, pOnFace}), mode == 0 ? 3 : 5);
        EXPECT_EQ(seeThrough.GetFrontFace(), nullptr);
        // The farthest hit comes last: the edge at y = 2 in wireframe, the square at y = 3
        // otherwise. The cast gives the two arms a common type.
        EXPECT_EQ(seeThrough.GetPickRecord(seeThrough.GetPickRecordCount() - 1)->GetLeaf(),
                  mode == 0 ? static_cast<CDrawingElement*>(pBehind) : pBack);
    }
}

TEST_F(PickHelperTest, RecordPathsFollowTheFullPathFlag)
{
    CFace* pFace = Square(0.0);
    CString name(u"Box");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
    m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
    CComponentInstance* pOuter = pDefinition->CreateInstance();
    CComponentInstance* pInner = pDefinition->CreateInstance();
    const POINT centre = view.Screen(CPoint3d(0, 0, 0));
    for (bool bFull : {false, true})
    {
        SCOPED_TRACE(bFull);
        CPickHelper helper(&view, centre, 6);
        helper.m_bFullPath = bFull;
        helper.PushPickedElement(pOuter);
        helper.PushPickedElement(pInner);
        helper.AddPickRecord(pFace, false, false);
        // Applies to records added from now on; the one already made keeps kPickPartNone.
        helper.SetRecordPart(2);
        helper.AddPickRecord(pFace, false, true);
        helper.PopPickedElement();
        helper.PopPickedElement();
        // The records are read after both pops, so a record has to hold its own path and cannot
        // refer to the stack.
        ASSERT_EQ(helper.GetPickRecordCount(), 2);
        const CPickRecord* pRecord = helper.GetPickRecord(0);
        // The full path runs from the outermost pushed element down to the face. Without the flag
        // the outermost element alone stands for the hit.
        if (bFull)
            EXPECT_EQ(pRecord->m_path, (std::vector<CDrawingElement*>{pOuter, pInner, pFace}));
        else
            EXPECT_EQ(pRecord->m_path, (std::vector<CDrawingElement*>{pOuter}));
        EXPECT_EQ(pRecord->m_part, kPickPartNone);
        EXPECT_EQ(helper.GetPickRecord(1)->m_part, 2);
    }
    pOuter->Erase();
    pInner->Erase();
}

TEST_F(PickHelperTest, RealFacePickReportsTheHitFaceAndItsDepth)
{
    CFace* pFace = Square(0.0);
    const CPoint3d centre(0.2, 0, 0.3);
    CPickHelper helper(&view, view.Screen(centre), 6);
    // Runs the face's own test, without the walk or the sorting. It leaves the hit face and its
    // depth in the helper, and AddPickRecord then uses that depth.
    EXPECT_EQ(pFace->PickPlanar(helper), 1);
    EXPECT_EQ(helper.GetHitFace(), pFace);
    helper.AddPickRecord(pFace, false, false);
    ASSERT_EQ(helper.GetPickRecordCount(), 1);
    // The face is 10 from the eye: its normalised depth is where 10 lies between near and far.
    const CViewDefinition* pDefinition = view.GetViewDefinition();
    // Near maps to 0 and far to 1. With near 1 and far 91, for example, a face at 10 would get 9 /
    // 90 = 0.1.
    const double expected =
        (10.0 - pDefinition->GetNear()) / (pDefinition->GetFar() - pDefinition->GetNear());
    EXPECT_NEAR(helper.GetPickRecord(0)->m_nearDepth, expected, 0.01);
    EXPECT_NEAR(helper.GetPickRecord(0)->m_farDepth, expected, 0.01);

    // Beside the face the plane is met outside it.
    CPickHelper beside(&view, view.Screen(CPoint3d(3, 0, 0)), 6);
    // (3, 0, 0) lies in the plane of the face but two units past its side at x = 1, so the plane
    // is hit and the face is not.
    EXPECT_EQ(pFace->PickPlanar(beside), 0);
    EXPECT_EQ(beside.GetHitFace(), nullptr);
}

TEST_F(PickHelperTest, AWiderVolumeAfterAPickKeepsTheRecordsAndEndingThePickTakesTheVolumeAway)
{
    CFace* pFace = Square(0.0);
    const POINT centre = view.Screen(CPoint3d(0, 0, 0));
    CPickHelper helper(&view, centre, 12);
    // Added by hand, without a pick, to have something that the change of volume could lose.
    helper.AddPickRecord(pFace, false, false);
    ASSERT_EQ(helper.GetPickRecordCount(), 1);
    // Inference tests candidates against four times the pick aperture.
    helper.SetPointVolume(&view, centre, 24);
    EXPECT_EQ(helper.GetAperture(), 24);
    EXPECT_EQ(helper.GetPickRect()[1] - helper.GetPickRect()[0], 24.0);
    // SetPointVolume swaps the volume and keeps the records, whereas InitPoint below clears them.
    // Code that still needs the hits of the last pick must use the former.
    EXPECT_EQ(helper.GetPickRecordCount(), 1);
    EXPECT_NE(view.GetGeomFilter(), nullptr);
    // Removes the filter while the helper is still alive, and the helper can be started again
    // afterwards.
    helper.EndPick();
    EXPECT_EQ(view.GetGeomFilter(), nullptr);
    // A new point volume starts without records.
    helper.InitPoint(&view, centre, 6);
    EXPECT_EQ(helper.GetPickRecordCount(), 0);
}

} // namespace

namespace
{

// Keeps the codes in order of arrival, so the length of the list is the number of notifications.
class CountingListener : public ISSListener
{
public:
    void OnSelectionChanged(CSelectionSet*, int code, CEntity*) override { codes.push_back(code); }
    std::vector<int> codes;
};

TEST_F(PickHelperTest, SelectAllTakesTheVisibleElementsWithOneNotification)
{
    CFace* pShown = Square(0.0);
    CFace* pHidden = Square(3.0);
    pHidden->SetHidden(true);
    CSelectionSet& selection = m_pModel->GetSelectionSet();
    // Done before the listener is registered, so this change is not among the recorded codes.
    selection.Add(pHidden, true);
    CountingListener listener;
    selection.AddListener(&listener);

    view.SelectAll();
    EXPECT_EQ(listener.codes, std::vector<int>{ISSListener::kChanged});
    // The shown square and the eight edges of both squares; the hidden face was dropped first.
    EXPECT_TRUE(selection.Contains(pShown));
    EXPECT_FALSE(selection.Contains(pHidden));
    // One shown face plus two times four edges. Hiding a face does not hide its edges, so those of
    // the hidden square are selected too.
    EXPECT_EQ(selection.size(), 9);
    // Selecting must leave no filter on the view, or later picks would be limited by it.
    EXPECT_EQ(view.GetGeomFilterDepth(), 0);
    EXPECT_EQ(view.m_invalidations, 1);

    view.DeselectAll();
    EXPECT_EQ(selection.size(), 0);
    EXPECT_EQ(view.m_invalidations, 2);
    // The listener is a local variable while the selection belongs to the model, so it has to be
    // taken out before it goes out of scope.
    selection.RemoveListener(&listener);
}

} // namespace

namespace
{

TEST_F(PickHelperTest, InferenceLinesAndPointsHiddenByTheNearestFace)
{
    const POINT centre = view.Screen(CPoint3d(0, 0, 0));
    CPickHelper helper(&view, centre, 6);
    struct Case
    {
        const char* name;
        CPoint3d origin;
        CUnitVector3d direction;
        bool bPicked;
    };
    // The pick ray runs along +y through the origin. The first line crosses it at (0, 2, 0). The
    // second coincides with it and so has no single closest point to offer. The third passes one
    // unit above it, outside the aperture.
    const Case cases[] = {
        {"across the cursor", CPoint3d(-3, 2, 0), CUnitVector3d(1, 0, 0), true},
        {"along the view", CPoint3d(0, 2, 0), CUnitVector3d(0, 1, 0), false},
        {"beside the cursor", CPoint3d(-3, 2, 1), CUnitVector3d(1, 0, 0), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Values that no case can produce, so the checks after a hit show that both outputs were
        // really written.
        CPoint3d point(9, 9, 9);
        double distance = -1.0;
        EXPECT_EQ(helper.PickLine(CLine3d(CRay3d(c.origin, c.direction), true, true), point, distance),
                  c.bPicked);
        if (c.bPicked)
        {
            // The distance is in model units, so the 6-pixel aperture is converted at the depth of
            // the point found.
            EXPECT_LT(distance, view.PixelsToModel(6, point));
            EXPECT_NEAR(point.m_y, 2.0, 1e-9);
        }
    }

    // With a face picked in front, what lies behind it is hidden; on it or before it is not.
    CFace* pFront = Square(0.0);
    // Gives the helper its front face, which the point checks below are measured against.
    EXPECT_EQ(PickAt(helper, {pFront}), 1);
    const struct
    {
        CPoint3d point;
        bool bUnhidden;
    } points[] = {{CPoint3d(0, 2, 0), false},
                  {CPoint3d(0, 0, 0.5), true},
                  {CPoint3d(0, -2, 0), true},
                  {CPoint3d(0, 0.0005, 0), true}};
    // Hiding is judged by depth against the face, with the same 0.001 tolerance as for edges:
    // 0.0005 behind it is still unhidden, 2 behind it is not. The point at z = 0.5 is away from
    // the cursor and still counts as unhidden.
    for (const auto& p : points)
        EXPECT_EQ(helper.IsPointUnhidden(p.point), p.bUnhidden) << p.point.m_y;
    // A pickable point must be unhidden and also inside the pick volume. (0, 2, 0) is under the
    // cursor but behind the face; (3, -2, 0) is in front of it but too far to the side.
    EXPECT_FALSE(helper.IsPointPickable(CPoint3d(0, 2, 0)));
    EXPECT_TRUE(helper.IsPointPickable(CPoint3d(0, -2, 0)));
    EXPECT_FALSE(helper.IsPointPickable(CPoint3d(3, -2, 0)));
}

} // namespace
