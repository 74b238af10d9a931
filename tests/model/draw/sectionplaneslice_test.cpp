#include "model/draw/sectionplaneslice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/messagelog.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/component_helpers.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

class SectionSliceTest : public kvtest::ComponentViewTest
{
protected:
    void TearDown() override
    {
        ClearMessageLog();
        kvtest::ComponentViewTest::TearDown();
    }

    template <typename Kind> static std::vector<Kind*> ChildrenOf(const CComponentSlice* pSlice)
    {
        std::vector<Kind*> found;
        for (CElementSlice* pChild : pSlice->m_children)
            if (auto* pKind = dynamic_cast<Kind*>(pChild))
                found.push_back(pKind);
        return found;
    }

    // A slice of the root through the plane, built for the fixture's view.
    std::unique_ptr<CSectionPlaneSlice> Slice(const CPlane& plane)
    {
        auto slice = std::make_unique<CSectionPlaneSlice>(Root());
        slice->Build(plane, &view);
        return slice;
    }
};

} // namespace

// A plane through the middle of a box cuts its four sides, one segment each, across the faces; the
// faces parallel to it and the edges crossing it give nothing.
TEST_F(SectionSliceTest, APlaneThroughTheMiddleCutsTheFourSides)
{
    const std::vector<CFace*> faces = BoxIn(Root(), P(0, 0, 0), P(2, 2, 2));
    const auto slice = Slice(CPlane(0, 0, 1, -1));
    const auto faceSlices = ChildrenOf<CFaceSlice>(slice->GetRoot());
    ASSERT_EQ(faceSlices.size(), 4u);
    EXPECT_EQ(slice->GetRoot()->m_children.size(), 4u);
    for (CFaceSlice* pSlice : faceSlices)
    {
        EXPECT_NE(pSlice->GetFace(), faces[0]);
        EXPECT_NE(pSlice->GetFace(), faces[1]);
        ASSERT_EQ(pSlice->m_cutSegments.size(), 1u);
        const CFaceSlice::CutSegment& s = pSlice->m_cutSegments[0];
        EXPECT_EQ(s.pEdge, nullptr);
        EXPECT_NEAR(s.start.Z(), 1.0, 1e-9);
        EXPECT_NEAR(s.end.Z(), 1.0, 1e-9);
        EXPECT_NEAR(s.start.Distance(s.end), 2.0, 1e-9);
    }
    // Drawn: the four segments in the colour set before, nothing in the item buffer.
    slice->Draw(&view);
    EXPECT_EQ(view.Count("DrawLine"), 4);
    EXPECT_EQ(view.Count("SetColor"), 0);
    view.log.Clear();
    view.answers.drawMode = kDrawItemBuffer;
    slice->Draw(&view);
    EXPECT_EQ(view.Count("DrawLine"), 0);
    // A slice is built once: building it again is reported and changes nothing.
    testing::internal::CaptureStderr();
    slice->Build(CPlane(0, 0, 1, -0.5), &view);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(slice->GetRoot()->m_children.size(), 4u);
}

// A face lying in the plane gives no face slice; its edges lie in the plane and come as edge slices,
// while the edges with one end on the plane give nothing. Cut segments along edges the view shows are
// left to the edges.
TEST_F(SectionSliceTest, AFaceInThePlaneGivesItsEdgesOnly)
{
    const std::vector<CFace*> faces = BoxIn(Root(), P(0, 0, 0), P(2, 2, 2));
    const auto slice = Slice(CPlane(0, 0, 1, 0));
    for (CFaceSlice* pSlice : ChildrenOf<CFaceSlice>(slice->GetRoot()))
        EXPECT_NE(pSlice->GetFace(), faces[0]);
    const auto edgeSlices = ChildrenOf<CEdgeSlice>(slice->GetRoot());
    ASSERT_EQ(edgeSlices.size(), 4u);
    for (CEdgeSlice* pSlice : edgeSlices)
    {
        EXPECT_NEAR(pSlice->m_start.Z(), 0.0, 1e-9);
        EXPECT_NEAR(pSlice->m_end.Z(), 0.0, 1e-9);
        EXPECT_NE(pSlice->GetEdge(), nullptr);
    }
    slice->Draw(&view);
    EXPECT_EQ(view.Count("DrawLine"), 4) << "only the edge slices draw";
}

