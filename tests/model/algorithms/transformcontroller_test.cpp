/*
 * Moves parts of a unit cube, texts and dimensions through the transform controller and checks
 * what follows along and what stays. The controller gathers the entities that depend on its
 * selection, in Prepare or on the first Transform, and keeps them for later moves until
 * SetEntities replaces the selection. Annotations get a code that decides how they move: 3 when
 * everything they use is given too, 2 for a dimension given without its vertices.
 */
#include "model/algorithms/transformcontroller.h"

#include <cmath>

#include <gtest/gtest.h>

#include "model/text/dimensionlinear.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "tests/support/modeltesting.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

class TransformController : public CheckedModelTest
{
protected:
    // Runs before the base fixture's destructor, so the cube is erased while the model set up by
    // the base still exists.
    ~TransformController() override { m_cube.Erase(); }

    std::vector<CPoint3d> Positions() const
    {
        std::vector<CPoint3d> positions;
        for (CVertex* pVertex : m_cube.m_vertices)
            positions.push_back(pVertex->GetPosition());
        return positions;
    }

    Topology m_cube = BuildUnitCube();
};

TEST_F(TransformController, MovingAFaceMovesEachOfItsVerticesOnce)
{
    CFace* pTop = m_cube.m_faces[1];
    std::vector<CPoint3d> before = Positions();
    CTransformController controller(pTop);
    controller.Transform(CTransformation::Translation(CVector3d(0, 0, 1)));
    for (size_t i = 0; i < before.size(); ++i)
    {
        // Corners 4 to 7 are the top face's.
        double expected = before[i].Z() + (i >= 4 ? 1.0 : 0.0);
        // A top corner is reached through several edges of the face. Starting at z = 1 it must end
        // at 2; moving it again for a second edge would give 3.
        EXPECT_DOUBLE_EQ(m_cube.m_vertices[i]->GetPosition().Z(), expected) << i;
    }
    // With the normal (0, 0, 1), a plane at height z has D = -z, so D goes from -1 to -2 and the
    // stored plane follows the vertices.
    EXPECT_NEAR(pTop->GetPlane().D(), -2.0, 1e-12);
    EXPECT_TRUE(controller.GetRelatedEntities().Contains(pTop->GetOuterLoop()));
    EXPECT_FALSE(controller.GetRelatedEntities().Contains(m_cube.m_faces[0]));
    EXPECT_TRUE(controller.GetAnnotations().empty());

    // A second move reuses what the first one gathered.
    controller.Transform(CTransformation::Translation(CVector3d(0, 0, 1)));
    EXPECT_DOUBLE_EQ(m_cube.m_vertices[7]->GetPosition().Z(), 3.0);
}

