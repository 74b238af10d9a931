#include "model/components/sectionplane.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <limits>

#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/records_helpers.h"

using namespace tavrel::geometry;

namespace
{

class SectionPlaneTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Erased entities are deleted at once; the fixture turns recording back on after the test.
        g_bUndoRecording = false;
        m_view.answers.pRenderingOptions = &m_options;
        m_view.answers.pModel = m_pModel;
        m_view.answers.modelPerPixel = 0.01;
    }
    // The corners of the translucent quad the plane drew last.
    std::vector<std::string> QuadCorners() const
    {
        std::vector<std::string> corners;
        bool bInQuad = false;
        for (const kvtest::ViewCall& call : m_view.log.Calls())
        {
            if (call.name == "Begin")
                bInQuad = call.args == kvtest::FormatPrimitive(GL_QUADS);
            else if (call.name == "Vertex" && bInQuad)
                corners.push_back(call.args);
        }
        return corners;
    }
    static std::vector<std::string> Square(double x0, double y0, double x1, double y1)
    {
        return {kvtest::FormatPoint(CPoint3d(x0, y0, 0)), kvtest::FormatPoint(CPoint3d(x1, y0, 0)),
                kvtest::FormatPoint(CPoint3d(x1, y1, 0)), kvtest::FormatPoint(CPoint3d(x0, y1, 0))};
    }

    // The view's own display settings are no part of the model: made with no undo recording, before
    // the set-up turns it off for the test.
    CUndoSuspend m_noUndoWhileMade{true};
    CRenderingOptions m_options;
    kvtest::RecordingView m_view;
};

TEST_F(SectionPlaneTest, RectanglesOfAnEmptyAndOfAFlatComponent)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* pPlane = new CSectionPlane(CPlane(0.0, 0.0, 1.0, 0.0));
    pRoot->AddElement(pPlane);
    ASSERT_TRUE(pPlane->GetFrame().GetXAxis().IsEqual(CUnitVector3d(1.0, 0.0, 0.0), 1e-12));
    pPlane->Draw(&m_view);
    // 100 pixels of 0.01 make a side of 1 around the origin, then a tenth of it on each side.
    EXPECT_EQ(QuadCorners(), Square(-0.6, -0.6, 0.6, 0.6));

    // Contents along one line of the plane: that range grows by 50 pixels each side before the margin.
    pRoot->AddElement(new CConstructionPoint(CPoint3d(0.0, 0.0, 0.0)));
    pRoot->AddElement(new CConstructionPoint(CPoint3d(4.0, 0.0, 0.0)));
    m_view.log.Clear();
    pPlane->Draw(&m_view);
    EXPECT_EQ(QuadCorners(), Square(-0.25, -0.75, 4.25, 0.75));
}

TEST_F(SectionPlaneTest, HiddenStippleSelectedHighlightAndActiveArrows)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* pPlane = new CSectionPlane;
    pRoot->AddElement(pPlane);
    pPlane->SetHidden(true);
    m_options.SetDrawHidden(true);
    pPlane->Draw(&m_view);
    const std::vector<kvtest::ViewCall> stipples = m_view.log.CallsOf("SetLineStipple");
    ASSERT_EQ(stipples.size(), 2u);
    EXPECT_EQ(stipples[0].args, "0x3333");
    EXPECT_EQ(stipples[1].args, "0x0000");
    pPlane->SetHidden(false);

    // Selected, it shows in the highlight colour even with section planes switched off.
    m_options.SetSectionDisplayFlags(kSectionDisplayCuts);
    m_view.log.Clear();
    pPlane->Draw(&m_view);
    EXPECT_EQ(m_view.log.Count("Begin"), 0);
    pPlane->SetSelectedFlag(true);
    pPlane->Draw(&m_view);
    ASSERT_GE(m_view.log.CallsOf("SetColor").size(), 1u);
    EXPECT_EQ(m_view.log.CallsOf("SetColor")[0].args, kvtest::FormatColor(m_options.GetHighlightColor()));
    pPlane->SetSelectedFlag(false);

    // Active with cuts shown: filled arrows (triangles before the outline pass); with cuts hidden the
    // plane draws as inactive.
    m_options.SetSectionDisplayFlags(kSectionDisplayPlanes | kSectionDisplayCuts);
    pPlane->Activate();
    m_view.log.Clear();
    pPlane->Draw(&m_view);
    EXPECT_EQ(m_view.log.CallsOf("SetColor")[0].args, kvtest::FormatColor(m_options.GetSectionActiveColor()));
    EXPECT_EQ(m_view.log.Count("Begin"), 1 + 8 + 8 + 1);
    m_options.SetSectionDisplayFlags(kSectionDisplayPlanes);
    m_view.log.Clear();
    pPlane->Draw(&m_view);
    EXPECT_EQ(m_view.log.CallsOf("SetColor")[0].args,
              kvtest::FormatColor(m_options.GetSectionInactiveColor()));
    EXPECT_EQ(m_view.log.Count("Begin"), 1 + 8 + 1);
    // Nothing in the item buffer.
    m_view.answers.drawMode = kDrawItemBuffer;
    m_view.log.Clear();
    pPlane->Draw(&m_view);
    EXPECT_EQ(m_view.log.Count("Begin"), 0);
}

