/*
 * Checks how points, loops and whole faces are placed against a planar face. A classifier is built
 * for one face and keeps points for its loops, so after the face changes Update has to be called
 * before further questions. Face relations pair two classifiers, while loops can be given
 * directly, with an optional transformation, or through the classifier that holds their points.
 * Several cases ask the same question with and without holes, as the answers differ there.
 */
#include "model/algorithms/faceclassifier.h"

#include <gtest/gtest.h>

#include "geometry/transformation.h"
#include "tests/support/planartesting.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

class FaceClassifier : public PlanarTest
{
protected:
    // The corners are the same whatever plane is passed, so a plane with normal -z gives the same
    // square with its other side up.
    CFace* Square(double x0, double y0, double side, const CPlane& plane = CPlane(0, 0, 1, 0))
    {
        return Face({{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}}, plane);
    }
};

TEST_F(FaceClassifier, PointsAgainstAFaceWithAHole)
{
    CFace* pFace = Square(0, 0, 10);
    Hole(pFace, {{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}});
    CFaceClassifier classifier(pFace);
    struct Case
    {
        CPoint3d p;
        // The first answer takes the hole into account and the second knows the outer loop alone.
        // So (5, 4), on the hole's border, is on an edge for one and plainly inside for the other.
        int all;
        int outerOnly;
    };
    const Case cases[] = {
        {{1, 1, 0}, FC_PT_INSIDE, FC_PT_INSIDE},   {{5, 5, 0}, FC_PT_OUTSIDE, FC_PT_INSIDE},
        {{5, 4, 0}, FC_PT_ON_EDGE, FC_PT_INSIDE},  {{6, 6, 0}, FC_PT_ON_VERTEX, FC_PT_INSIDE},
        {{0, 5, 0}, FC_PT_ON_EDGE, FC_PT_ON_EDGE}, {{20, 5, 0}, FC_PT_OUTSIDE, FC_PT_OUTSIDE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(classifier.ClassifyProjected(c.p), c.all) << c.p.X() << "," << c.p.Y();
        EXPECT_EQ(classifier.ClassifyPoint(c.p), c.outerOnly) << c.p.X() << "," << c.p.Y();
    }
    // A classifier without a face answers with a code of its own instead of calling the point
    // outside.
    CFaceClassifier empty;
    EXPECT_EQ(empty.ClassifyProjected(CPoint3d(1, 1, 0)), FC_NO_FACE);
}

TEST_F(FaceClassifier, FaceRelationsTable)
{
    CFace* pBig = Square(0, 0, 10);
    CFace* pRing = Square(20, 0, 10);
    // The hole spans 22 to 28 in x and 2 to 8 in y, so the square of side 2 at (24, 4) lies wholly
    // within it.
    Hole(pRing, {{22, 2, 0}, {28, 2, 0}, {28, 8, 0}, {22, 8, 0}});
    struct Case
    {
        const char* name;
        CFace* pThis;
        CFace* pOther;
        bool outerOnly;
        int expected;
    };
    const Case cases[] = {
        {"contains", pBig, Square(2, 2, 2), false, FC_FACE_CONTAINS},
        {"contains, other side up", pBig, Square(2, 2, 2, CPlane(0, 0, -1, 0)), false, FC_FACE_CONTAINS},
        {"inside", Square(3, 3, 1), pBig, false, FC_FACE_INSIDE},
        {"shares an edge", pBig, Square(10, 0, 5), false, FC_FACE_TOUCHING},
        {"overlaps", pBig, Square(8, 8, 4), false, FC_FACE_OVERLAPPING},
        {"far away", pBig, Square(50, 50, 1), false, FC_FACE_DISJOINT},
        {"in the hole", pRing, Square(24, 4, 2), false, FC_FACE_DISJOINT},
        {"in the hole, outer loops only", pRing, Square(24, 4, 2), true, FC_FACE_CONTAINS},
    };
    for (const Case& c : cases)
    {
        CFaceClassifier mine(c.pThis);
        CFaceClassifier theirs(c.pOther);
        // The result tells what the first face does to the second, so exchanging the two would
        // turn contains into inside.
        EXPECT_EQ(mine.ClassifyFace(theirs, c.outerOnly), c.expected) << c.name;
    }
    EXPECT_TRUE(IsFaceInsideFace(Square(3, 3, 1), pBig));
    EXPECT_FALSE(IsFaceInsideFace(Square(24, 4, 2), pRing));
}

TEST_F(FaceClassifier, LoopRelations)
{
    CFace* pFace = Square(0, 0, 10);
    CFaceClassifier classifier(pFace);
    CFace* pSmall = Square(2, 2, 2);
    CFace* pHuge = Square(-5, -5, 30);
    // Only the corner (0, 0) lies on the boundary of the big square. The other two are well
    // inside.
    CFace* pCorner = Face({{0, 0, 0}, {3, 1, 0}, {1, 3, 0}});
    EXPECT_EQ(classifier.ClassifyLoop(pSmall->GetOuterLoop(), nullptr), FC_LOOP_INSIDE);
    EXPECT_EQ(classifier.ClassifyLoop(pHuge->GetOuterLoop(), nullptr), FC_LOOP_AROUND);
    // Touching the boundary at one vertex: crossing for the strict test, inside for the cached one.
    EXPECT_EQ(classifier.ClassifyLoop(pCorner->GetOuterLoop(), nullptr), FC_LOOP_CROSSING);
    CFaceClassifier corner(pCorner);
    EXPECT_EQ(classifier.ClassifyLoopOf(corner, pCorner->GetOuterLoop(), false), FC_LOOP_INSIDE);
    // A loop of another face has no cached points here.
    EXPECT_EQ(classifier.GetLoopPoints(pSmall->GetOuterLoop()), nullptr);
    // The loop belongs to neither classifier passed, so there are no points to compare and the
    // answer is the no-face code, not a relation.
    EXPECT_EQ(classifier.ClassifyLoopOf(classifier, pSmall->GetOuterLoop(), false), FC_NO_FACE);
    CTransformation away = CTransformation::Translation(CVector3d(100, 0, 0));
    // The shift puts the loop at x from 102 to 104, clear of the face. The crossing code is
    // therefore also the answer for a loop lying wholly outside, and doesn't prove that the
    // boundaries meet.
    EXPECT_EQ(classifier.ClassifyLoop(pSmall->GetOuterLoop(), &away), FC_LOOP_CROSSING);
}

TEST_F(FaceClassifier, UpdateFollowsAChangedFace)
{
    CFace* pFace = Square(0, 0, 10);
    CFaceClassifier classifier(pFace);
    EXPECT_EQ(classifier.ClassifyProjected(CPoint3d(5, 5, 0)), FC_PT_INSIDE);
    Hole(pFace, {{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}});
    classifier.Update();
    // Four points come from the outer loop and four from the new hole.
    EXPECT_EQ(classifier.GetPointCount(), 8);
    EXPECT_EQ(classifier.ClassifyProjected(CPoint3d(5, 5, 0)), FC_PT_OUTSIDE);
}

} // namespace
