/*
 * Checks how a pick record interprets its path, which runs from the outermost entity to the picked
 * leaf. Each test fills m_path by hand and asks for the ends, single entries, the combined
 * placement of the containers, or an instance path made from it. The path holds plain pointers:
 * loose edges live on the test's stack, while instances belong to the model, so neither is deleted
 * through the record.
 */
#include "model/draw/pickrecord.h"

#include <gtest/gtest.h>

#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using namespace tavrel::geometry;

namespace
{

// Picks are made of entities built for each test, outside any operation: no undo is recorded (a
// suspension made with the fixture would not hold: the model's set-up turns recording back on).
class PickRecordTest : public UnrecordedModelTest
{
protected:
    // Registers the definition with the root's list before making an instance of it, then places
    // the instance in the root. The definition is left empty, since the paths are assembled by
    // hand and need just the instance's placement. The tests pass type 1 for a group and 0 for a
    // component.
    CComponentInstance* NewInstance(const char16_t* pszName, int type, const CTransformation& t)
    {
        CString name(pszName);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, type);
        m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
        CComponentInstance* pInstance = pDefinition->CreateInstance();
        pInstance->SetTransform(t);
        // The model owns it and deletes it with the rest.
        m_pModel->GetRootComponent()->AddElement(pInstance);
        return pInstance;
    }

    // An affine transformation is fixed by where it sends the origin and the three unit points, so
    // agreement on these four probes means agreement everywhere, within the tolerance.
    bool SameTransformation(const CTransformation& a, const CTransformation& b)
    {
        const CPoint3d probes[] = {CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(0, 1, 0),
                                   CPoint3d(0, 0, 1)};
        for (const CPoint3d& p : probes)
            if ((a * p - b * p).Length() > 1e-12)
                return false;
        return true;
    }
};

TEST_F(PickRecordTest, TopLevelEdgeIsRootAndLeafWithIdentityPlacement)
{
    // The vertices are declared before the edge that uses them, so the edge is destroyed first.
    CVertex a(CPoint3d(0, 0, 0)), b(CPoint3d(1, 0, 0));
    CEdge edge(&a, &b, false);
    CPickRecord record;
    record.m_path = {&edge};
    EXPECT_EQ(record.GetDepth(), 1);
    EXPECT_EQ(record.GetRoot(), &edge);
    EXPECT_EQ(record.GetLeaf(), &edge);
    EXPECT_EQ(record.GetAt(0), &edge);
    // The leaf is not a container, so a path of one entity has no placements to multiply and
    // yields the identity.
    EXPECT_TRUE(record.GetTransformation(nullptr).IsIdentity());
    EXPECT_TRUE(record.GetModelTransformation().IsIdentity());
    EXPECT_EQ(record.m_part, kPickPartNone);
}

TEST_F(PickRecordTest, NestedPathMultipliesContainersFromTheRootInwards)
{
    const CTransformation groupT = CTransformation::Translation(CVector3d(10, 0, 0));
    // Turn and scale do not commute with the group's shift, so the order of multiplication shows.
    // The edge's end (1, 0, 0) is scaled to (2, 0, 0), turned by one radian to about (1.08, 1.68,
    // 0) and shifted to (11.08, 1.68, 0); the reverse order would give about (11.89, 18.51, 0).
    const CTransformation instanceT =
        CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1), 1.0) *
        CTransformation::Scaling(2.0);
    CComponentInstance* pGroup = NewInstance(u"Group", 1, groupT);
    CComponentInstance* pInstance = NewInstance(u"Chair", 0, instanceT);
    CVertex a(CPoint3d(0, 0, 0)), b(CPoint3d(1, 0, 0));
    CEdge edge(&a, &b, false);

    CPickRecord record;
    record.m_path = {pGroup, pInstance, &edge};
    EXPECT_EQ(record.GetDepth(), 3);
    EXPECT_EQ(record.GetRoot(), pGroup);
    EXPECT_EQ(record.GetLeaf(), &edge);
    // Group first, then the instance: a point of the edge lands at group * instance * p.
    const CTransformation expected = groupT * instanceT;
    EXPECT_TRUE(SameTransformation(record.GetTransformation(nullptr), expected));
    EXPECT_TRUE(SameTransformation(record.GetModelTransformation(), expected));
    EXPECT_FALSE(SameTransformation(record.GetModelTransformation(), instanceT * groupT));

    const CInstancePath path = record.GetInstancePath();
    // The instance path keeps the leaf as its last entry, so its depth equals the record's.
    ASSERT_EQ(path.GetDepth(), 3);
    EXPECT_EQ(path.GetAt(0), pGroup);
    EXPECT_EQ(path.GetAt(1), pInstance);
    EXPECT_EQ(path.GetAt(2), &edge);
}

TEST_F(PickRecordTest, BadIndicesAndPathsAnswerNullAndSkipWithAReport)
{
    CPickRecord empty;
    EXPECT_EQ(empty.GetRoot(), nullptr);
    EXPECT_EQ(empty.GetLeaf(), nullptr);
    // With an empty path even index 0 is out of range: the lookup reports the failed check and
    // still returns null.
    std::string output = CapturedOutput([&] { EXPECT_EQ(empty.GetAt(0), nullptr); });
    EXPECT_NE(output.find("failed assertion `0 <= nDepth && nDepth < GetDepth()'"), std::string::npos);

    CVertex a(CPoint3d(0, 0, 0)), b(CPoint3d(1, 0, 0)), c(CPoint3d(0, 1, 0));
    CEdge outer(&a, &b, false), leaf(&a, &c, false);
    CComponentInstance* pInstance = NewInstance(u"Box", 0, CTransformation::Translation(CVector3d(0, 0, 5)));
    CPickRecord record;
    record.m_path = {&outer, pInstance, &leaf};
    // Valid indices for three entries are 0 to 2, so these are the nearest values outside on
    // either side.
    for (int bad : {-1, 3})
        EXPECT_EQ(CapturedOutput([&] { EXPECT_EQ(record.GetAt(bad), nullptr); }).empty(), false);
    // The edge in a container's place is reported and contributes nothing.
    CTransformation t;
    output = CapturedOutput([&] { t = record.GetModelTransformation(); });
    EXPECT_NE(output.find("failed assertion `0'"), std::string::npos);
    // The instance after the misplaced edge still counts, so the origin moves by its shift of 5
    // along z and by nothing else.
    EXPECT_EQ(t * CPoint3d(0, 0, 0), CPoint3d(0, 0, 5));
}

} // namespace