TEST_F(TransformController, EmptyAndReplacedSelections)
{
    std::vector<CPoint3d> before = Positions();
    // The braces matter: with parentheses this line would declare a function instead of a
    // controller.
    CTransformController empty{std::vector<CEntity*>()};
    empty.Transform(CTransformation::Translation(CVector3d(5, 0, 0)));
    EXPECT_TRUE(empty.GetRelatedEntities().empty());
    EXPECT_EQ(Positions().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(Positions()[i].IsEqual(before[i], 1e-12)) << i;

    // After SetEntities only the new selection and what depends on it moves.
    CTransformController controller(m_cube.m_edges[0]);
    controller.Prepare();
    // The edge and its two end vertices make 3.
    EXPECT_EQ(controller.GetRelatedEntities().size(), 3);
    // The same vertex is given twice, yet it counts once and moves by 1, not 2. What Prepare
    // gathered for the edge has to be dropped, or its vertices would move as well.
    controller.SetEntities(std::vector<CEntity*>{m_cube.m_vertices[3], m_cube.m_vertices[3]});
    controller.Transform(CTransformation::Translation(CVector3d(1, 0, 0)));
    EXPECT_EQ(controller.GetRelatedEntities().size(), 1);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_DOUBLE_EQ(m_cube.m_vertices[i]->GetPosition().X(), before[i].X() + (i == 3 ? 1.0 : 0.0)) << i;
}

TEST_F(TransformController, TextsMoveByTheirCodeAndScreenTextsByTheSecondTransformation)
{
    CText screen(u"s", 0.5, 0.5);
    CText pushpin(u"p", kALeaderPushpin, CPointRef(CPoint3d(1, 0, 0)), CVector3d(1, 0, 0), true);
    CTransformController controller(std::vector<CEntity*>{&screen, &pushpin});
    const CTransformation turn =
        CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1), std::acos(0.0));
    // The quarter turn applies to the pushpin, taking its point and its leader from (1, 0, 0) to
    // (0, 1, 0). The screen text takes the second transformation instead: 0.5 + 0.25 = 0.75.
    controller.Transform(turn, CTransformation::Translation(CVector3d(0.25, 0, 0)));
    // Given together with everything they use (nothing but a plain point): code 3.
    EXPECT_EQ(controller.GetAnnotations().at(&screen), 3);
    EXPECT_EQ(controller.GetAnnotations().at(&pushpin), 3);
    EXPECT_DOUBLE_EQ(screen.GetX(), 0.75);
    EXPECT_DOUBLE_EQ(screen.GetY(), 0.5);
    EXPECT_TRUE(pushpin.GetPoint().IsEqual(CPoint3d(0, 1, 0), 1e-12));
    EXPECT_TRUE(CPoint3d(pushpin.GetLeaderVector().X(), pushpin.GetLeaderVector().Y(), 0)
                    .IsEqual(CPoint3d(0, 1, 0), 1e-12));

    // Without a second transformation a screen text stays where it is on the screen.
    CTransformController(&screen).Transform(CTransformation::Translation(CVector3d(0.1, 0, 0)));
    EXPECT_DOUBLE_EQ(screen.GetX(), 0.75);
}

TEST_F(TransformController, DimensionsMoveByTheirCode)
{
    // Given alone while the vertices it measures stay: its dimension line moves with the transformation.
    CDimensionLinear attached(CPointRef(m_cube.m_vertices[0]), CPointRef(m_cube.m_vertices[1]));
    attached.SetOffset(0.5);
    CTransformController alone(&attached);
    alone.Transform(CTransformation::Translation(CVector3d(0, 2, 0)));
    EXPECT_EQ(alone.GetAnnotations().at(&attached), 2);
    // The measured points lie along x, so the move by 2 in y is all offset: 0.5 + 2 = 2.5. The
    // points stay on their vertices.
    EXPECT_NEAR(attached.GetOffset(), 2.5, 1e-12);
    EXPECT_EQ(attached.GetSecondPoint(), CPoint3d(1, 0, 0));

    // Given with everything it uses (two plain points): the points turn, the offset stays.
    CDimensionLinear free(CPointRef(CPoint3d(1, 0, 0)), CPointRef(CPoint3d(3, 0, 0)));
    // The offset is measured from the line through the points, so it stays 0.5 when that line
    // turns from the x axis to the y axis.
    free.SetOffset(0.5);
    CTransformController together(&free);
    together.Transform(CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1), std::acos(0.0)));
    EXPECT_EQ(together.GetAnnotations().at(&free), 3);
    EXPECT_TRUE(free.GetFirstPoint().IsEqual(CPoint3d(0, 1, 0), 1e-12));
    EXPECT_TRUE(free.GetSecondPoint().IsEqual(CPoint3d(0, 3, 0), 1e-12));
    EXPECT_NEAR(free.GetOffset(), 0.5, 1e-12);
    // This dimension is a local that refers to cube vertices, and the fixture erases the cube
    // after the local is gone. The vertices must not refer to it by then. The other dimension uses
    // plain points and needs no such step.
    attached.RemoveBackReferences();
}

} // namespace