TEST_F(SectionPlaneTest, PickPartsInsideOnTheOutlineAndInvisible)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* pPlane = new CSectionPlane;
    pRoot->AddElement(pPlane);
    kvtest::RecordingPickHelper helper(&m_view);
    helper.answers.worldRay = CRay3d(CPoint3d(0.1, 0.1, 10.0), CUnitVector3d(0.0, 0.0, -1.0));
    helper.answers.testPoint = [](const CPoint3d&) { return 1; };
    helper.answers.testSegment = [](const CPoint3d&, const CPoint3d&) { return 0; };
    EXPECT_EQ(pPlane->Pick(helper), 1);
    EXPECT_EQ(helper.recordPart, 2);
    helper.answers.testSegment = [](const CPoint3d&, const CPoint3d&) { return 1; };
    EXPECT_EQ(pPlane->Pick(helper), 1);
    EXPECT_EQ(helper.recordPart, 1);
    helper.recordPart = 0;
    helper.answers.isElementVisible = [](CDrawingElement*) { return false; };
    EXPECT_EQ(pPlane->Pick(helper), 2);
    EXPECT_EQ(helper.recordPart, 0);

    double dNear = 0.0;
    double dFar = 0.0;
    ASSERT_TRUE(pPlane->GetPickDepth(helper, dNear, dFar));
    EXPECT_DOUBLE_EQ(dNear, 10.0);
    helper.answers.worldRay = CRay3d(CPoint3d(0.0, 0.0, 1.0), CUnitVector3d(1.0, 0.0, 0.0));
    EXPECT_FALSE(pPlane->GetPickDepth(helper, dNear, dFar));
}

TEST_F(SectionPlaneTest, PlaneRecordsAndChanges)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* pPlane = new CSectionPlane;
    pRoot->AddElement(pPlane);
    pPlane->SetPlane(CPlane(0.0, 0.0, 2.0, -6.0));
    // Stored as held, 32 bytes after the drawing-element part.
    const Bytes whole = StoreBytes([&](CArchive& ar) { pPlane->Serialize(ar); });
    const Bytes element = StoreBytes([&](CArchive& ar) { pPlane->CDrawingElement::Serialize(ar); });
    EXPECT_EQ(whole.size() - element.size(), 32u);
    // An unnormalised plane read from a file is normalised, d scaled alike.
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CDrawingElement), 5}});
    kvtest::ByteWriter w;
    w.Null().U8(0).Null().F64(0.0).F64(3.0).F64(4.0).F64(10.0);
    CSectionPlane read;
    LoadBytes(w.Bytes(), [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_DOUBLE_EQ(read.GetPlane().B(), 0.6);
    EXPECT_DOUBLE_EQ(read.GetPlane().C(), 0.8);
    EXPECT_DOUBLE_EQ(read.GetPlane().D(), 2.0);

    // Erasing the model's active plane leaves the model without one first.
    m_pModel->SetActiveSectionPlane(pPlane);
    EXPECT_EQ(m_pModel->GetActiveSectionPlane(), pPlane);
    EXPECT_TRUE(pPlane->EraseFrom(pRoot));
    EXPECT_EQ(m_pModel->GetActiveSectionPlane(), nullptr);

    // A plane that is not finite is a bad value.
    CSectionPlane bad(CPlane(0.0, 0.0, 1.0, 0.0));
    const_cast<CPlane&>(bad.GetPlane()).m_a = std::numeric_limits<double>::infinity();
    EXPECT_EQ(bad.CheckValidity(0, nullptr), 2);
}

TEST_F(SectionPlaneTest, ActivationIsUndoable)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* pPlane = new CSectionPlane;
    pRoot->AddElement(pPlane);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    g_bUndoRecording = true;
    {
        pUndo->StartOperation(1);
        pPlane->ToggleActive();
        pUndo->CommitOperation(3, true);
        EXPECT_TRUE(pPlane->IsActive());
        pUndo->Undo();
        EXPECT_FALSE(pPlane->IsActive());
        pUndo->Redo();
        EXPECT_TRUE(pPlane->IsActive());
        // Setting the same plane again records nothing.
        pUndo->StartOperation(1);
        pRoot->SetActiveSectionPlane(pPlane);
        EXPECT_TRUE(pUndo->GetCurrentOperation()->IsEmpty());
        pUndo->AbortOperation(0, false);
    }
    g_bUndoRecording = false;
}

} // namespace
