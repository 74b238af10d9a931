/*
 * Exercises the kinds of input point one behaviour at a time: freedom and motion constraints,
 * positions inside placed instances, texts and icons, equality, screen extents and drawing. A test
 * builds a point with its static Create, holds it in a CInputPointPtr, sometimes gives it an
 * instance path or distance afterwards, and then queries it. The fixture supplies a box scene and
 * makes its model the active one, which is shared state and so is put back after each test.
 * Drawing is checked either on the scene's own view or on a recording view whose call log is
 * compared as text. Tests that open an instance, set a background image or name an active view
 * undo that themselves, since later steps read the same state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sketchcs.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/backgroundimage.h"
#include "model/topology/arccurve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/boxscene.h"
#include "tests/support/recordingview_helpers.h"
#include "tools/inference/inputpoint.h"
#include "tools/inference/motionconstraint.h"
#include "view/inferenceiconmanager.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// The box scene made the active model for the time of a test, as the application's window makes
// the model it shows.
class InputPointKindsTest : public testing::Test
{
protected:
    // SetActiveModel hands back the model that was active before, which TearDown needs to restore
    // it.
    void SetUp() override { m_pPrevious = CKorvantaModel::SetActiveModel(m_scene.m_pModel); }
    void TearDown() override
    {
        // Closes an instance that a test left open while the scene's model is still the active
        // one, then gives the active place back.
        m_scene.m_pModel->ClearEditingPath();
        CKorvantaModel::SetActiveModel(m_pPrevious);
    }

    // A box edge from its start to its end, picked by its end points.
    CEdge* BoxEdge(const CPoint3d& a, const CPoint3d& b)
    {
        // The ends are compared both ways round, because a caller can't know which end of a box
        // edge is its start. Asking for (0, 0, 0) to (2, 0, 0) also finds the edge stored from (2,
        // 0, 0) to (0, 0, 0).
        for (CEdge* pEdge : m_scene.m_boxEdges)
        {
            const CPoint3d s = pEdge->GetStart()->GetPosition(), e = pEdge->GetEnd()->GetPosition();
            if ((s == a && e == b) || (s == b && e == a))
                return pEdge;
        }
        // No edge joins the two points; a caller that depends on the edge must check for this.
        return nullptr;
    }
    // The first edge among the elements collected from the definition, or null when there is none.
    // Its end points are in the definition's own coordinates, so a test has to apply the
    // instance's transform to learn where it is drawn.
    CEdge* DefinitionEdge()
    {
        std::vector<CDrawingElement*> elements;
        m_scene.m_pDefinition->CollectElements(elements);
        for (CDrawingElement* pElement : elements)
            if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
                return pEdge;
        return nullptr;
    }
    // Builds a path from the outermost container inwards: the last element is the picked one and
    // the element before it is its direct container. The edit context test relies on this order
    // when it reads depth - 2.
    CInstancePath PathTo(std::initializer_list<CDrawingElement*> elements)
    {
        CInstancePath path;
        for (CDrawingElement* pElement : elements)
            path.Push(pElement);
        return path;
    }

    // Declared ahead of the undo suspension, so it is built first and destroyed last: members go
    // in reverse order, and the suspension ends while the scene still exists.
    kvtest::BoxScene m_scene;
    // Null until SetUp fills it; whatever was active before the test, null included, goes back in
    // TearDown.
    CKorvantaModel* m_pPrevious = nullptr;
    // Placing instances and opening them records nothing here.
    CUndoSuspend m_noUndo{true};
};

// Turns the dynamic type of a constraint into a word that a table can hold and a failure can
// print. Null has its own word, since having no constraint is an expected result for many kinds.
// The first matching cast wins.
std::string ConstraintKind(CMotionConstraint* p)
{
    if (p == nullptr)
        return "none";
    if (dynamic_cast<CMotionConstraintFree*>(p))
        return "free";
    if (dynamic_cast<CMotionConstraintOnPlane*>(p))
        return "on plane";
    if (dynamic_cast<CMotionConstraintOnLine*>(p))
        return "on line";
    if (dynamic_cast<CMotionConstraintOnPoint*>(p))
        return "on point";
    // An unlisted constraint class gets a word that no table row expects, so it fails the
    // comparison and doesn't pass as a known kind.
    return "other";
}

} // namespace

TEST_F(InputPointKindsTest, DegreesOfFreedomAndMotionConstraintsPerKind)
{
    // This edge lies on the red axis, so (7, 0, 0) is on its line though well past its end. The
    // row for an edge point uses that to show that the constraint is the endless line and not the
    // segment.
    CEdge* pEdge = BoxEdge(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0));
    ASSERT_NE(pEdge, nullptr);
    CFace* pFront = m_scene.m_boxFaces[2];
    CSketchCS* pAxes = m_scene.m_pModel->GetActiveSketchCS();
    // A vertical line through (1, 1), used by the rows for points on a line and on an axis; (1, 1,
    // -5) and (1, 1, 40) are on it.
    const CRay3d zLine(CPoint3d(1, 1, 0), CUnitVector3d(0, 0, 1));
    struct Case
    {
        const char* name;
        // Makes the point when the loop reaches the row, not while the table is built. Some of the
        // lambdas capture the locals above by reference, so the table must not outlive them.
        std::function<CInputPoint*()> make;
        int type;
        int dof;
        // The word ConstraintKind must give; "none" means that CreateMotionConstraint returned
        // null.
        const char* constraint;
        // A point the constraint must allow (when there is one).
        CPoint3d allowed;
    };
    // Mostly the constraint follows the freedom: 3 is free, 2 a plane, 1 a line and 0 none. The
    // exceptions are the rows to watch: an axis point with code 0 and a point tracked from one
    // reference have one degree but no constraint, and the axes origin has none but is held on a
    // point. An inference code takes the freedom away from a point on an edge (1 to 0) or on a
    // face (2 to 0).
    const Case cases[] = {
        {"position", [] { return CInputPointPosition::Create(CPoint3d(1, 2, 3)); }, 1, 3, "free",
         CPoint3d(9, 9, 9)},
        {"vertex",
         [&] { return CInputPointVertex::Create(pEdge->GetStart(), &m_scene.view); },
         2,
         0,
         "none",
         {}},
        {"midpoint", [&] { return CInputPointMidpoint::Create(pEdge, &m_scene.view); }, 4, 0, "none", {}},
        {"on edge code 0", [&] { return CInputPointOnEdge::Create(CPoint3d(1, 0, 0), pEdge); }, 5, 1,
         "on line", CPoint3d(7, 0, 0)},
        {"on edge code 2",
         [&] {
             // The point is where the green line through (1, -3, 0) crosses the edge at (1, 0, 0).
             // Two lines fix it, so the one degree it would have along the edge is gone.
             return CInputPointOnEdge::Create(CPoint3d(1, 0, 0), pEdge, kInferenceGreenAxis,
                                              CPoint3d(1, -3, 0));
         },
         5,
         0,
         "none",
         {}},
        {"on line code 0", [&] { return CInputPointOnLine::Create(CPoint3d(1, 1, 4), zLine, nullptr); }, 6, 1,
         "on line", CPoint3d(1, 1, -5)},
        {"on face code 0", [&] { return CInputPointOnFace::Create(CPoint3d(1, 0, 1), pFront); }, 7, 2,
         "on plane", CPoint3d(-4, 0, 8)},
        {"on face code 1",
         [&] { return CInputPointOnFace::Create(CPoint3d(1, 0, 1), pFront, kInferenceRedAxis, CPoint3d()); },
         7,
         0,
         "none",
         {}},
        {"on axis code 0",
         [&] { return CInputPointOnAxis::Create(CPoint3d(1, 1, 2), 0, zLine); },
         8,
         1,
         "none",
         {}},
        {"on axis code 3",
         [&] { return CInputPointOnAxis::Create(CPoint3d(1, 1, 2), kInferenceBlueAxis, zLine); }, 8, 1,
         "on line", CPoint3d(1, 1, 40)},
        {"from one point",
         [] { return CInputPointFromPoint::Create(CPoint3d(3, 0, 0), CPoint3d(), 0, 9, nullptr); },
         9,
         1,
         "none",
         {}},
        {"from two points",
         [] { return CInputPointFromPoint::Create(CPoint3d(3, 3, 0), CPoint3d(3, 0, 0), CPoint3d(0, 3, 0)); },
         9,
         0,
         "none",
         {}},
        {"intersection",
         [&] { return CInputPointIntersection::Create(pEdge, pFront, CPoint3d(1, 0, 0)); },
         10,
         0,
         "none",
         {}},
        {"axes origin", [&] { return CInputPointOnSketchCS::Create(CPoint3d(), -1, pAxes); }, 11, 0,
         "on point", CPoint3d()},
        {"green axis", [&] { return CInputPointOnSketchCS::Create(CPoint3d(0, 4, 0), 1, pAxes); }, 11, 1,
         "on line", CPoint3d(0, -6, 0)},
        {"at distance",
         [] {
             // Two units along red from the origin give (2, 0, 0): direction and length are both
             // set, which leaves no freedom.
             return CInputPointAtDistance::Create(CPoint3d(2, 0, 0), CPoint3d(), CUnitVector3d(1, 0, 0), 2.0);
         },
         12,
         0,
         "none",
         {}},
        {"constrained",
         []
         {
             // The source (2, 1, 0) dropped onto the red line through the origin gives (2, 0, 0).
             // The 0 after the source point is the source's own freedom.
             return CInputPointConstrained::Create(CPoint3d(2, 0, 0), CPoint3d(), CUnitVector3d(1, 0, 0), 1,
                                                   2, CPoint3d(2, 1, 0), 0, 2, 1);
         },
         13,
         0,
         "none",
         {}},
        {"centre", [] { return CInputPointCenter::Create(nullptr); }, 15, 0, "none", {}},
    };
    for (const Case& c : cases)
    {
        CInputPointPtr point = c.make();
        EXPECT_EQ(point->GetType(), c.type) << c.name;
        EXPECT_EQ(point->GetDegreesOfFreedom(), c.dof) << c.name;
        // The caller owns the returned constraint, so it is held here and freed at the end of each
        // round.
        const std::unique_ptr<CMotionConstraint> constraint(point->CreateMotionConstraint());
        EXPECT_EQ(ConstraintKind(constraint.get()), c.constraint) << c.name;
        // Rows without a constraint stop here. The centre row is one of them: it is built on a
        // null curve and is not asked for its position.
        if (constraint)
        {
            EXPECT_TRUE(constraint->IsSatisfied(c.allowed)) << c.name;
            // A constraint must also accept the point it was made from, or the point would break
            // its own rule before it is moved.
            EXPECT_TRUE(constraint->IsSatisfied(point->GetPosition())) << c.name;
        }
    }
}

TEST_F(InputPointKindsTest, PointsInsideAnInstanceAreInModelCoordinates)
{
    CEdge* pEdge = DefinitionEdge();
    ASSERT_NE(pEdge, nullptr);
    // Turned a quarter about z and moved: the edge as drawn runs along the turned direction.
    const CTransformation placement = CTransformation::Translation(CVector3d(-2, 0, 0)) *
                                      CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), M_PI / 2);
    m_scene.m_pInstance->SetTransform(placement);
    // The expected ends are worked out with the placement itself, independently of the input
    // points. The turn is applied first and the move second: (2, 0, 0) goes to (0, 2, 0) and then
    // to (-2, 2, 0).
    const CPoint3d start = placement * pEdge->GetStart()->GetPosition();
    const CPoint3d end = placement * pEdge->GetEnd()->GetPosition();
    const CUnitVector3d drawn(start, end);

    // The weights 0.5 and 0.5 give the middle of the drawn edge. An edge point is given its
    // position already in model coordinates; the vertex and the midpoint below get theirs from the
    // topology.
    CInputPointPtr onEdge = CInputPointOnEdge::Create(CPoint3d(0.5, start, 0.5, end), pEdge);
    // The edge itself knows just its direction in the definition. The path through the instance is
    // what turns that into the drawn direction, so without it the next check would compare
    // unturned with turned.
    onEdge->m_instancePath = PathTo({m_scene.m_pInstance, pEdge});
    EXPECT_EQ(onEdge->GetLineDir(), drawn);
    const std::unique_ptr<CMotionConstraint> constraint(onEdge->CreateMotionConstraint());
    ASSERT_NE(constraint, nullptr);
    // Both ends are tested because one alone would also pass for a line through the right point in
    // a wrong direction.
    EXPECT_TRUE(constraint->IsSatisfied(start));
    EXPECT_TRUE(constraint->IsSatisfied(end));

    // The path is set after Create, so the position asked for below has to reflect a path that was
    // unknown when the point was made. The midpoint repeats this.
    CInputPointPtr vertex = CInputPointVertex::Create(pEdge->GetEnd(), &m_scene.view);
    vertex->m_instancePath = PathTo({m_scene.m_pInstance, pEdge});
    EXPECT_EQ(vertex->GetPosition(), end);
    CInputPointPtr middle = CInputPointMidpoint::Create(pEdge, &m_scene.view);
    middle->m_instancePath = PathTo({m_scene.m_pInstance, pEdge});
    EXPECT_EQ(middle->GetPosition(), CPoint3d(0.5, start, 0.5, end));
    EXPECT_EQ(middle->GetLineDir(), drawn);
}

TEST_F(InputPointKindsTest, EditContextIconsAndInferenceTexts)
{
    CEdge* pInner = DefinitionEdge();
    CEdge* pTop = BoxEdge(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0));
    ASSERT_NE(pInner, nullptr);
    ASSERT_NE(pTop, nullptr);
    // Exists just to stand in the paths and is not placed in the model; being declared before the
    // loop, it outlives the points whose paths name it.
    CGroup group;
    struct Case
    {
        const char* name;
        bool bOpen; // the instance is open for editing
        CInstancePath path;
        // 0 is directly in what is being edited, 1 is inside a component or group below that, and
        // 2 is outside it.
        int context;
        // Expected for a request for kIconOnPoint: it becomes 8 in context 1 and is 0 in contexts
        // 0 and 2.
        int vertexIcon;
        const char16_t* text;
    };
    // The context is judged relative to the open instance. The path of instance and edge gives 1
    // with nothing open but 0 once that instance is open, while a group between the two brings it
    // back to 1. A path that doesn't lead through the open instance gives 2, even when it is a
    // top-level edge.
    const Case cases[] = {
        {"top level, nothing open", false, PathTo({pTop}), 0, 0, u"Endpoint"},
        {"in a component", false, PathTo({m_scene.m_pInstance, pInner}), 1, 8, u"Endpoint in Component"},
        {"in a group", false, PathTo({&group, pInner}), 1, 8, u"Endpoint in Group"},
        {"directly in the open component", true, PathTo({m_scene.m_pInstance, pInner}), 0, 0, u"Endpoint"},
        {"outside the open component", true, PathTo({pTop}), 2, 0, u"Endpoint Outside Active Model"},
        {"in another group, component open", true, PathTo({&group, pInner}), 2, 0,
         u"Endpoint Outside Active Model"},
        {"nested two deep in the open component", true, PathTo({m_scene.m_pInstance, &group, pInner}), 1, 8,
         u"Endpoint in Group"},
    };
    for (const Case& c : cases)
    {
        if (c.bOpen)
            m_scene.m_pModel->PushEditingPath(m_scene.m_pInstance);
        // Every row uses the same vertex, also where the path names the box edge, so differences
        // between the rows come from the path and the open instance alone.
        CInputPointPtr vertex = CInputPointVertex::Create(pInner->GetStart(), &m_scene.view);
        vertex->m_instancePath = c.path;
        CComponentInstance* pInstance = nullptr;
        EXPECT_EQ(vertex->GetEditContext(&pInstance), c.context) << c.name;
        if (c.context == 1)
        {
            // The container reported is the innermost one. For instance, group and edge the depth
            // is 3, so index 1 is expected: the group, not the instance around it.
            EXPECT_EQ(pInstance, c.path.GetAt(c.path.GetDepth() - 2)) << c.name;
        }
        EXPECT_EQ(vertex->GetContextIcon(kIconOnPoint), c.vertexIcon) << c.name;
        // The origin icon has no variant for a context, so it must come back unchanged in every
        // row.
        EXPECT_EQ(vertex->GetContextIcon(kIconOrigin), kIconOrigin) << c.name;
        // Two truth values are compared, so the row fails both when magenta is missing in context
        // 1 and when it turns up in another context.
        EXPECT_EQ(vertex->GetContextColor(CColor::kRed, &m_scene.view) == CColor::kMagenta, c.context == 1)
            << c.name;
        EXPECT_EQ(vertex->GetTooltipText().ToUTF8(), CString(c.text).ToUTF8()) << c.name;
        // Without this the next row would start with the instance still open, and a further push
        // would go on top of it.
        m_scene.m_pModel->ClearEditingPath();
    }

    // The drawing axes never get a context suffix; distances below the tolerance show nothing.
    CInputPointPtr origin =
        CInputPointOnSketchCS::Create(CPoint3d(), -1, m_scene.m_pModel->GetActiveSketchCS());
    // This path would put an ordinary point in context 1, as in the second row of the table.
    origin->m_instancePath = PathTo({m_scene.m_pInstance, pInner});
    origin->m_distance = 0.0005;
    EXPECT_TRUE(origin->GetTooltipText().IsEmpty());
    CInputPointPtr onAxis = CInputPointOnAxis::Create(CPoint3d(), kInferenceGreenAxis, CRay3d());
    onAxis->m_distance = -2.0;
    // Just the beginning of the text and a digit 2 are checked, so the way the length is written
    // stays open, including how the minus of -2.0 is treated.
    const std::string text = onAxis->GetTooltipText().ToUTF8();
    EXPECT_EQ(text.rfind("On Green Axis ", 0), 0u) << text;
    EXPECT_NE(text.find('2'), std::string::npos) << text;
}

TEST_F(InputPointKindsTest, EqualityRules)
{
    CEdge* pA = BoxEdge(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0));
    CEdge* pB = BoxEdge(CPoint3d(0, 0, 0), CPoint3d(0, 2, 0));
    CInputPointPtr onA = CInputPointOnEdge::Create(CPoint3d(), pA);
    CInputPointPtr onB = CInputPointOnEdge::Create(CPoint3d(), pB);
    // Both points are at the origin, which the two edges share: for edge points an equal position
    // is not enough, the edge must match too.
    EXPECT_FALSE(onA->IsEqual(onB.Get()));
    // A shift of 0.0001 on the same edge still counts as equal. The temporary pointer keeps the
    // new point alive until the comparison is done.
    EXPECT_TRUE(onA->IsEqual(CInputPointPtr(CInputPointOnEdge::Create(CPoint3d(0.0001, 0, 0), pA)).Get()));
    CInputPointPtr crossA = CInputPointIntersection::Create(pA, m_scene.m_boxFaces[0], CPoint3d(1, 1, 1));
    CInputPointPtr crossB = CInputPointIntersection::Create(pB, m_scene.m_boxFaces[3], CPoint3d(1, 1, 1));
    // Intersections are equal by position here, although edge and face both differ: a crossing is
    // the same place whichever pair of entities led to it.
    EXPECT_TRUE(crossA->IsEqual(crossB.Get()));
    EXPECT_FALSE(crossA->IsEqual(onA.Get()));
    EXPECT_FALSE(crossA->IsEqual(nullptr));
    CInputPointPtr vertex = CInputPointVertex::Create(pA->GetStart(), &m_scene.view);
    // One point was made with a view and the other with none, so the view takes no part in
    // equality.
    EXPECT_TRUE(vertex->IsEqual(CInputPointPtr(CInputPointVertex::Create(pA->GetStart(), nullptr)).Get()));
    EXPECT_TRUE(vertex->IsPointSnap());
    EXPECT_TRUE(vertex->References(pA->GetStart()));
    // A vertex point refers to its vertex and not to an edge that ends there. Code that drops
    // points by erased entity has to ask about the vertex itself.
    EXPECT_FALSE(vertex->References(pA));
    EXPECT_TRUE(onA->References(pA));
    EXPECT_TRUE(crossB->References(m_scene.m_boxFaces[3]));
    EXPECT_EQ(crossA->GetEdge(), pA);

    // Moving a point without freedom is reported and leaves it where it is.
    testing::internal::CaptureStderr();
    // Capturing has to start before this call, because the refusal is written to stderr while it
    // runs. The return value, the message and the unmoved position are checked separately.
    EXPECT_FALSE(vertex->SetPosition(CPoint3d(5, 5, 5)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(vertex->GetPosition(), pA->GetStart()->GetPosition());
}

TEST_F(InputPointKindsTest, FromPointAndConstrainedTexts)
{
    CSketchCS* pAxes = m_scene.m_pModel->GetActiveSketchCS();
    ASSERT_NE(pAxes, nullptr);
    CInputPointPtr alongBlue = CInputPointFromPoint::Create(pAxes->GetOrigin() + CVector3d(0, 0, 3),
                                                            pAxes->GetOrigin(), 0, 9, nullptr);
    // Axis indices count from 0, so blue is 2 here, whereas inference codes and view axis colours
    // count from 1 and have blue at 3.
    EXPECT_EQ(static_cast<CInputPointFromPoint*>(alongBlue.Get())->GetAxisIndex(), 2);
    EXPECT_EQ(alongBlue->GetTooltipId(), 20129);
    CInputPointPtr diagonal = CInputPointFromPoint::Create(CPoint3d(3, 3, 0), CPoint3d(), 0, 9, nullptr);
    EXPECT_EQ(diagonal->GetTooltipId(), 20027);
    // Same place and reference as the diagonal above, with 5 in place of 9 as the fourth argument.
    // 5 is the type of an edge point, and it alone changes the text chosen.
    CInputPointPtr onEdgeToo = CInputPointFromPoint::Create(CPoint3d(3, 3, 0), CPoint3d(), 0, 5, nullptr);
    EXPECT_EQ(onEdgeToo->GetTooltipId(), 20024);

    struct Case
    {
        int lockMode;
        int sourceDof;
        const char16_t* text;
    };
    // The lock mode picks the first half of the text (1 line, 2 plane) and the source's freedom
    // the second (0 point, 1 line). A source with 3 degrees adds nothing, and lock mode 3 gives
    // the bare word even though its source is a point.
    const Case cases[] = {
        {1, 0, u"Constrained on Line from Point"},
        {2, 1, u"Constrained on Plane from Line"},
        {1, 3, u"Constrained on Line"},
        {3, 0, u"Constrained"},
    };
    for (const Case& c : cases)
    {
        CInputPointPtr constrained =
            CInputPointConstrained::Create(CPoint3d(1, 0, 0), CPoint3d(), CUnitVector3d(1, 0, 0), c.lockMode,
                                           2, CPoint3d(1, 1, 0), c.sourceDof, 2, 1);
        EXPECT_EQ(constrained->GetTooltipText().ToUTF8(), CString(c.text).ToUTF8())
            << c.lockMode << c.sourceDof;
    }
}

TEST_F(InputPointKindsTest, GuideLinesTakeTheAxisColourTheyRunAlong)
{
    KV_REQUIRE_BOX_SCENE(m_scene);
    ASSERT_TRUE(m_scene.view.MakeCurrent());
    CSketchCS* pAxes = m_scene.m_pModel->GetActiveSketchCS();
    const CPoint3d origin = pAxes->GetOrigin();
    // GetAxis counts from 0 and GetAxisColor from 1, so axis 1 and colour 2 are both green. The
    // length of 5 has no bearing on the choice, just the direction.
    SetAxisLineColor(&m_scene.view, origin, origin + CVector3d(pAxes->GetAxis(1)) * 5.0, CColor::kCyan);
    EXPECT_EQ(m_scene.view.GetColor(), m_scene.view.GetAxisColor(2));
    // The diagonal matches no axis, so the colour passed in is used.
    SetAxisLineColor(&m_scene.view, origin, origin + CVector3d(1, 1, 0), CColor::kCyan);
    EXPECT_EQ(m_scene.view.GetColor(), CColor::kCyan);

    // An inference code colours the segment to the point whatever direction it runs.
    CInputPointPtr from = CInputPointPosition::Create(CPoint3d());
    CInputPointPtr to =
        CInputPointOnEdge::Create(CPoint3d(1, 1, 1), nullptr, kInferencePerpendicular, CPoint3d());
    // The segment from the origin to (1, 1, 1) runs along no axis, so direction alone would leave
    // it cyan. The perpendicular code on the end point decides instead.
    CInputPoint::SetInferenceLineColor(&m_scene.view, from, to, CColor::kCyan);
    EXPECT_EQ(m_scene.view.GetColor(), m_scene.view.GetAxisColor(8));
}

TEST_F(InputPointKindsTest, ScreenExtentsFollowTheProjection)
{
    KV_REQUIRE_BOX_SCENE(m_scene);
    CInputPointPtr vertex = CInputPointVertex::Create(m_scene.m_boxEdges.front()->GetStart(), &m_scene.view);
    const CPoint3d p = vertex->GetPosition();
    CPoint3d window;
    // The expected box is built from this projection, so the test can't go on if it fails.
    ASSERT_TRUE(m_scene.view.GetViewDefinition()->Project(p, window));
    const CBoundingBox2d box = vertex->GetScreenExtents(&m_scene.view);
    ASSERT_FALSE(box.IsEmpty());
    // The box reaches 3 pixels out from the projected point: a point at x = 100 has its left side
    // at 97.
    EXPECT_DOUBLE_EQ(box.XRange().GetMin(), window.X() - 3.0);
    EXPECT_DOUBLE_EQ(box.YRange().GetMax(), window.Y() + 3.0);

    // Behind the eye (3, -16, 6), looking towards +y: nothing on screen.
    CInputPointPtr behind = CInputPointOnEdge::Create(CPoint3d(3, -30, 6), nullptr);
    // At y = -30 the point is 14 units behind the eye, where a projection has no meaningful window
    // position, so the box must be empty and not mirrored onto the screen.
    EXPECT_TRUE(behind->GetScreenExtents(&m_scene.view).IsEmpty());
    // A position point shows nothing without a background image.
    CInputPointPtr position = CInputPointPosition::Create(CPoint3d(1, 2, 3));
    EXPECT_FALSE(position->IsDisplayable());
    EXPECT_TRUE(position->GetScreenExtents(&m_scene.view).IsEmpty());
}

TEST_F(InputPointKindsTest, GuideLinesOfTrackedAndConstrainedPoints)
{
    // Logs the drawing calls as text and replies to queries from its answers. It borrows the
    // scene's model, camera and rendering options, so the points find real axes and a real
    // projection.
    kvtest::RecordingView view;
    view.answers.pModel = m_scene.m_pModel;
    view.answers.pViewDefinition = m_scene.view.GetViewDefinition();
    view.answers.pRenderingOptions = m_scene.m_pModel->GetRenderingOptions();
    CSketchCS* pAxes = m_scene.m_pModel->GetActiveSketchCS();
    const CPoint3d origin = pAxes->GetOrigin();

    // Tracked from the axes origin along blue: one blue dotted line, stipple off afterwards.
    CInputPointPtr alongBlue = CInputPointFromPoint::Create(origin + CVector3d(0, 0, 3), origin, 0,
                                                            CInputPointFromPoint::kNoOtherType, nullptr);
    alongBlue->Draw(&view);
    // Commands keeps the named calls in the order they were made, so this also checks that the
    // stipple is set before the line and switched off after it.
    EXPECT_EQ(view.Commands({"SetLineStipple", "SetColor", "DrawLine"}),
              "SetLineStipple(0x8888)\nSetColor(" + kvtest::FormatColor(m_scene.view.GetAxisColor(3)) +
                  ")\nDrawLine((0, 0, 0), (0, 0, 3))\nSetLineStipple(0x0000)");
    EXPECT_EQ(alongBlue->GetDegreesOfFreedom(), 1);

    // Two references: no freedom, two dotted lines.
    view.ClearLog();
    // The line along green from (3, 0, 1) and the line along red from (0, 3, 1) meet at (3, 3, 1),
    // which is why no freedom is left.
    CInputPointPtr twice =
        CInputPointFromPoint::Create(CPoint3d(3, 3, 1), CPoint3d(3, 0, 1), CPoint3d(0, 3, 1));
    twice->Draw(&view);
    EXPECT_EQ(view.Count("DrawLine"), 2);
    EXPECT_EQ(twice->GetDegreesOfFreedom(), 0);

    // A constrained point from a vertex elsewhere: the lock line dashed 0x0F0F, the source line 0x8888.
    view.ClearLog();
    // The source (2, 1, 1) projected onto the vertical line through (1, 1, 0) keeps its height and
    // gives (1, 1, 1). The two guide lines therefore end at the same point.
    CInputPointPtr constrained = CInputPointConstrained::Create(
        CPoint3d(1, 1, 1), CPoint3d(1, 1, 0), CUnitVector3d(0, 0, 1), CInputPointConstrained::kLockLine,
        kInputPointVertex, CPoint3d(2, 1, 1), 0, kInputPointVertex, 3);
    constrained->Draw(&view);
    // The stipple goes straight from one pattern to the other and is cleared once, at the end;
    // left set, it would carry over into later lines.
    EXPECT_EQ(view.Commands({"SetLineStipple", "DrawLine"}),
              "SetLineStipple(0x0f0f)\nDrawLine((1, 1, 0), (1, 1, 1))\nSetLineStipple(0x8888)\nDrawLine((2, "
              "1, 1), (1, 1, 1))\n"
              "SetLineStipple(0x0000)");

    // A view without a model has no drawing axes to compare with: reported, the passed colour used.
    view.ClearLog();
    // The segment drawn next is vertical and would be blue with the model's axes at hand, so
    // getting cyan shows that the fallback was taken.
    view.answers.pModel = nullptr;
    testing::internal::CaptureStderr();
    SetAxisLineColor(&view, CPoint3d(), CPoint3d(0, 0, 4), CColor::kCyan);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`pSketchCS'"), std::string::npos);
    EXPECT_EQ(view.Commands({"SetColor"}), "SetColor(" + kvtest::FormatColor(CColor::kCyan) + ")");
}

TEST_F(InputPointKindsTest, PositionPointsShowGuideLinesOnlyOverABackgroundImage)
{
    kvtest::RecordingView view;
    view.answers.pModel = m_scene.m_pModel;
    view.answers.pViewDefinition = m_scene.view.GetViewDefinition();
    CInputPointPtr inSpace = CInputPointPosition::Create(CPoint3d(1, 2, 3));
    inSpace->Draw(&view);
    EXPECT_EQ(view.Count("DrawLine"), 0);

    // The model holds the image, and letting it go erases it.
    m_scene.m_pModel->SetBackgroundImage(new CBackgroundImage());
    EXPECT_TRUE(inSpace->IsDisplayable());
    // The same point now draws, so the image is looked up at drawing time and not when the point
    // is made. Its guides pass through the foot (1, 2, 0) on the ground: green from (1, 0, 0), red
    // from (0, 2, 0), and blue from the foot up to (1, 2, 3).
    inSpace->Draw(&view);
    // Each segment is drawn from its end farther from the eye.
    EXPECT_EQ(view.Commands({"SetColor", "DrawLine"}),
              "SetColor(rgba(0, 255, 0, 255))\nDrawLine((1, 2, 0), (1, 0, 0))\n"
              "SetColor(rgba(255, 0, 0, 255))\nDrawLine((0, 2, 0), (1, 2, 0))\n"
              "SetColor(rgba(0, 0, 255, 255))\nDrawLine((1, 2, 0), (1, 2, 3))");
    // On an axis (one coordinate only) nothing is drawn.
    view.ClearLog();
    // With the image still set, the missing lines are due to the position alone: two of its three
    // coordinates are zero.
    CInputPointPtr(CInputPointPosition::Create(CPoint3d(0, 0, 5)))->Draw(&view);
    EXPECT_EQ(view.Count("DrawLine"), 0);
    m_scene.m_pModel->SetBackgroundImage(nullptr);
}

TEST_F(InputPointKindsTest, AMidpointOnAnOpenArcLiesAtTheMiddleOfTheArc)
{
    // A quarter circle of radius 2 about the origin in two chords; the arc's middle is their shared vertex.
    auto* pArc = new CArcCurve(CPoint3d(0, 0, 0), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1), 0.0, M_PI / 2);
    // Angles of 0, 45 and 90 degrees give (2, 0, 0), about (1.414, 1.414, 0), and (0, 2, 0).
    std::vector<CVertex*> vertices;
    for (int i = 0; i <= 2; ++i)
        vertices.push_back(new CVertex(CPoint3d(2 * std::cos(i * M_PI / 4), 2 * std::sin(i * M_PI / 4), 0)));
    std::vector<CEdge*> edges;
    for (int i = 0; i < 2; ++i)
    {
        // Neighbouring chords share a vertex object, so vertices[1] ends the first edge and starts
        // the second.
        edges.push_back(new CEdge(vertices[i], vertices[i + 1], false));
        edges.back()->SetCurve(pArc);
    }
    // The arc is told its end edges once both exist; they mark where the open run of chords begins
    // and stops.
    pArc->SetFirstEdge(edges.front());
    pArc->SetLastEdge(edges.back());

    CInputPointPtr middle = CInputPointMidpoint::Create(edges.front(), &m_scene.view);
    // The point was made from the first chord, yet it lies at 45 degrees on the arc. That chord's
    // own middle is near (1.707, 0.707, 0), about 0.77 away, so the next check can't pass by
    // rounding.
    EXPECT_TRUE(middle->GetPosition().IsEqual(vertices[1]->GetPosition(), 1e-9));
    EXPECT_FALSE(middle->GetPosition().IsEqual(edges.front()->GetMidPoint(), 1e-3));
    CInputPointPtr centre = CInputPointCenter::Create(pArc);
    EXPECT_EQ(centre->GetPosition(), CPoint3d(0, 0, 0));
    EXPECT_TRUE(centre->References(pArc));
    // The edges were never added to the scene's model, so the test erases them itself.
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

TEST_F(InputPointKindsTest, InferenceTextsGoToTheActiveViewAndAnEmptyOneHidesTheTip)
{
    kvtest::RecordingView view;
    CInputPointPtr vertex = CInputPointVertex::Create(m_scene.m_boxEdges.front()->GetStart(), &m_scene.view);
    CInputPointPtr inSpace = CInputPointPosition::Create(CPoint3d(1, 2, 3));
    vertex->ShowTooltip(); // no active view: nothing happens
    // Hands out the address of a local object, so the active view must be reset before the test
    // returns.
    SetActiveView(&view);
    vertex->ShowTooltip();
    vertex->ShowTooltipAt(10, 20);
    // A plain position has no inference text, so this has to hide the tip that the vertex left
    // showing.
    inSpace->ShowTooltip();
    SetActiveView(nullptr);
    // Three entries for four calls: the first ShowTooltip ran before a view was active and left no
    // trace.
    EXPECT_EQ(view.Commands({"ShowToolTip", "ShowToolTipAt", "HideToolTip"}),
              "ShowToolTip(\"Endpoint\", 3)\nShowToolTipAt((10, 20), \"Endpoint\", 3)\nHideToolTip(3)");
}
