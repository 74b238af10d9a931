#include "model/algorithms/facetesselator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/face_helpers.h"

using namespace tavrel::geometry;

namespace
{

// Keeps what GLU hands out: the triangles' corners and, as letters, the order of the calls.
class Recorder : public CFaceTesselator
{
public:
    using CFaceTesselator::CFaceTesselator;
    void Begin(unsigned int type) override { m_log += type == platform::glu::kTriangles ? "B" : "?"; }
    void EdgeFlag(unsigned char flag) override { m_log += flag ? "E" : "e"; }
    void Vertex(const double* pRecord) override
    {
        m_log += "v";
        m_points.emplace_back(pRecord[0], pRecord[1], pRecord[2]);
    }
    void End() override { m_log += "."; }
    void Error(unsigned int error) override { m_errors.push_back(error); }

    std::string m_log;
    std::vector<CPoint3d> m_points;
    std::vector<unsigned int> m_errors;
};

class FaceTesselator : public kvtest::FaceViewTest
{
};

TEST_F(FaceTesselator, ASquareWithASquareHoleGivesEightTrianglesOnTheRing)
{
    CFace* pFace = Square(0, 0, 3);
    // Clockwise about the face normal: a hole under the positive winding rule.
    Hole(pFace, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}});
    Recorder recorder(pFace);
    recorder.Tesselate(nullptr, true, false);
    ASSERT_EQ(recorder.m_points.size(), 24u);
    double area = 0.0;
    for (size_t i = 0; i < recorder.m_points.size(); i += 3)
    {
        const CPoint3d& a = recorder.m_points[i];
        const CPoint3d& b = recorder.m_points[i + 1];
        const CPoint3d& c = recorder.m_points[i + 2];
        const double signedArea = 0.5 * (b - a).Cross(c - a).m_z;
        EXPECT_GT(signedArea, 0.0) << "wound about the face normal";
        area += signedArea;
        const double cx = (a.m_x + b.m_x + c.m_x) / 3.0, cy = (a.m_y + b.m_y + c.m_y) / 3.0;
        EXPECT_FALSE(cx > 1 && cx < 2 && cy > 1 && cy < 2) << "a triangle in the hole";
    }
    EXPECT_NEAR(area, 8.0, 1e-12);
    EXPECT_TRUE(recorder.m_errors.empty());

    // One primitive; the edge flag comes before the first corner and then only when it changes.
    const std::string& log = recorder.m_log;
    EXPECT_EQ(log.front(), 'B');
    EXPECT_EQ(log.back(), '.');
    EXPECT_TRUE(log[1] == 'E' || log[1] == 'e');
    char flag = 0;
    for (char ch : log)
        if (ch == 'E' || ch == 'e')
        {
            EXPECT_NE(ch, flag) << log;
            flag = ch;
        }
}

TEST_F(FaceTesselator, CoordinatesGLUCannotTakeEndInTheErrorCallback)
{
    // Beyond GLU's coordinate limit: the error arrives, GLU goes on as it can, and the object can be
    // used again.
    CFace* pHuge = Face({{0, 0, 0}, {1e200, 0, 0}, {1e200, 1e200, 0}});
    Recorder recorder(pHuge);
    recorder.Tesselate(nullptr, true, false);
    ASSERT_FALSE(recorder.m_errors.empty());
    EXPECT_EQ(recorder.m_errors.front(), platform::glu::kErrorCoordinateTooLarge);
    EXPECT_EQ(recorder.m_points.size() % 3, 0u);
    recorder.m_points.clear();

    // A corner that is not a number never reaches GLU, which would break down on it.
    CFace* pBroken = Square(20, 0, 1);
    V({21, 1, 0})->SetPosition(CPoint3d(21, std::nan(""), 0));
    Recorder broken(pBroken);
    broken.Tesselate(nullptr, true, true);
    EXPECT_EQ(broken.m_errors, std::vector<unsigned int>{platform::glu::kErrorCoordinateTooLarge});
    EXPECT_TRUE(broken.m_points.empty());

    // Tessellating again without ending first frees the first run's arrays (the leak checker
    // watches this).
    CFace* pSquare = Square(5, 0, 1);
    recorder.SetFace(pSquare);
    recorder.Tesselate(nullptr, true, true);
    recorder.Tesselate(nullptr, true, true);
    EXPECT_EQ(recorder.m_points.size(), 12u);
    recorder.EndTesselation();
    EXPECT_EQ(recorder.GetFace(), nullptr);
    EXPECT_FALSE(recorder.HasVertexData());
}

} // namespace