// Placements of one definition share its cut while the plane relative to it is the same, in either
// orientation; a turned placement whose relative plane differs gets a cut of its own.
TEST_F(SectionSliceTest, InstancesWithOneRelativePlaneShareTheDefinitionSlice)
{
    CComponentDefinition* pDefinition = Definition(u"Cube");
    BoxIn(pDefinition, P(0, 0, 0), P(1, 1, 1));
    Place(pDefinition, Root());
    Place(pDefinition, Root(), Move(5, 0, 0));
    // Upside down: the world plane z = 0.5 is the definition's z = 0.5 facing the other way.
    const T flipped = Move(10, 0, 1) * T::Rotation(P(0, 0, 0), CUnitVector3d(1, 0, 0), M_PI);
    Place(pDefinition, Root(), flipped);
    // Lying on its side: the world plane is the definition's x = 0.5.
    const T turned = Move(15, 0, 0) * T::Rotation(P(0, 0, 0), CUnitVector3d(0, 1, 0), -M_PI / 2);
    Place(pDefinition, Root(), turned);
    const auto slice = Slice(CPlane(0, 0, 1, -0.5));
    const auto instances = ChildrenOf<CInstanceSlice>(slice->GetRoot());
    ASSERT_EQ(instances.size(), 4u);
    ASSERT_EQ(slice->GetDefinitionSlices().size(), 2u);
    EXPECT_EQ(instances[0]->m_pDefinitionSlice, instances[1]->m_pDefinitionSlice);
    EXPECT_EQ(instances[0]->m_pDefinitionSlice, instances[2]->m_pDefinitionSlice);
    EXPECT_NE(instances[0]->m_pDefinitionSlice, instances[3]->m_pDefinitionSlice);
    EXPECT_EQ(instances[0]->m_pDefinitionSlice->GetDefinition(), pDefinition);
    EXPECT_EQ(instances[0]->m_pDefinitionSlice->m_children.size(), 4u);
    EXPECT_EQ(instances[3]->m_pDefinitionSlice->m_children.size(), 4u);
    EXPECT_NEAR(std::fabs(instances[3]->m_pDefinitionSlice->m_slicePlane.A()), 1.0, 1e-9);
    // Each placement draws the shared cut in its own frame.
    slice->Draw(&view);
    EXPECT_EQ(view.Count("PushTransform"), 4);
    EXPECT_EQ(view.Count("PopTransform"), 4);
    EXPECT_EQ(view.Count("DrawLine"), 16);
}

// The active plane of a nested definition keeps cutting inside the cut: what lies on its cut-away side
// is missing.
TEST_F(SectionSliceTest, ANestedActivePlaneClipsTheNestedCut)
{
    CComponentDefinition* pDefinition = Definition(u"Block");
    const std::vector<CFace*> faces = BoxIn(pDefinition, P(0, 0, 0), P(2, 2, 2));
    {
        CUndoSuspend suspend(true);
        auto* pOwn = new CSectionPlane(CPlane(1, 0, 0, -1)); // keeps x >= 1
        pDefinition->AddElement(pOwn);
        pDefinition->SetActiveSectionPlane(pOwn);
    }
    Place(pDefinition, Root());
    const auto slice = Slice(CPlane(0, 0, 1, -1));
    ASSERT_EQ(slice->GetDefinitionSlices().size(), 1u);
    const auto faceSlices = ChildrenOf<CFaceSlice>(slice->GetDefinitionSlices()[0]);
    ASSERT_EQ(faceSlices.size(), 3u) << "the side at x = 0 lies wholly on the cut-away side";
    for (CFaceSlice* pSlice : faceSlices)
    {
        EXPECT_NE(pSlice->GetFace(), faces[4]);
        for (const CFaceSlice::CutSegment& s : pSlice->m_cutSegments)
        {
            EXPECT_GE(s.start.X(), 1.0 - 1e-9);
            EXPECT_GE(s.end.X(), 1.0 - 1e-9);
        }
    }
}

// A selected face's cut is drawn in the highlight colour, the colour before it is restored after.
TEST_F(SectionSliceTest, SelectedFacesCutInTheHighlightColour)
{
    const std::vector<CFace*> faces = BoxIn(Root(), P(0, 0, 0), P(2, 2, 2));
    faces[2]->SetSelectedFlag(true);
    options.SetHighlightColor(tavrel::utils::CColor(0, 255, 255, 255));
    const auto slice = Slice(CPlane(0, 0, 1, -1));
    view.SetColor(tavrel::utils::CColor(200, 0, 0, 255));
    view.log.Clear();
    slice->Draw(&view);
    EXPECT_EQ(view.log.Commands({"SetColor"}),
              "SetColor(" + kvtest::FormatColor(tavrel::utils::CColor(0, 255, 255, 255)) + ")\nSetColor(" +
                  kvtest::FormatColor(tavrel::utils::CColor(200, 0, 0, 255)) + ")");
    faces[2]->SetSelectedFlag(false);
}

