/*
 * Builds edges in and off the plane z = 0, runs the perimeter finder on their container and checks
 * the faces it makes from the outer outlines. Run has to come before the faces are counted, read
 * or fed to a tessellator. The faces have no parent component and the model's edge count stays the
 * same, so the results live beside the model. The runs are made with undo recording suspended.
 */
#include "model/algorithms/perimeterfinder.h"
#include "platform/glu/tessellator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/merge_helpers.h"

using namespace tavrel::geometry;

namespace
{

class PerimeterFinder : public TopologyTest
{
public:
    // Public because the case table's lambdas call it through a PerimeterFinder reference, which
    // the class generated for a test could not do with a protected member.
    void Rectangle(double x0, double y0, double x1, double y1, double z = 0.0)
    {
        Ring({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
    }
};

double Area(CFace* pFace)
{
    return pFace->GetArea();
}

} // namespace

TEST_F(PerimeterFinder, OutlinesInTheGluingPlane)
{
    struct Case
    {
        const char* name;
        std::function<void(PerimeterFinder&)> build;
        std::vector<double> areas; // of the faces found, in any order
    };
    const std::vector<Case> cases = {
        {"nothing in the plane", [](PerimeterFinder& t) { t.Rectangle(0, 0, 2, 1, 3.0); }, {}},
        {"a rectangle and a dangling line",
         [](PerimeterFinder& t)
         {
             std::vector<CEdge*> ring = t.Ring({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
             CEdge* pSpur = t.Edge(ring[1]->GetEnd(), new CVertex(CPoint3d(3, 2, 0)));
             t.Edge(pSpur->GetEnd(), new CVertex(CPoint3d(3, 4, 0)));
         },
         {2.0}},
        {"two rectangles sharing an edge",
         [](PerimeterFinder& t)
         {
             // Two rings through the same two vertices of the middle edge.
             std::vector<CVertex*> v;
             for (CPoint3d p : {CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), CPoint3d(3, 0, 0), CPoint3d(3, 1, 0),
                                CPoint3d(2, 1, 0), CPoint3d(0, 1, 0)})
                 v.push_back(new CVertex(p));
             // The pair {1, 4} is the shared middle edge from (2, 0) to (2, 1). It must not split
             // the result: one face of 3 * 1 = 3, not two of 2 and 1.
             for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {1, 4}})
                 t.Edge(v[a], v[b]);
         },
         {3.0}},
        {"a frame",
         [](PerimeterFinder& t)
         {
             // The inner ring is not cut out as a hole: the area is 4 * 4 = 16, not 16 - 4 = 12,
             // and the face has a single loop.
             t.Rectangle(0, 0, 4, 4);
             t.Rectangle(1, 1, 3, 3);
         },
         {16.0}},
        {"two separate rectangles",
         [](PerimeterFinder& t)
         {
             t.Rectangle(0, 0, 2, 1);
             t.Rectangle(5, 0, 6, 3);
         },
         {2.0, 3.0}},
    };
    // Turned about z and shifted within the plane: the gluing plane stays z = 0.
    const CTransformation axes = CTransformation::Translation(CVector3d(5, 5, 0)) *
                                 CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), 0.5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Root()->EraseAll();
        NextOperation();
        c.build(*this);
        const int modelEdges = CountEdges();
        auto finder = std::make_unique<CPerimeterFinder>();
        {
            CUndoSuspend noUndo;
            finder->Run(Root()->GetContainer(), axes);
        }
        // Has to stop the test on a mismatch, because the comparison further down indexes the
        // expected areas by the number of faces found.
        ASSERT_EQ(finder->CountFaces(), static_cast<int>(c.areas.size()));
        std::vector<double> areas;
        for (int i = 0; i < finder->CountFaces(); ++i)
        {
            CFace* pFace = finder->GetFace(i);
            ASSERT_NE(pFace, nullptr);
            EXPECT_EQ(pFace->CountLoops(), 1);
            EXPECT_NEAR(pFace->GetNormal().Z(), -1.0, 1e-12) << "against the axes' z";
            EXPECT_EQ(pFace->GetParent(), nullptr);
            EXPECT_GE(finder->CountFaceVertices(i), 4);
            areas.push_back(Area(pFace));
        }
        // The areas found are sorted but the expected ones are not, so a case has to list its
        // areas in ascending order, such as 2 before 3.
        std::sort(areas.begin(), areas.end());
        for (size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(areas[i], c.areas[i], 1e-9);
        EXPECT_EQ(finder->CountInstances(), 0);
        EXPECT_EQ(CountEdges(), modelEdges) << "the model is not touched";
        finder.reset();
    }
}

TEST_F(PerimeterFinder, FeedsEachFaceAsOneContour)
{
    {
        CUndoSuspend noUndo;
        Rectangle(0, 0, 2, 1);
        Rectangle(5, 0, 6, 3);
    }
    CPerimeterFinder finder;
    {
        CUndoSuspend noUndo;
        finder.Run(Root()->GetContainer(), CTransformation());
    }
    ASSERT_EQ(finder.CountFaces(), 2);

    struct Collector : platform::glu::TessellationSink
    {
        // As in GLU, asking for edge flags makes the tessellator send separate triangles instead
        // of fans or strips. That fixes the count below: two rectangles of two triangles with
        // three vertices make 12, where two fans would give 8.
        unsigned callbacks() const override { return kBegin | kVertex | kEdgeFlag; }
        void begin(unsigned) override { ++m_primitives; }
        void vertex(void*) override { ++m_vertices; }
        int m_primitives = 0;
        int m_vertices = 0;
    };
    for (bool bReverse : {false, true})
    {
        Collector collector;
        platform::glu::Tessellator tess;
        // The faces found point along -z, so the normal is -z for contours in their own order and
        // +z for reversed ones.
        tess.setNormal(0, 0, bReverse ? 1 : -1);
        tess.beginPolygon(collector);
        // The tessellator refers to the coordinates in this buffer until endPolygon has sent its
        // output, so the buffer is released after that call. The caller owns it and frees it with
        // delete[].
        double* pBuffer = finder.FeedTessellator(tess, CTransformation(), bReverse);
        tess.endPolygon();
        delete[] pBuffer;
        EXPECT_EQ(collector.m_vertices, 12) << bReverse; // four triangles
    }
    // Without a Run there are no faces, so nothing is fed and no buffer is allocated; the
    // tessellator needs no open polygon.
    CPerimeterFinder empty;
    platform::glu::Tessellator unused;
    EXPECT_EQ(empty.FeedTessellator(unused, CTransformation(), false), nullptr);
}
