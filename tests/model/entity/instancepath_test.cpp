/*
 * Checks how a CInstancePath composes transformations, compares itself with another path and
 * reports misuse. The fixture holds two component instances, a group and a face; the tests push
 * their addresses onto local paths, so the fixture outlives the paths. Where misuse is tried,
 * stderr is captured around the call and searched for the text of the failed assertion.
 */
#include "model/entity/instancepath.h"

#include <gtest/gtest.h>

#include <string>

#include "model/components/componentinstance.h"
#include "tests/support/modeltesting.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

class InstancePath : public CheckedModelTest
{
protected:
    // The three transformations do not commute, so a wrong order of composition shows in the
    // result: a move by 10 along x, a quarter turn about z, a scaling by 2.
    InstancePath()
    {
        m_outer.SetTransform(CTransformation::Translation(CVector3d(10, 0, 0)));
        m_group.SetTransform(
            CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), 1.5707963267948966));
        m_inner.SetTransform(CTransformation::Scaling(2));
    }

    CComponentInstance m_outer;
    CGroup m_group;
    CComponentInstance m_inner;
    CDrawingElement m_face;
};

} // namespace

TEST_F(InstancePath, AnEmptyPath)
{
    CInstancePath path;
    EXPECT_EQ(path.GetDepth(), 0);
    EXPECT_EQ(path.GetOutermost(), nullptr);
    EXPECT_EQ(path.GetInnermost(), nullptr);
    EXPECT_TRUE(path.GetTransformation().IsIdentity());
    // One capture covers both calls: GetInstance(0) must stay silent on an empty path, while Pop
    // must report and leave the depth at 0.
    testing::internal::CaptureStderr();
    EXPECT_EQ(path.GetInstance(0), nullptr);
    path.Pop();
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("nDepth"), std::string::npos);
    EXPECT_NE(out.find("`!m_path.empty()'"), std::string::npos);
    EXPECT_EQ(path.GetDepth(), 0);
}

TEST_F(InstancePath, TransformationsComposeFromTheOutermostInwards)
{
    CInstancePath path;
    path.Push(&m_outer);
    path.Push(&m_group);
    path.Push(&m_inner);
    // A point of the innermost definition: scaled, then turned, then moved.
    CPoint3d p = path.GetTransformation() * CPoint3d(1, 0, 0);
    // (1,0,0) becomes (2,0,0), then (0,2,0), then (10,2,0). Composed the other way round it would
    // end at (0,22,0).
    EXPECT_NEAR(p.m_x, 10, 1e-9);
    EXPECT_NEAR(p.m_y, 2, 1e-9);
    EXPECT_EQ(path.GetInstance(1), &m_group);

    CInstancePath faceInside;
    faceInside.Push(&m_outer);
    faceInside.Push(&m_face);
    // The face adds no transformation of its own and is no instance, hence the null at depth 1.
    EXPECT_TRUE(faceInside.GetTransformation() == m_outer.GetTransform());
    EXPECT_EQ(faceInside.GetInstance(1), nullptr);
    EXPECT_TRUE(faceInside.GetDrawTransformation(nullptr) == m_outer.GetTransform());
}

TEST_F(InstancePath, ComparisonsAndEditing)
{
    CInstancePath a, b;
    a.Push(&m_outer);
    a.Push(&m_inner);
    b.Push(&m_outer);
    EXPECT_TRUE(a.IsEqualToDepth(b, 0));
    EXPECT_TRUE(a.IsEqualToDepth(b, 1));
    EXPECT_FALSE(a.IsEqualToDepth(b, 2));
    // A depth beyond the end is no mismatch in itself: both sides have two entries here, whereas b
    // lacked its second one above.
    EXPECT_TRUE(a.IsEqualToDepth(a, 5));
    EXPECT_FALSE(a == b);
    b.Push(&m_inner);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(b.Contains(&m_inner));
    EXPECT_FALSE(b.Contains(nullptr));

    testing::internal::CaptureStderr();
    b.Push(&m_face);
    b.Push(&m_outer); // after a face: reported, still appended
    // Index 9 lies outside the four entries, so SetAt reports it and changes nothing.
    b.SetAt(9, &m_outer);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("`m_path.empty() || DYNAMIC_DOWNCAST(CComponentInstance, m_path.back())'"),
              std::string::npos);
    EXPECT_NE(out.find("`index >= 0 && index < static_cast<int>(m_path.size())'"), std::string::npos);
    EXPECT_EQ(b.GetDepth(), 4);
    EXPECT_EQ(b.GetInnermost(), &m_outer);

    testing::internal::CaptureStderr();
    EXPECT_EQ(b.GetInstance(7), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`nDepth >= 0 && nDepth < (int)m_path.size()'"),
              std::string::npos);
    EXPECT_EQ(b.GetAt(-1), nullptr);

    b.Set(&m_group);
    EXPECT_EQ(b.GetDepth(), 1);
    b.Append(a);
    EXPECT_EQ(b.GetDepth(), 3);
    // Appending a path to itself must copy just the three entries present at the start, giving
    // six.
    b.Append(b);
    EXPECT_EQ(b.GetDepth(), 6);
    a = a;
    EXPECT_EQ(a.GetDepth(), 2);
}