// The plane's cut: drawn while the options show cuts, in the cut width and colour, from a cache that
// every change of the plane drops.
TEST_F(SectionSliceTest, ThePlaneCachesAndDrawsItsCut)
{
    BoxIn(Root(), P(0, 0, 0), P(2, 2, 2));
    auto* pPlane = new CSectionPlane(CPlane(0, 0, 1, -1));
    {
        CUndoSuspend suspend(true);
        Root()->AddElement(pPlane);
    }
    options.SetSectionCutWidth(3);
    options.SetSectionDefaultCutColor(tavrel::utils::CColor(10, 20, 30, 255));
    options.SetSectionDisplayFlags(kSectionDisplayPlanes);
    pPlane->DrawCut(&view);
    EXPECT_EQ(view.Count("DrawLine"), 0);
    options.SetSectionDisplayFlags(kSectionDisplayPlanes | kSectionDisplayCuts);
    pPlane->DrawCut(&view);
    EXPECT_EQ(view.Count("DrawLine"), 4);
    EXPECT_EQ(view.log.Commands({"SetLineWidth", "SetColor"}),
              "SetLineWidth(3)\nSetColor(" + kvtest::FormatColor(tavrel::utils::CColor(10, 20, 30, 255)) +
                  ")\nSetLineWidth(1)");
    CSectionPlaneSlice* pSlice = pPlane->GetSlice(&view, false);
    ASSERT_NE(pSlice, nullptr);
    EXPECT_EQ(pPlane->GetSlice(&view, false), pSlice);
    {
        CUndoSuspend suspend(true);
        pPlane->SetPlane(CPlane(0, 0, 1, -0.5));
    }
    pSlice = pPlane->GetSlice(&view, false);
    ASSERT_NE(pSlice, nullptr);
    const auto* pFirst = dynamic_cast<CFaceSlice*>(pSlice->GetRoot()->m_children.at(0));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_NEAR(pFirst->m_cutSegments.at(0).start.Z(), 0.5, 1e-9);
}

// A face erased at once (no undo keeps it) leaves the cached cut: the next draw cuts what is left.
TEST_F(SectionSliceTest, ACutBuiltBeforeAFaceWentIsBuiltAgain)
{
    std::vector<CFace*> faces = BoxIn(Root(), P(0, 0, 0), P(2, 2, 2));
    auto* pPlane = new CSectionPlane(CPlane(0, 0, 1, -1));
    {
        CUndoSuspend suspend(true);
        Root()->AddElement(pPlane);
    }
    options.SetSectionDisplayFlags(kSectionDisplayPlanes | kSectionDisplayCuts);
    pPlane->DrawCut(&view);
    EXPECT_EQ(view.Count("DrawLine"), 4);
    auto side = std::find_if(faces.begin(), faces.end(),
                             [](CFace* pFace) { return std::fabs(pFace->GetPlane().GetNormal().Z()) < 0.5; });
    ASSERT_NE(side, faces.end());
    {
        CUndoSuspend suspend(true);
        ASSERT_TRUE(Root()->EraseEntity(*side));
    }
    view.log.Clear();
    pPlane->DrawCut(&view);
    EXPECT_EQ(view.Count("DrawLine"), 3);
}

// The cut made into geometry: a group in the active component whose definition holds one edge per cut
// segment over shared corners, and a placement of a component made from the nested definition's cut;
// every definition's contents lie in its plane's frame, placed back where the cut was.
TEST_F(SectionSliceTest, TheCutBecomesAGroup)
{
    BoxIn(Root(), P(0, 0, 0), P(2, 2, 2));
    CComponentDefinition* pDefinition = Definition(u"Cube");
    BoxIn(pDefinition, P(0, 0, 0), P(1, 1, 2));
    Place(pDefinition, Root(), Move(5, 0, 0));
    Place(pDefinition, Root(), Move(8, 0, 0));
    EXPECT_EQ(
        Slice(CPlane(0, 0, 1, -7))->CreateGroup(m_pModel, nullptr, CString(u"Section"), CString(u"Cut")),
        nullptr);
    const auto slice = Slice(CPlane(0, 0, 1, -1));
    CUndoSuspend suspend(true);
    CGroup* pGroup = slice->CreateGroup(m_pModel, nullptr, CString(u"Section"), CString(u"Cut"));
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->GetParent(), Root());
    CComponentDefinition* pGroupDefinition = pGroup->GetDefinition();
    EXPECT_EQ(pGroupDefinition->GetName(), CString(u"Section"));
    int edges = 0, placements = 0;
    CComponentDefinition* pCutDefinition = nullptr;
    for (CDrawingElement* pElement : pGroupDefinition->GetElements())
    {
        if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
        {
            ++edges;
            // In the plane's frame, and back at z = 1 through the group's placement.
            EXPECT_NEAR(pEdge->GetStart()->GetPosition().Z(), 0.0, 1e-9);
            EXPECT_NEAR((pGroup->GetTransform() * pEdge->GetStart()->GetPosition()).Z(), 1.0, 1e-9);
            EXPECT_EQ(pEdge->GetStart()->GetEdges().GetSize(), 2) << "corners are shared";
        }
        else if (auto* pPlaced = dynamic_cast<CComponentInstance*>(pElement))
        {
            ++placements;
            pCutDefinition = pPlaced->GetDefinition();
        }
    }
    EXPECT_EQ(edges, 4);
    EXPECT_EQ(placements, 2);
    ASSERT_NE(pCutDefinition, nullptr);
    EXPECT_EQ(pCutDefinition->GetName(), CString(u"Cube-Cut"));
    EXPECT_EQ(slice->GetRoot()->m_pCreatedDefinition, nullptr);
    EXPECT_EQ(slice->GetDefinitionSlices()[0]->m_pCreatedDefinition, nullptr);
}
